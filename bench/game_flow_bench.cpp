// The game played from its title as its pilots play it headless (samples/game.txt through the player's
// start-up, on the OpenGL ES device over Mesa's software rasteriser with its threads, 1334 x 750 as the
// phone's landscape screen): the start-up's splashes, the title, the pack selection and the pack screen,
// each level built by touches, run to its goal and its results screen, until the game pilot quits. Each
// display refresh (on a stepped clock) is timed, wall time and the main thread's CPU
// time (the engine's own work: the rasteriser's threads are not the main thread), and counted to the
// screen it showed (the refreshes come at the display link's pace for the scripts' target frame rate, as
// the shell paces them: the levels' pilots play at the stand-alone levels' 30 frames a second): "title" (the
// home scene's title page; the sample's shop is the title's coin button, whose purchases run there),
// "selection" (the pack selection over the title, the pack screen and the episode's level selection),
// "building", "running" and "results" (a level's building, running and completed states). The reference is an
// empty frame of the same size in the same binary: the device's frame begun, cleared and presented, nothing
// drawn. Reports each screen's median frame time and median main-thread CPU time against the empty frame's,
// the engine's start-up (the player's stages after the bundle is made) and the start-up to the title's first
// frame (the start-up sequence shows two splashes of one second of game time each), and the peak resident
// memory.
//
// Goals: every screen's median under 16.7 ms, its main-thread CPU under 4 ms, the start-up to the title's
// first interactive frame under 2 s.
//
// TORVO_GAME_FLOW_BENCH_SHOP=1 plays the shop instead (tools/player/ShopScreenPilot.* in place of the game's
// pilots, with the ads network's test videos): the title's Shop button, its pages, a store purchase, the
// currency page and the reward video dialog, each by touches; their frames count as "shop".
//
// TORVO_GAME_FLOW_BENCH_RACE=1 plays the cake race instead (the title's race button, the game pilot's race
// road): the hub's frames count as "hub", the race level's as "race_building", "race_running" and
// "race_results".
//
// Each screen's median draw calls and SetPass calls per frame are reported beside its times (the device's
// counts of the presented frame), and the median CPU time of the software rasteriser's worker threads in
// its refreshes (the pixel work, which the main thread's CPU time leaves out; the device draws on the main
// thread here, so there is no render thread of the engine's own).
//
// TORVO_GAME_FLOW_BENCH_FRAMES bounds the refreshes (default 12000; the pilot quits before). The
// engine's console log is kept off standard output (TORVO_GAME_FLOW_BENCH_LOG=1 prints it); the pilots'
// lines are off too unless TORVO_GAME_FLOW_BENCH_PILOTS=1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/PlayerBenchSession.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/interfaces/InputManager.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/ads/TorvoAds.h"

namespace TE = TorvoEngine;

namespace
{
using namespace playerbench;
constexpr int32_t kWidth = 1334;
constexpr int32_t kHeight = 750;
constexpr int kDefaultFrames = 12000;
constexpr int kEmptyFrames = 200;

// Whether the shop's screen or its currency page is up.
bool ShopShown()
{
    ShopManager* shop = ShopManager::IsInstantiated() ? ShopManager::get_Instance() : nullptr;
    if (shop == nullptr || !TE::Object::op_Implicit(shop->m_shopPanel))
        return false;
    if (shop->m_shopPanel->get_activeInHierarchy())
        return true;
    auto* screen = shop->m_shopPanel->GetComponent<ItemListScreen>();
    return TE::Object::op_Implicit(screen) && TE::Object::op_Implicit(screen->m_subPanel) &&
           screen->m_subPanel->get_gameObject()->get_activeInHierarchy();
}

// The screen the last refresh showed (empty while the start-up's splashes are up).
std::string ScreenOf()
{
    const std::string scene =
        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name());
    if (auto* level = TE::Object::FindObjectOfType<LevelManager>(); TE::Object::op_Implicit(level))
    {
        const std::string race = scene == "CakeRaceLevel" ? "race_" : "";
        switch (level->get_GameState())
        {
        case LevelState::Building:
            return race + "building";
        case LevelState::Running:
            return race + "running";
        case LevelState::Completed:
            return race + "results";
        default:
            return race + "level_other";
        }
    }
    if (scene == "CakeRaceHub")
        return "hub";
    if (scene == "Pack")
        return "selection";
    if (scene != "Home")
        return "";
    if (ShopShown())
        return "shop";
    MainMenu* menu = FindComponent<MainMenu>("Title Menu");
    if (menu == nullptr)
        return "";
    if (TE::Object::op_Implicit(menu->m_secondPage) && menu->m_secondPage->get_activeSelf())
        return "selection";
    if (TE::Object::op_Implicit(menu->m_mainPage) && menu->m_mainPage->get_activeSelf())
        return "title";
    return "selection";
}

