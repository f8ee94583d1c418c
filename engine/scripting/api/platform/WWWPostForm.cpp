#include "engine/scripting/api/platform/WWWPostForm.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/platform/WWWEncoder.h"
#include "engine/scripting/api/platform/WebLiterals.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
namespace
{
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Fixed texts go into the body as ASCII; names, types and the boundary as UTF-8.
void Put(std::vector<uint8_t>& out, const char* fixedText)
{
    out.insert(out.end(), fixedText, fixedText + std::strlen(fixedText));
}
void Put(std::vector<uint8_t>& out, rt::Array<uint8_t>* bytes)
{
    if (bytes != nullptr && bytes->Length() > 0)
        out.insert(out.end(), bytes->Data(), bytes->Data() + bytes->Length());
}
void PutUtf8(std::vector<uint8_t>& out, rt::String* text)
{
    Put(out, rt::Encoding::get_UTF8()->GetBytes(text));
}

// A name or file name for a multipart header parameter: printable ASCII without the encoded-word
// opener goes in as a quoted string (a double quote or backslash escaped with a backslash, so the
// parameter cannot end early); anything else becomes an RFC 2047 Q-encoded word.
void PutParameter(std::vector<uint8_t>& out, rt::String* name)
{
    rt::Encoding* utf8 = rt::Encoding::get_UTF8();
    if (WWWEncoder::IsPrintableAscii(name, utf8) &&
        rt::StringIndexOf(name, S(literals::kEncodedWordOpener)) < 0)
    {
        rt::Array<uint8_t>* bytes = utf8->GetBytes(name);
        for (int32_t i = 0; i < bytes->Length(); ++i)
        {
            const uint8_t b = bytes->Data()[i];
            if (b == '"' || b == '\\')
                out.push_back('\\');
            out.push_back(b);
        }
        return;
    }
    Put(out, literals::kEncodedWordOpener);
    PutUtf8(out, utf8->get_WebName());
    Put(out, literals::kEncodedWordMarker);
    Put(out, rt::Encoding::get_ASCII()->GetBytes(WWWEncoder::EncodeQText(name, utf8)));
    Put(out, literals::kEncodedWordCloser);
}
} // namespace

void WWWPostForm::Ctor()
{
    partData = rt::NewObject<rt::List<rt::Array<uint8_t>*>>();
    partNames = rt::NewObject<rt::List<rt::String*>>();
    partFileNames = rt::NewObject<rt::List<rt::String*>>();
    partTypes = rt::NewObject<rt::List<rt::String*>>();
    boundary = rt::NewArray<uint8_t>(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        // 48 to 109, mapped onto the digits, the capitals and the small letters.
        int32_t r = Random::Range(48, 110);
        if (r >= 58)
            r += 7;
        if (r > 90)
            r += 6;
        (*boundary)[i] = static_cast<uint8_t>(r);
    }
}

void WWWPostForm::AddTextField(rt::String* fieldName, rt::String* value)
{
    AddTextField(fieldName, value, rt::Encoding::get_UTF8());
}

void WWWPostForm::AddTextField(rt::String* fieldName, rt::String* value, rt::Encoding* encoding)
{
    if (encoding == nullptr)
        rt::RaiseNullReferenceException();
    if (value == nullptr)
        rt::RaiseArgumentNullException("s");
    partNames->Add(fieldName);
    partFileNames->Add(nullptr);
    partData->Add(encoding->GetBytes(value));
    partTypes->Add(rt::StringConcat(
        rt::StringConcat(S(literals::kTextFieldTypePrefix), encoding->get_WebName()), S("\"")));
}

