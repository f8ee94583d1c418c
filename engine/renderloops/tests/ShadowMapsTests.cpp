// Shadow maps on the OpenGL ES device (software rasteriser): the job's draw list, caster bounds and
// light matrices over render nodes of a shader with a shadow-caster pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/Light.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/tests/DeviceTestStartup.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

using namespace shader_objects_test;

TORVO_ENGINE_TEST_STARTUP()
{
    return RenderLoopsDeviceTestStartup();
}

namespace
{
// What the device held when a caster drew.
struct CasterDraw
{
    uint32_t node;
    RectInt viewport;
    bool scissor;
    RectInt scissorRect;
    int32_t forcedCull;
    float depthBias;
    Vector4f billboardNormal;
};
// A global because drawOne is a plain function pointer and its arguments carry nothing of the
// test's. SetUp empties it, and a test that renders more than once must empty it itself between
// renders.
std::vector<CasterDraw> g_CasterDraws;

// Stands in for a renderer's draw function: it submits no geometry and copies the device state
// that the shadow pass set up for this node. The initialiser follows the field order of
// CasterDraw.
void RecordCasterDraw(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelsRecord&, int32_t)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t normal = FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardNormal");
    g_CasterDraws.push_back({nodeIndex, device.GetViewport(), device.IsScissorEnabled(), device.GetScissorRect(),
                             device.GetForcedCullMode(), device.GetGlobalDepthBias(),
                             device.GetBuiltinParamValues().vectors[normal]});
}

// One shader with a shadow-caster pass, one without.
const char* const kCasterText = R"(Shader "Test/ShadowCaster" {
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="ShadowCaster" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
// Its only pass has no LightMode tag, so a search for a shadow-caster pass finds nothing in it.
const char* const kPlainText = R"(Shader "Test/NoShadowCaster" {
SubShader { Pass { Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

class ShadowMapsGLES : public ::testing::Test
{
protected:
    // The order matters: the device is installed first, then the program services, the parser and
    // the shader globals, and only then are the two shaders read. A failed assertion here skips
    // the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_Device.Init(kContextLevelES30));
        SetGfxDevice(&m_Device);
        InstallGpuProgramServices();
        Tintwork::InstallShaderParser();
        Tintwork::InitializeShaderRuntime();
        Tintwork::InitializeShaderGlobalsOnce();
        Tintwork::ClearShaderSupportCaps();
        m_World = std::make_unique<ShaderWorld>();
        // The blob carries two programs, which the shader text refers to as GpuProgramIndex 0 and
        // 1; both passes of the caster shader share them.
        m_Caster = m_World->ReadShader(shader_bake::WriteShaderRecord("Caster.shader", kCasterText,
                                                                      TwoProgramBlob(kErrorGlsl), {}, true));
        m_Plain = m_World->ReadShader(
            shader_bake::WriteShaderRecord("Plain.shader", kPlainText, TwoProgramBlob(kErrorGlsl), {}, true));
        ASSERT_NE(nullptr, m_Caster);
        ASSERT_NE(nullptr, m_Plain);
        m_Light = SharedLightData::Create();
        CreateRenderTexturePool();
        g_CasterDraws.clear();
    }
    void TearDown() override
    {
        // Null when SetUp stopped at an earlier assertion.
        if (m_Light != nullptr)
            m_Light->Release();
        // Gives back the references taken in MaterialData while the world that holds the materials
        // still exists. The device is uninstalled last, after the pool and the shaders are gone.
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        DestroyRenderTexturePool();
        m_World.reset();
        SetGfxDevice(nullptr);
    }

    // The material itself belongs to the world's object list. The extra reference on its shared
    // data is recorded in m_Data and released in TearDown, so callers must not release the
    // returned pointer. Each call makes a separate material.
    SharedMaterialData* MaterialData(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_World->objects.push_back(material);
        m_Data.push_back(material->AcquireSharedData());
        return m_Data.back();
    }

    // The header is constructed in temporary job memory and is reference counted, so it must end
    // through Drop and never through delete. It takes the fixture's light and receiver box, so a
    // test sets up the light before running the job.
    ShadowMapJobHeader* MakeHeader(const ShadowCullData& view)
    {
        void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowMapJobHeader));
        return new (memory) ShadowMapJobHeader(*m_Light, m_Receivers, view);
    }

    // Nodes with one slot each, of the given material (null for none), over unit boxes at the centres.
    void AddNodes(ShadowMapJobHeader& header, const std::vector<std::pair<SharedMaterialData*, Vector3f>>& nodes)
    {
        // Sized before any address is taken, since growing the vector later could move the slots
        // that the nodes point to. For the same reason a test drops one header before it adds
        // nodes to the next.
        m_Slots.resize(nodes.size());
        header.m_Nodes.Resize(static_cast<uint32_t>(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderNode& node = header.m_Nodes[static_cast<uint32_t>(i)];
            m_Slots[i] = RenderNodeMaterial{nodes[i].first, -1};
            node.materials = &m_Slots[i];
            node.materialCount = 1;
            // The second argument is the half size: a centre at z = 5 gives a box from 4.5 to 5.5,
            // the figures the bounds test expects.
            node.rendererData.m_WorldAABB = AABB(nodes[i].second, Vector3f(0.5f, 0.5f, 0.5f));
            node.drawOne = &RecordCasterDraw;
        }
    }

    // The nodes' slots are the test's: they go before the header drops its queue.
    void Drop(ShadowMapJobHeader* header)
    {
        for (uint32_t i = 0; i < header->m_Nodes.size(); ++i)
        {
            // The queue must not be left pointing into m_Slots, which belongs to the fixture and
            // outlives the header.
            header->m_Nodes[i].materials = nullptr;
            header->m_Nodes[i].materialCount = 0;
        }
        header->Release();
    }

    // Declared first and therefore destroyed last, after the members that may still refer to it.
    GfxDeviceGLES m_Device;
    std::unique_ptr<ShaderWorld> m_World;
    Shader* m_Caster = nullptr;
    Shader* m_Plain = nullptr;
    SharedLightData* m_Light = nullptr;
    // A slab 40 units square whose top is at y = 0. Casters centred at y = 0.5 stand exactly on
    // it.
    MinMaxAABB m_Receivers = MinMaxAABB(Vector3f(-20, -1, -20), Vector3f(20, 0, 20));
    std::vector<SharedMaterialData*> m_Data;
    std::vector<RenderNodeMaterial> m_Slots;
};

