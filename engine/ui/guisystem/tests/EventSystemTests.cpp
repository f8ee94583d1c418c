// The event system's base on the engine: the event records, the dispatch to receivers on one object
// and up the hierarchy (a receiver that throws, one that walks again, a record of the wrong class),
// the raycaster registry, the event system's module choice, selection and hit order, and the input
// module's shared steps (direction, common ancestor, hover update).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/InputModule.h"
#include "engine/ui/guisystem/events/Raycaster.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace guisystem_event_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

// Shared by receivers and modules, so a comparison with it checks the order of calls as well as
// the calls themselves. The fixture empties it before each test.
std::vector<std::string> g_log;

// A receiver of a few kinds that writes "<id>:<kind>" into g_log and does what its settings say.
struct Receiver : UIComponent
{
    // Tests set just the fields they need and rely on the others starting as zero, false or null.
    int32_t id;
    bool throws;
    bool marksUsed;
    TE::GameObject* selectDuringDeselect; // selects it while handling deselect
    TE::GameObject* walkFrom;             // walks up from it with a press while handling a press

    // The entry is written before anything can throw, so a failing receiver still shows up in the
    // log. The record is marked used before the throw as well.
    void Note(const char* kind, UIEventRecord* record)
    {
        g_log.push_back(std::to_string(id) + ":" + kind);
        if (marksUsed)
            record->MarkUsed();
        if (throws)
            rt::RaiseManagedException("System", "InvalidOperationException", "receiver %d fails", id);
    }
    void HandlePointerEnter(PointerEventRecord* r) { Note("enter", r); }
    void HandlePointerExit(PointerEventRecord* r) { Note("exit", r); }
    void HandlePointerPress(PointerEventRecord* r)
    {
        // Logged before the inner walk starts, so the outer receiver's entry comes first. The
        // inner walk passes on the same record.
        Note("press", r);
        if (walkFrom != nullptr)
            EventDispatch::SendUpHierarchy<IPointerPressReceiver>(walkFrom, r,
                                                                  EventDispatch::get_PointerPressFunctor());
    }
    void HandleSelect(UIEventRecord* r) { Note("select", r); }
    void HandleDeselect(UIEventRecord* r)
    {
        Note("deselect", r);
        // Needs a record with an owner, because the change goes through the record's event system.
        // In the selection test this call arrives while the outer change is still running.
        if (selectDuringDeselect != nullptr)
            r->get_owner()->ChangeSelection(selectDuringDeselect);
    }
};

// A raycaster whose hits, camera and priorities the test sets.
struct TestRaycaster : Raycaster
{
    TE::Camera* camera;
    bool hasPriorities;
    int32_t sortPriority;
    int32_t renderPriority;
    int32_t hitsToAdd;
    float distance;

    void Raycast(PointerEventRecord*, rt::List<RaycastResult>* hits)
    {
        // Adds the same hit hitsToAdd times; the copies differ only in their index.
        for (int32_t i = 0; i < hitsToAdd; ++i)
        {
            RaycastResult r{};
            r.m_GameObject = get_gameObject();
            r.raycaster = this;
            r.hitDistance = distance;
            // The index is the length of the list before the hit is added. Hits of several
            // raycasters that write to one list are therefore numbered on without a gap, for
            // example 0 and 1 from the first and 2 from the next.
            r.hitIndex = static_cast<float>(hits->get_Count());
            hits->Add(r);
        }
    }
    TE::Camera* get_hitCamera() { return camera; }
    // With hasPriorities unset the base class answers, which the registry test relies on when it
    // checks the default priorities.
    int32_t SortOrder() { return hasPriorities ? sortPriority : SortOrderPriorityBody(); }
    int32_t RenderOrder() { return hasPriorities ? renderPriority : RenderOrderPriorityBody(); }
};

// A module whose support and wish to run the test sets; it counts what the event system asks of it.
struct TestModule : InputModule
{
    // A module starts out unsupported and without a wish to run, so a test has to turn on what it
    // wants to see chosen.
    int32_t id;
    bool supported;
    bool wants;
    int32_t ticks;
    int32_t processed;

    void ProcessFrame()
    {
        ++processed;
        g_log.push_back(std::to_string(id) + ":process");
    }
    bool IsSupportedOverride() { return supported; }
    bool WantsActivationOverride() { return wants; }
    // Ticks are counted and not logged. Every module ticks in each update, and entries for that
    // would clutter the comparisons of activation and processing order.
    void TickOverride() { ++ticks; }
    void ActivateOverride() { g_log.push_back(std::to_string(id) + ":activate"); }
    void DeactivateOverride() { g_log.push_back(std::to_string(id) + ":deactivate"); }
    // The base's hover update, reachable from the tests.
    void Hover(PointerEventRecord* record, TE::GameObject* target) { UpdateHover(record, target); }
};

