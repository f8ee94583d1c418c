#pragma once
// The asset download service: the game names the assets it needs and receives, on its own thread, the
// local path of each one with progress on the way. Metadata (address, MD5, size) comes from the "apdrive"
// service; content is downloaded into the cache folder "assets_service", verified by size and MD5 before
// it replaces a cached copy, and resumed from a partial file when the content server takes ranges.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Assets
{
public:
    struct Info
    {
        std::string name;
        std::string hash; // MD5, 32 lower-case hex digits
        std::string url;
        int64_t size = 0;
        // name, hash and url separated by blanks.
        std::string toString() const;
        bool operator==(const Info& other) const = default;
    };
    enum ErrorCode : int32_t
    {
        ERROR_ASSETS_NOT_FOUND = -1,
        ERROR_OTHER = -100
    };
    enum SegmentBackend : int32_t
    {
        SEGMENT_BACKEND_NONE = 0,
        SEGMENT_BACKEND_NIGHTJAR = 1,
        SEGMENT_BACKEND_KESTREL = 2
    };
    struct AssetsConfiguration
    {
        AssetsConfiguration() = default;
        explicit AssetsConfiguration(int32_t backend) : segmentBackend(backend) {}
        AssetsConfiguration(int32_t backend, bool resume) : segmentBackend(backend), resumeDownloads(resume) {}
        int32_t segmentBackend = SEGMENT_BACKEND_NONE;
        bool resumeDownloads = false;
    };
    using InfoMap = std::map<std::string, Info>;
    using PathMap = std::map<std::string, std::string>;
    using Names = std::vector<std::string>;
    using LoadSuccessCallback = std::function<void(const PathMap& paths)>;
    using LoadErrorCallback =
        std::function<void(const Names& requested, const Names& failed, ErrorCode code, const std::string& message)>;
    using LoadProgressCallback =
        std::function<void(const PathMap& loaded, const Names& pending, double totalBytes, double loadedBytes)>;
    using MetadataCallback = std::function<void(const InfoMap& metadata)>;
    using RemoveSuccessCallback = std::function<void(const Names& removed)>;
    using RemoveErrorCallback = std::function<void(ErrorCode code, const std::string& message)>;

    // Throw hxn::Exception "Assets: Identity is null." without a session.
    explicit Assets(std::shared_ptr<IdentitySessionBase> session, int32_t segmentBackend = SEGMENT_BACKEND_NONE);
    Assets(std::shared_ptr<IdentitySessionBase> session, const AssetsConfiguration& configuration);
    virtual ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // The absolute path of the complete cached asset, or "" (also for a name that is no safe file name).
    std::string getAssetPath(const std::string& name) const;
    // The recorded MD5 of the complete cached asset, or "".
    std::string getAssetHash(const std::string& name) const;

    void load(const Names& names, LoadSuccessCallback onSuccess, LoadErrorCallback onError,
              LoadProgressCallback onProgress);
    void load(const Names& names, int32_t option, LoadSuccessCallback onSuccess, LoadErrorCallback onError,
              LoadProgressCallback onProgress);
    void loadMetadataAsync(const Names& names, MetadataCallback onSuccess, LoadErrorCallback onError);
    void loadAllMetadataAsync(MetadataCallback onSuccess, LoadErrorCallback onError);
    // Deletes cached files of assets the server no longer lists (a listed asset's ".part" stays).
    void removeObsoleteAssets(RemoveSuccessCallback onSuccess, RemoveErrorCallback onError);

    // Binding hooks; the base versions do nothing.
    virtual void onRemoveObsoleteAssetsError(RemoveErrorCallback* callback, ErrorCode code, const std::string& message);
    virtual void onLoadProgress(LoadProgressCallback* callback, const PathMap& loaded, const Names& pending,
                                double totalBytes, double loadedBytes);
    virtual void onMetadataLoaded(MetadataCallback* callback, const InfoMap& metadata);
    virtual void onLoadSuccess(LoadSuccessCallback* callback, const PathMap& paths);
    virtual void onLoadError(LoadErrorCallback* callback, const Names& requested, const Names& failed, ErrorCode code,
                             const std::string& message);
    virtual void onRemoveObsoleteAssetsSuccess(RemoveSuccessCallback* callback, const Names& removed);

    class Impl;
    // The number of loads that have not made their final report yet.
    size_t liveLoadCount() const;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
