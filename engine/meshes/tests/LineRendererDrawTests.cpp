// Line renderers drawn by a camera frame on the OpenGL ES device (software rasteriser) through the player's
// own start-up: a world-space line whose width narrows from start to end and a local-space line under a
// moved and turned transform, each with two colours, culled and drawn by the forward loop into a 128 x 128
// target and compared with a stored PNG. Moving the local-space line's transform moves the drawn line without
// touching its points; strips built on job workers give the same image; a line cut to one point leaves
// the frame.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/math/Quaternion.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 128;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartPlayer(s_DataFolder)); }
    void TearDown() override { PlayerStop(true); }
};

class LineRendererFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        // As the player's graphics start-up.
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kSize);
        m_Material = MakeVertexColorMaterial(false, m_Objects);
        ASSERT_NE(nullptr, m_Material);
        m_Camera = MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);

        // World space: a bent line across the lower half, 1.2 wide at its start and 0.2 at its end, red to
        // yellow.
        m_World =
            AddLine({{-4.0f, -3.5f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.5f, -3.0f, 0.0f}, {4.0f, -1.5f, 0.0f}},
                    1.2f, 0.2f, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 1, 0, 1), true);
        // Local space: a straight line along local x, 0.3 wide growing to 1.4, blue to green, under a
        // transform at (0, 2.5) turned by 20 degrees.
        m_Local = AddLine({{-3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}}, 0.3f, 1.4f, ColorRGBAf(0, 0.2f, 1, 1),
                          ColorRGBAf(0, 1, 0.3f, 1), false);
        m_Local->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 2.5f, 0.0f));
        m_Local->GetGameObject().GetTransform()->SetRotation(
            AxisAngleToQuaternion(Vector3f(0, 0, 1), 20.0f * 3.14159265f / 180.0f));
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

    LineRenderer* AddLine(const std::vector<Vector3f>& points, float startWidth, float endWidth,
                          const ColorRGBAf& startColor, const ColorRGBAf& endColor, bool worldSpace)
    {
        const char* const components[] = {"Transform", "LineRenderer", nullptr};
        GameObject* go = CreateGameObject("Line", components);
        m_Objects.push_back(go);
        LineRenderer* line = go->QueryComponent<LineRenderer>();
        line->SetMaterialCount(1);
        line->SetMaterial(m_Material->GetInstanceID(), 0);
        line->SetVertexCount(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            line->SetPosition(static_cast<int32_t>(i), points[i]);
        line->SetWidth(startWidth, endWidth);
        line->SetColors(startColor, endColor);
        line->SetUseWorldSpace(worldSpace);
        return line;
    }

    imagediff::Image Render(FrameCounts* counts = nullptr)
    {
        const FrameCounts frame = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        if (counts != nullptr)
            *counts = frame;
        imagediff::Image image;
        image.width = image.height = kSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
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
    Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    LineRenderer* m_World = nullptr;
    LineRenderer* m_Local = nullptr;
};
} // namespace

TEST_F(LineRendererFrame, WorldAndLocalLinesWithWidthsAndColours)
{
    FrameCounts counts;
    UseWorkers(0);
    const imagediff::Image image = Render(&counts);
    EXPECT_EQ(2u, counts.opaque);
    EXPECT_GE(counts.draws, 1);
    // The strips built on job workers give the same pixels (a new camera matrix makes them build again).
    UseWorkers(3);
    m_Camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -11));
    EXPECT_TRUE(Render().rgba == image.rgba);
    m_Camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -10));
    EXPECT_TRUE(Render().rgba == image.rgba);
    UseWorkers(0);
    gles_test::ExpectMatchesGolden(image, TORVO_MESHES_TEST_DATA, "LineRendererStrips.png", 8, 0.5,
                                   "mesh-golden-failures");

    // The local line's centre lies at its transform's position; its start is blue and its end green.
    const uint8_t* centre = Probe(image, 0.0f, 2.5f);
    EXPECT_GT(centre[1] + centre[2], 200);
    const uint8_t* start = Probe(image, -2.7f, 2.5f - 2.7f * 0.364f);
    EXPECT_GT(start[2], start[1]);
    const uint8_t* end = Probe(image, 2.7f, 2.5f + 2.7f * 0.364f);
    EXPECT_GT(end[1], end[2]);
    // The world line starts red.
    const uint8_t* red = Probe(image, -3.8f, -3.33f);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 80);

    // Moving the transform moves the local line (the points stay as they are); the world line keeps its
    // place whatever its own transform does.
    m_Local->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, -4.0f, 0.0f));
    m_World->GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 3.0f, 0.0f));
    const imagediff::Image moved = Render();
    EXPECT_EQ(m_Local->GetPositions()[0], Vector3f(-3.0f, 0.0f, 0.0f));
    const uint8_t* gone = Probe(moved, 0.0f, 2.5f);
    EXPECT_LT(gone[1] + gone[2], 100);
    const uint8_t* there = Probe(moved, 0.0f, -4.0f);
    EXPECT_GT(there[1] + there[2], 200);
    const uint8_t* kept = Probe(moved, -3.8f, -3.33f);
    EXPECT_GT(kept[0], 200);

    // One point is no line: it leaves the frame.
    m_World->SetVertexCount(1);
    Render(&counts);
    EXPECT_EQ(1u, counts.opaque);
}

