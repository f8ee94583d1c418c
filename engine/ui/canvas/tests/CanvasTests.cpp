// The canvas component and the canvas manager's root list: defaults, the sizing of overlay and
// camera-screen roots, nesting and override sorting, the corrected setters and the order of the roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"

using UI::Canvas;
using UI::CanvasManager;
using UI::RectTransform;

namespace
{
class Screen1024 : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
};

class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        ASSERT_NE(UI::GetCanvasManager(), nullptr);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        SetScreenManager(m_Previous);
        EXPECT_TRUE(UI::GetCanvasManager()->GetRoots().empty());
    }

    // A game object with a rect transform and a canvas; parented (keeping local values) when a parent is
    // given.
    Canvas* MakeCanvas(const char* name, GameObject* parent = nullptr, int32_t mode = UI::kWorld)
    {
        GameObject* go = MakeObject(name, parent, true);
        Canvas* canvas = static_cast<Canvas*>(AddComponent(*go, Canvas::kClassID));
        canvas->SetRenderModeInternal(mode);
        return canvas;
    }
    GameObject* MakeObject(const char* name, GameObject* parent, bool rect)
    {
        const char* const names[] = {rect ? "RectTransform" : "Transform", nullptr};
        GameObject* go = CreateGameObject(name, names);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        m_Objects.push_back(go);
        return go;
    }
    // Turns a canvas off and on again, so that it enters the lists with the settings given since.
    static void Reenter(Canvas& canvas)
    {
        canvas.SetEnabled(false);
        canvas.SetEnabled(true);
    }
    static RectTransform& Rect(Canvas& canvas)
    {
        return *canvas.GetGameObject().QueryComponent<RectTransform>();
    }
    static const std::vector<Canvas*>& Roots() { return UI::GetCanvasManager()->GetRoots(); }

    Screen1024 m_Screen;
    ScreenManager* m_Previous = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(CanvasTest, NewCanvasStartsInWorldModeAndLeavesItsTransformAlone)
{
    Canvas* canvas = MakeCanvas("World");
    EXPECT_EQ(canvas->GetOwnRenderMode(), UI::kWorld);
    EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kWorld);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_FALSE(canvas->GetOverrideSorting());
    EXPECT_FALSE(canvas->GetPixelPerfect());
    EXPECT_TRUE(canvas->IsRootCanvas());
    ASSERT_EQ(Roots().size(), 1u);

    RectTransform& rect = Rect(*canvas);
    rect.SetLocalPosition(Vector3f(3.0f, 4.0f, 5.0f));
    rect.SetSizeDelta(Vector2f(10.0f, 20.0f));
    canvas->UpdateCanvasRect(true);
    EXPECT_EQ(rect.GetLocalPosition().z, 5.0f);
    EXPECT_EQ(rect.GetSizeDelta().x, 10.0f);
    EXPECT_EQ(rect.GetLocalScale().x, 1.0f);
}

TEST_F(CanvasTest, OverlayRootIsSizedToTheScreenAtItsScaleFactor)
{
    Canvas* canvas = MakeCanvas("Overlay", nullptr, UI::kScreenOverlay);
    RectTransform& rect = Rect(*canvas);
    rect.SetLocalPosition(Vector3f(1.0f, 2.0f, 7.0f));
    rect.SetRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    canvas->SetScaleFactor(2.0f);

    EXPECT_EQ(rect.GetSizeDelta().x, 512.0f);
    EXPECT_EQ(rect.GetSizeDelta().y, 384.0f);
    EXPECT_EQ(rect.GetLocalScale().x, 2.0f);
    EXPECT_EQ(rect.GetLocalScale().y, 2.0f);
    EXPECT_EQ(rect.GetLocalScale().z, 1.0f);
    EXPECT_EQ(rect.GetAnchoredPosition().x, 512.0f);
    EXPECT_EQ(rect.GetAnchoredPosition().y, 384.0f);
    EXPECT_EQ(rect.GetAnchorMin().x, 0.0f);
    EXPECT_EQ(rect.GetAnchorMax().y, 0.0f);
    EXPECT_EQ(rect.GetPivot().x, 0.5f);
    EXPECT_EQ(rect.GetPivot().y, 0.5f);
    EXPECT_EQ(rect.GetLocalPosition().z, 0.0f);
    const Quaternionf rotation = rect.GetRotation();
    EXPECT_EQ(rotation.w, 1.0f);
    EXPECT_EQ(rotation.y, 0.0f);
}

