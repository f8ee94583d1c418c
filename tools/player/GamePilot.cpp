#include "tools/player/GamePilot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Nimbrel/source/analytics/Analytics.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/MethodReference.h"
#include "game/level/SlideShowSequence.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceLevelSelector.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/BackendIntegration.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineServicesSdk.h"
#include "game/services/UnlockableLevelButton.h"
#include "game/ui/MainMenuScreen.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UserSettings.h"
#include "game/ui/menus/League.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/screens/CreditsScreen.h"
#include "game/render/level/LevelReference.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "tools/player/PilotPoints.h"
#include "tools/player/LevelExpectation.h"
#include "tools/player/TapCheck.h"

namespace
{
namespace TE = TorvoEngine;

constexpr float kBackAt = 21.0f;
constexpr float kUnlockAt = 25.0f;
// Player frames the pack screen stays up before the pilot taps a tile (about 2 s; the pack screen's frames
// show it then). Counted in frames, not seconds, so that the levels start in the same frame in every run
// (the results' frames show them).
constexpr int32_t kPackScreenFrames = 120;
// Player frames the cake race's hub stays up before the pilot presses a button on it.
constexpr int32_t kHubFrames = 90;
// How long the league stops wait for the game backend's login and for the hub's league screen.
constexpr std::chrono::seconds kLoginWait{30};

const char* Shown(TE::GameObject* go)
{
    return TE::Object::op_Implicit(go) && go->get_activeSelf() ? "shown" : "hidden";
}

// The pilot's lines wait until the shop pilot of the same screen is through (its log is matched line by
// line), then come out together.
std::vector<std::string>& Pending()
{
    static std::vector<std::string> lines;
    return lines;
}

void Say(const std::string& line)
{
    Pending().push_back(line);
}

void Flush()
{
    for (const std::string& line : Pending())
        std::printf("%s\n", line.c_str());
    Pending().clear();
}

// Player frames a screen may take to answer a press (its scene to change) before the pilot fails.
constexpr int32_t kAnswerFrames = 900;
// The longest real-time wait at the end for the analytics' first pass (its first comes 10 s after its start).
constexpr std::chrono::seconds kAnalyticsWait{20};

// 1 once the pilot failed: the player's exit code when it would otherwise end with 0.
int32_t s_exitCode = 0;

struct GamePilot : TE::MonoBehaviour
{
    // The pilot's phase survives the scene reload its unlock asks for.
    static inline int32_t s_phase = 0;
    // The press this screen must answer by leaving for another scene: the frame it came in (-1: none),
    // the screen and the step.
    static inline const char* s_pressScreen = "";
    static inline std::string s_pressStep;
    // Set by a static step's press: the next Update records it.
    static inline bool s_pressedNow = false;
    // The cake race's road (the title's pilot set to it): the title's race button, the hub, the race and
    // back.
    static inline bool s_cakeRace = false;
    // In a window: the title's state last said.
    static inline std::string s_windowMenu;
    static inline std::string s_windowCredits;
    // The credits part's step and the frame it began.
    static inline int32_t s_creditsStep = 0;
    static inline int32_t s_creditsAt = 0;
    static inline std::string s_windowPacks;
    int32_t m_frames;
    // Scene setting of the title's pilot: play the cake race's road instead of the episode's.
    bool m_cakeRace;
    bool m_hubStartsRace; // in the hub: a next-race action asked it to start the race as it opens
    bool m_windowSeen; // in a window: this scene's pilot said its scene
    float m_shownAt;
    int32_t m_pressedAt;
    // The story scene's show, looked up once in the pilot's scene (null in every other scene).
    SlideShowSequence* m_story;
    bool m_storyLooked;
    bool m_storyPressed;
    int64_t m_quitByMs; // on the steady clock, in milliseconds
    // The league stops' waits for the backend's login and for the hub's league screen (steady clock, ms).
    int64_t m_loginWaitUntilMs;
    int64_t m_leagueWaitUntilMs;

    // A press the screen answers by opening another scene within kAnswerFrames frames.
    void Pressed(const char* screen, const std::string& step)
    {
        m_pressedAt = m_frames;
        s_pressScreen = screen;
        s_pressStep = step;
    }

    // One line naming the screen and the step that did not answer; the player ends with exit code 1.
    static void Fail(const char* screen, const std::string& step)
    {
        std::printf("GamePilot: failed: %s screen, %s: no answer within %d frames\n", screen, step.c_str(),
                    kAnswerFrames);
        std::fflush(stdout);
        s_exitCode = 1;
        s_phase = 99;
        TE::Application::Quit();
    }

    // Online, the game's analytics sends what it queued at its dispatcher's first pass, some seconds after
    // the login: the run ends once that pass is over (or after kAnalyticsWait of real time), so a quick
    // headless run's server still receives the session's start. Each frame of the wait sleeps a little.
    // Offline (no services server set) no server is there to receive it, and the run ends at once.
    static int64_t SteadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void QuitAfterAnalytics()
    {
        const hxn::Analytics* analytics = services_sdk::Sdk().analytics.get();
        if (analytics != nullptr && OnlineServicesManager::ServicesConfigured() && analytics->dispatchPasses() == 0 &&
            SteadyMs() < m_quitByMs)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        s_phase = 99;
        TE::Application::Quit();
    }

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_frames = 0;
        m_cakeRace = false;
        m_hubStartsRace = false;
        m_windowSeen = false;
        m_shownAt = 0.0f;
        m_pressedAt = -1;
        m_story = nullptr;
        m_storyLooked = false;
        m_storyPressed = false;
        m_quitByMs = 0;
        m_loginWaitUntilMs = 0;
        m_leagueWaitUntilMs = 0;
    }

