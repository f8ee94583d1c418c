// The layout rebuild task on the engine: the outermost container chain is queued once, the passes run
// bottom-up for sizes and top-down for drivers, horizontal before vertical, and only in the layout phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem_layout_task_tests
{
namespace TE = TorvoEngine;
using guisystem::LayoutRebuildTask;
using guisystem::RebuildPhase;

// Every probe callback appends its element's id plus one letter: lower case for computing sizes,
// upper case for applying a layout, h for horizontal and v for vertical. So "3h" is element 3
// computing its horizontal sizes. The tests compare the whole sequence, so both the order and the
// number of calls are checked.
std::vector<std::string> g_log;

// A size provider only (a text, an image).
struct LeafProbe : guisystem::UIComponent
{
    int32_t id;
    // Not a C++ constructor but a plain method registered as the scripting constructor, so the
    // base part is set up only because it is called here.
    void Ctor() { UIComponent::Ctor(); }
    void Say(const char* what) { g_log.push_back(std::to_string(id) + what); }
    void H() { Say("h"); }
    void V() { Say("v"); }
    // Bound to all six size getters, since these tests look at the order of calls and not at the
    // sizes.
    float Size() { return -1.0f; }
    int32_t Priority() { return 0; }
};

// A layout group: a size provider and a container driver.
struct GroupProbe : LeafProbe
{
    void Ctor() { LeafProbe::Ctor(); }
    void ApplyH() { Say("H"); }
    void ApplyV() { Say("V"); }
};

// Binds the probe methods under the member names of the layout interfaces, which differ from their
// C++ names: H is registered as ComputeHorizontalSizes, ApplyH as ApplyHorizontalLayout.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemLayoutTaskTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<LeafProbe, guisystem::UIComponent>(image, "GuiSystemTests", "LeafProbe")
        .implements<guisystem::ILayoutSizeProvider>()
        .TORVO_RT_FIELD(LeafProbe, id)
        .constructor<&LeafProbe::Ctor>()
        .method<&LeafProbe::H>("ComputeHorizontalSizes", V)
        .method<&LeafProbe::V>("ComputeVerticalSizes", V)
        .method<&LeafProbe::Size>("get_MinWidth", V)
        .method<&LeafProbe::Size>("get_PreferredWidth", V)
        .method<&LeafProbe::Size>("get_FlexibleWidth", V)
        .method<&LeafProbe::Size>("get_MinHeight", V)
        .method<&LeafProbe::Size>("get_PreferredHeight", V)
        .method<&LeafProbe::Size>("get_FlexibleHeight", V)
        .method<&LeafProbe::Priority>("get_LayoutPriority", V);
    // LeafProbe is the registered parent, so only the driver and container parts are added here;
    // the size provider methods are not listed again.
    rt::ClassBuilder<GroupProbe, LeafProbe>(image, "GuiSystemTests", "GroupProbe")
        .implements<guisystem::ILayoutDriver>()
        .implements<guisystem::ILayoutContainer>()
        .constructor<&GroupProbe::Ctor>()
        .method<&GroupProbe::ApplyH>("ApplyHorizontalLayout", V)
        .method<&GroupProbe::ApplyV>("ApplyVerticalLayout", V);
    // Runs after both classes have been described, as it sets up the whole image.
    rt::ImageSetupAll(image);
}

class LayoutRebuildTaskTest : public testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    void TearDown() override
    {
        // Newest first: the tests create parents before their children, so each child is destroyed
        // while its pointer is still valid. Going forwards, a parent would take its children with
        // it and leave dangling entries in the list.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            DestroyObject(*it);
    }
    // Builds one element with a probe of type P. The probe is returned, and the rect comes back
    // through the out parameter because the next call needs it as its parent.
    template <class P> P* Make(int32_t id, TE::RectTransform* parent, TE::RectTransform** rect)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* native = CreateGameObject("Element", kComponents);
        // Children are recorded as well as roots, which is why the teardown order matters.
        m_made.push_back(native);
        auto* go = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(native));
        *rect = rt::As<TE::RectTransform>(go->get_transform());
        if (parent != nullptr)
            (*rect)->SetParent(parent, false);
        P* probe = go->AddComponent<P>();
        probe->id = id;
        return probe;
    }
    // Queued rebuilds are run by the canvas event, not by a direct call on the task.
    static void Run() { TE::Canvas::SendWillRenderCanvases(); }
    rt::Frame m_frame;
    std::vector<::GameObject*> m_made;
};