// The reference: the device's frame begun, cleared and presented, nothing drawn.
std::vector<double> EmptyFrames(int count)
{
    std::vector<double> seconds;
    GfxDevice& device = GetGfxDevice();
    const float black[4] = {0, 0, 0, 1};
    for (int i = 0; i < count; ++i)
    {
        const double start = Now();
        device.BeginFrame();
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.EndFrame();
        device.PresentFrameWithParams(nullptr);
        seconds.push_back(Now() - start);
    }
    return seconds;
}

struct ScreenFrames
{
    std::vector<double> wall, cpu, raster, drawCalls, setPassCalls;
};

void BM_GameFlow(benchmark::State& state)
{
    static bool s_Ran = false;
    if (s_Ran)
    {
        state.SkipWithError("one run per process: the engine starts once");
        return;
    }
    s_Ran = true;
    const int frames = std::max(1, EnvInt("TORVO_GAME_FLOW_BENCH_FRAMES", kDefaultFrames));
    const bool quiet = EnvInt("TORVO_GAME_FLOW_BENCH_LOG", 0) == 0;
    if (quiet)
        SetConsoleHook(&CountLogRecord);
    // The pilots print with printf: their lines go to /dev/null unless asked for.
    const bool pilots = EnvInt("TORVO_GAME_FLOW_BENCH_PILOTS", 0) != 0;
    for (auto _ : state)
    {
        Player player;
        PlayerOptions options;
        options.sample = TORVO_SAMPLES "/game.txt";
        options.scratchName = "torvo_game_flow_bench";
        options.width = kWidth;
        options.height = kHeight;
        if (EnvInt("TORVO_GAME_FLOW_BENCH_SHOP", 0) != 0)
        {
            options.overrides = {"scene2.scripted.21=Game Pilot | Demo.ShopScreenPilot",
                                 "scene2.scripted.8=Shop Pilot | none"};
            ads::torvoads::TorvoAds::SetTestAds(1.0);
        }
        else if (EnvInt("TORVO_GAME_FLOW_BENCH_RACE", 0) != 0)
            options.overrides = {"scene2.scripted.21.GamePilot.m_cakeRace=true", "scene2.scripted.8.active=false"};
        std::fflush(stdout);
        const int savedOut = dup(STDOUT_FILENO);
        if (!pilots && std::freopen("/dev/null", "w", stdout) == nullptr)
        {
            state.SkipWithError("no /dev/null");
            return;
        }
        const double startupBegin = Now();
        const bool started = StartPlayer(player, options, TORVO_DATABUILDER);
        const double engineStart = Now() - startupBegin;
        auto restoreOut = [&]
        {
            std::fflush(stdout);
            if (!pilots)
                dup2(savedOut, STDOUT_FILENO);
            close(savedOut);
        };
        if (!started)
        {
            restoreOut();
            state.SkipWithError(player.error.c_str());
            return;
        }
        const double loadStart = Now();
        const double gameTimeStart = player.clock.now;
        LoadFirstSceneEntry();
        std::map<std::string, ScreenFrames> screens;
        double titleAt = -1, titleGameTime = -1, total = 0;
        int refreshes = 0;
        InputManager* input = GetInputManagerPtr();
        RasteriserThreads rasteriser;
        rasteriser.Find();
        for (; refreshes < frames && !(input != nullptr && input->ShouldQuit()); ++refreshes)
        {
            const double rasterStart = rasteriser.Seconds();
            const double cpu = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const double start = Now();
            Refresh(player, DisplayInterval());
            const double wall = Now() - start;
            const double cpuUsed = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
            const double rasterUsed = rasteriser.Seconds() - rasterStart;
            total += wall;
            const std::string screen = ScreenOf();
            if (screen.empty())
                continue;
            if (titleAt < 0 && screen == "title")
            {
                titleAt = Now() - loadStart;
                titleGameTime = player.clock.now - gameTimeStart;
            }
            screens[screen].wall.push_back(wall);
            screens[screen].cpu.push_back(cpuUsed);
            screens[screen].raster.push_back(rasterUsed);
            screens[screen].drawCalls.push_back(g_Sink.drawCalls);
            screens[screen].setPassCalls.push_back(g_Sink.setPassCalls);
        }
        const std::vector<double> empty = EmptyFrames(kEmptyFrames);
        const bool quit = input != nullptr && input->ShouldQuit();
        StopPlayer(player);
        restoreOut();

        state.SetIterationTime(total);
        state.counters["refreshes"] = refreshes;
        state.counters["pilot_quit"] = quit ? 1 : 0;
        state.counters["empty_median_ms"] = Percentile(empty, 0.5) * 1e3;
        for (const auto& [name, frame] : screens)
        {
            state.counters[name + "_frames"] = (double)frame.wall.size();
            state.counters[name + "_median_ms"] = Percentile(frame.wall, 0.5) * 1e3;
            state.counters[name + "_cpu_median_ms"] = Percentile(frame.cpu, 0.5) * 1e3;
            state.counters[name + "_raster_cpu_median_ms"] = Percentile(frame.raster, 0.5) * 1e3;
            state.counters[name + "_draw_calls"] = Percentile(frame.drawCalls, 0.5);
            state.counters[name + "_setpass_calls"] = Percentile(frame.setPassCalls, 0.5);
        }
        state.counters["engine_start_ms"] = engineStart * 1e3;
        state.counters["title_after_ms"] = titleAt * 1e3;
        state.counters["title_game_time_s"] = titleGameTime;
        state.counters["peak_rss_mb"] = PeakResidentMegabytes();
        std::printf("game flow: %d refreshes at %dx%d, %s; the title's first frame %.0f ms after the first "
                    "scene's load (%.2f s of game time)\n",
                    refreshes, kWidth, kHeight, quit ? "the pilot quit" : "the pilot did not quit",
                    titleAt * 1e3, titleGameTime);
        for (const auto& [name, frame] : screens)
            std::printf("  %-13s %5zu frames, median %6.2f ms (main thread CPU %5.2f ms, rasteriser threads' CPU "
                        "%5.2f ms), %3.0f draw calls, %3.0f SetPass calls\n",
                        name.c_str(), frame.wall.size(), Percentile(frame.wall, 0.5) * 1e3,
                        Percentile(frame.cpu, 0.5) * 1e3, Percentile(frame.raster, 0.5) * 1e3,
                        Percentile(frame.drawCalls, 0.5), Percentile(frame.setPassCalls, 0.5));
        std::printf("  %-13s %5zu frames, median %6.2f ms\n", "empty", empty.size(),
                    Percentile(empty, 0.5) * 1e3);
        if (quiet)
            std::printf("engine log: %d records kept off the console, %d of them errors "
                        "(TORVO_GAME_FLOW_BENCH_LOG=1 prints them)\n",
                        g_LogRecords, g_LogErrors);
        if (!quit)
            state.SkipWithError("the game pilot did not finish the flow");
    }
}
BENCHMARK(BM_GameFlow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
