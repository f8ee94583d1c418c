#include "Nimbrel/source/assets/AssetsImpl.h"

#include "Nimbrel/source/assets/AssetsJsonParser.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Localization.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace hxn::assets
{

AssetsImpl::AssetsImpl(std::shared_ptr<IdentitySessionBase> session, core::AsyncServiceBase& service,
                       const Assets::AssetsConfiguration& configuration)
    : m_session(std::move(session)), m_service(service), m_segmentBackend(configuration.segmentBackend),
      m_resumeDownloads(configuration.resumeDownloads)
{
}

AssetsImpl::~AssetsImpl() = default;

void AssetsImpl::loadMetadata(const Assets::Names& names, Assets::MetadataCallback onSuccess, MetadataError onError)
{
    try
    {
        ServiceRequest request("apdrive", backendToApiVersion(m_segmentBackend), "assets", true);
        const auto onResponse = [names, onSuccess, onError](const net::HttpResponse&& response)
        {
            if (response.statusCode != 200 && response.statusCode != 404)
            {
                onError(names, {}, Assets::ERROR_OTHER, response.body);
                return;
            }
            try
            {
                Assets::InfoMap assets = toAssetInfo(response.body);
                const Assets::Names failed = toFailedAssets(response.body);
                if (failed.empty())
                    onSuccess(assets);
                else
                    onError(names, failed, Assets::ERROR_ASSETS_NOT_FOUND, "Assets not found");
            }
            catch (const std::exception& e)
            {
                onError(names, {}, Assets::ERROR_OTHER, e.what());
            }
        };
        const auto onFailure = [names, onError](const net::HttpError&& error)
        { onError(names, {}, Assets::ERROR_OTHER, error.message); };
        if (m_segmentBackend == Assets::SEGMENT_BACKEND_NIGHTJAR || m_segmentBackend == Assets::SEGMENT_BACKEND_KESTREL)
        {
            util::JSON body(util::JSON::Type::Object);
            body["request"]["variables"]["app"] = util::JSON::parse(m_session->getVariablesJson());
            if (!names.empty())
            {
                util::JSON& list = body["names"];
                list = util::JSON(util::JSON::Type::Array);
                for (const std::string& name : names)
                    list.append(util::JSON(name));
            }
            request.setBody(JsonBody(body));
            m_service.sessionHttpPost(m_session, request, onResponse, onFailure);
        }
        else if (m_segmentBackend == Assets::SEGMENT_BACKEND_NONE)
        {
            for (const std::string& name : names)
                request.addParameter({"name", name});
            m_service.sessionHttpGet(m_session, request, onResponse, onFailure);
        }
        else
            throw Exception("Unsupported segment backend.");
    }
    catch (const std::exception& e)
    {
        onError(names, {}, Assets::ERROR_OTHER, e.what());
    }
}

void AssetsImpl::load(const Assets::Names& names, int32_t option, Assets::LoadSuccessCallback onSuccess,
                      Assets::LoadErrorCallback onError, Assets::LoadProgressCallback onProgress, Finished finished)
{
    if (onProgress)
        m_onProgress = std::move(onProgress);
    m_onSuccess = std::move(onSuccess);
    m_onError = std::move(onError);
    m_finished = std::move(finished);
    m_requested = names;
    m_option = option;
    loadMetadata(
        names,
        [this](const Assets::InfoMap& metadata)
        {
            m_queue = metadata;
            for (const auto& [name, info] : m_queue)
            {
                m_pending.push_back(name);
                m_totalBytes += double(info.size);
            }
            loadNextAsset();
        },
        [this](const Assets::Names&, const Assets::Names& failed, Assets::ErrorCode code, const std::string& message)
        { reportLoadError(failed, code, message); });
}

void AssetsImpl::loadNextAsset()
{
    if (m_queue.empty())
    {
        reportLoadSuccess(m_results);
        return;
    }
    const Assets::Info info = m_queue.begin()->second;
    m_queue.erase(m_queue.begin());
    if (m_resumeDownloads)
        isHttpRangeSupported(info, [this, info](bool supported) { loadFromAssetInfo(info, supported); });
    else
        loadFromAssetInfo(info, false);
}

void AssetsImpl::isHttpRangeSupported(const Assets::Info& info, std::function<void(bool)> completion)
{
    m_service.httpHead(
        Request(info.url),
        [completion](const net::HttpResponse&& response)
        {
            completion(std::find(response.headers.begin(), response.headers.end(), "Accept-Ranges: bytes") !=
                       response.headers.end());
        },
        [completion](const net::HttpError&&) { completion(false); });
}

void AssetsImpl::loadFromAssetInfo(const Assets::Info& info, bool resumeAllowed)
{
    if (isAssetCached(info))
    {
        reportLoadProgress(info);
        loadNextAsset();
        return;
    }
    std::shared_ptr<AssetLoader> loader = selectLoader(LoaderConditions(resumeAllowed), info, m_service);
    loader->load(info, m_option,
                 [this, loader, info](bool ok)
                 {
                     if (ok)
                     {
                         excludeFromBackup(relativePath(info.name));
                         reportLoadProgress(info);
                         loadNextAsset();
                         return;
                     }
                     lang::log::print("Assets", "assets/AssetsImpl", "operator()", __LINE__, lang::log::WARNING,
                                      "Unable to load file : %s", info.name.c_str());
                     reportLoadError({info.name}, Assets::ERROR_OTHER, "Unable to load");
                 });
}

void AssetsImpl::reportLoadProgress(const Assets::Info& info)
{
    const std::string path = absolutePath(info.name);
    m_results[info.name] = path;
    if (!m_onProgress)
        return;
    m_loadedBytes += double(info.size);
    m_service.postEvent([onProgress = m_onProgress, loaded = m_progressMap, pending = m_pending,
                         total = m_totalBytes, done = m_loadedBytes] { onProgress(loaded, pending, total, done); });
    m_progressMap[info.name] = path;
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), info.name), m_pending.end());
}

