// The temporary render-texture pool: matching and reuse, camera-sized and refused requests, the
// placeholder formats and the sRGB rule, what reuse resets, ageing, release errors and ReleaseAll.
// Also the grab-pass cache's store.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/renderloops/GrabPassCache.h"
#include "engine/renderloops/RenderLoopHooks.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderTexturePoolBindings.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// The device's default formats differ from the base device's so that their resolution shows.
class PoolTestDevice : public GfxDeviceNull
{
public:
    // This value and the HDR one below are what placeholder formats 7 and 9 must resolve to: 7
    // becomes 4 and 9 becomes 2.
    int32_t GetDefaultRTFormat() const override { return 4; }
    int32_t GetDefaultHDRRTFormat() const override { return 2; }
    // Counts one call per surface before passing it on, so discarding a texture's colour and depth
    // adds at least 2.
    void DiscardContents(RenderSurface*& surface) override
    {
        ++discards;
        GfxDeviceNull::DiscardContents(surface);
    }
    int32_t discards = 0;
};

// The screen-size hook is a free function without state of its own, so the size it reports lives
// at file scope and SetUp resets it for each test.
int32_t s_ScreenWidth = 1280;
int32_t s_ScreenHeight = 720;
void TestScreenSize(int32_t& width, int32_t& height)
{
    width = s_ScreenWidth;
    height = s_ScreenHeight;
}

constexpr uint32_t kDeferred = kTempBufferDeferredCreation;
constexpr const char* kNotGotten =
    "Attempting to release RenderTexture that were not gotten as a temp buffer";

// Swaps in a test device, gamma colour space and a fixed 1280 x 720 screen, then creates the
// render manager and the pool. All of these are process-wide, so SetUp saves the earlier values
// and TearDown writes them back. Tests usually take textures through Get and drive ageing by
// calling ReleaseUnused themselves.
class RenderTexturePoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        // IsGfxDevice is asked first because there may be no device yet; null is then what
        // TearDown puts back.
        m_Previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        m_Linear = GetTexturesActiveColorSpaceLinear();
        SetTexturesActiveColorSpaceLinear(false);
        m_Services = GetCameraServices();
        GetCameraServices().getScreenSize = &TestScreenSize;
        s_ScreenWidth = 1280;
        s_ScreenHeight = 720;
        RenderManager::Create();
        CreateRenderTexturePool();
        m_Pool = GetRenderTexturePool();
    }
    void TearDown() override
    {
        // The pool goes first, while the device and the render manager are still there. This also
        // runs after tests that have already destroyed the pool, so a second call must do no harm.
        DestroyRenderTexturePool();
        if (m_Camera != nullptr)
            DestroyObject(m_Camera);
        RenderManager::Destroy();
        GetCameraServices() = m_Services;
        SetTexturesActiveColorSpaceLinear(m_Linear);
        SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_Caps;
    }

    void UseCamera()
    {
        m_Camera = CreateObjectOfClass<Camera>();
        ASSERT_NE(nullptr, m_Camera);
        // The manager stores the camera by instance ID, and requests with sizes below one depend
        // on this current camera.
        GetRenderManager()->SetCurrentCameraID(m_Camera->GetInstanceID());
    }

    // A 256 x 256 ARGB32 texture with a 24-bit depth buffer unless changed.
    RenderTexture* Get(int32_t width = 256, int32_t height = 256, uint32_t flags = 0,
                       int32_t antiAliasing = 1, int32_t format = 0, int32_t readWrite = 0, int32_t depth = 2)
    {
        // The argument order differs from the helper's: depth and format come before the flags
        // here, and anti-aliasing goes last.
        return m_Pool->GetTempBuffer(width, height, depth, format, flags, readWrite, 0, antiAliasing);
    }

    GraphicsCaps m_Caps;
    GfxDevice* m_Previous = nullptr;
    PoolTestDevice m_Device;
    bool m_Linear = false;
    CameraServices m_Services;
    Camera* m_Camera = nullptr;
    RenderTexturePool* m_Pool = nullptr;
};
} // namespace

