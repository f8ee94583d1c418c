#include "tools/player/MapPilot.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/level/AdPlacements.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/map/DailyChallengeCard.h"
#include "game/map/DailyChallengeDialog.h"
#include "game/map/DailyChallengeMapButton.h"
#include "game/map/DebugOverlay.h"
#include "game/map/MapCarousel.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/PartBox.h"
#include "game/services/LocalAssetService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "platform/ads/TorvoAds.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Time.h"
#include "tools/player/PilotPoints.h"

namespace
{
namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;

// What outlives the map scene between its two loads: the challenge phase's progress.
struct MapRun
{
    bool levelPlayed = false; // the challenge's scene loaded and the map came back
    bool backReported = false;
};
MapRun s_run;

// TORVO_MAP_PILOT=dialog: the pilot only opens the challenge dialog, lets its three cards load (no preview
// held back) and keeps it open (the frame checks draw it).
bool DialogOnly()
{
    static const bool dialogOnly = []
    {
        const char* mode = std::getenv("TORVO_MAP_PILOT");
        return mode != nullptr && std::string(mode) == "dialog";
    }();
    return dialogOnly;
}

// The dialog's open and close codes as the game sends them.
void OnUiCode(ObjectCodeEvent event)
{
    if (event.code == DailyChallengeDialog::kOpenedCode || event.code == DailyChallengeDialog::kClosedCode)
        std::printf("MapPilot: UI code %d\n", event.code);
}

// A world point in key-window points (y down), where the headless backend takes touches; the origin
// without a main camera.
ak::Point ViewPoint(TE::Vector3 world)
{
    ak::Point point{0, 0};
    pilot::ViewPointOf(world, &point);
    return point;
}

const char* CardStateName(int32_t state)
{
    static constexpr const char* kNames[5] = {"idle", "loading", "failed", "loaded", "timed out"};
    return state >= 0 && state < 5 ? kNames[state] : "?";
}

struct MapPilot : TE::MonoBehaviour
{
    VideoCooldownLabel* label;
    PartBox* box;
    VideoRewardButton* button;
    int32_t m_step;
    rt::String* m_shown;
    int32_t m_balance;
    int32_t m_view; // the rewarded views after the cooldown: skipped, failed, completed
    int32_t m_touch;  // the headless backend's touch of a swipe or tap, -1 when none
    int32_t m_wait;   // frames left before the next challenge step
    int32_t m_swipes; // swipes done
    int32_t m_cardStates0, m_cardStates1, m_cardStates2; // each card's state last printed
    int32_t& CardState(int32_t slot) { return slot == 0 ? m_cardStates0 : (slot == 1 ? m_cardStates1 : m_cardStates2); }
    rt::String* m_stalledKey; // the preview held back first
    float m_tapTime;          // when the taps on the cards began (real time)
    bool m_listening;

    // The rewarded-video network's finish states of the three views, with their names (the completed one
    // last: its reward starts the cooldown again).
    static constexpr int kFinishes[3] = {::ads::torvoads::kFinishSkipped, ::ads::torvoads::kFinishError,
                                         ::ads::torvoads::kFinishCompleted};
    static constexpr const char* kFinishNames[3] = {"skipped", "failed", "completed"};

