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

// Gives each test a fresh headless backend and a log of words. Prepare hangs observers on an item
// and its player that append to m_Log, Run moves the virtual clock so that they fire, and the test
// compares the whole log at once, which checks the order of the events as well as their presence.
class AVPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The run loop and the scripts outlive a single test, so leftovers of the previous one are
        // cleared before the new backend goes in.
        RunLoop::Main().ResetForTests();
        AVScripts::Reset();
        // InstallBackend takes ownership. The plain pointer kept here is valid until RemoveBackend
        // in TearDown.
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
        // One step is a tenth of a second. Adding 0.5 before the cut to int rounds to the nearest
        // step: 0.1 gives int(1.5), one step, and 1.5 gives int(15.5), fifteen steps.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i)
        {
            // Time moves before the turn, so that work falling due at the new time runs in that
            // same step.
            m_Backend->AdvanceTime(0.1);
            m_Backend->Turn();
        }
    }
    // An item of the URL's script, loaded and observed: "ready", "failed" and the notices land in the log.
    std::shared_ptr<AVPlayer> Prepare(const std::string& url)
    {
        auto asset = AVURLAsset::Create(url);
        asset->LoadValuesAsynchronously({"tracks"}, [this] { m_Log.push_back("loaded"); });
        // Loading must not finish inside the call; the status changes once a turn has run.
        EXPECT_EQ(asset->StatusOfValue("tracks"), kAVKeyValueStatusLoading);
        Run(0.1);
        if (asset->StatusOfValue("tracks") != kAVKeyValueStatusLoaded)
        {
            m_Log.push_back("no tracks");
            return nullptr;
        }
        auto item = AVPlayerItem::Create(asset);
        // The item keeps this observer, so a shared pointer captured in it would make the item own
        // itself and never be freed.
        AVPlayerItem* raw = item.get();
        item->SetStatusObserver([this, raw]
                                { m_Log.push_back(raw->Status() == kAVPlayerItemStatusReadyToPlay ? "ready" : "failed"); });
        auto player = AVPlayer::Create(item);
        player->SetRateObserver([this, p = player.get()] { m_Log.push_back("rate " + std::to_string(int(p->Rate()))); });
        // Passing the item as the sender keeps the notices of other items out of this log.
        for (const char* name : {kAVPlayerItemDidPlayToEndTimeNotification, kAVPlayerItemFailedToPlayToEndTimeNotification})
            m_Tokens.push_back(NotificationCenter::Default().AddObserver(
                name, raw, [this](const Notification& n) { m_Log.push_back(n.name); }));
        return player;
    }
    // The notices' observers go with their item: a later item made at the same address would otherwise be
    // heard by them too.
    void StopObserving()
    {
        for (auto token : m_Tokens)
            NotificationCenter::Default().RemoveObserver(token);
        m_Tokens.clear();
    }
    // Also covers a test that an ASSERT ended early: the observers write to m_Log and must be gone
    // before it is.
    ~AVPlayerTest() override { StopObserving(); }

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
    // One more step lets the item become ready, so "ready" comes before the first "rate 1" in the
    // log.
    Run(0.1);
    EXPECT_EQ(player->CurrentItem()->Duration(), 3);
    std::vector<double> ticks;
    // The clock is a sum of 0.1 steps and may miss a whole number by a tiny amount. The ticks are
    // rounded to tenths because the vectors are compared exactly.
    player->AddPeriodicTimeObserver(1, [&](double t) { ticks.push_back(std::round(t * 10) / 10); });
    player->Play();
    Run(1.5);
    player->Pause();
    EXPECT_NEAR(player->CurrentTime(), 1.5, 1e-6);
    Run(5); // paused: no time passes, no ticks
    player->Play();
    Run(2);
    // The second tick is expected one full interval after playback resumed at 1.5, so at 2.5 and
    // not at 2.0.
    EXPECT_EQ(ticks, (std::vector<double>{1.0, 2.5}));
    EXPECT_NEAR(player->CurrentTime(), 3, 1e-6);
    // The last "rate 0" comes from the player itself, which stops after it has posted the end
    // notice.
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
    // Each script departs from the defaults in one field, so the difference in the log comes from
    // that field.
    AVItemScript fails, stalls, failsAt2, unobserved;
    fails.ready = false;
    stalls.stallAt = 1;
    failsAt2.failAfter = 2;
    unobserved.statusDelay = -1;
    // Play sets the rate to 1 even for an item that failed or never reported a status. A stall
    // brings the rate to 0 without a notice, while a failure in mid-play posts its notice first.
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
        // This has to come before the player goes out of scope at the end of the pass.
        StopObserving();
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
    // The URL is the one that worked above, so the missing file alone makes the difference.
    EXPECT_FALSE(Prepare("file://" + path));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"loaded", "no tracks"}));
}

