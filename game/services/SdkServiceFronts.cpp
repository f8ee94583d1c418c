#include "game/services/SdkServiceFronts.h"

#include "Nimbrel/source/assets/Assets.h"
#include "Nimbrel/source/core/NetworkTime.h"

namespace services_sdk
{
namespace
{
void ReportAssetFailure(const game::Assets::Failure& onFailure, const hxn::Assets::Names& failed,
                        hxn::Assets::ErrorCode code)
{
    if (!onFailure)
        return;
    if (code == hxn::Assets::ERROR_ASSETS_NOT_FOUND)
        onFailure({}, failed);
    else
        onFailure(failed, {});
}
} // namespace

void NetworkTimeFront::sync(Success onSuccess, Failure onFailure)
{
    m_time.sync(
        [onSuccess = std::move(onSuccess)](uint64_t seconds)
        {
            if (onSuccess)
                onSuccess(static_cast<int64_t>(seconds));
        },
        [onFailure = std::move(onFailure)](int code, const std::string& message)
        {
            if (onFailure)
                onFailure(code, message);
        });
}

void AssetsFront::loadMetadataAsync(const Names& names, MetadataSuccess onSuccess, Failure onFailure)
{
    m_assets.loadMetadataAsync(
        names,
        [onSuccess = std::move(onSuccess)](const hxn::Assets::InfoMap& metadata)
        {
            std::map<std::string, Info> infos;
            for (const auto& [name, info] : metadata)
                infos[name] = Info{info.hash, info.size};
            if (onSuccess)
                onSuccess(infos);
        },
        [onFailure](const hxn::Assets::Names&, const hxn::Assets::Names& failed, hxn::Assets::ErrorCode code,
                    const std::string&) { ReportAssetFailure(onFailure, failed, code); });
}

void AssetsFront::load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress onProgress)
{
    m_assets.load(
        names,
        [onSuccess = std::move(onSuccess)](const hxn::Assets::PathMap& paths)
        {
            if (onSuccess)
                onSuccess(paths);
        },
        [onFailure](const hxn::Assets::Names&, const hxn::Assets::Names& failed, hxn::Assets::ErrorCode code,
                    const std::string&) { ReportAssetFailure(onFailure, failed, code); },
        [onProgress = std::move(onProgress)](const hxn::Assets::PathMap& loaded,
                                             const hxn::Assets::Names& pending, double totalBytes,
                                             double loadedBytes)
        {
            if (onProgress)
                onProgress(loaded, pending, loadedBytes, totalBytes);
        });
}
} // namespace services_sdk
