// The rebuild and clip registries on the engine: the phases of one run in order, elements queued
// during a walk, the refusals while a queue is being walked, a failing rebuild, a run started from
// inside a run, and the indexed list's swap removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/core/ClipRegistry.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace guisystem_rebuild_tests
{
namespace TE = TorvoEngine;
using guisystem::CanvasRebuildRegistry;
using guisystem::ClipRegistry;
using guisystem::IndexedList;
using guisystem::IRebuildable;
using guisystem::RebuildPhase;

// Shared by all elements, so its order is the order of calls across them. An entry is "id:phase
// value" or "id:layout done" / "id:graphic done"; "3:4" is element 3 asked for phase 4. Being
// global it outlives a test, which is why SetUp empties it.
std::vector<std::string> g_log;

// A queued element that writes what it is asked into g_log and does what its settings say.
struct Element : rt::Object
{
    int32_t id;
    bool destroyed;
    bool throws;
    int32_t queueDuring; // the phase in which it queues `next` for a layout (or graphic) rebuild; -1 none
    bool forceUpdateDuring;
    bool dequeueDuringLayout;
    Element* next;

    // The order inside matters: the call is logged first and the exception raised last, so a
    // failing element still leaves its entry and does whatever else its settings ask.
    void Rebuild(RebuildPhase phase)
    {
        g_log.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int32_t>(phase)));
        if (static_cast<int32_t>(phase) == queueDuring && next != nullptr)
        {
            // Phases before BeforeRender belong to the layout queue, the rest to the graphic
            // queue, so `next` goes into the queue that is being walked at that moment.
            if (phase < RebuildPhase::BeforeRender)
                CanvasRebuildRegistry::QueueLayoutRebuild(next->AsRebuildable());
            else
                CanvasRebuildRegistry::QueueGraphicRebuild(next->AsRebuildable());
        }
        if (dequeueDuringLayout && phase == RebuildPhase::Layout)
            CanvasRebuildRegistry::Dequeue(AsRebuildable());
        if (forceUpdateDuring && phase == RebuildPhase::BeforeRender)
            TE::Canvas::ForceCanvasUpdate();
        if (throws)
            rt::RaiseManagedException("System", "InvalidOperationException", "element %d fails", id);
    }
    TE::Transform* get_transform() { return nullptr; }
    void LayoutRebuildDone() { g_log.push_back(std::to_string(id) + ":layout done"); }
    void GraphicRebuildDone() { g_log.push_back(std::to_string(id) + ":graphic done"); }
    // Reports a plain flag, so a test can make an element count as destroyed while its memory
    // stays valid and its notices can still be logged.
    bool IsDestroyed() { return destroyed; }
    // Element does not derive from IRebuildable in C++; the link exists only through
    // implements<IRebuildable>() in RegisterTestClasses. The cast therefore needs that
    // registration to have run, and a static_cast would not compile.
    IRebuildable* AsRebuildable() { return reinterpret_cast<IRebuildable*>(this); }
};

struct Clipper : rt::Object
{
    int32_t applied;
    void ApplyClip() { ++applied; }
};

// Describes both test classes to the runtime. A method the registry calls through an interface has
// to be listed here as virtual; adding one to the struct alone is not enough.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemRebuildTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<Element>(image, "GuiSystemTests", "Element")
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(Element, id)
        .TORVO_RT_FIELD(Element, destroyed)
        .TORVO_RT_FIELD(Element, throws)
        .TORVO_RT_FIELD(Element, queueDuring)
        .TORVO_RT_FIELD(Element, forceUpdateDuring)
        .TORVO_RT_FIELD(Element, dequeueDuringLayout)
        .TORVO_RT_FIELD(Element, next)
        .TORVO_RT_METHOD(Element, Rebuild, V)
        .TORVO_RT_METHOD(Element, get_transform, V)
        .TORVO_RT_METHOD(Element, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(Element, GraphicRebuildDone, V)
        .TORVO_RT_METHOD(Element, IsDestroyed, V);
    rt::ClassBuilder<Clipper>(image, "GuiSystemTests", "Clipper")
        .implements<guisystem::IRectClipper>()
        .TORVO_RT_FIELD(Clipper, applied)
        .TORVO_RT_METHOD(Clipper, ApplyClip, V);
    // Comes after both builders, since it sets up the image with the classes described so far.
    rt::ImageSetupAll(image);
}


class RebuildRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // The registry listens to the before-render event from its first use on; a test that only
        // registers clippers must not depend on an earlier test having queued something.
        CanvasRebuildRegistry::Instance();
    }
    Element* Make(int32_t id)
    {
        auto* e = rt::New<Element>();
        e->id = id;
        // Zero is a real phase value, so "none" has to be written explicitly. The other settings
        // are left as rt::New delivers them, and the tests count on false and null there.
        e->queueDuring = -1;
        return e;
    }
    // The engine's before-render event, as the canvas manager raises it at slot 40.
    static void Run() { TE::Canvas::SendWillRenderCanvases(); }
    rt::Frame m_frame;
};

using Log = std::vector<std::string>;

TEST_F(RebuildRegistry, PhasesRunInOrderAndAnElementQueuedDuringAWalkRunsInThatPass)
{
    Element* a = Make(1);
    Element* b = Make(2);
    Element* g = Make(3);
    // Element 1 queues element 2 in the Layout phase, value 1. Element 2 has then missed phase 0
    // but still gets 1 and 2 in the same run.
    a->queueDuring = static_cast<int32_t>(RebuildPhase::Layout);
    a->next = b;
    CanvasRebuildRegistry::QueueLayoutRebuild(a->AsRebuildable());
    CanvasRebuildRegistry::QueueLayoutRebuild(a->AsRebuildable());
    EXPECT_FALSE(CanvasRebuildRegistry::TryQueueLayoutRebuild(a->AsRebuildable())) << "queued once";
    EXPECT_TRUE(CanvasRebuildRegistry::QueueGraphicRebuild(g->AsRebuildable()));
    // A copy, because the counters run on from test to test and only differences mean anything.
    // The later `counts` is a reference, so it shows new values after the second run without being
    // fetched again.
    const guisystem::RebuildRunCounts before = guisystem::GetRebuildRunCounts();
    Run();
    // Each phase goes through the whole queue before the next begins, and the layout notices go
    // out before the first graphic phase. Element 1 was queued twice but appears once per phase.
    EXPECT_EQ(g_log, (Log{"1:0", "1:1", "2:1", "1:2", "2:2", "1:layout done", "2:layout done", "3:3", "3:4",
                          "3:graphic done"}));
    // The player's report counts what left the queues done: the element added mid-phase too.
    const guisystem::RebuildRunCounts& counts = guisystem::GetRebuildRunCounts();
    EXPECT_EQ(counts.runs - before.runs, 1);
    EXPECT_EQ(counts.runsWithRebuilds - before.runsWithRebuilds, 1);
    EXPECT_EQ(counts.lastLayoutRebuilds, 2);
    EXPECT_EQ(counts.lastGraphicRebuilds, 1);
    EXPECT_EQ(counts.layoutRebuilds - before.layoutRebuilds, 2);
    EXPECT_EQ(counts.graphicRebuilds - before.graphicRebuilds, 1);
    g_log.clear();
    Run();
    EXPECT_TRUE(g_log.empty()) << "both queues are empty after a run";
    EXPECT_EQ(counts.runs - before.runs, 2);
    EXPECT_EQ(counts.runsWithRebuilds - before.runsWithRebuilds, 1) << "an idle run rebuilds nothing";
    // The "last" fields describe the latest run alone, so an idle run sets them back to zero.
    EXPECT_EQ(counts.lastLayoutRebuilds + counts.lastGraphicRebuilds, 0);
}

