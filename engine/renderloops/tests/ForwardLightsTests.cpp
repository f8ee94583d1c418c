// Per-object forward lights over hand-made light lists: which lights become the main, per-pixel and
// vertex lights, the fades around the cut, and the shadow keywords a light without a shadow map leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/renderloops/ForwardRenderLoop.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"

namespace
{
struct LightKind
{
    LightType type;
    // The tables use three values: 0 is an automatic light, 1 an important one that becomes
    // per-pixel even with a pixel light count of 0, and 2 marks the directional light that is
    // expected in the harmonics instead of a light slot.
    int32_t renderMode;
    bool cookie;
};

// ActiveLights from kinds: a directional first entry is the main light.
struct TestLights
{
    // Blocks built from this object keep pointers to its light records, so it must outlive them,
    // and nothing should be appended once a block has been built.
    ActiveLights active;
    explicit TestLights(const std::vector<LightKind>& kinds)
    {
        for (const LightKind& kind : kinds)
        {
            SharedLightData* shared = SharedLightData::Create();
            shared->m_Type = kind.type;
            ActiveLight record;
            record.m_Light = shared; // the record takes the creation reference
            record.m_Type = kind.type;
            record.m_RenderMode = kind.renderMode;
            record.m_HasCookie = kind.cookie;
            // All 32 layer bits are set, so the culling mask is no reason for a light to drop out
            // of a case.
            record.m_CullingMask = 0xFFFFFFFFu;
            // Later expectations rest on this position: the y of 2 comes back in
            // "_WorldSpaceLightPos0" and in "torvo_4LightPosY0".
            record.m_Position = Vector3f(0, 2, 0);
            record.m_Range = 10.0f;
            active.Append(record);
        }
        // The main light is a flag about entry 0, not a stored pointer. The list must therefore
        // put the intended main light first; a directional light further down, or one with a
        // cookie, leaves the flag false. The empty check comes first so that kinds[0] is not read
        // from an empty list.
        active.m_HasMainLight = !kinds.empty() && kinds[0].type == kLightDirectional && !kinds[0].cookie;
    }
};

// Passing 0xFFFF makes an object without a lightmap, while a small index such as 3 makes a
// lightmapped one. The dynamic lightmap index stays at 0xFFFF, so the parameter alone decides
// which kind of object a case gets.
RenderNode MakeNode(uint16_t lightmap)
{
    RenderNode node;
    node.rendererData.m_WorldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.rendererData.m_LightmapIndex = lightmap;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    node.rendererData.m_RendererFlags = 0;
    return node;
}
} // namespace