// The asset reader hands out the frames of its time range, each with its presentation time, then
// completes; outputs it cannot decode are refused.
TEST_F(AVPlayerTest, TheAssetReaderReadsTheFramesOfItsRangeAndRefusesOtherOutputs)
{
    const std::string path = ::testing::TempDir() + "avreader.mp4";
    std::ofstream(path) << "mp4";
    const std::string url = "file://" + path;
    AVItemScript script;
    script.videoWidth = 3;
    script.videoHeight = 2;
    script.frameRate = 10;
    script.duration = 1;
    AVScripts::Set(url, script);
    auto asset = AVURLAsset::Create(url);
    asset->LoadValuesAsynchronously({"tracks"}, nullptr);
    Run(0.1);
    // These vectors must stay alive and unchanged, as the outputs below are created from pointers
    // to their elements.
    const std::vector<AVAssetTrack> video = asset->TracksWithMediaType(kAVMediaTypeVideo);
    const std::vector<AVAssetTrack> audio = asset->TracksWithMediaType(kAVMediaTypeAudio);
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    Value bgra = Value::Dictionary();
    bgra.Set(kCVPixelBufferPixelFormatTypeKey, Value(int64_t(kCVPixelFormatType_32BGRA)));
    Value rgba = Value::Dictionary();
    rgba.Set(kCVPixelBufferPixelFormatTypeKey, Value(int64_t(0x52474241)));

    std::string error;
    // An asset whose tracks were never loaded gets no reader, and the reason goes into error.
    EXPECT_EQ(AVAssetReader::Create(AVURLAsset::Create("https://cdn.example.org/a.mp4"), &error), nullptr);
    EXPECT_EQ(error, "Cannot Open");
    auto reader = AVAssetReader::Create(asset, &error);
    ASSERT_NE(reader, nullptr);
    const struct
    {
        const char* name;
        const AVAssetTrack* track;
        const Value& settings;
    } refused[] = {
        {"no track", nullptr, bgra},
        {"audio track", &audio[0], bgra},
        {"not BGRA", &video[0], rgba},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(reader->CanAddOutput(*AVAssetReaderTrackOutput::Create(r.track, r.settings))) << r.name;

    // In units of 1/600 s the range starts at 150 and ends at 150 + 180 = 330. A frame lasts 60
    // units, so frames 3, 4 and 5 start at 180, 240 and 300. Frame 2 starts at 120, before the
    // range, and is left out although it is still showing at 150.
    reader->timeRange = CMTimeRange{CMTimeMakeWithSeconds(0.25, 600), CMTimeMakeWithSeconds(0.3, 600)};
    auto output = AVAssetReaderTrackOutput::Create(&video[0], bgra);
    ASSERT_TRUE(reader->CanAddOutput(*output));
    reader->AddOutput(output);
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr); // not reading yet
    ASSERT_TRUE(reader->StartReading());
    // The same track and settings were accepted above; once reading has started, no output can be
    // added.
    EXPECT_FALSE(reader->CanAddOutput(*AVAssetReaderTrackOutput::Create(&video[0], bgra)));
    // Frames 3, 4 and 5 start inside [0.25, 0.55).
    for (int64_t n : {3, 4, 5})
    {
        CMSampleBuffer* sample = output->CopyNextSampleBuffer();
        ASSERT_NE(sample, nullptr) << n;
        EXPECT_EQ(sample->PresentationTimeStamp().value, n * 60) << n;
        EXPECT_EQ(sample->PresentationTimeStamp().timescale, 600);
        CVPixelBuffer* image = sample->ImageBuffer();
        ASSERT_EQ(image->Width(), 3u);
        // The row is reached through BytesPerRow because rows may be padded beyond width * 4.
        const uint8_t* px = image->Bytes() + image->BytesPerRow() + 2 * 4; // pixel (2, 1)
        const uint32_t want = VideoFramePixel(n, 2, 1);
        // The first byte is the lowest of the word. The last is cast before its shift, since a
        // value of 128 or more would otherwise move into the sign bit of an int.
        EXPECT_EQ(px[0] | (px[1] << 8) | (px[2] << 16) | (uint32_t(px[3]) << 24), want) << n;
        // A Copy call hands its caller a reference to release. The image belongs to the sample, so
        // px must not be read after this.
        CFRelease(sample);
    }
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr);
    // The null buffer alone does not show the end, as it was also returned before reading began;
    // the status tells the two apart.
    EXPECT_EQ(reader->Status(), kAVAssetReaderStatusCompleted);
    std::filesystem::remove(path);
}
} // namespace