    // After the cooldown: the network gets a video for the rewarded placement (its test hook), the
    // button is pressed once the timer has it, the view plays in the ads service and the network ends it
    // as the step says; the balance shows what each view granted.
    void WatchVideos(VideoRewardTimer* timer)
    {
        const std::string placement = rt::StringToUtf8(AdPlacements::get_RewardPlacementId());
        if (m_step == 4)
        {
            ::ads::torvoads::TorvoAds::SetPlacementStateForTests(placement, ::ads::torvoads::kReady);
            m_step = 5;
            return;
        }
        if (m_step == 5 && timer->get_IsVideoAvailable() && TE::Object::op_Implicit(button))
        {
            std::printf("MapPilot: video ready, pressing the button\n");
            m_balance = GameProgress::GetBalance();
            button->Press();
            m_step = 6;
            return;
        }
        if (m_step == 6 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("MapPilot: video showing, the network ends it %s\n", kFinishNames[m_view]);
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            // The network tells of one end only: a second one is no view.
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            std::printf("MapPilot: after the %s view balance +%d\n", kFinishNames[m_view],
                        GameProgress::GetBalance() - m_balance);
            ++m_view;
            m_step = m_view < 3 ? 4 : 7;
            return;
        }
        // The completed view's watch time is the server's answer: the cooldown starts again with it.
        if (m_step == 7 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down again, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            m_step = 8;
            return;
        }
        if (m_step == 8)
        {
            DeliverCreatives();
            m_step = 10;
        }
    }

    // The network delivers a creative for a placement the game draws itself: a PNG of 32 x 5 (decoded by
    // the engine into the placement's texture), then a damaged copy (refused; the texture stays).
    static void DeliverCreatives()
    {
        const std::string placement = rt::StringToUtf8(AdPlacements::get_PlacementId05());
        ::ads::torvoads::TorvoAds::CreativeForTests(placement, "image/png", pilot::SmallPng());
        TE::Texture2D* texture = AdPlacements::GetContentTexture0();
        if (TE::Object::op_Implicit(texture))
            std::printf("MapPilot: creative texture %d x %d\n", texture->get_width(), texture->get_height());
        std::vector<uint8_t> damaged = pilot::SmallPng();
        damaged.resize(damaged.size() / 2);
        ::ads::torvoads::TorvoAds::CreativeForTests(placement, "image/png", damaged);
        std::printf("MapPilot: after the damaged creative the texture is %s\n",
                    AdPlacements::GetContentTexture0() == texture ? "kept" : "replaced");
    }

    static ak::HeadlessBackend* Backend() { return ak::CurrentHeadlessBackend(); }
    void Touch(TE::Vector3 world)
    {
        if (ak::HeadlessBackend* backend = Backend())
            m_touch = backend->TouchBegan(ViewPoint(world));
    }
    void Move(TE::Vector3 world)
    {
        if (ak::HeadlessBackend* backend = Backend(); backend != nullptr && m_touch >= 0)
            backend->TouchMoved(m_touch, ViewPoint(world));
    }
    void Lift()
    {
        if (ak::HeadlessBackend* backend = Backend(); backend != nullptr && m_touch >= 0)
            backend->TouchEnded(m_touch);
        m_touch = -1;
    }
    static std::string Name(TE::Object* object)
    {
        return TE::Object::op_Implicit(object) ? rt::StringToUtf8(object->get_name()) : std::string("none");
    }
    static DailyChallengeCard* Card(int32_t slot)
    {
        DailyChallengeCard* card = nullptr;
        if (DailyChallengeCard::s_cards == nullptr || !DailyChallengeCard::s_cards->TryGetValue(slot, &card))
            return nullptr;
        return TE::Object::op_Implicit(card) ? card : nullptr;
    }
    static std::string PreviewKey(const ChallengeInfo& entry)
    {
        try
        {
            return rt::StringToUtf8(entry.GetAssetKey());
        }
        catch (const rt::ManagedException&)
        {
            return "none";
        }
    }
    static LocalAssetService* Assets() { return dynamic_cast<LocalAssetService*>(OnlineServicesManager::get_Assets()); }