TEST(ForwardLights, MainPixelAndVertexLightsAndTheirFades)
{
    const LightKind dir{kLightDirectional, 0, false};
    const LightKind point{kLightPoint, 0, false};
    const LightKind important{kLightPoint, 1, false};
    const LightKind cookieDir{kLightDirectional, 0, true};
    struct Case
    {
        const char* name;
        std::vector<LightKind> lights;
        // After a main light in entry 0, the values fall from entry to entry or stay equal. Keep
        // that order when adding a case, because the cut between pixel and vertex lights is taken
        // along the list.
        std::vector<float> importance; // list entry k names light k
        // Expected: the cut light keeps its pixel slot and is also the first vertex light; a lightmapped
        // object meets its realtime main light again as a per-pixel light.
        int32_t pixelLightCount;
        uint16_t lightmap;
        bool vertexLit;
        bool hasMain;
        // These two can add up to more than the number of lights left after the main one, since
        // the light at the cut is counted in both.
        int32_t pixels, vertices;
        float pixelFade, vertexFade;
    };
    const Case cases[] = {
        {"pixel light count 0 never promotes automatic lights",
         {dir, point, point},
         {5, 3, 2},
         0,
         0xFFFF,
         false,
         true,
         0,
         2,
         1,
         1.0f / 3.0f},
        {"important lights are per-pixel with pixel count 0",
         {dir, important, point},
         {5, 1001, 2},
         0,
         0xFFFF,
         false,
         true,
         1,
         1,
         1,
         1},
        {"a cookie directional light is never the main light",
         {cookieDir, point},
         {5, 3},
         2,
         0xFFFF,
         false,
         false,
         2,
         0,
         1,
         1},
        {"equal importances around the cut fade to 0",
         {dir, point, point, point},
         {9, 4, 4, 4},
         2,
         0xFFFF,
         false,
         true,
         2,
         2,
         0,
         0},
        {"an importance gap of 1000 keeps the fade at 1",
         {dir, important, point, point},
         {9, 1004, 4, 2},
         2,
         0xFFFF,
         false,
         true,
         2,
         2,
         1,
         1},
        {"lightmapped objects get no vertex or harmonic lights",
         {dir, point, point, point},
         {9, 4, 3, 2},
         1,
         3,
         false,
         true,
         1,
         0,
         1,
         1},
        {"vertex-lit objects take up to eight vertex lights",
         {dir, point, point},
         {9, 4, 3},
         4,
         0xFFFF,
         true,
         false,
         0,
         3,
         1,
         1},
    };
    // Lights, list and output arrays are created afresh for each case, so no result can leak from
    // one row into the next.
    for (const Case& c : cases)
    {
        TestLights lights(c.lights);
        std::vector<LightListEntry> list;
        for (size_t k = 0; k < c.importance.size(); ++k)
            list.push_back(LightListEntry{static_cast<int32_t>(k), c.importance[k]});
        const RenderNode node = MakeNode(c.lightmap);
        ForwardObjectFlags flags;
        flags.vertexLit = c.vertexLit;
        flags.pixelLightCount = c.pixelLightCount;
        dynamic_array<ObjectLightBlock> blocks(kMemTempJobAlloc);
        dynamic_array<const ActiveLight*> refs(kMemTempJobAlloc);
        BuildObjectLightBlock(blocks, refs, list.data(), static_cast<int32_t>(list.size()), lights.active,
                              node, false, flags);
        // One object yields one block. The check is fatal because the following line takes a
        // reference to element 0.
        ASSERT_EQ(1u, blocks.size()) << c.name;
        const ObjectLightBlock& block = blocks[0];
        EXPECT_EQ(c.hasMain, block.mainLight != nullptr) << c.name;
        if (c.hasMain)
        {
            // Compares addresses, not contents: the block has to point at the record inside the
            // active light array, not at a copy of it.
            EXPECT_EQ(&lights.active.lights[0], block.mainLight) << c.name;
        }
        EXPECT_EQ(c.pixels, block.pixelLightCount) << c.name;
        EXPECT_EQ(c.vertices, block.vertexLightCount) << c.name;
        // The references hold pixel and vertex lights together, with the cut light stored twice.
        // In the case of equal importances, three point lights with a pixel count of 2 give 2
        // pixel and 2 vertex lights, so 4 references for 3 lights.
        EXPECT_EQ(static_cast<size_t>(c.pixels + c.vertices), refs.size()) << c.name;
        // A vertex-lit object has no per-pixel lights, so its pixel fade is not compared and the 1
        // in that row is a filler.
        if (!c.vertexLit)
        {
            EXPECT_NEAR(c.pixelFade, block.pixelFade, 1e-3f) << c.name;
        }
        EXPECT_NEAR(c.vertexFade, block.vertexFade, 1e-3f) << c.name;
    }
}

TEST(ForwardLights, OffscreenLightsAreDroppedOnRequestAndDirectionalsBeyondTheMainGoToHarmonics)
{
    TestLights lights(
        {{kLightDirectional, 0, false}, {kLightDirectional, 2, false}, {kLightPoint, 0, false}});
    // The point light would otherwise take a vertex slot, as automatic lights do in the table
    // above. Together with the true passed to the build call below, this flag is what brings the
    // vertex count to 0.
    lights.active.lights[2].m_IsOffscreen = true;
    const std::vector<LightListEntry> list = {{0, 9}, {1, -999}, {2, 1}};
    const RenderNode node = MakeNode(0xFFFF);
    ForwardObjectFlags flags;
    dynamic_array<ObjectLightBlock> blocks(kMemTempJobAlloc);
    dynamic_array<const ActiveLight*> refs(kMemTempJobAlloc);
    BuildObjectLightBlock(blocks, refs, list.data(), 3, lights.active, node, true, flags);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(0, blocks[0].pixelLightCount);
    EXPECT_EQ(0, blocks[0].vertexLightCount);
    // The render-mode-2 directional light went into the harmonics.
    float sum = 0.0f;
    // Squares are summed because coefficients can be negative, and a plain sum could cancel to
    // zero although light was added.
    for (float v : blocks[0].sh)
        sum += v * v;
    EXPECT_GT(sum, 0.0f);
}