// Makes the test classes known to the runtime, with their base classes, interfaces and fields.
// Receiver lists five interfaces; a kind left out, such as the click, is one it does not receive.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemEventTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t VF = V | rt::MethodAttr::Final;
    rt::ClassBuilder<Receiver, UIComponent>(image, "GuiSystemTests", "Receiver")
        .implements<IPointerEnterReceiver>()
        .implements<IPointerExitReceiver>()
        .implements<IPointerPressReceiver>()
        .implements<ISelectReceiver>()
        .implements<IDeselectReceiver>()
        .TORVO_RT_FIELD(Receiver, id)
        .TORVO_RT_FIELD(Receiver, throws)
        .TORVO_RT_FIELD(Receiver, marksUsed)
        .TORVO_RT_FIELD(Receiver, selectDuringDeselect)
        .TORVO_RT_FIELD(Receiver, walkFrom)
        .TORVO_RT_METHOD(Receiver, HandlePointerEnter, VF)
        .TORVO_RT_METHOD(Receiver, HandlePointerExit, VF)
        .TORVO_RT_METHOD(Receiver, HandlePointerPress, VF)
        .TORVO_RT_METHOD(Receiver, HandleSelect, VF)
        .TORVO_RT_METHOD(Receiver, HandleDeselect, VF);
    // The two priority methods are bound under the property getters' names, since the C++ methods
    // are called SortOrder and RenderOrder.
    rt::ClassBuilder<TestRaycaster, Raycaster>(image, "GuiSystemTests", "TestRaycaster")
        .TORVO_RT_FIELD(TestRaycaster, camera)
        .TORVO_RT_FIELD(TestRaycaster, hasPriorities)
        .TORVO_RT_FIELD(TestRaycaster, sortPriority)
        .TORVO_RT_FIELD(TestRaycaster, renderPriority)
        .TORVO_RT_FIELD(TestRaycaster, hitsToAdd)
        .TORVO_RT_FIELD(TestRaycaster, distance)
        .TORVO_RT_METHOD(TestRaycaster, Raycast, V)
        .TORVO_RT_METHOD(TestRaycaster, get_hitCamera, V)
        .method<&TestRaycaster::SortOrder>("get_sortOrderPriority", V)
        .method<&TestRaycaster::RenderOrder>("get_renderOrderPriority", V);
    // The names without the Override suffix are the base module's virtual slots; binding under
    // them puts the test's versions in the place of the base's. Hover is an ordinary method and
    // fills no slot.
    rt::ClassBuilder<TestModule, InputModule>(image, "GuiSystemTests", "TestModule")
        .TORVO_RT_FIELD(TestModule, id)
        .TORVO_RT_FIELD(TestModule, supported)
        .TORVO_RT_FIELD(TestModule, wants)
        .TORVO_RT_FIELD(TestModule, ticks)
        .TORVO_RT_FIELD(TestModule, processed)
        .TORVO_RT_METHOD(TestModule, ProcessFrame, V)
        .method<&TestModule::IsSupportedOverride>("IsSupported", V)
        .method<&TestModule::WantsActivationOverride>("WantsActivation", V)
        .method<&TestModule::TickOverride>("Tick", V)
        .method<&TestModule::ActivateOverride>("Activate", V)
        .method<&TestModule::DeactivateOverride>("Deactivate", V)
        .TORVO_RT_METHOD(TestModule, Hover);
    // Comes after the last builder, so that the setup covers all three classes.
    rt::ImageSetupAll(image);
}

using Log = std::vector<std::string>;

// Owns the objects a test makes and leaves no current event system behind. Objects created through
// Make are destroyed at the end of the test, so raycasters and systems of one test do not reach
// into the next.
class EventSystemBase : public testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    void TearDown() override
    {
        // Goes from the newest to the oldest, so children made after their parent go first. The
        // equality test skips objects that the test has destroyed itself or that went down with
        // their parent.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (!TE::Object::op_Equality(*it, nullptr))
                TE::Object::DestroyImmediate(*it);
        EventSystem::set_current(nullptr);
    }
    TE::GameObject* Make(const char* name, TE::GameObject* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent->get_transform());
        return m_made.back();
    }
    Receiver* AddReceiver(TE::GameObject* obj, int32_t id)
    {
        auto* r = obj->AddComponent<Receiver>();
        r->id = id;
        return r;
    }
    // An event system on its own object, current.
    EventSystem* MakeSystem(const char* name = "EventSystem")
    {
        // Enabling a system makes it current only while no other one is, so the system is also set
        // explicitly.
        auto* system = Make(name)->AddComponent<EventSystem>();
        EventSystem::set_current(system);
        return system;
    }
    // Reaches the engine camera behind the script object, so that a test can set its depth
    // directly, NaN included.
    static ::Camera* Native(TE::Camera* camera)
    {
        return static_cast<::Camera*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(camera)));
    }
    rt::Frame m_frame;
    std::vector<TE::GameObject*> m_made;
};

// --- records ----------------------------------------------------------------------------------------

TEST_F(EventSystemBase, ANewPointerRecordHasItsDefaultsAndThePressTargetKeepsTheLastDistinctOne)
{
    // The cast gives the null argument the pointer type of the record's owner parameter. These
    // records have no event system, which is enough as long as no receiver asks for the owner.
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    EXPECT_EQ(record->pointerNumber, -1);
    EXPECT_TRUE(record->applyDragThreshold);
    EXPECT_FALSE(record->isDragging);
    ASSERT_NE(record->hoverPath, nullptr);
    EXPECT_EQ(record->hoverPath->get_Count(), 0);
    EXPECT_EQ(record->get_hoverCamera(), nullptr) << "no stored hit gives no camera, not an error";
    EXPECT_EQ(record->get_pressCamera(), nullptr);

    TE::GameObject* a = Make("A");
    TE::GameObject* b = Make("B");
    record->set_pressTarget(a);
    record->set_pressTarget(a);
    record->set_pressTarget(b);
    EXPECT_EQ(record->lastPressTarget, a) << "the repeated A does not overwrite the last press target";
    EXPECT_EQ(record->get_pressTarget(), b);

    EXPECT_FALSE(record->IsMoving());
    // The square of 1e-20 is about 1e-40, below the smallest normal float. A check against a small
    // tolerance would take this for standing still.
    record->frameDelta = TE::Vector2{0.0f, 1e-20f};
    EXPECT_TRUE(record->IsMoving()) << "any non-zero movement, however small";

    auto* move = rt::NewObject<MoveEventRecord>(static_cast<EventSystem*>(nullptr));
    EXPECT_EQ(move->get_direction(), NavDirection::None);
    EXPECT_EQ(move->get_axisVector().x, 0.0f);
    EXPECT_EQ(move->get_axisVector().y, 0.0f);
}

