// The graphic base and the canvas graphic table on the engine: what marks what dirty, the phase and cull
// rules of a rebuild, the default quad, the owner canvas, the table across enables and re-parenting, the
// hit-filter walk past canvas groups, and the colour cross-fade on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/Mask.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/core/RectMask2D.h"
#include "engine/ui/guisystem/tests/FrameClock.h"
#include "engine/ui/guisystem/tests/RectObjects.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"

namespace guisystem_graphic_tests
{
namespace TE = TorvoEngine;
using guisystem::CanvasGraphicTable;
using guisystem::CanvasRebuildRegistry;
using guisystem::Graphic;
using guisystem::RawImage;
using guisystem::RebuildPhase;
using guisystem::VertexHelper;

// The plain graphic: the base's quad through the vertex helper.
struct QuadGraphic : Graphic
{
    // The flag is cleared after the base constructor has run, so whatever the base sets cannot
    // undo it. The tests that read SharedVertexHelper and the vertex-helper overload in HalfQuad
    // depend on this path.
    void Ctor()
    {
        Graphic::Ctor();
        m_DirectMeshFill = false;
    }
};

// A mesh modifier that drops the quad's last triangle and a material adjuster that swaps in its own
// material; each counts its calls.
struct HalfQuad : TE::MonoBehaviour
{
    // Shared by both mesh overloads, so a count of 1 after a rebuild also shows that one of the
    // two was called, not both.
    int32_t modified;
    int32_t adjusted;
    // Null keeps the material handed in. Ctor does not set it, and the first query in the test
    // relies on it still being null.
    TE::Material* replacement;
    void Ctor() { MonoBehaviour::Ctor(); }
    void ModifyMesh(TE::Mesh*) { ++modified; }
    // Removes indices but no vertices: the default quad goes from 6 indices to 3 and keeps its 4
    // vertices. The helper must hold at least three indices when this runs.
    void ModifyVertices(VertexHelper* vh)
    {
        ++modified;
        // The count is read again on each pass, so on a quad the entries at 5, 4 and 3 go in that
        // order and nothing has to shift.
        for (int i = 0; i < 3; ++i)
            vh->indices->RemoveAt(vh->indices->get_Count() - 1);
    }
    TE::Material* AdjustMaterial(TE::Material* material)
    {
        ++adjusted;
        return replacement != nullptr ? replacement : material;
    }
};

// A hit filter that answers as told and, when asked, may move an object under another parent first.
struct MovingFilter : TE::MonoBehaviour
{
    // Set to true by Ctor, so a newly added filter lets hits through until a test clears it.
    bool accepts;
    int32_t asked;
    // The move the next answer makes first (one at a time: the tests run on one thread).
    static inline ::GameObject* toMove = nullptr;
    // Read only while toMove is set; null then means the move goes to the scene root. It keeps its
    // value after a move, so a test sets it together with toMove.
    static inline ::GameObject* moveUnder = nullptr;
    void Ctor()
    {
        MonoBehaviour::Ctor();
        accepts = true;
    }
    // The move happens before the answer is returned, so the caller gets its answer when the
    // hierarchy above the graphic has already changed. That is the situation the walk has to cope
    // with.
    bool AcceptsHit(TE::Vector2, TE::Camera*)
    {
        ++asked;
        if (toMove != nullptr)
            toMove->GetTransform()->SetParent(moveUnder != nullptr ? moveUnder->GetTransform() : nullptr,
                                              kKeepLocalPose);
        // Clearing the static makes the move happen once; later queries, in this test or another,
        // find the object where it was left.
        toMove = nullptr;
        return accepts;
    }
};

// The runtime creates these script classes and finds their interfaces through this registration,
// so it has to be done before a test adds one of them as a component.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemGraphicTests.dll");
    rt::ClassBuilder<QuadGraphic, Graphic>(image, "GuiSystemTests", "QuadGraphic")
        .constructor<&QuadGraphic::Ctor>();
    // Interface methods are implemented through virtual methods; Final keeps a derived class from
    // overriding them.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    // Both C++ methods are registered under the name ModifyMesh and are told apart by their
    // parameter type, a mesh or a vertex helper. The separate C++ name ModifyVertices keeps each
    // member pointer unambiguous.
    rt::ClassBuilder<HalfQuad, TE::MonoBehaviour>(image, "GuiSystemTests", "HalfQuad")
        .implements<guisystem::IMeshModifier>()
        .implements<guisystem::IMaterialAdjuster>()
        .TORVO_RT_FIELD(HalfQuad, modified)
        .TORVO_RT_FIELD(HalfQuad, adjusted)
        .TORVO_RT_FIELD(HalfQuad, replacement)
        .constructor<&HalfQuad::Ctor>()
        .TORVO_RT_METHOD(HalfQuad, ModifyMesh, V)
        .method<&HalfQuad::ModifyVertices>("ModifyMesh", V)
        .TORVO_RT_METHOD(HalfQuad, AdjustMaterial, V);
    rt::ClassBuilder<MovingFilter, TE::MonoBehaviour>(image, "GuiSystemTests", "MovingFilter")
        .implements<TE::IHitFilter>()
        .TORVO_RT_FIELD(MovingFilter, accepts)
        .TORVO_RT_FIELD(MovingFilter, asked)
        .constructor<&MovingFilter::Ctor>()
        .TORVO_RT_METHOD(MovingFilter, AcceptsHit, V);
    // Comes after the three builders, so the set-up covers the classes, fields and interfaces they
    // declared.
    rt::ImageSetupAll(image);
}

