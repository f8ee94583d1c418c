// RenderTexture on a device that records its surfaces: defaults and the description setters, creation with
// its size halving, sample choice, depth defaults and refusals, memory accounting, the surface map and the
// live list, the awake rules and the stored record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Runs RenderTexture against a null graphics device that notes each surface, grab and resolve it
// is asked for, so the tests can check device traffic as well as the texture's own getters. The
// fixture installs that device, and tests build their textures through its Make, then change the
// description, call Create and compare the recorded vectors, the log and the static lookups.
// Graphics caps are global state that several tests narrow before calling Create, so the fixture
// saves them first and puts them back afterwards. The recorded vectors grow for a whole test, so a
// test clears them just before the step it wants to measure.
class SurfaceRecordingDevice : public pixels_test::RecordingTextureDevice
{
public:
    struct Surface
    {
        // Zero when the surface was requested without a texture behind it, which is how the tests
        // tell a bare surface from one that can be sampled.
        uint32_t texture;
        int32_t width, height, samples, format;
        uint32_t flags;
        // True for entries from the colour call and false for the depth call; both kinds share one
        // vector, so their indices give the order of creation across the two.
        bool color;
    };
    RenderSurface* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                            int32_t depth, int32_t dimension, int32_t format,
                                            uint32_t flags) override
    {
        // Recorded before forwarding, so the entry holds the arguments exactly as RenderTexture
        // passed them.
        created.push_back({texture.m_ID, width, height, samples, format, flags, true});
        return GfxDeviceNull::CreateRenderColorSurface(texture, width, height, samples, depth, dimension,
                                                       format, flags);
    }
    RenderSurface* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                            int32_t dimension, int32_t depthFormat, uint32_t flags) override
    {
        created.push_back({texture.m_ID, width, height, samples, depthFormat, flags, false});
        return GfxDeviceNull::CreateRenderDepthSurface(texture, width, height, samples, dimension,
                                                       depthFormat, flags);
    }
    bool IsRenderTargetSizeSupported(int32_t a, int32_t b) const override
    {
        // Can only make the answer stricter: with refuseAll off, the null device's own size rule
        // still applies.
        return !refuseAll && GfxDeviceNull::IsRenderTargetSizeSupported(a, b);
    }
    struct Grab
    {
        RenderSurface *color, *depth;
        int32_t x, y, width, height;
    };
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override
    {
        // Only recorded, with no call to a base class, so no pixels move and no counter changes
        // here.
        grabs.push_back({color, depth, x, y, width, height});
    }
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override
    {
        resolves.push_back({source, destination});
    }
    std::vector<Grab> grabs;
    std::vector<std::pair<RenderSurface*, RenderSurface*>> resolves;
    std::vector<Surface> created;
    bool refuseAll = false;
};

class RenderTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A full copy, because tests write straight into the global caps and a leftover limit
        // would change the results of later tests.
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The textures go while the recording device is still installed, since destroying one may
        // have to give surfaces back to it. Only after that is the device detached and the caps
        // restored.
        for (Object* o : m_Objects)
            DestroyObject(o);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // Takes a texture through creation, Reset and AfterLoad, the order every test relies on for
    // its defaults. The fixture keeps the pointer and destroys it in TearDown, so a test must not
    // destroy it itself. The result has no device surfaces until Create is called.
    RenderTexture* Make()
    {
        RenderTexture* t = CreateObjectOfClass<RenderTexture>();
        t->Reset();
        t->AfterLoad(0);
        m_Objects.push_back(t);
        return t;
    }
    SurfaceRecordingDevice m_Device;
    GraphicsCaps m_Caps;
    std::vector<Object*> m_Objects;
};