void WWWPostForm::AddBinaryField(rt::String* fieldName, rt::Array<uint8_t>* contents, rt::String* fileName,
                                 rt::String* mimeType)
{
    hasFiles = true;
    if (contents == nullptr)
        rt::RaiseNullReferenceException();
    const bool png = contents->Length() > 8 && std::memcmp(contents->Data(), kPngSignature, 8) == 0;
    if (fileName == nullptr)
        fileName = rt::StringConcat(fieldName, S(png ? literals::kPngFileSuffix : literals::kDataFileSuffix));
    if (mimeType == nullptr)
        mimeType = S(png ? literals::kPngMediaType : literals::kDataMediaType);
    partNames->Add(fieldName);
    partFileNames->Add(fileName);
    partData->Add(contents);
    partTypes->Add(mimeType);
}

rt::Dictionary<rt::String*, rt::String*>* WWWPostForm::get_requestHeaders()
{
    auto* headers = rt::NewDictionary<rt::String*, rt::String*>();
    rt::String* value = nullptr;
    if (hasFiles)
        value = rt::StringConcat(
            rt::StringConcat(S(literals::kMultipartType), rt::Encoding::get_UTF8()->GetString(boundary)),
            S("\""));
    else
        value = S(literals::kUrlEncodedType);
    headers->set_Item(S(literals::kContentTypeHeader), value);
    return headers;
}

rt::Array<uint8_t>* WWWPostForm::get_body()
{
    std::vector<uint8_t> out;
    out.reserve(1024);
    const int32_t count = partData->get_Count();
    if (!hasFiles)
    {
        rt::Encoding* utf8 = rt::Encoding::get_UTF8();
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                out.push_back('&');
            Put(out, WWWEncoder::EncodeUrlBytes(utf8->GetBytes(partNames->get_Item(i))));
            out.push_back('=');
            Put(out, WWWEncoder::EncodeUrlBytes(partData->get_Item(i)));
        }
        return rt::ByteArray(out.data(), out.size());
    }
    for (int32_t i = 0; i < count; ++i)
    {
        Put(out, "\r\n--");
        Put(out, boundary);
        Put(out, "\r\n");
        Put(out, literals::kContentTypeLine);
        PutUtf8(out, partTypes->get_Item(i));
        Put(out, "\r\n");
        Put(out, literals::kDispositionName);
        PutParameter(out, partNames->get_Item(i));
        Put(out, "\"");
        if (rt::String* fileName = partFileNames->get_Item(i))
        {
            Put(out, literals::kDispositionFileName);
            PutParameter(out, fileName);
            Put(out, "\"");
        }
        Put(out, "\r\n\r\n");
        Put(out, partData->get_Item(i));
    }
    Put(out, "\r\n--");
    Put(out, boundary);
    Put(out, "--\r\n");
    return rt::ByteArray(out.data(), out.size());
}

void RegisterWWWPostFormClass(rt::Image* image)
{
    using namespace rt;
    using F = WWWPostForm;
    using B = Array<uint8_t>*;
    ClassBuilder<F>(image, "TorvoEngine", "WWWPostForm", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(F, partData, FieldAttr::Private)
        .TORVO_RT_FIELD(F, partNames, FieldAttr::Private)
        .TORVO_RT_FIELD(F, partFileNames, FieldAttr::Private)
        .TORVO_RT_FIELD(F, partTypes, FieldAttr::Private)
        .TORVO_RT_FIELD(F, boundary, FieldAttr::Private)
        .TORVO_RT_FIELD(F, hasFiles, FieldAttr::Private)
        .constructor<&F::Ctor>()
        .TORVO_RT_OVERLOAD(F, AddTextField, (void (F::*)(String*, String*)))
        .TORVO_RT_OVERLOAD(F, AddTextField, (void (F::*)(String*, String*, Encoding*)))
        .TORVO_RT_OVERLOAD(F, AddBinaryField, (void (F::*)(String*, B, String*, String*)))
        .TORVO_RT_OVERLOAD(F, AddBinaryField, (void (F::*)(String*, B)))
        .TORVO_RT_METHOD(F, get_requestHeaders)
        .TORVO_RT_METHOD(F, get_body);
}
} // namespace TorvoEngine
