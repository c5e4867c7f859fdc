// The global allocation functions operator new(size) and operator new(size, nothrow), replaced for
// the whole program: every call of the process reaches them, the C++ library's own included (its
// streams' buffers, its strings). A call that is not failed goes on to the definition that the
// replacement hides (the C++ library's, or a sanitizer's), so the operator delete that the program
// keeps frees it as usual.
#include "plan.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

// The mangled names below spell std::size_t as unsigned long, as on every 64-bit Linux target.
static_assert(std::is_same<std::size_t, unsigned long>::value, "operator new is mangled with 'm' here");

// The name by which the link takes this file (CMakeLists.txt).
extern "C" const int fault_replacesNew = 1;

namespace {

using Allocate = void* (*)(std::size_t);
using AllocateNothrow = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

// The definition of symbol that this program's replacement hides. Found once, by dlsym, which
// allocates nothing through operator new.
template <typename Function>
Function hidden(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr)
        std::abort();
    return reinterpret_cast<Function>(found);
}

}  // namespace

void* operator new(std::size_t size)
{
    static const Allocate allocate = hidden<Allocate>("_Znwm");
    if (fault::detail::next(fault::Fn::newThrowing).fail)
        throw std::bad_alloc();
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
    static const AllocateNothrow allocate = hidden<AllocateNothrow>("_ZnwmRKSt9nothrow_t");
    if (fault::detail::next(fault::Fn::newNothrow).fail)
        return nullptr;
    return allocate(size, tag);
}
