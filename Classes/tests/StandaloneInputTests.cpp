// The pointer input base and the standalone input module on the engine's input and time managers (a
// virtual clock): the press, click and drag machine of the mouse's buttons, the click streak, the
// hover, touches that begin and end in one frame, the move repeat and submit and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/player/bindings/TouchInput.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/Raycaster.h"
#include "engine/ui/guisystem/events/StandaloneInputModule.h"
#include "engine/ui/guisystem/events/TouchInputModule.h"
#include "engine/ui/guisystem/events/EventTrigger.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace guisystem_input_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

// Drives the event system frame by frame from mouse, touch and key states set by hand, and checks
// which events reach the listeners and in what order. Listeners append to the shared g_log, so a
// test changes the input state, runs a frame, then compares the log, clearing it between steps to
// look at one step alone. The base fixture puts its own input and time managers into the manager
// context for the length of a test and restores the previous ones afterwards. The touch fixture
// builds on it and also replaces the engine's answer to whether touch is supported.
std::vector<std::string> g_log;

// Receives every pointer, drag, scroll and navigation event and writes "<id>:<kind>" into g_log.
struct Listener : UIComponent
{
    int32_t id;
    // The log holds event kinds without numbers, so the streak of the most recent click is kept
    // here for the test to read after the frame.
    int32_t lastStreak;
    bool clearsDragThreshold;

    void Note(const char* kind) { g_log.push_back(std::to_string(id) + ":" + kind); }
    void HandlePointerEnter(PointerEventRecord*) { Note("enter"); }
    void HandlePointerExit(PointerEventRecord*) { Note("exit"); }
    void HandlePointerPress(PointerEventRecord*) { Note("press"); }
    void HandlePointerRelease(PointerEventRecord*) { Note("release"); }
    void HandlePointerClick(PointerEventRecord* r)
    {
        lastStreak = r->clickStreak;
        Note("click");
    }
    void HandleDragPrepare(PointerEventRecord* r)
    {
        if (clearsDragThreshold)
            r->applyDragThreshold = false;
        Note("prepare");
    }
    void HandleDragStart(PointerEventRecord*) { Note("dragstart"); }
    void HandleDrag(PointerEventRecord*) { Note("drag"); }
    void HandleDragEnd(PointerEventRecord*) { Note("dragend"); }
    void HandleDrop(PointerEventRecord*) { Note("drop"); }
    void HandleScroll(PointerEventRecord*) { Note("scroll"); }
    void HandleMove(MoveEventRecord*) { Note("move"); }
    void HandleSubmit(UIEventRecord*) { Note("submit"); }
    void HandleCancel(UIEventRecord*) { Note("cancel"); }
    void HandleSelect(UIEventRecord*) { Note("select"); }
    void HandleDeselect(UIEventRecord*) { Note("deselect"); }
};

// Only a click receiver.
struct ClickOnly : UIComponent
{
    void HandlePointerClick(PointerEventRecord*) { g_log.push_back("clickonly:click"); }
};

// A press and click receiver that takes no drags (a button).
struct PressClick : UIComponent
{
    void HandlePointerPress(PointerEventRecord*) { g_log.push_back("button:press"); }
    void HandlePointerClick(PointerEventRecord*) { g_log.push_back("button:click"); }
};

// Hits its own object while the pointer is inside its screen rectangle.
struct RectRaycaster : Raycaster
{
    // Edges are inclusive. Tests that set just x1 and y1 rely on the other two starting at zero:
    // 100 and 100 then give the square from 0 to 100.
    float x0, y0, x1, y1;
    // Decides between overlapping rectangles. A button with 1 inside a view left at 0 is the one
    // that takes the press.
    int32_t order;

    void Raycast(PointerEventRecord* record, rt::List<RaycastResult>* hits)
    {
        const TE::Vector2 p = record->pointerPosition;
        // Written as a negated inside test, so a NaN coordinate counts as a miss too.
        if (!(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1))
            return;
        RaycastResult r{};
        r.m_GameObject = get_gameObject();
        r.raycaster = this;
        r.sortOrder = order;
        r.screenPoint = p;
        // Read before the Add, so the first hit in the list gets 0 and the next one 1.
        r.hitIndex = static_cast<float>(hits->get_Count());
        hits->Add(r);
    }
    TE::Camera* get_hitCamera() { return nullptr; }
};