TEST_F(RenderTexturePoolTest, EqualRequestsShareOnlyAfterAGiveBackAndTheOldestFreeOneComesFirst)
{
    RenderTexture* a = Get();
    RenderTexture* b = Get();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, m_Pool->GetTakenCount());

    const int32_t idA = a->GetInstanceID();
    // The order of these two releases is what the test turns on: a is given back first, so it must
    // be handed out first.
    m_Pool->ReleaseTempBuffer(a);
    m_Pool->ReleaseTempBuffer(b);
    RenderTexture* again = Get();
    EXPECT_EQ(idA, again->GetInstanceID());
    EXPECT_EQ(b, Get());
    // Four requests made only two textures, so the last two were served by reuse alone.
    EXPECT_EQ(2, m_Pool->GetCreatedCount());
    EXPECT_EQ(0u, m_Pool->GetFreeCount());
}

TEST_F(RenderTexturePoolTest, OnlyEqualDescriptionsMatchAndTheDeferredFlagIsNotPartOfTheKey)
{
    // In gamma space a plain request is already not sRGB, so the linear case below could not
    // differ from the base. Linear space makes the two descriptions unequal.
    SetTexturesActiveColorSpaceLinear(true);
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t antiAliasing;
        int32_t readWrite;
        bool reuses;
    };
    const Case cases[] = {
        {"same", 0, 1, 0, true},
        {"deferred creation", kDeferred, 1, 0, true},
        {"anti-aliasing", 0, 2, 0, false},
        {"linear, so not sRGB", 0, 1, kRenderTextureReadWriteLinear, false},
        {"depth-surface option", kTempBufferDepthSurfaceOption, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        RenderTexture* base = Get();
        ASSERT_NE(nullptr, base) << c.name;
        m_Pool->ReleaseTempBuffer(base);
        RenderTexture* other = Get(256, 256, c.flags, c.antiAliasing, 0, c.readWrite);
        ASSERT_NE(nullptr, other) << c.name;
        EXPECT_EQ(c.reuses, other == base) << c.name;
        m_Pool->ReleaseTempBuffer(other);
        // Empties the free list, so no texture from one case can match a request in the next.
        m_Pool->ReleaseUnused(0);
    }
}

TEST_F(RenderTexturePoolTest, SizesBelowOneComeFromTheCurrentCamera)
{
    EXPECT_EQ(nullptr, Get(0, 0)); // no current camera
    EXPECT_EQ(nullptr, Get(-2, -2));
    UseCamera();
    struct Case
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight; // 0: refused
    };
    // Zero means the full camera size and -n a division by n, so -2 gives 1280 / 2 = 640 and -4
    // gives 720 / 4 = 180. One size below one is enough to take both from the camera: 300 x 0
    // becomes 1280 x 720, and the 300 is ignored. INT_MIN is refused, as its negation does not fit
    // in 32 bits.
    const Case cases[] = {
        {0, 0, 1280, 720},  {-2, -2, 640, 360}, {-2, 0, 640, 720},   {300, 0, 1280, 720}, {0, -4, 1280, 180},
        {INT_MIN, 0, 0, 0}, {0, INT_MIN, 0, 0}, {-1280, -720, 1, 1}, {100, 50, 100, 50},
    };
    for (const Case& c : cases)
    {
        TempBufferDesc desc;
        const bool served = RenderTexturePool::ResolveDesc(c.width, c.height, 2, 0, 0, 0, 0, 1, desc);
        EXPECT_EQ(c.expectedHeight != 0, served) << c.width << "x" << c.height;
        // The description is compared only for served requests; a refused one promises nothing
        // about its contents.
        if (served)
        {
            EXPECT_EQ(c.expectedWidth, desc.width) << c.width << "x" << c.height;
            EXPECT_EQ(c.expectedHeight, desc.height) << c.width << "x" << c.height;
        }
    }
    RenderTexture* half = Get(-2, -2);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(640, half->GetDataWidth());
    EXPECT_EQ(360, half->GetDataHeight());
    // A cube never takes its size from the camera.
    EXPECT_EQ(nullptr, Get(0, 0, kTempBufferCube));
}