// A camera-screen root whose camera does not resolve counts as an overlay everywhere: it is sized to the
// display, its scale keeps z at 1 and it is centred, as the effective mode says (not its own mode).
TEST_F(CanvasTest, CameraScreenRootWithoutCameraIsPlacedAsAnOverlay)
{
    Canvas* canvas = MakeCanvas("NoCamera", nullptr, UI::kCameraScreen);
    EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kScreenOverlay);
    canvas->SetScaleFactor(4.0f);
    RectTransform& rect = Rect(*canvas);
    EXPECT_EQ(rect.GetSizeDelta().x, 256.0f);
    EXPECT_EQ(rect.GetLocalScale().x, 4.0f);
    EXPECT_EQ(rect.GetLocalScale().z, 1.0f);
    EXPECT_EQ(rect.GetAnchoredPosition().x, 512.0f);
    EXPECT_EQ(rect.GetAnchoredPosition().y, 384.0f);
}

TEST_F(CanvasTest, CameraScreenRootFollowsItsPerspectiveCamera)
{
    GameObject* cameraObject = MakeObject("Camera", nullptr, false);
    Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    camera->SetFieldOfView(60.0f);
    // The camera's pixel rectangle is the screen's: 1000 pixels high.
    CameraServices& services = GetCameraServices();
    auto previous = services.getScreenSize;
    services.getScreenSize = [](int32_t& width, int32_t& height)
    {
        width = 800;
        height = 1000;
    };
    cameraObject->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));

    Canvas* canvas = MakeCanvas("Follows", nullptr, UI::kCameraScreen);
    canvas->SetCameraInternal(camera);
    ASSERT_EQ(canvas->GetEffectiveRenderMode(), UI::kCameraScreen);
    canvas->UpdateCanvasRect(true);

    services.getScreenSize = previous;
    const float k = static_cast<float>(200.0 * std::tan(30.0 / 180.0 * 3.14159265358979)) / 1000.0f;
    RectTransform& rect = Rect(*canvas);
    EXPECT_EQ(rect.GetSizeDelta().x, 800.0f);
    EXPECT_EQ(rect.GetSizeDelta().y, 1000.0f);
    EXPECT_NEAR(rect.GetLocalScale().x, k, k * 1e-5f);
    EXPECT_NEAR(rect.GetLocalScale().z, k, k * 1e-5f);
    const Vector3f position = rect.GetPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 103.0f, 1e-3f);
}

TEST_F(CanvasTest, NestedCanvasReadsItsRootAndOverridesSortingIntoTheRootList)
{
    Canvas* root = MakeCanvas("Root", nullptr, UI::kScreenOverlay);
    Canvas* child = MakeCanvas("Child", &root->GetGameObject());
    ASSERT_EQ(child->GetParentCanvas(), root);
    EXPECT_FALSE(child->IsRootCanvas());
    EXPECT_EQ(root->GetNestedCanvases(), std::vector<Canvas*>{child});
    EXPECT_EQ(Roots(), std::vector<Canvas*>{root});
    EXPECT_EQ(UI::GetCanvasManager()->GetRenderOrder(*child), 1);
    EXPECT_EQ(child->GetEffectiveRenderMode(), UI::kScreenOverlay);

    // The scale factor is the root's, whichever canvas sets it.
    child->SetScaleFactor(3.0f);
    EXPECT_EQ(root->GetScaleFactor(), 3.0f);
    EXPECT_EQ(child->GetScaleFactor(), 3.0f);

    // Without override sorting the order is the root's and cannot be set.
    root->SetSortingOrder(7);
    child->SetSortingOrder(9);
    EXPECT_EQ(child->GetSortingOrder(), 7);

    child->SetOverrideSorting(true);
    EXPECT_TRUE(child->GetOverrideSorting());
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    EXPECT_EQ(Roots().size(), 2u);
    EXPECT_FALSE(child->IsRootCanvas());
    EXPECT_EQ(child->GetScaleFactor(), 3.0f);
    child->SetSortingOrder(9);
    EXPECT_EQ(child->GetSortingOrder(), 9);

    child->SetOverrideSorting(false);
    EXPECT_EQ(root->GetNestedCanvases(), std::vector<Canvas*>{child});
    EXPECT_EQ(Roots(), std::vector<Canvas*>{root});

    // On a root the call changes nothing.
    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());
}

