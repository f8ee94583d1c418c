// The maker SDK's network-time, asset-download, ads and cloud-storage services behind the game's own interfaces, so the
// game's callers reach the SDK's services the manager made exactly as they reach the ones of this
// machine. The SDK delivers every answer in its own pump (hxn::Services::update, run by the manager's
// frame), so the fronts' pumps have nothing to do.
#pragma once

#include "game/services/Ads.h"
#include "game/services/Assets.h"
#include "game/services/CloudStorage.h"
#include "game/services/NetworkTimeService.h"

namespace hxn
{
class NetworkTime;
class Assets;
class Ads;
class Storage;
} // namespace hxn

namespace services_sdk
{
class NetworkTimeFront final : public game::NetworkTimeService
{
public:
    explicit NetworkTimeFront(hxn::NetworkTime& time) : m_time(time) {}
    void sync(Success onSuccess, Failure onFailure) override;
    void pump() override {}

private:
    hxn::NetworkTime& m_time;
};

// Names the server does not know come back as the failure's second list; every other failure as its
// first.
class AssetsFront final : public game::Assets
{
public:
    explicit AssetsFront(hxn::Assets& assets) : m_assets(assets) {}
    void loadMetadataAsync(const Names& names, MetadataSuccess onSuccess, Failure onFailure) override;
    void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress onProgress) override;
    void pump() override {}

private:
    hxn::Assets& m_assets;
};
// The ads service: the SDK's states and reward results are the game's by number.
class AdsFront final : public game::Ads
{
public:
    explicit AdsFront(hxn::Ads& ads) : m_ads(ads) {}
    void startSession() override;
    void addPlacement(const std::string& placement) override;
    void addPlacementWithRenderer(const std::string& placement, Renderer renderer) override;
    void setPlacementRectNormalized(const std::string& placement, float x, float y, float width,
                                    float height) override;
    int32_t getState(const std::string& placement) override;
    bool show(const std::string& placement) override;
    void hide(const std::string& placement) override;
    void setHandler(StateHandler handler) override;
    void setResultHandler(ResultHandler handler) override;
    void handleClick(const std::string& placement) override;
    void trackEvent(const std::string& placement, int32_t code, const std::string& extra) override;

private:
    hxn::Ads& m_ads;
};
// The cloud key-value storage: the SDK's error codes are the game's by number (1: no value under the key).
class StorageFront final : public game::Storage
{
public:
    explicit StorageFront(hxn::Storage& storage) : m_storage(storage) {}
    void set(const std::string& key, const std::string& value, Saved onSaved, Failed onFailed,
             Conflict onConflict) override;
    void get(const std::string& key, Loaded onLoaded, Failed onFailed) override;

private:
    hxn::Storage& m_storage;
};
} // namespace services_sdk