TEST(ForwardLights, ALightWithoutAShadowMapClearsTheShadowKeywords)
{
    GlobalShaderState state;
    // No light, no maps, a light whose map was not made, and a receiver that does not receive.
    ActiveLight light;
    // Index 0 gives the rows different reasons to fail: with a count of 0 it lies outside the
    // maps, and with a count of 1 it selects an entry whose map was never made.
    light.m_ShadowedLightIndex = 0;
    ShadowedLightMap none;
    const struct
    {
        const ActiveLight* light;
        bool receives;
        const ShadowedLightMap* maps;
        int32_t count;
    } cases[] = {{nullptr, true, nullptr, 0}, {&light, true, nullptr, 0}, {&light, true, &none, 1},
                 {&light, false, &none, 1}};
    for (const auto& c : cases)
    {
        // Set again for each case, as the state is shared by all of them. Every shadow keyword
        // starts on, so a call that did nothing would fail, and bit 0 stands for an unrelated
        // keyword that has to survive the clearing.
        state.keywords.bits[0] = Tintwork::kShadowKeywordMask | 1u;
        ApplyForwardLightShadow(state, c.light, c.receives, c.maps, c.count, 100.0f);
        EXPECT_EQ(0u, state.keywords.bits[0] & Tintwork::kShadowKeywordMask);
        EXPECT_EQ(1u, state.keywords.bits[0] & 1u);
    }
}

namespace
{
// Reads back what a pass wrote to the device, looked up by name, so the tests do not depend on the
// order of the built-in parameters.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    EXPECT_GE(index, 0) << name;
    return device.GetBuiltinParamValues().vectors[index];
}
} // namespace

// The device values of the light passes: an additional point light, the base pass's main light and
// vertex lights, and vertex-lit lights in view space with their cleared slots.
TEST(ForwardLights, LightPassesWriteTheirDeviceValuesAndKeywords)
{
    std::unique_ptr<GfxDevice> device(CreateNullGfxDevice());
    TestLights lights({{kLightDirectional, 0, false}, {kLightPoint, 0, false}, {kLightSpot, 0, false}});
    for (ActiveLight& light : lights.active.lights)
    {
        light.m_Light->m_FinalColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        light.m_Light->m_SpotAngle = 60.0f;
        light.m_Light->m_SpotCotangent = 1.0f;
    }
    // One state and one device serve all three passes below. That is intended: each pass must also
    // switch off the keywords of the one before it, so the order of the calls matters.
    GlobalShaderState state;
    SetForwardAddLight(lights.active.lights[1], state, *device, ForwardLightTextures(), 0.5f);
    const Vector4f position = BuiltinVector(*device, "_WorldSpaceLightPos0");
    EXPECT_FLOAT_EQ(2.0f, position.y);
    // A w of 1 marks a position. For the directional main light in the base pass below, w is
    // expected to be 0.
    EXPECT_FLOAT_EQ(1.0f, position.w);
    // The fade scales the colour: red 0.5 times the fade of 0.5 passed above gives 0.25.
    EXPECT_FLOAT_EQ(0.25f, BuiltinVector(*device, "_LightColor0").x);
    EXPECT_TRUE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("POINT")));

    ObjectLightBlock block;
    block.mainLight = &lights.active.lights[0];
    block.vertexLightCount = 1;
    const ActiveLight* vertex[1] = {&lights.active.lights[1]};
    SetForwardBaseLights(block, vertex, state, *device);
    EXPECT_TRUE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("DIRECTIONAL")));
    // POINT was switched on by the additive pass above, so this shows that the base pass replaces
    // the light type keyword instead of adding to it.
    EXPECT_FALSE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("POINT")));
    EXPECT_TRUE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("VERTEXLIGHT_ON")));
    EXPECT_FLOAT_EQ(0.0f, BuiltinVector(*device, "_WorldSpaceLightPos0").w);
    // The four vertex lights are packed by component: x belongs to the first light, and the vector
    // holds the y coordinates of all four.
    EXPECT_FLOAT_EQ(2.0f, BuiltinVector(*device, "torvo_4LightPosY0").x);
    EXPECT_FLOAT_EQ(0.25f, BuiltinVector(*device, "torvo_4LightAtten0").x);
    EXPECT_FLOAT_EQ(0.5f, BuiltinVector(*device, "torvo_LightColor0").x);
    // The block has one vertex light, so the second slot must read as black instead of holding an
    // old colour.
    EXPECT_FLOAT_EQ(0.0f, BuiltinVector(*device, "torvo_LightColor1").x);

    const ActiveLight* vertexLit[2] = {&lights.active.lights[1], &lights.active.lights[2]};
    // Vertex-lit positions are written in view space, so the matrix has to be set before the call.
    // With the identity, view space and world space coincide.
    device->SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    SetVertexLights(2, vertexLit, state, *device);
    EXPECT_FLOAT_EQ(2.0f, BuiltinVector(*device, "torvo_VertexLightParams").x);
    EXPECT_FLOAT_EQ(1.0f, BuiltinVector(*device, "torvo_LightPosition0").w);
    // A point light has no cone, and -1 is the lowest cosine there is, so no direction falls
    // outside it.
    EXPECT_FLOAT_EQ(-1.0f, BuiltinVector(*device, "torvo_LightAtten0").x);
    // The 15 degrees are a quarter of the 60 degree spot angle set at the top of the test.
    EXPECT_FLOAT_EQ(std::cos(15.0f * 3.14159265f / 180.0f), BuiltinVector(*device, "torvo_LightAtten1").x);
    EXPECT_FLOAT_EQ(0.0f, BuiltinVector(*device, "torvo_LightColor2").x);
    // With two lights given, slot 2 is the first cleared one: its colour is black, but its
    // position keeps a z of 1 instead of being all zero.
    EXPECT_FLOAT_EQ(1.0f, BuiltinVector(*device, "torvo_LightPosition2").z);
    EXPECT_TRUE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("SPOT")));
    EXPECT_FALSE(state.keywords.IsEnabled(ShaderKeywords::GetKeywordIndex("DIRECTIONAL")));
}

