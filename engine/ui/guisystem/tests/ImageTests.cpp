// Images and the mask-aware base on the engine: the stencil depth under masks, the image's properties and
// stored-field repair, its sizes, and the meshes of the four modes, with the bad inputs stored data can
// carry (unknown modes and origins, tiles too small to advance, NaN sizes).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/Mask.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/core/RectMask2D.h"
#include "engine/ui/guisystem/core/StencilMaterialCache.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "engine/ui/guisystem/tests/RectObjects.h"
#include "engine/ui/guisystem/tests/StencilShaderSupport.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem_image_tests
{
namespace TE = TorvoEngine;
using guisystem::FillShape;
using guisystem::Image;
using guisystem::ImageMode;
using guisystem::Mask;
using guisystem::MaskHierarchy;
using guisystem::RectMask2D;
using guisystem::VertexHelper;

// Shared by all VisitedTarget objects and never cleared by them, so a test empties it before each
// pass it wants to look at. One vector for both kinds of call keeps their order relative to each
// other: an entry of 3 followed by -1 means target 3 got its rectangle before target 1 was asked
// to cull.
std::vector<int32_t> g_visits;

// A clip target that writes its id into g_visits for each rectangle it is handed (negative when culled).
struct VisitedTarget : rt::Object
{
    // Set by the test after creation. It must not be 0, because id and -id have to differ for the
    // two kinds of visit to be told apart.
    int32_t id;
    TE::GameObject* get_gameObject() { return nullptr; }
    void RefreshClipParent() {}
    TE::RectTransform* get_rectTransform() { return nullptr; }
    void ApplyClipRect(TE::Rect, bool) { g_visits.push_back(id); }
    // Records that the culling step was called, whatever its arguments say; nothing here works out
    // whether the target would be visible.
    void CullByClipRect(TE::Rect, bool) { g_visits.push_back(-id); }
    // VisitedTarget has no C++ base of type IClipTarget, so a static_cast would not compile. The
    // relation exists only in the runtime's class data, through implements<> in
    // RegisterTestClasses, and the class has to be registered before this pointer is used.
    guisystem::IClipTarget* AsClipTarget() { return reinterpret_cast<guisystem::IClipTarget*>(this); }
};

// A mask that calls itself enabled whatever it has, as a script's override may.
struct AlwaysOnMask : Mask
{
    // Forwards to the base constructor, so the fields of Mask get the same start values as on an
    // ordinary mask.
    void Ctor() { Mask::Ctor(); }
    bool MaskEnabledOverride() { return true; }
};

// Puts both classes into one runtime image. The functions are found under the names given here, so
// those names and the virtual flag decide what overrides or implements what, not the C++
// declarations.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemImageTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The C++ function is called MaskEnabledOverride but is registered as "MaskEnabled". That
    // name, together with the virtual flag, is what makes a call to MaskEnabled on this class
    // arrive at the override; the test below asserts that it does.
    rt::ClassBuilder<AlwaysOnMask, Mask>(image, "GuiSystemTests", "AlwaysOnMask")
        .constructor<&AlwaysOnMask::Ctor>()
        .method<&AlwaysOnMask::MaskEnabledOverride>("MaskEnabled", V);
    using T = VisitedTarget;
    // The five methods are the class's side of the clip target interface. AsClipTarget is left out
    // because only C++ test code calls it.
    rt::ClassBuilder<T>(image, "GuiSystemTests", "VisitedTarget")
        .implements<guisystem::IClipTarget>()
        .TORVO_RT_FIELD(T, id)
        .TORVO_RT_METHOD(T, get_gameObject, V)
        .TORVO_RT_METHOD(T, RefreshClipParent, V)
        .TORVO_RT_METHOD(T, get_rectTransform, V)
        .TORVO_RT_METHOD(T, ApplyClipRect, V)
        .TORVO_RT_METHOD(T, CullByClipRect, V);
    // Comes after both builders, so the image already holds both classes when it is set up. A
    // class added later would miss this step.
    rt::ImageSetupAll(image);
}

// The part of a UIVertex that the tests compare: position and first uv set. Each quad is four of
// these in the order lower left, upper left, upper right, lower right, so in quad q the left edge
// is at index 4q and the right and upper edges at 4q + 2.
struct Vertex
{
    float x, y, u, v;
};

// Fixture that builds real scene objects and reads back the meshes, materials and clip state.
// Teardown order matters: TearDown destroys the game objects first, and only then does the
// destructor of m_objects destroy the sprites and textures those graphics were showing.
class Images : public testing::Test
{
protected:
    void TearDown() override
    {
        // The rebuild registry is a single instance shared by all tests. Running one canvas pass
        // after the objects are gone works off what this test left queued, so the next test does
        // not start with it.
        m_made.DestroyAll();
        TE::Canvas::SendWillRenderCanvases();
    }
    ::GameObject* MakeObject(const char* name, ::GameObject* parent) { return m_made.Make(name, parent); }
    static TE::GameObject* Script(::GameObject* go) { return guisystem_tests::RectObjects::Script(go); }
    ::GameObject* MakeCanvas()
    {
        ::GameObject* go = MakeObject("Canvas", nullptr);
        AddComponent(*go, UI::Canvas::kClassID);
        return go;
    }
    // Makes an object with a renderer and a graphic of type G. The renderer is added first because
    // the graphic draws through it. The size goes into sizeDelta, which equals the rect's size
    // only while both anchors coincide; with the default anchors and a centred pivot, a width of
    // 100 spans -50 to 50.
    template <class G = Image> G* MakeGraphic(const char* name, ::GameObject* parent, float w = 100, float h = 100)
    {
        ::GameObject* go = MakeObject(name, parent);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        G* g = Script(go)->AddComponent<G>();
        g->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{w, h});
        return g;
    }
    // The way back from Script: from a script component to its native component and on to the
    // native game object, which the Make helpers need as a parent. The pointer is not checked, so
    // the component must still be alive.
    static ::GameObject* Native(TE::Component* c)
    {
        return static_cast<::Component*>(c->GetNativePointer())->GetGameObjectPtr();
    }
    // A sprite of `w` x `h` pixels at the lower left of a 64 x 64 texture, with a border.
    TE::Sprite* MakeSprite(float w, float h, Vector4f border, float ppu = 100)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32));
        ::Sprite* sprite = CreateObjectOfClass<::Sprite>();
        // The size is independent of the 64 x 64 texture, and some tests ask for more. Uvs are
        // taken against the texture, so a sprite 100 pixels wide runs from u 0 to 100 / 64 =
        // 1.5625.
        sprite->m_Rect = {0, 0, w, h};
        sprite->m_Border = border;
        // The image divides this by the canvas's reference value, which is 100 unless a test
        // changes it. The default of 100 therefore gives one unit a pixel, and 200 gives two
        // pixels a unit.
        sprite->m_PixelsToUnits = ppu;
        sprite->GetRenderData().texture = texture;
        sprite->GetRenderData().textureRect = {0, 0, w, h};
        // The list is destroyed from front to back, so the sprite goes before the texture its
        // render data points to.
        m_objects.push_back(sprite);
        m_objects.push_back(texture);
        return reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(sprite));
    }
    // Calls OnPopulateMesh directly on a fresh helper. The result depends only on the image's
    // current fields and rect, so no canvas pass is needed before it and no dirty flag is
    // involved. Indices are not read; tests count quads as vertices divided by four.
    static std::vector<Vertex> Mesh(Image* image)
    {
        auto* vh = rt::NewObject<VertexHelper>();
        image->OnPopulateMesh(vh);
        std::vector<Vertex> out;
        for (int32_t i = 0; i < vh->VertexCount(); ++i)
        {
            TE::UIVertex v{};
            vh->ReadVertex(&v, i);
            out.push_back(Vertex{v.position.x, v.position.y, v.uv0.x, v.uv0.y});
        }
        return out;
    }
    // Declared first, so it is constructed before the two members below and destroyed after them.
    rt::Frame m_frame;
    guisystem_tests::RectObjects m_made;
    // Owns the native sprites and textures made by a test. Each pointer must be pushed once and
    // not destroyed elsewhere, since the destructor calls DestroyObject on every entry without
    // checking it.
    struct Owned
    {
        std::vector<Object*> list;
        ~Owned()
        {
            for (Object* o : list)
                DestroyObject(o);
        }
        void push_back(Object* o) { list.push_back(o); }
    } m_objects;
};

