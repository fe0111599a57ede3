// The environment calls of the C library, counted on their way through: the
// executable's definitions come before the library's for every caller,
// Qt's qputenv and qunsetenv among them.
#include "tests/platform/richedit/environment_writes.h"

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>

namespace {

std::atomic<int> writes{0};

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

int environmentWrites()
{
    return writes.load();
}

extern "C" {

int setenv(const char* name, const char* value, int overwrite) noexcept
{
    ++writes;
    static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
    return real(name, value, overwrite);
}

int unsetenv(const char* name) noexcept
{
    ++writes;
    static const auto real = next<int (*)(const char*)>("unsetenv");
    return real(name);
}

int putenv(char* string) noexcept
{
    ++writes;
    static const auto real = next<int (*)(char*)>("putenv");
    return real(string);
}

int clearenv() noexcept
{
    ++writes;
    static const auto real = next<int (*)()>("clearenv");
    return real();
}

} // extern "C"
