// A forward frame on the OpenGL ES device (software rasteriser) through the player's own start-up: an
// orthographic camera culls three opaque unlit meshes and 20 overlapping alpha-blended quads on two
// sorting layers, and the render-loop driver draws them into a 256 x 256 target, compared with a stored
// PNG. The overlap follows layer, then order; 0, 1 and 7 workers give the same image and draw count;
// dynamic batching lowers the draw count and leaves the pixels as they are.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Light.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/camera/tests/RenderNodeExpect.h"
#include "engine/camera/CullingTypes.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/TagManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartPlayer(s_DataFolder)); }
    void TearDown() override { PlayerStop(true); }
};

struct Frame
{
    imagediff::Image image;
    FrameCounts counts;
};

class ForwardFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kSize);
        InstallSortingLayers();

        Material* opaque = MakeVertexColorMaterial(false, m_Objects);
        Material* blended = MakeVertexColorMaterial(true, m_Objects);
        ASSERT_NE(nullptr, opaque);
        ASSERT_NE(nullptr, blended);
        EXPECT_EQ(3000, blended->GetRenderQueue());
        m_Camera = MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);

        const uint8_t opaqueColors[3][4] = {{40, 200, 60, 255}, {230, 210, 40, 255}, {40, 190, 220, 255}};
        for (int32_t i = 0; i < 3; ++i)
            AddQuadRenderer(*MakeQuadMesh(1.2f, 1.0f, opaqueColors[i], m_Objects), *opaque,
                            Vector3f(-3.2f + 3.2f * (float)i, -3.5f, 2.0f), false, 0, m_Objects);
        // 18 quads in an overlapping grid, alternating layers, with varied orders.
        for (int32_t i = 0; i < 18; ++i)
        {
            const uint8_t rgba[4] = {(uint8_t)(60 + (i * 37) % 190), (uint8_t)(50 + (i * 71) % 200),
                                     (uint8_t)(40 + (i * 53) % 210), 150};
            AddQuadRenderer(*MakeQuadMesh(1.1f, 0.9f, rgba, m_Objects), *blended,
                            Vector3f(-3.6f + 1.8f * (float)(i % 5), 0.2f + 1.25f * (float)(i / 5), 0.0f),
                            i % 2 == 1, (i * 7) % 5 - 2, m_Objects);
        }
        // The probe pair: both on "Front", overlapping at (0, -1.6).
        const uint8_t red[4] = {255, 0, 0, 200}, blue[4] = {0, 0, 255, 200};
        m_Red = AddQuadRenderer(*MakeQuadMesh(0.7f, 0.5f, red, m_Objects), *blended,
                                Vector3f(-0.4f, -1.6f, 0.0f), true, 3, m_Objects);
        AddQuadRenderer(*MakeQuadMesh(0.7f, 0.5f, blue, m_Objects), *blended, Vector3f(0.4f, -1.6f, 0.0f),
                        true, 4, m_Objects);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        UseWorkers(0);
        if (m_Device != nullptr)
            m_Target.Destroy(*m_Device);
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }

    Frame Render()
    {
        Frame frame;
        frame.counts = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        EXPECT_EQ(3u, frame.counts.opaque);
        EXPECT_EQ(20u, frame.counts.transparent);
        frame.image.width = frame.image.height = kSize;
        frame.image.rgba = m_Target.Read(*m_Device);
        return frame;
    }

    // The pixel at a world point (the camera sees -5..5 on both axes).
    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        return PixelAtWorldPoint(image.rgba, kSize, x, y);
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GraphicsCaps m_Caps;
    OffscreenTarget m_Target;
    std::vector<Object*> m_Objects;
    Camera* m_Camera = nullptr;
    MeshRenderer* m_Red = nullptr;
};

void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_RENDERLOOPS_TEST_DATA, name, 8, 0.5, "renderloops-golden-failures");
}
} // namespace

