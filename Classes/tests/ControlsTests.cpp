// The selectable controls on the engine: a button on an overlay canvas clicked with the mouse through
// the event system, the standalone module and the graphic raycaster, with its visual states on the
// canvas renderer; the click variants; the selectable's state machine and its neighbour search; the
// navigation record; the button's submit flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/player/bindings/TouchInput.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/controls/Button.h"
#include "engine/ui/guisystem/controls/Dropdown.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/ui/guisystem/controls/Slider.h"
#include "engine/ui/guisystem/controls/Toggle.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/events/StandaloneInputModule.h"
#include "engine/ui/guisystem/tests/FrameClock.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "engine/ui/guisystem/tests/OverlayCanvasFixture.h"
#include "platform/runtime/Delegate.h"

namespace guisystem_control_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

// Shared by the listeners of toggles, sliders and dropdowns, so the order of its entries is the
// order in which the notices arrived across controls. SetUp empties it; tests clear it again
// midway to look at the events of one step alone.
std::vector<std::string> g_log;

// Counts the events of the controls it listens to (toggles and sliders write "<id>:<value>" into
// g_log); may turn a button off on its click.
struct ControlListener : TE::MonoBehaviour
{
    // The fields have no initial values in the code. Tests read clicks without setting it first,
    // so they count on a newly added component starting with zeroed fields and a null
    // disableOnClick.
    int32_t clicks;
    int32_t id;
    Button* disableOnClick;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The count goes up before the button is turned off, so the click that disables the button is
    // itself counted. The button changes in the middle of its own event, which lets a test see
    // what the button does after its listeners return.
    void OnClick()
    {
        ++clicks;
        if (disableOnClick != nullptr)
            disableOnClick->set_interactable(false);
    }
    void OnToggle(bool on) { g_log.push_back(std::to_string(id) + ":" + (on ? "on" : "off")); }
    // std::to_string writes a float with six decimals, so a slider with id 9 moved to 4 logs
    // "9:4.000000". Expected strings must be spelled that way.
    void OnSlide(float value) { g_log.push_back(std::to_string(id) + ":" + std::to_string(value)); }
    // Carries no id, because the dropdown tests listen through the one shared listener.
    void OnPick(int32_t value) { g_log.push_back("pick:" + std::to_string(value)); }
};

// Describes ControlListener to the script runtime under its assembly and namespace names. A field
// or handler added to the struct needs its own line in the chain to be known there, and the image
// is set up last, once the class has been described.
void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemControlTests.dll");
    using L = ControlListener;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, "GuiSystemTests", "ControlListener")
        .TORVO_RT_FIELD(L, clicks)
        .TORVO_RT_FIELD(L, id)
        .TORVO_RT_FIELD(L, disableOnClick)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, OnClick)
        .TORVO_RT_METHOD(L, OnToggle)
        .TORVO_RT_METHOD(L, OnSlide)
        .TORVO_RT_METHOD(L, OnPick);
    rt::ImageSetupAll(image);
}

constexpr int32_t kMouseKey = 323; // the left button's key code; the right and middle follow

// Turns a colour channel of 0 to 255 into the 0 to 1 range that the renderer reports: Byte(245) is
// about 0.961 and Byte(128) about 0.502.
float Byte(int32_t b)
{
    return static_cast<float>(b) / 255.0f;
}

// Fixture that drives controls through simulated input. A test writes the mouse or a key into its
// own input manager, calls Frame to let the engine react, then reads the control's state, its
// shown colour or what the listeners recorded. Input written between two frames has no effect
// until the next Frame.
class Controls : public guisystem_tests::OverlayCanvasTest
{
protected:
    void SetUp() override
    {
        g_log.clear();
        OverlayCanvasTest::SetUp();
        RegisterTouchBindings();
        // The tests need an input manager they can write to directly, so a new one takes the place
        // of the one in the context. The old one is kept so that TearDown can put it back.
        m_input = CreateObjectOfClass<InputManager>();
        m_oldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kInputManager, m_input);

        m_system = Script(MakeObject("EventSystem", nullptr))->AddComponent<EventSystem>();
        EventSystem::set_current(m_system);
        m_module = m_system->get_gameObject()->AddComponent<StandaloneInputModule>();
        // Frame feeds the mouse to this module only while it is the active one. Forcing it makes
        // the event system pick it during the first frame although the platform reports no mouse.
        m_module->set_forceModuleActive(true);

