// The client program's entry point: the client library's main (fileclientMain.h).
#include "fileclientMain.h"

int main(int argc, char* argv[])
{
    return fileclientMain(argc, argv);
}
