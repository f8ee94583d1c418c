#pragma once
#include <string>

#include "platform/runtime/Corlib.h"

namespace apitest
{
// Runs `f`; answers "<class>: <message>" of the managed exception it raised, or "no exception".
template <class F> std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const rt::ManagedException& e)
    {
        return std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
    }
    return "no exception";
}
} // namespace apitest
