#include "Nimbrel/source/assets/Assets.h"

#include "Nimbrel/source/assets/AssetCache.h"
#include "Nimbrel/source/assets/AssetsImpl.h"
#include "Nimbrel/source/assets/AssetsJsonParser.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Exception.h"

#include <map>
#include <mutex>

namespace hxn
{

std::string Assets::Info::toString() const
{
    return name + " " + hash + " " + url;
}

// The service thread and its own request object, and the loads in progress, which it owns: a load is
// released after its final report has run, and with the service when that comes first.
class Assets::Impl : public assets::AssetsImpl, public core::AsyncServiceBase
{
public:
    Impl(std::shared_ptr<IdentitySessionBase> session, const AssetsConfiguration& configuration)
        : assets::AssetsImpl(session, *this, configuration), core::AsyncServiceBase(false),
          m_session(std::move(session)), m_configuration(configuration)
    {
    }
    ~Impl() override
    {
        stopThread();
        std::lock_guard<std::mutex> lock(m_loadsMutex);
        m_loads.clear();
    }

    void load(const Names& names, int32_t option, LoadSuccessCallback onSuccess, LoadErrorCallback onError,
              LoadProgressCallback onProgress)
    {
        auto request = std::make_unique<assets::AssetsImpl>(m_session, *this, m_configuration);
        assets::AssetsImpl* raw = request.get();
        {
            std::lock_guard<std::mutex> lock(m_loadsMutex);
            m_loads.emplace(raw, std::move(request));
        }
        raw->load(names, option, std::move(onSuccess), std::move(onError), std::move(onProgress),
                  [this](assets::AssetsImpl* finished)
                  {
                      std::unique_ptr<assets::AssetsImpl> released;
                      std::lock_guard<std::mutex> lock(m_loadsMutex);
                      auto it = m_loads.find(finished);
                      if (it != m_loads.end())
                      {
                          released = std::move(it->second);
                          m_loads.erase(it);
                      }
                  });
    }

    void loadMetadataAsync(const Names& names, MetadataCallback onSuccess, LoadErrorCallback onError)
    {
        loadMetadata(
            names, [this, onSuccess](const InfoMap& metadata) { postEvent([onSuccess, metadata] { onSuccess(metadata); }); },
            [this, onError](const Names& requested, const Names& failed, ErrorCode code, const std::string& message)
            { postEvent([onError, requested, failed, code, message] { onError(requested, failed, code, message); }); });
    }

    size_t liveLoadCount() const
    {
        std::lock_guard<std::mutex> lock(m_loadsMutex);
        return m_loads.size();
    }

private:
    std::shared_ptr<IdentitySessionBase> m_session;
    AssetsConfiguration m_configuration;
    mutable std::mutex m_loadsMutex;
    std::map<assets::AssetsImpl*, std::unique_ptr<assets::AssetsImpl>> m_loads;
};

Assets::Assets(std::shared_ptr<IdentitySessionBase> session, int32_t segmentBackend)
    : Assets(std::move(session), AssetsConfiguration(segmentBackend, false))
{
}

Assets::Assets(std::shared_ptr<IdentitySessionBase> session, const AssetsConfiguration& configuration)
{
    if (!session)
        throw Exception("Assets: Identity is null.");
    m_impl = std::make_unique<Impl>(std::move(session), configuration);
}

Assets::~Assets() = default;

std::string Assets::getAssetPath(const std::string& name) const
{
    return assets::getAssetPath(name);
}

std::string Assets::getAssetHash(const std::string& name) const
{
    return assets::isSafeAssetName(name) ? assets::AssetHashStore().get(name) : std::string();
}

void Assets::load(const Names& names, LoadSuccessCallback onSuccess, LoadErrorCallback onError,
                  LoadProgressCallback onProgress)
{
    load(names, 0, std::move(onSuccess), std::move(onError), std::move(onProgress));
}

void Assets::load(const Names& names, int32_t option, LoadSuccessCallback onSuccess, LoadErrorCallback onError,
                  LoadProgressCallback onProgress)
{
    m_impl->load(names, option, std::move(onSuccess), std::move(onError), std::move(onProgress));
}

void Assets::loadMetadataAsync(const Names& names, MetadataCallback onSuccess, LoadErrorCallback onError)
{
    m_impl->loadMetadataAsync(names, std::move(onSuccess), std::move(onError));
}

void Assets::loadAllMetadataAsync(MetadataCallback onSuccess, LoadErrorCallback onError)
{
    m_impl->loadMetadataAsync({}, std::move(onSuccess), std::move(onError));
}

void Assets::removeObsoleteAssets(RemoveSuccessCallback onSuccess, RemoveErrorCallback onError)
{
    m_impl->removeObsoleteAssets(std::move(onSuccess), std::move(onError));
}

size_t Assets::liveLoadCount() const
{
    return m_impl->liveLoadCount();
}

void Assets::onRemoveObsoleteAssetsError(RemoveErrorCallback*, ErrorCode, const std::string&) {}
void Assets::onLoadProgress(LoadProgressCallback*, const PathMap&, const Names&, double, double) {}
void Assets::onMetadataLoaded(MetadataCallback*, const InfoMap&) {}
void Assets::onLoadSuccess(LoadSuccessCallback*, const PathMap&) {}
void Assets::onLoadError(LoadErrorCallback*, const Names&, const Names&, ErrorCode, const std::string&) {}
void Assets::onRemoveObsoleteAssetsSuccess(RemoveSuccessCallback*, const Names&) {}

} // namespace hxn