// The hit keeps its pointer after the object is destroyed, so both its validity and its text have
// to follow the object's state and not whether the pointer is null.
TEST_F(EventSystemBase, AHitWhoseObjectIsDestroyedIsInvalidWithAnEmptyText)
{
    TE::GameObject* target = Make("Target");
    auto* raycaster = Make("Raycaster")->AddComponent<TestRaycaster>();
    RaycastResult hit{};
    hit.m_GameObject = target;
    hit.raycaster = raycaster;
    EXPECT_TRUE(hit.IsValid());
    EXPECT_NE(rt::StringToUtf8(hit.ToString()), "");
    TE::Object::DestroyImmediate(target);
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ(rt::StringToUtf8(hit.ToString()), "");
    EXPECT_FALSE(RaycastResult{}.IsValid()) << "the empty result stands for no hit";
}

// The cameras of a record's hits come from their raycasters; a raycaster destroyed since the hit counts as
// none, so the record answers no camera instead of asking a destroyed component.
TEST_F(EventSystemBase, AHitWhoseRaycasterIsDestroyedGivesNoCamera)
{
    auto* camera = Make("Camera")->AddComponent<TE::Camera>();
    auto* raycaster = Make("Raycaster")->AddComponent<TestRaycaster>();
    raycaster->camera = camera;
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    record->currentHit.m_GameObject = Make("Target");
    record->currentHit.raycaster = raycaster;
    // The press hit is a copy that refers to the same raycaster, so destroying that one component
    // must empty both camera answers.
    record->pressHit = record->currentHit;
    EXPECT_EQ(record->get_hoverCamera(), camera);
    EXPECT_EQ(record->get_pressCamera(), camera);
    // The camera itself stays alive; losing the raycaster alone has to be enough for the answer to
    // become null.
    TE::Object::DestroyImmediate(raycaster);
    EXPECT_EQ(record->get_hoverCamera(), nullptr);
    EXPECT_EQ(record->get_pressCamera(), nullptr);
}

// --- dispatch ---------------------------------------------------------------------------------------

TEST_F(EventSystemBase, SendReachesEveryActiveEnabledReceiverOfTheObject)
{
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    auto* functor = EventDispatch::get_PointerEnterFunctor();
    // A null object is answered with false and raises no error.
    EXPECT_FALSE(EventDispatch::Send<IPointerEnterReceiver>(nullptr, record, functor));

    TE::GameObject* obj = Make("Obj");
    Receiver* first = AddReceiver(obj, 1);
    first->set_enabled(false);
    EXPECT_FALSE(EventDispatch::Send<IPointerEnterReceiver>(obj, record, functor))
        << "its only receiver is disabled";
    // From here two receivers are enabled and the first marks the record used. Both entries must
    // appear in component order, since the used flag is information for the sender and does not
    // end the delivery.
    first->set_enabled(true);
    first->marksUsed = true;
    AddReceiver(obj, 2);
    EXPECT_TRUE(EventDispatch::Send<IPointerEnterReceiver>(obj, record, functor));
    EXPECT_EQ(g_log, (Log{"1:enter", "2:enter"}))
        << "marking the record used does not stop the next receiver";
    EXPECT_TRUE(record->IsUsed());

    g_log.clear();
    // Both receivers are still enabled, but their object is inactive, so neither counts.
    obj->SetActive(false);
    EXPECT_FALSE(EventDispatch::Send<IPointerEnterReceiver>(obj, record, functor));
    EXPECT_TRUE(g_log.empty());
}

// Send reports whether the object had a receiver to deliver to, not whether the handling
// succeeded. It therefore answers true with a receiver that throws and even with a null functor.
TEST_F(EventSystemBase, AThrowingReceiverIsLoggedAndTheNextOneRuns)
{
    bindtest::ConsoleCapture console;
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    TE::GameObject* obj = Make("Obj");
    Receiver* thrower = AddReceiver(obj, 1);
    thrower->throws = true;
    AddReceiver(obj, 2);
    EXPECT_TRUE(
        EventDispatch::Send<IPointerEnterReceiver>(obj, record, EventDispatch::get_PointerEnterFunctor()));
    EXPECT_EQ(g_log, (Log{"1:enter", "2:enter"}));
    EXPECT_NE(console.Text().find("InvalidOperationException: receiver 1 fails"), std::string::npos)
        << console.Text();

    g_log.clear();
    EXPECT_TRUE(EventDispatch::Send<IPointerEnterReceiver>(obj, record, nullptr));
    EXPECT_TRUE(g_log.empty());
    const std::string text = console.Text();
    // There are two receivers, so the message has to appear twice. The second search starts one
    // character past the first match, as it would otherwise find the same text again.
    const size_t first = text.find("The event functor is null");
    ASSERT_NE(first, std::string::npos) << "a null functor fails for each receiver";
    EXPECT_NE(text.find("The event functor is null", first + 1), std::string::npos);
}

// The pointer enter kind takes a pointer record, and a base record is passed instead. The handler
// must not run, so g_log stays empty, while the answer is still true because a receiver was found.
TEST_F(EventSystemBase, ARecordOfTheWrongClassIsLoggedNamingBothClasses)
{
    bindtest::ConsoleCapture console;
    auto* plain = rt::NewObject<UIEventRecord>(static_cast<EventSystem*>(nullptr));
    TE::GameObject* obj = Make("Obj");
    AddReceiver(obj, 1);
    EXPECT_TRUE(
        EventDispatch::Send<IPointerEnterReceiver>(obj, plain, EventDispatch::get_PointerEnterFunctor()));
    EXPECT_TRUE(g_log.empty());
    EXPECT_NE(
        console.Text().find("guisystem.UIEventRecord passed to event expecting guisystem.PointerEventRecord"),
        std::string::npos)
        << console.Text();
}