// The camera at (0, 2, -10) looking along +z, 60 degrees, near 0.3, far 100, shadows to 40.
ShadowCullData MakeView()
{
    // Filled by hand in dependency order: camera matrix, its inverse, the combined world-to-clip
    // matrix, and last the inverse and the frustum planes taken from that. A change to the
    // position or projection has to come before those steps.
    ShadowCullData view;
    view.cameraPosition = Vector3f(0, 2, -10);
    view.shadowProjection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    view.projectionNear = view.nearClip = 0.3f;
    view.projectionFar = view.farClip = 100.0f;
    view.shadowDistance = 40.0f;
    view.fieldOfView = 60.0f;
    Matrix4x4f cameraToWorld(Matrix4x4f::kIdentity);
    // Camera space looks along its negative z axis, so flipping that axis makes the camera face +z
    // in the world.
    cameraToWorld.Get(2, 2) = -1.0f;
    cameraToWorld.SetPosition(view.cameraPosition);
    view.cameraToWorld = cameraToWorld;
    Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
    cameraToWorld.InvertFull(worldToCamera);
    view.shadowWorldToClip = view.shadowProjection * worldToCamera;
    view.shadowWorldToClip.InvertFull(view.shadowClipToWorld);
    ExtractProjectionPlanes(view.shadowWorldToClip, view.m_FullPlanes);
    return view;
}
} // namespace