// Makes objects under a virtual clock and reads the rebuild state of their graphics. The rebuild
// registry and the canvas table are shared by the whole process, so what one test leaves in them
// could reach the next.
class Graphics : public testing::Test
{
protected:
    void TearDown() override
    {
        // The objects go first, and then one more canvas update runs, so that what they left in
        // the shared rebuild queue is dealt with here and not in the next test.
        m_made.DestroyAll();
        Run();
    }
    ::GameObject* MakeObject(const char* name, ::GameObject* parent) { return m_made.Make(name, parent); }
    // The template argument must be the script class that belongs to classID: the reinterpret_cast
    // does not check it.
    template <class Script> Script* Add(::GameObject* go, int32_t classID)
    {
        return reinterpret_cast<Script*>(Scripting::GetOrCreateScriptingObject(AddComponent(*go, classID)));
    }
    static TE::GameObject* Script(::GameObject* go) { return guisystem_tests::RectObjects::Script(go); }
    TE::Canvas* MakeCanvas(const char* name, ::GameObject* parent = nullptr)
    {
        return Add<TE::Canvas>(MakeObject(name, parent), UI::Canvas::kClassID);
    }
    // The canvas renderer is added before the graphic because the graphic is enabled as soon as it
    // is added and should find its renderer there. A null parent gives a graphic with no canvas
    // above it.
    template <class G = QuadGraphic> G* MakeGraphic(const char* name, ::GameObject* parent)
    {
        ::GameObject* go = MakeObject(name, parent);
        Add<TE::CanvasRenderer>(go, UI::CanvasRenderer::kClassID);
        return Script(go)->AddComponent<G>();
    }
    // The uv of each vertex the graphic populates.
    static std::vector<TE::Vector2> Uvs(Graphic* g)
    {
        // A helper of its own leaves the shared one alone, and calling OnPopulateMesh directly
        // bypasses the rebuild queue and the dirty flags.
        auto* vh = rt::NewObject<VertexHelper>();
        g->OnPopulateMesh(vh);
        std::vector<TE::Vector2> uvs;
        for (int32_t i = 0; i < vh->VertexCount(); ++i)
        {
            TE::UIVertex v{};
            vh->ReadVertex(&v, i);
            uvs.push_back(v.uv0);
        }
        return uvs;
    }
    // Goes from the script component to its native counterpart and then to the game object. The
    // component must still be alive, as the native pointer is used without a check.
    static ::GameObject* Native(TE::Component* c) { return static_cast<::Component*>(c->GetNativePointer())->GetGameObjectPtr(); }
    // The queue holds graphics by their rebuildable interface, so the lookup has to use that
    // pointer and not the graphic itself.
    static bool Queued(Graphic* g) { return CanvasRebuildRegistry::Instance()->graphicQueue->Contains(g->AsRebuildable()); }
    // Stands for the moment before canvases are drawn, when the registry rebuilds what is queued;
    // tests call it to apply changes and to start from an empty queue.
    static void Run() { TE::Canvas::SendWillRenderCanvases(); }
    // Members are destroyed in reverse order: the made objects first, then the clock, which puts
    // the old time manager back, and the frame last. Objects therefore do not outlive the manager
    // they were updated with.
    rt::Frame m_frame;
    guisystem_tests::FrameClock m_clock;
    guisystem_tests::RectObjects m_made;
};