// Describes the test components to the runtime. The C++ structs derive from UIComponent or
// Raycaster alone, so the implements entries are what make a component a receiver of an event. A
// new handler needs both its interface and its method listed here.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemInputTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t VF = V | rt::MethodAttr::Final;
    using L = Listener;
    rt::ClassBuilder<L, UIComponent>(image, "GuiSystemTests", "Listener")
        .implements<IPointerEnterReceiver>()
        .implements<IPointerExitReceiver>()
        .implements<IPointerPressReceiver>()
        .implements<IPointerReleaseReceiver>()
        .implements<IPointerClickReceiver>()
        .implements<IDragPrepareReceiver>()
        .implements<IDragStartReceiver>()
        .implements<IDragReceiver>()
        .implements<IDragEndReceiver>()
        .implements<IDropReceiver>()
        .implements<IScrollReceiver>()
        .implements<IMoveReceiver>()
        .implements<ISubmitReceiver>()
        .implements<ICancelReceiver>()
        .implements<ISelectReceiver>()
        .implements<IDeselectReceiver>()
        .TORVO_RT_FIELD(L, id)
        .TORVO_RT_FIELD(L, lastStreak)
        .TORVO_RT_FIELD(L, clearsDragThreshold)
        .TORVO_RT_METHOD(L, HandlePointerEnter, VF)
        .TORVO_RT_METHOD(L, HandlePointerExit, VF)
        .TORVO_RT_METHOD(L, HandlePointerPress, VF)
        .TORVO_RT_METHOD(L, HandlePointerRelease, VF)
        .TORVO_RT_METHOD(L, HandlePointerClick, VF)
        .TORVO_RT_METHOD(L, HandleDragPrepare, VF)
        .TORVO_RT_METHOD(L, HandleDragStart, VF)
        .TORVO_RT_METHOD(L, HandleDrag, VF)
        .TORVO_RT_METHOD(L, HandleDragEnd, VF)
        .TORVO_RT_METHOD(L, HandleDrop, VF)
        .TORVO_RT_METHOD(L, HandleScroll, VF)
        .TORVO_RT_METHOD(L, HandleMove, VF)
        .TORVO_RT_METHOD(L, HandleSubmit, VF)
        .TORVO_RT_METHOD(L, HandleCancel, VF)
        .TORVO_RT_METHOD(L, HandleSelect, VF)
        .TORVO_RT_METHOD(L, HandleDeselect, VF);
    // The press interface is left out on purpose of the test that uses it: a press finds no press
    // receiver and has to fall back to the click receiver.
    rt::ClassBuilder<ClickOnly, UIComponent>(image, "GuiSystemTests", "ClickOnly")
        .implements<IPointerClickReceiver>()
        .TORVO_RT_METHOD(ClickOnly, HandlePointerClick, VF);
    // Has no drag interfaces, so a drag that begins on such an object looks for its target further
    // up the hierarchy.
    rt::ClassBuilder<PressClick, UIComponent>(image, "GuiSystemTests", "PressClick")
        .implements<IPointerPressReceiver>()
        .implements<IPointerClickReceiver>()
        .TORVO_RT_METHOD(PressClick, HandlePointerPress, VF)
        .TORVO_RT_METHOD(PressClick, HandlePointerClick, VF);
    using R = RectRaycaster;
    rt::ClassBuilder<R, Raycaster>(image, "GuiSystemTests", "RectRaycaster")
        .TORVO_RT_FIELD(R, x0)
        .TORVO_RT_FIELD(R, y0)
        .TORVO_RT_FIELD(R, x1)
        .TORVO_RT_FIELD(R, y1)
        .TORVO_RT_FIELD(R, order)
        .TORVO_RT_METHOD(R, Raycast, V)
        .TORVO_RT_METHOD(R, get_hitCamera, V);
    // Comes last, after the classes of the image have been described.
    rt::ImageSetupAll(image);
}

using Log = std::vector<std::string>;

// A clock the test moves.
struct StepClock : RealTimeClock
{
    // In seconds. It moves just where a test or a frame helper adds to it, so press gaps and
    // repeat times do not depend on how fast the machine runs.
    double now = 10.0;
    double GetTimeSinceStartup() override { return now; }
};

constexpr int32_t kMouseKey = 323; // the left button's key code; the right and middle follow

