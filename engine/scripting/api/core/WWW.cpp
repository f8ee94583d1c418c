/*
 * Gives scripts a handle on one engine download. The constructors reduce their arguments to a URL,
 * an optional body and a flat header array, and InitWWW hands these to the engine. Status, bytes
 * and media are one internal call each, while the text and parsed-header getters work here and
 * raise until get_isDone is true. Text goes from the raw bytes, by way of the header dictionary
 * that TextEncodingFor searches for a charset, to the decoded string. Nothing parsed is kept, so
 * each read of the text or headers repeats the work.
 */
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/core/Resources.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/platform/WWWEncoder.h"
#include "engine/scripting/api/platform/WWWPostForm.h"
#include "engine/scripting/api/platform/WebLiterals.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void WWW::Ctor(rt::String* url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::Ctor(rt::String* url, rt::Array<uint8_t>* postData)
{
    InitWWW(url, postData, nullptr);
}

void WWW::Ctor(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers)
{
    InitWWW(url, postData, headers);
}

void WWW::Ctor(rt::String* url, WWWPostForm* form)
{
    // A null form raises here, before its getters are called. A header refused by FlattenHeaders
    // raises before InitWWW is reached, so no download is begun with it.
    if (form == nullptr)
        rt::RaiseNullReferenceException();
    rt::Array<rt::String*>* headers = FlattenHeaders(form->get_requestHeaders());
    rt::Array<uint8_t>* body = form->get_body();
    InitWWW(url, body, headers);
}

void WWW::Ctor(rt::String* url, rt::Array<uint8_t>* postData, StringDictionary* headers)
{
    // A null dictionary flattens to null, the same value the constructors without headers pass.
    InitWWW(url, postData, FlattenHeaders(headers));
}

void WWW::InitWWW(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers)
{
    Call<Id::WWW_InitWWW>(this, url, postData, headers);
}

void WWW::DestroyWWW(bool cancel)
{
    // The flag tells the two inline callers apart: Dispose passes true, the finalizer false.
    Call<Id::WWW_DestroyWWW>(this, cancel);
}

bool WWW::get_isDone()
{
    return Call<Id::WWW_get_isDone>(this);
}

AssetBundle* WWW::get_assetBundle()
{
    return Call<Id::WWW_get_assetBundle>(this);
}

rt::String* WWW::get_error()
{
    return Call<Id::WWW_get_error>(this);
}

rt::Array<uint8_t>* WWW::get_bytes()
{
    return Call<Id::WWW_get_bytes>(this);
}

Texture2D* WWW::GetTexture(bool markNonReadable)
{
    return Call<Id::WWW_GetTexture>(this, markNonReadable);
}

AudioClip* WWW::GetAudioClip(bool threeD, bool stream, int32_t audioType)
{
    // The constant false is the compressed flag, which GetAudioClipCompressed sets instead.
    return Call<Id::WWW_GetAudioClipInternal>(this, threeD, stream, false, audioType);
}

AudioClip* WWW::GetAudioClipCompressed(bool threeD)
{
    return Call<Id::WWW_GetAudioClipInternal>(this, threeD, false, true, 0);
}

rt::String* WWW::get_text()
{
    // RaiseNotDone does not return, so everything below works on a finished download.
    if (!get_isDone())
        RaiseNotDone(literals::kWWWTextNotDone);
    rt::Array<uint8_t>* bytes = get_bytes();
    // Tested before the encoding is looked for, so a download without a byte array gives an empty
    // string and its headers are not parsed.
    if (bytes == nullptr)
        return rt::StringEmpty();
    rt::Encoding* encoding = GetTextEncoding();
    // A UTF-8 text keeps skipping its leading byte-order mark, as it always has.
    const uint8_t* data = bytes->Data();
    // The length test comes first, so a body under three bytes is not read past its end. Bytes EF
    // BB BF 41 decode from index 3 with length 1, giving "A"; a body of the mark alone leaves a
    // range of length 0. With another encoding the whole array is decoded.
    if (encoding->get_CodePage() == 65001 && bytes->Length() >= 3 && data[0] == 0xEF && data[1] == 0xBB &&
        data[2] == 0xBF)
        return encoding->GetStringRange(bytes, 3, bytes->Length() - 3);
    return encoding->GetString(bytes);
}

rt::String* WWW::get_responseHeadersString()
{
    return Call<Id::WWW_get_responseHeadersString>(this);
}

StringDictionary* WWW::get_responseHeaders()
{
    if (!get_isDone())
        RaiseNotDone(literals::kWWWHeadersNotDone);
    return ParseHeaders(get_responseHeadersString());
}

rt::Encoding* WWW::GetTextEncoding()
{
    // Going through get_responseHeaders means this also raises before the download is done.
    return TextEncodingFor(get_responseHeaders());
}