    // The map's challenges, after the videos: two swipes of the episode carousel, a tap on the
    // daily-challenge button, a tap on each card (the third card's preview held back until its card times
    // out), a tap on the second card's play button; the episode's scene plays and brings the map back.
    void PlayChallenges()
    {
        if (m_wait > 0)
        {
            --m_wait;
            return;
        }
        MapCarousel* carousel = MapCarousel::get_Instance();
        DailyChallenge* daily = DailyChallenge::get_Instance();
        switch (m_step)
        {
        case 10:
            if (!TE::Object::op_Implicit(daily) || !daily->HasSet() || !TE::Object::op_Implicit(carousel))
                return;
            for (int32_t slot = 0; slot < daily->SetCount(); ++slot)
            {
                const ChallengeInfo entry = daily->get_Challenges()->Data()[slot];
                std::printf("MapPilot: challenge %d: %s, type %d, preview %s\n", slot,
                            rt::StringToUtf8(entry.ToString()).c_str(), daily->GetChallengeType(slot),
                            PreviewKey(entry).c_str());
            }
            std::printf("MapPilot: carousel on %s\n", Name(carousel->m_selected).c_str());
            m_step = 11;
            if (DialogOnly())
            {
                m_swipes = 1;
                m_step = 17;
            }
            return;
        case 11: // a swipe to the left from the row's centre: a touch, four moves of 1.5 units, the lift
            Touch(carousel->get_transform()->get_position());
            m_step = 12;
            m_swipes = 0;
            return;
        case 12:
        case 13:
        case 14:
        case 15:
        {
            const TE::Vector3 at = carousel->get_transform()->get_position();
            Move(TE::Vector3{at.x - 1.5f * static_cast<float>(m_step - 11), at.y, at.z});
            ++m_step;
            return;
        }
        case 16:
            Lift();
            m_wait = 90;
            m_step = 17;
            return;
        case 17:
            ++m_swipes;
            if (!DialogOnly())
                std::printf("MapPilot: swipe %d: carousel on %s\n", m_swipes, Name(carousel->m_selected).c_str());
            if (m_swipes < 2)
            {
                Touch(carousel->get_transform()->get_position());
                m_step = 12;
                return;
            }
            // The first visit's introduction is over (the map's button then opens the dialog in place).
            DailyChallengeMapButton::set_WasIntroduced(true);
            if (DailyChallengeMapButton* button = TE::Object::FindObjectOfType<DailyChallengeMapButton>();
                TE::Object::op_Implicit(button))
                Touch(button->get_transform()->get_position());
            m_step = 18;
            return;
        case 18:
            Lift();
            m_step = 19;
            return;
        case 19:
        {
            if (!DailyChallengeDialog::get_IsOpen())
                return;
            std::printf("MapPilot: dialog open\n");
            // The third card's preview is held back until its card times out.
            if (LocalAssetService* assets = Assets(); assets != nullptr && !DialogOnly())
            {
                const std::string key = PreviewKey(daily->get_Challenges()->Data()[2]);
                m_stalledKey = rt::StringNew(key.c_str());
                assets->setUnanswered(key);
            }
            m_cardStates0 = m_cardStates1 = m_cardStates2 = -1;
            m_swipes = 0;
            m_step = 20;
            return;
        }
        case 20: // a tap on each card in turn
            if (m_swipes == 0)
                m_tapTime = TE::Time::get_realtimeSinceStartup();
            if (DailyChallengeCard* card = Card(m_swipes))
                Touch(card->get_transform()->get_position());
            m_step = 21;
            return;
        case 21:
            Lift();
            m_step = ++m_swipes < 3 ? 20 : 22;
            return;
        case 22:
        {
            bool ready = true;
            for (int32_t slot = 0; slot < 3; ++slot)
            {
                DailyChallengeCard* card = Card(slot);
                const int32_t state = card != nullptr ? card->get_State() : -1;
                if (state != CardState(slot))
                {
                    CardState(slot) = state;
                    // Seconds of real time since the tap on the cards began, to the nearest second.
                    const double since = static_cast<double>(TE::Time::get_realtimeSinceStartup() - m_tapTime);
                    std::printf("MapPilot: card %d %s at %.0f s (%d downloads asked)\n", slot, CardStateName(state),
                                since, card != nullptr ? card->m_loads : 0);
                    // The held-back preview is answered again once its card gave up waiting.
                    if (state == DailyChallengeCard::kTimedOut && m_stalledKey != nullptr)
                        if (LocalAssetService* assets = Assets(); assets != nullptr)
                            assets->clearTestHooks();
                }
                ready = ready && state == DailyChallengeCard::kLoaded;
            }
            if (!ready)
                return;
            std::printf("MapPilot: every card loaded, next set in %s\n",
                        rt::StringToUtf8(DailyChallengeDialog::GetTimeUntilResetText()).c_str());
            if (DialogOnly())
            {
                std::printf("MapPilot: the dialog stays open in frame %d\n", TE::Time::get_frameCount());
                m_step = 90;
                return;
            }
            if (DailyChallengeCard* card = Card(1); card != nullptr && TE::Object::op_Implicit(card->m_readyObject))
                Touch(card->m_readyObject->get_transform()->get_position());
            m_step = 23;
            return;
        }
        case 23:
            Lift();
            std::printf("MapPilot: play pressed on card 1\n");
            m_step = 24;
            return;
        default:
            return;
        }
    }