// Holds one event system with a standalone module, driven by managers that belong to the test. A
// test places targets with Target or Make, sets state with Mouse and Button, and calls Frame to
// have that state processed; setting state alone sends no events.
class StandaloneInput : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // The module reads the touch count every frame: the engine's touch bodies answer it, as in the
        // player (no view here, so no touches), whichever test of this program runs first.
        RegisterTouchBindings();
        m_input = CreateObjectOfClass<InputManager>();
        m_time = CreateObjectOfClass<TimeManager>();
        // The previous managers have to be read before the context entries are overwritten below,
        // because TearDown puts them back.
        m_oldInput = GetManagerFromContext(kInputManager);
        m_oldTime = GetManagerFromContext(kTimeManager);
        SetManagerPtrInContext(kInputManager, m_input);
        SetManagerPtrInContext(kTimeManager, m_time);
        // The clock goes in before the reset, so that time starts from the virtual clock.
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_system = Make("EventSystem")->AddComponent<EventSystem>();
        EventSystem::set_current(m_system);
        m_module = m_system->get_gameObject()->AddComponent<StandaloneInputModule>();
        // Lets the module become active without any input. Frame processes the mouse only for the
        // active module, so without this the mouse tests could see an empty log.
        m_module->set_forceModuleActive(true);
    }
    void TearDown() override
    {
        // Goes backwards because parents are made before their children: children are destroyed
        // first, and the event system's object, made first in SetUp, goes last. The comparison
        // with null skips objects a test has already destroyed itself, as ClickVariants does.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (!TE::Object::op_Equality(*it, nullptr))
                TE::Object::DestroyImmediate(*it);
        EventSystem::set_current(nullptr);
        // The context gets its previous managers back before the test's own are deleted, so it is
        // not left pointing at deleted instances.
        SetManagerPtrInContext(kInputManager, m_oldInput);
        SetManagerPtrInContext(kTimeManager, m_oldTime);
        ::Object::DeleteInstance(m_input);
        ::Object::DeleteInstance(m_time);
    }
    TE::GameObject* Make(const char* name, TE::GameObject* parent = nullptr)
    {
        // Objects are recorded here for TearDown, so a test need not destroy what it makes.
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent->get_transform());
        return m_made.back();
    }
    // An object hit inside the rectangle, with a listener of the id.
    Listener* Target(const char* name, float x0, float y0, float x1, float y1, int32_t id,
                     TE::GameObject* parent = nullptr)
    {
        TE::GameObject* obj = Make(name, parent);
        auto* raycaster = obj->AddComponent<RectRaycaster>();
        raycaster->x0 = x0;
        raycaster->y0 = y0;
        raycaster->x1 = x1;
        raycaster->y1 = y1;
        auto* listener = obj->AddComponent<Listener>();
        listener->id = id;
        return listener;
    }
    void Mouse(float x, float y)
    {
        m_input->m_MousePositionX = x;
        m_input->m_MousePositionY = y;
    }
    // Button 0 gives key 323 and button 1 gives 324. Setting down and then up before the same
    // frame lets that frame see both the press and the release, which the faked touch test relies
    // on.
    void Button(int32_t button, bool down) { m_input->SetKeyState(kMouseKey + button, down); }
    // One frame at the clock's time plus dt: the event system's update, then the mouse's processing
    // (the engine reports no mouse on this platform, so the frame's own processing skips it).
    void Frame(double dt = 1.0 / 60.0, bool mouse = true)
    {
        // The clock moves before the managers and the module run, so dt is the time that has
        // passed when this frame reads its input. A dt of 0.0 runs a frame at the same instant as
        // the one before.
        m_clock.now += dt;
        m_time->Update();
        try
        {
            m_system->Update();
            if (mouse && m_system->get_activeModule() == m_module)
                m_module->ProcessMouse(0);
        }
        catch (const rt::ManagedException& e)
        {
            // A managed exception becomes a test failure carrying its text, and the code after the
            // catch still runs, so the input frame is closed even then.
            ADD_FAILURE() << rt::ExceptionToStringUtf8(e.Get());
        }
        // Ends the down and up edges of this frame. Without it a key that is still held would
        // count as newly pressed in the next frame.
        m_input->InputEndFrame();
    }
    rt::Frame m_frame;
    // The time manager is given a pointer to this member. TearDown deletes that manager while the
    // fixture, and with it the clock, still exists.
    StepClock m_clock;
    InputManager* m_input = nullptr;
    TimeManager* m_time = nullptr;
    ::Object* m_oldInput = nullptr;
    ::Object* m_oldTime = nullptr;
    EventSystem* m_system = nullptr;
    StandaloneInputModule* m_module = nullptr;
    // In order of creation, which TearDown depends on.
    std::vector<TE::GameObject*> m_made;
};

TEST_F(StandaloneInput, TheModuleDefaultsToTheInputManagersAxesAndButtons)
{
    EXPECT_EQ(rt::StringToUtf8(m_module->get_horizontalAxis()), "Horizontal");
    EXPECT_EQ(rt::StringToUtf8(m_module->get_verticalAxis()), "Vertical");
    EXPECT_EQ(rt::StringToUtf8(m_module->get_submitButton()), "Submit");
    EXPECT_EQ(rt::StringToUtf8(m_module->get_cancelButton()), "Cancel");
    EXPECT_EQ(m_module->get_inputActionsPerSecond(), 10.0f);
    EXPECT_EQ(m_module->get_repeatDelay(), 0.5f);
    EXPECT_EQ(m_module->get_inputMode(), 0);
    // Writes the same flag that SetUp turned on through set_forceModuleActive, so clearing it here
    // shows up in the other accessor.
    m_module->set_allowActivationOnMobileDevice(false);
    EXPECT_FALSE(m_module->get_forceModuleActive());
}