        m_listener = Script(MakeObject("Listener", nullptr))->AddComponent<ControlListener>();
    }
    void TearDown() override
    {
        // The base tears its objects down while the test's input manager is still in the context.
        // The old manager then goes back before the test's own is deleted, so the context never
        // points at a deleted object.
        OverlayCanvasTest::TearDown();
        EventSystem::set_current(nullptr);
        SetManagerPtrInContext(kInputManager, m_oldInput);
        ::Object::DeleteInstance(m_input);
    }
    // A control with a raw image as its look, its bottom-left corner at (x, y) of the screen.
    template <class C> C* MakeControl(const char* name, float x, float y, float w, float h, ::GameObject* parent = nullptr)
    {
        // The image is made first and the control joins it on the same object. No test hands a
        // button its stateGraphic, yet Shown reads it, so the control has to find a graphic that
        // is already there.
        return MakeImage(name, x, y, w, h, parent)->get_gameObject()->AddComponent<C>();
    }
    Button* MakeButton(const char* name, float x, float y, float w, float h, ::GameObject* parent = nullptr)
    {
        Button* button = MakeControl<Button>(name, x, y, w, h, parent);
        // Buttons made here all report to m_listener, so clicks is a sum over them. A test that
        // makes several buttons in turn has to reset it, as ClickVariants does.
        button->get_clickEvent()->AddListener(
            rt::NewDelegate<TE::EngineAction, &ControlListener::OnClick>(m_listener));
        return button;
    }
    Toggle* MakeToggle(int32_t id, float x, ToggleGroup* group)
    {
        Toggle* toggle = MakeControl<Toggle>("Toggle", x, 400, 40, 40);
        // A toggle gets a listener of its own, on its own object, because the log entry has to
        // tell by id which toggle spoke. The toggle covers 40 x 40 from (x, 400), so one made at x
        // 200 has its centre at (220, 420).
        auto* listener = toggle->get_gameObject()->AddComponent<ControlListener>();
        listener->id = id;
        toggle->onValueChanged->AddListener(
            rt::NewDelegate<TE::EngineActionOf<bool>, &ControlListener::OnToggle>(listener));
        toggle->set_group(group);
        return toggle;
    }
    // A toggle outside any group whose check (a raw image) jumps to its alpha.
    Toggle* MakeInstantToggleWithCheck()
    {
        Toggle* toggle = MakeToggle(1, 100, nullptr);
        toggle->checkGraphic = MakeImage("Check", 0, 0, 20, 20, Native(toggle));
        // Without a fade the check's alpha is final as soon as the setter returns, so tests may
        // read it without running a frame.
        toggle->graphicTransition = ToggleTransitionKind::Instant;
        return toggle;
    }
    // A horizontal slider over (100, 300)-(300, 320) with a fill and a handle in areas as large as it.
    Slider* MakeSlider(bool withHandle = true)
    {
        // Built from the outside in: the slider's own rect, then the areas stretched over it, then
        // the fill and handle inside them. The slider places the last two by moving their anchors
        // along the area as the value changes.
        Slider* slider = MakeControl<Slider>("Slider", 100, 300, 200, 20);
        ::GameObject* root = Native(slider);
        ::GameObject* fillArea = MakeObject("Fill Area", root);
        Stretched(fillArea);
        slider->set_fillRectTransform(Stretched(MakeObject("Fill", fillArea)));
        if (withHandle)
        {
            ::GameObject* handleArea = MakeObject("Handle Slide Area", root);
            Stretched(handleArea);
            TE::RectTransform* handle = Stretched(MakeObject("Handle", handleArea));
            // The handle's anchors follow the value, so the 20 is its real width and the 0 leaves
            // it as high as its area. At value 0 it is centred on the slider's left edge and half
            // of it sticks out.
            handle->set_sizeDelta(TE::Vector2{20, 0});
            slider->set_handleRectTransform(handle);
        }
        // The listener is attached after the rects have been assigned, so nothing that happens
        // while the slider is put together can reach the log.
        auto* listener = slider->get_gameObject()->AddComponent<ControlListener>();
        listener->id = 9;
        slider->onValueChanged->AddListener(
            rt::NewDelegate<TE::EngineActionOf<float>, &ControlListener::OnSlide>(listener));
        return slider;
    }
    // Goes from a script component to the engine's game object behind it, which is what helpers
    // such as MakeObject and DestroyObject take. The component must still be alive, as the native
    // pointer is used without a check.
    static ::GameObject* Native(TE::Component* c)
    {
        return static_cast<::Component*>(c->GetNativePointer())->GetGameObjectPtr();
    }
    // The colour at this moment, which may be halfway through a fade. Tests that expect a final
    // colour first run enough frames for the fade to end.
    static TE::Color Shown(Selectable* control)
    {
        return control->get_stateGraphic()->get_CachedCanvasRenderer()->GetColor();
    }
    void Mouse(float x, float y)
    {
        m_input->m_MousePositionX = x;
        m_input->m_MousePositionY = y;
    }
    // The buttons lie side by side in the key codes: button 0 is key 323 and button 1, the right
    // one, is 324. The key stays down until it is set up again, so a press can span several
    // frames.
    void MouseButton(int32_t button, bool down) { m_input->SetKeyState(kMouseKey + button, down); }
    // One frame of 1/16 s: the canvases laid out and ordered, the player's update pass (the event
    // system among it, and the fades' coroutines), then the mouse (the engine reports no mouse on this
    // platform, so the module's own frame skips it).
    void Frame()
    {
        // Layout has to come before the input is handled, since the raycast hits the rects as they
        // were last laid out. A control moved or made after this point is first hit correctly in
        // the next frame.
        Prepare();
        m_clock.Advance();
        try
        {
            bindtest::RunFrame();
            // Tested after the update pass, because that pass is what makes the module active. A
            // first Frame can therefore already deliver the mouse, while with another module
            // active the mouse is left out.
            if (m_system->get_activeModule() == m_module)
                m_module->ProcessMouse(0);
        }
        catch (const rt::ManagedException& e)
        {
            // A managed exception becomes a test failure with its text instead of leaving the test
            // body, so the input frame below is still closed and the remaining checks still run.
            ADD_FAILURE() << rt::ExceptionToStringUtf8(e.Get());
        }
        // Closes the input frame last, after both the update pass and the mouse step have read
        // this frame's keys and position.
        m_input->InputEndFrame();
    }

    guisystem_tests::FrameClock m_clock;
    InputManager* m_input = nullptr;
    ::Object* m_oldInput = nullptr;
    EventSystem* m_system = nullptr;
    StandaloneInputModule* m_module = nullptr;
    // Target of the click events of buttons and of the dropdown's value events; toggles and
    // sliders bring their own listeners.
    ControlListener* m_listener = nullptr;
};

TEST_F(Controls, AButtonClickedWithTheMouseShowsItsStatesAndClicksOnce)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    Frame(); // the module becomes active
    EXPECT_EQ(Shown(button).r, 1.0f) << "normal is white";

    Mouse(200, 150);
    // Two frames are needed for the full colour: the first puts the pointer on the button and
    // starts the fade with its own 0.0625 s, the second brings it to 0.125 s, past the 0.1 s the
    // fade takes.
    Frame();
    Frame();
    EXPECT_EQ(button->get_currentState(), VisualState::Highlighted);
    EXPECT_FLOAT_EQ(Shown(button).r, Byte(245));

    MouseButton(0, true);
    Frame();
    // The record kept under -1 is the left mouse button's. Touches are kept under their finger id
    // instead, as the touch test shows with 4.
    PointerEventRecord* left = m_module->LastRecord(-1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->get_pressTarget(), button->get_gameObject());
    EXPECT_EQ(m_system->get_SelectedObject(), button->get_gameObject()) << "a press selects";
    EXPECT_EQ(button->get_currentState(), VisualState::Pressed);
    Frame(); // 0.125 s of the 0.1 s fade
    EXPECT_FLOAT_EQ(Shown(button).r, Byte(200));
    EXPECT_EQ(m_listener->clicks, 0) << "a press alone is no click";

    MouseButton(0, false);
    Frame();
    Frame();
    EXPECT_EQ(m_listener->clicks, 1);
    // Highlighted rather than normal, as the pointer still lies over the button after the release
    // and the press has also left it selected.
    EXPECT_EQ(button->get_currentState(), VisualState::Highlighted);
    EXPECT_FLOAT_EQ(Shown(button).r, Byte(245));
}