// The Run between the steps empties the queue and clears the flags, so each expectation sees the
// effect of one change alone.
TEST_F(Graphics, ChangesMarkOnlyWhatTheyTouch)
{
    TE::Canvas* canvas = MakeCanvas("Canvas");
    QuadGraphic* g = MakeGraphic("Quad", Native(canvas));
    EXPECT_TRUE(Queued(g)) << "enabling marks everything";
    EXPECT_TRUE(g->m_GeometryDirty);
    EXPECT_TRUE(g->m_MaterialDirty);
    Run();
    EXPECT_FALSE(Queued(g));
    EXPECT_FALSE(g->m_GeometryDirty);
    EXPECT_FALSE(g->m_MaterialDirty);

    g->set_TintColor(TE::Color{1, 1, 1, 1});
    EXPECT_FALSE(Queued(g)) << "the same tint is no change";
    // The comparison is made on the float colour: 0.999 x 255 is 254.7, which would round to the
    // same byte as 1.0, and still the graphic is marked.
    g->set_TintColor(TE::Color{1, 1, 1, 0.999f});
    EXPECT_TRUE(Queued(g));
    EXPECT_TRUE(g->m_GeometryDirty);
    EXPECT_FALSE(g->m_MaterialDirty) << "a tint is geometry only";
    Run();

    TE::Material* fallback = g->get_AssignedMaterial();
    EXPECT_EQ(fallback, TE::Canvas::GetDefaultCanvasMaterial()) << "no material: the default canvas material";
    // The getter hands out the default material while none is assigned. Setting null is compared
    // with what is assigned, not with that fallback, so nothing is marked.
    g->set_AssignedMaterial(nullptr);
    EXPECT_FALSE(Queued(g)) << "none again is no change";

    // Changes made while disabled leave no mark, and none are lost: enabling marks geometry and
    // material again, whatever happened in between.
    g->set_enabled(false);
    g->MarkAllChanged();
    EXPECT_FALSE(Queued(g)) << "a disabled element marks nothing";
    EXPECT_FALSE(g->m_GeometryDirty);
    g->set_enabled(true);
    EXPECT_TRUE(Queued(g));
    EXPECT_TRUE(g->m_GeometryDirty && g->m_MaterialDirty);
}

TEST_F(Graphics, OnlyTheBeforeRenderPhaseOfAnUnculledElementBuilds)
{
    // There is no Run here, so both flags are still set from enabling and the phases can be passed
    // in by hand.
    QuadGraphic* g = MakeGraphic("Quad", Native(MakeCanvas("Canvas")));
    for (RebuildPhase phase : {RebuildPhase::BeforeLayout, RebuildPhase::Layout, RebuildPhase::AfterLayout,
                               RebuildPhase::LateBeforeRender})
    {
        g->Rebuild(phase);
        EXPECT_TRUE(g->m_GeometryDirty && g->m_MaterialDirty) << static_cast<int>(phase);
    }
    // The flags have to survive a culled rebuild, because they are what makes the element build
    // once it is visible again.
    g->get_CachedCanvasRenderer()->set_cull(true);
    g->Rebuild(RebuildPhase::BeforeRender);
    EXPECT_TRUE(g->m_GeometryDirty && g->m_MaterialDirty) << "a culled element keeps its flags";
    g->get_CachedCanvasRenderer()->set_cull(false);
    g->Rebuild(RebuildPhase::BeforeRender);
    EXPECT_FALSE(g->m_GeometryDirty || g->m_MaterialDirty);
    EXPECT_EQ(g->get_CachedCanvasRenderer()->get_materialCount(), 1);
}