TEST_F(StandaloneInput, APressAndReleaseOverTheTargetClicksOnceAfterEnteringIt)
{
    Listener* button = Target("Button", 100, 100, 300, 200, 1);
    Frame(); // activation frame
    g_log.clear();
    Mouse(200, 150);
    Frame();
    EXPECT_EQ(g_log, (Log{"1:enter"}));
    g_log.clear();
    Button(0, true);
    Frame();
    EXPECT_EQ(g_log, (Log{"1:press", "1:prepare"})) << "the listener also takes drags";
    PointerEventRecord* left = m_module->LastRecord(-1);
    // The left button's record has the id -1. The pointer stays valid for the checks after the
    // release, because the button keeps using the same record from frame to frame.
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->get_pressTarget(), button->get_gameObject());
    EXPECT_TRUE(m_system->IsPointerOverObject());
    g_log.clear();
    Button(0, false);
    Frame();
    EXPECT_EQ(g_log, (Log{"1:release", "1:click"}));
    // The release clears the press target and leaves the object in lastPressTarget.
    EXPECT_EQ(left->get_pressTarget(), nullptr);
    EXPECT_EQ(left->lastPressTarget, button->get_gameObject());
}

struct ClickVariant
{
    const char* name;
    int32_t button;         // mouse button pressed
    float releaseX;         // where it is released
    int32_t expectedClicks; // on the button's listener
};

TEST_F(StandaloneInput, ClickVariants)
{
    // The targets span x from 100 to 300, so a release at 200 is still over the object and one at
    // 500 is not. The listener does not look at the button, which is why the right button is
    // expected to click as well.
    const ClickVariant variants[] = {
        {"left inside", 0, 200, 1},
        {"right button (no right-click receivers of the button)", 1, 200, 1},
        {"released outside", 0, 500, 0},
    };
    for (const ClickVariant& v : variants)
    {
        g_log.clear();
        Listener* target = Target(v.name, 100, 100, 300, 200, 1);
        Mouse(200, 150);
        Frame();
        Button(v.button, true);
        Frame();
        Mouse(v.releaseX, 150);
        Button(v.button, false);
        Frame();
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "1:click"), v.expectedClicks) << v.name;
        // Each variant builds its own target at the same place. Removing the old one and moving
        // the pointer to 600, 600 for a frame lets the next variant start with nothing hovered.
        TE::Object::DestroyImmediate(target->get_gameObject());
        Mouse(600, 600);
        Frame();
    }
}

TEST_F(StandaloneInput, PressesOnOneObjectWithinTheStreakTimeCountUp)
{
    Listener* button = Target("Button", 0, 0, 100, 100, 1);
    Mouse(50, 50);
    Frame();
    // The gap is added before the press and both frames have a dt of zero, so press and release
    // share one instant and the gap is exactly the time from press to press. With presses at T, T
    // + 0.25 and T + 0.60 the last gap is 0.35, too long to continue the streak, although the one
    // before it was short enough.
    auto click = [&](double gap)
    {
        m_clock.now += gap;
        Button(0, true);
        Frame(0.0);
        Button(0, false);
        Frame(0.0);
        return button->lastStreak;
    };
    EXPECT_EQ(click(0.0), 1);
    EXPECT_EQ(click(0.25), 2) << "0.25 s after the last press";
    EXPECT_EQ(click(0.35), 1) << "0.35 s after the last press";
}

TEST_F(StandaloneInput, APressWithoutAPressReceiverMakesTheClickReceiverThePressTarget)
{
    TE::GameObject* obj = Make("ClickOnly");
    auto* raycaster = obj->AddComponent<RectRaycaster>();
    raycaster->x1 = raycaster->y1 = 100;
    obj->AddComponent<ClickOnly>();
    Mouse(10, 10);
    Frame();
    Button(0, true);
    Frame();
    EXPECT_EQ(m_module->LastRecord(-1)->get_pressTarget(), obj);
    Button(0, false);
    Frame();
    // The log was not cleared after the hover frame. The object receives clicks alone, so entering
    // and pressing it leave no entries.
    EXPECT_EQ(g_log, (Log{"clickonly:click"}));
}

TEST_F(StandaloneInput, ADragBeyondTheThresholdStartsOnTheDragTargetAndEndsThePressWithoutAClick)
{
    Listener* view = Target("View", 0, 0, 400, 400, 1);
    Mouse(100, 100);
    Frame();
    Button(0, true);
    Frame();
    EXPECT_EQ(g_log, (Log{"1:enter", "1:press", "1:prepare"}));
    g_log.clear();
    Mouse(103, 103); // 4.2 px: below the threshold of 5
    Frame();
    EXPECT_TRUE(g_log.empty());
    // The distance counts from the press at 100, 100 and not from the last position. The step from
    // 103, 103 is again about 4.2 px, but the 6 px from the press give 36 against 25 and start the
    // drag.
    Mouse(106, 100); // 6 px from the press
    Frame();
    EXPECT_EQ(g_log, (Log{"1:dragstart", "1:drag"}));
    g_log.clear();
    Button(0, false);
    Frame();
    // No drop is logged although the listener receives drops: a release that ends in a click on
    // the press target does not send one. The end of the drag comes after the click.
    EXPECT_EQ(g_log, (Log{"1:release", "1:click", "1:dragend"}))
        << "the press and drag target are one object: its click still comes";
    (void)view;
}

