// Canvases drawn on the OpenGL ES device (software rasteriser) through the player's own start-up and the
// player loop's after-cameras display slot: an overlay canvas of quads A, B, C (A and C share a material,
// B overlaps A), a group at alpha 0.5 and a nested canvas that overrides sorting, all with the "UI/Default"
// shader of the samples, compared with a stored PNG; and a camera-screen canvas handed to its camera.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CanvasBatchIntermediateRenderer.h"
#include "engine/camera/IntermediateRenderer.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/GlesFrameFixture.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/tests/CanvasTestSupport.h"
#include "tools/imagediff/ImageDiff.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
const char* ScratchPrefix()
{
    return "torvo-canvas";
}

std::string ReadSample(const char* name)
{
    // Appended rather than made by operator+ on a temporary string, where GCC 12 warns falsely
    // (-Warray-bounds) about copying the short-string buffer of a result too long to be in it.
    std::string path = TORVO_SAMPLE_SHADERS "/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The frame's screen: the size of the target.
class FrameScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return mesh_frames::kFrameSize; }
    int32_t GetHeight() const override { return mesh_frames::kFrameSize; }
};

class CanvasOverlayFrame : public mesh_frames::GlesFrameTest
{
protected:
    void SetUp() override
    {
        SetUpFrame(true);
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        // The UI shader as the data builder bakes it: position, colour and first UV read.
        const std::vector<uint8_t> record =
            shader_bake::BakeShader("UI-Default", ReadSample("UI-Default.shader"), ReadSample("ui-default.glsl"),
                                    ReadSample("ui-default.es2.glsl"), 0x0D);
        auto* shader = static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
        m_Objects.push_back(shader);
        ASSERT_TRUE(shader->IsSupported());
        m_First = Material::CreateMaterial(shader, 0);
        m_Second = Material::CreateMaterial(shader, 0);
        m_Objects.insert(m_Objects.begin(), m_First);
        m_Objects.insert(m_Objects.begin(), m_Second);
        // The white texture the script side gives an element without one.
        m_White = CreateObjectOfClass<Texture2D>();
        m_Objects.insert(m_Objects.begin(), m_White);
        ASSERT_TRUE(m_White->InitTexture(4, 4, kTexFormatRGBA32));
        std::vector<ColorRGBA32> white(16, ColorRGBA32{255, 255, 255, 255});
        ASSERT_TRUE(m_White->SetPixels32(0, white.data(), 16));
        m_White->Apply(false, false);
        m_Quad = canvas_test::MakeSquareMesh(20.0f);
        m_Objects.insert(m_Objects.begin(), m_Quad);
    }

    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            if (auto* renderer = go->QueryComponent<CanvasRenderer>())
                renderer->SetMesh(nullptr);
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObject(*it);
        m_GameObjects.clear();
        SetScreenManager(m_PreviousScreen);
        GlesFrameTest::TearDown();
    }

    GameObject* MakeObject(const char* name, GameObject* parent)
    {
        const char* const names[] = {"RectTransform", nullptr};
        GameObject* go = CreateGameObject(name, names);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        m_GameObjects.push_back(go);
        return go;
    }

    Canvas* MakeCanvas(const char* name, GameObject* parent, int32_t mode)
    {
        auto* canvas = static_cast<Canvas*>(AddComponent(*MakeObject(name, parent), Canvas::kClassID));
        canvas->SetRenderModeInternal(mode);
        return canvas;
    }

    // A quad element at (x, y) of its parent's space.
    CanvasRenderer* AddQuad(const char* name, GameObject* parent, float x, float y, Material* material,
                            const float color[4])
    {
        auto* renderer = static_cast<CanvasRenderer*>(AddComponent(*MakeObject(name, parent), CanvasRenderer::kClassID));
        renderer->GetGameObject().GetTransform()->SetLocalPosition(Vector3f(x, y, 0));
        renderer->SetMesh(m_Quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetTexture(m_White);
        renderer->SetColor(color);
        return renderer;
    }

    // The player loop's canvas slots of one frame: sizing, batching, then the camera and the overlays of
    // display 0 as the frame's rendering calls them.
    imagediff::Image RenderFrame()
    {
        CallPlayerLoopHook(30);
        CallPlayerLoopHook(39);
        CallPlayerLoopHook(40);
        CallPlayerLoopHook(41);
        CallPlayerLoopHook(42);
        forward_frame::RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        CallPlayerLoopDisplayHook(kPlayerLoopDisplayHookAfterCameras, 0);
        imagediff::Image image;
        image.width = image.height = mesh_frames::kFrameSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
    }

    // The pixel at a point of the overlay's canvas space (origin at the display's centre).
    static const uint8_t* At(const imagediff::Image& image, int32_t x, int32_t y)
    {
        const int32_t px = mesh_frames::kFrameSize / 2 + x;
        const int32_t row = mesh_frames::kFrameSize - 1 - (mesh_frames::kFrameSize / 2 + y);
        return &image.rgba[(static_cast<size_t>(row) * mesh_frames::kFrameSize + px) * 4];
    }

    std::vector<GameObject*> m_GameObjects;
    Material* m_First = nullptr;
    Material* m_Second = nullptr;
    Texture2D* m_White = nullptr;
    Mesh* m_Quad = nullptr;
    FrameScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
};

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};
const float kYellow[4] = {1, 1, 0, 1};
} // namespace