TEST_F(CanvasTest, CanvasBelowAnInactiveCanvasNestsInTheNextActiveOneAbove)
{
    Canvas* top = MakeCanvas("Top", nullptr, UI::kScreenOverlay);
    Canvas* middle = MakeCanvas("Middle", &top->GetGameObject());
    Canvas* bottom = MakeCanvas("Bottom", &middle->GetGameObject());
    ASSERT_EQ(bottom->GetParentCanvas(), middle);

    middle->SetEnabled(false);
    EXPECT_EQ(bottom->GetParentCanvas(), top);
    EXPECT_EQ(top->GetNestedCanvases(), std::vector<Canvas*>{bottom});
    EXPECT_EQ(middle->GetParentCanvas(), nullptr);

    middle->SetEnabled(true);
    EXPECT_EQ(bottom->GetParentCanvas(), middle);
    EXPECT_EQ(middle->GetParentCanvas(), top);
    EXPECT_EQ(top->GetNestedCanvases(), std::vector<Canvas*>{middle});
    EXPECT_EQ(middle->GetNestedCanvases(), std::vector<Canvas*>{bottom});
    EXPECT_EQ(Roots(), std::vector<Canvas*>{top});
}

TEST_F(CanvasTest, SettersCorrectTheirValues)
{
    Canvas* canvas = MakeCanvas("Settings", nullptr, UI::kScreenOverlay);
    canvas->SetScaleFactor(0.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    canvas->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->GetScaleFactor(), 0.001f);

    canvas->SetReferencePixelsPerUnit(-5.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 0.0001f);

    // The sorting order is cut to 16 bits.
    canvas->SetSortingOrder(70000);
    EXPECT_EQ(canvas->GetSortingOrder(), 4464);
    canvas->SetSortingOrder(-1);
    EXPECT_EQ(canvas->GetSortingOrder(), -1);

    // An overlay canvas ignores a sorting layer; a world canvas takes only a layer the tag manager knows.
    canvas->SetSortingLayerID(12345);
    EXPECT_EQ(canvas->GetSortingLayerID(), 0);
    Canvas* world = MakeCanvas("WorldLayer");
    world->SetSortingLayerID(12345);
    EXPECT_EQ(world->GetSortingLayerID(), 0);

    // Stored settings from a bundle are clamped when applied.
    canvas->SetSortingBucketNormalizedSizeInternal(7.0f);
    canvas->AfterLoad(0x10);
    EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), 1.0f);
    canvas->SetSortingBucketNormalizedSizeInternal(std::numeric_limits<float>::quiet_NaN());
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), 0.0f);
    canvas->SetRenderModeInternal(9);
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->GetOwnRenderMode(), UI::kWorld);
}

TEST_F(CanvasTest, RootsAreOrderedByModeSortingOrderPlaneDistanceAndInstanceID)
{
    Canvas* five = MakeCanvas("Five", nullptr, UI::kScreenOverlay);
    five->SetSortingOrder(5);
    Canvas* minusThree = MakeCanvas("MinusThree", nullptr, UI::kScreenOverlay);
    minusThree->SetSortingOrder(-3);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{minusThree, five}));

    // A newly enabled overlay canvas goes before the first listed one with a greater order, without a sort.
    Canvas* zero = MakeCanvas("Zero", nullptr, UI::kScreenOverlay);
    zero->SetSortingOrderInternal(0);
    Reenter(*zero);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{minusThree, zero, five}));

    // Equal orders: the smaller instance ID first after a sort.
    five->SetSortingOrder(0);
    const std::vector<Canvas*> roots = Roots();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], minusThree);
    EXPECT_LT(roots[1]->GetInstanceID(), roots[2]->GetInstanceID());

    // Camera-screen roots come after the overlays, farther ones first; world canvases last.
    GameObject* cameraObject = MakeObject("Camera", nullptr, false);
    Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID));
    Canvas* world = MakeCanvas("World");
    Canvas* near = MakeCanvas("Near", nullptr, UI::kCameraScreen);
    Canvas* far = MakeCanvas("Far", nullptr, UI::kCameraScreen);
    for (Canvas* c : {near, far})
    {
        c->SetCameraInternal(camera);
        c->SetPlaneDistanceInternal(c == near ? 10.0f : 50.0f);
    }
    UI::GetCanvasManager()->SortRootCanvases();
    const std::vector<Canvas*> sorted = Roots();
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted[3], far);
    EXPECT_EQ(sorted[4], near);
    EXPECT_EQ(sorted[5], world);
    EXPECT_EQ(UI::GetCanvasManager()->GetRenderOrder(*far), 3);

    // A plane distance that is not a number still sorts inside the list and keeps every canvas.
    near->SetPlaneDistanceInternal(std::numeric_limits<float>::quiet_NaN());
    UI::GetCanvasManager()->SortRootCanvases();
    EXPECT_EQ(Roots().size(), 6u);
    EXPECT_EQ(Roots()[0], minusThree);
}