rt::Encoding* WWW::FixedTextEncoding()
{
    return rt::Encoding::get_ASCII();
}

rt::String* WWW::UrlEscape(rt::String* text)
{
    return UrlEscape(text, rt::Encoding::get_UTF8());
}

rt::String* WWW::UrlEscape(rt::String* text, rt::Encoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    // The order of these tests decides the result: empty text gives an empty string even with a
    // null encoding, while other text with a null encoding gives null.
    if (text->Length() == 0)
        return rt::StringEmpty();
    if (encoding == nullptr)
        return nullptr;
    return WWWEncoder::EncodeUrlText(text, encoding);
}

rt::Array<rt::String*>* WWW::FlattenHeaders(StringDictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    // Two slots for each header: three headers take six, and pair k sits at 2k and 2k + 1. A raise
    // inside the loop abandons the half-filled array, so a caller gets the full list or none.
    auto* flat = rt::NewArray<rt::String*>(headers->get_Count() * 2);
    int32_t i = 0;
    for (auto entry : *headers)
    {
        // A line break would let one header smuggle further lines into the request.
        for (rt::String* part : {entry.Key, entry.Value})
            if (part != nullptr && (rt::StringIndexOfChar(part, u'\r') >= 0 || rt::StringIndexOfChar(part, u'\n') >= 0))
                rt::RaiseArgumentException("headers", literals::kHeaderLineBreak);
        (*flat)[i++] = entry.Key;
        (*flat)[i++] = entry.Value;
    }
    return flat;
}

StringDictionary* WWW::ParseHeaders(rt::String* text)
{
    // Null raises, unlike empty text, which skips the loop and gives an empty dictionary.
    if (text == nullptr)
        rt::RaiseArgumentException("input", literals::kParseHeadersNull);
    // The comparer lets callers look a name up in whatever case they have, although the keys are
    // stored in upper case.
    auto* headers = rt::NewDictionary<rt::String*, rt::String*>(rt::StringComparer::get_OrdinalIgnoreCase());
    const char16_t* chars = text->Chars();
    const int32_t length = text->Length();
    rt::String* separator = rt::StringNew(": ");
    bool first = true;
    int32_t start = 0;
    while (start < length)
    {
        int32_t end = start;
        while (end < length && chars[end] != u'\r' && chars[end] != u'\n')
            ++end;
        rt::String* line = rt::StringSubstring(text, start, end - start);
        // CR, LF or CR LF ends a line.
        start = end;
        // Steps over one line end. In "A: 1", CR, LF, "B: 2" the first line ends at 4; CR moves
        // start to 5 and LF to 6. For a lone LF, start still equals end, so the second test takes
        // it. A blank line therefore comes out as an empty line of its own.
        if (start < length && chars[start] == u'\r')
            ++start;
        if (start < length && chars[start] == u'\n' && (start == end || chars[start - 1] == u'\r'))
            ++start;
        const bool wasFirst = first;
        first = false;
        // The prefix counts on the first line alone. A first line without it is parsed as an
        // ordinary header.
        if (wasFirst && rt::StringStartsWith(line, rt::StringNew(literals::kStatusLinePrefix)))
        {
            headers->set_Item(rt::StringNew(literals::kStatusKey), line);
            continue;
        }
        // The first separator splits the line, so a value may hold further ones. Lines without it,
        // blank ones among them, are skipped.
        const int32_t at = rt::StringIndexOf(line, separator);
        if (at < 0)
            continue;
        rt::String* key = rt::StringToUpper(rt::StringSubstring(line, 0, at));
        // The 2 is the separator's length: in "Age: 12" it is found at 3, and the value starts at
        // 5.
        rt::String* value = rt::StringSubstring(line, at + 2);
        rt::String* old = nullptr;
        // A repeated name is appended to the earlier value in the order of arrival, so no value is
        // lost.
        if (headers->TryGetValue(key, &old))
            value = rt::StringConcat(rt::StringConcat(old, rt::StringNew(literals::kHeaderJoin)), value);
        headers->set_Item(key, value);
    }
    return headers;
}