TEST_F(Images, TheStencilDepthCountsEnabledMasksAboveUpToTheSortingCanvas)
{
    ::GameObject* canvas = MakeCanvas();
    Image* outerGraphic = MakeGraphic("Outer", canvas);
    Mask* outer = Script(Native(outerGraphic))->AddComponent<Mask>();
    Image* innerGraphic = MakeGraphic("Inner", Native(outerGraphic));
    Script(Native(innerGraphic))->AddComponent<Mask>();
    Script(Native(innerGraphic))->AddComponent<Mask>(); // two masks on one object count once
    Image* leaf = MakeGraphic("Leaf", Native(innerGraphic));
    // No canvas overrides sorting yet, so the search ends at the Canvas object at the top. Depths
    // are counted up to and including the transform returned here.
    TE::Transform* root = MaskHierarchy::FindRootSortOverrideCanvas(leaf->get_transform());
    ASSERT_NE(root, nullptr);
    // The count starts at the parent: Inner adds 1 for its two masks and Outer adds 1, which makes
    // 2. Inner itself starts at Outer and gets 1.
    EXPECT_EQ(MaskHierarchy::StencilDepth(leaf->get_transform(), root), 2);
    EXPECT_EQ(MaskHierarchy::StencilDepth(innerGraphic->get_transform(), root), 1) << "its own mask is not counted";
    EXPECT_EQ(MaskHierarchy::StencilDepth(root, root), 0);

    // Both masks on Inner share this graphic, so switching it off removes the whole object from
    // the count and leaves Outer alone.
    innerGraphic->set_enabled(false);
    EXPECT_EQ(MaskHierarchy::StencilDepth(leaf->get_transform(), root), 1) << "a mask whose graphic is off";
    innerGraphic->set_enabled(true);
    outer->set_enabled(false);
    EXPECT_EQ(MaskHierarchy::StencilDepth(leaf->get_transform(), root), 1);
    // Outer has to be on again before the sorting canvas is tested. Otherwise the depth of 1
    // expected below would also come out if the walk ran past Inner to a disabled outer mask.
    outer->set_enabled(true);

    // A sorting canvas on the inner object stops the count there: its own mask counts, the outer not.
    auto* sorting = reinterpret_cast<TE::Canvas*>(
        Scripting::GetOrCreateScriptingObject(AddComponent(*Native(innerGraphic), UI::Canvas::kClassID)));
    sorting->set_overrideSorting(true);
    TE::Transform* stop = MaskHierarchy::FindRootSortOverrideCanvas(leaf->get_transform());
    EXPECT_EQ(stop, innerGraphic->get_transform());
    EXPECT_EQ(MaskHierarchy::StencilDepth(leaf->get_transform(), stop), 1);

    // The possible ancestor is the first argument and the transform searched from is the second. A
    // transform counts as its own descendant, and a null ancestor gives false.
    EXPECT_TRUE(MaskHierarchy::IsDescendantOrSelf(outerGraphic->get_transform(), leaf->get_transform()));
    EXPECT_TRUE(MaskHierarchy::IsDescendantOrSelf(leaf->get_transform(), leaf->get_transform()));
    EXPECT_FALSE(MaskHierarchy::IsDescendantOrSelf(leaf->get_transform(), outerGraphic->get_transform()));
    EXPECT_FALSE(MaskHierarchy::IsDescendantOrSelf(nullptr, leaf->get_transform()));
}

TEST_F(Images, AMaskThatCallsItselfEnabledWithoutAGraphicMasksNothing)
{
    // An override of MaskEnabled may answer true on an object without a graphic: nothing below counts
    // it and its own material step leaves the base material.
    ::GameObject* canvas = MakeCanvas();
    ::GameObject* bare = MakeObject("Bare", canvas);
    auto* mask = Script(bare)->AddComponent<AlwaysOnMask>();
    ASSERT_NE(mask, nullptr);
    // Asserted so that the test cannot pass for the wrong reason: if the override were not
    // reached, the mask would be off anyway and the depth of 0 below would prove nothing.
    ASSERT_TRUE(mask->MaskEnabled());
    EXPECT_EQ(mask->get_graphic(), nullptr);
    Image* leaf = MakeGraphic("Leaf", bare);
    TE::Transform* root = MaskHierarchy::FindRootSortOverrideCanvas(leaf->get_transform());
    EXPECT_EQ(MaskHierarchy::StencilDepth(leaf->get_transform(), root), 0);
    TE::Material* base = leaf->get_AssignedMaterial();
    EXPECT_EQ(mask->AdjustMaterial(base), base);
    EXPECT_EQ(leaf->get_RenderMaterial(), base);
}