// Runs the job directly on the test's thread and checks its three results: the caster list, the
// bounds of the casters in view, and the cascade matrices. A caster outside the view stays in the
// list, since its shadow may still reach into view, but it does not widen the bounds.
TEST_F(ShadowMapsGLES, TheJobListsCastersWithAShadowCasterPassAndBoundsThoseInView)
{
    SharedMaterialData* caster = MaterialData(m_Caster);
    SharedMaterialData* plain = MaterialData(m_Plain);
    // A directional light shining straight down.
    m_Light->m_Type = kLightDirectional;
    // The third axis is the direction the light shines in, here straight down; the job reports it
    // as m_LightDirection with y = -1.
    m_Light->m_LocalToWorld.SetPositionAndOrthoNormalBasis(Vector3f(0, 0, 0), Vector3f(1, 0, 0),
                                                           Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    m_Light->m_ShadowBias = 0.05f;
    ShadowMapJobHeader* header = MakeHeader(MakeView());
    header->m_Width = header->m_Height = 1024;
    header->m_ShadowProjection = kShadowProjectionStableFit;
    header->m_CascadeCount = 1;
    // Split k + 1 is where cascade k ends, as a fraction of the shadow distance. A single cascade
    // therefore ends at 1.
    header->m_NormalizedSplits[1] = 1.0f;
    AddNodes(*header, {{caster, Vector3f(0, 0.5f, 5)},
                       {plain, Vector3f(2, 0.5f, 5)},
                       {nullptr, Vector3f(4, 0.5f, 5)},
                       {caster, Vector3f(0, 0.5f, -500)}});
    ShadowMapJob(*header);

    // Only the shader with a shadow-caster pass draws; the node without a material is skipped.
    ASSERT_EQ(2u, header->m_Casters.size());
    // The indices are positions in the node queue, not in the caster list: nodes 1 and 2 are left
    // out, so the second caster is node 3.
    EXPECT_EQ(0, header->m_Casters[0].nodeIndex);
    EXPECT_EQ(3, header->m_Casters[1].nodeIndex);
    ASSERT_EQ(2u, header->m_DrawEntries.size());
    EXPECT_EQ(m_Caster, header->m_DrawEntries[0].shader);
    EXPECT_EQ(caster, header->m_DrawEntries[0].material);
    EXPECT_EQ(kLightDirectional, header->m_LightType);
    EXPECT_FLOAT_EQ(0.05f, header->m_ShadowBias);
    EXPECT_NEAR(-1.0f, header->m_LightDirection.y, 1e-5f);
    // The caster behind the camera is out of the full frustum: the bounds are the one in view.
    EXPECT_NEAR(4.5f, header->m_CasterBounds.m_Min.z, 1e-5f);
    EXPECT_NEAR(5.5f, header->m_CasterBounds.m_Max.z, 1e-5f);

    // One valid cascade, whose map holds the caster in view; the unused slots copy it.
    ASSERT_TRUE(header->m_Cascades[0].valid);
    Vector3f p;
    // The matrix leads to texture coordinates, so a point inside the map lands between 0 and 1 on
    // both axes.
    ASSERT_TRUE(header->m_WorldToShadow[0].PerspectiveMultiplyPoint3(Vector3f(0, 0.5f, 5), p));
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.x, 1.0f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 1.0f);
    for (int32_t k = 1; k < kMaxShadowCascades; ++k)
        for (int32_t e = 0; e < 16; ++e)
            EXPECT_EQ(header->m_WorldToShadow[0].GetPtr()[e], header->m_WorldToShadow[k].GetPtr()[e]);
    EXPECT_GT(header->m_SplitSpheres[0].w, 0.0f);
    Drop(header);
}