void AssetsImpl::reportLoadSuccess(const Assets::PathMap& results)
{
    m_service.postEvent(
        [this, results]
        {
            m_onSuccess(results);
            // The release destroys this object and its members: the callable runs from a copy.
            if (Finished finished = m_finished)
                finished(this);
        });
}

void AssetsImpl::reportLoadError(const Assets::Names& failed, Assets::ErrorCode code, const std::string& message)
{
    m_service.postEvent(
        [this, requested = m_requested, failed, code, message]
        {
            m_onError(requested, failed, code, message);
            if (Finished finished = m_finished)
                finished(this);
        });
}

void AssetsImpl::removeObsoleteAssets(Assets::RemoveSuccessCallback onSuccess, Assets::RemoveErrorCallback onError)
{
    const auto postError = [this, onError](const std::string& message)
    {
        if (onError)
            m_service.postEvent([onError, message] { onError(Assets::ERROR_OTHER, message); });
    };
    loadMetadata(
        {},
        [this, onSuccess, postError](const Assets::InfoMap& metadata)
        {
            try
            {
                std::vector<std::string> entries;
                const std::string folder = io::PathName(io::getAppDataRoot(), kCacheFolder).str();
                std::error_code missing;
                if (std::filesystem::is_directory(folder, missing))
                    for (const auto& entry : std::filesystem::directory_iterator(folder))
                        entries.push_back(entry.path().filename().string());
                std::sort(entries.begin(), entries.end());
                performAssetsRemoval(metadata, entries, onSuccess);
            }
            catch (const std::exception& e)
            {
                postError(e.what());
            }
        },
        [postError](const Assets::Names&, const Assets::Names&, Assets::ErrorCode, const std::string& message)
        { postError(message); });
}

void AssetsImpl::performAssetsRemoval(const Assets::InfoMap& metadata, const std::vector<std::string>& entries,
                                      const Assets::RemoveSuccessCallback& onSuccess)
{
    std::set<std::string> listed;
    for (const auto& [name, info] : metadata)
        listed.insert(info.name);
    Assets::Names removed;
    for (const std::string& entry : entries)
    {
        std::string key = entry;
        if (endsWith(key, ".part"))
            key.resize(key.size() - 5);
        if (listed.count(key))
            continue;
        std::filesystem::remove(absolutePath(entry));
        removed.push_back(entry);
    }
    if (onSuccess)
        m_service.postEvent([onSuccess, removed] { onSuccess(removed); });
}

} // namespace hxn::assets
