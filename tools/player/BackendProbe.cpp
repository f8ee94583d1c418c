#include "tools/player/BackendProbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/GameBackendSession.h"
#include "game/services/LocalNotifications.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/services/PlayerIdentity.h"
#include "platform/appkit/Notifications.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/WallClock.h"

namespace
{
struct BackendProbe : TorvoEngine::MonoBehaviour
{
    static inline bool s_play = false;
    static inline bool s_played = false;
    static inline bool s_applied = false;
    static inline int32_t s_frames = 0;
    // With the maker's services: the frame at which the login flow ended (-1 before), and the frames the
    // probe runs on afterwards before it quits (the backend's first answers come in them).
    static inline int32_t s_flowEndFrame = -1;
    static constexpr int32_t kFramesAfterTheFlow = 120;
    // The notifications mode: switched off at start, on again at frame kSwitchOnFrame.
    static inline bool s_notificationsMode = false;
    static constexpr int32_t kSwitchOnFrame = 180;
    // Seconds from 1970 to 2001, the platform's reference date.
    static constexpr int64_t kReferenceDate = 978307200;

    // On a device the game's clock and the notification centre's are one clock: in the notifications mode
    // the wall clock follows the platform's (virtual, when headless) date each frame.
    static void FollowPlatformClock()
    {
        if (s_notificationsMode)
            rt::SetWallClockSeconds(int64_t(ak::CurrentReferenceDate()) + kReferenceDate);
    }

    static void PrintPendingFile()
    {
        std::FILE* file = std::fopen(LocalNotifications::PendingPath().c_str(), "rb");
        if (file == nullptr)
        {
            std::printf("BackendProbe: pending file absent\n");
            return;
        }
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fclose(file);
        std::printf("BackendProbe: pending file of %ld bytes\n", size);
    }

    void Ctor() { MonoBehaviour::Ctor(); }

    static void PrintProgress()
    {
        std::printf("BackendProbe: progress balance %d, counter B %d, level E0L1 done %s\n",
                    GameProgress::GetBalance(), GameProgress::GetCounterB(),
                    GameProgress::IsSuffixedValueOne(rt::StringNew("E0L1")) ? "yes" : "no");
    }

    void OnSync(CloudSyncEvent e)
    {
        std::printf("BackendProbe: sync event %d\n", e.code);
        if (e.code == 5 && !s_applied)
        {
            s_applied = true;
            PrintProgress();
        }
        // The first upload run over: play offline and save.
        if (e.code == 2 && s_play && !s_played)
        {
            s_played = true;
            GameProgress::SetSuffixedValueOne(rt::StringNew("E0L1"));
            GameProgress::SetBalance(GameProgress::GetBalance() + 25);
            GameProgress::Save();
            std::printf("BackendProbe: level E0L1 done and 25 coins gained, saved\n");
            if (CloudProgressSync* sync = CloudProgressSync::s_instance)
                sync->SyncAndSend();
        }
    }

    void OnDelivered(rt::List<ReceivedNotification*>* list)
    {
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            ReceivedNotification* n = list->get_Item(i);
            std::printf("BackendProbe: notification %d delivered at frame %d: %s / %s\n", n->m_id, s_frames,
                        rt::StringToUtf8(n->m_title).c_str(), rt::StringToUtf8(n->m_body).c_str());
        }
    }

    void Start()
    {
        const char* mode = std::getenv("TORVO_BACKEND_PROBE");
        s_play = mode != nullptr && std::strcmp(mode, "play") == 0;
        s_notificationsMode = mode != nullptr && std::strcmp(mode, "notifications") == 0;
        EventManager::AddListener<CloudSyncEvent>(
            EventManager::Handler<CloudSyncEvent, &BackendProbe::OnSync>(this));
        // With the maker's services the services manager's login flow logs the player in to the backend;
        // without them the probe does, with a fixed device account.
        OnlineServicesManager::add_IdentityLinked(
            rt::NewDelegate<ServicesNotification, &BackendProbe::OnIdentityLinked>(this));
        OnlineServicesManager::add_LoginFlowAborted(
            rt::NewDelegate<ServicesNotification, &BackendProbe::OnLoginFlowAborted>(this));
        // The remote configuration the services fetch at their start-up, as the game's loaders hear of it.
        OnlineServicesManager::add_RemoteConfigReceived(
            rt::NewDelegate<GameAction, &BackendProbe::OnRemoteConfigReceived>());
        OnlineServicesManager::add_RemoteConfigFailed(
            rt::NewDelegate<GameAction, &BackendProbe::OnRemoteConfigFailed>());
        if (!OnlineServicesManager::ServicesConfigured())
        {
            auto* info = rt::New<OnlineSessionInfo>();
            info->m_accountId = rt::StringNew("device-7");
            info->m_shortId = rt::StringNew("d7f3a9c2");
            info->m_playerId = rt::StringNew("maker-7");
            if (GameBackendSession* session = GameBackendSession::get_Instance())
                session->Login(info);
        }
        LocalNotifications* notifications = LocalNotifications::Instance();
        notifications->Initialize(true, 0, false);
        notifications->add_NotificationsReceived(
            rt::NewDelegate<NotificationsReceivedHandler, &BackendProbe::OnDelivered>(this));
        FollowPlatformClock();
        if (s_notificationsMode)
        {
            // Switched off: the request goes to the pending file; its date passes before they are on again.
            notifications->SetEnabled(false);
            std::printf("BackendProbe: notifications off\n");
        }
        notifications->Schedule(3, rt::StringNew("Cakes"), rt::StringNew("The oven is done"), 7, nullptr,
                                rt::StringEmpty());
        std::printf("BackendProbe: notification 7 scheduled 3 s ahead at frame %d\n", s_frames);
        if (s_notificationsMode)
            PrintPendingFile();
    }