TEST_F(Controls, ClickVariants)
{
    struct Variant
    {
        const char* name;
        int32_t button;
        float releaseX;
        bool groupForbids;
        int32_t clicks;
        VisualState state;
    };
    // The button spans x 100 to 300, so a release at 200 is inside and one at 500 is outside. In
    // the third row the pointer is gone, and the highlighted state comes from the selection that
    // the press made. The right button does not select; there the highlight comes from the pointer
    // still being inside.
    const Variant variants[] = {
        {"left inside", 0, 200, false, 1, VisualState::Highlighted},
        {"right button", 1, 200, false, 0, VisualState::Highlighted},
        {"released outside (the press selected it)", 0, 500, false, 0, VisualState::Highlighted},
        {"group not interactable", 0, 200, true, 0, VisualState::Disabled},
    };
    for (const Variant& v : variants)
    {
        SCOPED_TRACE(v.name);
        m_listener->clicks = 0;
        ::GameObject* panel = MakeObject(v.name, m_canvasObject);
        auto* group = static_cast<UI::CanvasGroup*>(AddComponent(*panel, UI::CanvasGroup::kClassID));
        Button* button = MakeButton("Button", 100, 100, 200, 100, panel);
        static_cast<TE::RectTransform*>(Script(panel)->get_transform())->set_sizeDelta(TE::Vector2{800, 600});
        if (v.groupForbids)
        {
            // The flags are written straight into the native group, which sits on the button's
            // parent. NotifyChanged then passes the change on, so the button below learns that it
            // may no longer be used.
            group->SetFlagsInternal(false, true, false);
            group->NotifyChanged();
        }
        // A selected button counts as highlighted too, so a selection left from the row before
        // could hide a wrong state in this one.
        m_system->ChangeSelection(nullptr);
        Mouse(200, 150);
        Frame();
        MouseButton(v.button, true);
        Frame();
        Mouse(v.releaseX, 150);
        MouseButton(v.button, false);
        Frame();
        EXPECT_EQ(m_listener->clicks, v.clicks);
        if (v.groupForbids)
        {
            // One more frame gives the fade to the disabled colour time to end before the alpha is
            // compared exactly.
            Frame();
            EXPECT_FALSE(button->CanInteract());
            EXPECT_FLOAT_EQ(Shown(button).a, Byte(128)) << "the disabled look";
        }
        else
            EXPECT_EQ(button->get_currentState(), v.state);
        // The next row puts its button in the same place. The old one is destroyed and the mouse
        // spends a frame at an empty spot, so the next row starts with a fresh enter and not with
        // a pointer that is already inside.
        DestroyObject(panel);
        Mouse(700, 550);
        Frame();
    }
}

// A touch that begins and ends in one frame over the button: one click, the pointer leaves it again in
// that frame and the touch's record is dropped (the steps of one touch of the module's frame).
TEST_F(Controls, ATouchOfOneFrameClicksTheButtonOnceAndLeavesIt)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    Frame();
    TE::Touch touch{};
    touch.m_FingerId = 4;
    touch.m_Position = TE::Vector2{200, 150};
    // Only the end of the touch is given. Finger 4 has no record yet, so TouchFrame reports it as
    // pressed as well as released, and TouchPress can run the press and the release in one call.
    // Without the press there would be no click.
    touch.m_Phase = TE::TouchPhase::Ended;
    bool pressed = false;
    bool released = false;
    PointerEventRecord* record = m_module->TouchFrame(touch, &pressed, &released);
    m_module->TouchPress(record, pressed, released);
    m_module->DropRecord(record);
    EXPECT_EQ(m_listener->clicks, 1);
    EXPECT_FALSE(button->get_pointerInside()) << "the exit came in the same frame";
    EXPECT_FALSE(button->get_pointerHeld());
    EXPECT_EQ(m_module->LastRecord(4), nullptr);
}

// A state's look is the canvas renderer's colour: fading it queues no graphic rebuild, so the canvas's
// batches are rebuilt only in frames that change its elements.
TEST_F(Controls, StateFadesRebuildNoGraphic)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    // Two frames let the new button finish the rebuilds that come from its creation. What is found
    // in the queue later can then come only from the change of state.
    Frame();
    Frame();
    Mouse(200, 150);
    Frame();
    EXPECT_EQ(button->get_currentState(), VisualState::Highlighted);
    // Read straight after the frame that started the fade. If the fade marked the graphic as
    // changed, the graphic would be waiting in this queue now, to be rebuilt with the next layout.
    EXPECT_FALSE(CanvasRebuildRegistry::Instance()->graphicQueue->Contains(button->get_stateGraphic()->AsRebuildable()));
    EXPECT_EQ(CanvasRebuildRegistry::Instance()->graphicQueue->get_Count(), 0);
}

TEST_F(Controls, TheSubmitKeyClicksTheSelectedButtonAndFlashesItsPressedLook)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    Frame();
    // The submit key goes to the selected object, wherever the mouse is, so the button must be
    // selected first. The selection is also why the flash ends in the highlighted look and not in
    // the normal one.
    m_system->ChangeSelection(button->get_gameObject());
    m_input->SetKeyState(StringToKey("return"), true);
    Frame();
    m_input->SetKeyState(StringToKey("return"), false);
    EXPECT_EQ(m_listener->clicks, 1);
    Frame(); // the flash holds the pressed look for the fade
    EXPECT_FLOAT_EQ(Shown(button).r, Byte(200));
    // The way back takes two frames like any 0.1 s fade at 0.0625 s a frame: the first ends the
    // flash and starts the fade, the second completes it.
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(Shown(button).r, Byte(245)) << "back to the selected button's highlighted look";
}

TEST_F(Controls, AButtonThatCannotInteractRaisesNothingAndShowsNoFlash)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    Frame();
    // A record made by hand goes directly to the handlers, so the button's own checks are tested
    // without a raycast or the module deciding first. A new record stands for the left button.
    auto* record = rt::NewObject<PointerEventRecord>(m_system);
    button->set_interactable(false);
    button->HandlePointerClick(record);
    button->HandleSubmit(record);
    EXPECT_EQ(m_listener->clicks, 0);
    // The state is still Normal although the button is turned off: it follows the pointer, the
    // press and the selection. That a control is disabled shows in CanInteract and in its colour.
    EXPECT_EQ(button->get_currentState(), VisualState::Normal);

    // A listener that turns the button off during a submit: raised once, no flash.
    button->set_interactable(true);
    // HandleSubmit raises the event first and shows the flash afterwards. The listener turns the
    // button off in between, so the button has to look again at whether it can interact before it
    // flashes.
    m_listener->disableOnClick = button;
    button->HandleSubmit(record);
    EXPECT_EQ(m_listener->clicks, 1);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(Shown(button).a, Byte(128)) << "disabled, never the pressed flash";

    // Right and middle clicks raise nothing.
    m_listener->disableOnClick = nullptr;
    button->set_interactable(true);
    for (PointerButton b : {PointerButton::Right, PointerButton::Middle})
    {
        record->whichButton = b;
        button->HandlePointerClick(record);
    }
    // The 1 is the submit from above; neither of the two clicks adds to it.
    EXPECT_EQ(m_listener->clicks, 1);
}

TEST_F(Controls, AFlashOfNoFadeRestoresTheStateInTheStepThatStartsIt)
{
    Button* button = MakeButton("Button", 100, 100, 200, 100);
    // The colours are a copy, so the changed fade time takes effect only through set_colors.
    StateColors colors = button->get_colors();
    colors.fadeDuration = 0.0f;
    button->set_colors(colors);
    Frame();
    // No frame runs between the submit and the colour check. With a duration of 0 the flash has
    // nothing to wait for, so the pressed look and the return to normal both happen inside this
    // call. The button is not selected here, so it returns to white and not to the highlighted
    // colour.
    button->HandleSubmit(rt::NewObject<UIEventRecord>(m_system));
    EXPECT_EQ(m_listener->clicks, 1);
    EXPECT_FLOAT_EQ(Shown(button).r, 1.0f) << "normal again at once";
}