TEST_F(CanvasOverlayFrame, OverlayCanvasDrawsItsBatchesOverTheCameraImage)
{
    Canvas* canvas = MakeCanvas("Overlay", nullptr, UI::kScreenOverlay);
    GameObject* root = &canvas->GetGameObject();
    AddQuad("A", root, -50, -40, m_First, kRed);
    AddQuad("B", root, -40, -30, m_Second, kGreen);
    AddQuad("C", root, 20, -40, m_First, kBlue);
    GameObject* grouped = MakeObject("Group", root);
    static_cast<UI::CanvasGroup*>(AddComponent(*grouped, UI::CanvasGroup::kClassID))->SetAlpha(0.5f);
    AddQuad("Faded", grouped, -20, 20, m_First, kWhite);
    Canvas* nested = MakeCanvas("Nested", root, UI::kScreenOverlay);
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(1);
    AddQuad("Sorted", &nested->GetGameObject(), 20, 20, m_Second, kYellow);

    const imagediff::Image image = RenderFrame();
    // A, C and the faded quad share one batch (none overlaps another), B is above A in a batch of its own.
    ASSERT_EQ(canvas->GetBatches().batches.size(), 2u);
    EXPECT_EQ(canvas->GetBatches().batches[0].materialID, static_cast<uint32_t>(m_First->GetInstanceID()));
    ASSERT_NE(nullptr, canvas->GetVertexBuffer());
    ASSERT_NE(nullptr, canvas->GetIndexBuffer());
    EXPECT_EQ(nested->GetBatches().batches.size(), 1u);

    const uint8_t* a = At(image, -45, -35);
    EXPECT_GT(a[0], 240);
    EXPECT_LT(a[1], 20);
    const uint8_t* overlap = At(image, -35, -25);
    EXPECT_GT(overlap[1], 240) << "B is drawn over A";
    EXPECT_LT(overlap[0], 20);
    const uint8_t* c = At(image, 25, -35);
    EXPECT_GT(c[2], 240);
    const uint8_t* faded = At(image, -15, 25);
    EXPECT_GT(faded[0], 100);
    EXPECT_LT(faded[0], 160) << "half of white over the black clear";
    const uint8_t* sorted = At(image, 25, 25);
    EXPECT_GT(sorted[0], 240);
    EXPECT_GT(sorted[1], 240);
    EXPECT_LT(sorted[2], 20);
    gles_test::ExpectMatchesGolden(image, TORVO_UI_TEST_DATA, "CanvasOverlayFrame.png", 2, 0.1,
                                   "canvas-golden-failures");

    // A frame with nothing changed builds nothing and draws the same; so do builds with job workers.
    EXPECT_TRUE(RenderFrame().rgba == image.rgba);
    forward_frame::UseWorkers(3);
    canvas->GetRenderList().flags |= UI::kBatchesDirty;
    EXPECT_TRUE(RenderFrame().rgba == image.rgba);
    forward_frame::UseWorkers(0);

    // The batches of a released canvas are built again on the next frame.
    canvas->ReleaseBatches();
    EXPECT_EQ(nullptr, canvas->GetVertexBuffer());
    EXPECT_TRUE(RenderFrame().rgba == image.rgba);
}

