// The graphics API requirement check and the deferred capabilities against hand-filled capability records.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// Feeds hand-filled capability records to the requirement check and to the deferred-capability
// update, then compares messages, flags and callback order. This helper sets only what the
// requirement check is tested with and leaves the other fields at their defaults. The second test
// overrides the memory size, which has to be reset with 0 before the system's own figure is read.
// The third registers callbacks in a shared list and must remove them again, or later updates
// would still call them.
GraphicsCaps Record(int32_t level, int32_t major, int32_t minor)
{
    GraphicsCaps caps;
    caps.rendererString = "TestGPU";
    caps.glLevel = level;
    caps.apiVersionMajor = major;
    caps.apiVersionMinor = minor;
    return caps;
}

TEST(GraphicsAPIRequirement, MessagesByDeviceKindAndLevel)
{
    struct Case
    {
        int32_t renderer, level, major, minor;
        const char* expected;
    };
    // The version asked for depends on renderer and level: renderer 11 needs 3.0 at level 2 but
    // 3.1 at level 3. Version 0.0 on renderer 11 gets a message without a version number.
    const Case cases[] = {
        {11, 2, 3, 0, ""},
        {11, 2, 2, 0,
         "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {11, 2, 0, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {11, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 2, ""},
        {8, 1, 2, 0, ""},
        {8, 1, 1, 1,
         "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {8, 0, 0, 0, ""},
        {17, 0, 3, 1,
         "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 3, 2, ""},
        {16, 2, 0, 0, ""},
        {4, 2, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckGraphicsAPIRequirement(Record(c.level, c.major, c.minor), c.renderer), c.expected)
            << c.renderer << " " << c.level << " " << c.major << "." << c.minor;
}

TEST(GraphicsAPIRequirement, LightPrepassNeedsMemoryAndDeferredShadingFourTargets)
{
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    // Set beforehand, so the check below proves that the update clears the flag.
    caps.hasDeferredShading = true;
    SetPhysicalMemoryMBForTests(449);
    UpdateDeferredCapabilities(caps);
    EXPECT_FALSE(caps.hasLightPrepass);
    EXPECT_FALSE(caps.hasDeferredShading) << "one colour target";
    // Deferred shading: four colour targets and half-float targets (render-texture format 2).
    struct Case
    {
        int32_t level, targets;
        uint32_t formats;
        bool expected;
    };
    // Mask 0x4 is bit 2, the half-float format, and is enough alone; ~0x4 lacks only that bit.
    // Each failing row breaks one condition. Memory is still 449 here, so that limit does not
    // touch deferred shading.
    for (const Case& c : {Case{30, 4, 0x7FFFFFu, true}, Case{30, 8, 0x4u, true}, Case{25, 4, 0x7FFFFFu, false},
                          Case{30, 3, 0x7FFFFFu, false}, Case{30, 4, ~0x4u, false}})
    {
        GraphicsCaps deferred;
        deferred.shaderLevel = c.level;
        deferred.maxRenderTargets = c.targets;
        deferred.renderTextureFormatMask = c.formats;
        UpdateDeferredCapabilities(deferred);
        EXPECT_EQ(c.expected, deferred.hasDeferredShading) << c.level << " " << c.targets << " " << c.formats;
    }
    // One megabyte more than the failing 449 turns light prepass on.
    SetPhysicalMemoryMBForTests(450);
    UpdateDeferredCapabilities(caps);
    EXPECT_TRUE(caps.hasLightPrepass);
    caps.shaderLevel = 25;
    UpdateDeferredCapabilities(caps);
    EXPECT_FALSE(caps.hasLightPrepass);
    // The level goes back to 30 so that the missing depth texture is the only reason left to fail.
    caps.shaderLevel = 30;
    caps.hasNativeDepthTexture = false;
    UpdateDeferredCapabilities(caps);
    EXPECT_FALSE(caps.hasLightPrepass);
    // Zero removes the override.
    SetPhysicalMemoryMBForTests(0);
    // The system's answer: pages times page size, the same on every call.
    const int32_t memory = GetPhysicalMemoryMB();
    EXPECT_GT(memory, 0);
    EXPECT_EQ(GetPhysicalMemoryMB(), memory);
}
std::string g_UpdateOrder;
void FirstUpdate()
{
    g_UpdateOrder += "1";
}
// Reads its character through the pointer given at registration, which must stay valid until
// Unregister.
void SecondUpdate(void* tag)
{
    g_UpdateOrder += *static_cast<const char*>(tag);
}

// The capability-update callbacks run after the deferred flags are set, in registration order, on every
// update.
TEST(GraphicsAPIRequirement, UpdateRunsTheCapabilityCallbacksInOrder)
{
    CallbackArray<>& callbacks = GetGraphicsCapsUpdateCallbacks();
    static const char kTag = '2';
    ASSERT_TRUE(callbacks.Register(&FirstUpdate));
    ASSERT_TRUE(callbacks.Register(&SecondUpdate, const_cast<char*>(&kTag)));
    g_UpdateOrder.clear();
    GraphicsCaps caps;
    caps.hasDeferredShading = true;
    UpdateDeferredCapabilities(caps);
    UpdateDeferredCapabilities(caps);
    callbacks.Unregister(&FirstUpdate);
    callbacks.Unregister(&SecondUpdate);
    EXPECT_EQ("1212", g_UpdateOrder);
    EXPECT_FALSE(caps.hasDeferredShading);
    // A third update after the removal must add nothing.
    UpdateDeferredCapabilities(caps);
    EXPECT_EQ("1212", g_UpdateOrder);
}
} // namespace