// The second event up the same walk is delivered from the kept answer: it must fail, log and reach the
// receiver exactly as the first did, for each functor and record.
TEST_F(EventSystemBase, AKeptWalkUpDeliversAsTheFirstWalkDid)
{
    // One way of sending the press, with what must be delivered and logged for each of three equal
    // events.
    struct Case
    {
        const char* name;
        bool plainRecord; // a record of the base class, not the pointer record the kind takes
        bool throws;
        bool nullFunctor;
        Log delivered;
        const char* logged; // null: nothing
    };
    const Case cases[] = {
        {"a pointer record", false, false, false, {"1:press"}, nullptr},
        {"a throwing receiver", false, true, false, {"1:press"}, "InvalidOperationException: receiver 1 fails"},
        {"a record of the wrong class", true, false, false, {}, "passed to event expecting"},
        {"a null functor", false, false, true, {}, "The event functor is null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bindtest::ConsoleCapture console;
        // Each case builds a new pair of objects, so its first walk cannot be answered from what
        // an earlier case left behind.
        TE::GameObject* top = Make("Top");
        TE::GameObject* child = Make("Child", top);
        AddReceiver(top, 1)->throws = c.throws;
        UIEventRecord* record =
            c.plainRecord ? rt::NewObject<UIEventRecord>(static_cast<EventSystem*>(nullptr))
                          : rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
        EventFunctor<IPointerPressReceiver>* functor =
            c.nullFunctor ? nullptr : EventDispatch::get_PointerPressFunctor();
        // The console text keeps growing over the three events. The search for each event starts
        // just past the match of the one before, so every event has to add its own message and an
        // old one cannot count twice.
        size_t seen = 0;
        // Event 0 makes the walk, and events 1 and 2 can be answered from what it kept.
        for (int event = 0; event < 3; ++event)
        {
            g_log.clear();
            // The object holding the receiver is the answer in all four cases, also when nothing
            // could be delivered.
            EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(child, record, functor), top);
            EXPECT_EQ(g_log, c.delivered) << "event " << event;
            const std::string text = console.Text();
            if (c.logged == nullptr)
                EXPECT_EQ(text.find("Exception"), std::string::npos) << text;
            else
            {
                const size_t at = text.find(c.logged, seen);
                EXPECT_NE(at, std::string::npos) << "event " << event << ": " << text;
                // A missing message leaves the start where it was, so one failure does not throw
                // off the search for the next event.
                seen = at == std::string::npos ? seen : at + 1;
            }
        }
    }
}

// Builds a chain of four with receivers on the top (9) and on the grandparent (1). The walk from
// the child must end at the grandparent, and at the top once the grandparent's receiver no longer
// counts. FindReceiver has to agree with the walk each time.
TEST_F(EventSystemBase, TheWalkUpStopsAtTheFirstObjectWithAReceiver)
{
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    TE::GameObject* top = Make("Top");
    TE::GameObject* grand = Make("Grand", top);
    TE::GameObject* parent = Make("Parent", grand);
    TE::GameObject* child = Make("Child", parent);
    AddReceiver(top, 9);
    Receiver* held = AddReceiver(grand, 1);
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(child, record,
                                                                    EventDispatch::get_PointerPressFunctor()),
              grand);
    EXPECT_EQ(g_log, (Log{"1:press"})) << "nothing above the grandparent";
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(child), grand);

    // An object holding only a disabled receiver of the kind is passed over like one with none.
    g_log.clear();
    held->set_enabled(false);
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(child, record,
                                                                    EventDispatch::get_PointerPressFunctor()),
              top);
    EXPECT_EQ(g_log, (Log{"9:press"}));
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(child), top);
    held->set_enabled(true);

    // An inactive object with an enabled receiver is passed over too.
    g_log.clear();
    // This also makes the parent and the child inactive in the hierarchy. The walk still starts
    // from the child and climbs on to the top, which is active.
    grand->SetActive(false);
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(child, record,
                                                                    EventDispatch::get_PointerPressFunctor()),
              top);
    EXPECT_EQ(g_log, (Log{"9:press"}));
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(child), top);
    grand->SetActive(true);
    g_log.clear();
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(grand), grand) << "the object itself first";
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(nullptr), nullptr);
    // Receiver does not implement the click interface, so the whole chain is searched without a
    // match.
    EXPECT_EQ(EventDispatch::FindReceiver<IPointerClickReceiver>(child), nullptr);
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(nullptr, record,
                                                                    EventDispatch::get_PointerPressFunctor()),
              nullptr);
}

