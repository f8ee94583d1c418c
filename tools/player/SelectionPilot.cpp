#include "tools/player/SelectionPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/PressButton.h"
#include "game/level/AchievementPopup.h"
#include "game/level/AdPlacements.h"
#include "game/level/AdState.h"
#include "game/level/BuildModeController.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelManager.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/ui/GameCenterBackend.h"
#include "game/ui/menus/FullScreenAdView.h"
#include "game/ui/menus/MainMenu.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/screens/CreditsScreen.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "game/vehicle/screens/PartRotationHint.h"
#include "platform/ads/TorvoAds.h"
#include "platform/appkit/Backend.h"
#include "platform/gamekit/GameKit.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"
#include "tools/player/PilotPoints.h"

namespace
{
namespace TE = TorvoEngine;

// The drags start on the selection's middle row, in screen points.
constexpr float kDragX = 450.0f;
constexpr float kDragY = 187.0f;
// Player frames the pilot waits for a view to settle before its frame is taken or its next step.
constexpr int32_t kSettleFrames = 12;
// Player frames a drag's page takes to glide into place (and a turned page to be saved).
constexpr int32_t kGlideFrames = 150;
// The credits' time on screen for the credits frame.
constexpr float kCreditsSeconds = 2.0f;
constexpr int32_t kRotorType = 31;
constexpr int32_t kRotorCellX = 1;
constexpr int32_t kRotorCellY = 1;
constexpr int32_t kEscapeKey = 27;
// The full-screen ad's prefab (samples/game.txt).
constexpr const char* kAdResource = "Ads/FullScreenAd";

enum Phase : int32_t
{
    kHome = 0,
    kShortDrag = 1,
    kLongDrag = 2,
    kRowBought = 3,
    kLevelPressed = 4,
    kPlaceRotor = 5,
    kWaitHint = 6,
    kTurned = 7,
    kPaused = 8,
    kBackHome = 9,
    kDone = 99,
};

void Say(const std::string& line)
{
    std::printf("SelectionPilot: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string SceneName()
{
    return rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name());
}

TE::GameObject* Find(const char* name)
{
    TE::GameObject* go = TE::GameObject::Find(rt::StringNew(name));
    return TE::Object::op_Implicit(go) ? go : nullptr;
}

LevelSelectScreen* Selection()
{
    auto* select = TE::Object::FindObjectOfType<LevelSelectScreen>();
    return TE::Object::op_Implicit(select) ? select : nullptr;
}

RowUnlockOffer* RowOffer(LevelSelectScreen* select, int32_t row)
{
    for (int32_t k = 0; select->m_rowOffers != nullptr && k < select->m_rowOffers->get_Count(); ++k)
        if (RowUnlockOffer* offer = select->m_rowOffers->get_Item(k); offer->m_row == row)
            return offer;
    return nullptr;
}

// Whether the second row's first level carries the bought row's flag (an earlier run bought it).
bool SecondRowBought(LevelSelectScreen* select)
{
    return LevelUnlocks::GetLevelCount(select->m_episodeIndex) > 5 &&
           GameProgress::IsLevelFlagSet(LevelUnlocks::GetLevelName(select->m_episodeIndex, 5));
}

std::string Points(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}

// A drag of `pixels` to the left: down, two moves, up, each two refreshes (one player frame) apart.
void Drag(float pixels)
{
    ak::Backend* backend = ak::CurrentPilotBackend();
    if (backend == nullptr)
        return;
    const uint64_t k = backend->PilotRefreshes() + 1;
    const float points = pixels * static_cast<float>(pilot::PointsPerPixel());
    const float half = kDragX - points / 2.0f, end = kDragX - points;
    const std::string y = " " + Points(kDragY);
    const std::string steps = std::to_string(k) + ":touch 1 " + Points(kDragX) + y + ";" +
                              std::to_string(k + 4) + ":move 1 " + Points(half) + y + ";" +
                              std::to_string(k + 8) + ":move 1 " + Points(end) + y + ";" +
                              std::to_string(k + 12) + ":lift 1";
    std::string error;
    if (!backend->AddPilotScript(steps, &error))
        Say("bad touch script: " + error);
}

struct SelectionPilot : TE::MonoBehaviour
{
    // The pilot's phase and frame choice survive the scene loads (each scene has a pilot object of its own).
    static inline int32_t s_phase = kHome;
    static inline int32_t s_task = 0;
    static inline float s_creditsStart = 0.0f;
    int32_t m_task;
    int32_t m_frames;
    int32_t m_waitFrom;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_task = 0;
        m_frames = 0;
        m_waitFrom = 0;
    }

    void Start()
    {
        if (m_task != 0)
            s_task = m_task;
    }

    static void End()
    {
        s_phase = kDone;
        TE::Application::Quit();
    }

    static void ShowPage(LevelSelectScreen* select, const std::string& step)
    {
        Say(step + ": page " + std::to_string(select->m_currentPage) + " of " + std::to_string(select->m_pageCount));
    }

    // The title's Levels: the main page gives way to the level selection, which takes the pointer.
    static void OpenLevels()
    {
        if (TE::GameObject* title = Find("Title Menu"))
            if (auto* menu = title->GetComponent<MainMenu>(); TE::Object::op_Implicit(menu))
                menu->OpenLevelSelection();
    }

    // The title menu's main page hidden (the level selection opened), the credits held where they are.
    static void ArrangeHome(float creditsSeconds)
    {
        OpenLevels();
        if (TE::GameObject* credits = Find("Credits"))
        {
            if (auto* scroller = credits->GetComponent<CreditsScroller>(); TE::Object::op_Implicit(scroller))
                scroller->m_autoScroll = false;
            TE::Transform* t = credits->get_transform();
            const TE::Vector3 at = t->get_position();
            t->set_position(TE::Vector3{at.x, s_creditsStart + creditsSeconds * CreditsScroller::kAutoSpeed, at.z});
        }
    }

    // The title's services (task 5): the game centre's sign-in with stored progress, then the
    // full-screen ad. Each report the backend sends is one line with its seconds after the sign-in.
    static inline int32_t s_signIns = 0;
    static inline float s_lastReportAt = -1.0f;
    static inline int32_t s_lastPending = 0;
    static inline std::string s_lastHead;
    static inline TE::GameObject* s_ad = nullptr;

    static void OnSignInEnded(bool signedIn)
    {
        ++s_signIns;
        auto* backend = TE::Object::FindObjectOfType<GameCenterBackend>();
        s_lastPending = TE::Object::op_Implicit(backend) ? backend->get_PendingCount() : 0;
        s_lastHead = s_lastPending > 0 ? rt::StringToUtf8(backend->m_pendingReports->get_Item(0)->m_id) : "";
        Say(std::string("sign-in ended: ") + (signedIn ? "signed in" : "not signed in") + " (" +
            std::to_string(s_signIns) + " sign-in), " +
            std::to_string(TE::Object::op_Implicit(backend) ? backend->get_PendingCount() : -1) +
            " reports of the stored progress queued");
    }

    void OnUiCommand(UICommandEvent event)
    {
        if (event.command == FullScreenAdView::kShownEvent || event.command == FullScreenAdView::kClosedEvent)
            Say("the bus hears UI event " + std::to_string(event.command));
    }

    void ServicesSteps()
    {
        auto* backend = TE::Object::FindObjectOfType<GameCenterBackend>();
        KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
        if (!TE::Object::op_Implicit(backend) || TE::Object::RtIsNull(table))
            return;
        if (s_phase == kHome && m_frames == 3)
        {
            gk::SetInstalled(true);
            gk::LocalPlayerInfo player;
            player.authenticated = true;
            player.alias = "Pilot";
            player.playerID = "G:1";
            gk::SetLocalPlayerForTests(player);
            for (const char* key : {"first", "second"})
            {
                auto* d = rt::NewObject<AchievementDefinition>();
                d->m_key = rt::StringNew(key);
                // The game's one drawn achievement icon (the "AchievementIcons" sprites).
                d->m_iconName = rt::StringNew("medal");
                d->m_threshold = 1;
                d->m_debugThreshold = 1;
                table->m_definitions->Add(d);
            }
            table->m_indexBuilt = false;
            // Progress an earlier offline session stored: "first" completed, "second" at 40 %.
            table->SetRecord(rt::StringNew("first"), 100, true, false);
            table->SetRecord(rt::StringNew("second"), 40, false, false);
            GameCenterBackend::add_AuthenticationFinished(
                rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &SelectionPilot::OnSignInEnded>());
            Say("stored progress: first 100, second 40; game mode 1 twice");
            EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
            EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
            s_phase = kShortDrag;
            return;
        }
        if (s_phase == kShortDrag && s_signIns > 0)
        {
            // A report leaves the queue when its answer came; the pump sends the next one on its
            // next pass.
            const int32_t pending = backend->get_PendingCount();
            if (pending < s_lastPending)
            {
                const float now = TE::Time::get_time();
                char text[160];
                if (s_lastReportAt < 0.0f)
                    std::snprintf(text, sizeof text, "report of %s answered", s_lastHead.c_str());
                else if (now - s_lastReportAt >= 1.5f)
                    // The answers come by real time, so a loaded machine moves each of them by a frame or
                    // more of the run's clock: the gap is the 3 s pass give or take that. Half a pass
                    // tells a later pass from the same one.
                    std::snprintf(text, sizeof text, "report of %s answered a pump pass after the one before",
                                  s_lastHead.c_str());
                else
                    std::snprintf(text, sizeof text,
                                  "report of %s answered %.1f s after the one before: in the same pump pass",
                                  s_lastHead.c_str(), static_cast<double>(now - s_lastReportAt));
                Say(text);
                s_lastReportAt = now;
            }
            s_lastPending = pending;
            s_lastHead = pending > 0 ? rt::StringToUtf8(backend->m_pendingReports->get_Item(0)->m_id) : "";
            if (pending == 0)
            {
                AchievementPopup* popup = backend->m_achievementPopup;
                Say("the popup shown " + std::to_string(TE::Object::op_Implicit(popup) ? popup->get_ShowCount() : -1) +
                    " time(s); first reported completed again");
                backend->ReportProgress(rt::StringNew("first"), 100);
                s_phase = kLongDrag;
            }
            return;
        }
        if (s_phase == kLongDrag)
        {
            const std::string id = backend->m_reportingId != nullptr ? rt::StringToUtf8(backend->m_reportingId) : "";
            if (id.empty() && backend->get_PendingCount() == 0)
            {
                AchievementPopup* popup = backend->m_achievementPopup;
                Say("after it the popup shown " +
                    std::to_string(TE::Object::op_Implicit(popup) ? popup->get_ShowCount() : -1) + " time(s)");
                // The full-screen ad, in a mode where an ad may cover the screen.
                GameSession* session = GameSession::get_Instance();
                if (TE::Object::op_Implicit(session))
                    session->m_mode = 3;
                EventManager::AddListener<UICommandEvent>(
                    EventManager::Handler<UICommandEvent, &SelectionPilot::OnUiCommand>(this));
                // The network hands the full-screen placement its creative; the ad state keeps and caches it.
                // Nothing on the title has used the ad placements yet: they set themselves up here.
                AdPlacements::EnsureStatics();
                ::ads::torvoads::TorvoAds::CreativeForTests(AdState::kFullScreenPlacement, "image/png",
                                                            pilot::SmallPng());
                if (TE::Texture2D* texture = AdState::GetAdTexture(); TE::Object::op_Implicit(texture))
                    Say("the full-screen ad came through the ads service: " +
                        std::to_string(texture->get_width()) + " x " + std::to_string(texture->get_height()) +
                        (rt::File::Exists(AdState::CachePath()) ? ", cached" : ", not cached"));
                else
                    Say("the full-screen ad did not come through the ads service");
                auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kAdResource)));
                s_ad = TE::Object::op_Implicit(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab))
                                                       : nullptr;
                Say(std::string("the full-screen ad ") + (s_ad != nullptr ? "opened" : "missing"));
                m_waitFrom = m_frames;
                s_phase = kRowBought;
            }
            return;
        }
        if (s_phase == kRowBought && m_frames - m_waitFrom == 2 * kSettleFrames)
        {
            if (s_ad != nullptr)
                if (auto* view = s_ad->GetComponent<FullScreenAdView>(); TE::Object::op_Implicit(view))
                    view->Close();
            m_waitFrom = m_frames;
            s_phase = kLevelPressed;
        }
        else if (s_phase == kLevelPressed && m_frames - m_waitFrom == kSettleFrames)
        {
            EventManager::RemoveListener<UICommandEvent>(
                EventManager::Handler<UICommandEvent, &SelectionPilot::OnUiCommand>(this));
            GameCenterBackend::remove_AuthenticationFinished(
                rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &SelectionPilot::OnSignInEnded>());
            Say("done with the services");
            End();
        }
    }

    void HomeSteps(LevelSelectScreen* select)
    {
        if (s_task == 5)
        {
            ServicesSteps();
            return;
        }
        if (m_frames == 3 && s_creditsStart == 0.0f)
            if (TE::GameObject* credits = Find("Credits"))
                s_creditsStart = credits->get_transform()->get_position().y;
        if (s_task == 1 || s_task == 2)
        {
            if (m_frames == 3)
                ArrangeHome(s_task == 2 ? kCreditsSeconds : 0.0f);
            else if (m_frames == 3 + kSettleFrames)
            {
                Say(s_task == 1 ? "frame: the selection page" : "frame: the credits at 2 s");
                End();
            }
            return;
        }
        if (s_task == 4 && m_frames == 3)
        {
            ShowPage(select, "home: scene " + SceneName());
            End();
            return;
        }
        if (s_task == 3 && m_frames == 3 && s_phase == kHome)
        {
            // The hint's frame: straight into level 1.
            s_phase = kLevelPressed;
            select->OnLevelPressed(rt::StringNew("0"));
            return;
        }
        const int32_t width = TE::Screen::get_width();
        if (s_phase == kHome && m_frames == 3)
        {
            if (SecondRowBought(select))
            {
                ShowPage(select, "a later run: the selection opened");
                End();
                return;
            }
            OpenLevels();
            ShowPage(select, "home");
            const float exact = static_cast<float>(width / 16);
            Say("a drag of " + std::to_string(width / 16) + " px (the screen width " + std::to_string(width) +
                " / 16)");
            Drag(exact);
            m_waitFrom = m_frames;
            s_phase = kShortDrag;
        }
        else if (s_phase == kShortDrag && m_frames - m_waitFrom == kGlideFrames)
        {
            ShowPage(select, "after it");
            Say("a drag of " + std::to_string(width / 16 + 1) + " px");
            Drag(static_cast<float>(width / 16 + 1));
            m_waitFrom = m_frames;
            s_phase = kLongDrag;
        }
        else if (s_phase == kLongDrag && m_frames - m_waitFrom == kGlideFrames)
        {
            ShowPage(select, "after it");
            RowUnlockOffer* offer = RowOffer(select, 1);
            if (offer == nullptr)
            {
                Say("no offer for the second row");
                End();
                return;
            }
            GameProgress::SetBalance(offer->m_cost);
            Say("the second row bought with a balance of exactly its cost " + std::to_string(offer->m_cost));
            s_phase = kRowBought;
            select->OnRowOfferPressed(rt::StringNew("1"));
        }
        else if (s_phase == kRowBought && m_frames == 3)
        {
            ShowPage(select, "the scene reloaded");
            Say("balance " + std::to_string(GameProgress::GetBalance()) + ", row 2 " +
                (SecondRowBought(select) ? "open" : "locked"));
            TE::GameObject* first =
                TE::Object::op_Implicit(select->m_grid) && select->m_grid->m_buttons != nullptr &&
                        select->m_grid->m_buttons->get_Count() > 0
                    ? select->m_grid->m_buttons->get_Item(0)
                    : nullptr;
            PressButton* button = first != nullptr ? first->GetComponent<PressButton>() : nullptr;
            if (!TE::Object::op_Implicit(button))
            {
                Say("no button for level 1");
                End();
                return;
            }
            Say("level 1 pressed twice");
            s_phase = kLevelPressed;
            button->Activate();
            button->Activate();
        }
        else if (s_phase == kBackHome && m_frames == 3)
        {
            Say("back on the level selection (scene " + SceneName() + ")");
            ShowPage(select, "the selection");
            End();
        }
    }

    void LevelSteps(LevelManager* level)
    {
        BuildModeController* build = level->get_BuildModeController();
        Contraption* vehicle = level->get_ContraptionProto();
        auto* hint = TE::Object::FindObjectOfType<PartRotationHint>();
        if (s_phase == kLevelPressed && level->get_GameState() == 1 && TE::Object::op_Implicit(build) &&
            TE::Object::op_Implicit(hint))
        {
            Say("level started: scene " + SceneName() + ", the rotation hint " +
                (hint->m_state == PartRotationHint::kFinished ? "finished" : "waiting"));
            s_phase = kPlaceRotor;
            m_waitFrom = m_frames;
        }
        else if (s_phase == kPlaceRotor && m_frames - m_waitFrom == kSettleFrames)
        {
            PartStockEntry* rotor = nullptr;
            for (int32_t i = 0; build->m_entries != nullptr && i < build->m_entries->get_Count(); ++i)
                if (PartStockEntry* entry = build->m_entries->get_Item(i); entry->get_PartType() == kRotorType)
                    rotor = entry;
            const bool placed = rotor != nullptr && build->DropEntryAt(rotor, kRotorCellX, kRotorCellY);
            Say(std::string("rotor (part type 31) ") + (placed ? "placed" : "not placed") + " at cell (" +
                std::to_string(kRotorCellX) + ", " + std::to_string(kRotorCellY) + ")");
            if (!placed)
            {
                End();
                return;
            }
            s_phase = kWaitHint;
            m_waitFrom = m_frames;
        }
        else if (s_phase == kWaitHint && TE::Object::op_Implicit(hint) && hint->m_state == PartRotationHint::kShowing)
        {
            if (m_waitFrom >= 0)
            {
                BasePart* part = TE::Object::op_Implicit(vehicle) ? vehicle->FindPartByType(kRotorType) : nullptr;
                Say("the rotation hint shows its hand at the rotor (rotation " +
                    std::to_string(part != nullptr ? part->m_rotation : -1) + ", to turn to " +
                    std::to_string(hint->m_targetRotation) + ")");
                m_waitFrom = -m_frames;
                return;
            }
            if (m_frames + m_waitFrom < 2 * kSettleFrames)
                return;
            if (s_task == 3)
            {
                Say("frame: the rotation hint");
                End();
                return;
            }
            BasePart* part = TE::Object::op_Implicit(vehicle) ? vehicle->FindPartByType(kRotorType) : nullptr;
            if (part == nullptr)
            {
                Say("no rotor in the vehicle");
                End();
                return;
            }
            while (part->m_rotation != hint->m_targetRotation)
                part->RotateClockwise();
            Say("the rotor turned to rotation " + std::to_string(part->m_rotation));
            s_phase = kTurned;
        }
        else if (s_phase == kTurned && TE::Object::op_Implicit(hint))
        {
            const bool stored =
                hint->m_progressKey != nullptr && GameProgress::GetBool(hint->m_progressKey, false, 1, nullptr);
            Say(std::string("the rotation hint ") +
                (hint->m_state == PartRotationHint::kFinished ? "finished" : "still showing") +
                ", its finished flag " + (stored ? "stored" : "not stored"));
            Say("Escape pressed");
            InputListenerHub::RaiseEvent2(kEscapeKey);
            s_phase = kPaused;
            m_waitFrom = m_frames;
        }
        else if (s_phase == kPaused && m_frames - m_waitFrom == kSettleFrames)
        {
            TE::GameObject* levels = Find("Levels");
            PressButton* button = levels != nullptr ? levels->GetComponent<PressButton>() : nullptr;
            Say("the level paused: state " + std::to_string(level->get_GameState()) + ", the pause's levels button " +
                (TE::Object::op_Implicit(button) ? "pressed" : "missing"));
            if (!TE::Object::op_Implicit(button))
            {
                End();
                return;
            }
            s_phase = kBackHome;
            button->Activate();
        }
    }

    void Update()
    {
        if (ak::CurrentPilotBackend() == nullptr || s_phase == kDone)
            return;
        ++m_frames;
        if (LevelSelectScreen* select = Selection())
        {
            HomeSteps(select);
            return;
        }
        auto* level = TE::Object::FindObjectOfType<LevelManager>();
        if (TE::Object::op_Implicit(level))
            LevelSteps(level);
    }
};
} // namespace

void RegisterSelectionPilot(rt::Image* image)
{
    using P = SelectionPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "SelectionPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_task, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_frames, H)
        .TORVO_RT_FIELD(P, m_waitFrom, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update);
}
