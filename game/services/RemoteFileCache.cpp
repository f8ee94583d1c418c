/*
 * Serves downloads from one flat folder and goes to the network only for what is absent or empty
 * there. Download turns the URL into a file name, marks it used, waits on a request for the local
 * copy or the remote one, and hands remote bytes to WriteBytes. Either way the request stays in
 * m_request for the caller. ReadText and WriteText share the folder and the used set but take a
 * finished file name. Purge deletes by that set and then empties it, so it belongs after all loads
 * of one round of content.
 */
#include "game/services/RemoteFileCache.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/WWW.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"

namespace TE = TorvoEngine;

namespace
{
constexpr const char* kFileUrlPrefix = "file://";

rt::Array<uint8_t>* Utf8Of(rt::String* text)
{
    const std::string s = rt::StringToUtf8(text);
    return rt::ByteArray(s.data(), s.size());
}
} // namespace

void RemoteFileCache::Ctor(TE::MonoBehaviour* owner)
{
    m_owner = owner;
    m_folder =
        rt::Path::Combine(TE::Application::get_temporaryCachePath(), rt::StringNew(promo::kCacheFolder));
    m_used = rt::NewObject<rt::HashSet<rt::String*>>();
}

rt::String* RemoteFileCache::UrlToFileName(rt::String* url)
{
    rt::Array<uint8_t>* bytes = Utf8Of(url != nullptr ? url : rt::StringNew(""));
    std::string name = rt::StringToUtf8(rt::Convert::ToBase64String(bytes));
    for (char& c : name)
        c = c == '/' ? '_' : c == '+' ? '-' : c;
    // Base64 makes 4 characters of every 3 bytes begun: a URL of 150 bytes gives 200 and keeps its
    // Base64 name, one of 151 gives 204 and takes the digest. A SHA-1 digest has 20 bytes, so
    // those names are 45 characters long.
    if (name.size() > static_cast<size_t>(promo::kMaxFileNameBytes))
    {
        // Far below the file system's 255-byte limit; the digest keeps long URLs apart.
        rt::Array<uint8_t>* digest = rt::SHA1::Create()->ComputeHash(bytes);
        name = "sha1-";
        char hex[3];
        for (int32_t i = 0; i < digest->Length(); ++i)
        {
            std::snprintf(hex, sizeof hex, "%02x", digest->Data()[i]);
            name += hex;
        }
    }
    return rt::StringNew(name.c_str());
}

rt::String* RemoteFileCache::PathOf(rt::String* name)
{
    return rt::Path::Combine(m_folder, name);
}

void RemoteFileCache::WriteBytes(rt::String* name, rt::Array<uint8_t>* bytes)
{
    rt::Directory::CreateDirectory(m_folder);
    rt::String* path = PathOf(name);
    rt::String* part = rt::StringConcat(path, rt::StringNew(promo::kPartSuffix));
    rt::File::WriteAllBytes(part, bytes != nullptr ? bytes : rt::NewArray<uint8_t>(0));
    // The old copy goes only after the new bytes are written in full. A stop between the delete
    // and the move leaves no file under the real name, which Download treats as a miss.
    rt::File::Delete(path);
    rt::File::Move(part, path);
}

rt::Iterator RemoteFileCache::Download(rt::String* url)
{
    rt::String* name = UrlToFileName(url);
    rt::String* path = PathOf(name);
    rt::Directory::CreateDirectory(m_folder);
    m_used->Add(name);
    // WriteBytes stores null bytes as an empty file; the length test makes such a file count as a
    // miss, so it is fetched again.
    if (rt::File::Exists(path) && rt::File::GetLength(path) > 0)
    {
        m_request = rt::NewObject<TE::WWW>(rt::StringConcat(rt::StringNew(kFileUrlPrefix), path));
        while (!m_request->get_isDone())
            co_yield nullptr;
        co_return;
    }
    TE::WWW* request = rt::NewObject<TE::WWW>(url);
    // The local variable holds on to this URL's request: another Download may replace m_request
    // during the wait, and the error and bytes below must belong to this name.
    m_request = request;
    while (!request->get_isDone())
        co_yield nullptr;
    rt::String* error = request->get_error();
    if (error != nullptr && error->m_length > 0)
        co_return; // an error page is not the file: nothing is cached, the next run asks again
    WriteBytes(name, request->get_bytes());
}

rt::String* RemoteFileCache::ReadText(rt::String* name)
{
    rt::String* path = PathOf(name);
    if (!rt::File::Exists(path))
        return rt::StringNew("");
    m_used->Add(name);
    return rt::File::ReadAllText(path);
}

void RemoteFileCache::WriteText(rt::String* name, rt::String* text)
{
    m_used->Add(name);
    WriteBytes(name, Utf8Of(text != nullptr ? text : rt::StringNew("")));
}

void RemoteFileCache::Purge()
{
    if (rt::Directory::Exists(m_folder))
    {
        rt::Array<rt::String*>* files = rt::Directory::GetFiles(m_folder);
        // The set holds bare names, so the folder part is cut off before the lookup. A leftover
        // ".part" file is never marked and goes too.
        for (int32_t i = 0; files != nullptr && i < files->Length(); ++i)
            if (!m_used->Contains(rt::Path::GetFileName(files->Data()[i])))
                rt::File::Delete(files->Data()[i]);
    }
    // Marks last for one purge: with a and b marked, the first call keeps both, and a second call
    // with no use in between deletes them.
    m_used->Clear();
}

void RemoteFileCache::RegisterClass(rt::Image* image)
{
    using C = RemoteFileCache;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "RemoteFileCache", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_folder, H)
        .TORVO_RT_FIELD(C, m_owner, H)
        .TORVO_RT_FIELD(C, m_request, H)
        .TORVO_RT_FIELD(C, m_used, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Download)
        .TORVO_RT_METHOD(C, ReadText)
        .TORVO_RT_METHOD(C, WriteText)
        .TORVO_RT_METHOD(C, Purge)
        .TORVO_RT_METHOD(C, get_Request)
        .TORVO_RT_METHOD(C, get_Folder)
        .TORVO_RT_METHOD(C, UrlToFileName, S);
}