    void Start()
    {
        m_touch = -1;
        EventManager::AddListener<ObjectCodeEvent>(EventManager::Handler<ObjectCodeEvent, &OnUiCode>(nullptr));
        m_listening = true;
        if (!s_run.levelPlayed)
            return;
        // Back from the challenge's scene.
        m_step = 100;
        m_wait = 30;
    }

    void OnDestroy()
    {
        Lift();
        if (m_listening)
            EventManager::RemoveListener<ObjectCodeEvent>(EventManager::Handler<ObjectCodeEvent, &OnUiCode>(nullptr));
    }

    void ReportReturn()
    {
        if (m_wait > 0)
        {
            --m_wait;
            return;
        }
        if (s_run.backReported)
            return;
        s_run.backReported = true;
        MapCarousel* carousel = MapCarousel::get_Instance();
        std::printf("MapPilot: back on the map %s, dialog open %s, carousel on %s\n",
                    rt::StringToUtf8(SM::SceneManager::GetActiveScene().get_name()).c_str(),
                    DailyChallengeDialog::get_IsOpen() ? "yes" : "no",
                    TE::Object::op_Implicit(carousel) ? Name(carousel->m_selected).c_str() : "none");
        // Headless, the run is over (scene loads take more frames on a loaded machine).
        if (ak::CurrentHeadlessBackend() != nullptr)
            TE::Application::Quit();
    }

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update()
    {
        if (m_step >= 100)
        {
            ReportReturn();
            return;
        }
        // The game never seeds the draws' generator: one seed a frame until the day's set is drawn.
        if (DailyChallenge* daily = DailyChallenge::get_Instance(); !TE::Object::op_Implicit(daily) || !daily->HasSet())
            TE::Random::InitState(2024);
        if (m_step < 10 && DialogOnly())
            m_step = 10;
        if (m_step >= 10)
        {
            PlayChallenges();
            return;
        }
        VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
        if (TE::Object::RtIsNull(timer))
            return;
        if (m_step == 0 && timer->get_IsInitialised())
        {
            std::printf("MapPilot: timer initialised, cooling down %s, reward %d\n",
                        timer->get_IsCoolingDown() ? "yes" : "no", timer->get_RewardAmount());
            // A video watched 10 s before the cooldown ends, as the debug screen stores one.
            const int64_t now = rt::DateTime::get_UtcNow().ToUnixSeconds();
            VideoRewardTimer::SetVideoWatchTime(static_cast<int32_t>(now - timer->m_cooldownSeconds + 10));
            timer->RequestServerTime();
            m_step = 1;
            return;
        }
        if (m_step == 1 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            if (TE::Object::op_Implicit(label))
                label->get_gameObject()->SetActive(true);
            m_step = 2;
            return;
        }
        if (m_step < 2 || !TE::Object::op_Implicit(label))
            return;
        if (label->m_text != nullptr && label->m_text != m_shown)
        {
            m_shown = label->m_text;
            std::printf("MapPilot: label %s\n", rt::StringToUtf8(m_shown).c_str());
            if (m_step == 2 && rt::StringToUtf8(m_shown) == "5" && TE::Object::op_Implicit(box))
            {
                const int32_t before = GameProgress::GetBalance();
                box->Collect();
                std::printf("MapPilot: part box collected during the cooldown, reward %d, balance +%d\n",
                            box->m_granted, GameProgress::GetBalance() - before);
                m_step = 3;
            }
        }
        if (m_step >= 2 && m_step < 4 && !label->get_gameObject()->get_activeSelf())
        {
            std::printf("MapPilot: label hidden, cooling down %s\n", timer->get_IsCoolingDown() ? "yes" : "no");
            m_step = 4;
            return;
        }
        if (m_step >= 4)
            WatchVideos(timer);
    }
};
// The episode scene's pilot: tells what the challenge loaded and, a second after the level's results
// stored its stars (the level's pilot plays it headless, a person in a window), goes back to the map;
// headless it gives up after 3000 frames without them.
struct MapLevelPilot : TE::MonoBehaviour
{
    int32_t m_frames;
    int32_t m_completeFrame; // the frame the stars came in, 0 before