TEST_F(StandaloneInput, DraggingFromAButtonInsideADragReceiverEndsTheButtonsPress)
{
    Listener* view = Target("View", 0, 0, 400, 400, 1);
    TE::GameObject* buttonObj = Make("Button", view->get_gameObject());
    auto* raycaster = buttonObj->AddComponent<RectRaycaster>();
    raycaster->x0 = raycaster->y0 = 50;
    raycaster->x1 = raycaster->y1 = 150;
    // Both rectangles contain the point 100, 100. The higher order puts the button in front of the
    // view, which stays at 0.
    raycaster->order = 1;
    buttonObj->AddComponent<PressClick>();
    // The button takes presses and clicks only; drags go to the view above it.
    Mouse(100, 100);
    Frame();
    Button(0, true);
    Frame();
    // One press gives two different targets: the button takes the press, and its parent, the
    // nearest object that receives drags, becomes the drag target.
    PointerEventRecord* left = m_module->LastRecord(-1);
    EXPECT_EQ(left->get_pressTarget(), buttonObj);
    EXPECT_EQ(left->dragTarget, view->get_gameObject());
    g_log.clear();
    Mouse(106, 100);
    Frame();
    EXPECT_EQ(left->get_pressTarget(), nullptr) << "a drag start on another object ends the press";
    Button(0, false);
    Frame();
    // The view logs its own drag events in these frames, so the test counts the button's clicks
    // instead of comparing the whole log.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "button:click"), 0);
}

TEST_F(StandaloneInput, DragStartsFollowTheThresholdRule)
{
    const TE::Vector2 press{0, 0};
    // Squares are compared and the limit itself counts: 9 + 16 = 25 meets 5 * 5, while 9 + 9 = 18
    // in the next check does not. With the threshold switched off, as in the last check, a move of
    // one pixel is enough.
    EXPECT_TRUE(PointerInputBase::DragShouldStart(press, TE::Vector2{3, 4}, 5.0f, true)) << "25 = 25";
    EXPECT_FALSE(PointerInputBase::DragShouldStart(press, TE::Vector2{3, 3}, 5.0f, true));
    EXPECT_TRUE(PointerInputBase::DragShouldStart(press, TE::Vector2{1, 0}, 5.0f, false));
}

// A touch that begins and ends in one frame presses, releases, clicks and leaves in that frame, and its
// record is dropped: nothing stays hovered. (The steps of one touch of ProcessTouches; the script touch
// calls read the touches the shell publishes, which this program does not start.)
TEST_F(StandaloneInput, ATouchBegunAndEndedInOneFrameClicksExitsAndIsDropped)
{
    Target("Button", 100, 100, 300, 200, 1);
    // Runs one frame first, so the event system is up before the touch steps are called by hand,
    // and its log is thrown away.
    Frame();
    g_log.clear();
    TE::Touch touch{};
    touch.m_FingerId = 7;
    touch.m_Position = TE::Vector2{200, 150};
    touch.m_Phase = TE::TouchPhase::Ended;
    bool pressed = false;
    bool released = false;
    // Finger 7 has not been seen before, which sets pressed, and its phase is Ended, which sets
    // released. Both flags come out of the one call.
    PointerEventRecord* record = m_module->TouchFrame(touch, &pressed, &released);
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(released);
    m_module->TouchPress(record, pressed, released);
    // Dropping is the last step because TouchPress still works on the record. The record is out of
    // the module's table afterwards, but the local pointer can still be read to check its hover
    // target.
    m_module->DropRecord(record);
    EXPECT_EQ(g_log, (Log{"1:enter", "1:press", "1:prepare", "1:release", "1:click", "1:exit"}));
    EXPECT_EQ(record->hoverTarget, nullptr);
    EXPECT_EQ(m_module->LastRecord(7), nullptr) << "the record is dropped";
    EXPECT_FALSE(m_module->IsPointerOverObject(7));
}

// The engine's update pass sends "Update" to the event system, which runs its module: the submit key
// reaches the selected object in the frame of the key, through the player loop's behaviour pass.
TEST_F(StandaloneInput, TheEnginesUpdatePassRunsTheEventSystem)
{
    // The rectangle lies far from the pointer, so what the listener logs comes from its being
    // selected and not from hovering. The keyboard tests below place their targets the same way.
    Listener* selected = Target("Selected", 1000, 1000, 1001, 1001, 1);
    bindtest::RunFrame(); // the module becomes active
    m_system->ChangeSelection(selected->get_gameObject());
    g_log.clear();
    m_input->SetKeyState(StringToKey("return"), true);
    bindtest::RunFrame();
    EXPECT_EQ(g_log, (Log{"1:submit"}));
    // The return key is still held at this point. Closing the input frame by hand ends its down
    // edge, so the next pass must not submit a second time.
    m_input->InputEndFrame();
    g_log.clear();
    bindtest::RunFrame();
    EXPECT_TRUE(g_log.empty()) << "the key went down once";
    m_input->SetKeyState(StringToKey("return"), false);
}