// A walk's answer is kept for the next event from the same object: each change of the hierarchy, of
// activation or of an enabled flag between two events is seen by the second, on the walk up and on
// one object alone.
TEST_F(EventSystemBase, AKeptWalkFollowsEveryChangeBetweenTwoEvents)
{
    // The chain from the top down to the child; the top holds receiver 9 and grand holds receiver
    // 1 before a change is made.
    struct Objects
    {
        TE::GameObject* top;
        TE::GameObject* grand;
        TE::GameObject* parent;
        TE::GameObject* child;
        Receiver* held; // on grand
    };
    // A change made between two events and what the second must show, for the walk up from the
    // child and for a send to grand alone. An empty sentToGrand also means that Send and
    // HasReceiver answer false.
    struct Case
    {
        const char* change;
        std::function<void(Objects&)> apply;
        const char* holder; // the walk's answer from the child after the change
        Log delivered;      // what the walk up delivered; then what a send to grand delivered
        Log sentToGrand;
    };
    // The cases cover an enabled flag, activation, added and destroyed components, and a new
    // parent. A kept answer that missed the change would show in the name of the holder or in the
    // log: after grand is made inactive, for example, a stale walk would still name Grand and not
    // Top.
    const Case cases[] = {
        {"nothing", [](Objects&) {}, "Grand", {"1:press"}, {"1:enter"}},
        {"grand's receiver disabled", [](Objects& o) { o.held->set_enabled(false); }, "Top", {"9:press"}, {}},
        {"grand made inactive", [](Objects& o) { o.grand->SetActive(false); }, "Top", {"9:press"}, {}},
        {"a receiver added to the parent",
         [this](Objects& o) { AddReceiver(o.parent, 3); },
         "Parent",
         {"3:press"},
         {"1:enter"}},
        {"a second receiver on grand",
         [this](Objects& o) { AddReceiver(o.grand, 2); },
         "Grand",
         {"1:press", "2:press"},
         {"1:enter", "2:enter"}},
        {"grand's receiver destroyed",
         [](Objects& o) { TE::Object::DestroyImmediate(o.held); },
         "Top",
         {"9:press"},
         {}},
        {"the parent moved under the top",
         [](Objects& o) { o.parent->get_transform()->SetParent(o.top->get_transform()); },
         "Top",
         {"9:press"},
         {"1:enter"}},
        {"a disabled receiver on the child enabled",
         [this](Objects& o)
         {
             // The receiver is disabled and looked up once before it is enabled, so the walk is
             // kept a second time, now with a disabled receiver on its path. Enabling it has to
             // undo that answer too.
             Receiver* r = AddReceiver(o.child, 4);
             r->set_enabled(false);
             EventDispatch::FindReceiver<IPointerPressReceiver>(o.child); // kept without it
             r->set_enabled(true);
         },
         "Child",
         {"4:press"},
         {"1:enter"}},
    };
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        Objects o{};
        o.top = Make("Top");
        o.grand = Make("Grand", o.top);
        o.parent = Make("Parent", o.grand);
        o.child = Make("Child", o.parent);
        AddReceiver(o.top, 9);
        o.held = AddReceiver(o.grand, 1);
        // Both answers kept before the change.
        EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(
                      o.child, record, EventDispatch::get_PointerPressFunctor()),
                  o.grand);
        // The walk alone would not fill the answer kept for grand as a single object, so a send of
        // the enter kind does that.
        EXPECT_TRUE(EventDispatch::Send<IPointerEnterReceiver>(o.grand, record,
                                                               EventDispatch::get_PointerEnterFunctor()));
        g_log.clear();
        c.apply(o);
        // Emptied again after the change, so that the comparison covers only the events sent from
        // here on.
        g_log.clear();
        TE::GameObject* holder = EventDispatch::SendUpHierarchy<IPointerPressReceiver>(
            o.child, record, EventDispatch::get_PointerPressFunctor());
        // An assertion that ends the test, because the next line reads the holder's name.
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(rt::StringToUtf8(holder->get_name()), c.holder);
        EXPECT_EQ(g_log, c.delivered);
        // The lookup without delivery must name the same object as the walk that delivered.
        EXPECT_EQ(EventDispatch::FindReceiver<IPointerPressReceiver>(o.child), holder);
        g_log.clear();
        EXPECT_EQ(EventDispatch::Send<IPointerEnterReceiver>(o.grand, record,
                                                             EventDispatch::get_PointerEnterFunctor()),
                  !c.sentToGrand.empty());
        EXPECT_EQ(g_log, c.sentToGrand);
        EXPECT_EQ(EventDispatch::HasReceiver<IPointerEnterReceiver>(o.grand), !c.sentToGrand.empty());
        g_log.clear();
        // Takes the whole chain with it before the next case; TearDown then skips these objects.
        TE::Object::DestroyImmediate(o.top);
    }
}

// A receiver that walks again from a deep object while the outer walk is on its holder: the outer walk
// still answers the object that took its event.
TEST_F(EventSystemBase, AReceiverThatWalksAgainLeavesTheOuterWalkAnsweringItsOwnObject)
{
    auto* record = rt::NewObject<PointerEventRecord>(static_cast<EventSystem*>(nullptr));
    TE::GameObject* root = Make("Root");
    TE::GameObject* holder = Make("Holder", root);
    TE::GameObject* start = Make("Start", holder);
    TE::GameObject* deepTop = Make("DeepTop");
    TE::GameObject* deep = deepTop;
    // Puts 40 objects under DeepTop, so the inner walk is far longer than the outer one from Start
    // to Holder. If the two shared working state, the inner walk would disturb what the outer one
    // still has to return.
    for (int32_t i = 0; i < 40; ++i)
        deep = Make("Deep", deep);
    AddReceiver(deepTop, 2);
    Receiver* outer = AddReceiver(holder, 1);
    // Only the outer receiver walks again. Receiver 2 has no walkFrom, so the nesting ends after
    // one level.
    outer->walkFrom = deep;
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerPressReceiver>(start, record,
                                                                    EventDispatch::get_PointerPressFunctor()),
              holder);
    // The log alone would not reveal a mixed-up answer, which is why the returned object is
    // checked first.
    EXPECT_EQ(g_log, (Log{"1:press", "2:press"}));
}

// --- raycaster registry -----------------------------------------------------------------------------

TEST_F(EventSystemBase, ARaycasterIsRegisteredOnceWhileEnabledInEnableOrder)
{
    auto* a = Make("A")->AddComponent<TestRaycaster>();
    auto* b = Make("B")->AddComponent<TestRaycaster>();
    // Fetched once and read again after each change, so it has to be the registry's own list and
    // not a copy.
    rt::List<Raycaster*>* all = RaycasterRegistry::All();
    auto indexOf = [&](Raycaster* r) { return all->IndexOf(r); };
    // Positions are compared with each other and not with fixed numbers, so other raycasters in
    // the registry would do no harm.
    ASSERT_GE(indexOf(a), 0);
    EXPECT_LT(indexOf(a), indexOf(b));
    a->set_enabled(false);
    EXPECT_EQ(indexOf(a), -1);
    a->set_enabled(true);
    EXPECT_GT(indexOf(a), indexOf(b)) << "enabled again: at the end";
    // The raycaster is already in the list from being enabled; adding it by hand must not make a
    // second entry.
    RaycasterRegistry::Add(a);
    int32_t copies = 0;
    for (Raycaster* r : *all)
        copies += r == a ? 1 : 0;
    EXPECT_EQ(copies, 1);
    // The test raycaster has no priorities set, so these are the base's values. The smallest
    // integer ranks such a raycaster below any that sets a higher priority.
    EXPECT_EQ(a->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a->get_legacyPriority(), 0);
}

