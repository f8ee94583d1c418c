/*
 * Wires the player to the game's online services at start-up, from environment variables.
 * InstallServicesPlugins hooks up the callbacks first, then applies the settings that hold in a
 * window too, and fills in the headless options last; a malformed setting is reported on stderr
 * and passed over. The two push callbacks hand their text on to the services pilot.
 * InstallCloudAnalytics and UninstallCloudAnalytics are a pair: the caller keeps the object
 * between them, because the game is given only a plain pointer to it.
 */
#include "tools/player/ServicesStartup.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "Classes/TazelNotifications.h"
#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/session/Session.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/NativePlugins.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/PayloadJson.h"
#include "platform/appkit/UIKit.h"
#include "platform/social/SocialClient.h"
#include "tools/player/ServicesPilot.h"

namespace
{
// The text is a heap block this callback must free. The pilot's setter stores it as a std::string,
// a copy, so the free comes after the last use. OnPushPayload follows the same rule.
void OnPushToken(char* text)
{
    std::printf("push token %s\n", text);
    SetServicesPilotDeviceToken(text);
    std::free(text);
}

void OnPushPayload(char* text)
{
    std::printf("push payload %s\n", text);
    SetServicesPilotLaunchPayload(text);
    std::free(text);
}

// Hex digits to bytes; empty for text that is not whole bytes of hex.
std::string HexBytes(const std::string& hex)
{
    std::string bytes;
    if (hex.size() % 2 != 0)
        return bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character it cannot use, so the end pointer tells whether both
        // were read: "4F" gives 79, while "4G" stops after the 4 and voids the whole text, bytes
        // already read included.
        if (end != pair.c_str() + 2)
            return std::string();
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}
} // namespace

void InstallServicesPlugins(ak::HeadlessOptions* headless)
{
    SetLaunchNotificationReceiver(&game::StoreLaunchNotification);
    TazelNotificationsRegister(&OnPushToken, &OnPushPayload);
    social::SocialClient::Shared().ApplySettings();
    if (const char* token = std::getenv("TORVO_PUSH_TOKEN"); token != nullptr && *token != '\0')
    {
        // An unset or empty variable was turned away above, so an empty result here can only mean
        // bad hex.
        const std::string bytes = HexBytes(token);
        if (bytes.empty())
            std::fprintf(stderr, "torvo_player: warning: TORVO_PUSH_TOKEN is not hex bytes; ignored\n");
        else
            ak::SetPushServiceTokenForTests(bytes);
    }
    // Other apps installed on this device: the configured schemes answer the can-open probes.
    if (const char* schemes = std::getenv("TORVO_OTHER_APP_SCHEMES"); schemes != nullptr && *schemes != '\0')
    {
        std::vector<std::string> allowed = {"http", "https", "mailto", "itms-apps"};
        const std::string list = schemes;
        // After the last comma find gives npos, which min brings back to the list's size. For
        // "abc,,de" the pieces run from 0 to 3, from 4 to 4 (empty, skipped) and from 5 to 7;
        // start is then 8, past the size of 7, and the loop ends.
        for (size_t start = 0; start <= list.size();)
        {
            const size_t end = std::min(list.find(',', start), list.size());
            if (end > start)
                allowed.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        ak::Application::Shared().SetURLSchemeAllowList(std::move(allowed));
    }
    // What follows writes only to the headless options, and a null pointer means there are none to
    // fill in.
    if (headless == nullptr)
        return;
    // A device of another screen scale (pixels per point).
    if (const char* scale = std::getenv("TORVO_SCREEN_SCALE"); scale != nullptr && *scale != '\0')
    {
        // strtod gives 0 for text without a number, so the lower bound of 1 refuses that too.
        const double value = std::strtod(scale, nullptr);
        if (value >= 1.0 && value <= 4.0 && !headless->screens.empty())
            headless->screens[0].scale = headless->screens[0].nativeScale = value;
        else
            std::fprintf(stderr, "torvo_player: warning: TORVO_SCREEN_SCALE is not a scale from 1 to 4; ignored\n");
    }
    // This setting stays last, because its early returns leave the function.
    const char* launch = std::getenv("TORVO_LAUNCH_NOTIFICATION");
    if (launch == nullptr || *launch == '\0')
        return;
    ak::Value payload;
    if (!ak::ReadPayloadJson(launch, &payload))
    {
        std::fprintf(stderr, "torvo_player: warning: TORVO_LAUNCH_NOTIFICATION is not a JSON payload; ignored\n");
        return;
    }
    ak::Value options = ak::Value::Dictionary();
    options.Set(ak::kLaunchOptionsRemoteNotificationKey, payload);
    headless->launchOptions = options;
}

std::unique_ptr<hxn::Analytics> InstallCloudAnalytics()
{
    const char* url = std::getenv("TORVO_ANALYTICS_SERVER");
    if (url == nullptr || *url == '\0')
        return nullptr;
    const char* token = std::getenv("TORVO_ANALYTICS_TOKEN");
    const char* secret = std::getenv("TORVO_ANALYTICS_SECRET");
    hxn::IdentitySessionParameters parameters;
    parameters.serverUrl = url;
    parameters.appId = "app1";
    parameters.clientVersion = "1.0";
    parameters.clientSecret = secret != nullptr ? secret : "";
    parameters.locale = "en_US";
    auto session = std::make_shared<hxn::Session>(std::move(parameters), token != nullptr ? token : "",
                                                  std::string(), 86400);
    hxn::analytics::ServiceOptions options;
    options.intervalMs = 500;
    options.timing.firstInterval = 500;
    auto analytics = std::make_unique<hxn::Analytics>(session, options);
    // The manager gets a plain pointer and the caller the ownership, so the returned object must
    // live until UninstallCloudAnalytics has taken the pointer back.
    OnlineServicesManager::SetAnalytics(analytics.get());
    std::printf("cloud analytics %s\n", url);
    return analytics;
}

void UninstallCloudAnalytics(std::unique_ptr<hxn::Analytics> analytics)
{
    if (!analytics)
        return;
    OnlineServicesManager::SetAnalytics(nullptr);
    // The order matters: the game lets go of the pointer first, then the object is deleted here
    // and not at the end of the function, so that the wait below covers its pending deletion.
    analytics.reset();
    hxn::Analytics::waitForPendingDeletions(hxn::Analytics::kQuitWaitMs);
}