TEST_F(Controls, APressWithTheRightButtonNeitherSelectsNorHolds)
{
    Selectable* s = MakeControl<Selectable>("Selectable", 100, 100, 50, 50);
    auto* record = rt::NewObject<PointerEventRecord>(m_system);
    record->whichButton = PointerButton::Right;
    s->HandlePointerPress(record);
    EXPECT_FALSE(s->get_pointerHeld());
    EXPECT_EQ(m_system->get_SelectedObject(), nullptr);

    // Pressed, dragged off with the button held: highlighted while it is the press target; released
    // outside: normal.
    record->whichButton = PointerButton::Left;
    s->HandlePointerEnter(record);
    s->HandlePointerPress(record);
    EXPECT_EQ(s->get_currentState(), VisualState::Pressed);
    // The left press selected the control, and a selected control is highlighted anyway. Clearing
    // the selection makes sure that the highlight checked below comes from being the press target.
    m_system->ChangeSelection(nullptr);
    // The module normally fills this in when it delivers a press. Here the handlers are called
    // directly, so the test sets the target itself, and clears it again before the release.
    record->set_pressTarget(s->get_gameObject());
    s->HandlePointerExit(record);
    EXPECT_EQ(s->get_currentState(), VisualState::Highlighted);
    record->set_pressTarget(nullptr);
    s->HandlePointerRelease(record);
    EXPECT_EQ(s->get_currentState(), VisualState::Normal);

    // Turned off while selected: the selection goes.
    m_system->ChangeSelection(s->get_gameObject());
    EXPECT_TRUE(s->get_selected());
    // A control that can no longer be used must not keep the selection, or the keyboard would go
    // on sending its events there.
    s->set_interactable(false);
    EXPECT_EQ(m_system->get_SelectedObject(), nullptr);
}

TEST_F(Controls, StatesAndTransitionsOutsideTheirRangesShowBlackOrNothing)
{
    Selectable* s = MakeControl<Selectable>("Selectable", 100, 100, 50, 50);
    // The second argument asks for the change at once, so the colour can be read without a frame.
    // State 7 has no colour of its own and shows opaque black.
    s->ShowState(static_cast<VisualState>(7), true);
    EXPECT_EQ(Shown(s).r, 0.0f);
    EXPECT_EQ(Shown(s).a, 1.0f);
    // Back to white first: the check after the unknown transition can then tell "nothing changed"
    // from a black left over from the step before.
    s->ShowState(VisualState::Normal, true);
    EXPECT_EQ(Shown(s).r, 1.0f);
    s->set_transition(static_cast<TransitionKind>(9));
    s->ShowState(VisualState::Pressed, true);
    EXPECT_EQ(Shown(s).r, 1.0f) << "no transition of that kind";

    // A sprite swap or a trigger without an image or an animator shows nothing and fails nothing.
    EXPECT_EQ(s->get_image(), nullptr) << "a raw image is no sprite image";
    for (TransitionKind kind : {TransitionKind::Sprites, TransitionKind::Triggers})
    {
        s->set_transition(kind);
        // Tried with a fade and as an instant reset, since both paths have to cope with a missing
        // image or animator. The colour stays white because neither kind touches the tint.
        s->ShowState(VisualState::Pressed, false);
        s->ResetVisualsInstantly();
        EXPECT_EQ(Shown(s).r, 1.0f);
    }
}

TEST_F(Controls, TheNeighbourSearch)
{
    // A row: left (0), middle (200), right (400), far right (600, same direction), all 50 high at y 100.
    Selectable* left = MakeControl<Selectable>("Left", 0, 100, 50, 50);
    Selectable* middle = MakeControl<Selectable>("Middle", 200, 100, 50, 50);
    Selectable* right = MakeControl<Selectable>("Right", 400, 100, 50, 50);
    Selectable* farRight = MakeControl<Selectable>("FarRight", 600, 100, 50, 50);
    // Right and FarRight lie in exactly the same direction from Middle, at distances of 200 and
    // 400, so the nearer one wins.
    EXPECT_EQ(middle->NeighbourOnRight(), right);
    EXPECT_EQ(middle->NeighbourOnLeft(), left);
    EXPECT_EQ(middle->NeighbourAbove(), nullptr) << "nothing above";
    EXPECT_EQ(left->NeighbourOnLeft(), nullptr) << "candidates behind are never chosen";

    // Equal scores (mirrored about the middle's centre line): the earlier enabled wins.
    Selectable* twinB = MakeControl<Selectable>("TwinB", 300, 300, 50, 50);
    // The twins' centres are (325, 325) and (125, 325), and the middle's is (225, 125). Both are
    // 200 up and 100 to the side, so distance and angle are equal. TwinB was made first and is
    // chosen, which shows that a later candidate needs a better score, not an equal one.
    Selectable* twinA = MakeControl<Selectable>("TwinA", 100, 300, 50, 50);
    Navigation n = Navigation::DefaultNavigation();
    n.m_Mode = NavigationMode::Vertical;
    middle->set_navigation(n);
    EXPECT_EQ(middle->NeighbourAbove(), twinB);
    EXPECT_EQ(middle->NeighbourOnRight(), nullptr) << "a vertical mode searches up and down only";

    // Mode None: unreachable; a candidate that cannot interact is skipped.
    Navigation none = Navigation::DefaultNavigation();
    none.m_Mode = NavigationMode::None;
    right->set_navigation(none);
    // The twins also lie partly to the right of Left. Taking them out of the search leaves the row
    // alone to answer the next two checks.
    twinA->set_navigation(none);
    twinB->set_navigation(none);
    EXPECT_EQ(left->NeighbourOnRight(), middle);
    middle->set_interactable(false);
    // Middle cannot interact and Right has mode None, so the search passes over both and ends at
    // the last of the row.
    EXPECT_EQ(left->NeighbourOnRight(), farRight);

    // Explicit: the stored target as it is, even when it cannot interact; none stays none.
    Navigation chosen = Navigation::DefaultNavigation();
    chosen.m_Mode = NavigationMode::Explicit;
    // Middle is still turned off from the step above, which is what makes this a test that an
    // explicit target is returned without looking at it.
    chosen.m_SelectOnRight = middle;
    left->set_navigation(chosen);
    EXPECT_EQ(left->NeighbourOnRight(), middle);
    EXPECT_EQ(left->NeighbourAbove(), nullptr) << "no search as a fallback";
}

