/*
 * C-callable entry points turn null strings into empty ones, check what they were given, and hand
 * the work to the system classes in ak. Launch notifications take a two-step path: the Store
 * functions put an id or a text into one process-wide state, and the WasLaunchedFrom queries
 * compare against it and clear it on a match. The same state holds the list of schemes that
 * decides which other apps may be opened. Version checks choose between store page addresses and
 * gate the notification settings.
 */
#include "game/services/NativePlugins.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/scripting/api/core/Logging.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/MediaPlayer.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/UIKit.h"

namespace game
{
namespace
{
constexpr uint32_t kAlertBadgeSound = 7;
constexpr const char* kStoreHost = "apps.apple.com";
constexpr const char* kOlderStoreHost = "itunes.apple.com";

struct NativePluginState
{
    int32_t launchLocalId = kNoLaunchNotification;
    // Kept apart from the text so that a stored empty alert differs from none: after an alert of
    // "", a query for "" still matches once.
    bool hasLaunchRemoteText = false;
    std::string launchRemoteText;
    bool schemesRead = false;
    std::vector<std::string> schemes;
};

NativePluginState& NativePluginStateOf()
{
    static NativePluginState state;
    return state;
}

// Reads only the leading number: "7.1.2" gives 7.1, and text that starts with no number gives 0,
// which counts as an old system.
double PluginVersionNumber(const std::string& version)
{
    return std::strtod(version.c_str(), nullptr);
}

const std::string& PluginSystemVersion()
{
    return ak::Device::Current().Profile().systemVersion;
}

// Refusing ':' and '/' means the "://open" that callers append is the only separator in the
// finished URL. The casts matter because the character tests are undefined for negative char
// values.
bool IsPlainScheme(const std::string& scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

std::string PluginText(const char* text)
{
    return text != nullptr ? text : "";
}

void PluginLog(const std::string& text)
{
    TorvoEngine::Debug::Log(rt::StringNew(text.c_str()));
}
} // namespace

// Replaces the whole list and marks it as read, so the environment setting is not consulted
// afterwards, even when the new list is empty.
void SetOtherAppSchemes(std::vector<std::string> schemes)
{
    NativePluginStateOf().schemes = std::move(schemes);
    NativePluginStateOf().schemesRead = true;
}

bool IsOpenableScheme(const std::string& scheme)
{
    if (!IsPlainScheme(scheme))
        return false;
    if (scheme == "http" || scheme == "https")
        return true;
    NativePluginState& state = NativePluginStateOf();
    if (!state.schemesRead)
    {
        state.schemesRead = true;
        const std::string setting = PluginText(std::getenv("TORVO_OTHER_APP_SCHEMES"));
        size_t start = 0;
        // Empty entries are skipped: "a,,b" stores "a" and "b". Spaces are not trimmed, so in "a,
        // b" the second entry is " b", which can never match because a plain scheme holds no
        // space.
        while (start <= setting.size())
        {
            const size_t end = std::min(setting.find(',', start), setting.size());
            if (end > start)
                state.schemes.push_back(setting.substr(start, end - start));
            start = end + 1;
        }
    }
    // The comparison is exact, including case.
    for (const std::string& allowed : state.schemes)
        if (allowed == scheme)
            return true;
    return false;
}

// The id is inserted unescaped, so callers must check it first, as OpenAppStorePage does. Version
// "6.1.3" reads as 6.1 and takes the older form; "7.0" takes the newer one.
std::string AppStorePageURL(const std::string& appId, const std::string& systemVersion)
{
    if (PluginVersionNumber(systemVersion) >= 7.0)
        return std::string("itms-apps://") + kStoreHost + "/app/id" + appId;
    return std::string("itms-apps://") + kOlderStoreHost + "/WebObjects/MZStore.woa/wa/viewSoftware?id=" + appId;
}

void StoreLaunchLocalNotification(const ak::Value& userInfo)
{
    if (userInfo.IsNone())
    {
        NativePluginStateOf().launchLocalId = kNoLaunchNotification;
        return;
    }
    const ak::Value* id = userInfo.Find(kLocalNotificationIdKey);
    // User info without an id stores 0, not the "none" id, so a query for 0 then matches.
    NativePluginStateOf().launchLocalId = id != nullptr ? static_cast<int32_t>(id->AsInteger()) : 0;
}

void StoreLaunchRemoteNotification(const ak::Value& payload)
{
    const ak::Value* aps = payload.Find("aps");
    const ak::Value* alert = aps != nullptr ? aps->Find("alert") : nullptr;
    if (alert == nullptr)
        return;
    NativePluginState& state = NativePluginStateOf();
    if (alert->IsString())
    {
        state.hasLaunchRemoteText = true;
        state.launchRemoteText = alert->AsString();
        return;
    }
    // Another object: its "body", which may be missing (nothing stored then, so no text matches).
    const ak::Value* body = alert->Find("body");
    state.hasLaunchRemoteText = body != nullptr && body->IsString();
    state.launchRemoteText = state.hasLaunchRemoteText ? body->AsString() : std::string();
}

void StoreLaunchNotification(const ak::Value& userInfoOrPayload)
{
    if (userInfoOrPayload.Find("aps") != nullptr)
        StoreLaunchRemoteNotification(userInfoOrPayload);
    else
        StoreLaunchLocalNotification(userInfoOrPayload);
}

void ResetNativePluginsForTests()
{
    NativePluginStateOf() = NativePluginState();
}
} // namespace game

extern "C" int OpenAppStorePage(const char* appId)
{
    const std::string id = game::PluginText(appId);
    // The id goes into the URL's path: digits only, as store ids are.
    for (const char c : id)
        if (c < '0' || c > '9')
            return 0;
    return ak::Application::Shared().OpenURL(game::AppStorePageURL(id, game::PluginSystemVersion())) ? 1 : 0;
}

// A non-empty variant is joined with a hyphen: "foo" and "beta" ask about "foo-beta". Only the
// form is checked here, not the configured list, so a 1 does not promise that OpenOtherApp will
// open the scheme.
extern "C" int CanOpenOtherApp(const char* scheme, const char* variant)
{
    std::string full = game::PluginText(scheme);
    const std::string suffix = game::PluginText(variant);
    if (!suffix.empty())
        full += "-" + suffix;
    if (!game::IsPlainScheme(full))
        return 0;
    return ak::Application::Shared().CanOpenURL(full + "://open") ? 1 : 0;
}

extern "C" int OpenOtherApp(const char* scheme)
{
    const std::string name = game::PluginText(scheme);
    if (!game::IsOpenableScheme(name))
    {
        game::PluginLog("OpenOtherApp: the scheme \"" + name + "\" is not one other apps open by; nothing opened.");
        return 0;
    }
    return ak::Application::Shared().OpenURL(name + "://open") ? 1 : 0;
}

extern "C" int IsMusicPlaying()
{
    const bool playing = ak::SystemMusicPlayer::Shared().playbackState == 1;
    game::PluginLog(std::string("Music is ") + (playing ? "on" : "off") + ".");
    return playing ? 1 : 0;
}

// Returns 1 once the request is made, which says nothing about the player's answer; below system
// version 8.0 nothing is requested.
extern "C" int RegisterUserNotificationSettings(int alsoRemote)
{
    if (game::PluginVersionNumber(game::PluginSystemVersion()) < 8.0)
        return 0;
    ak::RegisterUserNotificationTypes(game::kAlertBadgeSound);
    if (alsoRemote != 0)
        ak::RegisterForRemoteNotifications();
    return 1;
}

extern "C" int GetBadgeNumber()
{
    return static_cast<int>(ak::UserDefaults::Standard().ObjectForKey(game::kBadgeNumberKey).AsInteger());
}

extern "C" void SetBadgeNumber(int number)
{
    ak::UserDefaults::Standard().SetInteger(game::kBadgeNumberKey, number);
}

extern "C" void ResetBadgeNumber()
{
    // Read before the zero is written, or the number would be lost: a stored 5 goes to 0 and back
    // to 5.
    const int number = GetBadgeNumber();
    SetBadgeNumber(0);
    SetBadgeNumber(number);
}

extern "C" int WasLaunchedFromLocalNotification(int id)
{
    // As the shell's plug-in always did: the "none" id itself matches while nothing is stored.
    game::NativePluginState& state = game::NativePluginStateOf();
    if (id != state.launchLocalId)
        return 0;
    // Consumes the launch: after a match on 42, a second query for 42 returns 0.
    state.launchLocalId = game::kNoLaunchNotification;
    return 1;
}

extern "C" int WasLaunchedFromRemoteNotification(const char* text)
{
    game::NativePluginState& state = game::NativePluginStateOf();
    // A mismatch leaves the stored text in place, so a caller can try several texts in turn until
    // one matches.
    if (text == nullptr || !state.hasLaunchRemoteText || state.launchRemoteText != text)
        return 0;
    state.hasLaunchRemoteText = false;
    state.launchRemoteText.clear();
    return 1;
}
