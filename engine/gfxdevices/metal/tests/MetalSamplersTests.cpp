// The Metal device's sampler cache (one state per sampling setting, from the class table's descriptor, with
// its label; shadow maps compare) and the flip of rectangles on flipped targets.
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalSamplers.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

using namespace mtl;

class MetalSamplerCacheTest : public test::MetalDeviceTest
{
};

TEST_F(MetalSamplerCacheTest, TexturesWithTheSameSettingsShareOneLabelledState)
{
    Ref<Device>& device = m_Device;
    {
        MetalSamplerCache cache(device.Get());
        struct Case
        {
            uint8_t filter, wrap, anisotropy;
            uint32_t min, mip, address, maxAnisotropy;
            const char* label;
        };
        const Case cases[] = {
            {0, 0, 0, 0, 1, 2, 1, "Sampler_flt0_wrap0"},
            {1, 0, 0, 1, 1, 2, 1, "Sampler_flt1_wrap0"},
            {2, 1, 4, 1, 2, 0, 4, "Sampler_flt2_wrap1"},
            {1, 1, 40, 1, 1, 0, 16, "Sampler_flt1_wrap1"},
        };
        for (const Case& c : cases)
        {
            MetalSamplerKey key;
            key.filter = c.filter;
            key.wrap = c.wrap;
            key.anisotropy = c.anisotropy;
            SamplerState* state = cache.Get(key);
            ASSERT_NE(state, nullptr) << c.label;
            EXPECT_EQ(state->label(), c.label);
            EXPECT_EQ(state->minFilter, c.min) << c.label;
            EXPECT_EQ(state->magFilter, c.min) << c.label;
            EXPECT_EQ(state->mipFilter, c.mip) << c.label;
            EXPECT_EQ(state->sAddress, c.address) << c.label;
            EXPECT_EQ(state->tAddress, c.address) << c.label;
            EXPECT_EQ(state->maxAnisotropy, c.maxAnisotropy) << c.label;
            // The same settings again, and with other flags: the key differs only by its flags byte.
            EXPECT_EQ(cache.Get(key), state) << c.label;
        }
        EXPECT_EQ(cache.Count(), 4u);
        MetalSamplerKey flagged;
        flagged.filter = 1;
        flagged.flags = 3;
        EXPECT_NE(cache.Get(flagged), nullptr);
        EXPECT_EQ(cache.Count(), 5u);
        // A shadow map's sampler compares less or equal (the layer's comparison 3); others never compare.
        EXPECT_EQ(cache.Get(flagged)->compareFunction, 3u);
        MetalSamplerKey plain;
        plain.filter = 1;
        plain.flags = 1;
        EXPECT_EQ(cache.Get(plain)->compareFunction, 0u);
    }
}

TEST(MetalSamplers, RectanglesFlipOnFlippedTargets)
{
    struct Case
    {
        MetalRect in;
        int32_t height;
        MetalRect out;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, 200, {0, 150, 100, 50}},
        {{5, 20, 10, 30}, 100, {5, 50, 10, 30}},
        {{0, 0, 10, 300}, 200, {0, 0, 10, 200}}, // taller than the target: clipped at 0
        {{0, 250, 10, 10}, 200, {0, 0, 10, 0}},  // below the target: nothing left
    };
    for (const Case& c : cases)
    {
        const MetalRect r = FlipMetalRect(c.in, c.height);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y) << c.in.y << " " << c.in.height;
        EXPECT_EQ(r.width, c.out.width);
        EXPECT_EQ(r.height, c.out.height) << c.in.y << " " << c.in.height;
    }
}
