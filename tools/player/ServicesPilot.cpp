#include "tools/player/ServicesPilot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/CameraRoll.h"
#include "game/services/CrossAppRewardQuery.h"
#include "game/services/FacebookButton.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/LocalNotifications.h"
#include "game/services/NativeMessageReceiver.h"
#include "game/services/NativePlugins.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/WebViewOverlay.h"
#include "platform/appkit/UIKit.h"
#include "platform/crashreport/UsageAnalytics.h"
#include "platform/runtime/ClassBuilder.h"

namespace services_pilot
{
namespace TE = TorvoEngine;

constexpr int32_t kLastFrame = 900;
// The answers are waited for at least this long in real time too: a headless optimised player runs its
// 900 frames in well under a second, before a loaded machine's server has answered.
constexpr std::chrono::seconds kAnswerWait{20};

std::string& DeviceToken()
{
    static std::string token;
    return token;
}
std::chrono::steady_clock::time_point& ReadyTime()
{
    static std::chrono::steady_clock::time_point ready;
    return ready;
}
std::chrono::steady_clock::time_point& StartTime()
{
    static std::chrono::steady_clock::time_point start;
    return start;
}

std::string& LaunchPayload()
{
    static std::string payload;
    return payload;
}

struct Progress
{
    bool heardMessage = false;
    bool pageAnswered = false;
    int loginAnswers = 0;
};
Progress& Seen()
{
    static Progress progress;
    return progress;
}

void OnMessage(rt::String* text)
{
    std::printf("ServicesPilot: NativeMessageReceiver heard \"%s\"\n", rt::StringToUtf8(text).c_str());
    Seen().heardMessage = true;
}

void OnSocialLogin(bool success)
{
    std::printf("ServicesPilot: social login %s\n", success ? "true" : "false");
    ++Seen().loginAnswers;
}

void OnPageLoaded(bool success, rt::String* text)
{
    std::printf("ServicesPilot: %s \"%s\"\n", success ? "PageLoadSuccess" : "PageLoadFailure",
                text != nullptr ? rt::StringToUtf8(text).c_str() : "");
    Seen().pageAnswered = true;
}

std::string LastLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}

// Width and height of a PNG file (0 x 0 when unreadable).
std::pair<uint32_t, uint32_t> PngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in)
        return {0, 0};
    auto word = [&](int at)
    { return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) | header[at + 3]; };
    return {word(16), word(20)};
}

struct ServicesPilot : TE::MonoBehaviour
{
    WebViewOverlay* overlay;
    FacebookButton* button;
    FacebookIntegration* facebook;
    int32_t m_frame;
    int32_t m_doneFrame;
    bool m_loginAsked;
    bool m_tokenShown;
    bool m_done;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        GameNativeMessageReceiver::add_MessageReceived(rt::NewDelegate<NativeMessageHandler, &OnMessage>());
        WebViewOverlay::add_PageLoaded(rt::NewDelegate<PageLoadedHandler, &OnPageLoaded>());
        FacebookIntegration::add_LoginFinished(rt::NewDelegate<SocialLoginHandler, &OnSocialLogin>());

        if (!LaunchPayload().empty())
            std::printf("ServicesPilot: launch payload %s\n", LaunchPayload().c_str());
        // The first ask takes the launch notification, the second finds it taken: asked in this order, not in
        // the order a compiler evaluates printf's arguments.
        const int launched = WasLaunchedFromRemoteNotification("Race now");
        const int again = WasLaunchedFromRemoteNotification("Race now");
        std::printf("ServicesPilot: launched from \"Race now\" %d, again %d\n", launched, again);

        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(rt::StringNew("level"), rt::StringNew("3"));
        parameters->set_Item(rt::StringNew("mode"), rt::StringNew("cake"));
        parameters->set_Item(rt::StringNew("stars"), rt::StringNew("2"));
        AnalyticsEvents::LogEvent(rt::StringNew("services_pilot"), parameters);
        const auto events = crashreport::UsageAnalytics::Shared().Events();
        if (!events.empty())
        {
            std::string text = "ServicesPilot: usage client event " + events.back().name;
            for (const auto& [key, value] : events.back().parameters)
                text += " " + key + "=" + value;
            std::printf("%s\n", text.c_str());
        }
        std::printf("ServicesPilot: analytics log \"%s\"\n", LastLine(AnalyticsEvents::LogPath()).c_str());

        game::LeaveCrossAppReward("2,15");
        game::CheckCrossAppReward(GameNativeMessageReceiver::kObjectName, GameNativeMessageReceiver::kMethodName);

        std::printf("ServicesPilot: open other app torvocards %d, javascript %d\n", OpenOtherApp("torvocards"),
                    OpenOtherApp("javascript:alert(1)//"));

