// The standard streams' descriptors: 0, 1 and 2 are open before the program's own start-up runs.
//
// POSIX gives a new socket or file the lowest free descriptor. In a process started with standard
// output closed, the first socket would become descriptor 1, and every console text would go out
// on the connection. So each of the three that is closed at start is opened on /dev/null: the
// text goes nowhere. A Windows socket is never a standard handle, so there this is not needed.
//
// Every program that links the layer runs this: platform/CMakeLists.txt makes the linker keep
// this file through the symbol below.
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Before the C++ objects of the program (priority 101 of the constructors that run before main),
// so before msgQ and any other global object can open anything.
extern "C" __attribute__((constructor(101))) void posix_layer_openStandardStreams(void)
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower descriptors are open by now, so open takes exactly this one.
        open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    }
}