TEST_F(CanvasTest, TypeTreeNamesTheFieldsInOrder)
{
    Canvas* canvas = MakeCanvas("Tree");
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        canvas->TransferTypeTree(writer);
    }
    EXPECT_STREQ(tree.Root().Type(), "Canvas");
    EXPECT_EQ(tree.Root()->m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
        int32_t size;
    };
    const Field kFields[] = {
        {"m_GameObject", "PPtr<GameObject>", 12},
        {"m_Enabled", "UInt8", 1},
        {"m_RenderMode", "int", 4},
        {"m_Camera", "PPtr<Camera>", 12},
        {"m_PlaneDistance", "float", 4},
        {"m_PixelPerfect", "bool", 1},
        {"m_ReceivesEvents", "bool", 1},
        {"m_OverrideSorting", "bool", 1},
        {"m_OverridePixelPerfect", "bool", 1},
        {"m_SortingBucketNormalizedSize", "float", 4},
        {"m_SortingLayerID", "int", 4},
        {"m_SortingOrder", "SInt16", 2},
        {"m_TargetDisplay", "SInt8", 1},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    for (const Field& field : kFields)
    {
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        EXPECT_EQ(node->m_ByteSize, field.size) << field.name;
        const bool aligned = (node->m_MetaFlag & kMetaFlagAlignBytes) != 0;
        EXPECT_EQ(aligned, std::string(field.name) == "m_Enabled" ||
                               std::string(field.name) == "m_SortingBucketNormalizedSize")
            << field.name;
        node = node.Next();
    }
    EXPECT_TRUE(node.IsNull());
}

TEST_F(CanvasTest, DestroyedCanvasLeavesItsParentWhateverItsOverrideFlagSays)
{
    // The loader's setter flips override sorting without moving the canvas: it stays in its parent's nested
    // list. Destroying it (or turning it off) must take it out of that list all the same.
    for (const bool destroy : {true, false})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        Canvas* root = MakeCanvas("Root", nullptr, UI::kScreenOverlay);
        Canvas* child = MakeCanvas("Child", &root->GetGameObject());
        ASSERT_EQ(root->GetNestedCanvases(), std::vector<Canvas*>{child});
        child->SetOverrideSortingInternal(true);
        if (destroy)
        {
            GameObject* go = &child->GetGameObject();
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
            DestroyObject(go);
        }
        else
            child->SetEnabled(false);
        EXPECT_TRUE(root->GetNestedCanvases().empty());
        EXPECT_EQ(std::count(Roots().begin(), Roots().end(), child), 0);
        // The next frame's walk over the nested canvases meets only live ones.
        root->UpdateBatches(true);
        if (!destroy)
        {
            child->SetEnabled(true);
            EXPECT_EQ(child->GetParentCanvas(), root);
        }
    }
}

// A graphics device that shuts down takes every canvas's batches with it: each canvas is marked to gather
// and build again on its next frame. Another device event leaves them alone.
TEST_F(CanvasTest, ADeviceShutdownReleasesEveryCanvasBatches)
{
    Canvas* overlay = MakeCanvas("Overlay", nullptr, UI::kScreenOverlay);
    Canvas* nested = MakeCanvas("Nested", &overlay->GetGameObject());
    Canvas* world = MakeCanvas("World");
    const struct
    {
        int32_t event;
        uint16_t flags;
    } cases[] = {{kPluginGfxDeviceEventInitialize, 0}, {kPluginGfxDeviceEventShutdown, UI::kCanvasDirty}};
    for (const auto& c : cases)
    {
        for (Canvas* canvas : {overlay, nested, world})
            canvas->GetRenderList().flags = 0;
        GetGlobalCallbacks().gfxDeviceEvent.Invoke(c.event);
        for (Canvas* canvas : {overlay, nested, world})
            EXPECT_EQ(canvas->GetRenderList().flags, c.flags) << canvas->GetName() << " event " << c.event;
    }
}