TEST_F(Controls, TheNavigationRecord)
{
    const Navigation d = Navigation::DefaultNavigation();
    EXPECT_EQ(d.m_Mode, NavigationMode::Automatic);
    EXPECT_EQ(d.m_SelectOnUp, nullptr);

    Selectable* a = MakeControl<Selectable>("A", 0, 0, 10, 10);
    Selectable* b = MakeControl<Selectable>("B", 20, 0, 10, 10);
    Navigation x = d;
    Navigation y = d;
    x.m_SelectOnUp = a;
    y.m_SelectOnUp = b;
    EXPECT_FALSE(x.Equals(y));
    // Copied while the target is alive, so that both records hold the same reference when it is
    // destroyed.
    Navigation sameTarget = x;
    TE::Object::DestroyImmediate(a->get_gameObject());
    EXPECT_TRUE(x.Equals(sameTarget)) << "the same destroyed target";
    // Destroying the object leaves the reference in the record, but the engine counts a reference
    // to a destroyed object as null. Equals has to follow that rule, since a plain pointer
    // comparison would call these two different.
    EXPECT_TRUE(x.Equals(d)) << "a destroyed target equals null";
    EXPECT_FALSE(x.Equals(y)) << "a live target is no null";
    TE::Object::DestroyImmediate(b->get_gameObject());
    EXPECT_TRUE(y.Equals(d));
    // The targets of both records count as null by now, so the mode is the one difference left.
    y.m_Mode = NavigationMode::Horizontal;
    EXPECT_FALSE(x.Equals(y));
}
TEST_F(Controls, AToggleGroupKeepsOneOnAndNotifiesInOrder)
{
    auto* group = Script(MakeObject("Group", m_canvasObject))->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle(1, 100, group);
    Toggle* b = MakeToggle(2, 200, group);
    Toggle* c = MakeToggle(3, 300, group);
    a->set_switchedOn(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:on"}));
    Frame(); // the module becomes active

    // B clicked with the mouse: B on, A off (A's notice first, sent during B's update).
    g_log.clear();
    Mouse(220, 420);
    Frame();
    MouseButton(0, true);
    Frame();
    MouseButton(0, false);
    Frame();
    // The group switches A off while B is still being switched on, so A's notice arrives before
    // B's own. A listener that hears "1:off" cannot yet have heard of B.
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:off", "2:on"}));
    EXPECT_FALSE(a->get_switchedOn());
    EXPECT_TRUE(b->get_switchedOn());
    EXPECT_FALSE(c->get_switchedOn());

    // The only one on, clicked: it stays on and says so; setting it on again says nothing.
    auto* left = rt::NewObject<PointerEventRecord>(m_system);
    g_log.clear();
    // The click tries to switch B off, but the group does not allow having none on, so B stays on.
    // The event is sent all the same, unlike with the setter below, which returns silently when
    // the value is the one already stored.
    b->HandlePointerClick(left);
    EXPECT_TRUE(b->get_switchedOn());
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:on"}));
    g_log.clear();
    b->set_switchedOn(true);
    EXPECT_TRUE(g_log.empty());

    // A right click does nothing, a submit flips.
    left->whichButton = PointerButton::Right;
    c->HandlePointerClick(left);
    EXPECT_FALSE(c->get_switchedOn());
    c->HandleSubmit(left);
    // A submit takes the same path as a left click, so switching C on also switches B off through
    // the group.
    EXPECT_TRUE(c->get_switchedOn());
    EXPECT_FALSE(b->get_switchedOn());

    // Switching off allowed: the only one on goes off.
    group->set_allowSwitchOff(true);
    g_log.clear();
    c->HandleSubmit(left);
    EXPECT_FALSE(group->AnyOn());
    EXPECT_EQ(g_log, (std::vector<std::string>{"3:off"}));

    // Every member off even when switching off is not allowed; the flag comes back.
    group->set_allowSwitchOff(false);
    a->set_switchedOn(true);
    // The members go off although the group forbids it for single toggles. The flag must read
    // false again afterwards, or the group would stop keeping one toggle on from then on.
    group->SwitchAllOff();
    EXPECT_FALSE(group->AnyOn());
    EXPECT_FALSE(group->get_allowSwitchOff());

    // A disabled toggle leaves the member list; a toggle not in it is refused.
    a->set_switchedOn(true);
    a->set_enabled(false);
    EXPECT_FALSE(group->AnyOn());
    // Two of the three are left. Disabling A removes it from the group, so AnyOn no longer sees it
    // even though it was on a moment ago.
    EXPECT_EQ(group->members->get_Count(), 2);
    // The group refuses a notice from a toggle outside its list with a managed exception and does
    // not adopt the toggle silently.
    EXPECT_THROW(group->ToggleSwitchedOn(a), rt::ManagedException);
}

TEST_F(Controls, AToggleMovedToAnotherGroupSwitchesItsOthersOff)
{
    auto* first = Script(MakeObject("First", m_canvasObject))->AddComponent<ToggleGroup>();
    auto* second = Script(MakeObject("Second", m_canvasObject))->AddComponent<ToggleGroup>();
    Toggle* mover = MakeToggle(1, 100, first);
    Toggle* resident = MakeToggle(2, 200, second);
    resident->set_switchedOn(true);
    // Both can be on at once because they belong to different groups; the conflict arises only
    // when one of them moves.
    mover->set_switchedOn(true);
    g_log.clear();
    mover->set_group(second);
    EXPECT_EQ(first->members->get_Count(), 0);
    EXPECT_EQ(second->members->get_Count(), 2);
    EXPECT_FALSE(resident->get_switchedOn());
    // The toggle that arrives switched on wins over the one already there. Its own value does not
    // change, so the resident's notice is the only one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:off"}));
}

TEST_F(Controls, AnInstantToggleShowsItsCheckAtOnce)
{
    Toggle* toggle = MakeInstantToggleWithCheck();
    toggle->set_switchedOn(true);
    EXPECT_EQ(toggle->checkGraphic->get_CachedCanvasRenderer()->GetColor().a, 1.0f);
    toggle->set_switchedOn(false);
    EXPECT_EQ(toggle->checkGraphic->get_CachedCanvasRenderer()->GetColor().a, 0.0f);
}

// An animation that hid the check of a toggle that is on: the stored state is asserted again, the check
// comes back and the event reports it.
TEST_F(Controls, AnAnimatedCheckIsBroughtBackToTheStoredState)
{
    Toggle* toggle = MakeInstantToggleWithCheck();
    toggle->set_switchedOn(true);
    g_log.clear();
    // Imitates an animation: the renderer's alpha changes behind the toggle's back while the
    // stored value stays on. The override call below is where the toggle finds that the two
    // disagree.
    toggle->checkGraphic->get_CachedCanvasRenderer()->SetColor(TE::Color{1, 1, 1, 0});
    toggle->OnDidApplyAnimationPropertiesOverride();
    EXPECT_TRUE(toggle->get_switchedOn());
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:on"}));
    EXPECT_EQ(toggle->checkGraphic->get_CachedCanvasRenderer()->GetColor().a, 1.0f);
}

TEST_F(Controls, ASliderDraggedThroughTheEventSystem)
{
    struct Case
    {
        bool integersOnly;
        float maximum;
        float expected;
    };
    // The slider spans x 100 to 300, so the press at 150 is a quarter and the drag to 200 is half
    // of the range. With a maximum of 1 that is 0.5; with a maximum of 5 it is 2.5, which is then
    // rounded to a whole number.
    for (const Case& c : {Case{false, 1.0f, 0.5f}, Case{true, 5.0f, 2.0f}})
    {
        SCOPED_TRACE(c.integersOnly);
        // Without a handle there is no grab offset, so the value follows the pointer exactly.
        Slider* slider = MakeSlider(false);
        slider->set_maximum(c.maximum);
        slider->set_integersOnly(c.integersOnly);
        Mouse(150, 310);
        Frame();
        MouseButton(0, true);
        Frame();
        Mouse(200, 310); // the middle
        Frame();
        MouseButton(0, false);
        Frame();
        EXPECT_EQ(slider->get_value(), c.expected) << "2.5 rounds to the even 2";
        DestroyObject(Native(slider));
        // Moves the pointer off the place where the next case puts its slider, so that case begins
        // with nothing under the mouse.
        Mouse(700, 550);
        Frame();
    }
}

TEST_F(Controls, SliderValuesAndTheirDisplay)
{
    Slider* slider = MakeSlider();
    g_log.clear();
    slider->set_maximum(10.0f);
    slider->set_integersOnly(true);
    EXPECT_EQ(slider->get_moveStep(), 1.0f);
    // Halves go to the nearest even number: 4.5 becomes 4 and 5.5 becomes 6. Plain rounding up
    // would give 5 for the first.
    slider->set_value(4.5f);
    EXPECT_EQ(slider->storedValue, 4.0f);
    slider->set_value(5.5f);
    EXPECT_EQ(slider->storedValue, 6.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"9:4.000000", "9:6.000000"}));
    g_log.clear();
    slider->set_value(6.0f);
    EXPECT_TRUE(g_log.empty()) << "the stored value again";

    // Leftward at a quarter of the range: fill from 0.75, the handle at 0.75.
    slider->set_integersOnly(false);
    // A leftward slider is measured from its right end. The value 2.5 of 0 to 10 is the fraction
    // 0.25, mirrored to 1 - 0.25 = 0.75, so the fill covers 0.75 to 1. Whole numbers were turned
    // off first, or 2.5 would have been rounded.
    slider->set_direction(SliderDirection::Leftward);
    slider->set_value(2.5f);
    EXPECT_FLOAT_EQ(slider->fillRectTransform->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(slider->fillRectTransform->get_anchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(slider->handleRectTransform->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(slider->handleRectTransform->get_anchorMax().x, 0.75f);

    // No range: the fraction is 0 whatever the value.
    slider->set_minimum(2.0f);
    // With equal limits the range is 0 and a fraction would mean dividing by it, so 0 is returned
    // instead.
    slider->set_maximum(2.0f);
    EXPECT_EQ(slider->get_fraction(), 0.0f);

    // Turned upright with its layout: the rect's axes swap.
    slider->ChangeDirection(SliderDirection::Upward, true);
    // The slider was made 200 x 20; passing true also turns its layout, which leaves it 20 x 200.
    const TE::Vector2 size = static_cast<TE::RectTransform*>(slider->get_transform())->get_sizeDelta();
    EXPECT_EQ(size.x, 20.0f);
    EXPECT_EQ(size.y, 200.0f);

    // Enabling never reports.
    g_log.clear();
    slider->set_enabled(false);
    slider->set_enabled(true);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Controls, ASliderPressOnItsHandleKeepsTheValueAndMovesAlongItsAxis)
{
    Slider* slider = MakeSlider();
    // The handle's rect has to be laid out before a press can be tested against it.
    Frame();
    auto* record = rt::NewObject<PointerEventRecord>(m_system);
    // The handle of value 0 is centred on the left edge: (90, 300)-(110, 320).
    record->pointerPosition = TE::Vector2{105, 310};
    slider->HandlePointerPress(record);
    EXPECT_EQ(slider->get_value(), 0.0f);
    // The pointer is at 105 and the handle's centre at 100, so the slider remembers 5. Later drags
    // subtract it, which keeps the handle from jumping under the pointer.
    EXPECT_FLOAT_EQ(slider->grabOffset.x, 5.0f);
    // Cleared so that the next press is measured from the pointer alone: (250 - 100) / 200 = 0.75.
    slider->grabOffset = TE::Vector2{0, 0};
    record->pointerPosition = TE::Vector2{250, 310};
    slider->HandlePointerPress(record);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.75f) << "elsewhere the value jumps to the pointer";

    // Automatic navigation on a horizontal slider: left lowers the value, up searches.
    Selectable* above = MakeControl<Selectable>("Above", 150, 400, 50, 50);
    m_system->ChangeSelection(slider->get_gameObject());
    auto* move = rt::NewObject<MoveEventRecord>(m_system);
    move->direction = NavDirection::Left;
    slider->HandleMove(move);
    // One step is a tenth of the range of 0 to 1, so 0.75 becomes 0.65. The move is used up by the
    // value, and the selection stays where it is.
    EXPECT_FLOAT_EQ(slider->get_value(), 0.65f);
    EXPECT_EQ(m_system->get_SelectedObject(), slider->get_gameObject());
    move->direction = NavDirection::Up;
    slider->HandleMove(move);
    // Up is across the slider's axis, so the value is left alone and the selection moves to the
    // control found above.
    EXPECT_EQ(m_system->get_SelectedObject(), above->get_gameObject());
}
TEST_F(Controls, OlderStoredNamesReadIntoTheCurrentFields)
{
    struct Row
    {
        const char* type;
        const char* current;
        const char* stored;
    };
    // Each row names a type, the field as it is called now and a name that stored data may still
    // use for it. A field can have several older names, as m_HighlightedSprite does. Losing an
    // entry would cut data saved under that name off from its field.
    const Row rows[] = {
        {"GraphicRaycaster", "m_IgnoreReversedGraphics", "ignoreReversedGraphics"},
        {"GraphicRaycaster", "m_BlockingObjects", "blockingObjects"},
        {"Navigation", "m_Mode", "mode"},
        {"Navigation", "m_SelectOnUp", "selectOnUp"},
        {"Navigation", "m_SelectOnDown", "selectOnDown"},
        {"Navigation", "m_SelectOnLeft", "selectOnLeft"},
        {"Navigation", "m_SelectOnRight", "selectOnRight"},
        {"SpriteState", "m_HighlightedSprite", "m_SelectedSprite"},
        {"SpriteState", "m_HighlightedSprite", "highlightedSprite"},
        {"SpriteState", "m_PressedSprite", "pressedSprite"},
        {"SpriteState", "m_DisabledSprite", "disabledSprite"},
        {"Button", "clickEvent", "onClick"},
        {"Toggle", "switchedOn", "m_IsActive"},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(IsFormerFieldName(row.type, row.current, row.stored)) << row.type << "." << row.stored;
    // The other three controls share the stateGraphic field of Selectable, but the lookup goes by
    // the type's own name, so the older names must be known under each of the four.
    for (const char* control : {"Selectable", "Button", "Toggle", "Slider"})
        for (const char* stored : {"m_HighlightGraphic", "highlightGraphic"})
            EXPECT_TRUE(IsFormerFieldName(control, "stateGraphic", stored)) << control << "." << stored;
}
} // namespace guisystem_control_tests

namespace guisystem_control_tests
{
TEST_F(Controls, ASliderShowsItsValueInTheFillOfAFilledImage)
{
    Slider* slider = MakeSlider(false);
    ::GameObject* fill = Native(slider->fillRectTransform);
    // The image draws through a canvas renderer, so the renderer is put on the object before the
    // image is.
    AddComponent(*fill, UI::CanvasRenderer::kClassID);
    auto* image = Script(fill)->AddComponent<guisystem::Image>();
    image->set_Mode(ImageMode::Fill);
    // The slider was given this rect before the image existed. Taking the rect away and handing it
    // back makes the slider look at the object again and find the image.
    slider->set_fillRectTransform(nullptr);
    slider->set_fillRectTransform(static_cast<TE::RectTransform*>(Script(fill)->get_transform()));
    EXPECT_EQ(slider->fillImage, image);
    slider->set_value(0.25f);
    // With a filled image the value goes into the image's fill fraction, and the anchors stay put.
    // Without one, the slider would have moved anchorMax.x to 0.25.
    EXPECT_FLOAT_EQ(image->get_FillFraction(), 0.25f);
    EXPECT_FLOAT_EQ(slider->fillRectTransform->get_anchorMax().x, 1.0f) << "the fill keeps its whole rect";

    // The image as a control's look is its sprite image; a raw image is none.
    slider->set_stateGraphic(image);
    EXPECT_EQ(slider->get_image(), image);
}

namespace
{
// Builds the managed list of strings that a dropdown's option methods expect, in the order given.
rt::List<rt::String*>* Texts(std::initializer_list<const char*> texts)
{
    auto* list = rt::NewObject<rt::List<rt::String*>>();
    for (const char* t : texts)
        list->Add(rt::StringNew(t));
    return list;
}
} // namespace

// A dropdown of 160 x 30 at (100, 400) whose template hangs below it: a 150-unit list holding a content
// rect of 28 with the row template (a toggle with a raw-image look, 20 high) at its middle.
class Dropdowns : public Controls
{
protected:
    // Builds the template that the dropdown copies when it opens. The sizes matter to the tests
    // below: a 20-unit row inside 28 units of content leaves 8 units of margin, 4 above and 4
    // below, and rows are clicked at positions worked out from them.
    Dropdown* MakeDropdown(std::initializer_list<const char*> options)
    {
        Dropdown* dropdown = MakeControl<Dropdown>("Dropdown", 100, 400, 160, 30);
        ::GameObject* root = Native(dropdown);
        ::GameObject* templateObject = MakeObject("Template", root);
        auto* list = static_cast<TE::RectTransform*>(Script(templateObject)->get_transform());
        // Anchored to the dropdown's bottom edge over its whole width, with the pivot at the top,
        // so the list starts at y 400 and grows downwards.
        list->set_anchorMin(TE::Vector2{0, 0});
        list->set_anchorMax(TE::Vector2{1, 0});
        list->set_pivot(TE::Vector2{0.5f, 1});
        list->set_anchoredPosition(TE::Vector2{0, 0});
        list->set_sizeDelta(TE::Vector2{0, 150});
        ::GameObject* contentObject = MakeObject("Content", templateObject);
        auto* content = static_cast<TE::RectTransform*>(Script(contentObject)->get_transform());
        content->set_anchorMin(TE::Vector2{0, 1});
        content->set_anchorMax(TE::Vector2{1, 1});
        content->set_pivot(TE::Vector2{0.5f, 1});
        content->set_anchoredPosition(TE::Vector2{0, 0});
        content->set_sizeDelta(TE::Vector2{0, 28});
        RawImage* look = MakeImage("Item", 0, 0, 0, 20, contentObject);
        TE::RectTransform* item = look->get_CachedRectTransform();
        item->set_anchorMin(TE::Vector2{0, 0.5f});
        item->set_anchorMax(TE::Vector2{1, 0.5f});
        item->set_pivot(TE::Vector2{0.5f, 0.5f});
        item->set_anchoredPosition(TE::Vector2{0, 0});
        // The toggle is what marks this object as the row to copy; a template without one is
        // refused.
        look->get_gameObject()->AddComponent<Toggle>();
        dropdown->set_template(list);
        // The template is a pattern and not a visible list, so it is turned off until the dropdown
        // makes its copy.
        Script(templateObject)->SetActive(false);
        dropdown->AddOptionTexts(Texts(options));
        // Attached after the options are in, so filling the dropdown cannot leave entries in the
        // log.
        dropdown->get_valueChanged()->AddListener(
            rt::NewDelegate<TE::EngineActionOf<int32_t>, &ControlListener::OnPick>(m_listener));
        return dropdown;
    }
    // A whole click takes three frames: the pointer arrives, the button goes down, the button
    // comes up. That is 0.1875 s of test time, and the click itself falls in the last frame.
    void Click(float x, float y)
    {
        Mouse(x, y);
        Frame();
        MouseButton(0, true);
        Frame();
        MouseButton(0, false);
        Frame();
    }
};

TEST_F(Dropdowns, TheValueIsClampedToTheOptionsAndTheCaptionFollowsIt)
{
    Dropdown* dropdown = MakeDropdown({"A", "B", "C"});
    ::GameObject* captionObject = MakeObject("Caption", Native(dropdown));
    AddComponent(*captionObject, UI::CanvasRenderer::kClassID);
    Text* text = Script(captionObject)->AddComponent<Text>();
    dropdown->set_captionText(text);
    // Assigning the caption fills it at once from option 0, without a frame or a change of value.
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "A");

    // Three options allow 0 to 2. The 5 differs from the stored 0, is clamped to 2 and logged. The
    // 2 equals the stored value and is silent. The 7 differs from 2, so it passes the test, is
    // clamped to 2 again and logged a second time.
    dropdown->set_value(5);
    dropdown->set_value(2);
    dropdown->set_value(7);
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pick:2", "pick:2"}))
        << "the equality test is on the argument before it is clamped";
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "C");

    // Options without text show an empty caption; removing options keeps the value.
    dropdown->get_options()->get_Item(2)->set_text(nullptr);
    dropdown->RefreshShownValue();
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "");
    // The value stays at 2 with no option behind it, so code that uses the value as an index must
    // check the list first.
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->get_value(), 2);
    g_log.clear();
    dropdown->set_value(0);
    EXPECT_EQ(dropdown->get_value(), 2) << "an empty list takes no value";
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Dropdowns, TheCaptionImageShowsTheSelectedOptionsSpriteAndHidesWithoutOne)
{
    Dropdown* dropdown = MakeDropdown({"A", "B"});
    ::GameObject* iconObject = MakeObject("Icon", Native(dropdown));
    AddComponent(*iconObject, UI::CanvasRenderer::kClassID);
    auto* icon = Script(iconObject)->AddComponent<guisystem::Image>();
    EXPECT_TRUE(icon->get_enabled());
    dropdown->set_captionImage(icon);
    EXPECT_FALSE(icon->get_enabled()) << "text-only options carry no sprite";

    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32));
    ::Sprite* native = CreateObjectOfClass<::Sprite>();
    // Just enough of a sprite for the caption: a rect and a texture of 8 x 8. The script object
    // made from it below is what the options hold.
    native->m_Rect = {0, 0, 8, 8};
    native->GetRenderData().texture = texture;
    native->GetRenderData().textureRect = {0, 0, 8, 8};
    auto* sprite = reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(native));
    auto* sprites = rt::NewObject<rt::List<TE::Sprite*>>();
    sprites->Add(sprite);
    dropdown->AddOptionSprites(sprites);
    EXPECT_FALSE(icon->get_enabled()) << "the caption still shows option 0";
    // The sprite was added after A and B, so it is option 2.
    dropdown->set_value(2);
    EXPECT_EQ(icon->get_SourceSprite(), sprite);
    EXPECT_TRUE(icon->get_enabled());

    // Clearing the options hides the image and keeps the value; no event is raised.
    g_log.clear();
    dropdown->ClearOptions();
    EXPECT_EQ(icon->get_SourceSprite(), nullptr);
    EXPECT_FALSE(icon->get_enabled());
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_TRUE(g_log.empty());
    // The sprite and the texture were made by the test and are destroyed by it, the sprite first
    // because it refers to the texture. The caption image has already let go of the sprite.
    DestroyObject(native);
    DestroyObject(texture);
}

