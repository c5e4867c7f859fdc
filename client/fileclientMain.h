// The client's main (main.cpp) under the name the client library gives it: the program's entry
// point calls it, and so can a test. Takes main's arguments and returns what main returns.
#ifndef CLIENT_FILECLIENTMAIN_H
#define CLIENT_FILECLIENTMAIN_H

int fileclientMain(int argc, char* argv[]);

#endif
