// The maker SDK's network-time and asset-download services behind the game's own interfaces, so the
// game's callers reach the SDK's services the manager made exactly as they reach the ones of this
// machine. The SDK delivers every answer in its own pump (hxn::Services::update, run by the manager's
// frame), so the fronts' pumps have nothing to do.
#pragma once

#include "game/services/Assets.h"
#include "game/services/NetworkTimeService.h"

namespace hxn
{
class NetworkTime;
class Assets;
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
} // namespace services_sdk