// 1,100 elements gather in two ranges on job workers; the batches and the geometry are those of the build
// on the calling thread.
TEST_F(CanvasOverlayFrame, BuildOnJobWorkersEqualsTheBuildWithoutThem)
{
    Canvas* canvas = MakeCanvas("Overlay", nullptr, UI::kScreenOverlay);
    for (int32_t i = 0; i < 1100; ++i)
        AddQuad("Cell", &canvas->GetGameObject(), static_cast<float>(i % 40) * 3.0f - 60.0f,
                static_cast<float>(i / 40) * 4.0f - 60.0f, i % 3 == 0 ? m_Second : m_First, i % 2 ? kRed : kBlue);
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    manager.UpdateCanvases();
    manager.PrepareBatches();
    const UI::UIBatchSet alone = canvas->GetBatches();
    ASSERT_EQ(alone.vertices.size(), 4400u);
    forward_frame::UseWorkers(3);
    canvas->GetRenderList().flags |= UI::kBatchesDirty;
    manager.PrepareBatches();
    const UI::UIBatchSet& jobs = canvas->GetBatches();
    forward_frame::UseWorkers(0);
    ASSERT_EQ(jobs.batches.size(), alone.batches.size());
    for (size_t i = 0; i < alone.batches.size(); ++i)
        EXPECT_EQ(jobs.batches[i].materialID, alone.batches[i].materialID);
    ASSERT_EQ(jobs.vertices.size(), alone.vertices.size());
    EXPECT_EQ(0, std::memcmp(jobs.vertices.data(), alone.vertices.data(), alone.vertices.size() * sizeof(alone.vertices[0])));
    EXPECT_TRUE(jobs.indices == alone.indices);
}