TEST_F(RenderTextures, DefaultsAndSetters)
{
    RenderTexture* t = Make();
    EXPECT_EQ(t->GetDataWidth(), 256);
    EXPECT_EQ(t->GetDataHeight(), 256);
    EXPECT_EQ(t->GetDepthFormat(), 2);
    EXPECT_EQ(t->GetAntiAliasing(), 1);
    EXPECT_EQ(t->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(t->GetDimension(), 2);
    // Counts are cumulative from here to the end of the test, which is why two refused values in a
    // row are expected to give 2 and not 1 each.
    objects_test::LogCapture log;
    t->SetAntiAliasing(3);
    EXPECT_EQ(log.CountExact("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1u);
    // The values just outside both ends of the accepted range 0 to 2.
    t->SetDepthFormat(-1);
    t->SetDepthFormat(3);
    EXPECT_EQ(log.CountExact("Invalid DepthBufferFormat!"), 2u);
    t->SetColorFormat(23);
    t->SetColorFormat(-2);
    EXPECT_EQ(log.CountExact("Invalid RenderTextureFormat!"), 2u);
    t->SetDimension(1);
    EXPECT_EQ(log.CountExact(
                  "Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray are supported)"),
              1u);
    ASSERT_TRUE(t->Create());
    EXPECT_TRUE(t->IsCreated());
    EXPECT_TRUE(t->Create()); // idempotent
    // 256 is already the width, yet the message is still expected: the width setter objects to any
    // call after creation, whereas the anti-aliasing setter below objects only to a real change.
    t->SetWidth(256);
    EXPECT_EQ(log.CountExact("Setting width of already created render texture is not supported!"), 1u);
    t->SetAntiAliasing(4);
    EXPECT_EQ(log.CountExact("Setting anti-aliasing of already created render texture is not supported!"),
              1u);
    t->SetAntiAliasing(1); // the same value is not a change
    EXPECT_EQ(log.CountExact("Setting anti-aliasing of already created render texture is not supported!"),
              1u);
    t->SetColorFormat(0);
    EXPECT_EQ(log.CountExact("Setting color format of already created render texture is not supported!"), 1u);
    // The refused 4 must not have been stored along with the message.
    EXPECT_EQ(t->GetAntiAliasing(), 1);
    t->Release();
    EXPECT_FALSE(t->IsCreated());
    // Release lifts the lock on the description, so the same setter now takes effect.
    t->SetWidth(128);
    EXPECT_EQ(t->GetDataWidth(), 128);
}

TEST_F(RenderTextures, CreationHalvesRefusesAndPicksSamples)
{
    GetGraphicsCaps().maxRenderBufferSize = 2048;
    RenderTexture* big = Make();
    // One halving brings 4096 down to the limit of 2048, and the reduced size is written back to
    // the texture's own width and height.
    big->SetWidth(4096);
    big->SetHeight(4096);
    ASSERT_TRUE(big->Create());
    EXPECT_EQ(big->GetDataWidth(), 2048);
    EXPECT_EQ(big->GetDataHeight(), 2048);
    objects_test::LogCapture log;
    RenderTexture* odd = Make();
    // Also above the limit of 2048, but here the expected outcome is a refusal, although half of
    // 3000 would be 1500 and fit.
    odd->SetWidth(3000);
    odd->SetHeight(3000);
    EXPECT_FALSE(odd->Create());
    EXPECT_EQ(log.CountExact("RenderTexture.Create failed: requested size is too large."), 1u);
    // A device that refuses every size: the halving stops at 4 x 4 and fails.
    m_Device.refuseAll = true;
    // Starts at the default 256 x 256, so six halvings (128, 64, 32, 16, 8, 4) reach the stopping
    // size.
    RenderTexture* refused = Make();
    EXPECT_FALSE(refused->Create());
    // The total of 2 includes the message already logged for the 3000 x 3000 texture.
    EXPECT_EQ(log.CountExact("RenderTexture.Create failed: requested size is too large."), 2u);
    // A failed Create does not restore the requested size; the texture stays at the last size
    // tried.
    EXPECT_EQ(refused->GetDataWidth(), 4);
    EXPECT_FALSE(refused->IsCreated());
    m_Device.refuseAll = false;
    // A limit below 4 is reported with its own message, which quotes the limit, instead of the one
    // about the requested size.
    GetGraphicsCaps().maxRenderBufferSize = 2;
    EXPECT_FALSE(refused->Create());
    EXPECT_EQ(log.CountExact("RenderTexture.Create failed: maxRenderTextureSize(2) is too small"), 1u);
    // Raised again so that the failures that follow come from the description itself and not from
    // the limit.
    GetGraphicsCaps().maxRenderBufferSize = 4096;
    RenderTexture* zero = Make();
    zero->SetWidth(0);
    EXPECT_FALSE(zero->Create());
    EXPECT_EQ(log.CountExact("RenderTexture.Create failed: width & height must be larger than 0"), 1u);
    RenderTexture* cube = Make();
    cube->SetDimension(4);
    // The height stays 256, so this breaks both halves of the rule: 100 is no power of two and
    // does not match the height.
    cube->SetWidth(100);
    EXPECT_FALSE(cube->Create());
    EXPECT_EQ(log.CountExact(
                  "RenderTexture.Create failed: cube maps must be power of two and width must match height"),
              1u);
    // Bit n of the mask stands for colour format n, so clearing bit 11 withdraws just the format
    // requested below.
    GetGraphicsCaps().renderTextureFormatMask &= ~(1u << 11);
    RenderTexture* unsupported = Make();
    unsupported->SetColorFormat(11);
    EXPECT_FALSE(unsupported->Create());
    EXPECT_EQ(log.CountExact("RenderTexture.Create failed: format unsupported - 11."), 1u);

    // Samples: 8 asked, colour allows up to 4, depth 2 and 4: 4 samples, with a resolve surface.
    GetGraphicsCaps().colorSampleMask = (1u << 1) | (1u << 2) | (1u << 4);
    GetGraphicsCaps().depthSampleMask = (1u << 1) | (1u << 2) | (1u << 4);
    RenderTexture* aa = Make();
    aa->SetAntiAliasing(8);
    // Drops the surfaces of the textures created earlier in this test, so the indices below start
    // at this one.
    m_Device.created.clear();
    ASSERT_TRUE(aa->Create());
    EXPECT_EQ(aa->GetSamples(), 4);
    ASSERT_NE(aa->GetResolveSurface(), nullptr);
    // Fatal on mismatch, because the lines below index into the vector.
    ASSERT_EQ(m_Device.created.size(), 3u);
    EXPECT_EQ(m_Device.created[0].texture, 0u); // the multisampled colour has no texture
    // The texture ID belongs to the single-sample surface, the one that can be read after a
    // resolve.
    EXPECT_EQ(m_Device.created[1].texture, aa->GetTextureID().m_ID);
    EXPECT_EQ(m_Device.created[1].samples, 1);
    // The resolve surface is registered in the surface map too, so a lookup by it finds the owning
    // texture.
    EXPECT_EQ(RenderTexture::FindBySurface(aa->GetResolveSurface()), aa);
}

// Leaving an anti-aliased target resolves its colour into its resolve surface once; call flag 32 skips
// that; a target that stays bound is resolved only with call flag 2.
TEST_F(RenderTextures, LeavingAnAntiAliasedTargetResolvesIt)
{
    // Both masks must offer 4 samples; otherwise Create would settle for fewer and there might be
    // no resolve surface to test.
    GetGraphicsCaps().colorSampleMask = (1u << 1) | (1u << 4);
    GetGraphicsCaps().depthSampleMask = (1u << 1) | (1u << 4);
    RenderTexture* aa = Make();
    aa->SetAntiAliasing(4);
    ASSERT_TRUE(aa->Create());
    ASSERT_NE(nullptr, aa->GetResolveSurface());
    RenderTexture* plain = Make();
    ASSERT_TRUE(plain->Create());
    // The expected source and destination. Taking them once is enough, since nothing in the loop
    // releases or recreates the target.
    const std::pair<RenderSurface*, RenderSurface*> resolve{aa->GetColorSurface(), aa->GetResolveSurface()};
    struct Case
    {
        RenderTexture* next;
        uint32_t flags;
        // How many resolves the second SetActive call must cause.
        size_t resolves;
    };
    const Case cases[] = {
        {plain, 0, 1},   // left: resolved once
        {nullptr, 0, 1}, // left for the back buffer
        {plain, 32, 0},  // left without the resolve
        {aa, 0, 0},      // stays bound
        {aa, 2, 1},      // stays, resolve asked for
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        ASSERT_TRUE(RenderTexture::SetActive(aa));
        // Cleared after binding, so only what happens on the switch away, or on the rebind, is
        // counted.
        m_Device.resolves.clear();
        RenderTexture::SetActive(c.next, 0, -1, 0, c.flags);
        ASSERT_EQ(c.resolves, m_Device.resolves.size());
        if (c.resolves == 1) {
            EXPECT_EQ(resolve, m_Device.resolves[0]);
        }
        // Unbinds with flag 32 so that this cleanup adds no resolve. It also means each case
        // starts from the back buffer, and no texture is still active when the fixture destroys
        // them.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 32);
    }
}

TEST_F(RenderTextures, DepthTargetsExposureAndAccounting)
{
    objects_test::LogCapture log;
    RenderTexture* depth = Make();
    // Colour format 1 makes this a depth target, which cannot work with depth format 0, so Create
    // is expected to raise it to 1 and log the change.
    depth->SetColorFormat(1);
    depth->SetDepthFormat(0);
    m_Device.created.clear();
    ASSERT_TRUE(depth->Create());
    EXPECT_EQ(log.Count("Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
                        "bit depth buffer."),
              1u);
    EXPECT_EQ(depth->GetDepthFormat(), 1);
    ASSERT_EQ(m_Device.created.size(), 2u);
    // For a depth target the roles swap: the first surface has no texture, and the texture ID goes
    // to the second.
    EXPECT_EQ(m_Device.created[0].texture, 0u);
    EXPECT_EQ(m_Device.created[1].texture, depth->GetTextureID().m_ID);

    // A plain target with a depth buffer exposes it under the secondary ID.
    const int64_t before = RenderTexture::GetAccountedBytes();
    RenderTexture* t = Make();
    t->SetAntiAliasing(2);
    // 256 x 256 is 65536 pixels, so 1048576 bytes is 16 per pixel at 2 samples. The size follows
    // from the description alone, as nothing has been created yet.
    EXPECT_EQ(t->GetRenderTextureMemorySize(), 1048576);
    t->SetAntiAliasing(1);
    ASSERT_TRUE(t->Create());
    EXPECT_TRUE(t->IsDepthExposed());
    // Both IDs must lead back to the same object.
    EXPECT_EQ(FindTextureByID(t->GetSecondaryTextureID()), t);
    EXPECT_EQ(FindTextureByID(t->GetTextureID()), t);
    // Back at one sample the cost is 8 bytes per pixel: 65536 * 8 = 524288, half of the 2-sample
    // figure.
    EXPECT_EQ(RenderTexture::GetAccountedBytes() - before, 524288);
    EXPECT_EQ(RenderTexture::FindBySurface(t->GetColorSurface()), t);
    EXPECT_EQ(RenderTexture::FindBySurface(t->GetDepthSurface()), t);
    EXPECT_EQ(0u, t->GetDepthSurface()->flags & kSurfaceCreateNeverUsed);
    // Without a depth buffer and not exposed, the depth surface is marked as never used.
    RenderTexture* bare = Make();
    bare->SetDepthFormat(0);
    ASSERT_TRUE(bare->Create());
    EXPECT_NE(0u, bare->GetDepthSurface()->flags & kSurfaceCreateNeverUsed);
    EXPECT_EQ(0u, depth->GetDepthSurface()->flags & kSurfaceCreateNeverUsed)
        << "a depth target has its buffer";
    // Kept only as a key for the lookup after the release; the test must not dereference it then.
    RenderSurface* color = t->GetColorSurface();
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(t->IsCreated());
    EXPECT_FALSE(depth->IsCreated());
    EXPECT_EQ(RenderTexture::FindBySurface(color), nullptr);
    // The bytes of t and bare were added after the starting figure and have now gone again, so
    // they cancel out. Only the depth target, which that figure included, remains to be
    // subtracted.
    EXPECT_EQ(RenderTexture::GetAccountedBytes(), before - depth->GetRenderTextureMemorySize());
}

TEST_F(RenderTextures, AwakeRulesAndTheStoredRecord)
{
    RenderTexture* t = Make();
    // These values differ from the defaults of 256 x 256 and 1 sample, so the read-back below
    // cannot pass on defaults alone.
    t->SetWidth(100);
    t->SetHeight(60);
    // Set to 0 on purpose, so that the 1 expected after AfterLoad must have been put there by it.
    t->GetSettings().m_WrapMode = 0;
    t->SetAntiAliasing(4);
    t->SetColorFormat(2);
    const size_t live = RenderTexture::GetLiveCount();
    t->AfterLoad(3);
    EXPECT_EQ(t->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(RenderTexture::GetLiveCount(), live); // joining again leaves it once in the list
    // The texel size is the reciprocal of the width: 1 / 100 = 0.01.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 100);

    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacheWriter(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cacheWriter);
    t->TransferStreamWrite(writer);
    // Writing must be ended before bytes is read, because the reader below takes its length from
    // bytes.size().
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    RenderTexture* read = Make();
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    read->TransferStreamRead(reader);
    // The reader must consume exactly what was written; a field missing or added on one side would
    // shift the count.
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
    read->AfterLoad(3);
    EXPECT_EQ(read->GetDataWidth(), 100);
    EXPECT_EQ(read->GetDataHeight(), 60);
    EXPECT_EQ(read->GetAntiAliasing(), 4);
    EXPECT_EQ(read->GetColorFormat(), 2);
    EXPECT_EQ(read->GetSettings().m_WrapMode, 1);
}
} // namespace

TEST_F(RenderTextures, BindsAsASheetTextureWithUnitScaleAndItsSize)
{
    RenderTexture* t = Make();
    t->SetWidth(64);
    t->SetHeight(32);
    // Make ran AfterLoad at the default size, so it is run again for whatever it derives from the
    // new 64 x 32.
    t->AfterLoad(0);
    ASSERT_TRUE(t->Create());
    ShaderPropertySheet sheet;
    const FastPropertyName name("_TargetTex");
    // Neither value is the identity, so the _ST check below shows that binding the texture
    // replaced them.
    const float scale[2] = {3, 3}, offset[2] = {0.5f, 0.5f};
    sheet.SetTextureScaleOffset(name, scale, offset);
    t->SetAsSheetTexture(name, sheet);
    const ShaderTextureSlot* slot = sheet.GetTextureSlot(sheet.FindTextureOffset(name));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, t->GetTextureID().m_ID);
    EXPECT_EQ(slot->dimension, 2);
    float st[4], texel[4];
    ASSERT_TRUE(sheet.GetVector(FastPropertyName("_TargetTex_ST"), st));
    EXPECT_EQ(st[0], 1.0f);
    EXPECT_EQ(st[1], 1.0f);
    EXPECT_EQ(st[2], 0.0f);
    EXPECT_EQ(st[3], 0.0f);
    // The layout is reciprocal width, reciprocal height, width, height: 0.015625, 0.03125, 64, 32.
    ASSERT_TRUE(sheet.GetVector(FastPropertyName("_TargetTex_TexelSize"), texel));
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 64);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 32);
    EXPECT_EQ(texel[2], 64.0f);
    EXPECT_EQ(texel[3], 32.0f);
}