// The result is (1 << depth) - 1 with the shift count reduced to its low five bits. Depth 8 gives
// 256 - 1 = 255; 32 becomes a shift by 0 and gives 1 - 1 = 0; -1 becomes a shift by 31, and
// 0x80000000 - 1 is 0x7FFFFFFF. In C++ a shift by 32 or by a negative count is undefined, so the
// reduction must be explicit.
TEST_F(Images, DepthBitsTakeTheShiftModulo32)
{
    const struct
    {
        int32_t depth, bits;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {8, 255}, {31, 0x7FFFFFFF}, {32, 0}, {33, 1}, {-1, 0x7FFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(MaskHierarchy::DepthBits(c.depth), c.bits) << c.depth;
}

TEST_F(Images, WithoutMasksOrOnAMaskTheBaseMaterialIsKept)
{
    ::GameObject* canvas = MakeCanvas();
    Image* plain = MakeGraphic("Plain", canvas);
    TE::Material* base = plain->get_AssignedMaterial();
    EXPECT_EQ(plain->AdjustMaterial(base), base);
    EXPECT_EQ(plain->m_StencilMaterial, nullptr) << "depth 0 takes no copy";
    Image* masked = MakeGraphic("Masked", Native(plain));
    Script(Native(masked))->AddComponent<Mask>();
    Script(Native(plain))->AddComponent<Mask>();
    // Makes the depth count as stale after the masks were added, so that the next AdjustMaterial
    // works it out again. The mask on Plain lies above this graphic and gives depth 1, yet no
    // stencil copy is taken because the object has a mask of its own.
    masked->RefreshStencil();
    EXPECT_EQ(masked->AdjustMaterial(base), base) << "a mask's own graphic takes its material from the mask";
    EXPECT_EQ(masked->m_StencilDepth, 1);
    masked->set_Maskable(false);
    EXPECT_TRUE(masked->m_StencilDirty);
    // Called for its effect, not its result: the setter only marks the stencil as dirty, and the
    // stored depth stays at 1 until a material is asked for.
    masked->AdjustMaterial(base);
    EXPECT_EQ(masked->m_StencilDepth, 0) << "not maskable: depth 0";
}

TEST_F(Images, PropertiesCompareClampAndRepair)
{
    Image* image = MakeGraphic("Image", MakeCanvas());
    TE::Sprite* a = MakeSprite(32, 32, Vector4f(0, 0, 0, 0));
    TE::Sprite* b = MakeSprite(16, 16, Vector4f(0, 0, 0, 0));
    image->set_SourceSprite(a);
    EXPECT_EQ(image->get_SwapSprite(), a) << "no swap sprite: the source is shown";
    // The image already shows sprite a through its source. A setter that compared with the shown
    // sprite would see no change and leave the field null, and the image would then follow later
    // changes of the source.
    image->set_SwapSprite(a);
    EXPECT_EQ(image->m_SwapSprite, a) << "compared against the field, not the shown sprite";
    image->set_SwapSprite(b);
    EXPECT_EQ(image->ShownSprite(), b);

    image->set_FillFraction(1.5f);
    EXPECT_EQ(image->get_FillFraction(), 1.0f);
    // The pass clears the geometry flag left by the earlier setters, so the check after the next
    // call sees the effect of that call alone.
    TE::Canvas::SendWillRenderCanvases();
    image->set_FillFraction(1.0f);
    EXPECT_FALSE(image->m_GeometryDirty) << "the same fraction again is no change";
    image->set_FillFraction(std::numeric_limits<float>::quiet_NaN());
    TE::Canvas::SendWillRenderCanvases();
    // NaN is unequal even to itself, so a plain comparison would report a change on every call and
    // queue a rebuild each time. The setter has to treat two NaNs as the same value.
    image->set_FillFraction(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(image->m_GeometryDirty) << "NaN set twice changes once";
    image->set_FillFraction(1.0f);
    // The origin is set before the shape to show that changing the shape discards it. Code that
    // wants both must set the shape first and the origin second.
    image->set_FillOrigin(2);
    image->set_FillShape(FillShape::Radial90);
    EXPECT_EQ(image->get_FillOrigin(), 0) << "a new shape starts at origin 0";
    // This property is the other one seen from the opposite end: 1 - 0.25 = 0.75. Both use the
    // same stored value.
    image->set_eventAlphaThreshold(0.25f);
    EXPECT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);

    const struct
    {
        FillShape shape;
        int32_t origin, loaded;
        float fraction, loadedFraction;
    } stored[] = {
        {FillShape::Vertical, 3, 0, 0.5f, 0.5f},   {FillShape::Radial90, 3, 3, 2.0f, 1.0f},
        {FillShape::Radial360, 4, 0, -1.0f, 0.0f}, {FillShape::Horizontal, -7, 0, 0.25f, 0.25f},
        {FillShape::Horizontal, 1, 1, 1.0f, 1.0f},
    };
    // The fields are written directly, as loading does, which skips the checks in the setters.
    // Linear shapes have origins 0 and 1 and radial ones 0 to 3; an origin outside goes to 0 and
    // not to the nearest valid one, so Vertical with 3 becomes 0 while Radial90 keeps 3. The
    // fraction is clamped instead: 2 becomes 1 and -1 becomes 0.
    for (const auto& s : stored)
    {
        image->m_FillShape = s.shape;
        image->m_FillOrigin = s.origin;
        image->m_FillFraction = s.fraction;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, s.loaded) << static_cast<int>(s.shape) << " " << s.origin;
        EXPECT_EQ(image->m_FillFraction, s.loadedFraction);
    }
}

TEST_F(Images, NativeAndPreferredSizesFollowPixelsPerUnit)
{
    Image* image = MakeGraphic("Image", MakeCanvas());
    EXPECT_EQ(image->PreferredWidth(), 0.0f) << "no sprite";
    EXPECT_EQ(image->get_PixelsPerUnit(), 1.0f);
    image->set_SourceSprite(MakeSprite(100, 50, Vector4f(10, 0, 10, 0), 200));
    // 200 sprite pixels per unit over the canvas's 100 gives 2, so the 100 x 50 sprite prefers 50
    // x 25. In nine-slice mode only the side borders count: (10 + 10) / 2 = 10.
    EXPECT_EQ(image->get_PixelsPerUnit(), 2.0f);
    EXPECT_EQ(image->PreferredWidth(), 50.0f);
    EXPECT_EQ(image->PreferredHeight(), 25.0f);
    image->set_Mode(ImageMode::NineSlice);
    EXPECT_EQ(image->PreferredWidth(), 10.0f) << "nine-slice: the sprite's minimum size (its borders)";
    TE::RectTransform* rect = image->get_CachedRectTransform();
    // With the anchors apart, sizeDelta is an offset from the anchored area and not a size.
    // Snapping must therefore move the upper anchor onto the lower one before sizeDelta can hold
    // the native size.
    rect->set_anchorMin(TE::Vector2{0.2f, 0.3f});
    rect->set_anchorMax(TE::Vector2{0.8f, 0.9f});
    image->SnapToNativeSize();
    EXPECT_EQ(rect->get_anchorMax().x, 0.2f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.3f);
    // Snapping uses the sprite's whole rect, 100 / 2 = 50, even though the mode is still
    // nine-slice and the preferred width is 10.
    EXPECT_EQ(rect->get_sizeDelta().x, 50.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 25.0f);
}

TEST_F(Images, NineSliceQuadsComeColumnByColumnAndShrinkToFit)
{
    Image* image = MakeGraphic("Image", MakeCanvas(), 100, 100);
    image->set_SourceSprite(MakeSprite(32, 32, Vector4f(8, 8, 8, 8), 100));
    image->set_Mode(ImageMode::NineSlice);
    std::vector<Vertex> mesh = Mesh(image);
    // Nine quads of four vertices. The three rows of a column come from bottom to top, then the
    // next column to the right, so vertices 0 to 11 are the left column. Switching the centre off
    // drops one quad and leaves 32 vertices.
    ASSERT_EQ(mesh.size(), 36u);
    EXPECT_FLOAT_EQ(mesh[0].x, -50.0f);
    EXPECT_FLOAT_EQ(mesh[2].x, -42.0f) << "the left border is 8 units wide";
    EXPECT_FLOAT_EQ(mesh[2].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(mesh[4].y, -42.0f) << "the second quad is the left column's middle";
    image->set_FillCentre(false);
    EXPECT_EQ(Mesh(image).size(), 32u);

    // Smaller than its borders: they shrink in proportion and the centre column collapses.
    image->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{10, 100});
    mesh = Mesh(image);
    // The two side borders want 8 + 8 = 16 units but the rect has 10, so each is scaled by 10 / 16
    // to 5 units. The left one then runs from -5 to 0.
    EXPECT_FLOAT_EQ(mesh[2].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh[8 + 2].x, 0.0f) << "the centre column is empty";

    image->set_SourceSprite(MakeSprite(32, 32, Vector4f(0, 0, 0, 0)));
    // FillCentre is still false here. It matters only for a sprite with a border; this one has
    // none and draws its single quad all the same.
    EXPECT_EQ(Mesh(image).size(), 4u) << "without a border: stretched";
}

TEST_F(Images, TilesRepeatAndTheLastOneIsCut)
{
    Image* image = MakeGraphic("Image", MakeCanvas(), 250, 100);
    image->set_SourceSprite(MakeSprite(64, 64, Vector4f(0, 0, 0, 0), 64)); // one unit a pixel: tiles 100 wide
    image->set_Mode(ImageMode::Tile);
    auto* canvas = Script(Native(image))->GetComponentInParent<TE::Canvas>();
    // The sprites below have 64 pixels per unit. With the same reference value on the canvas the
    // ratio is 1, so a 100 pixel sprite makes tiles 100 units wide.
    canvas->set_referencePixelsPerUnit(64);
    image->set_SourceSprite(MakeSprite(100, 100, Vector4f(0, 0, 0, 0), 64));
    std::vector<Vertex> mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 12u) << "three columns, one row";
    // The rect runs from -125 to 125, so columns start at -125, -25 and 75. Quad 2 starts at
    // vertex 8, and its tile would end at 175 but is cut at 125.
    EXPECT_FLOAT_EQ(mesh[8].x, 75.0f);
    EXPECT_FLOAT_EQ(mesh[10].x, 125.0f) << "the last column is 50 wide";
    EXPECT_FLOAT_EQ(mesh[10].u, 0.5f * 100.0f / 64.0f) << "and shows half the tile's u range";

    // A border as wide as the sprite: one tile over the region.
    image->set_SourceSprite(MakeSprite(100, 100, Vector4f(50, 0, 50, 0), 64));
    // The borders use up the whole width, 100 - 50 - 50 = 0, so a step by the width of the centre
    // would not advance at all. The test asks only that the mesh comes to an end in whole quads.
    EXPECT_EQ(Mesh(image).size() % 4, 0u);
    // Tiles far too small to fill the rect: the mesh stops at the vertex limit.
    image->set_SourceSprite(MakeSprite(1, 1, Vector4f(0, 0, 0, 0), 6400));
    // The ratio is 6400 / 64 = 100, so a tile is 0.01 units wide and the rect would need ten
    // million columns and as many rows. Only the vertex limit ends this.
    image->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{100000, 100000});
    EXPECT_LE(Mesh(image).size(), static_cast<size_t>(VertexHelper::kMaxVertices));
    // Sizes that do not advance or are not numbers end the stepping.
    image->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{1e30f, 1e30f});
    // At this size neighbouring floats lie far further apart than a tile is wide, so adding 0.01
    // to a position gives the same position back. A loop that only waits for the far edge would
    // never finish.
    EXPECT_LE(Mesh(image).size(), static_cast<size_t>(VertexHelper::kMaxVertices));
    // A NaN density makes the tile size NaN, and every ordered comparison with NaN is false. Loop
    // conditions must be written so that this stops the stepping.
    image->set_SourceSprite(MakeSprite(100, 100, Vector4f(0, 0, 0, 0), std::numeric_limits<float>::quiet_NaN()));
    EXPECT_LE(Mesh(image).size(), 16u);
}