TEST_F(Graphics, TheDefaultQuadAndItsSizes)
{
    // With the pivot in the middle, a 40 x 20 rect spans x from -20 to 20 and y from -10 to 10.
    // The corners run bottom left, top left, top right, bottom right, and the uvs follow the same
    // order.
    QuadGraphic* g = MakeGraphic("Quad", Native(MakeCanvas("Canvas")));
    auto* rect = g->get_CachedRectTransform();
    rect->set_sizeDelta(TE::Vector2{40, 20});
    g->set_TintColor(TE::Color{1, 0, 0, 1});
    auto* vh = rt::NewObject<VertexHelper>();
    g->OnPopulateMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 4);
    const TE::Vector2 corners[] = {{-20, -10}, {-20, 10}, {20, 10}, {20, -10}};
    const TE::Vector2 uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        TE::UIVertex v{};
        vh->ReadVertex(&v, i);
        EXPECT_EQ(v.position.x, corners[i].x) << i;
        EXPECT_EQ(v.position.y, corners[i].y) << i;
        EXPECT_EQ(v.position.z, 0.0f);
        EXPECT_EQ(v.uv0.x, uvs[i].x) << i;
        EXPECT_EQ(v.uv0.y, uvs[i].y) << i;
        EXPECT_EQ(v.color.r, 255);
        EXPECT_EQ(v.color.g, 0);
    }
    // Two triangles share the four vertices, hence six indices.
    EXPECT_EQ(vh->indices->get_Count(), 6);

    // A width of 0 still fills four vertices, though they enclose no area; only a negative size
    // gives an empty mesh.
    struct Case
    {
        float width;
        int32_t vertices;
    };
    for (const Case& c : {Case{0.0f, 4}, Case{-1.0f, 0}})
    {
        rect->set_sizeDelta(TE::Vector2{c.width, 20});
        g->MarkGeometryChanged();
        Run();
        // The shared helper holds the mesh of the graphic built last. This reads the right one
        // because g is the only graphic rebuilt here, and the 0 shows that the four vertices of
        // the earlier case were cleared.
        EXPECT_EQ(Graphic::SharedVertexHelper()->VertexCount(), c.vertices) << c.width;
    }
}

TEST_F(Graphics, ModifiersAndAdjustersOfTheObjectTakePart)
{
    QuadGraphic* g = MakeGraphic("Quad", Native(MakeCanvas("Canvas")));
    // Builds the graphic before the modifier exists, so the count of 1 further down belongs to the
    // one rebuild asked for after that.
    Run();
    HalfQuad* half = g->get_gameObject()->AddComponent<HalfQuad>();
    EXPECT_EQ(g->get_RenderMaterial(), g->get_AssignedMaterial()) << "an adjuster that keeps the material";
    // A copy of the material is a different object with the same look, so comparing pointers tells
    // whether the adjuster's answer was used.
    half->replacement = rt::NewObject<TE::Material>(g->get_AssignedMaterial());
    EXPECT_EQ(g->get_RenderMaterial(), half->replacement);
    // One for each of the two get_RenderMaterial calls above; it is checked before Run so that a
    // rebuild cannot add to it.
    EXPECT_EQ(half->adjusted, 2);
    g->MarkGeometryChanged();
    Run();
    EXPECT_EQ(half->modified, 1);
    EXPECT_EQ(Graphic::SharedVertexHelper()->indices->get_Count(), 3) << "the modifier ran on the shared helper";
    // The test created this material itself and m_made does not know it, so it is destroyed here.
    TE::Object::DestroyImmediate(half->replacement);
}

TEST_F(Graphics, TheOwnerIsTheNearestActiveAndEnabledCanvas)
{
    TE::Canvas* outer = MakeCanvas("Outer");
    TE::Canvas* inner = MakeCanvas("Inner", Native(outer));
    inner->set_enabled(false);
    QuadGraphic* g = MakeGraphic("Quad", Native(inner));
    EXPECT_EQ(g->get_OwnerCanvas(), outer);
    inner->set_enabled(true);
    // Called by hand so that the graphic looks for its owner again now that the nearer canvas is
    // enabled.
    g->OnCanvasHierarchyChanged();
    EXPECT_EQ(g->get_OwnerCanvas(), inner);
    QuadGraphic* loose = MakeGraphic("Loose", nullptr);
    EXPECT_EQ(loose->get_OwnerCanvas(), nullptr);
}

