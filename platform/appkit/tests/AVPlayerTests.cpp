// The headless audio-visual player: scripted loads, playback on the virtual clock with its periodic
// observers, the end and failure notices, stalls, and files that are not there.
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ak;

class AVPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().ResetForTests();
        AVScripts::Reset();
        m_Backend = new HeadlessBackend();
        InstallBackend(std::unique_ptr<Backend>(m_Backend));
    }
    void TearDown() override
    {
        AVScripts::Reset();
        RunLoop::Main().ResetForTests();
        RemoveBackend();
    }
    void Run(double seconds)
    {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i)
        {
            m_Backend->AdvanceTime(0.1);
            m_Backend->Turn();
        }
    }
    // An item of the URL's script, loaded and observed: "ready", "failed" and the notices land in the log.
    std::shared_ptr<AVPlayer> Prepare(const std::string& url)
    {
        auto asset = AVURLAsset::Create(url);
        asset->LoadValuesAsynchronously({"tracks"}, [this] { m_Log.push_back("loaded"); });
        EXPECT_EQ(asset->StatusOfValue("tracks"), kAVKeyValueStatusLoading);
        Run(0.1);
        if (asset->StatusOfValue("tracks") != kAVKeyValueStatusLoaded)
        {
            m_Log.push_back("no tracks");
            return nullptr;
        }
        auto item = AVPlayerItem::Create(asset);
        AVPlayerItem* raw = item.get();
        item->SetStatusObserver([this, raw]
                                { m_Log.push_back(raw->Status() == kAVPlayerItemStatusReadyToPlay ? "ready" : "failed"); });
        auto player = AVPlayer::Create(item);
        player->SetRateObserver([this, p = player.get()] { m_Log.push_back("rate " + std::to_string(int(p->Rate()))); });
        for (const char* name : {kAVPlayerItemDidPlayToEndTimeNotification, kAVPlayerItemFailedToPlayToEndTimeNotification})
            m_Tokens.push_back(NotificationCenter::Default().AddObserver(
                name, raw, [this](const Notification& n) { m_Log.push_back(n.name); }));
        return player;
    }
    ~AVPlayerTest() override
    {
        for (auto token : m_Tokens)
            NotificationCenter::Default().RemoveObserver(token);
    }

    HeadlessBackend* m_Backend = nullptr;
    std::vector<std::string> m_Log;
    std::vector<NotificationCenter::Token> m_Tokens;
};

TEST_F(AVPlayerTest, PlaysOnTheVirtualClockWithPeriodicObservers)
{
    AVItemScript script;
    script.duration = 3;
    AVScripts::Set("https://cdn.example.org/a.mp4", script);
    auto player = Prepare("https://cdn.example.org/a.mp4");
    ASSERT_TRUE(player);
    Run(0.1);
    EXPECT_EQ(player->CurrentItem()->Duration(), 3);
    std::vector<double> ticks;
    player->AddPeriodicTimeObserver(1, [&](double t) { ticks.push_back(std::round(t * 10) / 10); });
    player->Play();
    Run(1.5);
    player->Pause();
    EXPECT_NEAR(player->CurrentTime(), 1.5, 1e-6);
    Run(5); // paused: no time passes, no ticks
    player->Play();
    Run(2);
    EXPECT_EQ(ticks, (std::vector<double>{1.0, 2.5}));
    EXPECT_NEAR(player->CurrentTime(), 3, 1e-6);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"loaded", "ready", "rate 1", "rate 0", "rate 1",
                                               kAVPlayerItemDidPlayToEndTimeNotification, "rate 0"}));
    // At its end it plays no more.
    player->Play();
    Run(1);
    EXPECT_NEAR(player->CurrentTime(), 3, 1e-6);
}

TEST_F(AVPlayerTest, ScriptedFailuresAndStalls)
{
    struct Case
    {
        const char* name;
        AVItemScript script;
        std::vector<std::string> log;
    };
    AVItemScript fails, stalls, failsAt2, unobserved;
    fails.ready = false;
    stalls.stallAt = 1;
    failsAt2.failAfter = 2;
    unobserved.statusDelay = -1;
    const Case cases[] = {
        {"item fails", fails, {"loaded", "failed", "rate 1"}},
        {"stalls at 1 s", stalls, {"loaded", "ready", "rate 1", "rate 0"}},
        {"fails at 2 s", failsAt2, {"loaded", "ready", "rate 1", kAVPlayerItemFailedToPlayToEndTimeNotification, "rate 0"}},
        {"never observed", unobserved, {"loaded", "rate 1"}},
    };
    for (const Case& c : cases)
    {
        m_Log.clear();
        const std::string url = std::string("https://cdn.example.org/") + c.name;
        AVScripts::Set(url, c.script);
        auto player = Prepare(url);
        ASSERT_TRUE(player) << c.name;
        Run(0.1);
        player->Play();
        Run(4);
        EXPECT_EQ(m_Log, c.log) << c.name;
    }
}

TEST_F(AVPlayerTest, FilesThatAreNotThereHaveNoTracks)
{
    const std::string path = ::testing::TempDir() + "avplayer.mp4";
    std::ofstream(path) << "mp4";
    auto present = Prepare("file://" + path);
    EXPECT_TRUE(present);
    Run(0.1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"loaded", "ready"}));
    m_Log.clear();
    std::filesystem::remove(path);
    EXPECT_FALSE(Prepare("file://" + path));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"loaded", "no tracks"}));
}

} // namespace