TEST_F(ForwardFrame, ForwardFrameUnlit)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    build->enableDynamicBatching = false;
    Frame reference;
    for (int32_t workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        const Frame frame = Render();
        if (workers == 0)
        {
            reference = frame;
            CompareWithGolden(frame.image, "ForwardFrameUnlit.png");
            // One draw per renderer; one pass for the opaque run and one for the blended run.
            EXPECT_EQ(23, frame.counts.draws);
            EXPECT_EQ(2, frame.counts.setPassCalls);
            continue;
        }
        EXPECT_EQ(reference.counts.draws, frame.counts.draws);
        EXPECT_EQ(reference.counts.setPassCalls, frame.counts.setPassCalls);
        EXPECT_TRUE(frame.image.rgba == reference.image.rgba);
    }
    UseWorkers(0);

    // The blue quad has the higher order on the same layer: it lies over the red one; swapping the
    // orders puts the red one on top.
    const uint8_t* overlap = Probe(reference.image, 0.0f, -1.6f);
    EXPECT_GT(overlap[2], overlap[0]);
    m_Red->SetSortingOrder(5);
    const Frame swapped = Render();
    const uint8_t* flipped = Probe(swapped.image, 0.0f, -1.6f);
    EXPECT_GT(flipped[0], flipped[2]);
    // The layer comes before the order: on "Default" the red quad stays below however high its order.
    m_Red->SetSortingLayerID(0);
    m_Red->SetSortingOrder(100);
    const Frame lowerLayer = Render();
    const uint8_t* below = Probe(lowerLayer.image, 0.0f, -1.6f);
    EXPECT_GT(below[2], below[0]);
    m_Red->SetSortingLayerID(kFrontLayerID);
    m_Red->SetSortingOrder(3);

    build->enableDynamicBatching = true;
    const Frame batched = Render();
    build->enableDynamicBatching = false;
    EXPECT_LT(batched.counts.draws, reference.counts.draws);
    const imagediff::Difference d = imagediff::Compare(reference.image, batched.image);
    EXPECT_TRUE(imagediff::WithinTolerance(d, 8, 0.5)) << d.maxDifference << " " << d.meanDifference;
}

namespace
{
const char* const kTwoPassText = R"(Shader "Test/Two Passes" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kGrabText = R"(Shader "Test/Grab" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  GrabPass { }
  Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

// A two-pass object draws once per pass; a grab pass copies the target once and draws nothing itself.
TEST_F(ForwardFrame, MultiPassAndGrabPassObjects)
{
    GetBuildSettingsPtr()->enableDynamicBatching = false;
    const Frame before = Render();
    Material* twoPasses = MakeVertexColorShaderMaterial(kTwoPassText, m_Objects);
    Material* grab = MakeVertexColorShaderMaterial(kGrabText, m_Objects);
    ASSERT_NE(nullptr, twoPasses);
    ASSERT_NE(nullptr, grab);
    const uint8_t grey[4] = {120, 120, 120, 200};
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *twoPasses, Vector3f(3.5f, -1.6f, 0.0f), true,
                    0, m_Objects);
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *grab, Vector3f(-3.5f, -1.6f, 0.0f), true, 0,
                    m_Objects);
    const FrameCounts counts = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
    EXPECT_EQ(22u, counts.transparent);
    EXPECT_EQ(before.counts.draws + 3, counts.draws);
    EXPECT_EQ(1, counts.grabCopies);
    EXPECT_EQ(0, before.counts.grabCopies);
    // The prepared grab also publishes its texture in the global shader properties.
    const ShaderPropertySheet& globals = GetGlobalShaderState().properties;
    const int32_t published = globals.FindProperty(kShaderPropTexture, FastPropertyName("_GrabTexture"));
    ASSERT_GE(published, 0);
    EXPECT_NE(0u, static_cast<const ShaderSheetTextureValue*>(globals.GetValue(published))->textureID);
}

// A renderer whose stored sorting layer the tag manager no longer knows is put back on the default layer
// when its record is checked, with the setter's error; a known layer is kept.
TEST_F(ForwardFrame, AnUnknownStoredSortingLayerIsRefusedOnCheck)
{
    m_Red->SetSortingLayerID(kFrontLayerID);
    {
        objects_test::LogCapture log;
        m_Red->CheckConsistency();
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(kFrontLayerID, m_Red->GetSortingLayerID());
    }
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(nullptr, tags);
    tags->SetSortingLayers({SortingLayerEntry{"Default", 0}});
    {
        objects_test::LogCapture log;
        m_Red->CheckConsistency();
        const char* error = "Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                            "index in the list).";
        ASSERT_EQ(1u, log.CountExact(error));
        EXPECT_EQ(m_Red->GetInstanceID(), log.Find(error)->instanceID);
        EXPECT_EQ(0, m_Red->GetSortingLayerID());
        EXPECT_EQ(0, m_Red->GetSortingLayerValue());
    }
    InstallSortingLayers();
}