// The camera's depth texture has a 24-bit depth buffer; its depth-normals texture takes a 16-bit one when
// the player settings ask for it.
TEST_F(RenderTexturePoolTest, CameraDepthTexturesTakeTheirDepthBufferFromThePlayerSettings)
{
    UseCamera();
    // The hooks are process-wide, so they are copied before the install and put back at the end.
    const CameraRenderLoopHooks saved = GetCameraRenderLoopHooks();
    InstallRenderLoopHooks();
    Object* previous = GetManagerFromContext(kPlayerSettings);
    PlayerSettings* settings = CreateObjectOfClass<PlayerSettings>();
    SetManagerPtrInContext(kPlayerSettings, settings);
    // Depth format 2 is the 24-bit buffer and 1 the 16-bit one. Only the depth-normals texture
    // with the setting on gets 1; the plain depth texture stays at 2 either way.
    const struct
    {
        bool use16Bit, depthNormals;
        int32_t depthFormat;
    } cases[] = {{false, true, 2}, {true, true, 1}, {true, false, 2}, {false, false, 2}};
    for (const auto& c : cases)
    {
        settings->uiUse16BitDepthBuffer = c.use16Bit;
        RenderTexture* texture = GetCameraRenderLoopHooks().getDepthTexture(*m_Camera, c.depthNormals);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.depthFormat, texture->GetDepthFormat()) << c.use16Bit << " " << c.depthNormals;
        // The hook's texture comes from the pool, so each round gives it back there instead of
        // destroying it.
        m_Pool->ReleaseTempBuffer(texture);
    }
    // The earlier manager is restored before the settings object is deleted, so the context never
    // holds a dangling pointer.
    SetManagerPtrInContext(kPlayerSettings, previous);
    Object::DeleteInstance(settings);
    GetCameraRenderLoopHooks() = saved;
}

TEST_F(RenderTexturePoolTest, BadAntiAliasingAndCubesThatAreNotSquarePowersOfTwoAreRefusedSilently)
{
    struct Case
    {
        int32_t width, height;
        uint32_t flags;
        int32_t antiAliasing;
        bool served;
    };
    // Sample counts 1, 2, 4 and 8 pass, while 0, 3 and 16 do not. A cube of 256 x 128 fails for
    // not being square and one of 100 x 100 for not being a power of two; 100 x 60 is fine for a
    // flat texture.
    const Case cases[] = {
        {64, 64, 0, 1, true},
        {64, 64, 0, 2, true},
        {64, 64, 0, 4, true},
        {64, 64, 0, 8, true},
        {64, 64, 0, 3, false},
        {64, 64, 0, 16, false},
        {64, 64, 0, 0, false},
        {256, 256, kTempBufferCube, 1, true},
        {256, 128, kTempBufferCube, 1, false},
        {100, 100, kTempBufferCube, 1, false},
        {100, 60, 0, 1, true},
    };
    objects_test::LogCapture log;
    for (const Case& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height, c.flags, c.antiAliasing);
        EXPECT_EQ(c.served, texture != nullptr) << c.width << "x" << c.height << " aa " << c.antiAliasing;
        if (texture != nullptr && (c.flags & kTempBufferCube) != 0)
        {
            EXPECT_EQ(Texture::kTextureDimensionCube, texture->GetDimension());
        }
    }
    // A refusal shows only as a null result, so callers must check for it; nothing is logged.
    EXPECT_EQ(0u, log.Entries().size());
}

TEST_F(RenderTexturePoolTest, PlaceholderFormatsResolveThroughTheDeviceAndDecideSRGB)
{
    struct Case
    {
        int32_t format;
        bool linearSpace;
        int32_t readWrite;
        int32_t expectedFormat;
        bool expectedSRGB;
    };
    // The sRGB result is decided after the placeholder is resolved: 9 becomes 2, the device's HDR
    // default, and so is not sRGB even in linear space. Asking for 2 directly gives the same
    // answer, even with a read-write value of 2.
    const Case cases[] = {
        {7, false, 0, 4, false}, // the device's default format
        {9, false, 0, 2, false}, // its default HDR format
        {7, true, 0, 4, true},   // linear space: sRGB unless the default HDR format
        {9, true, 0, 2, false},  {2, true, 2, 2, false},
        {0, true, 0, 0, true},   {0, true, kRenderTextureReadWriteLinear, 0, false},
    };
    for (const Case& c : cases)
    {
        SetTexturesActiveColorSpaceLinear(c.linearSpace);
        TempBufferDesc desc;
        ASSERT_TRUE(RenderTexturePool::ResolveDesc(32, 32, 0, c.format, 0, c.readWrite, 0, 1, desc));
        EXPECT_EQ(c.expectedFormat, desc.colorFormat) << c.format;
        EXPECT_EQ(c.expectedSRGB, desc.sRGB) << c.format << " linear " << c.linearSpace;
    }
}