// A line stored in a data file (written by the engine's object writer) is read by the player's persistent
// manager, and its instance is drawn with the points, widths, colours and space flag it was stored with.
TEST_F(LineRendererFrame, ALineReadFromADataFileIsDrawnAsStored)
{
    const std::string file = "lines.assets";
    GameObject* go = MakeObjectAt<GameObject>(file, 1);
    Transform* transform = MakeObjectAt<Transform>(file, 2);
    LineRenderer* stored = MakeObjectAt<LineRenderer>(file, 3);
    go->AddComponentInternal(transform);
    go->AddComponentInternal(stored);
    go->SetSelfActiveInternal(true);
    transform->SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    stored->SetVertexCount(2);
    stored->SetPosition(0, Vector3f(-4.0f, 0.0f, 0.0f));
    stored->SetPosition(1, Vector3f(4.0f, 0.0f, 0.0f));
    stored->SetWidth(0.8f, 0.8f);
    stored->SetColors(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 0, 1, 1));
    stored->SetUseWorldSpace(false);
    const dynamic_array<uint8_t> bytes = WriteObjectFile(file, {{1, go}, {2, transform}, {3, stored}});
    const int32_t lineID = stored->GetInstanceID();
    Object::DeleteInstance(stored);
    Object::DeleteInstance(transform);
    Object::DeleteInstance(go);
    {
        std::ofstream out(s_DataFolder + "/" + file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    PersistentManager& manager = GetPersistentManager();
    ASSERT_TRUE(manager.LoadFileCompletelyThreaded(file, false)) << manager.GetLoadErrorMessage(file);
    manager.IntegrateAllThreadedObjects();
    LineRenderer* prefab = dynamic_instanceID_cast<LineRenderer>(Object::IDToPointer(lineID));
    ASSERT_NE(nullptr, prefab);
    ASSERT_EQ(prefab->GetVertexCount(), 2);
    EXPECT_FALSE(prefab->GetUseWorldSpace());
    EXPECT_EQ(prefab->GetParameters().m_EndColor, ColorRGBA32(255, 0, 255, 255));
    // A game object of a data file is never active: it is drawn through its instance, as a script's
    // Instantiate makes it.
    EXPECT_FALSE(prefab->IsInScene());
    GameObject* instance = dynamic_instanceID_cast<GameObject>(CloneObject(prefab->GetGameObject()));
    ASSERT_NE(nullptr, instance);
    m_Objects.insert(m_Objects.begin(), instance);
    LineRenderer* loaded = instance->QueryComponent<LineRenderer>();
    ASSERT_NE(nullptr, loaded);
    loaded->SetMaterialCount(1);
    loaded->SetMaterial(m_Material->GetInstanceID(), 0);

    FrameCounts counts;
    const imagediff::Image image = Render(&counts);
    EXPECT_EQ(3u, counts.opaque);
    // Local points under the stored transform: the line runs along y = 4, white to magenta.
    const uint8_t* left = Probe(image, -3.5f, 4.0f);
    EXPECT_GT(left[1], 200);
    const uint8_t* right = Probe(image, 3.5f, 4.0f);
    EXPECT_GT(right[0], 200);
    EXPECT_LT(right[1], 60);
    EXPECT_GT(right[2], 200);
    const uint8_t* beside = Probe(image, 0.0f, 4.6f);
    EXPECT_LT(beside[0] + beside[1] + beside[2], 150);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (forward_frame::MakeGlesPlayerScratch("torvo-lines", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { forward_frame::RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}

// World-space lines of one material built in one frame are one batched draw of the chunk they share (a
// range each): drawn one by one, two lines more would add two device batches to the frame of one line;
// in one draw they add fewer, and the third line's pixels are there.
TEST_F(LineRendererFrame, LinesOfOneMaterialAreOneDrawOfTheirChunk)
{
    UseWorkers(0);
    m_Local->SetUseWorldSpace(true);
    AddLine({{-4.0f, 4.0f, 0.0f}, {4.0f, 4.0f, 0.0f}}, 0.4f, 0.4f, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1),
            true);
    const GfxDrawCounters& drawn = m_Device->GetFrameStats().GetDrawCounters();
    // The frame with the third line alone.
    for (LineRenderer* line : {m_World, m_Local})
        line->SetEnabled(false);
    int32_t batchesBefore = drawn.batches, callsBefore = drawn.calls;
    Render();
    const int32_t oneBatches = drawn.batches - batchesBefore, oneCalls = drawn.calls - callsBefore;
    for (LineRenderer* line : {m_World, m_Local})
        line->SetEnabled(true);
    batchesBefore = drawn.batches;
    callsBefore = drawn.calls;
    FrameCounts counts;
    const imagediff::Image image = Render(&counts);
    EXPECT_EQ(3u, counts.opaque);
    EXPECT_EQ(oneCalls + 2, drawn.calls - callsBefore);
    EXPECT_LT(drawn.batches - batchesBefore, oneBatches + 2);
    const uint8_t* top = Probe(image, 0.0f, 4.0f);
    EXPECT_GT(top[0] + top[1] + top[2], 600) << "the third line";
}
