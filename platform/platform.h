// The one header through which the system reaches the platform.
//
// On Windows it is the real Winsock 1.1, Win32 kernel and runtime headers. Elsewhere it is our
// own layer over POSIX, which offers the same names with the behaviour the system relies on:
// see posix/win32.h for what each call promises there.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#ifdef _WIN32
#include <winsock.h>
#include <windows.h>
#include <process.h>
#else
#include "posix/win32.h"
#endif

#include <cstdlib>  // exit, atexit

#endif