    // The story before the episode's first level, in a scene of its own: whichever pilot pressed the
    // level, this scene's pilot watches the show through and presses its continue button once it shows,
    // which starts the level. TORVO_GAME_FLOW_STOP=story ends the run there instead (its last frame shows
    // the story's end); TORVO_GAME_FLOW_STOP=story-fade ends it in the story's fifth frame, the first slide
    // half faded in (its last frame shows the picture half transparent where it meets its sides). False
    // outside the story scene.
    bool StorySteps()
    {
        if (!m_storyLooked)
        {
            m_storyLooked = true;
            auto* show = TE::Object::FindObjectOfType<SlideShowSequence>();
            m_story = TE::Object::op_Implicit(show) ? show : nullptr;
        }
        if (m_story == nullptr || !TE::Object::op_Implicit(m_story))
            return false;
        TE::GameObject* button = m_story->m_continueButton;
        const bool shown = TE::Object::op_Implicit(button) && button->get_activeSelf();
        GameSession* session = GameSession::get_Instance();
        if (m_frames == 3)
            std::printf(
                "GamePilot: the story before level %d (scene %s): %d slides, continue %s\n",
                session != nullptr ? session->get_LevelIndex() + 1 : 0,
                rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str(),
                m_story->m_slides != nullptr ? m_story->m_slides->get_Count() : 0,
                shown ? "shown" : "hidden");
        if (const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
            m_frames == 5 && stop != nullptr && std::strcmp(stop, "story-fade") == 0)
        {
            std::printf("GamePilot: stopping in the story's first fade\n");
            s_phase = 99;
            TE::Application::Quit();
            return true;
        }
        if (m_storyPressed || !shown)
            return true;
        m_storyPressed = true;
        std::printf("GamePilot: the story's continue shown in its frame %d, pressed\n", m_frames);
        std::fflush(stdout);
        if (const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
            stop != nullptr && std::strcmp(stop, "story") == 0)
        {
            std::printf("GamePilot: stopping at the story's end\n");
            s_phase = 99;
            TE::Application::Quit();
            return true;
        }
        PressButton* press = button->GetComponent<PressButton>();
        Pressed("story", "continue");
        if (TE::Object::op_Implicit(press))
            Press(button);
        else
            m_story->Continue();
        return true;
    }

    static std::string FirstText(TE::GameObject* go)
    {
        if (!TE::Object::op_Implicit(go))
            return "-";
        rt::Array<TE::TextMesh*>* texts = go->GetComponentsInChildren<TE::TextMesh>();
        std::string text = texts != nullptr && texts->Length() > 0 ? Text((*texts)[0]) : std::string("-");
        // (A wrapped text on one line.)
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }

    static std::string TextOf(const char* name)
    {
        return FirstText(TE::GameObject::Find(rt::StringNew(name)));
    }

    // TORVO_GAME_FLOW_STOP=league or league-close: the cake race's road to the hub's league screen.
    static bool LeagueStop()
    {
        const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
        return stop != nullptr && (std::strcmp(stop, "league") == 0 || std::strcmp(stop, "league-close") == 0);
    }

    // Presses a named button of the screen (its press action, as a tap's release runs it); false without it.
    bool PressNamed(const char* screen, const char* name, const std::string& step)
    {
        TE::GameObject* go = TE::GameObject::Find(rt::StringNew(name));
        PressButton* button = TE::Object::op_Implicit(go) ? go->GetComponent<PressButton>() : nullptr;
        if (!TE::Object::op_Implicit(button))
        {
            std::printf("GamePilot: failed: %s screen, %s: no %s\n", screen, step.c_str(), name);
            std::fflush(stdout);
            s_exitCode = 1;
            s_phase = 99;
            TE::Application::Quit();
            return false;
        }
        std::printf("GamePilot: %s: %s pressed\n", screen, name);
        std::fflush(stdout);
        Pressed(screen, step);
        return Press(go);
    }

    // A press of a button as a player's tap: the tap check first (a control the player cannot reach
    // there fails the pilot, naming what covers it), then the button's action.
    static bool Press(TE::GameObject* go)
    {
        if (pilot::CheckedPress("GamePilot", go))
            return true;
        s_exitCode = 1;
        s_phase = 99;
        return false;
    }

    static bool PressNamedNow(const char* name)
    {
        return Press(TE::GameObject::Find(rt::StringNew(name)));
    }

    // What a tap on the control would meet now, in words ("reachable" when the control itself).
    static std::string Reach(TE::GameObject* go)
    {
        ak::Point point{};
        if (!pilot::TapPointOf(go, &point))
            return "not on the screen";
        const std::string blocker = pilot::TapBlocker(go, point);
        return blocker.empty() ? "reachable" : blocker;
    }

    static TE::GameObject* LevelButton(int32_t index)
    {
        auto* select = TE::Object::FindObjectOfType<LevelSelectScreen>();
        if (!TE::Object::op_Implicit(select) || !TE::Object::op_Implicit(select->m_grid) ||
            select->m_grid->m_buttons == nullptr || select->m_grid->m_buttons->get_Count() <= index)
            return nullptr;
        return select->m_grid->m_buttons->get_Item(index);
    }

