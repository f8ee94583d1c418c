// The Metal device's class table, looked up through the Metal framework, and its capability record, filled
// from the device's answers (sample counts as the device reports them, or all when it cannot be asked).
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

using namespace mtl;

// Checks class lookup without and with the installed framework, then fills a capability record
// from the default device under four sets of test hooks. Both tests work on shared state: the
// first installs and removes the frameworks around InitMetalClasses, the second swaps the hooks
// and the physical memory figure and sets both again at the end. In the second, the hooks must be
// in place before InitMetalCaps, because the record is built from what the device answers during
// that call.
TEST(MetalClasses, EveryDescriptorClassComesFromTheFrameworkOrTheTableStaysIncomplete)
{
    // Starts from no frameworks, whatever an earlier test left installed, so that the first lookup
    // has to fail.
    ak::UninstallAllFrameworks();
    EXPECT_FALSE(InitMetalClasses());
    EXPECT_EQ(GetMetalClasses().textureDescriptor, nullptr);
    InstallMetalFramework();
    ASSERT_TRUE(InitMetalClasses());
    const MetalClassTable& t = GetMetalClasses();
    EXPECT_STREQ(t.textureDescriptor->name(), "MTLTextureDescriptor");
    EXPECT_STREQ(t.renderPassStencilAttachmentDescriptor->name(), "MTLRenderPassStencilAttachmentDescriptor");
    EXPECT_STREQ(t.compileOptions->name(), "MTLCompileOptions");
    Object* made = t.depthStencilDescriptor->newObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->respondsToSelector("setDepthCompareFunction:"));
    made->release();
    ak::UninstallAllFrameworks();
}

TEST(MetalCaps, TheRecordTakesTheDevicesAnswers)
{
    if (!gles::IsAvailable())
        GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
    GetTestHooks() = TestHooks();
    Ref<Device> device = Ref<Device>::Adopt(CreateSystemDefaultDevice());
    ASSERT_TRUE(device);
    // Asked under default hooks, before a case can change the answer, since support for eight
    // samples depends on the machine.
    const bool eight = device->supportsTextureSampleCount(8);
    struct Case
    {
        const char* name;
        TestHooks hooks;
        uint32_t samples;
        bool astc;
    };
    TestHooks refuse;
    refuse.refuseSampleCounts = true;
    TestHooks silent;
    silent.noSampleCountSelector = true;
    TestHooks noFeature;
    noFeature.refuseFeatureSets = true;
    // Bit n of the sample mask stands for n samples: 2 and 4 give 4 + 16 = 20, and 8 adds 256 for
    // 276.
    const Case cases[] = {
        {"the device's own counts", TestHooks(), (1u << 2) | (1u << 4) | (eight ? 1u << 8 : 0u), true},
        {"a device refusing every count", refuse, 0u, true},
        {"a device that cannot be asked", silent, (1u << 2) | (1u << 4) | (1u << 8), true},
        {"the first GPU family", noFeature, (1u << 2) | (1u << 4) | (eight ? 1u << 8 : 0u), false},
    };
    SetPhysicalMemoryMBForTests(3000);
    for (const Case& c : cases)
    {
        GetTestHooks() = c.hooks;
        // A fresh record each round keeps the bits of one case from passing as those of the next.
        GraphicsCaps caps;
        InitMetalCaps(caps, *device);
        EXPECT_EQ(caps.colorSampleMask, c.samples) << c.name;
        EXPECT_EQ(caps.depthSampleMask, c.samples) << c.name;
        EXPECT_EQ(caps.colorSampleMask & 2u, 0u) << c.name; // one sample is never listed
        EXPECT_EQ(MetalSupportsASTC(*device), c.astc) << c.name;
        // The second GPU family takes the third graphics tier, the first family the second.
        EXPECT_EQ(caps.activeTier, c.astc ? 2 : 1) << c.name;
        EXPECT_EQ(caps.vendorString, "Apple") << c.name;
        EXPECT_EQ(caps.driverVersionString, "Metal") << c.name;
        EXPECT_EQ(caps.shaderLevel, 30) << c.name;
        EXPECT_EQ(caps.videoMemoryMB, 1024) << c.name; // a quarter of 4096, the power of two above 3000
        EXPECT_EQ(caps.maxRenderTargets, 4) << c.name;
        EXPECT_EQ(caps.maxTextureUnits, 16) << c.name;
        EXPECT_EQ(caps.maxAnisotropy, 16) << c.name;
        EXPECT_EQ(caps.renderTextureFormatMask, kMetalRenderTextureFormatMask) << c.name;
        EXPECT_FALSE(caps.usesMinusOneToOneDepth) << c.name;
        // Formats 14 to 20, 30 to 33 and 41 to 47 are offered, 9 to 12 never, ASTC with the second family.
        for (int32_t f : {14, 15, 16, 17, 18, 19, 20, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
            EXPECT_NE(caps.textureFormatMask & (uint64_t(1) << f), 0u) << c.name << ": format " << f;
        for (int32_t f = 9; f <= 12; ++f)
            EXPECT_EQ(caps.textureFormatMask & (uint64_t(1) << f), 0u) << c.name << ": format " << f;
        // Shifting the mask down leaves 0 or 1 to compare, so one check covers these formats both
        // present and absent.
        for (int32_t f = 48; f <= 59; ++f)
            EXPECT_EQ((caps.textureFormatMask >> f) & 1u, c.astc ? 1u : 0u) << c.name << ": format " << f;
    }
    SetPhysicalMemoryMBForTests(0);
    GetTestHooks() = TestHooks();
    // The loop has already matched the record's mask to this constant, so what these two bits show
    // holds for the filled records as well.
    EXPECT_EQ(kMetalRenderTextureFormatMask & (1u << 7), 0u);
    EXPECT_NE(kMetalRenderTextureFormatMask & (1u << 22), 0u);
}
