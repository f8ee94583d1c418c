#pragma once
// The cache of downloaded assets in "assets_service" under the application-data folder: complete files,
// ".tmp" downloads in progress and ".part" interrupted ones kept for resuming, their MD5 records in the
// registry ("cloud" / "assets#" + file), and the two download strategies with the choice between them.
// A download becomes the cached file only after its size and MD5 are verified, so a bad download never
// replaces a good copy.
#include "Nimbrel/source/assets/Assets.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hxn::core
{
class AsyncServiceBase;
}

namespace hxn::assets
{

constexpr const char* kCacheFolder = "assets_service";
constexpr int kTransferTimeoutMs = 3600000;

// "assets_service/" + file, and its absolute path under the application-data folder.
std::string relativePath(const std::string& file);
std::string absolutePath(const std::string& file);
// MD5 of the cached file as 32 lower-case hex digits, read in blocks of 64 KiB; throws hxn::Exception
// "File {0} does not exist." for a missing one.
std::string fileMd5(const std::string& file);

// The checksum records, one registry key "assets#" + file per cached file (name or name + ".part").
class AssetHashStore
{
public:
    // The record when the file exists; "" without the file or the record.
    std::string get(const std::string& file) const;
    void set(const std::string& file, const std::string& value) const;
    void remove(const std::string& file) const;
};

bool isAssetCached(const Assets::Info& info);
// The absolute path of a complete cached asset, "" when it is missing or the name is not safe.
std::string getAssetPath(const std::string& name);
// Marks the file as excluded from device backups; a failure is ignored.
void excludeFromBackup(const std::string& relative);

// Body bytes of one transfer into one file, counted.
class AssetFileWriter
{
public:
    // Opens the absolute path for writing ("wb") or appending ("ab"); throws hxn::Exception on failure.
    AssetFileWriter(const std::string& absolute, const char* mode);
    ~AssetFileWriter();
    AssetFileWriter(const AssetFileWriter&) = delete;
    AssetFileWriter& operator=(const AssetFileWriter&) = delete;
    void write(const char* data, size_t size);
    void close();
    uint64_t written() const;
    bool failed() const;

private:
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    uint64_t m_written = 0;
    bool m_failed = false;
};

// One GET of asset content on the service's HTTP queue; done(true) for 200 and 206. The status reaches
// the completion too, so a strategy can tell a ranged answer from a whole one.
class CdnAssetLoader
{
public:
    using Done = std::function<void(bool ok, int status)>;
    explicit CdnAssetLoader(core::AsyncServiceBase& service) : m_service(service) {}
    virtual ~CdnAssetLoader();
    void load(const std::string& url, int32_t option, const std::shared_ptr<AssetFileWriter>& writer,
              const std::vector<std::string>& headerLines, Done done);

private:
    core::AsyncServiceBase& m_service;
};

class AssetLoader
{
public:
    using Done = std::function<void(bool)>;
    // done runs exactly once, on the service thread or, when nothing could be started, before returning.
    virtual void load(const Assets::Info& info, int32_t option, Done done) = 0;
    virtual ~AssetLoader();
};

class LoadAssetFromBeginning : public AssetLoader, public std::enable_shared_from_this<LoadAssetFromBeginning>
{
public:
    explicit LoadAssetFromBeginning(std::shared_ptr<CdnAssetLoader> loader) : m_loader(std::move(loader)) {}
    void load(const Assets::Info& info, int32_t option, Done done) override;

private:
    void completed(const Assets::Info& info, bool ok, int status, const Done& done);
    std::shared_ptr<CdnAssetLoader> m_loader;
    std::shared_ptr<AssetFileWriter> m_writer;
};

class ResumeLoadAsset : public AssetLoader, public std::enable_shared_from_this<ResumeLoadAsset>
{
public:
    ResumeLoadAsset(std::shared_ptr<LoadAssetFromBeginning> whole, std::shared_ptr<CdnAssetLoader> loader)
        : m_whole(std::move(whole)), m_loader(std::move(loader))
    {
    }
    void load(const Assets::Info& info, int32_t option, Done done) override;

private:
    void completed(const Assets::Info& info, int32_t option, bool ok, int status, const Done& done);
    std::shared_ptr<LoadAssetFromBeginning> m_whole;
    std::shared_ptr<CdnAssetLoader> m_loader;
    std::shared_ptr<AssetFileWriter> m_writer;
};

namespace conditions
{
using Condition = std::function<bool(const Assets::Info&)>;
Condition partialFileExists();
Condition assetHashUnchanged();
} // namespace conditions

struct LoaderConditions
{
    explicit LoaderConditions(bool resume)
        : resumeAllowed(resume), conditions{conditions::partialFileExists(), conditions::assetHashUnchanged()}
    {
    }
    bool resumeAllowed;
    std::vector<conditions::Condition> conditions;
};

std::shared_ptr<AssetLoader> selectLoader(const LoaderConditions& conditions, const Assets::Info& info,
                                          core::AsyncServiceBase& service);

} // namespace hxn::assets
