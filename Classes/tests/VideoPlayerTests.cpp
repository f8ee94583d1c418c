// The shell's video player on the headless back end with the main display's OpenGL ES context: readiness
// and its errors, the frame reader's refusals, the texture of the frame at the player's time, seeking, the
// audio volume and the audio route's un-pause.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/Torvo/CVTextureCache.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/Torvo/DisplaySurfaceMTL.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoView.h"
#include "Classes/VideoPlayback.h"
#include "Classes/VideoPlayer.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "platform/appkit/AudioSession.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"

namespace
{
class Recorder : public VideoPlayerDelegate
{
public:
    void onPlayerReady() override { log.push_back("ready"); }
    void onPlayerDidFinishPlayingVideo() override { log.push_back("finished"); }
    void onPlayerError(const VideoPlayerError* error) override
    {
        log.push_back(error != nullptr ? "error " + error->description : "error (text)");
    }
    std::vector<std::string> log;
};

// The RGBA pixels of a GL texture of the current context, rows as the texture stores them.
std::vector<uint8_t> ReadTexture(GLuint name, int width, int height)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return rgba;
}

// The RGBA pixels of a texture of the selected API.
std::vector<uint8_t> ReadApiTexture(uintptr_t texture, int width, int height)
{
    if (TorvoSelectedRenderingAPI() != apiMetal)
        return ReadTexture(GLuint(texture), width, height);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    mtl::Region all{mtl::Origin{}, mtl::Size{uint32_t(width), uint32_t(height), 1}};
    reinterpret_cast<mtl::Texture*>(texture)->getBytes(rgba.data(), size_t(width) * 4, all, 0);
    // The texture is BGRA.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

// Whether every pixel of the texture is frame n's synthesised pixel.
::testing::AssertionResult HoldsFrame(uintptr_t texture, int width, int height, int64_t n)
{
    if (texture == 0)
        return ::testing::AssertionFailure() << "no texture";
    const std::vector<uint8_t> rgba = ReadApiTexture(texture, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t bgra = ak::VideoFramePixel(n, uint32_t(x), uint32_t(y));
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const uint8_t want[4] = {uint8_t(bgra >> 16), uint8_t(bgra >> 8), uint8_t(bgra),
                                     uint8_t(bgra >> 24)};
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != want[3])
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << int(p[0]) << " " << int(p[1]) << " "
                       << int(p[2]) << " " << int(p[3]) << ", frame " << n << " has " << int(want[0]) << " "
                       << int(want[1]) << " " << int(want[2]) << " " << int(want[3]);
        }
    return ::testing::AssertionSuccess();
}