TEST_F(Images, FillsCutTheQuadByShapeOriginAndFraction)
{
    Image* image = MakeGraphic("Image", MakeCanvas(), 100, 100);
    image->set_SourceSprite(MakeSprite(64, 64, Vector4f(0, 0, 0, 0)));
    image->set_Mode(ImageMode::Fill);

    // A fraction this close to zero is treated as empty and gives no quad at all, not a sliver.
    image->set_FillFraction(0.0005f);
    EXPECT_TRUE(Mesh(image).empty());
    image->set_FillFraction(1.0f);
    EXPECT_EQ(Mesh(image).size(), 4u);

    image->set_FillShape(FillShape::Horizontal);
    image->set_FillOrigin(1);
    image->set_FillFraction(0.25f);
    std::vector<Vertex> mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u);
    // A quarter of the 100 units is 25, and the right quarter runs from 25 to 50. The sprite
    // covers the whole texture, so the same cut gives u from 0.75 to 1.
    EXPECT_FLOAT_EQ(mesh[0].x, 25.0f) << "origin 1 keeps the right quarter";
    EXPECT_FLOAT_EQ(mesh[0].u, 0.75f);
    EXPECT_FLOAT_EQ(mesh[2].u, 1.0f);

    image->set_FillShape(FillShape::Radial360);
    // The new shape has reset the origin to 0, which starts at the bottom left. The fraction is
    // spread over four quarters: 0.25 x 4 = 1 fills exactly one, and 0.375 x 4 = 1.5 fills one and
    // cuts a second in half.
    image->set_FillFraction(0.25f);
    mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u) << "a quarter: the bottom-left quarter alone";
    EXPECT_FLOAT_EQ(mesh[0].x, -50.0f);
    EXPECT_FLOAT_EQ(mesh[2].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh[2].y, 0.0f);
    image->set_FillFraction(0.375f);
    EXPECT_EQ(Mesh(image).size(), 8u) << "and half of the top-left one";

    image->set_FillShape(FillShape::Radial90);
    // Half of 90 degrees is 45, which on a square rect is the diagonal. The shape left over is a
    // triangle, still sent as a quad of four vertices.
    image->set_FillFraction(0.5f);
    mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u);
    EXPECT_FLOAT_EQ(mesh[2].x, mesh[3].x) << "cut along the diagonal: two corners meet";

    // Origins set at run time outside 0..3, shapes and modes outside their ranges: a defined mesh.
    for (int32_t origin : {-1, -6, 4, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
        for (FillShape shape : {FillShape::Radial90, FillShape::Radial180, FillShape::Radial360, FillShape{9}})
        {
            image->m_FillShape = shape;
            image->m_FillOrigin = origin;
            // Four quarters of four vertices are the most a radial fill can make. Negative origins
            // are in the list because a remainder keeps the sign in C++: -6 % 4 is -2, which
            // cannot serve as the number of a corner.
            EXPECT_LE(Mesh(image).size(), 16u) << origin;
        }
    image->m_FillShape = FillShape{9};
    // Set to full so that the empty mesh below comes from the unknown shape and not from a
    // fraction too small to draw.
    image->m_FillFraction = 1.0f;
    EXPECT_TRUE(Mesh(image).empty()) << "an unknown shape draws nothing";
    image->m_FillFraction = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Mesh(image).empty());
    image->m_Mode = ImageMode{7};
    EXPECT_TRUE(Mesh(image).empty()) << "an unknown mode draws nothing";
}