    void Update()
    {
        ++s_frames;
        // The channel's answer comes over the network, by real time, while frames run as fast as they can:
        // the probe waits for it as well, else a loaded machine quits before the answer is heard.
        if (!s_quitting && s_flowEndFrame >= 0 && s_frames >= s_flowEndFrame + kFramesAfterTheFlow &&
            (!s_channelOpened || s_channelAnswered))
        {
            s_quitting = true;
            std::printf("BackendProbe: the login flow ended %d frames ago: quitting\n",
                        s_frames - s_flowEndFrame);
            TorvoEngine::Application::Quit();
        }
        FollowPlatformClock();
        if (s_notificationsMode && s_frames == kSwitchOnFrame)
        {
            LocalNotifications::Instance()->SetEnabled(true);
            std::printf("BackendProbe: notifications on at frame %d\n", s_frames);
            PrintPendingFile();
        }
    }

    // The services manager's login flow ended with a linked identity, or gave up.
    void OnIdentityLinked()
    {
        PlayerIdentity* player = OnlineServicesManager::get_CurrentPlayer();
        std::printf(
            "BackendProbe: identity linked at frame %d: player %s, backend id %s, social user \"%s\"\n",
            s_frames, rt::StringToUtf8(player->get_PlayerId()).c_str(),
            rt::StringToUtf8(player->get_BackendId()).c_str(),
            player->get_FacebookUserId() != nullptr ? rt::StringToUtf8(player->get_FacebookUserId()).c_str()
                                                    : "");
        s_flowEndFrame = s_frames;
        // The services made the video channel with the session: the probe opens it once and reports its
        // result (the cloud serves no channel configuration, so the opening fails).
        if (!s_channelOpened)
        {
            s_channelOpened = true;
            OnlineServicesManager::add_ChannelResult(
                rt::NewDelegate<ChannelResultHandler, &BackendProbe::OnChannelResult>());
            std::printf("BackendProbe: opening the video channel\n");
            OnlineServicesManager::OpenChannel(rt::StringNew("BackendProbe"));
        }
    }
    static inline bool s_channelOpened = false;
    static inline bool s_channelAnswered = false;
    static inline bool s_quitting = false;
    static void OnChannelResult(int32_t result)
    {
        std::printf("BackendProbe: channel result %d at frame %d\n", result, s_frames);
        s_channelAnswered = true;
        OnlineServicesManager::remove_ChannelResult(
            rt::NewDelegate<ChannelResultHandler, &BackendProbe::OnChannelResult>());
    }
    static void OnRemoteConfigReceived()
    {
        std::printf("BackendProbe: remote configuration at frame %d: %s\n", s_frames,
                    rt::StringToUtf8(OnlineServicesManager::get_RemoteConfigText()).c_str());
    }
    static void OnRemoteConfigFailed()
    {
        std::printf("BackendProbe: no remote configuration at frame %d\n", s_frames);
    }
    void OnLoginFlowAborted()
    {
        std::printf("BackendProbe: login flow aborted (%d)\n", OnlineServicesManager::s_lastAbortCode);
        // Offline the flow aborts at once and the probe's own backend login goes on: the run's frames
        // decide its end.
        if (OnlineServicesManager::ServicesConfigured())
            s_flowEndFrame = s_frames;
    }

    void OnApplicationQuit()
    {
        OnlineServicesManager::remove_IdentityLinked(
            rt::NewDelegate<ServicesNotification, &BackendProbe::OnIdentityLinked>(this));
        OnlineServicesManager::remove_LoginFlowAborted(
            rt::NewDelegate<ServicesNotification, &BackendProbe::OnLoginFlowAborted>(this));
        OnlineServicesManager::remove_RemoteConfigReceived(
            rt::NewDelegate<GameAction, &BackendProbe::OnRemoteConfigReceived>());
        OnlineServicesManager::remove_RemoteConfigFailed(
            rt::NewDelegate<GameAction, &BackendProbe::OnRemoteConfigFailed>());
        EventManager::RemoveListener<CloudSyncEvent>(
            EventManager::Handler<CloudSyncEvent, &BackendProbe::OnSync>(this));
        backend::GameBackend* client = backend::CurrentBackend();
        const backend::GameBackend::Account* account = client != nullptr ? client->CurrentAccount() : nullptr;
        if (account == nullptr)
        {
            std::printf("BackendProbe: no backend account\n");
            return;
        }
        std::printf("BackendProbe: backend data version %d\n", account->dataVersion);
        for (const auto& [key, record] : account->userData)
            std::printf("BackendProbe: stored %s = %s\n", key.c_str(), record.value.c_str());
    }
};
} // namespace

void RegisterBackendProbe(rt::Image* image)
{
    rt::ClassBuilder<BackendProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "BackendProbe",
                                                               rt::TypeAttr::Serializable)
        .constructor<&BackendProbe::Ctor>()
        .TORVO_RT_METHOD(BackendProbe, Start)
        .TORVO_RT_METHOD(BackendProbe, Update)
        .TORVO_RT_METHOD(BackendProbe, OnSync)
        .TORVO_RT_METHOD(BackendProbe, OnDelivered)
        .TORVO_RT_METHOD(BackendProbe, OnIdentityLinked)
        .TORVO_RT_METHOD(BackendProbe, OnLoginFlowAborted)
        .TORVO_RT_METHOD(BackendProbe, OnChannelResult,
                                                rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(BackendProbe, OnRemoteConfigReceived,
                                                       rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(BackendProbe, OnRemoteConfigFailed,
                                                     rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(BackendProbe, OnApplicationQuit);
}