TEST_F(Graphics, TheTableFollowsEnablesAndReparenting)
{
    TE::Canvas* a = MakeCanvas("A");
    TE::Canvas* b = MakeCanvas("B");
    QuadGraphic* g = MakeGraphic("Quad", Native(a));
    EXPECT_TRUE(CanvasGraphicTable::GraphicsOf(a)->Contains(g));
    CanvasGraphicTable::Register(a, g);
    EXPECT_EQ(CanvasGraphicTable::GraphicsOf(a)->get_Count(), 1) << "registered once";

    // No Run follows the move: the table must be right as soon as the parent changes, since a hit
    // test may read it before the next canvas update.
    Native(g)->GetTransform()->SetParent(Native(b)->GetTransform(), kKeepLocalPose);
    EXPECT_FALSE(CanvasGraphicTable::GraphicsOf(a)->Contains(g));
    EXPECT_TRUE(CanvasGraphicTable::GraphicsOf(b)->Contains(g)) << "moved with its parent";
    EXPECT_EQ(g->get_OwnerCanvas(), b);

    g->set_enabled(false);
    EXPECT_FALSE(CanvasGraphicTable::GraphicsOf(b)->Contains(g));
    // Compares the list objects, not their contents: both are empty, but a canvas that once held a
    // graphic has its own list, while one that held none gets the shared empty list.
    EXPECT_NE(CanvasGraphicTable::GraphicsOf(b), CanvasGraphicTable::EmptyGraphics)
        << "an emptied canvas keeps its own list";
    CanvasGraphicTable::Unregister(b, g); // absent: nothing
    CanvasGraphicTable::Unregister(MakeCanvas("Never"), g);
    TE::Canvas* fresh = MakeCanvas("Fresh");
    EXPECT_EQ(CanvasGraphicTable::GraphicsOf(fresh), CanvasGraphicTable::EmptyGraphics);
    EXPECT_EQ(CanvasGraphicTable::GraphicsOf(fresh)->get_Count(), 0);

    ::GameObject* doomed = Native(fresh);
    // The object is destroyed at once and then taken off the fixture's list, so TearDown does not
    // destroy it a second time. The script wrapper in fresh remains, and it is what the next call
    // passes in.
    DestroyObject(doomed);
    m_made.Forget(doomed);
    CanvasGraphicTable::Register(fresh, g);
    EXPECT_EQ(CanvasGraphicTable::GraphicsOf(fresh), CanvasGraphicTable::EmptyGraphics)
        << "a destroyed canvas is ignored";
}

TEST_F(Graphics, GroupsAboveOneThatIgnoresItsParentsAreNotAsked)
{
    // The second flag passed to SetFlagsInternal is whether the group takes hits, the third
    // whether it ignores its parents. With both groups asked, a refusing outer one gives false;
    // when the inner one ignores its parents the walk ends there and gives true; with both
    // accepting the result is true.
    struct Case
    {
        bool innerIgnoresParents;
        bool outerBlocks;
        bool expected;
    };
    // inner group blocks; outer group refuses unless skipped.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        TE::Canvas* canvas = MakeCanvas("Canvas");
        auto* outer = Add<TE::CanvasGroup>(Native(canvas), UI::CanvasGroup::kClassID);
        static_cast<UI::CanvasGroup*>(outer->GetNativePointer())->SetFlagsInternal(true, c.outerBlocks, false);
        ::GameObject* middle = MakeObject("Middle", Native(canvas));
        auto* inner = Add<TE::CanvasGroup>(middle, UI::CanvasGroup::kClassID);
        static_cast<UI::CanvasGroup*>(inner->GetNativePointer())->SetFlagsInternal(true, true, c.innerIgnoresParents);
        QuadGraphic* g = MakeGraphic("Quad", middle);
        EXPECT_EQ(g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr), c.expected)
            << c.innerIgnoresParents << c.outerBlocks;
    }
    QuadGraphic* g = MakeGraphic("Alone", nullptr);
    g->set_enabled(false);
    EXPECT_FALSE(g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr)) << "a disabled element takes no hits";
}