TEST_F(Images, KeepAspectPlacesTheSpriteByThePivot)
{
    Image* image = MakeGraphic("Image", MakeCanvas(), 100, 100);
    image->set_SourceSprite(MakeSprite(64, 32, Vector4f(0, 0, 0, 0)));
    // The sprite is twice as wide as high, so the full width of 100 is kept and the height becomes
    // 100 / 2 = 50. The 50 units left over are shared out by the pivot: at 0.5, 25 go below. The
    // sprite fills only half of the texture's height, which is why v ends at 0.5.
    image->set_KeepAspect(true);
    const std::vector<Vertex> mesh = Mesh(image);
    ASSERT_EQ(mesh.size(), 4u);
    EXPECT_FLOAT_EQ(mesh[0].y, -25.0f) << "100 x 50, moved up by 25";
    EXPECT_FLOAT_EQ(mesh[1].y, 25.0f);
    EXPECT_FLOAT_EQ(mesh[0].x, -50.0f);
    EXPECT_FLOAT_EQ(mesh[2].u, 1.0f);
    EXPECT_FLOAT_EQ(mesh[1].v, 0.5f);
}
// The stencil copies of nested masks and of the graphics below them, read from the copies' properties.
TEST_F(Images, NestedMasksAndTheGraphicsBelowThemTestTheirBits)
{
    // A local of the test body, so it is destroyed before TearDown runs. The stencil copies made
    // from it have to be given back by the end of the body, which is why the graphics are disabled
    // there.
    guisystem_tests::StencilledMaterial base;
    using S = guisystem_tests::StencilledMaterial;
    ::GameObject* canvas = MakeCanvas();
    Image* outerGraphic = MakeGraphic("Outer", canvas);
    Image* innerGraphic = MakeGraphic("Inner", Native(outerGraphic));
    Image* leaf = MakeGraphic("Leaf", Native(innerGraphic));
    Image* between = MakeGraphic("Between", Native(outerGraphic));
    for (Image* g : {outerGraphic, innerGraphic, leaf, between})
        g->set_AssignedMaterial(base.Get());
    Script(Native(outerGraphic))->AddComponent<Mask>();
    Script(Native(innerGraphic))->AddComponent<Mask>();

    struct Expect
    {
        Image* graphic;
        float stencil, operation, compare, readMask, writeMask;
    };
    const Expect cases[] = {
        {outerGraphic, 1, 2, 8, 255, 255}, // the outer mask writes bit 0 everywhere it draws
        {innerGraphic, 3, 2, 3, 1, 3},     // the inner one passes where bit 0 is set and sets bit 1
        {between, 1, 0, 3, 1, 0},          // below the outer mask: tests bit 0
        {leaf, 3, 0, 3, 3, 0},             // below both: tests bits 0 and 1
    };
    // The values follow from DepthBits. Leaf has depth 2 and uses 3 for both reference and read
    // mask; Between has depth 1 and uses 1. Inner is a mask at depth 1: it reads with DepthBits(1)
    // = 1 and refers to that bit plus its own, 1 + 2 = 3. Graphics without a mask have write mask
    // 0 and leave the stencil unchanged.
    for (const Expect& e : cases)
    {
        TE::Material* m = e.graphic->get_RenderMaterial();
        ASSERT_NE(m, base.Get()) << Native(e.graphic)->GetName();
        EXPECT_EQ(S::Read(m, "_Stencil"), e.stencil) << Native(e.graphic)->GetName();
        EXPECT_EQ(S::Read(m, "_StencilOp"), e.operation) << Native(e.graphic)->GetName();
        EXPECT_EQ(S::Read(m, "_StencilComp"), e.compare) << Native(e.graphic)->GetName();
        EXPECT_EQ(S::Read(m, "_StencilReadMask"), e.readMask) << Native(e.graphic)->GetName();
        EXPECT_EQ(S::Read(m, "_StencilWriteMask"), e.writeMask) << Native(e.graphic)->GetName();
    }
    auto* mask = Script(Native(outerGraphic))->GetComponent<Mask>();
    EXPECT_EQ(S::Read(mask->m_UnmaskMaterial, "_Stencil"), 1.0f);
    EXPECT_EQ(S::Read(mask->m_UnmaskMaterial, "_StencilOp"), 1.0f) << "the outer unmask zeroes";
    // With a colour mask of 0 the unmask draw changes only the stencil and nothing visible.
    EXPECT_EQ(S::Read(mask->m_UnmaskMaterial, "_ColorMask"), 0.0f);

    // Disabling the leaf gives its copy back; disabling the outer mask tells the graphics below.
    leaf->set_enabled(false);
    EXPECT_EQ(leaf->m_StencilMaterial, nullptr);
    mask->set_enabled(false);
    // Disabling the mask only marks the graphics below. Between works out its new depth of 0 when
    // its material is next asked for; Inner's mask is on a sibling and does not count for it.
    EXPECT_TRUE(between->m_StencilDirty);
    EXPECT_EQ(between->get_RenderMaterial(), base.Get()) << "no enabled mask above: the base material";
    EXPECT_EQ(mask->m_MaskMaterial, nullptr);
    // Disabling a graphic releases its stencil copy, as Leaf showed above. Doing it here returns
    // the remaining ones while the base material still exists, and the pass then empties the
    // queue.
    for (Image* g : {outerGraphic, innerGraphic, between})
        g->set_enabled(false);
    TE::Canvas::SendWillRenderCanvases();
}