TEST_F(RebuildRegistry, GraphicQueueRefusesAddsAndRemovalsWhileItIsWalked)
{
    objects_test::LogCapture log;
    Element* g = Make(1);
    Element* late = Make(2);
    g->queueDuring = static_cast<int32_t>(RebuildPhase::BeforeRender);
    g->next = late;
    CanvasRebuildRegistry::QueueGraphicRebuild(g->AsRebuildable());
    Run();
    // Element 1 asks only in BeforeRender, not in the phase after it, hence one message. Element 2
    // never enters the queue and leaves no entry.
    EXPECT_EQ(log.Count("for a graphic rebuild while a graphic rebuild is running"), 1u);
    EXPECT_EQ(g_log, (Log{"1:3", "1:4", "1:graphic done"}));
}

// During the layout phases only the layout removal is refused: the graphic queue lets the element go.
TEST_F(RebuildRegistry, DequeueDuringTheLayoutPhasesKeepsTheLayoutEntry)
{
    objects_test::LogCapture log;
    Element* e = Make(1);
    e->dequeueDuringLayout = true;
    CanvasRebuildRegistry::QueueLayoutRebuild(e->AsRebuildable());
    CanvasRebuildRegistry::QueueGraphicRebuild(e->AsRebuildable());
    Run();
    EXPECT_EQ(log.Count("from the layout queue while a layout rebuild is running"), 1u);
    // The graphic notice arrives in the middle of phase 1, when the entry is dropped, so phases 3
    // and 4 never come. The layout entry stays and goes on to phase 2 and its own notice.
    EXPECT_EQ(g_log, (Log{"1:0", "1:1", "1:graphic done", "1:2", "1:layout done"}));
}

TEST_F(RebuildRegistry, AFailingRebuildIsLoggedAndTheNextElementRuns)
{
    bindtest::ConsoleCapture console;
    Element* bad = Make(1);
    Element* good = Make(2);
    bad->throws = true;
    CanvasRebuildRegistry::QueueGraphicRebuild(bad->AsRebuildable());
    CanvasRebuildRegistry::QueueGraphicRebuild(good->AsRebuildable());
    Run();
    const std::string text = console.Text();
    const size_t first = text.find("InvalidOperationException: element 1 fails");
    ASSERT_NE(first, std::string::npos) << text;
    // Searching from first + 1 finds a second occurrence: the element stays queued after failing
    // in phase 3 and fails again in phase 4.
    EXPECT_NE(text.find("InvalidOperationException: element 1 fails", first + 1), std::string::npos)
        << "once per render phase";
    EXPECT_EQ(g_log, (Log{"1:3", "2:3", "1:4", "2:4", "1:graphic done", "2:graphic done"}));
}

TEST_F(RebuildRegistry, ARunStartedFromInsideARunDoesNothing)
{
    Element* g = Make(1);
    Element* other = Make(2);
    g->forceUpdateDuring = true;
    CanvasRebuildRegistry::QueueGraphicRebuild(g->AsRebuildable());
    CanvasRebuildRegistry::QueueGraphicRebuild(other->AsRebuildable());
    Run();
    // The same log as for two undisturbed elements; a nested run that did work would add entries
    // after "1:3".
    EXPECT_EQ(g_log, (Log{"1:3", "2:3", "1:4", "2:4", "1:graphic done", "2:graphic done"}));
}

TEST_F(RebuildRegistry, DestroyedElementsLeaveBeforeTheRunWithTheirDoneNotice)
{
    Element* gone = Make(1);
    Element* live = Make(2);
    CanvasRebuildRegistry::QueueLayoutRebuild(gone->AsRebuildable());
    CanvasRebuildRegistry::QueueLayoutRebuild(live->AsRebuildable());
    // Set after queueing, so the run meets an entry that went bad while waiting.
    gone->destroyed = true;
    Run();
    EXPECT_EQ(g_log, (Log{"1:layout done", "2:0", "2:1", "2:2", "2:layout done"}));
}