TEST_F(RenderTexturePoolTest, NewTexturesAreNamedHiddenAndDescribedAsAsked)
{
    // These two requests only advance the creation counter, so the next texture is number 3 in its
    // name.
    Get(64, 64);
    Get(128, 128);
    RenderTexture* third = Get(512, 512, kTempBufferDepthSurfaceOption, 4, 0, 0, 1);
    ASSERT_NE(nullptr, third);
    EXPECT_STREQ("TempBuffer 3 512x512", third->GetName());
    EXPECT_EQ(61u, third->GetHideFlags());
    EXPECT_EQ(512, third->GetDataWidth());
    EXPECT_EQ(4, third->GetAntiAliasing());
    EXPECT_EQ(1, third->GetDepthFormat());
    EXPECT_TRUE(third->GetDepthSurfaceOption());
    EXPECT_TRUE(third->IsCreated());
    // Deferred creation leaves the surfaces to the first use.
    EXPECT_FALSE(Get(32, 32, kDeferred)->IsCreated());
    EXPECT_EQ(4, m_Pool->GetCreatedCount());
}

TEST_F(RenderTexturePoolTest, ReuseResetsSamplingAndDiscardsOnlyForDeferredRequests)
{
    RenderTexture* texture = Get();
    ASSERT_TRUE(texture->IsCreated());
    // Each value differs from the one expected after reuse (filter 0 to 1, anisotropy 9 to 0, bias
    // 2.5 to 0, wrap 0 to 1), so a skipped reset can't go unnoticed. The negated texel height
    // below does the same for the flip.
    texture->GetSettings() = GLTextureSettings{0, 9, 2.5f, 0};
    texture->SetTexelSize(texture->GetTexelSizeX(), -texture->GetTexelSizeY());
    m_Pool->ReleaseTempBuffer(texture);

    // The same texture must come back, or the checks would look at a new one with default
    // settings.
    ASSERT_EQ(texture, Get());
    EXPECT_EQ(0, m_Device.discards);
    const GLTextureSettings& s = texture->GetSettings();
    EXPECT_EQ(1, s.m_FilterMode);
    EXPECT_EQ(0, s.m_Aniso);
    EXPECT_EQ(0.0f, s.m_MipBias);
    EXPECT_EQ(1, s.m_WrapMode);
    EXPECT_GT(texture->GetTexelSizeY(), 0.0f);
    EXPECT_FALSE(texture->GetDeferredCreationMark());

    m_Pool->ReleaseTempBuffer(texture);
    // The deferred flag isn't part of the match, so the same texture is found; the flag only adds
    // the discard and the mark, which an ordinary request leaves out.
    ASSERT_EQ(texture, Get(256, 256, kDeferred));
    EXPECT_GE(m_Device.discards, 2); // colour and depth
    EXPECT_TRUE(texture->GetDeferredCreationMark());
}

TEST_F(RenderTexturePoolTest, AFreeTextureLivesFifteenFramesAndDiesOnTheSixteenth)
{
    RenderTexture* texture = Get();
    const int32_t id = texture->GetInstanceID();
    // Every ReleaseUnused call advances the frame counter by one. These two run while the texture
    // is taken and must not count towards its age, which starts at the give-back.
    m_Pool->ReleaseUnused(15);
    m_Pool->ReleaseUnused(15);
    const int32_t given = m_Pool->GetFrameCounter();
    m_Pool->ReleaseTempBuffer(texture);
    // At an age of 15 frames the texture is still within the limit; only the call after the loop,
    // at 16, exceeds it.
    for (int32_t frame = given + 1; frame <= given + 15; ++frame)
    {
        m_Pool->ReleaseUnused(15);
        ASSERT_EQ(frame, m_Pool->GetFrameCounter());
        // The lookup goes by ID because the pointer would dangle once the pool destroys the
        // texture.
        ASSERT_NE(nullptr, Object::IDToPointer(id)) << "frame C+" << frame - given;
    }
    m_Pool->ReleaseUnused(15);
    EXPECT_EQ(given + 16, m_Pool->GetFrameCounter());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0u, m_Pool->GetFreeCount());
}