// The walk's components are kept between hits: each change of the hierarchy after a first hit must show in
// the next one.
TEST_F(Graphics, TheHitWalkFollowsChangesAfterAFirstHit)
{
    struct Fixture
    {
        TE::Canvas* canvas;
        ::GameObject* panel;
        ::GameObject* other;
        QuadGraphic* g;
    };
    // The last flag stays false, so a group set this way does not end the walk and the groups
    // above it still count.
    auto block = [](TE::CanvasGroup* group, bool blocks)
    { static_cast<UI::CanvasGroup*>(group->GetNativePointer())->SetFlagsInternal(true, blocks, false); };
    struct Case
    {
        const char* change;
        bool expected;
    };
    // Each expected value is the answer after the change; the answer before it must be the
    // opposite, so a kept result that was not refreshed cannot pass.
    const Case cases[] = {
        {"a refusing group added to the parent", false}, {"the graphic moved under a refusing object", false},
        {"the refusing group above destroyed", true},    {"the refusing group above stops refusing", true},
        {"a canvas between sorts on its own", true},     {"a refusing filter added to the graphic", false},
    };
    for (const Case& c : cases)
    {
        Fixture f{};
        f.canvas = MakeCanvas("Canvas");
        const std::string change = c.change;
        ::GameObject* between = MakeObject("Between", Native(f.canvas));
        // The root canvas refuses hits. While the canvas in between does not sort on its own, the
        // walk passes it and is refused; once it overrides sorting the walk stops there and the
        // refusal above no longer counts.
        if (change == "a canvas between sorts on its own")
        {
            Add<TE::Canvas>(between, UI::Canvas::kClassID);
            block(Add<TE::CanvasGroup>(Native(f.canvas), UI::CanvasGroup::kClassID), false);
        }
        f.panel = MakeObject("Panel", between);
        f.other = MakeObject("Other", Native(f.canvas));
        // This group refuses in every case, but it sits on a sibling of the graphic's parents, so
        // it matters only when the graphic is moved under it.
        block(Add<TE::CanvasGroup>(f.other, UI::CanvasGroup::kClassID), false);
        f.g = MakeGraphic("Quad", f.panel);
        TE::CanvasGroup* above = nullptr;
        if (change == "the refusing group above destroyed" ||
            change == "the refusing group above stops refusing")
        {
            above = Add<TE::CanvasGroup>(Native(f.canvas), UI::CanvasGroup::kClassID);
            block(above, false);
        }
        const bool first = f.g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr);
        EXPECT_NE(first, c.expected) << c.change << ": the first hit";

        if (change == "a refusing group added to the parent")
            block(Add<TE::CanvasGroup>(f.panel, UI::CanvasGroup::kClassID), false);
        else if (change == "the graphic moved under a refusing object")
            Native(f.g)->GetTransform()->SetParent(f.other->GetTransform(), kKeepLocalPose);
        else if (change == "the refusing group above destroyed")
            DestroyObject(static_cast<::Component*>(above->GetNativePointer()));
        else if (change == "the refusing group above stops refusing")
            block(above, true);
        else if (change == "a canvas between sorts on its own")
            static_cast<UI::Canvas*>(between->QueryComponentExactClass(UI::Canvas::kClassID))
                ->SetOverrideSorting(true);
        else if (change == "a refusing filter added to the graphic")
            Script(Native(f.g))->AddComponent<MovingFilter>()->accepts = false;
        // Asked again with no canvas update in between, so the change itself has to refresh what
        // the walk kept.
        EXPECT_EQ(f.g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr), c.expected) << c.change;
        // Clears the hierarchy after each case, so that groups and canvases of one case do not
        // stay around for the next.
        m_made.DestroyAll();
    }
}

// A filter that moves the graphic while it is asked: the walk above goes on along the new parents.
TEST_F(Graphics, AFilterThatMovesTheGraphicSendsTheWalkAlongTheNewParents)
{
    TE::Canvas* canvas = MakeCanvas("Canvas");
    ::GameObject* open = MakeObject("Open", Native(canvas));
    ::GameObject* refusing = MakeObject("Refusing", Native(canvas));
    static_cast<UI::CanvasGroup*>(AddComponent(*refusing, UI::CanvasGroup::kClassID))
        ->SetFlagsInternal(true, false, false);
    ::GameObject* holder = MakeObject("Holder", open);
    QuadGraphic* g = MakeGraphic("Quad", holder);
    // The filter sits on the parent, and that parent is what gets moved, so the graphic travels
    // along with it. The walk has passed the graphic and stands at the filter when its path
    // changes.
    auto* filter = Script(holder)->AddComponent<MovingFilter>();
    EXPECT_TRUE(g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr));
    EXPECT_EQ(filter->asked, 1);
    MovingFilter::toMove = holder;
    MovingFilter::moveUnder = refusing;
    // The filter itself still accepts; the refusal comes from the group found by following the new
    // parent. In the next call nothing moves, yet the holder is still under the refusing object,
    // and the filter has been asked three times in all.
    EXPECT_FALSE(g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr)) << "the group of the new parent refuses";
    EXPECT_FALSE(g->AcceptsHitAt(TE::Vector2{0, 0}, nullptr));
    EXPECT_EQ(filter->asked, 3);
}