TEST_F(Dropdowns, ATapOpensTheListARowSetsTheValueAndTheBlockerClosesIt)
{
    Dropdown* dropdown = MakeDropdown({"A", "B", "C"});
    dropdown->set_value(1);
    g_log.clear();
    Frame(); // the module becomes active
    // The centre of the dropdown, which covers (100, 400) to (260, 430).
    Click(180, 415);
    ASSERT_TRUE(Exists(dropdown->shownList)) << "a click opens the list";
    ASSERT_EQ(dropdown->rows->get_Count(), 3);
    const char* names[] = {"Item 0: A", "Item 1: B", "Item 2: C"};
    for (int32_t i = 0; i < 3; ++i)
    {
        DropdownRow* row = dropdown->rows->get_Item(i);
        EXPECT_EQ(rt::StringToUtf8(row->get_gameObject()->get_name()), names[i]);
        EXPECT_EQ(row->toggle->switchedOn, i == 1);
    }
    EXPECT_EQ(m_system->get_SelectedObject(), dropdown->rows->get_Item(1)->get_gameObject())
        << "the selected row takes the selection";
    Navigation top = dropdown->rows->get_Item(0)->toggle->get_navigation();
    // The rows are linked to one another explicitly, so the arrow keys stay inside the list and do
    // not wander to controls behind it. The chain ends at the last row and does not wrap round.
    EXPECT_EQ(top.m_Mode, NavigationMode::Explicit);
    EXPECT_EQ(top.m_SelectOnDown, dropdown->rows->get_Item(1)->toggle);
    Navigation bottom = dropdown->rows->get_Item(2)->toggle->get_navigation();
    EXPECT_EQ(bottom.m_SelectOnUp, dropdown->rows->get_Item(1)->toggle);
    EXPECT_EQ(bottom.m_SelectOnDown, nullptr);
    auto* listRect = static_cast<TE::RectTransform*>(dropdown->shownList->get_transform());
    // Three rows of 20 and the 8 units of margin make 68, so the list reaches from y 400 down to
    // 332.
    EXPECT_EQ(listRect->get_rect().height, 68.0f) << "the 150-unit template shrinks to its three rows";
    EXPECT_EQ(dropdown->shownList->GetComponent<TE::Canvas>()->get_sortingOrder(), 30000);
    ASSERT_TRUE(Exists(dropdown->blocker));
    // The blocker lies one step below the list and above the rest of the canvas, so a click beside
    // the list hits the blocker and one on a row still hits the row.
    EXPECT_EQ(dropdown->blocker->GetComponent<TE::Canvas>()->get_sortingOrder(), 29999);

    // The bottom row: the value and one event; the blocker goes at once, the list 0.15 s later.
    Click(180, 346);
    // The click above is at the centre of the bottom row: below the top margin of 4 the rows cover
    // 396 to 376, 376 to 356 and 356 to 336.
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pick:2"}));
    EXPECT_FALSE(Exists(dropdown->blocker));
    ASSERT_TRUE(Exists(dropdown->shownList)) << "the list fades out first";
    dropdown->Show();
    EXPECT_EQ(dropdown->rows->get_Count(), 3) << "no second list while the first closes";
    EXPECT_FALSE(Exists(dropdown->blocker));
    // At 0.0625 s a frame the 0.15 s delay is still running after two frames (0.125 s) and over
    // after the third (0.1875 s).
    Frame();
    Frame();
    EXPECT_TRUE(Exists(dropdown->shownList)) << "0.125 s after the click";
    Frame();
    EXPECT_FALSE(Exists(dropdown->shownList)) << "gone 0.15 s after the row's click";

    // A click on the blocker closes a new list unchanged and gives the dropdown the selection.
    Click(180, 415);
    ASSERT_TRUE(Exists(dropdown->blocker));
    // Away from both the list and the dropdown, so the blocker is what receives it.
    Click(600, 100);
    EXPECT_FALSE(Exists(dropdown->blocker));
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(m_system->get_SelectedObject(), dropdown->get_gameObject());
}

