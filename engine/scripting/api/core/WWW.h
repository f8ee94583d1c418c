// The script-side download: a handle class whose first field holds one reference to the engine's download
// object (0 once disposed). Its bodies live with the engine's download (engine/player/web).
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"

namespace rt
{
struct Encoding;
template <class K, class V> struct Dictionary;
} // namespace rt

namespace TorvoEngine
{
struct WWWPostForm;
struct AssetBundle;
struct Texture2D;
struct AudioClip;
using StringDictionary = rt::Dictionary<rt::String*, rt::String*>;

struct WWW : rt::Object
{
    void* m_Ptr;

    void Ctor(rt::String* url);
    void Ctor(rt::String* url, rt::Array<uint8_t>* postData);
    void Ctor(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers);
    // The form's headers first, then its body (an empty form still posts an empty, non-null body).
    void Ctor(rt::String* url, WWWPostForm* form);
    void Ctor(rt::String* url, rt::Array<uint8_t>* postData, StringDictionary* headers);
    void Dispose() { DestroyWWW(true); }
    void Finalize() { DestroyWWW(false); }

    void InitWWW(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers);
    void DestroyWWW(bool cancel);
    bool get_isDone();
    rt::String* get_error();
    // Once done: the asset bundle the downloaded bytes hold, else null.
    AssetBundle* get_assetBundle();
    rt::Array<uint8_t>* get_bytes();
    // A new texture on every call: the downloaded image decoded (PNG or JPEG); before the download is
    // done, or when its bytes are not such an image (one error line), an empty 2 x 2 texture.
    Texture2D* GetTexture(bool markNonReadable);
    Texture2D* get_texture() { return GetTexture(false); }
    // The audio clip the download feeds (one per download: later calls give the same clip): streamed
    // while the bytes arrive when `stream` is set, else made from them once done; the sound type from the
    // URL's extension when `audioType` is 0. Null, with the error logged, for a type no download plays.
    AudioClip* GetAudioClip(bool threeD) { return GetAudioClip(threeD, false); }
    AudioClip* GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, 0); }
    AudioClip* GetAudioClip(bool threeD, bool stream, int32_t audioType);
    AudioClip* GetAudioClipCompressed(bool threeD);
    AudioClip* get_audioClip() { return GetAudioClip(true); }
    // Once done: the bytes decoded in the response's charset (UTF-8 when it names none or one the
    // runtime does not know; a UTF-8 byte-order mark skipped).
    rt::String* get_text();
    rt::String* get_responseHeadersString();
    // Once done: the response headers parsed anew on every call.
    StringDictionary* get_responseHeaders();
    rt::Encoding* GetTextEncoding();
    static rt::Encoding* FixedTextEncoding();

    static rt::String* UrlEscape(rt::String* text);
    static rt::String* UrlEscape(rt::String* text, rt::Encoding* encoding);
    // Name, value, name, value ... in enumeration order; null for null. Line breaks are refused.
    static rt::Array<rt::String*>* FlattenHeaders(StringDictionary* headers);
    // Upper-cased names, case-insensitive keys, repeated names joined; a status line is kept whole.
    static StringDictionary* ParseHeaders(rt::String* text);
    // The charset named by a Content-Type header of the parsed headers, UTF-8 by default.
    static rt::Encoding* TextEncodingFor(StringDictionary* headers);

private:
    [[noreturn]] static void RaiseNotDone(const char* message);
};

void RegisterWWWClasses(rt::Image* image);
void RegisterWWWPostFormClass(rt::Image* image);
void RegisterWWWEncoderClass(rt::Image* image);
} // namespace TorvoEngine
