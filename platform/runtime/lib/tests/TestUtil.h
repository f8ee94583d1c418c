// Small helpers of the class library's tests.
#pragma once

#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Encoding.h"

#include <string>
#include <string_view>

namespace libtest
{
inline rt::String* S(const char* s)
{
    return s ? rt::StringNew(s) : nullptr;
}
// A managed byte array holding `bytes`, and the bytes of a managed byte array.
inline rt::Array<uint8_t>* B(std::string_view bytes)
{
    return rt::ByteArray(bytes.data(), bytes.size());
}
inline std::string Bytes(rt::Array<uint8_t>* a)
{
    return std::string(reinterpret_cast<const char*>(a->Data()), static_cast<size_t>(a->Length()));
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
