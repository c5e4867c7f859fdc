// Disk files: CreateFileA and a synchronous WriteFile.
#include "objects.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class File : public posix_layer::Object {
public:
    explicit File(int descriptor) : Object(Kind::file), m_descriptor(descriptor) {}

    DWORD wait(DWORD /*milliseconds*/) override
    {
        SetLastError(EINVAL);  // files are not waited on
        return WAIT_FAILED;
    }

    bool onClose() override
    {
        if (::close(m_descriptor) != 0) {
            posix_layer::setLastErrorFromErrno();
            return false;
        }
        return true;
    }

    // Writes everything or fails; written holds the bytes that went out either way.
    bool write(const char* bytes, DWORD count, DWORD& written)
    {
        written = 0;
        while (written < count) {
            ssize_t n = ::write(m_descriptor, bytes + written, count - written);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                posix_layer::setLastErrorFromErrno();
                return false;
            }
            written += static_cast<DWORD>(n);
        }
        return true;
    }

private:
    int m_descriptor;
};

int openFlags(DWORD access)
{
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    if (reading && writing)
        return O_RDWR;
    return writing ? O_WRONLY : O_RDONLY;
}

// Makes a descriptor that CreateFileA has opened without waiting the disk file it hands out, or
// says why it cannot be one: 0, or the error code.
DWORD makeDiskFile(int descriptor, DWORD shareMode, bool truncate)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return static_cast<DWORD>(errno);
    // Only a regular file: Windows refuses a name that it cannot open as a disk file, and so is a
    // FIFO that has a reader, a device or a socket refused here.
    if (!S_ISREG(status.st_mode))
        return EACCES;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return static_cast<DWORD>(errno);
    // Share mode 0 admits no other opener; the lock is taken before anything is truncated.
    if (::flock(descriptor, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : static_cast<DWORD>(errno);
    // An empty file is left alone: truncating it changes nothing, yet makes some file systems (ext4)
    // write the whole new contents out when the file is closed, as if replacing an old one.
    if (truncate && status.st_size > 0 && ::ftruncate(descriptor, 0) != 0)
        return static_cast<DWORD>(errno);
    return 0;
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES /*attributes*/,
                              DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (name == nullptr) {
        SetLastError(EINVAL);
        return INVALID_HANDLE_VALUE;
    }
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    int flags = openFlags(access) | O_CLOEXEC;
    bool truncate = false;
    switch (disposition) {
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: SetLastError(EINVAL); return INVALID_HANDLE_VALUE;
    }

    // Without waiting: a FIFO would otherwise hold the open until a reader comes, and one without
    // a reader fails here.
    int descriptor = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        posix_layer::setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    DWORD code = makeDiskFile(descriptor, shareMode, truncate);
    HANDLE handle = code == 0 ? posix_layer::openHandle<File>(descriptor) : nullptr;
    if (handle == nullptr) {
        if (code == 0)
            code = GetLastError();  // every handle is in use
        ::close(descriptor);
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

extern "C" BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    DWORD done = 0;
    BOOL result = FALSE;
    posix_layer::Object* object = posix_layer::hold(handle);
    if (object != nullptr) {
        if (object->kind() != posix_layer::Object::Kind::file || overlapped != nullptr)
            SetLastError(EINVAL);
        else if (static_cast<File*>(object)->write(static_cast<const char*>(buffer), count, done))
            result = TRUE;
        posix_layer::letGo(handle);
    }
    if (written != nullptr)
        *written = done;
    return result;
}
