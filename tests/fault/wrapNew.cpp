// Wrappers of the global allocation functions operator new(size) and operator new(size, nothrow),
// under their mangled names. Only the program's own calls reach them (see fault.h).
#include "plan.h"

#include <cstddef>
#include <new>
#include <type_traits>

// The mangled names below spell std::size_t as unsigned long, as on every 64-bit Linux target.
static_assert(std::is_same<std::size_t, unsigned long>::value, "operator new is mangled with 'm' here");

extern "C" {

void* __real__Znwm(std::size_t size);
void* __real__ZnwmRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept;

void* __wrap__Znwm(std::size_t size)
{
    if (fault::detail::next(fault::Fn::newThrowing).fail)
        throw std::bad_alloc();
    return __real__Znwm(size);
}

void* __wrap__ZnwmRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept
{
    if (fault::detail::next(fault::Fn::newNothrow).fail)
        return nullptr;
    return __real__ZnwmRKSt9nothrow_t(size, tag);
}

}  // extern "C"