// "_LightTexture0" of an additional light: its own cookie, else the default spot cookie for a spot light
// and the attenuation lookup for a point light; a directional light without cookie leaves the binding.
TEST(ForwardLights, AnAdditionalLightBindsItsCookieOrTheDefaultOfItsType)
{
    std::unique_ptr<GfxDevice> device(CreateNullGfxDevice());
    // The texture ids 70 to 73 are all different, so the id found in the slot tells which source
    // was bound.
    ForwardLightTextures textures;
    textures.spotCookie = 71;
    textures.attenuation = 72;
    struct Case
    {
        LightKind kind;
        uint32_t expected; // 0: the binding left as it was (70)
        int32_t dimension;
    };
    const Case cases[] = {
        {{kLightPoint, 0, false}, 72, 2},      {{kLightSpot, 0, false}, 71, 2},
        {{kLightPoint, 0, true}, 73, 4},       {{kLightSpot, 0, true}, 73, 4},
        {{kLightDirectional, 0, true}, 73, 4}, {{kLightDirectional, 0, false}, 70, 2},
    };
    const FastPropertyName name("_LightTexture0");
    for (const Case& c : cases)
    {
        TestLights lights({c.kind});
        ActiveLight& light = lights.active.lights[0];
        light.m_Light->m_SpotCotangent = 1.0f;
        // Filled in for every row, including those without a cookie. Those rows thus show that the
        // cookie flag decides, not the presence of a texture id.
        light.m_CookieInfo.textureID = 73;
        light.m_CookieInfo.dimension = 4;
        GlobalShaderState state;
        // A known earlier binding makes "left alone" visible: the directional row without a cookie
        // expects exactly this id and dimension back.
        state.properties.SetTexture(name, 70, 2);
        SetForwardAddLight(light, state, *device, textures, 1.0f);
        const ShaderTextureSlot* slot =
            state.properties.GetTextureSlot(state.properties.FindTextureOffset(name));
        // Fatal, because the checks after it dereference the slot.
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(c.expected, slot->textureID) << c.kind.type << " cookie " << c.kind.cookie;
        EXPECT_EQ(c.dimension, slot->dimension) << c.kind.type << " cookie " << c.kind.cookie;
    }
}

TEST(ForwardLights, LightScissorsFollowTheScreenRectangleAndTheEye)
{
    TestLights lights({{kLightPoint, 0, false}});
    ActiveLight& light = lights.active.lights[0];
    // Each rectangle is x, y, width and height as fractions of the viewport, one row per eye. The
    // second covers the whole viewport, so a result taken from the wrong row is easy to tell
    // apart.
    const float rects[2][4] = {{0.25f, 0.5f, 0.5f, 0.25f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    std::memcpy(light.m_ScreenRects, rects, sizeof(rects));
    RectInt viewport;
    viewport.x = 10;
    viewport.y = 20;
    viewport.width = 640;
    viewport.height = 480;
    struct Case
    {
        bool twoRects;
        int32_t eye;
        bool offset;
        RectInt expected;
    };
    // Traced for the first row: x is 0.25 * 640 + 10 = 170, y is 0.5 * 480 + 20 = 260, the width
    // 0.5 * 640 = 320 and the height 0.25 * 480 = 120. Without the offset, the viewport origin is
    // left out and the corner becomes 160, 240; the size stays the same.
    const Case cases[] = {
        {false, 0, true, {170, 260, 320, 120}},
        {false, 1, true, {170, 260, 320, 120}}, // one rectangle: every eye takes it
        {true, 1, true, {10, 20, 640, 480}},
        {false, 0, false, {160, 240, 320, 120}},
    };
    for (const Case& c : cases)
    {
        // The light is shared by all rows, so the flag is written each time. Both rectangles stay
        // stored even when it is false, which shows that eye 1 then takes the first one by choice.
        light.m_HasTwoRects = c.twoRects;
        EXPECT_EQ(c.expected, CalculateLightScissor(light, c.eye, viewport, c.offset)) << c.eye << c.offset;
    }
}
