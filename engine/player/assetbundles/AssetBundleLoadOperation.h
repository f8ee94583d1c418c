#pragma once
// The two operations that turn bundle bytes into a loaded AssetBundle: one that takes an opened archive
// reader, mounts it, opens its serialized files, runs the compatibility checks and registers the bundle;
// and one fed the bytes of a download, converted into a data folder of the download cache or of the memory
// file system, checked against the expected CRC and then loaded as above.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/archive/ArchiveStorageConverter.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/AsyncOperation.h"

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadSuccess = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheFailed = 3,
    kAssetBundleLoadNotValid = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
};

enum AssetBundleCompatibilityCheck : int32_t
{
    kCompatibilityCheckTypeHashes = 1,
    kCompatibilityCheckRuntime = 2,
    kCompatibilityCheckClassVersions = 4,
};

// The message format of a result code ("%s" is the bundle path).
const char* GetAssetBundleLoadResultFormat(int32_t code);

// Closes each serialized file of the list in the persistent manager.
void UnloadSerializedFiles(const std::vector<std::string>& paths);
// Unregisters and unloads a bundle: optionally destroys the objects loaded from its files, destroys the
// bundle object, closes its files, unmounts its archive and releases its data folder.
void UnloadAssetBundle(AssetBundle* bundle, bool destroyLoadedObjects);
// Unloads every bundle still loaded, as a script's Unload(false) does: the player's stop runs it (on the
// quit callbacks), so a bundle the game never unloaded closes its archive and lets go of its files and
// data folder instead of being kept loaded past the stop.
void UnloadAllAssetBundles();

class AssetBundleLoadFromAsyncOperation : public AsyncOperation
{
public:
    // Operations are allocated with the "File" label; a new one holds two references (the one released by
    // CompleteNow and the owner's).
    static AssetBundleLoadFromAsyncOperation* Create(const std::string& path);

    bool IsDone() override;
    float GetProgress() override;
    int32_t GetPriority() override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }

    // The preload thread's step (nothing) and the main-thread step.
    virtual void Perform() {}
    virtual void IntegrateMainThread();

    void SetResult(int32_t code, const std::string* message = nullptr);
    int32_t GetResultCode() const { return m_ResultCode.load(std::memory_order_acquire); }
    std::string GetErrorMessage();
    // 0 reader open and usable, 1 the archive must be converted first, -1 open failed or CRC mismatch.
    int OpenArchive(const std::string& path);
    bool LoadBundle();
    void ReportError();
    // Loads at once, reports a failure, releases the caller's reference; answers the bundle's ID or 0.
    int32_t CompleteNow();

    int32_t GetAssetBundleInstanceID() const { return m_AssetBundle.load(std::memory_order_acquire); }
    int32_t GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetCompatibilityChecks(int32_t checks) { m_CompatibilityChecks = checks; }
    const std::string& GetBundlePath() const { return m_BundlePath; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    ArchiveStorageReader* GetArchiveReader() const { return m_ArchiveReader; }

    // Deletes a temporary folder (and drops its hold on the memory file system) or releases a cache entry.
    static void ReleaseDataFolder(const std::string& folder, bool inCache);

protected:
    explicit AssetBundleLoadFromAsyncOperation(const std::string& path);
    ~AssetBundleLoadFromAsyncOperation() override;

    void ReleaseArchiveReader();

    std::string m_DataFolder;
    bool m_DataFolderInCache;
    ArchiveStorageReader* m_ArchiveReader;
    std::atomic<int32_t> m_AssetBundle;
    uint32_t m_ExpectedCRC;
    std::atomic<int32_t> m_ResultCode;
    std::string m_ErrorMessage;
    Mutex m_ErrorMutex;
    std::string m_BundlePath;
    int32_t m_CompatibilityChecks;
    int32_t m_Priority;

private:
    bool MakeBundleObject(const std::vector<std::string>& paths);
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    static AssetBundleLoadFromStreamAsyncOperation* Create(const std::string& url);

    float GetProgress() override;
    void SetPriority(int32_t priority) override;

    bool FeedData(const void* bytes, size_t size);
    bool FinishData();
    uint64_t GetArchiveSize() const;

    // Entry name in the download cache (empty: no caching) and whether the converter runs a thread.
    void SetCacheFolder(const std::string& entryName) { m_CacheFolder = entryName; }
    const std::string& GetCacheFolder() const { return m_CacheFolder; }
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    // The data folder chosen for the download (a cache entry after a cached finish, or "mem:/...").
    const std::string& GetDataFolder() const { return m_DataFolder; }
    bool IsDataFolderInCache() const { return m_DataFolderInCache; }
    // The converter while the download is converted, else null.
    const ArchiveStorageConverter* GetConverter() const { return m_Converter; }

    bool OnArchiveHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnArchiveDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

protected:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& url);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool PrepareCache(ArchiveStorageConverter& converter);
    bool MakeMemoryFolder(ArchiveStorageConverter& converter);
    bool WriteIntoCache();
    void CloseLockFile();

    ArchiveStorageConverter* m_Converter;
    std::atomic<float> m_ConversionProgress;
    File m_LockFile;
    std::string m_CacheFolder;
    bool m_ThreadedConversion;
};
