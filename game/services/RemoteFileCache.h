// The cross-promotion drawer's disk cache of downloads (atlas descriptions and images, font files and
// their images) and of its content text, in a folder of the application's temporary cache. A file read
// or written in this run is marked used; after a good load the drawer purges every other file, so the
// folder holds the files of the content last shown.
//
// A file's name is the Base64 text of its URL's UTF-8 bytes made safe for one flat folder ("/" -> "_",
// "+" -> "-"); a name that would pass 200 bytes is "sha1-" and the hex digest of the URL instead.
// Files are written to a ".part" file first and renamed, so a run that stops mid-write leaves no
// half file under the real name.
#pragma once

#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
struct WWW;
struct MonoBehaviour;
} // namespace TorvoEngine

namespace promo
{
inline constexpr const char* kCacheFolder = "promo";
inline constexpr int32_t kMaxFileNameBytes = 200;
inline constexpr const char* kPartSuffix = ".part";
} // namespace promo

struct RemoteFileCache : rt::Object
{
    rt::String* m_folder;
    TorvoEngine::MonoBehaviour* m_owner;
    TorvoEngine::WWW* m_request;
    rt::HashSet<rt::String*>* m_used;

    // The folder under the temporary cache path; the disk is not touched.
    void Ctor(TorvoEngine::MonoBehaviour* owner);
    // Downloads the URL, or reads its cached copy (a file longer than 0 bytes) from disk; the caller
    // waits for it and reads `get_Request`: its error text, then its text, bytes or texture. A
    // download that reports an error is not written to the cache.
    rt::Iterator Download(rt::String* url);
    // The text of the named file (UTF-8), empty when there is none.
    rt::String* ReadText(rt::String* name);
    void WriteText(rt::String* name, rt::String* text);
    // Deletes every file of the folder not used in this run and forgets the used names.
    void Purge();
    TorvoEngine::WWW* get_Request() { return m_request; }
    rt::String* get_Folder() { return m_folder; }

    static rt::String* UrlToFileName(rt::String* url);

    static void RegisterClass(rt::Image* image);

private:
    rt::String* PathOf(rt::String* name);
    void WriteBytes(rt::String* name, rt::Array<uint8_t>* bytes);
};