// --- event system -----------------------------------------------------------------------------------

TEST_F(EventSystemBase, OnlyTheFirstEnabledSystemIsCurrent)
{
    auto* first = Make("First")->AddComponent<EventSystem>();
    // Enabled while the first is current, so it does not replace it.
    auto* second = Make("Second")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::get_current(), first);
    first->set_enabled(false);
    EXPECT_EQ(EventSystem::get_current(), nullptr) << "the second does not take over by itself";
    // Turning it off and on again runs the enabling step once more, and this time the current
    // place is free.
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_EQ(EventSystem::get_current(), second);
    EXPECT_EQ(second->get_pixelDragThreshold(), 5);
    EXPECT_TRUE(second->get_sendNavigationEvents());
    EXPECT_EQ(second->get_lastSelectedGameObject(), nullptr);
}

// The first module is supported and comes earlier in the list, but the second wants to run and is
// chosen. Update is called by hand, one call for one frame: the first call switches, the second
// processes.
TEST_F(EventSystemBase, TheModuleThatWantsToRunIsSwitchedToAndRunsFromTheNextFrame)
{
    EventSystem* system = MakeSystem();
    TE::GameObject* obj = system->get_gameObject();
    auto* first = obj->AddComponent<TestModule>();
    first->id = 1;
    first->supported = true;
    auto* second = obj->AddComponent<TestModule>();
    second->id = 2;
    second->supported = true;
    second->wants = true;
    // Modules on the system's object have joined its list on being added; without both of them the
    // steps below would prove nothing.
    ASSERT_EQ(system->modules->get_Count(), 2);
    system->Update();
    EXPECT_EQ(g_log, (Log{"2:activate"})) << "no processing in the frame of the switch";
    EXPECT_EQ(first->ticks, 1) << "every module ticks";
    g_log.clear();
    system->Update();
    EXPECT_EQ(g_log, (Log{"2:process"}));
    g_log.clear();
    // The wish is needed to become active, not to stay so. The first module is supported but does
    // not want to run either, so it does not take over.
    second->wants = false;
    system->Update();
    EXPECT_EQ(g_log, (Log{"2:process"})) << "nobody wants to run: the active one goes on";
    g_log.clear();
    // Disabling the system has to deactivate its running module too.
    system->set_enabled(false);
    EXPECT_EQ(g_log, (Log{"2:deactivate"}));
}

// The fallback when no module wants to run: the first in the list is passed over because it is
// unsupported, and the second becomes active. The switch again takes a frame of its own before
// processing starts.
TEST_F(EventSystemBase, WithoutAWishTheFirstSupportedModuleBecomesActive)
{
    EventSystem* system = MakeSystem();
    auto* unsupported = system->get_gameObject()->AddComponent<TestModule>();
    unsupported->id = 1;
    auto* plain = system->get_gameObject()->AddComponent<TestModule>();
    plain->id = 2;
    plain->supported = true;
    system->Update();
    EXPECT_EQ(g_log, (Log{"2:activate"}));
    g_log.clear();
    system->Update();
    EXPECT_EQ(g_log, (Log{"2:process"}));
    plain->set_enabled(false);
    EXPECT_EQ(system->modules->get_Count(), 1) << "a disabled module leaves the list";
}

// A handler tries to select C while the change from A to B is under way. The inner call is refused
// with one logged message and the outer one goes on, so the log shows 1:deselect and 2:select,
// with no entry from receiver 3.
TEST_F(EventSystemBase, SelectionSendsDeselectThenSelectAndRefusesAChangeFromInsideOne)
{
    objects_test::LogCapture log;
    EventSystem* system = MakeSystem();
    TE::GameObject* a = Make("A");
    TE::GameObject* b = Make("B");
    TE::GameObject* c = Make("C");
    Receiver* ra = AddReceiver(a, 1);
    AddReceiver(b, 2);
    AddReceiver(c, 3);
    system->ChangeSelection(a);
    EXPECT_EQ(g_log, (Log{"1:select"}));
    g_log.clear();
    system->ChangeSelection(a);
    EXPECT_TRUE(g_log.empty()) << "selecting the selected object sends nothing";
    // Set only after A has been selected, so that the inner call falls into the change to B.
    ra->selectDuringDeselect = c;
    system->ChangeSelection(b);
    EXPECT_EQ(g_log, (Log{"1:deselect", "2:select"}));
    EXPECT_EQ(system->get_SelectedObject(), b) << "the object of the outer call";
    EXPECT_EQ(log.Count("while already selecting an object"), 1u);
    // The changing flag must be cleared at the end even though a call was refused in between, or
    // later selections would be refused as well.
    EXPECT_FALSE(system->get_IsSelectionChanging());
}

// Two hits that differ in one respect or two, with the expected order. A negative sign puts hit A
// first and a positive one hit B.
struct HitCase
{
    const char* name;
    float depthA, depthB; // camera depths; NaN: no camera
    int32_t sortA, sortB;
    int32_t sortOrderA, sortOrderB;
    int32_t graphicDepthA, graphicDepthB;
    float distanceA, distanceB;
    bool sameRaycaster;
    int32_t expected; // sign of HitOrder(a, b)
};