    static constexpr int32_t kHeadlessFrames = 3000;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        GameSession* session = Singleton<GameSession>::get_Instance();
        std::printf("MapLevelPilot: scene %s loaded, session mode %d, dialog open %s\n",
                    rt::StringToUtf8(SM::SceneManager::GetActiveScene().get_name()).c_str(),
                    TE::Object::op_Implicit(session) ? session->m_mode : -1,
                    DailyChallengeDialog::get_IsOpen() ? "yes" : "no");
    }
    void ReportLevel()
    {
        LevelManager* level = TE::Object::FindObjectOfType<LevelManager>();
        BuildModeController* build = TE::Object::FindObjectOfType<BuildModeController>();
        std::printf("MapLevelPilot: level %s, game state %d, %d stock entries to build with\n",
                    TE::Object::op_Implicit(level) ? rt::StringToUtf8(LevelCompleteScreen::LevelKey()).c_str() : "none",
                    TE::Object::op_Implicit(level) ? level->get_GameState() : -1,
                    TE::Object::op_Implicit(build) && build->m_entries != nullptr ? build->m_entries->get_Count() : 0);
    }
    static int32_t Stars()
    {
        rt::String* key = LevelCompleteScreen::LevelKey();
        if (key == nullptr)
            return 0;
        return GameProgress::GetInt(rt::StringNew((rt::StringToUtf8(key) + game::kStarsSuffix).c_str()), 0,
                                    GameProgress::kLocal, nullptr);
    }
    void Update()
    {
        ++m_frames;
        if (m_frames == 60)
            ReportLevel();
        if (m_completeFrame == 0 && Stars() > 0)
        {
            m_completeFrame = m_frames;
            std::printf("MapLevelPilot: the level is complete, %d stars\n", Stars());
        }
        // The map comes back a second after the stars (headless, without them after kHeadlessFrames).
        const bool back = (m_completeFrame > 0 && m_frames == m_completeFrame + 30) ||
                          (m_completeFrame == 0 && m_frames == kHeadlessFrames && ak::CurrentHeadlessBackend());
        if (!back)
            return;
        s_run.levelPlayed = true;
        std::printf("MapLevelPilot: back to the map\n");
        if (GameSession* session = Singleton<GameSession>::get_Instance(); TE::Object::op_Implicit(session))
            session->LoadNamedScene(rt::StringNew(DailyChallengeMapButton::kMapScene), true);
    }
};
// The developer overlay's pilot (samples/debugoverlay.txt): prints what the overlay's passes drew and the
// first episode's stored stars whenever they change (a tap on a button runs its action).
struct DebugOverlayPilot : TE::MonoBehaviour
{
    int32_t m_frames;
    int32_t m_shownStars; // the first episode's star sum last printed, -1 before the first

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_shownStars = -1;
    }
    void Update()
    {
        ++m_frames;
        DebugOverlay* overlay = TE::Object::FindObjectOfType<DebugOverlay>();
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        if (!TE::Object::op_Implicit(overlay) || !TE::Object::op_Implicit(data) || data->get_Episodes() == nullptr)
            return;
        if (m_frames == 5)
            std::printf("DebugOverlayPilot: the pass drew %d buttons, %d a row, %.0f x %.0f pixels each\n",
                        overlay->m_buttonCount, overlay->m_columns, static_cast<double>(overlay->m_buttonWidth),
                        static_cast<double>(overlay->m_buttonHeight));
        rt::List<LevelReference*>* levels = data->get_Episodes()->get_Item(0)->get_Levels();
        std::string text;
        int32_t sum = 0;
        for (int32_t i = 0; i < levels->get_Count(); ++i)
        {
            rt::String* name = levels->get_Item(i)->get_LevelName();
            const int32_t stars = GameProgress::GetSuffixedInt(name);
            sum += stars + (GameProgress::IsSuffixedValueOne(name) ? 10 : 0);
            text += (i ? " " : "") + rt::StringToUtf8(name) + "=" + std::to_string(stars) +
                    (GameProgress::GetMark(name) ? "+" : "");
        }
        if (sum != m_shownStars)
        {
            m_shownStars = sum;
            std::printf("DebugOverlayPilot: first episode stars %s\n", text.c_str());
        }
    }
};
} // namespace

