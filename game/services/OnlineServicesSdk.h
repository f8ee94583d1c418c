// The maker SDK's objects that the online services manager owns (OnlineServicesLogin.cpp): the session
// parameters, the session and the services made once a login flow has a session. Native objects; null
// before the manager made them, and the services again after quit.
#pragma once

#include <memory>

#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "game/services/CloudSave.h"
#include "game/services/SdkServiceFronts.h"

namespace hxn
{
class Session;
class IdentitySessionBase;
class Analytics;
class NetworkTime;
class AppConfiguration;
class TestDevice;
class PushNotifications;
class IdentityToSessionMigration;
class Ads;
class Assets;
class AppTrack;
class Channel;
class Payment;
class Storage;
class Mailbox;
class Leaderboard;
} // namespace hxn

namespace services_sdk
{
struct State
{
    hxn::IdentitySessionParameters parameters;
    std::shared_ptr<hxn::Session> session;
    // The same session as its identity base, held from set-up until the services are disposed.
    std::shared_ptr<hxn::IdentitySessionBase> handle;
    std::unique_ptr<hxn::Analytics> analytics;
    std::unique_ptr<hxn::AppTrack> appTrack;
    std::unique_ptr<hxn::Ads> ads;
    std::unique_ptr<hxn::Assets> assets;
    std::unique_ptr<hxn::Channel> channel;
    std::unique_ptr<hxn::Payment> payment;
    std::unique_ptr<hxn::NetworkTime> networkTime;
    std::unique_ptr<hxn::AppConfiguration> appConfiguration;
    std::unique_ptr<hxn::TestDevice> testDevice;
    std::unique_ptr<hxn::PushNotifications> push;
    std::unique_ptr<hxn::IdentityToSessionMigration> migration;
    // The network time and the asset downloads behind the game's interfaces (made with their services).
    std::unique_ptr<NetworkTimeFront> timeFront;
    std::unique_ptr<AssetsFront> assetsFront;
    std::unique_ptr<AdsFront> adsFront;
    // The cloud storage behind the game's interface and the progress kept there (made with a named server).
    std::unique_ptr<hxn::Storage> storage;
    std::unique_ptr<StorageFront> storageFront;
    std::unique_ptr<CloudSave> cloudSave;
    // The player's mailbox on the messaging service, read each time a session opens (with a named server).
    std::unique_ptr<hxn::Mailbox> mailbox;
    // The levels' leaderboards: each result screen's score goes up (with a named server).
    std::unique_ptr<hxn::Leaderboard> leaderboard;
    // The session the cloud storage, the mailbox and the leaderboards act for: a login that replaces the
    // session (the social account's player) makes them anew for the new one.
    std::shared_ptr<hxn::IdentitySessionBase> playerServicesSession;
};

State& Sdk();
// A new session from the kept parameters (no request is made).
std::shared_ptr<hxn::Session> CreateSession();
// Releases the services in the order their users need (analytics, ads, assets, network time, channel,
// attribution, test device, payment, then the session's identity handle); the session, the push service
// and the remote configuration stay.
void ReleaseServices();
} // namespace services_sdk