namespace
{
struct CubeVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// A unit cube of 24 vertices, one flat colour per face. Sub-mesh 0 holds the four side faces, as a
// triangle list or as one strip joined by degenerate triangles; sub-mesh 1 the top and bottom as quads.
Mesh* MakeCube(bool strips, std::vector<Object*>& owned)
{
    // Face corners in order around the face (seen from outside): x, y, z per corner.
    static const float kFaces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     // +x
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, // -x
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, // -z
        {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},     // +z
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     // +y
        {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}, // -y
    };
    static const uint8_t kColors[6][3] = {{230, 40, 40}, {40, 200, 60}, {50, 80, 230},
                                          {230, 200, 40}, {200, 60, 220}, {40, 210, 210}};
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    mesh->ResizeVertices(24, 0x0D);
    SharedMeshData& data = mesh->GetWritableSharedData();
    std::vector<CubeVertex> vertices(24);
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c)
            vertices[(size_t)(4 * f + c)] =
                CubeVertex{{kFaces[f][c][0], kFaces[f][c][1], kFaces[f][c][2]},
                           {kColors[f][0], kColors[f][1], kColors[f][2], 255},
                           {0.0f, 0.0f}};
    std::memcpy(data.vertexData.m_Data, vertices.data(), vertices.size() * sizeof(CubeVertex));
    std::vector<uint16_t> sides;
    for (uint16_t f = 0; f < 4; ++f)
    {
        const uint16_t b = (uint16_t)(4 * f);
        if (!strips)
        {
            sides.insert(sides.end(), {b, (uint16_t)(b + 1), (uint16_t)(b + 2), b, (uint16_t)(b + 2),
                                       (uint16_t)(b + 3)});
            continue;
        }
        // (0, 1, 3, 2) as a strip; faces joined by repeating the last and the next first index.
        if (!sides.empty())
            sides.insert(sides.end(), {sides.back(), b});
        sides.insert(sides.end(), {b, (uint16_t)(b + 1), (uint16_t)(b + 3), (uint16_t)(b + 2)});
    }
    const std::vector<uint16_t> caps = {16, 17, 18, 19, 20, 21, 22, 23};
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    for (const std::vector<uint16_t>* list : {static_cast<const std::vector<uint16_t>*>(&sides), &caps})
    {
        SubMesh sub;
        sub.topology = list == &caps ? kPrimitiveQuads : (strips ? kPrimitiveTriangleStrip : kPrimitiveTriangles);
        sub.firstByte = (uint32_t)data.m_IndexBuffer.size();
        sub.indexCount = (uint32_t)list->size();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(list->data());
        for (size_t i = 0; i < list->size() * 2; ++i)
            data.m_IndexBuffer.push_back(bytes[i]);
        data.m_SubMeshes.push_back(sub);
    }
    for (uint32_t i = 0; i < 2; ++i)
        mesh->RecalculateSubMeshVertexRange(i);
    mesh->SetChannelsDirty(0x0D, true);
    mesh->RecalculateBounds();
    return mesh;
}

GameObject* MakeGameObject(const char* name, std::initializer_list<const char*> components,
                           std::vector<Object*>& owned)
{
    std::vector<const char*> names(components);
    names.push_back(nullptr);
    GameObject* object = CreateGameObject(name, names.data());
    owned.insert(owned.begin(), object);
    return object;
}

// Each pass of the node's materials applied, then the node's own draw callback for its sub-mesh: the path the
// render loops take for one node.
void DrawNodeByHand(RenderNodeQueue& queue, uint32_t nodeIndex, const std::vector<Material*>& materials)
{
    const RenderNode& node = queue[nodeIndex];
    SetupObjectMatrix(node.worldMatrix, node.transformType);
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        const Tintwork::ChannelAssignment* applied =
            materials[(size_t)slot]->SetPass(0, GetGlobalShaderState());
        ASSERT_NE(nullptr, applied);
        ShaderChannelsRecord pass;
        pass.channelMask = applied->sourceMask;
        node.drawOne(queue, nodeIndex, pass, node.subMeshIndices != nullptr ? node.subMeshIndices[slot] : slot);
    }
}