TEST_F(RenderTextures, GrabsCopyAClippedRectangleIntoTheirOwnOrTheGivenSurfaces)
{
    // Left uncreated at 64 x 32, while the other texture is created at the default 256 x 256, so
    // the results show which of the two sizes limits a grab.
    RenderTexture* own = Make();
    own->SetWidth(64);
    own->SetHeight(32);
    RenderTexture* other = Make();
    ASSERT_TRUE(other->Create());
    const int32_t before = m_Device.GetFrameStats().GetDrawCounters().grabCopies;

    // The first grab creates the texture.
    own->GrabPixels(-5, 3, 100, 100);
    ASSERT_TRUE(own->IsCreated());
    struct Case
    {
        bool explicitSurfaces;
        bool colorGiven;
        int32_t x, y, width, height;
        bool grabs;
        int32_t wantX, wantY, wantWidth, wantHeight;
    };
    // A negative origin takes its excess off the size: -3 with width 10 gives 0 and 7, and -2 with
    // height 10 gives 0 and 8. The 500 x 500 case is cut to 64 x 32 although the given surfaces
    // are 256 x 256, so the limit is the size of the texture being called. No grab happens without
    // a colour surface or when nothing is left: -10 + 5 is below zero and -8 + 8 is zero.
    const Case cases[] = {
        {false, true, 10, 4, 20, 8, true, 10, 4, 20, 8},  {true, true, -3, -2, 10, 10, true, 0, 0, 7, 8},
        {true, true, 0, 0, 500, 500, true, 0, 0, 64, 32}, {true, false, 0, 0, 8, 8, false, 0, 0, 0, 0},
        {false, true, -10, 0, 5, 5, false, 0, 0, 0, 0},   {true, true, 0, -8, 5, 8, false, 0, 0, 0, 0},
    };
    ASSERT_EQ(1u, m_Device.grabs.size());
    EXPECT_EQ(own->GetColorSurface(), m_Device.grabs[0].color);
    EXPECT_EQ(own->GetDepthSurface(), m_Device.grabs[0].depth);
    EXPECT_EQ(0, m_Device.grabs[0].x);
    EXPECT_EQ(64, m_Device.grabs[0].width);
    EXPECT_EQ(32, m_Device.grabs[0].height);
    // Starts at 1 for the grab that created the texture, which was made after the counter was
    // read.
    int32_t expected = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " " << c.width << " x " << c.height);
        m_Device.grabs.clear();
        if (c.explicitSurfaces)
            own->GrabPixels(c.colorGiven ? other->GetColorSurface() : nullptr, other->GetDepthSurface(), c.x,
                            c.y, c.width, c.height);
        else
            own->GrabPixels(c.x, c.y, c.width, c.height);
        ASSERT_EQ(c.grabs ? 1u : 0u, m_Device.grabs.size());
        if (!c.grabs)
            continue;
        ++expected;
        const auto& g = m_Device.grabs[0];
        EXPECT_EQ(c.explicitSurfaces ? other->GetColorSurface() : own->GetColorSurface(), g.color);
        EXPECT_EQ(c.explicitSurfaces ? other->GetDepthSurface() : own->GetDepthSurface(), g.depth);
        EXPECT_EQ(c.wantX, g.x);
        EXPECT_EQ(c.wantY, g.y);
        EXPECT_EQ(c.wantWidth, g.width);
        EXPECT_EQ(c.wantHeight, g.height);
    }
    // The three grabbing cases bring the total to 4; the three rejected ones must not move the
    // counter.
    EXPECT_EQ(before + expected, m_Device.GetFrameStats().GetDrawCounters().grabCopies)
        << "each grab is counted";
}