void RegisterMapPilot(rt::Image* image)
{
    rt::ClassBuilder<DebugOverlayPilot, TE::MonoBehaviour>(image, "Demo", "DebugOverlayPilot",
                                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(DebugOverlayPilot, m_frames, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(DebugOverlayPilot, m_shownStars,
            rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&DebugOverlayPilot::Ctor>()
        .TORVO_RT_METHOD(DebugOverlayPilot, Update);
    rt::ClassBuilder<MapLevelPilot, TE::MonoBehaviour>(image, "Demo", "MapLevelPilot",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MapLevelPilot, m_frames, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(MapLevelPilot, m_completeFrame, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&MapLevelPilot::Ctor>()
        .TORVO_RT_METHOD(MapLevelPilot, Start)
        .TORVO_RT_METHOD(MapLevelPilot, Update);
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<MapPilot, TE::MonoBehaviour>(image, "Demo", "MapPilot",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MapPilot, label)
        .TORVO_RT_FIELD(MapPilot, box)
        .TORVO_RT_FIELD(MapPilot, button)
        .TORVO_RT_FIELD(MapPilot, m_step, P)
        .TORVO_RT_FIELD(MapPilot, m_shown, P)
        .TORVO_RT_FIELD(MapPilot, m_balance, P)
        .TORVO_RT_FIELD(MapPilot, m_view, P)
        .TORVO_RT_FIELD(MapPilot, m_touch, P)
        .TORVO_RT_FIELD(MapPilot, m_wait, P)
        .TORVO_RT_FIELD(MapPilot, m_swipes, P)
        .TORVO_RT_FIELD(MapPilot, m_cardStates0, P)
        .TORVO_RT_FIELD(MapPilot, m_cardStates1, P)
        .TORVO_RT_FIELD(MapPilot, m_cardStates2, P)
        .TORVO_RT_FIELD(MapPilot, m_stalledKey, P)
        .TORVO_RT_FIELD(MapPilot, m_tapTime, P)
        .TORVO_RT_FIELD(MapPilot, m_listening, P)
        .constructor<&MapPilot::Ctor>()
        .TORVO_RT_METHOD(MapPilot, Start)
        .TORVO_RT_METHOD(MapPilot, OnDestroy)
        .TORVO_RT_METHOD(MapPilot, Update);
}