TEST_F(RenderTexturePoolTest, ReleaseUnusedWithZeroDestroysEveryFreeTextureButNoTakenOne)
{
    RenderTexture* taken = Get(64, 64);
    RenderTexture* a = Get();
    RenderTexture* b = Get(128, 128);
    const int32_t idA = a->GetInstanceID(), idB = b->GetInstanceID();
    m_Pool->ReleaseTempBuffer(a);
    m_Pool->ReleaseUnused(15);
    m_Pool->ReleaseTempBuffer(b); // given back in the same frame
    // With a limit of 0 even b goes, although its age is 0 frames, so zero means every free
    // texture and not just those older than the current frame.
    m_Pool->ReleaseUnused(0);
    EXPECT_EQ(nullptr, Object::IDToPointer(idA));
    EXPECT_EQ(nullptr, Object::IDToPointer(idB));
    EXPECT_EQ(0u, m_Pool->GetFreeCount());
    EXPECT_TRUE(m_Pool->IsTaken(taken->GetInstanceID()));
    EXPECT_NE(nullptr, Object::IDToPointer(taken->GetInstanceID()));
}

TEST_F(RenderTexturePoolTest, DestroyedFreeTexturesNeverMatchAndWaitToAgeOut)
{
    RenderTexture* texture = Get();
    m_Pool->ReleaseTempBuffer(texture);
    // The texture is destroyed behind the pool's back, so its free entry now names an object that
    // no longer exists. Matching has to skip it and create a second texture.
    DestroyObject(texture);
    RenderTexture* fresh = Get();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(2, m_Pool->GetCreatedCount());
    EXPECT_EQ(1u, m_Pool->GetFreeCount()); // the dead entry stays
    // Sixteen frames pass the limit of 15, the same limit as for a live texture.
    for (int i = 0; i < 16; ++i)
        m_Pool->ReleaseUnused(15);
    EXPECT_EQ(0u, m_Pool->GetFreeCount());
}

TEST_F(RenderTexturePoolTest, GivingBackTwiceOrAForeignTextureIsAnErrorThatChangesNothing)
{
    RenderTexture* texture = Get();
    RenderTexture* foreign = CreateObjectOfClass<RenderTexture>();
    objects_test::LogCapture log;
    m_Pool->ReleaseTempBuffer(nullptr);
    EXPECT_EQ(0u, log.Entries().size());
    m_Pool->ReleaseTempBuffer(texture);
    // The texture is already free, so this second give-back logs one error carrying its instance
    // ID and must not add a second free entry, which could hand one texture to two callers.
    m_Pool->ReleaseTempBuffer(texture);
    ASSERT_EQ(1u, log.CountExact(kNotGotten));
    EXPECT_EQ(texture->GetInstanceID(), log.Find(kNotGotten)->instanceID);
    EXPECT_EQ(1u, m_Pool->GetFreeCount());
    m_Pool->ReleaseTempBuffer(foreign);
    EXPECT_EQ(2u, log.CountExact(kNotGotten));
    EXPECT_EQ(1u, m_Pool->GetFreeCount());
    // The pool never took ownership of the foreign texture, so the test destroys it.
    DestroyObject(foreign);
}

TEST_F(RenderTexturePoolTest, ReleaseAllDestroysTakenAndFreeTextures)
{
    RenderTexture* taken = Get();
    RenderTexture* free = Get(64, 64);
    const int32_t idTaken = taken->GetInstanceID(), idFree = free->GetInstanceID();
    m_Pool->ReleaseTempBuffer(free);
    m_Pool->ReleaseAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(idTaken));
    EXPECT_EQ(nullptr, Object::IDToPointer(idFree));
    EXPECT_EQ(0u, m_Pool->GetTakenCount());
    EXPECT_EQ(0u, m_Pool->GetFreeCount());
    // Destroying the pool releases what it still holds.
    const int32_t idLast = Get()->GetInstanceID();
    // From here on m_Pool dangles; the pool may only be asked for through GetRenderTexturePool,
    // which returns null.
    DestroyRenderTexturePool();
    EXPECT_EQ(nullptr, GetRenderTexturePool());
    EXPECT_EQ(nullptr, Object::IDToPointer(idLast));
}