// Each row leaves the earlier criteria equal, so the one it names has to decide. In the first row
// the depths are 0 and 1 and the result is positive: B, under the camera with the higher depth,
// comes first. The third row sets camera depth against sort order and shows which of them counts
// for more.
TEST_F(EventSystemBase, HitOrderTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float none = nan;
    const HitCase cases[] = {
        {"the later camera first", 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, false, 1},
        {"the later camera first, reversed", 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, false, -1},
        {"camera depth beats sort order", 1, 0, 0, 0, 0, 5, 0, 0, 1, 1, false, -1},
        {"no camera: higher sort priority first", none, none, 3, 1, 0, 0, 0, 0, 1, 1, false, -1},
        {"higher sort order first", none, none, 0, 0, 1, 2, 0, 0, 1, 1, true, 1},
        {"higher graphic depth first", none, none, 0, 0, 0, 0, 7, 2, 1, 1, true, -1},
        {"nearer first", none, none, 0, 0, 0, 0, 0, 0, 2, 1, true, 1},
        {"NaN distance first", none, none, 0, 0, 0, 0, 0, 0, 1, nan, true, 1},
        {"equal: appended first", none, none, 0, 0, 0, 0, 0, 0, 1, 1, true, -1},
    };
    auto* camA = Make("CamA")->AddComponent<TE::Camera>();
    auto* camB = Make("CamB")->AddComponent<TE::Camera>();
    auto* ra = Make("RA")->AddComponent<TestRaycaster>();
    auto* rb = Make("RB")->AddComponent<TestRaycaster>();
    // Makes the raycasters answer with the sort priorities of the row and not with the base's
    // defaults.
    ra->hasPriorities = rb->hasPriorities = true;
    for (const HitCase& c : cases)
    {
        // NaN in the table means that the raycaster has no camera. It is not passed on as a depth.
        ra->camera = std::isnan(c.depthA) ? nullptr : camA;
        rb->camera = std::isnan(c.depthB) ? nullptr : camB;
        if (!std::isnan(c.depthA))
            Native(camA)->SetDepth(c.depthA);
        if (!std::isnan(c.depthB))
            Native(camB)->SetDepth(c.depthB);
        ra->sortPriority = c.sortA;
        rb->sortPriority = c.sortB;
        RaycastResult a{};
        RaycastResult b{};
        a.raycaster = ra;
        // With one raycaster for both hits, camera and priorities cannot tell them apart, and the
        // comparison comes down to the values stored in the hits.
        b.raycaster = c.sameRaycaster ? ra : rb;
        a.sortOrder = c.sortOrderA;
        b.sortOrder = c.sortOrderB;
        a.graphicDepth = c.graphicDepthA;
        b.graphicDepth = c.graphicDepthB;
        a.hitDistance = c.distanceA;
        b.hitDistance = c.distanceB;
        // A counts as appended first, which decides the last row, where everything else is equal.
        a.hitIndex = 0;
        b.hitIndex = 1;
        const int32_t order = EventSystem::HitOrder(a, b);
        // Reduces the answer to -1, 0 or 1, because the sign is what matters: an order of 5
        // becomes 1 - 0 = 1.
        EXPECT_EQ((order > 0) - (order < 0), c.expected) << c.name;
    }
}

// A NaN camera depth makes the hit order no strict weak order (any two hits of different raycasters
// under such cameras each come before the other): the sort keeps every hit all the same.
TEST_F(EventSystemBase, HitsUnderANaNCameraDepthAreAllKeptBySorting)
{
    EventSystem* system = MakeSystem();
    auto* nanCamera = Make("NaNCam")->AddComponent<TE::Camera>();
    Native(nanCamera)->SetDepth(std::numeric_limits<float>::quiet_NaN());
    // Enough hits for a sort that trusts the comparison to go wrong. With an order like this
    // std::sort has undefined behaviour and could lose or repeat items.
    constexpr int32_t kCount = 100;
    for (int32_t i = 0; i < kCount; ++i)
    {
        auto* r = Make("R")->AddComponent<TestRaycaster>();
        r->camera = nanCamera;
        r->hitsToAdd = 1;
        // The distances run from 0 to 6 over and over, so the list holds many equal distances and
        // does not start out sorted.
        r->distance = static_cast<float>(i % 7);
    }
    auto* record = rt::NewObject<PointerEventRecord>(system);
    rt::List<RaycastResult>* hits = rt::NewList<RaycastResult>();
    system->CollectHits(record, hits);
    ASSERT_EQ(hits->get_Count(), kCount);
    std::vector<int32_t> seen(kCount, 0);
    for (const RaycastResult& h : *hits)
    {
        ASSERT_NE(h.raycaster, nullptr);
        // The raycasters add one hit each, numbered by the length of the list, so the indexes run
        // from 0 to 99 and identify the hits after sorting.
        ++seen[static_cast<size_t>(h.hitIndex)];
    }
    // Checking the length is not enough: a lost hit and a doubled one would cancel out. Each slot
    // has to be exactly 1.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount) << "every hit exactly once";
}

// Both hits of Near lie at distance 1, so their append index settles the order. Far is disabled
// before the hits are collected and adds none, which leaves two hits and not three.
TEST_F(EventSystemBase, HitsOfOneRaycasterComeNearestFirstThenInAppendOrder)
{
    EventSystem* system = MakeSystem();
    auto* near = Make("Near")->AddComponent<TestRaycaster>();
    near->hitsToAdd = 2;
    near->distance = 1;
    auto* far = Make("Far")->AddComponent<TestRaycaster>();
    far->hitsToAdd = 1;
    far->distance = 5;
    far->set_enabled(false);
    auto* record = rt::NewObject<PointerEventRecord>(system);
    rt::List<RaycastResult>* hits = rt::NewList<RaycastResult>();
    system->CollectHits(record, hits);
    ASSERT_EQ(hits->get_Count(), 2) << "a disabled raycaster is not asked";
    EXPECT_EQ(hits->get_Item(0).hitIndex, 0.0f);
    EXPECT_EQ(hits->get_Item(1).hitIndex, 1.0f);
}

