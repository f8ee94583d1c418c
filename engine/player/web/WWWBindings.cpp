/*
 * Backs the script class WWW with native download objects, which the script wrapper holds as a raw
 * pointer in m_Ptr. InitWWW converts the managed url, body and header array to native values and
 * stores the object CreateWWW returns. The getters reach it through Handle, which raises a script
 * exception once DestroyWWW has cleared the pointer. GetBytes and GetTexture refuse a download of
 * type 2 and otherwise read either the finished data or, between BeginPartialRead and
 * EndPartialRead, the part received so far.
 */
#include "engine/player/web/WWWBindings.h"

#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/web/iPhoneWWW.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// Shared by GetBytes and GetTexture, the two getters that turn away a download of type 2;
// GetAssetBundle has no such check.
constexpr const char* kCachedDataMessage =
    "WWWCached data can only be accessed using the assetBundle property!";

WWW* Handle(TE::WWW* self)
{
    // Callers dereference the result without a check of their own, so a null wrapper and a cleared
    // pointer both have to end here.
    if (self == nullptr || self->m_Ptr == nullptr)
        Scripting::RaiseNullException("WWW class has already been disposed.");
    return static_cast<WWW*>(self->m_Ptr);
}

bool HasLineBreak(const std::string& text)
{
    // Either character alone counts, so a bare carriage return is refused as well as a line feed.
    return text.find_first_of("\r\n") != std::string::npos;
}

void InitWWW(TE::WWW* self, rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers)
{
    if (self == nullptr)
        Scripting::RaiseNullException("WWW class has already been disposed.");
    const std::string engineUrl = rt::StringToUtf8(url);
    std::vector<std::pair<std::string, std::string>> pairs;
    const int32_t count = headers != nullptr ? headers->Length() : 0;
    // The array is flat: name, value, name, value. Stopping at count - 1 keeps i + 1 in range:
    // with five elements i takes 0 and 2 and the fifth is ignored; with none the bound is -1 and
    // the loop does not run.
    for (int32_t i = 0; i < count - 1; i += 2)
    {
        std::string name = rt::StringToUtf8(headers->Data()[i]);
        std::string value = rt::StringToUtf8(headers->Data()[i + 1]);
        // A line break would let one header smuggle further header lines into the request.
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value))
            Scripting::RaiseArgumentException(
                "Cannot set a request header with an empty name or a line break");
        pairs.emplace_back(std::move(name), std::move(value));
    }
    const WWWHeaderMap map = RequestHeadersFromPairs(pairs);
    const char* post = nullptr;
    // A null array leaves -1, meaning no body, while an empty array gives a non-null pointer and
    // length 0.
    int32_t postLength = -1;
    // Declared outside the block below so that post still points at live bytes during the
    // CreateWWW call.
    std::string postCopy;
    if (postData != nullptr)
    {
        postCopy.assign(reinterpret_cast<const char*>(postData->Data()), size_t(postData->Length()));
        post = postCopy.data();
        postLength = postData->Length();
    }
    WWW* created = CreateWWW(engineUrl, post, postLength, map);
    // A wrapper initialised a second time gives up its reference to the earlier download here,
    // after the new one exists.
    if (WWW* old = static_cast<WWW*>(self->m_Ptr))
        old->Release();
    self->m_Ptr = created;
}

void DestroyWWW(TE::WWW* self, bool cancel)
{
    if (self == nullptr)
        return;
    WWW* download = static_cast<WWW*>(self->m_Ptr);
    // Cleared before the release, so a repeated call finds null and returns, and later getters
    // raise instead of reaching a released object.
    self->m_Ptr = nullptr;
    if (download == nullptr)
        return;
    WWW::ReleaseFromScript(download, cancel);
}

rt::String* GetResponseHeadersString(TE::WWW* self)
{
    const std::string text = Handle(self)->GetResponseHeaderText();
    return rt::StringNewWithLength(text.data(), text.size());
}

rt::Array<uint8_t>* GetBytes(TE::WWW* self)
{
    WWW* download = Handle(self);
    if (download->GetType() == 2)
    {
        TORVO_ERROR(kCachedDataMessage);
        return nullptr;
    }
    if (download->GetSecurityPolicy() != 1)
        Scripting::RaiseSecurityException("No valid crossdomain policy available to allow access");
    // Only a download without an error returns early with an empty array; one that failed goes on
    // and yields whatever bytes it holds.
    const std::string error = download->GetErrorText();
    if (error.empty() && !download->IsDownloadFinishedForData())
        return rt::NewArray<uint8_t>(0);
    if (download->IsDone())
    {
        const size_t size = download->GetDataSize();
        rt::Array<uint8_t>* bytes = rt::NewArray<uint8_t>(int32_t(size));
        if (size != 0 && download->GetData() != nullptr)
            memcpy(bytes->Data(), download->GetData(), size);
        return bytes;
    }
    // Not done yet (a streamed bundle still completing): the bytes so far, copied once in place.
    download->BeginPartialRead();
    // Size and pointer are both taken inside the partial read so that they describe the same
    // bytes; the matching EndPartialRead must come before the return.
    const size_t size = download->GetPartialDataSize();
    rt::Array<uint8_t>* bytes = rt::NewArray<uint8_t>(int32_t(size));
    if (size != 0 && download->GetPartialData() != nullptr)
        memcpy(bytes->Data(), download->GetPartialData(), size);
    download->EndPartialRead();
    return bytes;
}

