// Small helpers of the class library's tests.
#pragma once

#include "platform/runtime/Runtime.h"

#include <string>

namespace libtest
{
inline rt::String* S(const char* s)
{
    return s ? rt::StringNew(s) : nullptr;
}
inline std::string U(const rt::String* s)
{
    return s ? rt::StringToUtf8(s) : std::string("<null>");
}
// The class name of the managed exception `f` raises, or "" when it returns.
template <class F> std::string ThrownClass(F&& f)
{
    try
    {
        f();
    }
    catch (const rt::ManagedException& e)
    {
        return rt::ClassGetName(e.GetClass());
    }
    return "";
}
} // namespace libtest