// --- input module -----------------------------------------------------------------------------------

TEST(InputModuleSteps, DirectionOfTable)
{
    struct Case
    {
        float x, y, deadZone;
        NavDirection expected;
    };
    // The parts 0.5 and 0.5 are each below 0.6, but the length of about 0.71 is above it, so the
    // answer is a direction; with equal parts the vertical one is taken. At 0.3 and 0.3 the length
    // is about 0.42 and the answer is None. A zero vector with a dead zone of 0 is not inside the
    // zone and comes out as Down.
    const Case cases[] = {
        {0.5f, 0.5f, 0.6f, NavDirection::Up},    {0.3f, 0.3f, 0.6f, NavDirection::None},
        {-1.0f, 0.0f, 0.6f, NavDirection::Left}, {0.0f, -1.0f, 0.6f, NavDirection::Down},
        {0.0f, 0.0f, 0.0f, NavDirection::Down},  {1.0f, 0.2f, 0.6f, NavDirection::Right},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputModule::DirectionOf(c.x, c.y, c.deadZone), c.expected)
            << c.x << "," << c.y << "," << c.deadZone;
    // These calls leave out the dead zone and must give the same answers as the first two rows of
    // the table.
    EXPECT_EQ(InputModule::DirectionOf(0.5f, 0.5f), NavDirection::Up) << "the default dead zone is 0.6";
    EXPECT_EQ(InputModule::DirectionOf(0.3f, 0.3f), NavDirection::None);
}

// Covers the two lookups the hover and pointer steps build on. Objects in separate trees have no
// shared ancestor, and a null object on one side gives null as well.
TEST_F(EventSystemBase, SharedAncestorAndFirstValidHit)
{
    TE::GameObject* p = Make("P");
    TE::GameObject* c1 = Make("C1", p);
    TE::GameObject* c2 = Make("C2", p);
    TE::GameObject* other = Make("Other");
    EXPECT_EQ(InputModule::SharedAncestor(c1, c2), p);
    EXPECT_EQ(InputModule::SharedAncestor(p, c2), p) << "an object is its own ancestor";
    EXPECT_EQ(InputModule::SharedAncestor(c1, other), nullptr);
    EXPECT_EQ(InputModule::SharedAncestor(nullptr, c1), nullptr);

    rt::List<RaycastResult>* hits = rt::NewList<RaycastResult>();
    // An empty list gives an empty result, which can be read without a check beforehand.
    EXPECT_EQ(InputModule::FirstValidHit(hits).m_GameObject, nullptr);
    RaycastResult empty{};
    RaycastResult withObject{};
    withObject.m_GameObject = c2;
    withObject.hitIndex = 1;
    // The empty result is placed in front, so the search has to step over it. The hit behind it
    // has an object but no raycaster, and the object is enough to be picked here.
    hits->Add(empty);
    hits->Add(withObject);
    EXPECT_EQ(InputModule::FirstValidHit(hits).m_GameObject, c2);
}

// Follows one pointer from C1 to its sibling C2 and then away. P is the shared ancestor and stays
// hovered during the move, so just C1 gets an exit and C2 an enter.
TEST_F(EventSystemBase, HoverMovesSendExitAndEnterOnlyBelowTheSharedAncestor)
{
    EventSystem* system = MakeSystem();
    auto* module = system->get_gameObject()->AddComponent<TestModule>();
    // The module has found the system on its own object without being told.
    EXPECT_EQ(module->get_OwnerSystem(), system);
    TE::GameObject* p = Make("P");
    TE::GameObject* c1 = Make("C1", p);
    TE::GameObject* c2 = Make("C2", p);
    AddReceiver(p, 0);
    AddReceiver(c1, 1);
    AddReceiver(c2, 2);
    auto* record = rt::NewObject<PointerEventRecord>(system);
    module->Hover(record, c1);
    // Entering goes from the target upwards, so the child hears of it before its parent.
    EXPECT_EQ(g_log, (Log{"1:enter", "0:enter"}));
    g_log.clear();
    module->Hover(record, c2);
    EXPECT_EQ(g_log, (Log{"1:exit", "2:enter"})) << "P and above get nothing";
    // The move took C1 off the path and appended C2, while P kept its place at the front.
    ASSERT_EQ(record->hoverPath->get_Count(), 2);
    EXPECT_EQ(record->hoverPath->get_Item(0), p);
    EXPECT_EQ(record->hoverPath->get_Item(1), c2);
    g_log.clear();
    module->Hover(record, c2);
    EXPECT_TRUE(g_log.empty()) << "the same target again sends nothing";
    module->Hover(record, nullptr);
    // Leaving altogether follows the order of the stored path, P before C2, which is why the
    // parent's exit comes first here.
    EXPECT_EQ(g_log, (Log{"0:exit", "2:exit"}));
    EXPECT_EQ(record->hoverPath->get_Count(), 0);
    EXPECT_EQ(record->hoverTarget, nullptr);

    MoveEventRecord* move = module->MakeMoveRecord(-1.0f, 0.0f, 0.6f);
    // Marked used so that the next call has something to reset. The same record must come back
    // unused and with the direction of the new input: (-1, 0) was Left and (0, 1) is Up.
    move->MarkUsed();
    EXPECT_EQ(module->MakeMoveRecord(0.0f, 1.0f, 0.6f), move) << "one record, reused";
    EXPECT_FALSE(move->IsUsed());
    EXPECT_EQ(move->get_direction(), NavDirection::Up);
}
} // namespace guisystem_event_tests