class VideoPlayerTest : public ::testing::Test
{
protected:
    virtual bool UseMetal() const { return false; }
    void SetUp() override
    {
        if (!gles::IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
        m_Opened = true;
        if (UseMetal())
        {
            mtl::InstallMetalFramework();
            ASSERT_TRUE(InitMetalClasses());
            mtl::AutoreleasePoolPush();
            SetPreferredGraphicsAPIOverride(16);
            m_SavedOS = GetOSVersionFlags();
            SetOSVersionFlagsForTests(ComputeOSVersionFlags("10.3"));
        }
        ak::Application::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::AVScripts::Reset();
        VideoPlayer::ResetAudioRouteChangedForTests();
        backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        backend->Activate();
        ResetTorvoAppControllerForTests();
        controller = std::make_shared<TorvoAppController>();
        controller->selectRenderingAPI();
        TorvoRenderingView::InitializeForAPI(TorvoSelectedRenderingAPI());
        window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{64, 48}});
        view = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, ak::Size{64, 48}}, 1.0);
        window->AddSubview(view);
        DisplayManager::Initialize();
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        ASSERT_NE(main, nullptr);
        main->createWithWindowAndView(window, view);
        main->initRendering();
        if (UseMetal())
        {
            ASSERT_EQ(TorvoSelectedRenderingAPI(), apiMetal);
            ASSERT_NE(GetMetalDevice(), nullptr);
        }
        else
        {
            ASSERT_NE(MainDisplayContextGLES(), nullptr);
            gles::EAGLContext::SetCurrentContext(MainDisplayContextGLES());
        }
        std::ofstream(m_Movie) << "movie";
        url = "file://" + m_Movie;
    }
    void TearDown() override
    {
        if (!m_Opened)
            return;
        player.reset();
        StopAllMoviesIOS();
        DisplayManager::Destroy();
        view.reset();
        window.reset();
        controller.reset();
        gles::EAGLContext::SetCurrentContext(nullptr);
        ResetTorvoAppControllerForTests();
        if (UseMetal())
        {
            SetPreferredGraphicsAPIOverride(0);
            SetOSVersionFlagsForTests(m_SavedOS);
            mtl::AutoreleasePoolPop();
            mtl::FlushLayerThread();
            ak::UninstallAllFrameworks();
            TorvoRenderingView::InitializeForAPI(apiOpenGLES3);
        }
        ak::AVScripts::Reset();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
    }
    void Run(double seconds)
    {
        backend->AdvanceTime(seconds);
        backend->Turn();
    }
    // A player of the URL's script, loaded and run until its loads and status have come in.
    void Load(const std::string& movie, const ak::AVItemScript& script)
    {
        ak::AVScripts::Set(movie, script);
        player = std::make_unique<VideoPlayer>();
        player->delegate = &recorder;
        ASSERT_TRUE(player->loadVideo(movie));
        for (int i = 0; i < 4; ++i)
            Run(0);
    }
    static ak::AVItemScript Video(int width, int height, double fps, double duration)
    {
        ak::AVItemScript s;
        s.videoWidth = width;
        s.videoHeight = height;
        s.frameRate = fps;
        s.duration = duration;
        return s;
    }

    bool m_Opened = false;
    OSVersionFlags m_SavedOS;
    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<TorvoAppController> controller;
    std::shared_ptr<ak::Window> window;
    std::shared_ptr<TorvoView> view;
    std::unique_ptr<VideoPlayer> player;
    Recorder recorder;
    ak::testing::ScopedTempFolder m_Folder{"video_player"};
    std::string m_Movie = m_Folder.Path() + "/intro.mp4";
    std::string url;
};

TEST_F(VideoPlayerTest, ReadinessNeedsTheItemAndTheAssetAndFailuresReachTheDelegate)
{
    ak::AVItemScript noKeys = Video(4, 4, 10, 1);
    noKeys.tracksLoad = false;
    ak::AVItemScript unplayable = Video(4, 4, 10, 1);
    unplayable.playable = false;
    ak::AVItemScript itemFails = Video(4, 4, 10, 1);
    itemFails.ready = false;
    itemFails.error = "Cannot Open";
    const struct
    {
        const char* name;
        ak::AVItemScript script;
        std::vector<std::string> log;
        const char* printed;
    } cases[] = {
        {"ready", Video(16, 8, 10, 2.5), {"ready"}, ""},
        {"keys fail",
         noKeys,
         {"error The file could not be opened"},
         "[prepareAsset]Error: The file could not be opened\n"},
        {"not playable", unplayable, {"error (text)"}, "[prepareAsset]Error: Item cannot be played\n"},
        {"item fails", itemFails, {"error Cannot Open"}, "[prepareAsset]Error: Cannot Open\n"},
    };
    for (const auto& c : cases)
    {
        recorder.log.clear();
        ::testing::internal::CaptureStdout();
        Load(url, c.script);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(recorder.log, c.log) << c.name;
        EXPECT_EQ(printed.substr(0, std::string(c.printed).size()), c.printed) << c.name;
        EXPECT_EQ(player->readyToPlay(), c.log.front() == "ready") << c.name;
    }
    // The last ready player's facts: size of the first video track, the duration; unloading empties it.
    Load(url, Video(16, 8, 10, 2.5));
    EXPECT_EQ(player->videoSize(), (ak::Size{16, 8}));
    EXPECT_DOUBLE_EQ(player->durationSeconds(), 2.5);
    player->unloadPlayer();
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_EQ(player->videoSize(), ak::Size{});
    EXPECT_EQ(player->durationSeconds(), 0);
    EXPECT_EQ(player->avPlayer(), nullptr);
}