// A batch renderer of a camera keeps the buffer it was given: the next build writes into a new buffer
// instead of the one a pending draw still reads.
TEST_F(CanvasOverlayFrame, CameraScreenCanvasHandsItsBatchesToItsCamera)
{
    Canvas* canvas = MakeCanvas("Camera", nullptr, UI::kCameraScreen);
    canvas->SetCameraInternal(m_Camera);
    AddQuad("A", &canvas->GetGameObject(), -50, -40, m_First, kRed);
    AddQuad("B", &canvas->GetGameObject(), -40, -30, m_Second, kGreen);
    // A second camera canvas farther away, so it is submitted first.
    Canvas* farther = MakeCanvas("Farther", nullptr, UI::kCameraScreen);
    farther->SetCameraInternal(m_Camera);
    farther->SetPlaneDistanceInternal(200.0f);
    AddQuad("F", &farther->GetGameObject(), 0, 0, m_First, kBlue);
    ASSERT_EQ(canvas->GetEffectiveRenderMode(), UI::kCameraScreen);
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    manager.SortRootCanvases();
    manager.UpdateCanvases();
    manager.PrepareBatches();
    manager.SubmitCameraScreenCanvases();
    IntermediateRendererList& list = m_Camera->GetIntermediateRenderers();
    EXPECT_EQ(list.GetCount(), 3) << "one renderer a batch";
    // The batch counter runs across the canvases of one submission.
    auto sortIndices = [](Canvas& c)
    {
        std::vector<uint16_t> indices;
        for (IntermediateRendererOwnerNode* node = c.GetIntermediateRenderers().first; node != nullptr;
             node = node->next)
            indices.push_back(static_cast<const CanvasBatchIntermediateRenderer*>(node->owner)->GetSortIndex());
        return indices;
    };
    EXPECT_EQ(sortIndices(*farther), std::vector<uint16_t>{1});
    EXPECT_EQ(sortIndices(*canvas), (std::vector<uint16_t>{2, 3}));
    SharedGfxBuffer* held = canvas->GetVertexBuffer();
    ASSERT_NE(nullptr, held);
    EXPECT_GT(held->GetRefCount(), 1);
    held->AddRef();
    ASSERT_NE(nullptr, canvas->GetIntermediateRenderers().first);
    const auto* renderer =
        static_cast<const CanvasBatchIntermediateRenderer*>(canvas->GetIntermediateRenderers().first->owner);
    const ShaderPropertySheet* heldSheet = renderer->GetSubBatchSheet(0);
    auto usesHeldSheet = [&]
    {
        const UI::UIBatchSet& set = canvas->GetBatches();
        for (const UI::UISubBatch& sub : set.subBatches)
            if (&set.sheets[sub.sheetIndex] == heldSheet)
                return true;
        return false;
    };
    canvas->GetRenderList().flags |= UI::kBatchesDirty;
    manager.PrepareBatches();
    canvas->WaitForBatches();
    EXPECT_NE(held, canvas->GetVertexBuffer()) << "the renderers' buffer was not written again";
    EXPECT_FALSE(usesHeldSheet()) << "nor their sheets";
    held->Release();
    m_Camera->ClearIntermediateRenderers();
    // Once the renderers are gone, their sheets go back to the pool.
    canvas->GetRenderList().flags |= UI::kBatchesDirty;
    manager.PrepareBatches();
    EXPECT_TRUE(usesHeldSheet());
    // A disabled camera gets nothing, unless it renders on its own.
    m_Camera->SetEnabled(false);
    manager.SubmitCameraScreenCanvases();
    EXPECT_EQ(m_Camera->GetIntermediateRenderers().GetCount(), 0);
    manager.SubmitForCamera(*m_Camera);
    EXPECT_EQ(m_Camera->GetIntermediateRenderers().GetCount(), 3);
    m_Camera->ClearIntermediateRenderers();
    m_Camera->SetEnabled(true);
}

// A camera rendered on its own prepares the canvases' batches and is handed its canvases first; a preview
// camera (type 4) renders without either, so its render leaves the canvases as they were.
TEST_F(CanvasOverlayFrame, OnlyAPreviewCameraRendersOnItsOwnWithoutTheCanvases)
{
    Canvas* canvas = MakeCanvas("Camera", nullptr, UI::kCameraScreen);
    canvas->SetCameraInternal(m_Camera);
    AddQuad("A", &canvas->GetGameObject(), -50, -40, m_First, kRed);
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    manager.SortRootCanvases();
    manager.UpdateCanvases();
    struct Case
    {
        int32_t cameraType;
        bool canvasesPrepared;
    };
    for (const Case& c : {Case{kPreviewCameraType, false}, Case{kGameCameraType, true}, Case{2, true}})
    {
        SCOPED_TRACE(c.cameraType);
        canvas->GetRenderList().flags |= UI::kBatchesDirty;
        m_Camera->SetCameraType(c.cameraType);
        m_Camera->StandaloneRender(kRenderSetTargetAndViewport, nullptr, -1);
        EXPECT_EQ((canvas->GetRenderList().flags & UI::kBatchesDirty) == 0, c.canvasesPrepared);
        canvas->WaitForBatches();
        m_Camera->ClearIntermediateRenderers();
    }
    m_Camera->SetCameraType(kGameCameraType);
}

TORVO_ENGINE_TEST_STARTUP()
{
    return mesh_frames::GlesFrameStartup<&ScratchPrefix>();
}
