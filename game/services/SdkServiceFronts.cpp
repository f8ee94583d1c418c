/*
 * Adapts the game's time, asset, ads and storage interfaces to the SDK objects each front holds by
 * reference, so those objects must outlive the fronts. A call goes straight through to the SDK,
 * and the caller's callbacks travel inside small wrapper lambdas that turn SDK enums into plain
 * integers and SDK structures into the game's own. Most wrappers test the callback first, because
 * calling an empty std::function throws. The fronts keep no state of their own between a request
 * and its answer.
 */
#include "game/services/SdkServiceFronts.h"

#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/assets/Assets.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/storage/Storage.h"

namespace services_sdk
{
namespace
{
// Shared by both asset requests so that they sort failures alike: with names {a, b} and the
// not-found code the caller gets ({}, {a, b}), with another code ({a, b}, {}). One of the two
// lists is therefore always empty.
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

// The game counts seconds as signed 64-bit values, so the SDK's unsigned answer is converted
// before it is handed on.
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
            // The map is rebuilt entry by entry because the game's Info is a type of its own; just
            // the hash and the size are carried over.
            std::map<std::string, Info> infos;
            for (const auto& [name, info] : metadata)
                infos[name] = Info{info.hash, info.size};
            if (onSuccess)
                onSuccess(infos);
        },
        [onFailure](const hxn::Assets::Names&, const hxn::Assets::Names& failed, hxn::Assets::ErrorCode code,
                    const std::string&) { ReportAssetFailure(onFailure, failed, code); });
}

// The success and progress callbacks are moved into their wrappers, while the failure callback is
// captured as a copy and goes through ReportAssetFailure.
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
            // The argument order changes here: the SDK reports total before loaded, the game
            // expects loaded before total. With 30 of 100 bytes done the SDK passes (100, 30) and
            // the game receives (30, 100).
            if (onProgress)
                onProgress(loaded, pending, loadedBytes, totalBytes);
        });
}
void AdsFront::startSession()
{
    m_ads.startSession();
}

void AdsFront::addPlacement(const std::string& placement)
{
    m_ads.addPlacement(placement);
}

// The renderer is handed over as it is, with no wrapper and no test for an empty one, unlike the
// handlers below.
void AdsFront::addPlacementWithRenderer(const std::string& placement, Renderer renderer)
{
    m_ads.addPlacementWithRenderer(placement, std::move(renderer));
}

void AdsFront::setPlacementRectNormalized(const std::string& placement, float x, float y, float width,
                                          float height)
{
    m_ads.setPlacementRectNormalized(placement, x, y, width, height);
}

int32_t AdsFront::getState(const std::string& placement)
{
    // The cast keeps the numeric value, so the SDK's enum and the game's state numbers have to
    // stay in step; the two handlers below depend on the same match.
    return static_cast<int32_t>(m_ads.getState(placement));
}

bool AdsFront::show(const std::string& placement)
{
    return m_ads.show(placement);
}

void AdsFront::hide(const std::string& placement)
{
    m_ads.hide(placement);
}

void AdsFront::setHandler(StateHandler handler)
{
    // The SDK is given a callable wrapper even when the handler is empty, so passing an empty
    // handler silences the reports.
    m_ads.setHandler(
        [handler = std::move(handler)](const std::string& placement, hxn::Ads::State state)
        {
            if (handler)
                handler(placement, static_cast<int32_t>(state));
        });
}

void AdsFront::setResultHandler(ResultHandler handler)
{
    m_ads.setRewardHandler(
        [handler = std::move(handler)](const std::string& placement, hxn::Ads::RewardResult result,
                                       const std::string& rewardId)
        {
            if (handler)
                handler(placement, static_cast<int32_t>(result), rewardId);
        });
}

void AdsFront::handleClick(const std::string& placement)
{
    m_ads.handleClick(placement);
}

void AdsFront::trackEvent(const std::string& placement, int32_t code, const std::string& extra)
{
    m_ads.trackEvent(placement, code, extra);
}
// Each of the three outcomes may be left without a callback. For a conflict the wrapper must still
// return a value to the SDK: without a handler that is the local one, so with local "5" and remote
// "7" the answer is "5".
void StorageFront::set(const std::string& key, const std::string& value, Saved onSaved, Failed onFailed,
                       Conflict onConflict)
{
    m_storage.set(
        key, value,
        [onSaved = std::move(onSaved)](const std::string& k)
        {
            if (onSaved)
                onSaved(k);
        },
        [onFailed = std::move(onFailed)](const std::string& k, hxn::Storage::ErrorCode code)
        {
            if (onFailed)
                onFailed(k, int32_t(code));
        },
        [onConflict = std::move(onConflict)](const std::string& k, const std::string& local, const std::string& remote)
        { return onConflict ? onConflict(k, local, remote) : local; });
}

void StorageFront::get(const std::string& key, Loaded onLoaded, Failed onFailed)
{
    m_storage.get(
        key,
        [onLoaded = std::move(onLoaded)](const std::string& k, const std::string& value)
        {
            if (onLoaded)
                onLoaded(k, value);
        },
        [onFailed = std::move(onFailed)](const std::string& k, hxn::Storage::ErrorCode code)
        {
            // The code keeps its number, so a caller can tell a key without a value (1) from other
            // failures.
            if (onFailed)
                onFailed(k, int32_t(code));
        });
}
} // namespace services_sdk