TEST_F(RebuildRegistry, DequeueSendsBothDoneNoticesAndRemoves)
{
    Element* e = Make(1);
    CanvasRebuildRegistry::QueueLayoutRebuild(e->AsRebuildable());
    CanvasRebuildRegistry::QueueGraphicRebuild(e->AsRebuildable());
    CanvasRebuildRegistry::Dequeue(e->AsRebuildable());
    Run();
    // The run after Dequeue adds no phase entries, so both queues have let the element go.
    EXPECT_EQ(g_log, (Log{"1:layout done", "1:graphic done"}));
}

TEST_F(RebuildRegistry, IndexedListRemovesBySwappingTheLastIn)
{
    auto* list = rt::NewObject<IndexedList<rt::Object*>>();
    rt::Object* items[4];
    for (rt::Object*& item : items)
    {
        item = rt::New<Element>();
        EXPECT_TRUE(list->AddUnique(item));
    }
    EXPECT_FALSE(list->AddUnique(items[2]));
    // [0, 1, 2, 3] becomes [0, 3, 2]: the last item fills the gap, so order is not kept and the
    // moved item's stored index must change with it.
    EXPECT_TRUE(list->Remove(items[1]));
    EXPECT_FALSE(list->Remove(items[1]));
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->get_Item(0), items[0]);
    EXPECT_EQ(list->get_Item(1), items[3]);
    EXPECT_EQ(list->get_Item(2), items[2]);
    EXPECT_EQ(list->IndexOf(items[3]), 1);
    EXPECT_EQ(list->IndexOf(items[1]), -1);
    // Removing the last slot needs no swap and leaves [0, 3].
    list->RemoveAt(2);
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_FALSE(list->Contains(items[2]));
    // Replacing a slot must also update the lookup: item 1 is found at 0 and item 0 no longer at
    // all.
    list->set_Item(0, items[1]);
    EXPECT_EQ(list->IndexOf(items[1]), 0);
    EXPECT_FALSE(list->Contains(items[0]));
    // AddUnique answers a duplicate with false, while Add raises.
    EXPECT_NE(bindtest::Raised([&] { list->Add(items[1]); }), "") << "a duplicate Add fails";
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the exception's name.
    EXPECT_EQ(bindtest::Raised([&] { list->Insert(0, items[0]); }).rfind("NotSupportedException", 0), 0u);
    EXPECT_EQ(bindtest::Raised([&] { list->GetEnumerator(); }).rfind("NotImplementedException", 0), 0u);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_FALSE(list->Contains(items[3]));
}

TEST_F(RebuildRegistry, ClippersApplyOnceEachDuringTheRun)
{
    auto* clipper = rt::New<Clipper>();
    auto* asClipper = reinterpret_cast<guisystem::IRectClipper*>(clipper);
    // A null clipper is accepted and must not disturb the run that follows.
    ClipRegistry::Register(nullptr);
    ClipRegistry::Register(asClipper);
    // Registering twice still gives one ApplyClip per run, and a single Unregister is enough to
    // end it.
    ClipRegistry::Register(asClipper);
    Run();
    EXPECT_EQ(clipper->applied, 1);
    ClipRegistry::Unregister(asClipper);
    Run();
    EXPECT_EQ(clipper->applied, 1);
}

TEST(ClipRectUtility, IntersectionsOfRects)
{
    struct Case
    {
        TE::Rect a, b, expected;
    };
    // Rects are x, y, width, height. Touching rects keep their position with no width: x runs from
    // max(0, 10) = 10 to min(10, 20) = 10. Rects that are apart would get a negative size, from 20
    // to 10, and give the all-zero rect instead.
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, {50, 50, 50, 50}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
        {{-5, -5, 10, 10}, {0, 0, 2, 3}, {0, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const TE::Rect r = guisystem::ClipRectUtility::IntersectRects(c.a, c.b);
        // Exact comparison works because these small whole numbers have exact float values.
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}
} // namespace guisystem_rebuild_tests