class MeshRendererDrawsCube : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kCubeSize);
        m_Camera = MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);
        for (int32_t i = 0; i < 2; ++i)
        {
            Material* material = MakeVertexColorMaterial(false, m_Objects);
            ASSERT_NE(nullptr, material);
            m_Materials.push_back(material);
        }
        const float dim[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        m_Materials[1]->SetColor(FastPropertyName("_Color"), dim);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        UseWorkers(0);
        if (m_Device != nullptr)
            m_Target.Destroy(*m_Device);
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }
    // A cube on a game object with a mesh filter and a mesh renderer: the mesh set before the renderer is
    // added, or the renderer added first and the mesh set afterwards.
    MeshRenderer* AddCube(Mesh& mesh, const Vector3f& position, bool meshFirst, float scale = 1.4f)
    {
        GameObject* object = MakeGameObject("Cube", {"Transform", "MeshFilter"}, m_Objects);
        if (meshFirst)
            object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
        EXPECT_NE(nullptr, AddComponent(*object, MeshRenderer::kClassID));
        if (!meshFirst)
            object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetLocalScale(Vector3f(scale, scale, scale));
        object->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.7f, 0.0f)));
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(m_Materials[0]->GetInstanceID(), 0);
        renderer->SetMaterial(m_Materials[1]->GetInstanceID(), 1);
        EXPECT_EQ(&mesh, renderer->GetCachedMesh());
        return renderer;
    }
    void Clear()
    {
        m_Device->SetRenderTargets(m_Target.setup);
        m_Device->SetViewport(RectInt{0, 0, kCubeSize, kCubeSize});
        const float background[4] = {0.12f, 0.1f, 0.18f, 1.0f};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, background, 1.0f, 0);
        m_Device->SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        m_Device->SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    }
    // Both cubes' nodes made with AddAsRenderNode and drawn by hand.
    imagediff::Image DrawByHand(const std::vector<MeshRenderer*>& renderers)
    {
        Clear();
        GetRenderManager()->PrepareForRender();
        RenderNodeQueue queue;
        queue.Resize((uint32_t)renderers.size());
        RenderNodePageBlock& pages = queue.AddPageBlock();
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            RenderNodeArguments arguments;
            arguments.renderer = renderers[i];
            arguments.nodeIndex = (int32_t)i;
            arguments.pageBlock = &pages;
            EXPECT_EQ((int32_t)i, renderers[i]->AddAsRenderNode(queue.GetNodes(), arguments));
            EXPECT_EQ(2, queue[(uint32_t)i].materialCount);
            DrawNodeByHand(queue, (uint32_t)i, m_Materials);
        }
        imagediff::Image image;
        image.width = image.height = kCubeSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
    }
    // The pixel at a world point (the camera sees -5..5 on both axes).
    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        return PixelAtWorldPoint(image.rgba, kCubeSize, x, y);
    }
    static constexpr int32_t kCubeSize = 128;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    GraphicsCaps m_Caps;
    OffscreenTarget m_Target;
    std::vector<Object*> m_Objects;
    std::vector<Material*> m_Materials;
    Camera* m_Camera = nullptr;
};

void CompareCubeWithGolden(const imagediff::Image& actual)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_RENDERLOOPS_TEST_DATA, "MeshRendererDrawsCube.png", 2, 0.2,
                                   "renderloops-golden-failures");
}
} // namespace