rt::String* GetError(TE::WWW* self)
{
    const std::string error = Handle(self)->GetErrorText();
    // Scripts see null, not an empty string, when there is no error.
    if (error.empty())
        return nullptr;
    return rt::StringNewWithLength(error.data(), error.size());
}

bool GetIsDone(TE::WWW* self)
{
    return Handle(self)->IsDone();
}

TE::Texture2D* GetTexture(TE::WWW* self, bool markNonReadable)
{
    if (Handle(self)->GetType() == 2)
    {
        TORVO_ERROR(kCachedDataMessage);
        return nullptr;
    }
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // A 2 by 2 texture is set up first, and it is what the script gets when the data has not
    // finished arriving.
    if (!texture->InitTexture(2, 2, kTexFormatARGB32, kTextureCreateMipMaps, 1, -1, 0))
    {
        // No script object wraps the texture yet, so it has to be destroyed here.
        DestroyObject(texture);
        return nullptr;
    }
    texture->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The handle is read again: the download may have been disposed meanwhile.
    WWW* download = Handle(self);
    if (download->IsDownloadFinishedForData())
    {
        if (download->IsDone())
            LoadImageIntoTexture(*texture, download->GetData(), download->GetDataSize(), false,
                                 markNonReadable);
        else
        {
            download->BeginPartialRead();
            LoadImageIntoTexture(*texture, download->GetPartialData(), download->GetPartialDataSize(), false,
                                 markNonReadable);
            download->EndPartialRead();
        }
    }
    // The global Texture2D is the engine's object and TE::Texture2D its script-side counterpart,
    // hence the cast.
    return reinterpret_cast<TE::Texture2D*>(Scripting::GetOrCreateScriptingObject(texture));
}

TE::AssetBundle* GetAssetBundle(TE::WWW* self)
{
    ::AssetBundle* bundle = WWWGetAssetBundle(*Handle(self));
    if (bundle == nullptr)
        return nullptr;
    return reinterpret_cast<TE::AssetBundle*>(Scripting::GetOrCreateScriptingObject(bundle));
}
} // namespace

WWWHeaderMap RequestHeadersFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // Names byte by byte first (the last value of a name wins), then one entry per name whatever its
    // letter case: the first in byte order stays.
    std::map<std::string, std::string> exact;
    for (const auto& [name, value] : pairs)
        exact[name] = value;
    // For accept=a, Accept=b, accept=c the first map ends as Accept=b, accept=c, since 'A' sorts
    // before 'a'. Inserting in that order keeps Accept=b and drops the other.
    WWWHeaderMap map;
    for (const auto& entry : exact)
        map.insert(entry);
    return map;
}

WWW* CreateWWW(const std::string& url, const char* postData, int32_t postLength, const WWWHeaderMap& headers,
               bool useDownloadCache, const Hash128& cacheHash, uint32_t expectedCRC)
{
    // The engine's version goes with every http and https request (the prefix compares case-sensitively),
    // replacing a caller's own value.
    WWWHeaderMap sent(headers);
    if (url.size() >= 4 && url.compare(0, 4, "http") == 0)
        sent[kEngineVersionHeader] = kEngineVersionString;
    // The caller owns the returned object and must release it; InitWWW hands that duty to the
    // wrapper.
    return new iPhoneWWW(url, postData, postLength, sent, useDownloadCache, cacheHash, expectedCRC);
}

void RegisterWWWBindings()
{
    icall::Register<Id::WWW_InitWWW>(&InitWWW);
    icall::Register<Id::WWW_DestroyWWW>(&DestroyWWW);
    icall::Register<Id::WWW_get_responseHeadersString>(&GetResponseHeadersString);
    icall::Register<Id::WWW_get_bytes>(&GetBytes);
    icall::Register<Id::WWW_get_error>(&GetError);
    icall::Register<Id::WWW_get_isDone>(&GetIsDone);
    icall::Register<Id::WWW_GetTexture>(&GetTexture);
    icall::Register<Id::WWW_get_assetBundle>(&GetAssetBundle);
}

void InstallWWWBindings()
{
    // Shared by all calls, so repeated or concurrent ones add the registration function a single
    // time.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterWWWBindings); });
}