        const char* base = std::getenv("TORVO_WEB_URL");
        if (!TE::Object::RtIsNull(overlay) && base != nullptr)
        {
            overlay->Create(0, 0, 640, 960);
            overlay->Show();
            overlay->LoadURL(rt::StringNew((std::string(base) + "/web/page").c_str()));
        }
        else
            Seen().pageAnswered = true;
    }

    void Update()
    {
        if (++m_frame == 1)
            StartTime() = std::chrono::steady_clock::now();
        // The token the platform delivered: to the player's own hook, or (once the services manager has
        // taken the platform's notifications over) as the platform services keep it.
        if (!m_tokenShown && DeviceToken().empty())
            if (rt::String* token = PlatformServices::GetDeviceToken())
                DeviceToken() = rt::StringToUtf8(token);
        if (!m_tokenShown && !DeviceToken().empty())
        {
            std::printf("ServicesPilot: device token %s\n", DeviceToken().c_str());
            m_tokenShown = true;
        }
        const bool socialReady = TE::Object::RtIsNull(button) || Seen().loginAnswers > 0;
        if (!m_loginAsked && !TE::Object::RtIsNull(button) && !TE::Object::RtIsNull(facebook) &&
            FacebookIntegration::get_IsInitialized() && m_frame >= 30 && m_tokenShown && Seen().heardMessage &&
            Seen().pageAnswered)
        {
            m_loginAsked = true;
            std::printf("ServicesPilot: social button %s look; pressing it\n",
                        button->ShowsLoggedInLook() ? "logged-in" : "logged-out");
            button->OnPressed();
            facebook->Login();
        }
        if (m_loginAsked && Seen().loginAnswers == 1 && m_doneFrame == 0)
        {
            ReadyTime() = std::chrono::steady_clock::now();
            std::printf("ServicesPilot: social button %s look, user %s\n",
                        button->ShowsLoggedInLook() ? "logged-in" : "logged-out",
                        FacebookIntegration::get_AccessToken() ? FacebookIntegration::get_AccessToken()->userId.c_str() : "none");
            m_doneFrame = m_frame;
        }
        const bool ready = m_tokenShown && Seen().heardMessage && Seen().pageAnswered && socialReady;
        if (m_done)
            return;
        if (!ready && (m_frame < kLastFrame || std::chrono::steady_clock::now() < StartTime() + kAnswerWait))
        {
            // Past its frames the wait is in real time: each frame sleeps a little, so the run's frame budget
            // outlasts it.
            if (m_frame >= kLastFrame)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        // The looks stay on screen a moment (a windowed run shows the button's change); with the SDK's
        // analytics service sending to a server the wait lasts 3 s of real time, for its uploads (one every
        // half second). Offline its uploads go nowhere.
        if (ready && m_frame < m_doneFrame + 120)
            return;
        const char* analyticsServer = std::getenv("TORVO_ANALYTICS_SERVER");
        const bool uploads = (analyticsServer != nullptr && *analyticsServer != '\0') ||
                             !OnlineServicesManager::get_IsOffline();
        if (ready && uploads && OnlineServicesManager::get_Analytics() != nullptr &&
            std::chrono::steady_clock::now() < ReadyTime() + std::chrono::seconds(3))
        {
            // A wait in real time: headless, the optimised player's frames would spend the run's whole frame
            // budget within it (the player stopped before the pilot was done), so each of them sleeps a little.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        m_done = true;
        CameraRollSaveSnapshot(nullptr);
        const std::string path = game::CameraRoll::Shared().lastPath();
        const auto [width, height] = PngSize(path);
        const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
        std::printf("ServicesPilot: snapshot %u x %u pixels, screen %g x %g points at scale %g\n", width, height,
                    screen ? screen->boundsSize.width : 0.0, screen ? screen->boundsSize.height : 0.0,
                    screen ? screen->scale : 0.0);
        std::printf("ServicesPilot: done%s\n", ready ? "" : " (some answers never came)");
        TE::Application::Quit();
    }
};
} // namespace services_pilot

void SetServicesPilotDeviceToken(const std::string& token)
{
    services_pilot::DeviceToken() = token;
}

void SetServicesPilotLaunchPayload(const std::string& json)
{
    services_pilot::LaunchPayload() = json;
}

void RegisterServicesPilot(rt::Image* image)
{
    using P = services_pilot::ServicesPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "ServicesPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, overlay)
        .TORVO_RT_FIELD(P, button)
        .TORVO_RT_FIELD(P, facebook)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_doneFrame, H)
        .TORVO_RT_FIELD(P, m_loginAsked, H)
        .TORVO_RT_FIELD(P, m_tokenShown, H)
        .TORVO_RT_FIELD(P, m_done, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update);
}