TEST_F(VideoPlayerTest, TheFrameReaderRefusesWhatItCannotDecode)
{
    ak::AVItemScript noVideo = Video(0, 0, 10, 1);
    ak::AVItemScript noStart = Video(4, 4, 10, 1);
    noStart.readerStarts = false;
    const struct
    {
        const char* name;
        std::string movie;
        ak::AVItemScript script;
        const char* printed;
    } cases[] = {
        {"remote", "http://example.com/intro.mp4", Video(4, 4, 10, 1),
         "[prepareReader]Error: non-file url. no video to texture.\n"},
        {"no video track", url, noVideo, "[prepareReader]Error: canAddOutput returned false\n"},
        {"reading does not start", url, noStart, "[prepareReader]Error: Cannot Decode\n"},
    };
    for (const auto& c : cases)
    {
        Load(c.movie, c.script);
        ASSERT_TRUE(player->readyToPlay()) << c.name;
        recorder.log.clear();
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(player->playToTexture()) << c.name;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.substr(0, std::string(c.printed).size()), c.printed) << c.name;
        EXPECT_EQ(recorder.log.size(), 1u) << c.name;
        EXPECT_EQ(player->curFrameTexture(), 0u) << c.name;
        // What cannot play to a texture still plays to a view.
        VideoPlayerView target(ak::Rect{ak::Point{}, ak::Size{10, 10}});
        EXPECT_TRUE(player->playToView(&target)) << c.name;
        EXPECT_EQ(target.player(), player->avPlayer()) << c.name;
        EXPECT_TRUE(player->isPlaying()) << c.name;
    }
    // Nothing plays before the player is ready.
    player = std::make_unique<VideoPlayer>();
    EXPECT_FALSE(player->playToTexture());
    EXPECT_FALSE(player->playVideoPlayer());
    EXPECT_FALSE(player->setAudioVolume(0.5f));
}

TEST_F(VideoPlayerTest, TheTextureHoldsTheFirstFrameAfterThePlayersTimeAndStaysWhileTimeStands)
{
    Load(url, Video(8, 4, 10, 1));
    ASSERT_TRUE(player->playToTexture());
    // No time has passed since play: no frame yet.
    EXPECT_EQ(player->curFrameTexture(), 0u);

    // At 0.3 s the reader has passed frames 0 to 3 (0 to 0.3 s: a frame of the time itself counts as
    // passed) and holds frame 4 (0.4 s).
    Run(0.3);
    const uintptr_t t = player->curFrameTexture();
    EXPECT_TRUE(HoldsFrame(t, 8, 4, 4));
    EXPECT_EQ(player->videoSize(), (ak::Size{8, 4}));
    // The same time again, and a time before the held frame's: the same texture, no frame read.
    EXPECT_EQ(player->curFrameTexture(), t);
    Run(0.04);
    EXPECT_EQ(player->curFrameTexture(), t);
    EXPECT_TRUE(HoldsFrame(t, 8, 4, 4));
    // At the held frame's time the next frame is read: frame 5.
    Run(0.06);
    EXPECT_TRUE(HoldsFrame(player->curFrameTexture(), 8, 4, 5));
    // A jump reads every frame up to the first after the time (0.72 s: frame 8).
    Run(0.32);
    EXPECT_TRUE(HoldsFrame(player->curFrameTexture(), 8, 4, 8));
    // Past the last frame the reader runs dry: no texture.
    Run(0.5);
    EXPECT_EQ(player->curFrameTexture(), 0u);
}

TEST_F(VideoPlayerTest, SeekingTakesWholeSecondsAndSetsBothFrameTimes)
{
    Load(url, Video(4, 4, 10, 5));
    ASSERT_TRUE(player->playVideoPlayer());
    const struct
    {
        float seconds;
        double at;
    } cases[] = {{2.7f, 2.0}, {0.9f, 0.0}, {4.0f, 4.0}, {9.5f, 5.0}};
    for (const auto& c : cases)
    {
        player->seekTo(c.seconds);
        EXPECT_DOUBLE_EQ(player->avPlayer()->CurrentTime(), c.at) << c.seconds;
    }
    Run(0.5);
    player->rewind();
    EXPECT_DOUBLE_EQ(player->avPlayer()->CurrentTime(), 0.0);
}