// Three jobs in turn on the same light data. Each header is dropped before the next one is filled,
// because all of them share the fixture's slots.
TEST_F(ShadowMapsGLES, SpotAndPointJobsTakeTheLightsMatricesAndNoCastersLeaveThemUnset)
{
    SharedMaterialData* caster = MaterialData(m_Caster);
    SharedMaterialData* plain = MaterialData(m_Plain);
    // A spot light 5 above the origin looking down.
    m_Light->m_Type = kLightSpot;
    m_Light->m_Range = 10.0f;
    m_Light->m_SpotCotangent = 1.0f;
    m_Light->m_LocalToWorld.SetPositionAndOrthoNormalBasis(Vector3f(0, 5, 0), Vector3f(1, 0, 0),
                                                           Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    // The test writes the light's matrix directly, so the inverse has to be brought up to date by
    // hand.
    m_Light->m_LocalToWorld.InvertFull(m_Light->m_WorldToLocal);
    ShadowMapJobHeader* spot = MakeHeader(MakeView());
    AddNodes(*spot, {{caster, Vector3f(0, 0.5f, 0)}});
    ShadowMapJob(*spot);
    ASSERT_EQ(1u, spot->m_Casters.size());
    Vector3f p;
    ASSERT_TRUE(spot->m_WorldToShadow[0].PerspectiveMultiplyPoint3(Vector3f(0, 0.5f, 0), p));
    // The caster's centre lies on the light's axis, so it projects to the exact middle of the map.
    EXPECT_NEAR(0.5f, p.x, 1e-4f);
    EXPECT_NEAR(0.5f, p.y, 1e-4f);
    EXPECT_FLOAT_EQ(10.0f, spot->m_LightRange);
    Drop(spot);

    // A point light: six faces; an area light's range is its area range.
    m_Light->m_Type = kLightPoint;
    ShadowMapJobHeader* point = MakeHeader(MakeView());
    AddNodes(*point, {{caster, Vector3f(0, 0.5f, 0)}});
    ShadowMapJob(*point);
    bool down = false;
    // Accepts a face looking up or down, so the check does not depend on the order of the faces or
    // on the sign convention of their directions.
    for (const Vector3f& direction : point->m_Faces.direction)
        down = down || direction.y > 0.99f || direction.y < -0.99f;
    EXPECT_TRUE(down);
    Drop(point);

    // Only casters without a shadow-caster pass: nothing more is computed.
    m_Light->m_Type = kLightSpot;
    ShadowMapJobHeader* none = MakeHeader(MakeView());
    AddNodes(*none, {{plain, Vector3f(0, 0.5f, 0)}});
    ShadowMapJob(*none);
    EXPECT_TRUE(none->m_Casters.empty());
    EXPECT_FALSE(none->m_CasterBounds.IsValid());
    // The matrix keeps its zeros, which shows that the job ended once the caster list turned out
    // empty.
    for (int32_t e = 0; e < 16; ++e)
        EXPECT_EQ(0.0f, none->m_WorldToShadow[0].GetPtr()[e]);
    Drop(none);
}

// A point light's chunk count is 1, 2, 3 or 6, numbers that divide its six faces evenly: with 8
// threads, 768 casters give 3 chunks and 769 give 6. Other lights split their casters, with the
// second chunk starting at 128. The thread count caps the result, and zero threads still give one
// chunk.
TEST(ShadowMapChunks, PointLightsSplitFacesAndOtherLightsSplitCasters)
{
    const struct
    {
        LightType type;
        int32_t threads, casters, chunks;
    } cases[] = {
        {kLightPoint, 8, 768, 3}, {kLightPoint, 8, 769, 6}, {kLightPoint, 8, 384, 2}, {kLightPoint, 8, 385, 3},
        {kLightPoint, 8, 256, 1}, {kLightPoint, 2, 5000, 2}, {kLightPoint, 1, 5000, 1},
        {kLightDirectional, 8, 127, 1}, {kLightDirectional, 8, 128, 2}, {kLightDirectional, 3, 5000, 3},
        {kLightSpot, 0, 5000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chunks, CalculateShadowMapChunkCount(c.type, c.threads, c.casters))
            << c.type << " " << c.threads << " " << c.casters;
}

// Smaller keys draw first. These expectations fix the bit layout, so a change to the width of one
// field moves every field above it.
TEST(ShadowMapChunks, SortKeysOrderByStateThenFrontToBack)
{
    // Depth in the low bits, clamped; the two-sided flag and the material above everything else.
    EXPECT_EQ(0u, MakeShadowCasterSortKey(-3.0f, 0, 0, false, 0, false));
    // 16383 is 2^14 - 1, the largest value of the depth field; a depth of 7 is clamped to 1 and
    // fills it.
    EXPECT_EQ(16383u, MakeShadowCasterSortKey(7.0f, 0, 0, false, 0, false));
    // The nearer caster loses here because its material is the higher one: casters are grouped by
    // material first, and depth decides only within a group.
    EXPECT_LT(MakeShadowCasterSortKey(0.9f, 0, 0, false, 5, false), MakeShadowCasterSortKey(0.1f, 0, 0, false, 6, false));
    EXPECT_LT(MakeShadowCasterSortKey(0.1f, 0, 0, false, 5, false), MakeShadowCasterSortKey(0.9f, 0, 0, false, 5, false));
    // The last flag outranks even a material value with all 23 low bits set.
    EXPECT_LT(MakeShadowCasterSortKey(0.9f, 0, 0, false, 0x7FFFFF, false), MakeShadowCasterSortKey(0, 0, 0, false, 0, true));
    EXPECT_EQ(1ull << 39, MakeShadowCasterSortKey(0, 0, 0, true, 0, false));
    // The second argument keeps only its low 8 bits, so 0x1FF becomes 0xFF and cannot spill into
    // the next field, which starts at bit 15 + 8 = 23.
    EXPECT_EQ(0xFFull << 15, MakeShadowCasterSortKey(0, 0x1FF, 0, false, 0, false));
    // A negative value is cut to 16 bits. The field ends at bit 38, directly below the flag at bit
    // 39.
    EXPECT_EQ(0xFFFFull << 23, MakeShadowCasterSortKey(0, 0, -1, false, 0, false));
}

// One state serves all the calls, so each call must also switch off what the call before it left
// on. The second half checks the numbers handed to the receivers for fading.
TEST(ShadowReceivers, KeywordsFadeAndSplits)
{
    GlobalShaderState state;
    // Looks at the first word of the keyword set only, so it works for keyword numbers below 32.
    const auto on = [&](int32_t k) { return (state.keywords.bits[0] >> k & 1u) != 0; };
    // Stable-fit hard shadows of a directional light in a depth map.
    SetShadowKeywords(state, kLightDirectional, 1, kShadowProjectionStableFit, false, true);
    EXPECT_TRUE(on(kKeywordShadowsDepth));
    EXPECT_TRUE(on(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(on(kKeywordShadowsSoft));
    // Soft through the screen-space mask, close fit.
    SetShadowKeywords(state, kLightDirectional, 2, kShadowProjectionCloseFit, true, true);
    EXPECT_TRUE(on(kKeywordShadowsScreen));
    // Left on by the first call; the mask and the depth map are alternatives.
    EXPECT_FALSE(on(kKeywordShadowsDepth));
    EXPECT_FALSE(on(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(on(kKeywordShadowsSoft));
    // A point light samples its cube; soft not allowed keeps it hard.
    SetShadowKeywords(state, kLightPoint, 2, kShadowProjectionStableFit, false, false);
    EXPECT_TRUE(on(kKeywordShadowsCube));
    EXPECT_FALSE(on(kKeywordShadowsScreen));
    EXPECT_FALSE(on(kKeywordShadowsSoft));
    // Stable fit turned this on for the directional light, but a point light has no cascades and
    // leaves it off.
    EXPECT_FALSE(on(kKeywordShadowsSplitSpheres));
    // Enabled by hand so that the clear has this keyword to remove as well.
    state.keywords.Enable(kKeywordShadowsSingleCascade);
    ClearShadowKeywords(state);
    // The mask covers six keywords in a row starting at the depth one, so the check depends on
    // their numbers staying adjacent.
    EXPECT_EQ(0u, state.keywords.bits[0] & (0x3Fu << kKeywordShadowsDepth));

    // _LightShadowData: the fade runs from 0 at e - 0.2 D to 1 at e.
    const Vector4f data = CalculateLightShadowData(100.0f, 0.75f, 40.0f, 40.0f);
    // One minus the strength: 1 - 0.75 = 0.25, the light that remains in full shadow.
    EXPECT_FLOAT_EQ(0.25f, data.x);
    EXPECT_FLOAT_EQ(2.5f, data.y);
    // The fade spans 0.2 * 40 = 8 units, so the slope is 1 / 8 = 0.125. With w = -4 it gives 0 at
    // distance 32 and 1 at distance 40.
    EXPECT_FLOAT_EQ(5.0f / 40.0f, data.z);
    EXPECT_NEAR(0.0f, 32.0f * data.z + data.w, 1e-5f);
    EXPECT_NEAR(1.0f, 40.0f * data.z + data.w, 1e-5f);
    const Vector4f none = CalculateLightShadowData(100.0f, 0.75f, 40.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.25f, none.x);
    // The first argument is divided by the last one, here 100 by 0. The slope of 0 and offset of 1
    // below then make the fade 1 at every distance.
    EXPECT_TRUE(std::isinf(none.y));
    EXPECT_EQ(0.0f, none.z);
    EXPECT_EQ(1.0f, none.w);
}

// Renders the same two casters with one cascade and then with two, and checks the device state
// that RecordCasterDraw saw during the draws as well as the state left behind afterwards.
TEST_F(ShadowMapsGLES, ASingleCascadeKeepsABorderAndTwoCascadesDrawIntoTwoTiles)
{
    SharedMaterialData* caster = MaterialData(m_Caster);
    m_Light->m_Type = kLightDirectional;
    m_Light->m_LocalToWorld.SetPositionAndOrthoNormalBasis(Vector3f(0, 0, 0), Vector3f(1, 0, 0),
                                                           Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    for (const int32_t cascades : {1, 2})
    {
        g_CasterDraws.clear();
        ShadowMapJobHeader* header = MakeHeader(MakeView());
        // Two cascades lie side by side as 128 x 128 tiles in a 256 x 128 map; a single one fills
        // 256 x 256.
        header->m_Width = 256;
        header->m_Height = cascades == 2 ? 128 : 256;
        header->m_Format = 1;
        header->m_CascadeCount = cascades;
        header->m_NormalizedSplits[1] = cascades == 2 ? 1.0f / 3.0f : 1.0f;
        header->m_NormalizedSplits[2] = 1.0f;
        // A caster near the camera, in both cascades' reach, and a two-sided one.
        AddNodes(*header, {{caster, Vector3f(0, 0.5f, -5)}, {caster, Vector3f(0.5f, 0.5f, -4)}});
        // Marks the second node as a two-sided caster, which is expected to force culling mode 0
        // for its draws and for no others.
        header->m_Nodes[1].rendererData.m_RendererFlags = 2u << kRendererCastShadowsShift;
        ShadowMapJob(*header);
        GlobalShaderState state;
        // The device's counter keeps running across the loop, so only its growth says something
        // about this render.
        const int32_t castersBefore = m_Device.GetFrameStats().GetDrawCounters().shadowCasters;
        // Distinct values, so that the check after the draw can tell a restored normal from a
        // default one.
        const Vector4f savedNormal(0.25f, 0.5f, 0.75f, 1.0f);
        m_Device.GetBuiltinParamValues().vectors[FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardNormal")] =
            savedNormal;
        // The map comes from the render texture pool and has to be given back at the end of each
        // round.
        RenderTexture* map = RenderShadowMap(*header, state);
        ASSERT_NE(nullptr, map) << cascades;
        EXPECT_STREQ("Shadowmap", map->GetName());
        EXPECT_EQ(256, map->GetDataWidth());
        EXPECT_GT(m_Device.GetFrameStats().GetDrawCounters().shadowCasters, castersBefore);
        ASSERT_FALSE(g_CasterDraws.empty()) << cascades;
        bool twoSidedCulledOff = false;
        for (const CasterDraw& draw : g_CasterDraws)
        {
            // The bias is in force only while casters draw; after the render it must read 0 again.
            EXPECT_EQ(1.0f, draw.depthBias);
            if (draw.node == 1)
                twoSidedCulledOff = draw.forcedCull == 0;
            else
                EXPECT_EQ(-1, draw.forcedCull);
            if (cascades == 1)
            {
                EXPECT_TRUE(draw.scissor);
                // One texel stays free on every side of the 256 map: it starts at 1 and is 256 - 2
                // = 254 wide. Lookups past the edge then meet texels that no caster has touched.
                EXPECT_EQ((RectInt{1, 1, 254, 254}), draw.scissorRect);
            }
            else
            {
                EXPECT_FALSE(draw.scissor);
                EXPECT_EQ(128, draw.viewport.width);
            }
        }
        EXPECT_TRUE(twoSidedCulledOff) << cascades;
        if (cascades == 2)
        {
            bool right = false;
            // At least one draw must go to the second tile, which starts at x = 128.
            for (const CasterDraw& draw : g_CasterDraws)
                right = right || draw.viewport.x == 128;
            EXPECT_TRUE(right);
        }
        // Billboards faced the light while drawing (its view looks straight down, so their normal is
        // level); the device's state is back.
        for (const CasterDraw& draw : g_CasterDraws)
            EXPECT_NEAR(0.0f, draw.billboardNormal.y, 1e-5f);
        const int32_t normal = FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardNormal");
        EXPECT_EQ(savedNormal.x, m_Device.GetBuiltinParamValues().vectors[normal].x);
        EXPECT_EQ(savedNormal.y, m_Device.GetBuiltinParamValues().vectors[normal].y);
        EXPECT_EQ(-1, m_Device.GetForcedCullMode());
        EXPECT_EQ(0.0f, m_Device.GetGlobalDepthBias());
        GetRenderTexturePool()->ReleaseTempBuffer(map);
        Drop(header);
    }
}

// The light hangs at height 5 and the caster's box reaches up to y = 1, half a unit to each side
// of the axis. That is well inside the downward face, so of the six faces exactly one draws it.
TEST_F(ShadowMapsGLES, APointLightDrawsEachCasterIntoTheFacesThatSeeIt)
{
    SharedMaterialData* caster = MaterialData(m_Caster);
    m_Light->m_Type = kLightPoint;
    m_Light->m_Range = 10.0f;
    m_Light->m_LocalToWorld.SetPosition(Vector3f(0, 5, 0));
    ShadowMapJobHeader* header = MakeHeader(MakeView());
    header->m_Width = header->m_Height = 64;
    header->m_Format = 0;
    // Asks for a cube map with 64 x 64 faces instead of a flat one.
    header->m_Cube = true;
    // One caster straight below the light.
    AddNodes(*header, {{caster, Vector3f(0, 0.5f, 0)}});
    ShadowMapJob(*header);
    GlobalShaderState state;
    RenderTexture* map = RenderShadowMap(*header, state);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1u, g_CasterDraws.size());
    // The backface mode must be off again once the faces are drawn, or later draws on this device
    // would inherit it.
    EXPECT_FALSE(m_Device.GetUserBackfaceMode());
    GetRenderTexturePool()->ReleaseTempBuffer(map);
    Drop(header);
}

// A null result means that no job was started, so there is no header to drop in this test.
TEST_F(ShadowMapsGLES, NoJobStartsForEmptyReceiversOrALightWithoutCasterCulling)
{
    CameraCullingData data;
    ActiveLight light;
    light.m_Light = m_Light;
    // The light refers to shadowed light 0, while the fresh culling data holds none; the last call
    // must return null for that reason alone.
    light.m_ShadowedLightIndex = 0;
    // Empty receivers: either end of the box still at its start value.
    MinMaxAABB noMin(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Only one corner takes the value of an empty box and the other stays ordinary, so the test
    // catches a check that looks at a single corner.
    noMin.m_Min = MinMaxAABB().m_Min;
    MinMaxAABB noMax(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    noMax.m_Max = MinMaxAABB().m_Max;
    for (const MinMaxAABB& receivers : {MinMaxAABB(), noMin, noMax})
        EXPECT_EQ(nullptr, StartShadowMapJob(data, light, receivers));
    // Receivers, but the cull made no shadowed lights.
    EXPECT_EQ(nullptr, StartShadowMapJob(data, light, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))));
}