    static std::string SceneName()
    {
        return rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name());
    }

    // The hub as a player sees it: the play button's text, the wait mark, the days left, the wins and the
    // race book's pages.
    static void SayHub(const char* step, CakeRaceHub* hub)
    {
        auto* book = TE::Object::FindObjectOfType<CakeRaceLevelSelector>();
        std::printf(
            "GamePilot: %s (scene %s): play button %s \"%s\", wait mark %s, \"%s\", \"%s\", race book %s "
            "with %d pages\n",
            step, SceneName().c_str(), Shown(hub->m_playButton), FirstText(hub->m_playButton).c_str(),
            Shown(hub->m_waitIndicator), TextOf("Days Left").c_str(), TextOf("Wins").c_str(),
            TE::Object::op_Implicit(book) && book->m_built ? "built" : "not built",
            TE::Object::op_Implicit(book) && book->m_entries != nullptr ? book->m_entries->get_Count() : 0);
    }

    // The cake race's road: on the title the race button opens the hub; the hub's play button starts the
    // day's race, whose level pilot builds, races and takes the result screen's next-race button (the hub
    // starts the next race by itself), then its hub button; back in the hub its back button returns to
    // the title, and the run ends there.
    void CakeRaceSteps()
    {
        if (MainMenu* menu = Menu(); menu != nullptr)
        {
            if (s_phase == 0 && m_frames >= 3 && LeagueStop() && !BackendIntegration::get_IsLoggedIn())
            {
                // The league stops open the hub online: they wait for the game backend's login (the
                // server's answers take real time, however fast the frames run: each frame of the wait
                // sleeps a little).
                if (m_loginWaitUntilMs == 0)
                    m_loginWaitUntilMs = SteadyMs() + std::chrono::milliseconds(kLoginWait).count();
                else if (SteadyMs() > m_loginWaitUntilMs)
                    Fail("title", "the game backend's login");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            if (s_phase == 0 && m_frames >= 3)
            {
                if (LeagueStop())
                {
                    // A player past the race's first three wins.
                    GameProgress::SetInt(rt::StringNew(CakeRaceHub::kWinsKey), CakeRaceHub::kIntroWins,
                                         GameProgress::kLocal);
                    std::printf("GamePilot: title: the game backend logged in; %d races won\n",
                                CakeRaceHub::kIntroWins);
                }
                s_cakeRace = true;
                State(menu, "title");
                Flush();
                std::printf("GamePilot: title: race button %s \"%s\"\n",
                            Shown(TE::GameObject::Find(rt::StringNew("Race Button"))),
                            TextOf("Race Button").c_str());
                if (PressNamed("title", "Race Button", "the race button"))
                    s_phase = 40;
            }
            else if (s_phase == 44 && m_frames == 3)
            {
                State(menu, "back on the title");
                Flush();
                std::printf("GamePilot: the level manager's hub-start value %d\n",
                            LevelManager::get_StartedFromHub());
                std::printf("GamePilot: done with the cake race\n");
                std::fflush(stdout);
                s_phase = 99;
                TE::Application::Quit();
            }
            return;
        }
        auto* hub = TE::Object::FindObjectOfType<CakeRaceHub>();
        if (!TE::Object::op_Implicit(hub))
            return;
        // After a next-race action the hub answers by starting the race itself as it opens (the race's scene
        // is loading in its first frame).
        SceneLoader* loader = SceneLoader::get_Instance();
        if (s_phase == 42 && m_frames == 1 && SceneLoader::get_IsLoading() && loader != nullptr &&
            loader->get_SceneName() != nullptr && rt::StringToUtf8(loader->get_SceneName()) != SceneName())
        {
            m_hubStartsRace = true;
            std::printf(
                "GamePilot: back in the hub (scene %s) for the next race: %d races won, the hub started the "
                "race as it opened\n",
                SceneName().c_str(), CakeRaceHub::s_winCount);
            std::fflush(stdout);
            Pressed("hub", "the next race");
            return;
        }
        if ((s_phase == 40 || s_phase == 42) && m_frames == 3 && !m_hubStartsRace)
        {
            SayHub(s_phase == 40 ? "the cake race hub" : "back in the hub", hub);
            // Back from the race the level is still one started from the hub (only leaving the hub
            // clears it), and the won race counts.
            if (s_phase == 42)
                std::printf("GamePilot: back in the hub: %d races won, hub-start value %d\n",
                            CakeRaceHub::s_winCount, LevelManager::get_StartedFromHub());
            m_shownAt = static_cast<float>(m_frames);
            s_phase = s_phase == 40 ? 41 : 43;
        }
        else if (s_phase == 41 && static_cast<float>(m_frames) - m_shownAt >= kHubFrames)
        {
            // TORVO_GAME_FLOW_STOP=league: the hub's season request is answered with a new season, and
            // the hub shows the league's standings.
            if (LeagueStop())
            {
                m_shownAt = static_cast<float>(m_frames);
                s_phase = 45;
                return;
            }
            // TORVO_GAME_FLOW_STOP=hub ends the run here: its last frame shows the hub as it opened.
            if (const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
                stop != nullptr && std::strcmp(stop, "hub") == 0)
            {
                std::printf("GamePilot: stopping at the hub frame\n");
                std::fflush(stdout);
                s_phase = 99;
                TE::Application::Quit();
                return;
            }
            if (PressNamed("hub", "Play Button", "the play button"))
                s_phase = 42;
        }
        else if (s_phase == 45 && static_cast<float>(m_frames) - m_shownAt >= kHubFrames)
        {
            // The league screen the hub made from its prefab: its status and the rows it filled; the
            // run ends with it up.
            RankedListScreen* league = hub->m_leagueScreen;
            if (league == nullptr || league->m_status != 2)
            {
                // The season's answer and the standings come from the backend, in real time.
                if (m_leagueWaitUntilMs == 0)
                    m_leagueWaitUntilMs = SteadyMs() + std::chrono::milliseconds(kLoginWait).count();
                if (SteadyMs() <= m_leagueWaitUntilMs)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return;
                }
            }
            int32_t shown = 0;
            if (league != nullptr && league->m_rows != nullptr)
                for (int32_t r = 0; r < league->get_RowCount(); ++r)
                    if (LeaderboardRow* row = nullptr; league->m_rows->TryGetValue(r, &row) &&
                                                       TE::Object::op_Implicit(row) &&
                                                       row->get_gameObject()->get_activeSelf())
                        ++shown;
            std::printf("GamePilot: hub: league screen %s, status %d, %d of %d rows shown\n",
                        league != nullptr ? "made" : "missing", league != nullptr ? league->m_status : -1,
                        shown, league != nullptr ? league->get_RowCount() : 0);
            std::fflush(stdout);
            // TORVO_GAME_FLOW_STOP=league-close: its close button closes it, and the hub's play button can
            // be reached again.
            const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
            if (league != nullptr && stop != nullptr && std::strcmp(stop, "league-close") == 0)
            {
                // First a tap on the player's own row: the player panel.
                LeaderboardRow* own = league->m_playerRow;
                if (own == nullptr || !pilot::CheckTap("GamePilot", own->get_gameObject()))
                {
                    std::printf("GamePilot: failed: league screen: no reachable row of the player\n");
                    std::fflush(stdout);
                    s_exitCode = 1;
                    s_phase = 99;
                    TE::Application::Quit();
                    return;
                }
                std::printf("GamePilot: league: the player's row tapped\n");
                std::fflush(stdout);
                own->OnPressed();
                m_shownAt = static_cast<float>(m_frames);
                s_phase = 47;
                return;
            }
            std::printf("GamePilot: stopping at the league frame\n");
            std::fflush(stdout);
            s_phase = 99;
            TE::Application::Quit();
        }
        else if ((s_phase == 47 || s_phase == 48) && static_cast<float>(m_frames) - m_shownAt >= kHubFrames)
        {
            // The close button goes back one step from the player panel, then closes the screen.
            RankedListScreen* league = hub->m_leagueScreen;
            std::printf("GamePilot: league: status %d\n", TE::Object::op_Implicit(league) ? league->m_status : -1);
            std::fflush(stdout);
            if (PressNamed("league", "League Close", "the league screen's close button"))
            {
                m_shownAt = static_cast<float>(m_frames);
                s_phase = s_phase == 47 ? 48 : 46;
            }
        }
        else if (s_phase == 46 && static_cast<float>(m_frames) - m_shownAt >= kHubFrames)
        {
            RankedListScreen* league = hub->m_leagueScreen;
            std::printf("GamePilot: hub: league screen %s after its close, the play button %s\n",
                        TE::Object::op_Implicit(league) && league->get_gameObject()->get_activeInHierarchy()
                            ? "still up"
                            : "closed",
                        Reach(TE::GameObject::Find(rt::StringNew("Play Button"))).c_str());
            std::fflush(stdout);
            s_phase = 99;
            TE::Application::Quit();
        }
        else if (s_phase == 43 && static_cast<float>(m_frames) - m_shownAt >= kHubFrames)
        {
            if (PressNamed("hub", "Back Button", "the back button"))
                s_phase = 44;
        }
    }

    static void CloseCurrencyPage()
    {
        ShopManager* shop = ShopManager::IsInstantiated() ? ShopManager::get_Instance() : nullptr;
        auto* screen = shop != nullptr && TE::Object::op_Implicit(shop->m_shopPanel)
                           ? shop->m_shopPanel->GetComponent<ItemListScreen>()
                           : nullptr;
        ShopSubPanel* page = TE::Object::op_Implicit(screen) ? screen->m_subPanel : nullptr;
        if (TE::Object::op_Implicit(page) && page->get_gameObject()->get_activeSelf())
            page->Close();
    }

    static MainMenu* Menu()
    {
        TE::GameObject* go = TE::GameObject::Find(rt::StringNew("Title Menu"));
        return TE::Object::op_Implicit(go) ? go->GetComponent<MainMenu>() : nullptr;
    }

    // The main menu's screen, on the object the credits find it by.
    static MainMenuScreen* MenuScreen()
    {
        TE::GameObject* go = TE::GameObject::Find(rt::StringNew(MainMenuScreen::kObjectName));
        MainMenuScreen* screen = TE::Object::op_Implicit(go) ? go->GetComponent<MainMenuScreen>() : nullptr;
        return TE::Object::op_Implicit(screen) ? screen : nullptr;
    }

    // A tap of the first finger on a named button, after the tap check: down, then up four refreshes
    // later. False when the button is missing or a player could not reach it there.
    static bool TapButton(const char* name)
    {
        TE::GameObject* button = TE::GameObject::Find(rt::StringNew(name));
        return TE::Object::op_Implicit(button) && pilot::Tap("GamePilot", button);
    }

    static bool CreditsWanted()
    {
        const char* part = std::getenv("TORVO_GAME_PART");
        return part != nullptr && std::strcmp(part, "credits") == 0;
    }

    // TORVO_GAME_PART=credits: on the title the pilot taps the credits button, sees the credits page over
    // the main page, taps the page's Back and sees the main page again; it opens the page once more and the
    // back key closes it, then the run ends.
    // TORVO_GAME_FLOW_STOP=credits ends it with the credits page up instead (its frame the run's last).
    // The credits column stays at its start (it scrolls by the wall clock).
    void CreditsSteps(MainMenu* menu)
    {
        MainMenuScreen* screen = MenuScreen();
        TE::GameObject* page = screen != nullptr ? screen->m_coverPanel : nullptr;
        const bool shown = TE::Object::op_Implicit(page) && page->get_activeSelf();
        auto tap = [&](const char* name, int32_t next)
        {
            if (!TapButton(name))
            {
                std::printf("GamePilot: no %s on the title\n", name);
                s_phase = 99;
                TE::Application::Quit();
                return;
            }
            s_creditsStep = next;
            s_creditsAt = m_frames;
        };
        auto end = [](const char* line)
        {
            std::printf("GamePilot: %s\n", line);
            std::fflush(stdout);
            s_phase = 99;
            TE::Application::Quit();
        };
        if (s_creditsStep == 0 && m_frames >= 3)
        {
            if (TE::GameObject* credits = TE::GameObject::Find(rt::StringNew("Credits"));
                TE::Object::op_Implicit(credits))
                if (auto* scroller = credits->GetComponent<CreditsScroller>();
                    TE::Object::op_Implicit(scroller))
                {
                    scroller->ResetToStart();
                    scroller->m_autoScroll = false;
                }
            // The screen's children: the panel it shows and the one it hides.
            std::string children;
            if (screen != nullptr)
                for (int32_t i = 0; i < screen->get_transform()->get_childCount(); ++i)
                    children +=
                        (i > 0 ? ", " : "") +
                        rt::StringToUtf8(screen->get_transform()->GetChild(i)->get_gameObject()->get_name());
            std::printf(
                "GamePilot: credits: the main menu's screen holds %s: main page %s, credits page %s\n",
                children.empty() ? "nothing" : children.c_str(), Shown(menu->m_mainPage),
                screen != nullptr ? Shown(page) : "missing");
            tap("Credits Button", 1);
        }
        else if (s_creditsStep == 1 && shown)
        {
            TE::GameObject* version = TE::GameObject::Find(rt::StringNew(CreditsScroller::kVersionText));
            TE::TextMesh* versionText =
                TE::Object::op_Implicit(version) ? version->GetComponent<TE::TextMesh>() : nullptr;
            std::printf("GamePilot: the credits button tapped: credits page shown over the main page (%s), "
                        "version '%s'\n",
                        Shown(menu->m_mainPage), Text(versionText).c_str());
            std::fflush(stdout);
            const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
            if (stop != nullptr && std::strcmp(stop, "credits") == 0)
            {
                s_creditsStep = 3;
                s_creditsAt = m_frames;
            }
            else
                tap("Credits Back", 2);
        }
        else if (s_creditsStep == 2 && !shown)
        {
            std::printf("GamePilot: the credits' Back tapped: credits page %s, main page %s\n", Shown(page),
                        Shown(menu->m_mainPage));
            // Opened again, the back key closes the page as its Back does (no quit prompt over it).
            tap("Credits Button", 4);
        }
        else if (s_creditsStep == 4 && shown && m_frames - s_creditsAt >= 10)
        {
            pilot::AddPilotScript("GamePilot", std::to_string(pilot::NextPilotRefresh()) + ":key escape");
            s_creditsStep = 5;
            s_creditsAt = m_frames;
        }
        else if (s_creditsStep == 5 && !shown)
            end((std::string("the back key closed the credits page: credits page ") + Shown(page) +
                 ", main page " + Shown(menu->m_mainPage) + ", quit prompt " + Shown(menu->m_quitPrompt))
                    .c_str());
        else if (s_creditsStep == 3 && m_frames - s_creditsAt >= 30)
            end("stopping at the credits");
        else if (s_creditsStep != 0 && s_creditsStep != 3 && m_frames - s_creditsAt > kAnswerFrames)
            Fail(s_creditsStep == 1 || s_creditsStep == 4 ? "title" : "credits",
                 s_creditsStep == 1 || s_creditsStep == 4 ? "the credits button"
                 : s_creditsStep == 2                     ? "Back"
                                                          : "the back key");
    }

    static void State(MainMenu* menu, const char* step)
    {
        Say(std::string("GamePilot: ") + step + ": news panel " + Shown(menu->m_newsPanel) +
            ", pack selection " + Shown(menu->m_secondPage) + ", main page " + Shown(menu->m_mainPage) +
            ", quit prompt " + Shown(menu->m_quitPrompt));
    }

    // The pack selection's first tile pressed: the pack opens in the "Pack" scene.
    static void PackSelectScreenOpen(MainMenu* menu)
    {
        PackButton* tile = Tile(menu, 0);
        PressButton* button =
            tile != nullptr ? tile->get_gameObject()->GetComponent<PressButton>() : nullptr;
        if (!TE::Object::op_Implicit(button))
        {
            std::printf("GamePilot: no first pack tile\n");
            s_phase = 99;
            return;
        }
        std::printf("GamePilot: pack %s pressed on the pack selection\n", rt::StringToUtf8(tile->m_packId).c_str());
        s_phase = 10;
        s_pressedNow = true;
        s_pressStep = "the " + rt::StringToUtf8(tile->m_packId) + " pack tile";
        Press(tile->get_gameObject());
    }

    // The quit prompt as the back key left it: its question, its two buttons and its hint, and what a
    // touch on the title's play button meets behind it.
    static void QuitPrompt(MainMenu* menu)
    {
        if (!TE::Object::op_Implicit(menu->m_quitPrompt) || !menu->m_quitPrompt->get_activeSelf())
            return;
        Say("GamePilot: quit prompt: \"" + TextOf("Quit Text") + "\", Quit " +
            Reach(TE::GameObject::Find(rt::StringNew("Quit Yes"))) + ", Stay " +
            Reach(TE::GameObject::Find(rt::StringNew("Quit No"))) + ", hint \"" + TextOf("Quit Hint") +
            "\"; the title's play button: " + Reach(TE::GameObject::Find(rt::StringNew("Play Button"))));
    }

    static PackButton* Tile(MainMenu* menu, int32_t index)
    {
        if (!TE::Object::op_Implicit(menu->m_secondPage))
            return nullptr;
        TE::Transform* page = menu->m_secondPage->get_transform();
        int32_t found = 0;
        for (int32_t i = 0; i < page->get_childCount(); ++i)
            if (PackButton* tile = page->GetChild(i)->GetComponent<PackButton>();
                TE::Object::op_Implicit(tile))
                if (found++ == index)
                    return tile;
        return nullptr;
    }

    static std::string Look(PackButton* tile)
    {
        TE::Transform* t = tile->get_transform();
        int32_t stars = 0;
        std::string time = "none";
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            TE::GameObject* child = t->GetChild(i)->get_gameObject();
            const std::string name = rt::StringToUtf8(child->get_name());
            if (name.rfind("Star", 0) == 0 && child->get_activeSelf())
                ++stars;
            if (name == "Time" && child->get_activeSelf())
                if (TE::TextMesh* mesh = child->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
                    time = rt::StringToUtf8(mesh->get_text());
        }
        std::string look = tile->get_IsOpen() ? "open" : "locked";
        if (tile->get_Offer() != nullptr)
            look += ", offered for " + std::to_string(tile->get_Offer()->m_offer->m_price);
        if (tile->get_IsOpen())
            look += ", " + std::to_string(stars) + " stars, best time " + time;
        return look;
    }

    static void Tiles(MainMenu* menu)
    {
        for (int32_t i = 0; i < 6; ++i)
            if (PackButton* tile = Tile(menu, i); tile != nullptr)
                Say("GamePilot: tile " + rt::StringToUtf8(tile->m_packId) + ": " + Look(tile));
    }

    // The pack screen of the "Pack" scene: its tiles, by name.
    static LevelPackScreen* PackScreen()
    {
        TE::GameObject* go = TE::GameObject::Find(rt::StringNew("Pack Screen"));
        return TE::Object::op_Implicit(go) ? go->GetComponent<LevelPackScreen>() : nullptr;
    }

    static std::string Text(TE::TextMesh* mesh)
    {
        return TE::Object::op_Implicit(mesh) ? rt::StringToUtf8(mesh->get_text()) : std::string("-");
    }

    static std::string Binding(TE::GameObject* tile)
    {
        PressButton* button = tile->GetComponent<PressButton>();
        MethodReference* target = TE::Object::op_Implicit(button) ? button->get_Target() : nullptr;
        if (target == nullptr || target->m_methodName == nullptr)
            return "unbound";
        return rt::StringToUtf8(target->m_methodName);
    }

    static void PackTiles(const char* step)
    {
        const char* const names[] = {"Gates Tile", "Dash Tile", "Lift Tile", "Roll Tile"};
        for (const char* name : names)
        {
            TE::GameObject* go = TE::GameObject::Find(rt::StringNew(name));
            if (!TE::Object::op_Implicit(go))
                continue;
            std::string line = std::string("GamePilot: ") + step + ": " + name;
            if (LevelPackTile* tile = go->GetComponent<LevelPackTile>(); TE::Object::op_Implicit(tile))
                line += " " + Text(tile->m_countText) + ", button " + Binding(go);
            else if (LockedPackTile* locked = go->GetComponent<LockedPackTile>(); TE::Object::op_Implicit(locked))
            {
                line += locked->get_IsOpen() ? " open " + Text(locked->m_countText)
                                             : " locked \"" + Text(locked->m_requirementText) + "\"";
                if (UnlockDialogContext* context = locked->get_Context(); context != nullptr)
                    line += ", unlock for " + std::to_string(context->m_offer->m_cost);
            }
            else if (auto* level = go->GetComponent<UnlockableLevelButton>(); TE::Object::op_Implicit(level))
            {
                line += (level->get_IsShownUnlocked() ? " open " : " locked ") + Text(level->m_countLabel);
                if (LevelUnlockPurchase* purchase = level->get_Purchase(); purchase != nullptr)
                    line += ", unlock for " + std::to_string(purchase->m_price);
                line += ", button " + Binding(go);
            }
            std::printf("%s\n", line.c_str());
        }
    }

    // After the menu's checks: the pack selection's first tile opens the pack screen, whose first tile
    // opens the dash level; its pilot plays it to the goal and comes back here.
    void PackScreenSteps()
    {
        LevelPackScreen* screen = PackScreen();
        if (!TE::Object::op_Implicit(screen))
            return;
        if (s_phase == 10 && m_frames == 3)
        {
            std::printf("GamePilot: scene %s: the pack screen with %d packs\n",
                        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str(),
                        screen->get_Entries() != nullptr ? screen->get_Entries()->get_Count() : 0);
            PackTiles("pack screen");
            m_shownAt = static_cast<float>(m_frames);
            s_phase = 11;
        }
        else if (s_phase == 11 && static_cast<float>(m_frames) - m_shownAt >= kPackScreenFrames)
        {
            TE::GameObject* dash = TE::GameObject::Find(rt::StringNew("Dash Tile"));
            PressButton* button = TE::Object::op_Implicit(dash) ? dash->GetComponent<PressButton>() : nullptr;
            if (!TE::Object::op_Implicit(button))
            {
                std::printf("GamePilot: no dash tile on the pack screen\n");
                s_phase = 99;
                return;
            }
            std::printf("GamePilot: the dash tile pressed\n");
            std::fflush(stdout);
            s_phase = 12;
            Pressed("pack", "the dash tile");
            pilot::ExpectLevels("the pack screen's dash tile", {"dash"});
            Press(dash);
        }
        else if ((s_phase == 12 || s_phase == 14) && m_frames == 3)
        {
            GameSession* session = GameSession::get_Instance();
            std::printf("GamePilot: back on the pack screen (scene %s, last pack %s)\n",
                        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str(),
                        session != nullptr && session->m_openPackId != nullptr
                            ? rt::StringToUtf8(session->m_openPackId).c_str()
                            : "none");
            PackTiles(s_phase == 12 ? "pack screen again" : "pack screen after lift");
            if (s_phase == 12)
            {
                // The lift pack next: its tile opens the lift level's own scene.
                m_shownAt = static_cast<float>(m_frames);
                s_phase = 13;
                return;
            }
            std::printf("GamePilot: done with the packs\n");
            std::fflush(stdout);
            // The pack screen's Back: the title's pack selection again, then the episode's levels.
            s_phase = 20;
            Pressed("pack", "Back");
            PressNamedNow("Pack Back");
        }
        else if (s_phase == 13 && static_cast<float>(m_frames) - m_shownAt >= kPackScreenFrames)
        {
            TE::GameObject* lift = TE::GameObject::Find(rt::StringNew("Lift Tile"));
            PressButton* button = TE::Object::op_Implicit(lift) ? lift->GetComponent<PressButton>() : nullptr;
            if (!TE::Object::op_Implicit(button))
            {
                std::printf("GamePilot: no lift tile on the pack screen\n");
                s_phase = 99;
                return;
            }
            std::printf("GamePilot: the lift tile pressed\n");
            std::fflush(stdout);
            s_phase = 14;
            Pressed("pack", "the lift tile");
            pilot::ExpectLevels("the pack screen's lift tile", {"lift"});
            Press(lift);
        }
    }

    // The levels the episode's first page starts in turn from its level 1 (its bonus level, the fifth, is
    // skipped), each named as its asset's file names it: "Levels/dash_level" is the level "dash".
    static std::vector<std::string> EpisodeLevels(LevelSelectScreen* select)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; select->m_levels != nullptr && i < std::min(select->m_levels->get_Count(), 4); ++i)
        {
            LevelReference* entry = select->m_levels->get_Item(i);
            std::string path =
                entry != nullptr && entry->m_assetPath != nullptr ? rt::StringToUtf8(entry->m_assetPath) : "";
            path = path.substr(path.find_last_of('/') + 1);
            path = path.substr(0, path.find('.'));
            const size_t suffix = path.rfind("_level");
            if (suffix == std::string::npos || suffix == 0 || suffix + 6 != path.size())
                break; // a level named otherwise: nothing expected from here on
            names.push_back(path.substr(0, suffix));
        }
        return names;
    }

    // On the home screen again: the episode's level selection under the title starts its first level
    // (dash); the level's pilot plays it and takes each results screen's next-level button (lift, then
    // break) until a level has no next one, whose back button comes back here.
    void EpisodeSteps()
    {
        auto* select = TE::Object::FindObjectOfType<LevelSelectScreen>();
        if (!TE::Object::op_Implicit(select))
            return;
        GameSession* session = GameSession::get_Instance();
        MainMenu* menu = Menu();
        if (s_phase == 20 && m_frames == 3 && menu != nullptr)
        {
            // Back from the pack screen on the pack selection it was opened from; the back key closes it,
            // and the title's Levels button opens the episode's level selection.
            State(menu, "back from the pack screen");
            Flush();
            InputListenerHub::RaiseEvent2(27);
            State(menu, "back key");
            Flush();
            std::printf("GamePilot: title: Levels button \"%s\"\n", TextOf("Levels Button").c_str());
            std::fflush(stdout);
            if (PressNamedNow("Levels Button"))
                s_phase = 22;
        }
        else if (s_phase == 22 && m_frames == 5)
        {
            std::printf("GamePilot: home: the level selection of episode %d, %d levels, main page %s, Back %s\n",
                        select->m_episodeIndex, select->m_levels != nullptr ? select->m_levels->get_Count() : 0,
                        menu != nullptr ? Shown(menu->m_mainPage) : "missing",
                        Reach(TE::GameObject::Find(rt::StringNew("Levels Back"))).c_str());
            std::printf("GamePilot: the level selection's level 1 pressed\n");
            std::fflush(stdout);
            s_phase = 21;
            Pressed("level selection", "level 1");
            // Level 1 starts the episode: its first level, then each results screen's next one.
            pilot::ExpectLevels("the level selection's level 1", EpisodeLevels(select));
            Press(LevelButton(0));
        }
        else if (s_phase == 23 && m_frames - m_shownAt >= 2.0f)
        {
            std::printf("GamePilot: title again: main page %s\n", menu != nullptr ? Shown(menu->m_mainPage) : "missing");
            // The title's sound button switches the sound off (the settings store keeps it).
            TE::GameObject* sound = TE::GameObject::Find(rt::StringNew("Sound Button"));
            if (TE::Object::op_Implicit(sound) && Press(sound))
                std::printf("GamePilot: the sound button pressed: sound %s, icon %s\n",
                            GameAudioManager::IsInstantiated() &&
                                    GameAudioManager::get_Instance()->get_IsMuted()
                                ? "off"
                                : "on",
                            Shown(TE::GameObject::Find(rt::StringNew("MutedIcon"))) == std::string("shown")
                                ? "muted"
                                : "sound");
            else
                std::printf("GamePilot: no sound button on the title\n");
            std::printf("GamePilot: done with the episode\n");
            std::fflush(stdout);
            s_phase = 98;
            m_quitByMs = SteadyMs() + std::chrono::milliseconds(kAnalyticsWait).count();
        }
        else if (s_phase == 21 && m_frames == 3)
        {
            std::printf("GamePilot: back on the level selection (scene %s, level %d of episode %d)\n",
                        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str(),
                        session != nullptr ? session->get_LevelIndex() + 1 : 0,
                        session != nullptr ? session->get_SubIndex() : 0);
            for (const char* level : {"dash", "lift", "break"})
                std::printf("GamePilot: level %s: %d stars\n", level, GameSession::StarsOf(rt::StringNew(level)));
            std::printf("GamePilot: balance %d\n", GameProgress::GetBalance());
            // Back from the level on the level selection it was picked on; its Back shows the title.
            std::printf("GamePilot: the level selection shown: main page %s\n",
                        menu != nullptr ? Shown(menu->m_mainPage) : "missing");
            std::fflush(stdout);
            if (PressNamedNow("Levels Back"))
            {
                s_phase = 23;
                m_shownAt = static_cast<float>(m_frames);
            }
        }
    }

    // What a returning player finds on the title: the episode's stars and the coins, the sound setting,
    // and the first levels of the level selection as its buttons show them (open with their stars, or
    // locked). Then the run ends.
    static void ReturningReport()
    {
        std::printf("GamePilot: a returning player on the title\n");
        for (const char* level : {"dash", "lift", "break"})
            std::printf("GamePilot: kept: level %s: %d stars\n", level,
                        GameSession::StarsOf(rt::StringNew(level)));
        std::printf("GamePilot: kept: balance %d\n", GameProgress::GetBalance());
        std::printf("GamePilot: kept: sound %s\n",
                    UserSettings::GetBool(rt::StringNew(GameAudioManager::kMuteKey), false) ? "off" : "on");
        auto* select = TE::Object::FindObjectOfType<LevelSelectScreen>();
        rt::List<TE::GameObject*>* buttons =
            TE::Object::op_Implicit(select) && TE::Object::op_Implicit(select->m_grid)
                ? select->m_grid->m_buttons
                : nullptr;
        if (buttons != nullptr)
        {
            std::string line = "GamePilot: the level selection:";
            for (int32_t i = 0; i < buttons->get_Count() && i < 6; ++i)
            {
                TE::Transform* button = buttons->get_Item(i)->get_transform();
                int32_t stars = 0;
                bool locked = false;
                for (int32_t c = 0; c < button->get_childCount(); ++c)
                {
                    TE::GameObject* child = button->GetChild(c)->get_gameObject();
                    const std::string name = rt::StringToUtf8(child->get_name());
                    if (!child->get_activeSelf())
                        continue;
                    if (name == LevelSelectScreen::kLockChild)
                        locked = true;
                    else if (name.rfind(LevelSelectScreen::kStarChildA, 0) == 0 ||
                             name.rfind(LevelSelectScreen::kStarChildB, 0) == 0)
                        ++stars;
                }
                line += (i == 0 ? " " : ", ") + std::to_string(i + 1) +
                        (locked ? std::string(" locked") : " open " + std::to_string(stars) + " stars");
            }
            std::printf("%s\n", line.c_str());
        }
        else
            std::printf("GamePilot: no level selection on the title\n");
        std::printf("GamePilot: done with the returning player\n");
        std::fflush(stdout);
        s_phase = 99;
        TE::Application::Quit();
    }

    void WindowReport()
    {
        if (s_phase == 0)
        {
            std::printf("GamePilot: in a window: the person plays\n");
            s_phase = 97;
        }
        if (!m_windowSeen)
        {
            m_windowSeen = true;
            s_windowMenu.clear();
            s_windowPacks.clear();
            s_windowCredits.clear();
            std::printf(
                "GamePilot: in a window: scene %s\n",
                rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str());
        }
        if (MainMenu* menu = Menu(); menu != nullptr)
        {
            const std::string state = std::string("news panel ") + Shown(menu->m_newsPanel) +
                                      ", pack selection " + Shown(menu->m_secondPage) + ", main page " +
                                      Shown(menu->m_mainPage) + ", quit prompt " + Shown(menu->m_quitPrompt);
            if (state != s_windowMenu)
            {
                s_windowMenu = state;
                std::printf("GamePilot: in a window: title: %s\n", state.c_str());
                if (s_phase == 97 && TE::Object::op_Implicit(menu->m_secondPage) &&
                    menu->m_secondPage->get_activeSelf())
                {
                    std::printf("GamePilot: in a window: the pack selection opened\n");
                    s_phase = 98;
                }
            }
        }
        // The credits page, said when it opens or closes (not as the title first comes up).
        if (MainMenuScreen* screen = MenuScreen(); screen != nullptr)
        {
            const std::string credits = Shown(screen->m_coverPanel);
            if (!s_windowCredits.empty() && credits != s_windowCredits)
                std::printf("GamePilot: in a window: credits page %s\n", credits.c_str());
            s_windowCredits = credits;
        }
        // The pack screen: whether its packs open (in a build that sells, once the full game is bought)
        // and whether the shop's currency page, where its tiles send a player without it, is up.
        if (TE::Object::op_Implicit(TE::Object::FindObjectOfType<LevelPackScreen>()))
        {
            const std::string state =
                std::string(LevelPackTile::IsPackAvailable() ? "packs open"
                                                             : "packs wait for the full game") +
                ", the shop's currency page " +
                (TE::Object::op_Implicit(TE::Object::FindObjectOfType<ShopSubPanel>()) ? "shown" : "hidden");
            if (state != s_windowPacks)
            {
                s_windowPacks = state;
                std::printf("GamePilot: in a window: pack screen: %s\n", state.c_str());
            }
        }
        std::fflush(stdout);
    }

    void Update()
    {
        // In a window the game is the person's: the pilot plays only headless; there it says what the
        // person reached: each scene it is in, the title's pages and prompts as they change (the first
        // opening of the pack selection in words of its own).
        if (ak::CurrentPilotBackend() == nullptr)
        {
            WindowReport();
            return;
        }
        ++m_frames;
        if (s_phase == 98)
        {
            QuitAfterAnalytics();
            return;
        }
        if (s_pressedNow)
        {
            s_pressedNow = false;
            m_pressedAt = m_frames;
            s_pressScreen = "title";
        }
        // A scene the press started loading is the screen's answer: the bound counts from the load's end
        // (a loaded machine can take longer than the bound's frames to load a level's scene).
        if (m_pressedAt >= 0 && SceneLoader::get_IsLoading())
            m_pressedAt = m_frames;
        if (m_pressedAt >= 0 && s_phase != 99 && m_frames - m_pressedAt > kAnswerFrames)
        {
            Fail(s_pressScreen, s_pressStep);
            return;
        }
        if (s_cakeRace || (m_cakeRace && s_phase == 0))
        {
            CakeRaceSteps();
            return;
        }
        if (StorySteps())
            return;
        if (s_phase >= 20)
        {
            EpisodeSteps();
            return;
        }
        if (s_phase >= 10)
        {
            PackScreenSteps();
            return;
        }
        MainMenu* menu = Menu();
        if (!TE::Object::op_Implicit(menu))
            return;
        if (s_phase == 0 && m_frames == 3 && GamePilotReturningPlayer())
        {
            ReturningReport();
            return;
        }
        if (CreditsWanted())
        {
            CreditsSteps(menu);
            return;
        }
        if (s_phase == 0 && m_frames == 3)
        {
            // The rate prompt of this start-up (on screen a second after the start, before the title).
            const auto alerts = ak::AlertView::VisibleAlerts();
            // (Said at once: a run of a few seconds tells it.)
            if (alerts.empty())
                std::printf("GamePilot: rate alert: none\n");
            else
                std::printf("GamePilot: rate alert: \"%s\" with %zu buttons\n", alerts[0]->Title().c_str(),
                            alerts[0]->ButtonTitles().size());
            State(menu, "title");
            // The credits column scrolls by the wall clock: its camera goes off so that the menu's frames
            // are the same from run to run.
            if (TE::GameObject* credits = TE::GameObject::Find(rt::StringNew("Credits Camera"));
                TE::Object::op_Implicit(credits))
                credits->SetActive(false);
            // The episode's level selection waits under the title: a touch on its first level meets the
            // title, not the level.
            Say("GamePilot: level 1 under the title: " + Reach(LevelButton(0)));
            if (!PressNamedNow("Play Button"))
                return;
            menu->OnNews();
            State(menu, "news over the pack selection");
            for (int32_t press = 1; press <= 4; ++press)
            {
                InputListenerHub::RaiseEvent2(27);
                State(menu, ("back key " + std::to_string(press)).c_str());
                if (press == 3)
                    QuitPrompt(menu);
            }
            // A pack's progress as an earlier run left it; the pack selection starts anew over it. The
            // first pack is open because the store is new (its first run opens it), not by the pilot.
            PackProgress::SetStars(rt::StringNew("Dash"), 2);
            PackProgress::SetBestTime(rt::StringNew("Dash"), 75.5f);
            menu->RecreateSecondPage();
            if (!PressNamedNow("Play Button"))
                return;
            s_phase = 1;
        }
        else if (s_phase == 1 && m_frames == 4)
        {
            Tiles(menu);
            s_phase = 2;
        }
        else if (s_phase == 2 && TE::Time::get_realtimeSinceStartup() >= kBackAt)
        {
            // The pack selection stays up a while (the menu frames show it), then the back key closes it.
            InputListenerHub::RaiseEvent2(27);
            State(menu, "back key");
            Flush();
            s_phase = 5;
        }
        else if (s_phase == 5 && TE::Time::get_realtimeSinceStartup() >= kUnlockAt)
        {
            if (!PressNamedNow("Play Button"))
                return;
            PackButton* tile = Tile(menu, 2);
            if (tile == nullptr || tile->get_Offer() == nullptr)
            {
                std::printf("GamePilot: no unlock offer on the third tile\n");
                s_phase = 9;
                return;
            }
            GameProgress::SetBalance(150);
            const bool bought = tile->get_Offer()->OnConfirmed();
            std::printf("GamePilot: unlock of %s confirmed: %s, balance 150 -> %d\n",
                        rt::StringToUtf8(tile->m_packId).c_str(), bought ? "bought" : "refused",
                        GameProgress::GetBalance());
            s_phase = 3;
        }
        else if (s_phase == 3 && m_frames == 3)
        {
            std::printf("GamePilot: the scene reloaded\n");
            if (!PressNamedNow("Play Button"))
                return;
            s_phase = 4;
        }
        else if (s_phase == 4 && m_frames == 5)
        {
            Tiles(menu);
            Flush();
            // A confirm of the bought pack closes without spending.
            auto* offer = rt::NewObject<PackUnlockOffer>();
            offer->m_packId = rt::StringNew("break");
            offer->m_price = PackSelectScreen::UnlockPrice();
            offer->m_canAfford = nullptr;
            auto* confirm = rt::NewObject<PackUnlockConfirm>();
            confirm->m_offer = offer;
            const int32_t before = GameProgress::GetBalance();
            const bool bought = confirm->OnConfirmed();
            // Short of coins for a pack it owns, the player is sent to the shop's currency page: the pilot
            // closes it again, as a person who wanted no coins would.
            CloseCurrencyPage();
            const int32_t spent = before - GameProgress::GetBalance();
            std::printf("GamePilot: a second confirm of break: %s, %s\n", bought ? "bought" : "refused",
                        spent == 0 ? "nothing spent" : ("spent " + std::to_string(spent)).c_str());
            std::printf("GamePilot: done\n");
            s_phase = 9;
            m_frames = 0;
        }
        else if (s_phase == 9 && m_frames == 2)
        {
            // The full game bought (as an earlier run left it): the pack screen offers its packs.
            GameProgress::SetPrefixedFlag(rt::StringNew(PackTileNames::kFullGameKey), true);
            if (!TE::Object::op_Implicit(menu->m_secondPage) || !menu->m_secondPage->get_activeSelf())
                PressNamedNow("Play Button");
        }
        else if (s_phase == 9 && m_frames == 4)
            PackSelectScreenOpen(menu);
    }
};
} // namespace

int32_t GamePilotExitCode()
{
    return s_exitCode;
}

bool GamePilotReturningPlayer()
{
    return GameSession::StarsOf(rt::StringNew("dash")) > 0;
}

void RegisterGamePilot(rt::Image* image)
{
    using P = GamePilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "GamePilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_frames, H)
        .TORVO_RT_FIELD(P, m_cakeRace)
        .TORVO_RT_FIELD(P, m_hubStartsRace, H)
        .TORVO_RT_FIELD(P, m_windowSeen, H)
        .TORVO_RT_FIELD(P, m_shownAt, H)
        .TORVO_RT_FIELD(P, m_pressedAt, H)
        .TORVO_RT_FIELD(P, m_story, H)
        .TORVO_RT_FIELD(P, m_storyLooked, H)
        .TORVO_RT_FIELD(P, m_storyPressed, H)
        .TORVO_RT_FIELD(P, m_quitByMs, H)
        .TORVO_RT_FIELD(P, m_loginWaitUntilMs, H)
        .TORVO_RT_FIELD(P, m_leagueWaitUntilMs, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