TEST_F(VideoPlayerTest, TheVolumeReachesEveryAudioTrackAndARouteChangeUndoesAPause)
{
    ak::AVItemScript script = Video(4, 4, 10, 3);
    script.audioTracks = 2;
    Load(url, script);
    ASSERT_TRUE(player->setAudioVolume(0.25f));
    const auto& mix = player->avPlayer()->CurrentItem()->audioMix;
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].trackID, 2); // track 1 is the video track
    EXPECT_EQ(mix[1].trackID, 3);
    EXPECT_EQ(mix[1].volume, 0.25f);

    ASSERT_TRUE(player->playToTexture());
    Run(0.2);
    player->curFrameTexture();
    // Without a route change a pause holds.
    player->pause();
    Run(0.1);
    player->curFrameTexture();
    EXPECT_FALSE(player->isPlaying());
    // After one the next texture update plays again, and keeps doing so.
    ak::AudioSession::Shared().PostRouteChange();
    EXPECT_TRUE(VideoPlayer::AudioRouteChanged());
    player->curFrameTexture();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    player->curFrameTexture();
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, AMovieThatEndsTellsTheDelegate)
{
    Load(url, Video(4, 4, 10, 0.5));
    ASSERT_TRUE(player->playVideoPlayer());
    recorder.log.clear();
    Run(0.6);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"finished"}));
    EXPECT_FALSE(player->isPlaying());
}
class VideoTextureMetalTest : public VideoPlayerTest
{
protected:
    bool UseMetal() const override { return true; }
};

// A movie decoded through the shell's entry points into textures of the main display's API: each texture
// holds one whole synthesised frame, the frames advance with the movie's time, and a stopped movie has no
// texture. Run on OpenGL ES and on Metal.
void CheckMovieTexturePlays(ak::HeadlessBackend& backend, const std::string& url)
{
    ak::AVItemScript script;
    script.videoWidth = 6;
    script.videoHeight = 3;
    script.frameRate = 20;
    script.duration = 3;
    ak::AVScripts::Set(url, script);
    EXPECT_EQ(StartMovieTextureIOS("http://example.com/clip.mp4"), 0);
    const int32_t handle = StartMovieTextureIOS(url.c_str());
    ASSERT_GT(handle, 0);
    for (int i = 0; i < 4; ++i)
    {
        backend.AdvanceTime(0);
        backend.Turn();
    }
    ASSERT_TRUE(IsMovieTexturePlayingIOS(handle));
    // Each step a tenth of a second (two frames): at 0.1 n s the texture holds frame 2 n + 1.
    for (int step = 1; step <= 4; ++step)
    {
        backend.AdvanceTime(0.1);
        backend.Turn();
        int32_t w = 0, h = 0;
        const uintptr_t texture = MovieTextureIOS(handle, &w, &h);
        ASSERT_EQ(w, 6);
        ASSERT_EQ(h, 3);
        EXPECT_TRUE(HoldsFrame(texture, 6, 3, 2 * step + 1)) << step;
    }
    StopMovieTextureIOS(handle);
    EXPECT_EQ(MovieTextureIOS(handle), 0u);
    EXPECT_FALSE(IsMovieTexturePlayingIOS(handle));
}

TEST_F(VideoPlayerTest, AMovieTextureOfTheShellHoldsTheMoviesFramesAsTheyPlay)
{
    CheckMovieTexturePlays(*backend, url);
}

