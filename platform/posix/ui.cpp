// Message boxes without a window: the caption and text go to standard error.
#include "objects.h"

#include <string>

#include <unistd.h>

extern "C" int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/)
{
    std::string box = "[";
    box += caption != nullptr ? caption : "Error";
    box += "] ";
    box += text != nullptr ? text : "";
    box += "\n";
    // One write, so that a box is never split by another thread's output.
    std::size_t done = 0;
    while (done < box.size()) {
        ssize_t n = ::write(STDERR_FILENO, box.data() + done, box.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return IDOK;
}