TEST_F(Graphics, ACrossFadeReachesItsTargetAndThenStopsRebuilding)
{
    QuadGraphic* g = MakeGraphic("Quad", Native(MakeCanvas("Canvas")));
    // Empties the queue of the marks from enabling; without it the later check that the fade
    // queues nothing would fail.
    Run();
    TE::CanvasRenderer* renderer = g->get_CachedCanvasRenderer();
    const TE::Color target{0.5f, 0.25f, 1.0f, 1.0f};
    g->FadeColor(target, 0.1f, false, true, true);
    // Each step is 1/16 s = 0.0625 s, so the fade of 0.1 s is over after two steps (0.125 s) and
    // the other two leave room. The clock moves before the frame runs, so the fade sees the new
    // frame time.
    for (int i = 0; i < 4; ++i)
    {
        m_clock.Advance();
        bindtest::RunFrame();
    }
    const TE::Color shown = renderer->GetColor();
    // The channels are compared exactly: a finished fade must show the target itself, not a value
    // interpolated close to it.
    EXPECT_EQ(shown.r, target.r);
    EXPECT_EQ(shown.g, target.g);
    EXPECT_EQ(shown.b, target.b);
    EXPECT_EQ(g->m_Tint.g, 1.0f) << "the fade leaves the tint alone";
    EXPECT_FALSE(Queued(g)) << "a fade is the renderer's colour, no rebuild";

    // Towards the colour shown: nothing starts; with neither channel set: nothing at all.
    g->FadeColor(target, 0.1f, false, true, true);
    EXPECT_EQ(g->m_FadePlayer->routine, nullptr);
    // The colour does differ from the one shown here, so it is the two cleared channel flags that
    // keep a routine from starting.
    g->FadeColor(TE::Color{0, 0, 0, 0}, 0.1f, false, false, false);
    EXPECT_EQ(g->m_FadePlayer->routine, nullptr);
    g->FadeAlpha(0.0f, 0.1f, true);
    EXPECT_NE(g->m_FadePlayer->routine, nullptr);
    EXPECT_EQ(renderer->GetColor().r, target.r) << "an alpha fade keeps the colour channels";
}
TEST_F(Graphics, ARawImageShowsItsUvRectAsGiven)
{
    RawImage* image = MakeGraphic<RawImage>("Raw", Native(MakeCanvas("Canvas")));
    EXPECT_FALSE(image->get_UsesDirectMeshFill());
    EXPECT_EQ(image->get_DrawTexture(), TE::Texture2D::get_whiteTexture()) << "no texture: the white one";
    auto* texture = rt::NewObject<TE::Texture2D>(100, 60);
    image->set_texture(texture);
    Run();
    // Run has emptied the queue, so an entry found now could come only from this second
    // assignment.
    image->set_texture(texture);
    EXPECT_FALSE(Queued(image)) << "the same texture is no change";
    EXPECT_EQ(image->get_DrawTexture(), texture);

    struct Case
    {
        // The expected corners are (x, y), (x, y + h), (x + w, y + h) and (x + w, y). For {-0.5,
        // 0, 2, 1} the right edge is -0.5 + 2 = 1.5, and a width of -1 from x = 1 ends at 0, which
        // mirrors the image.
        TE::Rect uv;
        std::vector<TE::Vector2> expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {{0.5f, 0, 0.5f, 1}, {{0.5f, 0}, {0.5f, 1}, {1, 1}, {1, 0}}},
        {{1, 0, -1, 1}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}}, // mirrored, not clamped
        {{-0.5f, 0, 2, 1}, {{-0.5f, 0}, {-0.5f, 1}, {1.5f, 1}, {1.5f, 0}}},
    };
    for (const Case& c : cases)
    {
        image->set_uvRect(c.uv);
        const std::vector<TE::Vector2> uvs = Uvs(image);
        ASSERT_EQ(uvs.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(uvs[i].x, c.expected[i].x) << c.uv.x << " " << i;
            EXPECT_FLOAT_EQ(uvs[i].y, c.expected[i].y) << c.uv.x << " " << i;
        }
    }
    Run();
    // Repeats the last entry of the case table, which the loop left in place. A new entry at the
    // end of the table would need the same value here.
    image->set_uvRect(TE::Rect{-0.5f, 0, 2, 1});
    EXPECT_FALSE(Queued(image)) << "the same uv rect is no change";

    // Half of the 100 x 60 texture in each direction gives a native size of 50 x 30.
    image->set_uvRect(TE::Rect{0, 0, 0.5f, 0.5f});
    TE::RectTransform* rect = image->get_CachedRectTransform();
    // The anchors start apart on purpose: while they are, sizeDelta is relative to the parent's
    // size. Snapping pulls the maximum onto the minimum (0.25, 0.5), so that sizeDelta becomes the
    // size itself.
    rect->set_anchorMin(TE::Vector2{0.25f, 0.5f});
    rect->set_anchorMax(TE::Vector2{0.75f, 1.0f});
    image->SnapToNativeSize();
    EXPECT_EQ(rect->get_anchorMax().x, 0.25f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.5f);
    EXPECT_EQ(rect->get_sizeDelta().x, 50.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 30.0f);
    TE::Object::DestroyImmediate(texture);
}