TEST_F(VideoTextureMetalTest, AMovieTextureOfTheShellHoldsTheMoviesFramesAsTheyPlay)
{
    CheckMovieTexturePlays(*backend, url);
}
// A surface asked for the CoreVideo cache renders into a pixel buffer: its target is the texture over a
// buffer of the target's size, what is drawn into the target shows in the buffer without a copy, and a
// rebuild without the cache releases all three.
void CheckPixelBufferTarget(DisplayConnection& main)
{
    RenderingSurfaceParams p;
    p.useCVTextureCache = 1;
    main.recreateSurface(p);
    TorvoDisplaySurfaceBase* s = main.surface();
    ASSERT_NE(s->cvTextureCache, nullptr);
    ASSERT_NE(s->cvTextureCacheTexture, nullptr);
    auto* buffer = static_cast<ak::CVPixelBuffer*>(s->cvPixelBuffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Width(), s->targetWidth);
    EXPECT_EQ(buffer->Height(), s->targetHeight);
    EXPECT_TRUE(buffer->IsIOSurfaceBacked());
    auto* cvTexture = static_cast<ak::CFType*>(s->cvTextureCacheTexture);
    if (s->api == apiMetal)
    {
        TorvoDisplaySurfaceMTL* m = main.surfaceMTL();
        ASSERT_EQ(m->targetColorRT.Get(), GetMetalTextureFromCVTextureCache(cvTexture));
        mtl::Ref<mtl::RenderPassDescriptor> pass =
            mtl::Ref<mtl::RenderPassDescriptor>::Adopt(new mtl::RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(m->targetColorRT.Get());
        pass->colorAttachment(0)->setLoadAction(mtl::kLoadActionClear);
        pass->colorAttachment(0)->setStoreAction(mtl::kStoreActionStore);
        pass->colorAttachment(0)->setClearColor(mtl::ClearColor{0, 0, 1, 1});
        mtl::CommandBuffer* commands = m->commandQueue->commandBuffer();
        commands->renderCommandEncoderWithDescriptor(pass.Get())->endEncoding();
        commands->commit();
    }
    else
    {
        TorvoDisplaySurfaceGLES* g = main.surfaceGLES();
        ASSERT_EQ(g->targetColorRT, GetGLTextureFromCVTextureCache(cvTexture));
        ASSERT_NE(g->targetFB, 0u);
        glBindFramebuffer(GL_FRAMEBUFFER, g->targetFB);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    buffer->LockBaseAddress(ak::kCVPixelBufferLock_ReadOnly);
    const uint8_t* px = buffer->BaseAddress();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{255, 0, 0, 255})); // BGRA blue
    buffer->UnlockBaseAddress(ak::kCVPixelBufferLock_ReadOnly);

    main.recreateSurface(RenderingSurfaceParams());
    EXPECT_EQ(s->cvTextureCache, nullptr);
    EXPECT_EQ(s->cvTextureCacheTexture, nullptr);
    EXPECT_EQ(s->cvPixelBuffer, nullptr);
}

TEST_F(VideoPlayerTest, ASurfaceAskedForTheCoreVideoCacheRendersIntoAPixelBuffer)
{
    CheckPixelBufferTarget(*DisplayManager::Instance().mainDisplay());
}

TEST_F(VideoTextureMetalTest, ASurfaceAskedForTheCoreVideoCacheRendersIntoAPixelBuffer)
{
    CheckPixelBufferTarget(*DisplayManager::Instance().mainDisplay());
}

// Without a main display there is no context for a cache: the error is printed and the target falls back
// to a plain texture.
TEST_F(VideoPlayerTest, WithoutAMainDisplayTheCacheFailsAndTheTargetIsAPlainTexture)
{
    auto otherWindow = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{32, 32}});
    auto otherView = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, ak::Size{32, 32}}, 1.0);
    otherWindow->AddSubview(otherView);
    DisplayConnection other(ak::Screen::Main());
    other.createWithWindowAndView(otherWindow, otherView);
    other.initRendering();
    gles::EAGLContext::SetCurrentContext(other.surfaceGLES()->context.get());
    DisplayManager::Destroy();
    RenderingSurfaceParams p;
    p.useCVTextureCache = 1;
    ::testing::internal::CaptureStdout();
    other.recreateSurface(p);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661\n");
    TorvoDisplaySurfaceGLES* s = other.surfaceGLES();
    EXPECT_EQ(s->cvTextureCache, nullptr);
    EXPECT_EQ(s->cvPixelBuffer, nullptr);
    EXPECT_NE(s->targetColorRT, 0u);
    EXPECT_TRUE(glIsTexture(s->targetColorRT));
}
} // namespace