TEST_F(StandaloneInput, AFingerSeenForTheFirstTimeIsPressedWhateverItsPhase)
{
    TE::Touch touch{};
    touch.m_FingerId = 3;
    touch.m_Position = TE::Vector2{5, 6};
    touch.m_Phase = TE::TouchPhase::Moved;
    bool pressed = false;
    bool released = false;
    m_system->Update(); // binds the module's records to the event system
    PointerEventRecord* record = m_module->TouchFrame(touch, &pressed, &released);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(released);
    EXPECT_EQ(record->frameDelta.x, 0.0f);
    EXPECT_EQ(record->frameDelta.y, 0.0f);
    // From 5, 6 to 8, 10 is a delta of 3, 4. At first sight there was no earlier position to
    // measure from, hence the zero delta above.
    touch.m_Position = TE::Vector2{8, 10};
    record = m_module->TouchFrame(touch, &pressed, &released);
    EXPECT_FALSE(pressed);
    EXPECT_EQ(record->frameDelta.x, 3.0f);
    EXPECT_EQ(record->frameDelta.y, 4.0f);
}

TEST_F(StandaloneInput, ClearingThePointersExitsEveryHoverAndTheSelection)
{
    Listener* button = Target("Button", 0, 0, 100, 100, 1);
    Mouse(50, 50);
    Frame();
    m_system->ChangeSelection(button->get_gameObject());
    g_log.clear();
    // Disabling the event system is what clears the pointers: the hovered object is left first,
    // then the selection is dropped. The records go as well, so the lookup of -1 that worked
    // during the hover gives null.
    m_system->set_enabled(false);
    EXPECT_EQ(g_log, (Log{"1:exit", "1:deselect"}));
    EXPECT_FALSE(m_module->IsPointerOverObject(-1));
    EXPECT_EQ(m_module->LastRecord(-1), nullptr);
}

TEST_F(StandaloneInput, AHeldDirectionMovesAtOnceThenAfterTheDelayThenAtTheRepeatRate)
{
    Listener* selected = Target("Selected", 1000, 1000, 1001, 1001, 1);
    Frame();
    m_system->ChangeSelection(selected->get_gameObject());
    g_log.clear();
    const int32_t right = StringToKey("right");
    // An unknown key name would give zero, and the test would then hold down the wrong key and log
    // no moves.
    ASSERT_NE(right, 0);
    std::vector<double> moves;
    double t = 0.0;
    m_input->SetKeyState(right, true);
    // The 81 frames cover 0.00 to 0.80 s in steps of 0.01. The press moves at 0.00; 0.50 is not
    // yet past the delay, so the next move falls at 0.51, and ten per second then gives 0.61 and
    // 0.71. That makes the four moves needed below, and a much shorter loop would miss the last
    // one.
    for (int32_t i = 0; i <= 80; ++i)
    {
        // Frame does not call this itself, so tests that steer the module by keys run it first.
        m_input->ProcessInput();
        // The first frame has no time step, so t starts at the moment of the press. The mouse is
        // left out because the keys alone are under test.
        Frame(i == 0 ? 0.0 : 0.01, false);
        for (const std::string& e : g_log)
            if (e == "1:move")
                moves.push_back(t);
        g_log.clear();
        t += 0.01;
    }
    m_input->SetKeyState(right, false);
    // An assertion rather than an expectation, since the checks below index up to moves[3].
    ASSERT_GE(moves.size(), 4u);
    EXPECT_NEAR(moves[0], 0.0, 1e-6) << "at the press";
    EXPECT_NEAR(moves[1], 0.51, 0.011) << "strictly after 0.5 s";
    EXPECT_NEAR(moves[2] - moves[1], 0.1, 0.011);
    EXPECT_NEAR(moves[3] - moves[2], 0.1, 0.011);
}

TEST_F(StandaloneInput, SubmitComesBeforeCancelInOneFrame)
{
    Listener* selected = Target("Selected", 1000, 1000, 1001, 1001, 1);
    Frame();
    m_system->ChangeSelection(selected->get_gameObject());
    g_log.clear();
    // Both keys go down before the same frame, so the logged order comes from the module and not
    // from the order of the presses.
    m_input->SetKeyState(StringToKey("return"), true);
    m_input->SetKeyState(StringToKey("escape"), true);
    m_input->ProcessInput();
    Frame(1.0 / 60.0, false);
    EXPECT_EQ(g_log, (Log{"1:submit", "1:cancel"}));
    m_input->SetKeyState(StringToKey("return"), false);
    m_input->SetKeyState(StringToKey("escape"), false);
}