TEST_F(Images, CullingChangesRaiseTheEventOnceEachBeforeTheGeometryIsMarked)
{
    Image* image = MakeGraphic("Image", MakeCanvas());
    // Clears the flags set by creation, so that the dirty geometry seen below can only come from
    // the culling change.
    TE::Canvas::SendWillRenderCanvases();
    image->SetCulled(true);
    EXPECT_TRUE(image->get_CachedCanvasRenderer()->get_cull());
    EXPECT_TRUE(image->m_GeometryDirty) << "a change marks the geometry";
    EXPECT_EQ(image->m_OnCullChanged->m_InvokeCount, 1);
    image->SetCulled(true);
    EXPECT_EQ(image->m_OnCullChanged->m_InvokeCount, 1) << "the same state again is no change";
    TE::Canvas::SendWillRenderCanvases();
    // The flag has to survive the pass. If it were cleared without a rebuild, the graphic would
    // come back with an outdated mesh when it is un-culled.
    EXPECT_TRUE(image->m_GeometryDirty) << "a culled graphic does not rebuild";
    image->SetCulled(false);
    EXPECT_EQ(image->m_OnCullChanged->m_InvokeCount, 2) << "raised once per change";
    TE::Canvas::SendWillRenderCanvases();
    EXPECT_FALSE(image->m_GeometryDirty);

    image->ApplyClipRect(TE::Rect{0, 0, 10, 10}, true);
    image->ApplyClipRect(TE::Rect{}, false);
    // This is the image's own rect measured in the root canvas. Being given a clip rectangle 10
    // units wide does not change it.
    EXPECT_EQ(image->get_RootCanvasRect().width, 100.0f);
}

TEST_F(Images, TheAlphaHitTestReadsTheSpritesPixels)
{
    Image* image = MakeGraphic("Image", MakeCanvas());
    TE::Sprite* sprite = MakeSprite(32, 32, Vector4f(0, 0, 0, 0));
    image->set_SourceSprite(sprite);
    auto* texture = static_cast<Texture2D*>(
        static_cast<::Sprite*>(sprite->GetNativePointer())->GetRenderData().texture.operator->());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, x < 16 ? 1.0f : 0.0f)); // the left half opaque
    // The rect is 100 wide and starts at -50, so -25 lies 25 units in and maps to column 25 / 100
    // x 32 = 8, which is opaque. 25 maps to column 24, which is transparent.
    const TE::Vector2 left{-25, 0}, right{25, 0};
    const struct
    {
        float threshold;
        bool left, right;
    } cases[] = {{0.0f, true, true}, {0.5f, true, false}, {1.0f, true, false}, {1.01f, false, false}};
    // A pixel is hit when its alpha is at least the threshold. At 0 even the transparent half
    // passes, at 1 a fully opaque pixel still does, and above 1 no pixel can.
    for (const auto& c : cases)
    {
        image->set_alphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(image->AcceptsHit(left, nullptr), c.left) << c.threshold;
        EXPECT_EQ(image->AcceptsHit(right, nullptr), c.right) << c.threshold;
    }
    texture->SetIsReadable(false);
    objects_test::LogCapture log;
    // The loop ended with a threshold of 1.01, which rejects every point. It has to come back into
    // range for the call to get as far as reading the texture.
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_TRUE(image->AcceptsHit(right, nullptr)) << "an unreadable texture counts as a hit";
    EXPECT_EQ(log.Count(Image::kUnreadableLead), 1u);
    // The point used is in the transparent half, which was rejected at 0.5 while the pixels could
    // be read. Being accepted now shows that no pixel was looked at.
    static_cast<::Sprite*>(sprite->GetNativePointer())->GetRenderData().texture = nullptr;
    EXPECT_TRUE(image->AcceptsHit(right, nullptr)) << "a sprite without a texture has no pixels to test";
}

TEST_F(Images, TheAlphaHitTestMapsBordersAndRepeatsOfSlicedAndTiledImages)
{
    // A 32 x 32 sprite with borders of 8 drawn into a 100 x 100 rect; only sprite columns 8 to 11 (the
    // first four of the centre) are opaque.
    Image* image = MakeGraphic("Image", MakeCanvas());
    TE::Sprite* sprite = MakeSprite(32, 32, Vector4f(8, 8, 8, 8));
    image->set_SourceSprite(sprite);
    auto* texture = static_cast<Texture2D*>(
        static_cast<::Sprite*>(sprite->GetNativePointer())->GetRenderData().texture.operator->());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, x >= 8 && x < 12 ? 1.0f : 0.0f));
    image->set_alphaHitTestMinimumThreshold(0.5f);
    // Screen x = the point's distance from the rect's left edge - 50.
    const struct
    {
        ImageMode mode;
        float fromLeft;
        bool hit;
    } cases[] = {
        {ImageMode::NineSlice, 4, false},  // the low border maps unchanged: column 4
        {ImageMode::NineSlice, 10, true},  // the stretched centre: column 8.4
        {ImageMode::NineSlice, 41, false}, // column 14.3
        {ImageMode::NineSlice, 96, false}, // the high border: column 28
        {ImageMode::Tile, 10, true},       // column 10
        {ImageMode::Tile, 41, true},       // the third tile repeats from column 9
        {ImageMode::Tile, 30, false},      // column 14
        {ImageMode::Stretch, 30, true},    // column 9.6
    };
    // In nine-slice the 84 units between the borders cover 16 columns: 10 gives 8 + 2 x 16 / 84 =
    // 8.4, and 96 is 4 from the right edge, so 32 - 4 = 28. Tiled, the centre repeats every 16
    // units: 41 gives 8 + (33 mod 16) = 9 and 30 gives 8 + (22 mod 16) = 14. Stretched, 30 gives
    // 30 x 32 / 100 = 9.6.
    for (const auto& c : cases)
    {
        image->set_Mode(c.mode);
        EXPECT_EQ(image->AcceptsHit(TE::Vector2{c.fromLeft - 50.0f, 0}, nullptr), c.hit)
            << int(c.mode) << " at " << c.fromLeft;
    }
}