TEST_F(Dropdowns, AListThatWouldLeaveTheCanvasOpensTheOtherWay)
{
    const struct
    {
        float y;
        float pivotY;
        // At y 400 a list of 68 ends at 332 and fits. At y 40 it would reach down to -28, below
        // the canvas, so pivot and anchor swap ends and the list stands on the dropdown's top
        // edge.
        float anchorY;
    } cases[] = {{400, 1, 0}, {40, 0, 1}}; // below the dropdown when it fits, above it when not
    for (const auto& c : cases)
    {
        Dropdown* dropdown = MakeDropdown({"A", "B", "C"});
        static_cast<TE::RectTransform*>(dropdown->get_transform())->set_anchoredPosition(TE::Vector2{100, c.y});
        dropdown->Show();
        ASSERT_TRUE(Exists(dropdown->shownList));
        auto* list = static_cast<TE::RectTransform*>(dropdown->shownList->get_transform());
        EXPECT_EQ(list->get_pivot().y, c.pivotY) << c.y;
        EXPECT_EQ(list->get_anchorMin().y, c.anchorY) << c.y;
        EXPECT_EQ(list->get_pivot().x, 0.5f) << "the list fits across";
        dropdown->set_enabled(false);
    }
}

TEST_F(Dropdowns, ATemplateWithoutARowToggleOpensNothing)
{
    Dropdown* dropdown = MakeDropdown({"A"});
    ::GameObject* bare = MakeObject("Bare", Native(dropdown));
    dropdown->set_template(static_cast<TE::RectTransform*>(Script(bare)->get_transform()));
    dropdown->Show();
    // The template is checked when the list is to be shown, not when it is assigned, so the flag
    // is read after Show.
    EXPECT_FALSE(dropdown->templateValid);
    EXPECT_FALSE(Exists(dropdown->shownList));
    // Having no template at all is treated the same way: Show returns without a list and without
    // an exception.
    dropdown->set_template(nullptr);
    dropdown->Show();
    EXPECT_FALSE(Exists(dropdown->shownList));
}
} // namespace guisystem_control_tests