TEST_F(RenderTexturePoolTest, EntriesComeFromRegisteredBlockPoolsNamedMempoolalloc)
{
    RenderTexture* texture = Get();
    // Taking and giving back one texture makes both the taken map and the free list allocate a
    // node.
    m_Pool->ReleaseTempBuffer(texture);
    MemoryPool* listBlocks = RenderTexturePool::FreeList::allocator_type::BlockPool();
    MemoryPool* mapBlocks = RenderTexturePool::TakenMap::allocator_type::BlockPool();
    // The containers allocate their nodes through rebound allocators: one pool per node size.
    EXPECT_STREQ("mempoolalloc", listBlocks->GetName());
    EXPECT_EQ(32768, listBlocks->GetBubbleSize());
    EXPECT_STREQ("mempoolalloc", mapBlocks->GetName());
    EXPECT_GE(GetRegisteredMemoryPoolCount(), 2u);
}

TEST_F(RenderTexturePoolTest, PlayerCallsReleaseStaleAndAllFree)
{
    RenderTexture* texture = Get();
    const int32_t id = texture->GetInstanceID();
    m_Pool->ReleaseTempBuffer(texture);
    // Fifteen calls are still within the age limit; the call that frees all then destroys the
    // texture without waiting for the sixteenth.
    for (int i = 0; i < 15; ++i)
        ReleaseStaleTemporaryRenderTextures();
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    ReleaseAllFreeTemporaryRenderTextures();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    DestroyRenderTexturePool();
    ReleaseStaleTemporaryRenderTextures(); // no pool: nothing happens
    ReleaseAllFreeTemporaryRenderTextures();
}

TEST_F(RenderTexturePoolTest, ScriptRequestsMapDepthBitsAndAskForDeferredCreation)
{
    // Zero or fewer bits mean no depth buffer, 1 to 16 give format 1 and anything above gives
    // format 2, so 17 bits already get the larger one.
    const int32_t kBits[][2] = {{INT_MIN, 0}, {-1, 0}, {0, 0},  {1, 1},
                                {16, 1},      {17, 2}, {24, 2}, {INT_MAX, 2}};
    for (const auto& b : kBits)
        EXPECT_EQ(b[1], TemporaryDepthFormatFromBits(b[0])) << b[0];
    RenderTexture* texture = GetTemporaryRenderTexture(64, 64, 16, 0, 0, 1);
    ASSERT_NE(nullptr, texture);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(1, texture->GetDepthFormat());
    ReleaseTemporaryRenderTexture(texture);
    ReleaseTemporaryRenderTexture(nullptr);
    EXPECT_EQ(1u, m_Pool->GetFreeCount());
    // 8 bits map to format 1 just as 16 do, so the descriptions are equal and the free texture is
    // reused.
    EXPECT_EQ(texture, GetTemporaryRenderTexture(64, 64, 8, 0, 0, 1)); // same depth format
    DestroyRenderTexturePool();
    EXPECT_EQ(nullptr, GetTemporaryRenderTexture(64, 64, 16, 0, 0, 1));
}

TEST(GrabPassCache, NamesAndOwnership)
{
    EXPECT_EQ(FastPropertyName("_GrabTexture"), GrabPassCache::GetGrabPassTextureName(""));
    // A null name falls back to the default texture name, while a given name is used as it stands.
    EXPECT_EQ(FastPropertyName("_GrabTexture"), GrabPassCache::GetGrabPassTextureName(nullptr));
    EXPECT_EQ(FastPropertyName("_Behind"), GrabPassCache::GetGrabPassTextureName("_Behind"));

    GrabPassCache cache(kMemDefault);
    const FastPropertyName name("_Behind");
    EXPECT_FALSE(cache.Contains(name));
    ShaderPropertySheet* sheet = new ShaderPropertySheet();
    cache.Store(name, sheet);
    // The cache owns what it is given, so the caller must not keep using a sheet after storing it
    // under a name that is already held.
    cache.Store(name, new ShaderPropertySheet()); // the held sheet stays, the new one is freed
    EXPECT_EQ(sheet, cache.Find(name));
    EXPECT_EQ(1u, cache.GetCount());
}