TEST_F(Images, ASplitAlphaSpriteDrawsWithTheSplitAlphaMaterial)
{
    Image* image = MakeGraphic("Image", MakeCanvas());
    EXPECT_EQ(image->get_AssignedMaterial(), TE::Canvas::GetDefaultCanvasMaterial());
    EXPECT_EQ(image->get_DrawTexture(), TE::Texture2D::get_whiteTexture()) << "no sprite: the white texture";
    TE::Sprite* sprite = MakeSprite(32, 32, Vector4f(0, 0, 0, 0));
    Texture2D* alpha = CreateObjectOfClass<Texture2D>();
    m_objects.push_back(alpha);
    // Set before the sprite is given to the image. The presence of this second texture is what
    // makes the image choose the other default material.
    static_cast<::Sprite*>(sprite->GetNativePointer())->GetRenderData().alphaTexture = alpha;
    image->set_SourceSprite(sprite);
    EXPECT_EQ(image->get_AssignedMaterial(), TE::Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_EQ(image->get_DrawTexture(), sprite->get_texture());
    EXPECT_NO_FATAL_FAILURE(TE::Canvas::SendWillRenderCanvases());
}

TEST_F(Images, AnIdleFrameRebuildsNothing)
{
    ::GameObject* canvas = MakeCanvas();
    TE::Sprite* sprite = MakeSprite(32, 32, Vector4f(8, 8, 8, 8));
    std::vector<Image*> images;
    for (ImageMode mode : {ImageMode::Stretch, ImageMode::NineSlice, ImageMode::Tile, ImageMode::Fill})
    {
        Image* image = MakeGraphic("Image", canvas);
        image->set_SourceSprite(sprite);
        image->set_Mode(mode);
        images.push_back(image);
    }
    // The first pass does the work caused by creating and setting up the four images. From here on
    // the queues must stay empty.
    TE::Canvas::SendWillRenderCanvases();
    auto* registry = guisystem::CanvasRebuildRegistry::Instance();
    for (int frame = 0; frame < 3; ++frame)
    {
        // Checked before the pass in each round, so round one looks at the result of the first
        // pass, and later rounds show that a pass with nothing to do queues nothing itself.
        EXPECT_EQ(registry->graphicQueue->get_Count(), 0);
        EXPECT_EQ(registry->layoutQueue->get_Count(), 0);
        for (Image* image : images)
            EXPECT_FALSE(image->m_GeometryDirty || image->m_MaterialDirty);
        TE::Canvas::SendWillRenderCanvases();
    }
    images[1]->set_FillCentre(false);
    EXPECT_EQ(registry->graphicQueue->get_Count(), 1) << "a drawing setting queues its image alone";
    EXPECT_FALSE(images[1]->m_MaterialDirty);
}
TEST_F(Images, GraphicsFindTheirRectMaskAndAreClippedToTheIntersection)
{
    ::GameObject* canvas = MakeCanvas();
    ::GameObject* outerObject = MakeObject("Outer", canvas);
    auto* outer = Script(outerObject)->AddComponent<RectMask2D>();
    outer->get_rectTransform()->set_sizeDelta(TE::Vector2{100, 100});
    ::GameObject* innerObject = MakeObject("Inner", outerObject);
    auto* inner = Script(innerObject)->AddComponent<RectMask2D>();
    inner->get_rectTransform()->set_sizeDelta(TE::Vector2{100, 100});
    inner->get_rectTransform()->set_anchoredPosition(TE::Vector2{50, 50});
    Image* clipped = MakeGraphic("Clipped", innerObject, 20, 20);
    Image* besideOuter = MakeGraphic("BesideOuter", outerObject, 20, 20);
    Image* own = MakeGraphic("Own", innerObject);
    auto* ownMask = Script(Native(own))->AddComponent<RectMask2D>();

    // The clip parent is known as soon as the graphic exists; no canvas pass has run yet. The clip
    // rectangles, in contrast, are worked out in the pass below.
    EXPECT_EQ(clipped->m_ClipParent, inner);
    EXPECT_EQ(besideOuter->m_ClipParent, outer);
    EXPECT_EQ(own->m_ClipParent, inner) << "a rect mask on the graphic's own object is never its parent";
    EXPECT_EQ(ownMask->m_ClipTargets->get_Count(), 0);

    TE::Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(inner->m_LastClipValid);
    EXPECT_EQ(inner->m_LastClipRect.x, 0.0f) << "the inner (0..100 from its centre at 50) and the outer (-50..50)";
    EXPECT_EQ(inner->m_LastClipRect.y, 0.0f);
    EXPECT_EQ(inner->m_LastClipRect.width, 50.0f);
    EXPECT_EQ(inner->m_LastClipRect.height, 50.0f);
    EXPECT_EQ(outer->m_LastClipRect.width, 100.0f) << "the outer mask's targets get its rectangle alone";
    // The graphic sits at the inner mask's centre and covers 40 to 60, which overlaps the 0 to 50
    // intersection only in part. Any overlap is enough to keep it drawn.
    EXPECT_FALSE(clipped->get_CachedCanvasRenderer()->get_cull());

    // Moved outside the intersection: culled on the next pass; back inside: un-culled.
    clipped->get_CachedRectTransform()->set_anchoredPosition(TE::Vector2{-70, -70}); // -30..-10 in the canvas
    TE::Canvas::SendWillRenderCanvases();
    // At -30 to -10 the graphic is still inside the outer mask's -50 to 50. It is culled because
    // the test uses the intersection of both masks, which starts at 0.
    EXPECT_TRUE(clipped->get_CachedCanvasRenderer()->get_cull());
    clipped->get_CachedRectTransform()->set_anchoredPosition(TE::Vector2{0, 0});
    TE::Canvas::SendWillRenderCanvases();
    EXPECT_FALSE(clipped->get_CachedCanvasRenderer()->get_cull());

    // The inner mask off: its graphics move to the outer one, un-culled; not maskable: none.
    clipped->get_CachedCanvasRenderer()->set_cull(true);
    inner->set_enabled(false);
    EXPECT_EQ(clipped->m_ClipParent, outer);
    EXPECT_EQ(inner->m_ClipTargets->get_Count(), 0);
    EXPECT_FALSE(clipped->get_CachedCanvasRenderer()->get_cull()) << "leaving a rect mask un-culls";
    clipped->set_Maskable(false);
    clipped->RefreshClipParent();
    EXPECT_EQ(clipped->m_ClipParent, nullptr);
    EXPECT_FALSE(outer->m_ClipTargets->Contains(clipped->AsClipTarget()));

    // A sorting canvas between a graphic and its nearest rect mask: no clip parent, though the outer
    // mask lies further up.
    inner->set_enabled(true);
    auto* sorting = reinterpret_cast<TE::Canvas*>(
        Scripting::GetOrCreateScriptingObject(AddComponent(*Native(clipped), UI::Canvas::kClassID)));
    // Set before the graphic below is made, since that graphic looks for its clip parent when it
    // is created. The search has to stop at this canvas and not go on to the inner mask, which is
    // on again.
    sorting->set_overrideSorting(true);
    ::GameObject* deep = MakeObject("Deep", Native(clipped));
    Image* belowSorting = MakeGraphic("BelowSorting", deep, 10, 10);
    EXPECT_EQ(belowSorting->m_ClipParent, nullptr);
}

// A target leaving a rect mask has rect clipping off at once; the mask filters hits outside its rect
// only while it is on; a mask with no canvas above it has an all-zero canvas rectangle.
TEST_F(Images, ARemovedTargetIsUnclippedAtOnceAndTheMaskFiltersHitsWhileOn)
{
    ::GameObject* canvas = MakeCanvas();
    auto* mask = Script(MakeObject("Mask", canvas))->AddComponent<RectMask2D>();
    mask->get_rectTransform()->set_sizeDelta(TE::Vector2{100, 100});
    Image* graphic = MakeGraphic("Clipped", Native(mask), 20, 20);
    ASSERT_EQ(graphic->m_ClipParent, mask);
    TE::Canvas::SendWillRenderCanvases();
    auto* renderer = static_cast<UI::CanvasRenderer*>(graphic->get_CachedCanvasRenderer()->GetNativePointer());
    EXPECT_TRUE(renderer->HasRectClipping());
    // Removing the target must reset the renderer itself. The mask no longer visits this graphic
    // in later passes, so a rectangle left on the renderer would go on clipping it.
    mask->RemoveClipTarget(graphic->AsClipTarget());
    EXPECT_FALSE(renderer->HasRectClipping()) << "before the next clipping pass";
    EXPECT_FALSE(mask->m_ClipTargets->Contains(graphic->AsClipTarget()));

    // The world position serves directly as the screen point because no camera is passed. The mask
    // reaches 50 units to each side, so an offset of 200 is well outside.
    const TE::Vector3 centre = mask->get_rectTransform()->get_position();
    struct Case
    {
        const char* name;
        float dx;
        bool enabled, accepted;
    } cases[] = {{"inside, on", 0.0f, true, true},
                 {"outside, on", 200.0f, true, false},
                 {"outside, off", 200.0f, false, true}};
    for (const Case& c : cases)
    {
        mask->set_enabled(c.enabled);
        EXPECT_EQ(mask->AcceptsHit(TE::Vector2{centre.x + c.dx, centre.y}, nullptr), c.accepted) << c.name;
    }

    auto* alone = Script(MakeObject("Alone", nullptr))->AddComponent<RectMask2D>();
    alone->get_rectTransform()->set_sizeDelta(TE::Vector2{100, 100});
    const TE::Rect none = alone->get_CanvasRect();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
}

TEST_F(Images, ARectMaskVisitsItsTargetsInTheOrderTheyCame)
{
    ::GameObject* canvas = MakeCanvas();
    auto* mask = Script(MakeObject("Mask", canvas))->AddComponent<RectMask2D>();
    std::vector<rt::Ref<VisitedTarget>> targets;
    for (int32_t id = 1; id <= 24; ++id)
    {
        targets.emplace_back(rt::NewObject<VisitedTarget>());
        // Ids start at 1 and indices at 0: targets[2] has id 3 and targets[10] has id 11, the two
        // ids left out of the expected list below.
        targets.back()->id = id;
        mask->AddClipTarget(targets.back()->AsClipTarget());
    }
    // Removals and a return: a removed target comes back last, the others keep their order.
    mask->RemoveClipTarget(targets[2]->AsClipTarget());
    mask->RemoveClipTarget(targets[10]->AsClipTarget());
    mask->AddClipTarget(targets[2]->AsClipTarget());
    mask->AddClipTarget(targets[0]->AsClipTarget()); // already there: stays first
    std::vector<int32_t> expected;
    for (int32_t id = 1; id <= 24; ++id)
        if (id != 3 && id != 11)
            expected.push_back(id);
    expected.push_back(3);
    // The second run shows that applying the clip neither reorders the targets nor skips them when
    // nothing has changed.
    for (int run = 0; run < 2; ++run)
    {
        g_visits.clear();
        mask->ApplyClip();
        std::vector<int32_t> pushes(g_visits.begin(), g_visits.begin() + static_cast<long>(expected.size()));
        EXPECT_EQ(pushes, expected) << "run " << run;
        // 24 targets less 2 removed plus 1 returned make 23, and each is visited twice, so 46
        // entries. All rectangles are handed out before the first culling call, which is why entry
        // 23 is the first target's -1.
        ASSERT_EQ(g_visits.size(), expected.size() * 2);
        EXPECT_EQ(g_visits[expected.size()], -1) << "the culling pass in the same order";
    }
}

TEST_F(Images, CombinedClipRectsIntersectAndRejectEmptyResults)
{
    ::GameObject* canvas = MakeCanvas();
    auto mask = [&](const char* name, ::GameObject* parent, float x, float y, float w, float h)
    {
        ::GameObject* go = MakeObject(name, parent);
        auto* m = Script(go)->AddComponent<RectMask2D>();
        TE::RectTransform* rect = m->get_rectTransform();
        // With the pivot in the lower left corner, x and y give that corner, measured from the
        // centre of the parent's rect. A covers 0 to 100 and has its centre at 50, so B at offset
        // 0 covers 50 to 150.
        rect->set_pivot(TE::Vector2{0, 0});
        rect->set_sizeDelta(TE::Vector2{w, h});
        rect->set_anchoredPosition(TE::Vector2{x, y});
        return m;
    };
    RectMask2D* a = mask("A", canvas, 0, 0, 100, 100);
    RectMask2D* b = mask("B", Native(a), 0, 0, 100, 100); // from A's centre: 50..150
    RectMask2D* c = mask("C", canvas, 100, 0, 100, 100);  // touches A's right edge
    auto* list = rt::NewObject<rt::List<RectMask2D*>>();
    // Starts as true, so the false expected for the empty list must have been written by the call.
    bool valid = true;
    guisystem::ClipRectUtility::CombinedClipRect(list, &valid);
    EXPECT_FALSE(valid) << "no masks";
    MaskHierarchy::CollectRectMasks(b, list);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0), a) << "outermost first";
    TE::Rect r = guisystem::ClipRectUtility::CombinedClipRect(list, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(r.x, 50.0f);
    EXPECT_EQ(r.y, 50.0f);
    EXPECT_EQ(r.width, 50.0f);
    EXPECT_EQ(r.height, 50.0f);
    // Filled by hand because A and C are siblings; CollectRectMasks walks up from one mask and
    // would not return both.
    list->Clear();
    list->Add(a);
    list->Add(c);
    r = guisystem::ClipRectUtility::CombinedClipRect(list, &valid);
    // A ends at x = 100 and C begins there, so the intersection has width 0. That counts as no
    // valid rectangle, the same answer as for rects that lie apart.
    EXPECT_FALSE(valid) << "touching rects share no area";
    EXPECT_EQ(r.width, 0.0f);
}
} // namespace guisystem_image_tests
