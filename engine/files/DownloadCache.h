#pragma once
// The download cache below Library/"TorvoCache": named caches with one folder per entry (its "__info" text
// file and its content), each cache's own "__info", and "Temp" with one folder per download in progress
// holding a locked "__lock" file. The index of a cache is read on the "ReadCacheIndex" thread; making room
// evicts the least recently used entries that nothing uses or locks.
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct CacheEntry
{
    std::string path;
    uint64_t size;   // bytes of every file below the folder
    int32_t version; // the number after a final '@' of the folder name; 0 without
    int64_t time;    // last use, POSIX seconds
};

class DownloadCache
{
public:
    static constexpr int32_t kDefaultExpirationDelay = 12960000; // 150 days

    DownloadCache();
    // Stops the index thread and waits for it.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Stores the name, reads the cache's expiration and, with readIndex, starts the "ReadCacheIndex" thread.
    bool Open(const std::string& name, bool readIndex);
    // The cache's folder joined with name (created with its parents when create is set).
    std::string GetPath(const std::string& name, bool create);
    // The SHA-1 (40 lower-case hex digits) of the URL's last path component (after its last '/') cut before
    // its first '?', the player-settings text when the append flag is set, and the hash's hex text when
    // hash16 is given and not all zero.
    std::string GetEntryName(const std::string& url, const uint8_t* hash16);
    // The name earlier builds gave the same download: the query cut off before the last path component was
    // taken. It differs from GetEntryName only when the query holds a '/'.
    std::string GetFormerEntryName(const std::string& url, const uint8_t* hash16);
    // Moves an entry folder stored under the former name to the current one (its index entry follows);
    // answers whether it did. Entries in use or locked, or whose new name is taken, stay where they are.
    bool RenameFormerEntry(const std::string& url, const uint8_t* hash16);
    // Drops every index entry of the path and its bytes (its folder was removed).
    void ForgetEntry(const std::string& path);

    // Indexes an entry folder, or removes it when its "__info" says it expired.
    void AddEntry(const std::string& path, uint64_t size);
    void TouchEntry(const std::string& path, int64_t time);
    // Evicts the oldest entries (neither in use nor locked) until bytes fit; answers whether they fit.
    bool MakeRoom(int64_t bytes);
    void MarkInUse(const std::string& path);
    void ReleaseEntry(const std::string& path);
    bool IsInUse(const std::string& path);
    // Writes the cache information file when the cache folder exists; with refresh the expiration is set to
    // now plus the delay first.
    void WriteCacheInfo(bool refresh);

    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }
    // Waits until the index thread has ended.
    void WaitForIndex();

    const std::string& GetName() const { return m_Name; }
    // The folder below the cache root (Open sets it too).
    void SetName(const std::string& name) { m_Name = name; }
    int64_t GetExpiration() const { return m_Expiration; }
    int64_t GetBytesUsed();
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    bool GetAppendFlag() const { return m_AppendFlag; }
    void SetAppendFlag(bool append) { m_AppendFlag = append; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    // The indexed entries, oldest first.
    std::vector<CacheEntry> GetEntries();

private:
    struct OlderFirst
    {
        bool operator()(const CacheEntry& a, const CacheEntry& b) const { return a.time < b.time; }
    };

    std::string NameFromTail(std::string text, const uint8_t* hash16);
    static void* ReadCacheIndexThread(void* self);
    void ReadIndex();
    void StopIndexThread();

    bool m_AppendFlag;
    std::string m_Name;
    int64_t m_Expiration;
    int64_t m_BytesUsed;
    int64_t m_MaximumBytes;
    int32_t m_ExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;
    // False while the index is read; setting it asks the index thread to stop.
    std::atomic<bool> m_IndexReady;
    std::multiset<CacheEntry, OlderFirst> m_Entries; // equal times keep insertion order
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    // Opens the "Shared" cache without a size limit, cleans abandoned temporary folders and turns on
    // re-compression of downloads.
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // The set-up the constructor runs: the "Shared" cache without a size limit, stale temporary
    // downloads removed, compression of stored bundles on.
    void SetupDefaultCache();
    // Destroys the current cache (its index reader stopped first); none is current afterwards.
    void ReleaseCaches();
    // Replaces the current cache by the named one.
    void CreateCache(const std::string& name, int64_t maximumBytes, bool appendFlag);
    DownloadCache* GetCurrentCache() const { return m_Cache; }
    bool GetCompressDownloads() const { return compressCachedBundles; }
    void ReleaseEntry(const std::string& path);

private:
    DownloadCache* m_Cache;
    bool compressCachedBundles;
};

// The process-wide manager, created and initialised on first call.
CachingManager& GetCachingManager();
// Destroys the manager (shut-down and tests); the next GetCachingManager makes a new one.
void DestroyCachingManager();

// The text appended to entry names of caches with the append flag (the player settings give it).
void SetCacheEntryNameAppendText(const std::string& text);

// Library/"TorvoCache"; empty when there is no Library folder.
std::string GetCacheRoot();
// The root when subPath is empty and create is false; otherwise the root joined with subPath, created with
// its parents when create is set; empty when that fails.
std::string GetCacheFolder(const std::string& subPath, bool create);

// The entry information file of a folder: "-1", the last-use time, the number of names, the names.
bool ReadEntryInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);
// Answers the bytes written, 0 on failure; without a time it uses the current time.
uint64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names,
                        const int64_t* time = nullptr);
// The cache information file of a folder: the expiration, the format version 1, the oldest entry's time.
bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* oldest);

// Moves a finished temporary folder into place; reports and answers false when the destination exists.
bool MoveCacheFolder(const std::string& from, const std::string& to);
// A new uniquely named folder below "Temp"; empty on failure.
std::string CreateTempCacheFolder();
// Removes every folder below "Temp" unless it holds a "__lock" file that a running download locks.
void CleanTempCacheFolders();