// Names the input manager does not define read as nothing: the module still runs its frame.
TEST_F(StandaloneInput, UnknownAxisNamesReadAsNothingAndTheFrameRuns)
{
    m_module->set_horizontalAxis(rt::StringNew("No Such Axis"));
    m_module->set_submitButton(rt::StringNew("No Such Button"));
    Target("Button", 0, 0, 100, 100, 1);
    Mouse(50, 50);
    Frame();
    Frame();
    // Two frames at the same position give one enter, because the pointer has not left the object
    // in between.
    EXPECT_EQ(g_log, (Log{"1:enter"}));
}

TEST_F(StandaloneInput, TheWheelScrollsTheReceiverUnderThePointer)
{
    Target("View", 0, 0, 100, 100, 1);
    Mouse(50, 50);
    Frame();
    g_log.clear();
    // The scroll delta is written straight into the manager, as Mouse does with the position, and
    // the next frame picks it up.
    m_input->m_MouseScrollDeltaY = 1.0f;
    Frame();
    EXPECT_EQ(g_log, (Log{"1:scroll"}));
}

namespace
{
// Read by the body registered in TouchInput::SetUp. TearDown sets it back to true so that a test
// that turned it off does not affect the next one.
bool g_touchSupported = true;
bool TouchSupportedForTest()
{
    return g_touchSupported;
}
} // namespace

// The touch module on the standalone fixture's event system, its frames run by hand. The player always
// reports touch support; the tests answer the engine's question themselves to reach the faked touch.
class TouchInput : public StandaloneInput
{
protected:
    void SetUp() override
    {
        StandaloneInput::SetUp();
        TE::icall::Register<TE::icall::Id::Input_get_touchSupported>(&TouchSupportedForTest);
        ForgetTouchSupportBody();
        // Shares the event system's object with the standalone module.
        m_touch = m_system->get_gameObject()->AddComponent<TouchInputModule>();
    }
    void TearDown() override
    {
        g_touchSupported = true;
        // Registers the engine's bindings again in place of the test body. The slot must then be
        // emptied once more, or later tests would keep calling the body that reads
        // g_touchSupported.
        RegisterInputTimeBindings();
        ForgetTouchSupportBody();
        // Runs last, because it destroys the object that holds the touch module and deletes the
        // managers.
        StandaloneInput::TearDown();
    }
    // A call keeps the body it first resolved: the slot is emptied so the next call finds the new one.
    static void ForgetTouchSupportBody()
    {
        TE::icall::g_slots[static_cast<int>(TE::icall::Id::Input_get_touchSupported)].store(nullptr);
    }
    void TouchFrame()
    {
        // Steps the touch module directly and leaves out the event system's update, so the
        // standalone module on the same object does not run and adds nothing to the log. Tick
        // comes before ProcessFrame because it takes in the current mouse position.
        m_clock.now += 1.0 / 60.0;
        m_time->Update();
        m_touch->Tick();
        m_touch->ProcessFrame();
        m_input->InputEndFrame();
    }
    TouchInputModule* m_touch = nullptr;
};

TEST_F(TouchInput, ActivationFollowsTheMouseWhenFakingAndTouchesOtherwise)
{
    g_touchSupported = false;
    EXPECT_TRUE(TouchInputModule::UsesFakeTouch());
    EXPECT_FALSE(m_touch->IsSupported());
    // Movement is judged between the positions of the last two ticks. Two ticks with the mouse at
    // rest make them equal; the tick after Mouse(10, 10) sets them apart, and one more makes them
    // equal again, so that the press below is the sole reason to activate.
    m_touch->Tick();
    m_touch->Tick();
    EXPECT_FALSE(m_touch->WantsActivation()) << "no movement, no press";
    Mouse(10, 10);
    m_touch->Tick();
    EXPECT_TRUE(m_touch->WantsActivation()) << "the mouse moved";
    m_touch->Tick();
    Button(0, true);
    EXPECT_TRUE(m_touch->WantsActivation()) << "a press without movement";
    Button(0, false);
    // Ends the press before the second half, which changes the touch support answer.
    m_input->InputEndFrame();

    g_touchSupported = true;
    EXPECT_TRUE(m_touch->IsSupported());
    Mouse(50, 50);
    // The mouse has moved since the last tick, which was enough to activate while touch was faked
    // and is not enough now.
    m_touch->Tick();
    EXPECT_FALSE(m_touch->WantsActivation()) << "with touch support only touches count";
    m_touch->set_forceModuleActive(true);
    EXPECT_TRUE(m_touch->WantsActivation());
    EXPECT_TRUE(m_touch->get_allowActivationOnStandalone()) << "the older accessor reads the same flag";
}