rt::Encoding* WWW::TextEncodingFor(StringDictionary* headers)
{
    rt::Encoding* utf8 = rt::Encoding::get_UTF8();
    rt::String* contentType = nullptr;
    if (headers == nullptr || !headers->TryGetValue(rt::StringNew(literals::kContentTypeHeader), &contentType) ||
        contentType == nullptr)
        return utf8;
    const int32_t at = rt::StringIndexOf(contentType, rt::StringNew("charset"), 0, rt::StringComparison::OrdinalIgnoreCase);
    if (at < 0)
        return utf8;
    // Searched from the charset word on, so an equals sign in an earlier parameter is passed over.
    // In "text/html; charset=utf-8" the word is at 11 and the sign at 18.
    const int32_t equals = rt::StringIndexOfChar(contentType, u'=', at);
    if (equals < 0)
        return utf8;
    auto* quotes = rt::NewArray<char16_t>(2);
    (*quotes)[0] = u'\'';
    (*quotes)[1] = u'"';
    // Blanks go first, or they would shield the quotes from the second trim; the last trim takes
    // blanks that stood inside the quotes.
    rt::String* name = rt::StringTrim(rt::StringSubstring(contentType, equals + 1));
    name = rt::StringTrim(rt::StringTrim(name, quotes));
    // Drops the parameters that follow: "utf-8; x=1" becomes "utf-8".
    const int32_t semicolon = rt::StringIndexOfChar(name, u';');
    if (semicolon >= 0)
        name = rt::StringSubstring(name, 0, semicolon);
    try
    {
        // An unknown name raises. Catching it here keeps get_text working: the name is logged and
        // the text decoded as UTF-8.
        return rt::Encoding::GetEncodingByName(name);
    }
    catch (const rt::ManagedException&)
    {
        Debug::Log(rt::StringFormat(rt::StringNew(literals::kWWWUnsupportedEncoding), {name}));
        return utf8;
    }
}

void WWW::RaiseNotDone(const char* message)
{
    rt::Raise(NewTorvoException(rt::StringNew(message)));
}

void RegisterWWWClasses(rt::Image* image)
{
    using namespace rt;
    using B = Array<uint8_t>*;
    using H = Array<String*>*;
    // Each static_cast picks one overload, since the address of an overloaded Ctor is ambiguous by
    // itself. TextEncodingFor and RaiseNotDone are not registered, so they remain native helpers.
    ClassBuilder<WWW>(image, "TorvoEngine", "WWW", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(WWW, m_Ptr, FieldAttr::Private)
        .constructor<static_cast<void (WWW::*)(String*)>(&WWW::Ctor)>()
        .constructor<static_cast<void (WWW::*)(String*, B)>(&WWW::Ctor)>()
        .constructor<static_cast<void (WWW::*)(String*, B, H)>(&WWW::Ctor)>()
        .finalizer<&WWW::Finalize>()
        .TORVO_RT_METHOD(WWW, Dispose)
        .TORVO_RT_METHOD(WWW, InitWWW, MethodAttr::Private)
        .TORVO_RT_METHOD(WWW, DestroyWWW, MethodAttr::Private)
        .TORVO_RT_METHOD(WWW, get_isDone)
        .TORVO_RT_METHOD(WWW, get_error)
        .TORVO_RT_METHOD(WWW, get_assetBundle)
        .TORVO_RT_METHOD(WWW, get_bytes)
        .TORVO_RT_METHOD(WWW, GetTexture)
        .TORVO_RT_METHOD(WWW, get_texture)
        .TORVO_RT_OVERLOAD(WWW, GetAudioClip, (AudioClip* (WWW::*)(bool)))
        .TORVO_RT_OVERLOAD(WWW, GetAudioClip, (AudioClip* (WWW::*)(bool, bool)))
        .TORVO_RT_OVERLOAD(WWW, GetAudioClip, (AudioClip* (WWW::*)(bool, bool, int32_t)))
        .TORVO_RT_METHOD(WWW, GetAudioClipCompressed)
        .TORVO_RT_METHOD(WWW, get_audioClip)
        .TORVO_RT_METHOD(WWW, get_text)
        .TORVO_RT_METHOD(WWW, get_responseHeadersString)
        .constructor<static_cast<void (WWW::*)(String*, WWWPostForm*)>(&WWW::Ctor)>()
        .constructor<static_cast<void (WWW::*)(String*, B, StringDictionary*)>(&WWW::Ctor)>()
        .TORVO_RT_METHOD(WWW, get_responseHeaders)
        .TORVO_RT_METHOD(WWW, GetTextEncoding, MethodAttr::Private)
        .TORVO_RT_METHOD(WWW, FixedTextEncoding, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(WWW, UrlEscape, (String* (*)(String*)),
                                                                    MethodAttr::Public | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(WWW, UrlEscape, (String* (*)(String*, Encoding*)),
            MethodAttr::Public | MethodAttr::Static)
        .TORVO_RT_METHOD(WWW, FlattenHeaders, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(WWW, ParseHeaders, MethodAttr::Private | MethodAttr::Static);
    // The form and encoder classes are registered along with WWW, so start-up code needs this one
    // call for the three.
    RegisterWWWPostFormClass(image);
    RegisterWWWEncoderClass(image);
}
} // namespace TorvoEngine
