#include "engine/scripting/api/platform/WWWEncoder.h"

#include <cstring>
#include <vector>

#include "engine/scripting/api/platform/WebLiterals.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"

namespace TorvoEngine
{
namespace
{
// The length of an array; a null array raises the null-reference exception.
int32_t Len(rt::Array<uint8_t>* array)
{
    if (array == nullptr)
        rt::RaiseNullReferenceException();
    return array->Length();
}

rt::Array<uint8_t>* AsciiBytes(const char* text)
{
    return rt::ByteArray(text, std::strlen(text));
}
} // namespace

void WWWEncoder::StaticCtor()
{
    qHexDigits = AsciiBytes(literals::kQHexDigits);
    urlHexDigits = AsciiBytes(literals::kUrlHexDigits);
    urlEscapeChar = 0x25;
    urlSpace = 0x2B;
    urlForbidden = AsciiBytes(literals::kUrlForbidden);
    qEscapeChar = 0x3D;
    qSpace = 0x5F;
    qForbidden = AsciiBytes(literals::kQForbidden);
}

void WWWEncoder::EnsureInitialized()
{
    if (qForbidden == nullptr)
        StaticCtor();
}

rt::String* WWWEncoder::EncodeUrlText(rt::String* text, rt::Encoding* encoding)
{
    EnsureInitialized();
    rt::Array<uint8_t>* escaped =
        EscapeBytes(encoding->GetBytes(text), urlEscapeChar, urlSpace, urlForbidden, false);
    return rt::Encoding::get_ASCII()->GetString(escaped);
}

rt::Array<uint8_t>* WWWEncoder::EncodeUrlBytes(rt::Array<uint8_t>* bytes)
{
    EnsureInitialized();
    return EscapeBytes(bytes, urlEscapeChar, urlSpace, urlForbidden, false);
}

rt::String* WWWEncoder::EncodeQText(rt::String* text, rt::Encoding* encoding)
{
    EnsureInitialized();
    rt::Array<uint8_t>* escaped =
        EscapeBytes(encoding->GetBytes(text), qEscapeChar, qSpace, qForbidden, true);
    return rt::Encoding::get_ASCII()->GetString(escaped);
}

rt::Array<uint8_t>* WWWEncoder::EscapeBytes(rt::Array<uint8_t>* input, uint8_t escapeChar, uint8_t space,
                                            rt::Array<uint8_t>* forbidden, bool useQDigits)
{
    EnsureInitialized();
    const int32_t length = Len(input);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length) * 2);
    rt::Array<uint8_t>* digits = useQDigits ? qHexDigits : urlHexDigits;
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t b = input->Data()[i];
        if (b == 0x20)
            out.push_back(space);
        else if (b < 0x20 || b > 0x7E || ContainsByte(forbidden, b))
        {
            rt::Array<uint8_t>* pair = HexPair(b, digits);
            out.push_back(escapeChar);
            out.push_back(pair->Data()[0]);
            out.push_back(pair->Data()[1]);
        }
        else
            out.push_back(b);
    }
    return rt::ByteArray(out.data(), out.size());
}

bool WWWEncoder::ContainsByte(rt::Array<uint8_t>* array, uint8_t b)
{
    const int32_t length = Len(array);
    for (int32_t i = 0; i < length; ++i)
        if (array->Data()[i] == b)
            return true;
    return false;
}

rt::Array<uint8_t>* WWWEncoder::HexPair(uint8_t b, rt::Array<uint8_t>* digits)
{
    auto* pair = rt::NewArray<uint8_t>(2);
    (*pair)[0] = (*digits)[b >> 4];
    (*pair)[1] = (*digits)[b & 15];
    return pair;
}

bool WWWEncoder::IsPrintableAscii(rt::Array<uint8_t>* bytes)
{
    const int32_t length = Len(bytes);
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t b = bytes->Data()[i];
        if (b < 0x20 || b > 0x7E)
            return false;
    }
    return true;
}

bool WWWEncoder::IsPrintableAscii(rt::String* text, rt::Encoding* encoding)
{
    return IsPrintableAscii(encoding->GetBytes(text));
}

void RegisterWWWEncoderClass(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using E = WWWEncoder;
    ClassBuilder<E>(image, "TorvoEngine", "WWWEncoder", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(E, qHexDigits, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, urlHexDigits, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, urlEscapeChar, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, urlSpace, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, urlForbidden, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, qEscapeChar, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, qSpace, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, qForbidden, FieldAttr::Private)
        .staticConstructor(&E::StaticCtor)
        .TORVO_RT_METHOD(E, EncodeUrlText, S)
        .TORVO_RT_METHOD(E, EncodeUrlBytes, S)
        .TORVO_RT_METHOD(E, EncodeQText, S)
        .TORVO_RT_METHOD(E, EscapeBytes, S)
        .TORVO_RT_METHOD(E, ContainsByte, S)
        .TORVO_RT_METHOD(E, HexPair, S)
        .TORVO_RT_OVERLOAD(E, IsPrintableAscii, (bool (*)(Array<uint8_t>*)), S)
        .TORVO_RT_OVERLOAD(E, IsPrintableAscii, (bool (*)(String*, Encoding*)), S);
}
} // namespace TorvoEngine