// Two cubes of a triangles and a quads sub-mesh with one material each: their nodes drawn by hand and the
// camera frame through the render-loop driver give one stored image; the strip form of the side faces, drawn
// natively and through its triangle copy, gives the same image.
TEST_F(MeshRendererDrawsCube, NodesDrawnByHandAndThroughTheFrameMatchTheStoredImage)
{
    Mesh* cube = MakeCube(false, m_Objects);
    MeshRenderer* left = AddCube(*cube, Vector3f(-2.4f, 0.0f, 0.0f), true);
    MeshRenderer* right = AddCube(*cube, Vector3f(2.4f, 0.0f, 0.0f), false);
    const imagediff::Image byHand = DrawByHand({left, right});
    CompareCubeWithGolden(byHand);
    // The quads sub-mesh drew through its triangle copy.
    EXPECT_EQ(12u, cube->GetSharedData().m_SubMeshes[1].triangleIndexCount);
    // Probes: the background outside, the dimmed quads material on a cap, full colour on a side.
    const uint8_t* outside = Probe(byHand, 0.0f, 4.5f);
    EXPECT_NEAR(31, outside[0], 2);
    EXPECT_NEAR(46, outside[2], 2);
    for (float x : {-2.4f, 2.4f})
    {
        const uint8_t* centre = Probe(byHand, x, 0.0f);
        EXPECT_GT((int)centre[0] + centre[1] + centre[2], 150) << x;
    }
    const uint8_t* leftCentre = Probe(byHand, -2.4f, 0.0f);
    const uint8_t* rightCentre = Probe(byHand, 2.4f, 0.0f);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(leftCentre[c], rightCentre[c]) << "both cubes look alike";

    GetBuildSettingsPtr()->enableDynamicBatching = false;
    const FrameCounts counts = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
    EXPECT_EQ(4, counts.draws) << "one draw per renderer and material";
    imagediff::Image frame;
    frame.width = frame.height = kCubeSize;
    frame.rgba = m_Target.Read(*m_Device);
    CompareCubeWithGolden(frame);

    // The strip form: drawn natively, and its triangle copy drawn through the device with the emulated range.
    Mesh* strips = MakeCube(true, m_Objects);
    left->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(strips->GetInstanceID());
    right->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(strips->GetInstanceID());
    CompareCubeWithGolden(DrawByHand({left, right}));
    const DrawRange emulated = strips->GetSubMeshDrawRange(0, true);
    EXPECT_EQ(kPrimitiveTriangles, emulated.topology);
    EXPECT_EQ(24u, emulated.indexCount) << "four faces, degenerate joins dropped";
    Clear();
    MeshBuffers buffers;
    ASSERT_TRUE(strips->GetMeshBuffers(buffers, 0x05));
    const Tintwork::ChannelAssignment* applied = m_Materials[0]->SetPass(0, GetGlobalShaderState());
    ASSERT_NE(nullptr, applied);
    ShaderChannelsRecord pass;
    pass.channelMask = applied->sourceMask;
    for (MeshRenderer* renderer : {left, right})
    {
        SetupObjectMatrix(renderer->GetTransformForRendering()->GetLocalToWorldMatrix(), 0);
        m_Device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &emulated, 1,
                              buffers.declaration, pass);
    }
    applied = m_Materials[1]->SetPass(0, GetGlobalShaderState());
    pass.channelMask = applied->sourceMask;
    const DrawRange caps = strips->GetSubMeshDrawRange(1, false);
    for (MeshRenderer* renderer : {left, right})
    {
        SetupObjectMatrix(renderer->GetTransformForRendering()->GetLocalToWorldMatrix(), 0);
        m_Device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &caps, 1,
                              buffers.declaration, pass);
    }
    imagediff::Image emulatedImage;
    emulatedImage.width = emulatedImage.height = kCubeSize;
    emulatedImage.rgba = m_Target.Read(*m_Device);
    CompareCubeWithGolden(emulatedImage);
}

namespace
{
std::atomic<int32_t> s_JobAdds{0};
std::atomic<int32_t> s_MainAdds{0};

int32_t CountedJobAdd(RenderNodeJobContext& context, BaseRenderer& renderer, float lodFade, RenderNode* nodes,
                      int32_t nodeIndex, RenderNodePageBlock& pages, void* typeData)
{
    s_JobAdds.fetch_add(1, std::memory_order_relaxed);
    return MeshRenderer::PrepareRenderNodeJob(context, renderer, lodFade, nodes, nodeIndex, pages, typeData);
}

int32_t CountedMainAdd(BaseRenderer& renderer, float lodFade, RenderNode* nodes, int32_t nodeIndex,
                       RenderNodePageBlock& pages, void* typeData)
{
    s_MainAdds.fetch_add(1, std::memory_order_relaxed);
    return MeshRenderer::PrepareRenderNode(renderer, lodFade, nodes, nodeIndex, pages, typeData);
}

class MeshNodesFromJobsOnDevice : public MeshRendererDrawsCube
{
};
} // namespace

