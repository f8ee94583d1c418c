#pragma once
// One request of the asset service: a metadata query, a queue of downloads with progress reports, or the
// removal of obsolete files. Each load has its own object, owned by the service's implementation until
// its final report has run (or the service is destroyed).
#include "Nimbrel/source/assets/AssetCache.h"
#include "Nimbrel/source/assets/Assets.h"

#include <functional>
#include <memory>
#include <string>

namespace hxn::core
{
class AsyncServiceBase;
}

namespace hxn::assets
{

class AssetsImpl
{
public:
    using MetadataError = std::function<void(const Assets::Names& requested, const Assets::Names& failed,
                                             Assets::ErrorCode code, const std::string& message)>;
    // Runs on the game thread after the final report of a load, to release the load.
    using Finished = std::function<void(AssetsImpl*)>;

    AssetsImpl(std::shared_ptr<IdentitySessionBase> session, core::AsyncServiceBase& service,
               const Assets::AssetsConfiguration& configuration);
    virtual ~AssetsImpl();

    void load(const Assets::Names& names, int32_t option, Assets::LoadSuccessCallback onSuccess,
              Assets::LoadErrorCallback onError, Assets::LoadProgressCallback onProgress, Finished finished);
    // Both callbacks run on the service thread (or at once for a request that cannot be built).
    void loadMetadata(const Assets::Names& names, Assets::MetadataCallback onSuccess, MetadataError onError);
    void removeObsoleteAssets(Assets::RemoveSuccessCallback onSuccess, Assets::RemoveErrorCallback onError);
    void performAssetsRemoval(const Assets::InfoMap& metadata, const std::vector<std::string>& entries,
                              const Assets::RemoveSuccessCallback& onSuccess);

private:
    void loadNextAsset();
    void isHttpRangeSupported(const Assets::Info& info, std::function<void(bool)> completion);
    void loadFromAssetInfo(const Assets::Info& info, bool resumeAllowed);
    void reportLoadProgress(const Assets::Info& info);
    void reportLoadSuccess(const Assets::PathMap& results);
    void reportLoadError(const Assets::Names& failed, Assets::ErrorCode code, const std::string& message);

    std::shared_ptr<IdentitySessionBase> m_session;
    double m_totalBytes = 0;
    double m_loadedBytes = 0;
    int32_t m_option = 0;
    Assets::LoadProgressCallback m_onProgress;
    Assets::LoadSuccessCallback m_onSuccess;
    Assets::LoadErrorCallback m_onError;
    Finished m_finished;
    Assets::Names m_requested;
    Assets::InfoMap m_queue;
    Assets::PathMap m_results;
    Assets::PathMap m_progressMap;
    Assets::Names m_pending;
    core::AsyncServiceBase& m_service;
    int32_t m_segmentBackend;
    bool m_resumeDownloads;
};

} // namespace hxn::assets