// A graphic on an object without a canvas renderer (a bundle's objects need not have one) has nothing to
// draw into: its rebuilds, enables and disables pass over it, and the graphics beside it still build.
TEST_F(Graphics, AGraphicWithoutACanvasRendererBuildsNothingAndHoldsUpNoOther)
{
    // Starts capturing before the first object is made, so errors logged while components are
    // added and enabled are counted too.
    objects_test::LogCapture log;
    TE::Canvas* canvas = MakeCanvas("Canvas");
    ::GameObject* bare = MakeObject("Bare", Native(canvas));
    auto* lone = Script(bare)->AddComponent<QuadGraphic>();
    // Queued together with the bare graphic, so it shows whether a rebuild with nothing to draw
    // into holds up the others.
    QuadGraphic* drawn = MakeGraphic("Drawn", Native(canvas));
    // A raw image without one inside a rect mask, itself a stencil mask over a drawn child.
    ::GameObject* window = MakeObject("Window", Native(canvas));
    Script(window)->AddComponent<guisystem::RectMask2D>();
    ::GameObject* bareImage = MakeObject("Bare Image", window);
    Script(bareImage)->AddComponent<RawImage>();
    Script(bareImage)->AddComponent<guisystem::Mask>();
    QuadGraphic* masked = MakeGraphic("Masked", bareImage);
    lone->MarkAllChanged();
    drawn->MarkAllChanged();
    EXPECT_NO_FATAL_FAILURE(Run());
    // The bare graphic must leave the queue although it built nothing; otherwise it would come
    // round again at each canvas update.
    EXPECT_FALSE(Queued(lone));
    EXPECT_FALSE(Queued(drawn));
    EXPECT_FALSE(drawn->m_GeometryDirty || drawn->m_MaterialDirty);
    EXPECT_FALSE(masked->m_GeometryDirty || masked->m_MaterialDirty);
    EXPECT_EQ(lone->get_Depth(), -1) << "not drawn, so never hit";
    // Disabling, enabling, tinting and fading are the other ways a graphic reaches for its
    // renderer, so each is tried without one. The loop below runs 0.25 s, past the end of the 0.1
    // s fade.
    lone->set_enabled(false);
    lone->set_enabled(true);
    lone->set_TintColor(TE::Color{0.5f, 0.5f, 0.5f, 1.0f});
    lone->FadeColor(TE::Color{1, 0, 0, 1}, 0.1f, false, true, true);
    for (int i = 0; i < 4; ++i)
    {
        m_clock.Advance();
        bindtest::RunFrame();
    }
    // Switching the window off and on disables and enables the rect mask, the bare image, its
    // stencil mask and the drawn child together.
    Script(window)->SetActive(false);
    Script(window)->SetActive(true);
    EXPECT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(log.Count("NullReference"), 0u);
    EXPECT_EQ(log.Count("Exception"), 0u);
}
} // namespace guisystem_graphic_tests