// 500 mesh renderers: once their meshes are uploaded and their materials built, the culling jobs fill every
// node themselves, at 0 and at 7 workers, and each node equals the main-thread fill of its renderer.
TEST_F(MeshNodesFromJobsOnDevice, FiveHundredRenderersFillTheMainThreadNodesOnTheJobs)
{
    Mesh* cube = MakeCube(false, m_Objects);
    std::vector<MeshRenderer*> renderers;
    for (int32_t i = 0; i < 500; ++i)
    {
        const Vector3f at(-4.6f + 0.37f * (float)(i % 25), -4.4f + 0.46f * (float)(i / 25), 0.1f * (float)(i % 7));
        MeshRenderer* renderer = AddCube(*cube, at, i % 2 == 0, 0.12f);
        renderer->SetSortingOrder(i % 11 - 5);
        renderers.push_back(renderer);
    }
    // A first frame on the main thread uploads the mesh and builds the materials.
    RenderCameraFrame(*m_Camera, *m_Device, m_Target);

    RenderNodeQueue reference;
    reference.Resize(500);
    RenderNodePageBlock& pages = reference.AddPageBlock();
    std::map<const BaseRenderer*, uint32_t> referenceIndex;
    for (int32_t i = 0; i < 500; ++i)
    {
        ASSERT_EQ(i, MeshRenderer::PrepareRenderNode(*renderers[(size_t)i], 0.0f, reference.GetNodes(), i, pages,
                                                     nullptr));
        referenceIndex[renderers[(size_t)i]] = (uint32_t)i;
    }

    RegisterRenderNodeCallbacks(kRendererMesh, &CountedMainAdd, &CountedJobAdd, nullptr, nullptr);
    for (int32_t workers : {0, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        s_JobAdds = 0;
        s_MainAdds = 0;
        GetRenderManager()->PrepareForRender();
        CameraCullingData data;
        m_Camera->Cull(data);
        SharedRendererScene* scene = data.GetSharedRendererScene();
        ASSERT_NE(nullptr, scene);
        ASSERT_EQ(500u, scene->m_Nodes.size());
        EXPECT_EQ(500, s_JobAdds.load());
        EXPECT_EQ(0, s_MainAdds.load()) << "no renderer handed back to the main thread";
        for (uint32_t n = 0; n < scene->m_Nodes.size(); ++n)
        {
            const RenderNode& node = scene->m_Nodes[n];
            const auto found = referenceIndex.find(node.renderer);
            ASSERT_NE(referenceIndex.end(), found);
            render_node_test::ExpectSameNode(reference[found->second], node);
            if (HasFailure())
                break;
        }
    }
    RegisterRenderNodeCallbacks(kRendererMesh, &MeshRenderer::PrepareRenderNode, &MeshRenderer::PrepareRenderNodeJob,
                                nullptr, nullptr);
    UseWorkers(0);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (forward_frame::MakeGlesPlayerScratch("torvo-forward", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { forward_frame::RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}

namespace
{
const char* const kForwardLitText = R"(Shader "Test/Forward Lit" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  Pass { Tags { "LightMode"="ForwardBase" } Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="ForwardAdd" } Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

// An important point light near a forward-lit object adds one additional-light draw for it; turning the
// light off takes the draw away again. Objects out of its range draw their base pass only.
TEST_F(ForwardFrame, AnImportantPointLightAddsOneAdditionalDrawPerLitObject)
{
    GetBuildSettingsPtr()->enableDynamicBatching = false;
    Material* lit = MakeVertexColorShaderMaterial(kForwardLitText, m_Objects);
    ASSERT_NE(nullptr, lit);
    const uint8_t grey[4] = {120, 120, 120, 200};
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *lit, Vector3f(3.5f, -1.6f, 0.0f), true, 0,
                    m_Objects);
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *lit, Vector3f(-3.5f, -1.6f, 0.0f), true, 0,
                    m_Objects);
    const FrameCounts unlit = RenderCameraFrame(*m_Camera, *m_Device, m_Target);

    const char* components[] = {"Transform", "Light", nullptr};
    GameObject* lampObject = CreateGameObject("Lamp", components);
    ASSERT_NE(nullptr, lampObject);
    m_Objects.push_back(lampObject);
    lampObject->GetTransform()->SetPosition(Vector3f(3.5f, -1.6f, -1.0f));
    Light* lamp = lampObject->QueryComponent<Light>();
    lamp->SetRange(2.0f);
    lamp->SetRenderMode(1);
    const FrameCounts lamped = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
    EXPECT_EQ(unlit.draws + 1, lamped.draws);
    // The additional pass is applied on its own; objects whose light blocks differ apply again too.
    EXPECT_GT(lamped.setPassCalls, unlit.setPassCalls);

    lamp->SetEnabled(false);
    const FrameCounts off = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
    EXPECT_EQ(unlit.draws, off.draws);
    EXPECT_EQ(unlit.setPassCalls, off.setPassCalls);
}