using Log = std::vector<std::string>;

TEST_F(LayoutRebuildTaskTest, TheOutermostContainerIsQueuedOnceAndLaidOutInFourPasses)
{
    TE::RectTransform *outer, *inner, *leaf;
    Make<GroupProbe>(1, nullptr, &outer);
    Make<GroupProbe>(2, outer, &inner);
    Make<LeafProbe>(3, inner, &leaf);
    // Three marks from two starting points all climb to the same outermost container, element 1,
    // so they share one queued entry.
    LayoutRebuildTask::MarkLayoutDirty(leaf);
    LayoutRebuildTask::MarkLayoutDirty(leaf);
    LayoutRebuildTask::MarkLayoutDirty(inner);
    // Read after the marks, while the queued entry is out of the pool; its return during Run
    // raises the count by exactly one.
    const int32_t freeBefore = LayoutRebuildTask::TaskPool().FreeCount();
    Run();
    // Sizes go children first (3, 2, 1) and drivers parents first (1, 2). Element 3 has no upper
    // case entry because a LeafProbe is no driver. A second queued entry would repeat the
    // sequence.
    EXPECT_EQ(g_log, (Log{"3h", "2h", "1h", "1H", "2H", "3v", "2v", "1v", "1V", "2V"}));
    EXPECT_EQ(LayoutRebuildTask::TaskPool().FreeCount(), freeBefore + 1) << "the entry is back in the pool";
}

TEST_F(LayoutRebuildTaskTest, ADisabledGroupStopsTheWalkAndALoneRectQueuesNothing)
{
    TE::RectTransform *outer, *inner, *leaf, *lone;
    GroupProbe* outerGroup = Make<GroupProbe>(1, nullptr, &outer);
    Make<GroupProbe>(2, outer, &inner);
    Make<LeafProbe>(3, inner, &leaf);
    Make<LeafProbe>(4, nullptr, &lone);
    // With element 1 disabled, the climb from the leaf ends at element 2, which becomes the root
    // of the rebuild.
    outerGroup->set_enabled(false);
    LayoutRebuildTask::MarkLayoutDirty(leaf);
    // This rect has a size provider but no container on or above it, so no "4" shows up in the
    // log.
    LayoutRebuildTask::MarkLayoutDirty(lone);
    Run();
    EXPECT_EQ(g_log, (Log{"3h", "2h", "2H", "3v", "2v", "2V"}));
}

TEST_F(LayoutRebuildTaskTest, RebuildNowRunsAtOnceAndOnlyTheLayoutPhaseActs)
{
    TE::RectTransform *group, *leaf;
    Make<GroupProbe>(1, nullptr, &group);
    Make<LeafProbe>(2, group, &leaf);
    // The log is filled without a call to Run, so the rebuild happens inside this call.
    LayoutRebuildTask::RebuildLayoutNow(group);
    EXPECT_EQ(g_log, (Log{"2h", "1h", "1H", "2v", "1v", "1V"}));
    g_log.clear();
    // Taken from the pool and bound by hand, so that Rebuild can be called with chosen phases
    // without going through the queue.
    LayoutRebuildTask* entry = LayoutRebuildTask::TaskPool().Take();
    entry->Bind(group);
    for (RebuildPhase phase : {RebuildPhase::BeforeLayout, RebuildPhase::AfterLayout, RebuildPhase::BeforeRender})
        entry->Rebuild(phase);
    EXPECT_TRUE(g_log.empty());
    // A distinct object, as the first entry is still out of the pool; equality therefore rests on
    // the bound root and not on the address.
    LayoutRebuildTask* other = LayoutRebuildTask::TaskPool().Take();
    other->Bind(group);
    EXPECT_TRUE(entry->Equals(other)) << "entries of one root are equal";
    // The hash comes from the root's instance id, so entries that are equal also hash alike.
    EXPECT_EQ(entry->GetHashCode(), group->GetInstanceID());
    EXPECT_FALSE(entry->Equals(nullptr));
    LayoutRebuildTask::TaskPool().Return(other);
    LayoutRebuildTask::TaskPool().Return(entry);
    EXPECT_EQ(entry->root, nullptr) << "returned entries are unbound";
}
} // namespace guisystem_layout_task_tests