TEST_F(TouchInput, AFakedTouchPressesClicksAndExitsAndHoversOnlyWhileHeld)
{
    g_touchSupported = false;
    Target("Button", 100, 100, 300, 200, 1);
    Mouse(200, 150);
    TouchFrame();
    Mouse(210, 150);
    TouchFrame();
    EXPECT_EQ(g_log, Log{}) << "moving without the button enters nothing";

    // Down and up are both set before one frame, so that frame sees a whole tap.
    Button(0, true);
    Button(0, false);
    TouchFrame();
    // The engine counts a button that went down this frame as held, so the faked pointer then moves
    // over the button again.
    ASSERT_GE(g_log.size(), 6u);
    EXPECT_EQ(Log(g_log.begin(), g_log.begin() + 6),
              (Log{"1:enter", "1:press", "1:prepare", "1:release", "1:click", "1:exit"}))
        << "a press and release in one frame";
    g_log.clear();
    Mouse(220, 150);
    TouchFrame();
    Mouse(230, 150);
    TouchFrame();
    EXPECT_EQ(g_log, Log{}) << "released: the moves send nothing";
    EXPECT_NE(m_touch->LastRecord(PointerInputBase::kLeftPointer), nullptr) << "the left record stays";
    EXPECT_NE(rt::StringToUtf8(m_touch->ToString()).find(TouchInputModule::kFakedLine), std::string::npos);
}

namespace
{
// The callbacks are plain functions without state of their own, so GrowingCallback reaches the
// trigger through this pointer. It is set for the length of one test.
EventTrigger* g_trigger = nullptr;
void FirstClickCallback(UIEventRecord*)
{
    g_log.push_back("trigger:first");
}
void SecondClickCallback(UIEventRecord*)
{
    g_log.push_back("trigger:second");
}
// An entry of the kind whose callback list holds the function, or nothing.
template <void (*F)(UIEventRecord*) = nullptr> TriggerEntry* Entry(TriggerEventKind kind)
{
    auto* entry = rt::NewObject<TriggerEntry>();
    entry->eventKind = kind;
    // Without a function the entry keeps its callback list, with no listener in it. That is a
    // different case from an entry whose list is null.
    if constexpr (F != nullptr)
        entry->callback->AddListener(rt::NewDelegate<TE::EngineActionOf<UIEventRecord*>, F>());
    return entry;
}
// Adds a click entry of its own while the click is delivered.
void GrowingCallback(UIEventRecord*)
{
    g_log.push_back("trigger:grows");
    // Lengthens the list while the trigger is going through it. The new entry is also for clicks,
    // so it would show up as a second "trigger:first" if it were fired in the same delivery.
    g_trigger->get_triggers()->Add(Entry<&FirstClickCallback>(TriggerEventKind::PointerClick));
}
} // namespace

TEST_F(StandaloneInput, AnEventTriggerFiresEveryEntryOfTheKindInOrder)
{
    TE::GameObject* obj = Make("Trigger");
    auto* raycaster = obj->AddComponent<RectRaycaster>();
    raycaster->x0 = 100;
    raycaster->y0 = 100;
    raycaster->x1 = 300;
    raycaster->y1 = 200;
    g_trigger = obj->AddComponent<EventTrigger>();
    EXPECT_NE(g_trigger->get_triggers(), nullptr) << "the list is made on first read";
    EXPECT_EQ(rt::NewObject<TriggerEntry>()->eventKind, TriggerEventKind::PointerClick);
    EXPECT_EQ(static_cast<int32_t>(TriggerEventKind::PointerClick), 4);

    rt::List<TriggerEntry*>* entries = g_trigger->get_triggers();
    entries->Add(Entry<&FirstClickCallback>(TriggerEventKind::PointerClick));
    // Fires when the pointer comes in, not on the click. Its log entry is gone by then, since the
    // log is cleared before the release.
    entries->Add(Entry<&SecondClickCallback>(TriggerEventKind::PointerEnter));
    TriggerEntry* skipped = Entry(TriggerEventKind::PointerClick);
    skipped->callback = nullptr;
    entries->Add(skipped);
    entries->Add(Entry(TriggerEventKind::PointerClick)); // an empty callback list
    entries->Add(nullptr);                               // a script's null entry is passed over
    entries->Add(Entry<&SecondClickCallback>(TriggerEventKind::PointerClick));
    entries->Add(Entry<&GrowingCallback>(TriggerEventKind::PointerClick));

    Frame();
    Mouse(200, 150);
    Frame();
    Button(0, true);
    Frame();
    PointerEventRecord* left = m_module->LastRecord(-1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->get_pressTarget(), obj) << "a trigger without a press entry still takes the press";
    g_log.clear();
    Button(0, false);
    Frame();
    EXPECT_EQ(g_log, (Log{"trigger:first", "trigger:second", "trigger:grows"}))
        << "the entry added while firing waits for the next delivery";
    // Seven entries were added above, counting the null one, and GrowingCallback added the eighth.
    EXPECT_EQ(entries->get_Count(), 8);
    // TearDown destroys the trigger's object, so the global must not keep pointing at it.
    g_trigger = nullptr;
}
} // namespace guisystem_input_tests
