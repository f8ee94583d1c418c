// Scroll areas, sliders, scroll bars, window functions and the automatic-layout controls on the script
// runtime with the engine's native GUI bodies: each event goes through one pass bracketed as the native
// dispatch brackets it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/imgui/GUIState.h"
#include "engine/interfaces/NativeEvent.h"
#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/imgui/script/TextEditState.h"
#include "engine/player/PlatformInfo.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using TE::EventType;
using TE::GUI;
using TE::GUIUtility;
using TE::Rect;
using TE::Vector2;

TE::GUIStyle* PlainStyle(const char* name = nullptr)
{
    auto* style = rt::New<TE::GUIStyle>();
    style->Ctor();
    if (name != nullptr)
        style->set_name(rt::StringNew(name));
    return style;
}

// A skin whose every slot holds a plain style named by its key; the scroll bars' buttons are 10 points.
TE::GUISkin* SlotSkin()
{
    auto* skin = rt::New<TE::GUISkin>();
    skin->Ctor();
    skin->set_name(rt::StringNew("checks"));
    for (int32_t i = 0; i < TE::GUISkin::kSlotCount; ++i)
        skin->SetSlot(i, PlainStyle(TE::GUISkin::kSlotKeys[i]));
    skin->RebuildStyleMap();
    return skin;
}

// The script event, its native record and the display's state, reset between checks.
class GUIPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TE::Event::Internal_MakeMasterEventCurrent(0);
        m_Event = TE::Event::get_current();
        m_Skin = SlotSkin();
        s_Now = 1000;
        GUI::s_RepeatClock = [] { return s_Now; };
    }
    void TearDown() override
    {
        GUI::s_RepeatClock = nullptr;
        GUIUtility::set_hotControl(0);
        GUI::scrollControlId = 0;
        GUI::troughRepeatSide = 0;
        GUI::currentSkin = nullptr;
        TE::GUILayoutUtility::ResetStatics();
    }
    NativeEvent& Record() { return *static_cast<NativeEvent*>(m_Event->m_Ptr); }

    // One pass of the body for an event of the type with the pointer at (x, y).
    void Pass(EventType type, float x, float y, const std::function<void()>& body, Vector2 delta = {0, 0})
    {
        NativeEvent& record = Record();
        record.type = (int64_t)type;
        record.mousePosition[0] = x;
        record.mousePosition[1] = y;
        record.mouseDelta[0] = delta.x;
        record.mouseDelta[1] = delta.y;
        Bracket(body);
    }

    // One pass of the body for the key of a key string.
    void KeyPass(const char* key, const std::function<void()>& body)
    {
        TE::Event* parsed = TE::Event::ParseKeyEvent(rt::StringNew(key));
        Record() = *static_cast<NativeEvent*>(parsed->m_Ptr);
        Record().displayIndex = 0;
        Bracket(body);
    }

    // The body inside the bracket of the native dispatch, with the checks' skin in force.
    void Bracket(const std::function<void()>& body)
    {
        NativeEvent& record = Record();
        DisplayGUIState& state = GetDisplayGUIState(0);
        state.clip.Begin(record);
        state.BeginOnGUI(m_Ids);
        GUI::currentSkin = m_Skin;
        body();
        state.EndOnGUI();
        state.clip.Reset();
    }

    static inline int64_t s_Now = 0;
    TE::Event* m_Event = nullptr;
    TE::GUISkin* m_Skin = nullptr;
    ControlIDSequence m_Ids;
};

TEST(GUIControlState, TheStoreKeepsOneObjectPerIDAndReplacesOneOfAnotherType)
{
    rt::Object* sliderType = rt::ClassGetTypeObject(rt::ClassOf<TE::SliderState>());
    rt::Object* scrollType = rt::ClassGetTypeObject(rt::ClassOf<TE::ScrollAreaState>());
    rt::Object* first = GUIUtility::GetControlState(sliderType, 7101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rt::ObjectGetClass(first), rt::ClassOf<TE::SliderState>());
    EXPECT_EQ(GUIUtility::GetControlState(sliderType, 7101), first);
    EXPECT_NE(GUIUtility::GetControlState(sliderType, 7102), first);
    rt::Object* other = GUIUtility::GetControlState(scrollType, 7101);
    EXPECT_EQ(rt::ObjectGetClass(other), rt::ClassOf<TE::ScrollAreaState>());
    EXPECT_NE(GUIUtility::GetControlState(sliderType, 7101), first); // the other type replaced it
    EXPECT_THROW(GUIUtility::GetControlState(nullptr, 7101), rt::ManagedException);
}

// Which bars a scroll area at (0, 0, 100, 100) shows for a view, with 10-point bars.
TEST_F(GUIPassTest, AScrollAreaShowsTheBarsItsViewNeeds)
{
    struct Case
    {
        float viewWidth, viewHeight;
        float visibleWidth, visibleHeight;
    };
    const Case cases[] = {
        {100, 100, 100, 100}, // no larger than the area: no bars
        {80, 200, 90, 100},   // too tall only: the vertical bar alone
        {200, 50, 100, 90},   // too wide only
        {95, 200, 90, 90},    // wider only than what the vertical bar leaves: both bars
        {200, 95, 90, 90},    // taller only than what the horizontal bar leaves: both bars
    };
    TE::GUIStyle* horizontal = m_Skin->GetSlot(11);
    TE::GUIStyle* vertical = m_Skin->GetSlot(15);
    horizontal->set_fixedHeight(10);
    vertical->set_fixedWidth(10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewWidth << " x " << c.viewHeight);
        TE::ScrollAreaState* state = nullptr;
        Pass(EventType::Repaint, 500, 500,
             [&]
             {
                 GUI::BeginScrollArea({0, 0, 100, 100}, {0, 0}, {0, 0, c.viewWidth, c.viewHeight}, false, false,
                                      horizontal, vertical, TE::GUIStyle::get_none());
                 state = GUI::scrollAreaStack->Peek();
                 GUI::EndScrollArea(true);
             });
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->visibleRect.width, c.visibleWidth);
        EXPECT_EQ(state->visibleRect.height, c.visibleHeight);
    }
}

TEST_F(GUIPassTest, TheClipOfTheViewRoundsItsOffsetHalfToEven)
{
    struct Case
    {
        float scrollY;
        float offsetY;
    };
    const Case cases[] = {{2.5f, -2}, {3.5f, -4}, {1.25f, -1}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scrollY);
        float pushed = 99;
        Pass(EventType::Repaint, 500, 500,
             [&]
             {
                 // The empty bar styles clamp the position instead of drawing a bar.
                 GUI::BeginScrollArea({0, 0, 100, 100}, {0, c.scrollY}, {0, 0, 100, 300}, false, false,
                                      TE::GUIStyle::get_none(), TE::GUIStyle::get_none(), TE::GUIStyle::get_none());
                 pushed = GetDisplayGUIState(0).clip.GetEntries().back().scrollOffset.y;
                 GUI::EndScrollArea(true);
             });
        EXPECT_EQ(pushed, c.offsetY);
    }
}

TEST_F(GUIPassTest, TheWheelScrollsTwentyPointsANotchThroughTheNextBegin)
{
    TE::GUIStyle* none = TE::GUIStyle::get_none();
    Vector2 scroll{0, 0};
    auto area = [&](const Rect& view)
    {
        return [&, view]
        {
            scroll = GUI::BeginScrollArea({0, 0, 100, 100}, scroll, view, false, false, none, none, none);
            GUI::EndScrollArea(true);
        };
    };
    const Rect tall{0, 0, 100, 1000};
    Pass(EventType::Repaint, 50, 50, area(tall));
    Pass(EventType::ScrollWheel, 50, 50, area(tall), {0, 3});
    EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::Used);
    EXPECT_EQ(scroll.y, 0); // the caller's variable follows on the next pass
    Pass(EventType::Repaint, 50, 50, area(tall));
    EXPECT_EQ(scroll.y, 60);
    // Outside the area the wheel is left alone.
    Pass(EventType::ScrollWheel, 150, 50, area(tall), {0, 3});
    EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::ScrollWheel);
    // Past the end it stops at the view's height less the visible one.
    Pass(EventType::ScrollWheel, 50, 50, area(tall), {0, 1000});
    Pass(EventType::Repaint, 50, 50, area(tall));
    EXPECT_EQ(scroll.y, 900);
    // A view smaller than the area stores the negative bound; the next begin pins it back to 0.
    scroll = {0, 0};
    const Rect small{0, 0, 100, 40};
    Pass(EventType::ScrollWheel, 50, 50, area(small), {0, 1});
    EXPECT_EQ(GUI::scrollAreaStack->get_Count(), 0);
    Pass(EventType::Repaint, 50, 50, area(small));
    EXPECT_EQ(scroll.y, 0);
}

TEST_F(GUIPassTest, ARealBarStyleWithoutNeedResetsThePositionAndTheEmptyStyleClampsIt)
{
    Vector2 scroll{0, 0};
    Pass(EventType::Repaint, 500, 500,
         [&]
         {
             scroll = GUI::BeginScrollArea({0, 0, 100, 100}, {5, 500}, {0, 0, 100, 300}, false, false,
                                           TE::GUIStyle::get_none(), TE::GUIStyle::get_none(),
                                           TE::GUIStyle::get_none());
             GUI::EndScrollArea(true);
         });
    EXPECT_EQ(scroll.x, 0);
    EXPECT_EQ(scroll.y, 200);
    Pass(EventType::Repaint, 500, 500,
         [&]
         {
             scroll = GUI::BeginScrollArea({0, 0, 100, 100}, {5, 7}, {0, 0, 50, 50}, false, false,
                                           m_Skin->GetSlot(11), m_Skin->GetSlot(15), TE::GUIStyle::get_none());
             GUI::EndScrollArea(true);
         });
    EXPECT_EQ(scroll.x, 0);
    EXPECT_EQ(scroll.y, 0);
}

TEST_F(GUIPassTest, AnEndWithoutItsBeginRaisesAndPopsNothing)
{
    size_t clipsBefore = 0, clipsAfter = 0;
    bool raised = false;
    Pass(EventType::Repaint, 0, 0,
         [&]
         {
             clipsBefore = GetDisplayGUIState(0).clip.GetEntries().size();
             try
             {
                 GUI::EndScrollArea(true);
             }
             catch (const rt::ManagedException& error)
             {
                 raised = rt::ObjectGetClass(error.Get()) == rt::ClassOf<rt::InvalidOperationException>();
             }
             clipsAfter = GetDisplayGUIState(0).clip.GetEntries().size();
         });
    EXPECT_TRUE(raised);
    EXPECT_EQ(clipsAfter, clipsBefore);
    EXPECT_EQ(clipsBefore, 1u);
}

// A horizontal slider at (0, 0, 100, 20), range 0 to 10, with a 10-point thumb: 9 pixels per unit.
TEST_F(GUIPassTest, ASliderJumpsToThePressAndFollowsTheDrag)
{
    TE::GUIStyle* trough = PlainStyle();
    TE::GUIStyle* thumb = PlainStyle();
    thumb->set_fixedWidth(10);
    const int32_t id = 7201;
    float value = 0;
    auto slide = [&] { value = GUI::Slider({0, 0, 100, 20}, value, 0, 0, 10, trough, thumb, true, id); };
    Pass(EventType::MouseDown, 50, 10, slide);
    EXPECT_EQ(GUIUtility::get_hotControl(), id);
    EXPECT_FLOAT_EQ(value, 5); // (50 - 5) / 9
    Pass(EventType::MouseDrag, 59, 10, slide);
    EXPECT_FLOAT_EQ(value, 6);
    Pass(EventType::MouseDrag, 500, 10, slide);
    EXPECT_FLOAT_EQ(value, 10);
    Pass(EventType::MouseUp, 500, 10, slide);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    // A thumb 2 points wide is still hit within 12 points about its centre: the press starts a drag and
    // keeps the value.
    thumb->set_fixedWidth(2);
    value = 0; // the thumb spans 0 to 2, its hit box -5 to 7
    Pass(EventType::MouseDown, 6, 10, slide);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GUIUtility::get_hotControl(), id);
    Pass(EventType::MouseUp, 6, 10, slide);
}

TEST_F(GUIPassTest, ASliderWithoutRoomForItsThumbIgnoresPressesAndDrags)
{
    TE::GUIStyle* trough = PlainStyle();
    TE::GUIStyle* thumb = PlainStyle();
    const int32_t id = 7202;
    struct Case
    {
        float thumbWidth;
        float start, end;
    };
    // The thumb fills the trough (0 pixels per unit), overfills it (a negative travel), or the range is empty.
    const Case cases[] = {{100, 0, 10}, {150, 0, 10}, {10, 4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.thumbWidth);
        thumb->set_fixedWidth(c.thumbWidth);
        float value = c.start;
        auto slide = [&] { value = GUI::Slider({0, 0, 100, 20}, value, 0, c.start, c.end, trough, thumb, true, id); };
        Pass(EventType::MouseDown, 90, 10, slide);
        Pass(EventType::MouseDrag, 95, 10, slide);
        EXPECT_EQ(value, c.start);
        EXPECT_EQ(GUIUtility::get_hotControl(), 0);
        EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::MouseDrag);
    }
}

// A vertical scroll bar over a 100-point view shown 20 at a time, held on its trough below the thumb.
TEST_F(GUIPassTest, AHeldTroughPagesAfter250msThenEvery30msOfTheMonotonicClock)
{
    TE::GUIStyle* bar = m_Skin->GetSlot(15);
    float value = 0;
    auto scrollBar = [&] { value = GUI::VerticalScrollBar({0, 0, 20, 100}, value, 20, 0, 100, bar); };
    Pass(EventType::MouseDown, 10, 95, scrollBar);
    EXPECT_FLOAT_EQ(value, 18); // one page: 0.9 of the 20 visible
    struct Step
    {
        int64_t now;
        float value;
    };
    const Step steps[] = {{1100, 18}, {1249, 18}, {1250, 36}, {1270, 36}, {1280, 54}, {1310, 72}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.now);
        s_Now = step.now;
        Pass(EventType::Repaint, 10, 95, scrollBar);
        EXPECT_FLOAT_EQ(value, step.value);
    }
    s_Now = 1340;
    Pass(EventType::Repaint, 10, 95, scrollBar);
    EXPECT_FLOAT_EQ(value, 80); // the last page stops at the end (100 - 20)
    Pass(EventType::MouseUp, 10, 95, scrollBar);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
}

TEST_F(GUIPassTest, AStepButtonStepsOnItsFirstRepaintThenAfter250msThenEvery30ms)
{
    TE::GUIStyle* bar = m_Skin->GetSlot(11);
    m_Skin->GetSlot(13)->set_fixedWidth(10); // left button
    m_Skin->GetSlot(14)->set_fixedWidth(10); // right button
    float value = 50;
    auto scrollBar = [&] { value = GUI::HorizontalScrollBar({0, 0, 100, 20}, value, 10, 0, 100, bar); };
    Pass(EventType::MouseDown, 95, 10, scrollBar); // the right button
    const std::pair<int64_t, float> steps[] = {{1000, 60}, {1100, 60}, {1250, 70}, {1260, 70}, {1280, 80}};
    for (auto [now, expected] : steps)
    {
        SCOPED_TRACE(now);
        s_Now = now;
        Pass(EventType::Repaint, 95, 10, scrollBar);
        EXPECT_FLOAT_EQ(value, expected);
    }
    Pass(EventType::MouseUp, 95, 10, scrollBar);
    EXPECT_EQ(GUI::scrollControlId, 0); // the next press counts as a first one again
}

// The window function of the test below, at namespace scope: a function of a local class has no linkage,
// so not every compiler takes it as a template argument.
struct WindowFunctionProbe
{
    static inline TE::GUISkin* s_Seen = nullptr;
    static inline Rect s_Rects[2];
    static void Run(int32_t)
    {
        s_Seen = GUI::currentSkin;
        TE::GUIStyle* fixed = PlainStyle();
        fixed->set_stretchWidth(false);
        s_Rects[0] = TE::GUILayoutUtility::ReserveRectSized(40, 20, fixed, nullptr);
        s_Rects[1] = TE::GUILayoutUtility::ReserveRectSized(30, 10, fixed, nullptr);
    }
};

TEST_F(GUIPassTest, AWindowFunctionRunsInItsSkinAndLaysOutItsOwnTree)
{
    TE::GUISkin*& s_Seen = WindowFunctionProbe::s_Seen;
    Rect(&s_Rects)[2] = WindowFunctionProbe::s_Rects;
    s_Seen = nullptr;
    auto* function = rt::NewDelegate<GUI::WindowFunction, &WindowFunctionProbe::Run>();
    TE::GUISkin* windowSkin = SlotSkin();
    TE::GUIStyle* style = PlainStyle();
    auto call = [&] { GUI::CallWindowDelegate(function, 7301, windowSkin, 1, 200, 120, style); };
    Pass(EventType::Layout, 0, 0, call);
    EXPECT_EQ(s_Seen, windowSkin);
    EXPECT_EQ(s_Rects[0].width, 1); // the placeholder
    TE::GUILayoutStack* root = TE::GUILayoutUtility::SelectTree(7301, true)->m_CurrentStack;
    EXPECT_EQ(root->m_OwnerWindow, 7301);
    EXPECT_EQ(root->m_LayoutRect.width, 200); // the forced size
    EXPECT_EQ(root->m_LayoutRect.height, 120);
    Pass(EventType::Repaint, 0, 0, call);
    EXPECT_EQ(s_Rects[0].y, 0);
    EXPECT_EQ(s_Rects[0].width, 40);
    EXPECT_EQ(s_Rects[1].y, 20);
    EXPECT_EQ(s_Rects[1].width, 30);
    EXPECT_EQ(GUI::currentSkin, m_Skin); // the skin in force is back
    // A window declared without a style lays out as with the empty one.
    Pass(EventType::Layout, 0, 0, [&] { GUI::CallWindowDelegate(function, 7302, nullptr, 0, 0, 0, nullptr); });
    EXPECT_EQ(TE::GUILayoutUtility::SelectTree(7302, true)->m_CurrentStack->m_Style, TE::GUIStyle::get_none());
}

TEST_F(GUIPassTest, GapsAndFillersShareARowAndAColumn)
{
    TE::GUIStyle* fixed = PlainStyle();
    fixed->set_stretchWidth(false);
    fixed->set_fixedWidth(20);
    fixed->set_fixedHeight(10);
    auto body = [&]
    {
        TE::GUIAutoLayout::BeginRow(nullptr);
        TE::GUIAutoLayout::Filler();
        TE::GUIAutoLayout::LabelWithStyle(TE::GUIContent::get_none(), fixed, nullptr);
        TE::GUIAutoLayout::Filler();
        TE::GUIAutoLayout::EndRow();
        TE::GUIAutoLayout::BeginRow(nullptr);
        TE::GUIAutoLayout::Gap(10);
        TE::GUIAutoLayout::EndRow();
        TE::GUIAutoLayout::BeginColumn(nullptr);
        TE::GUIAutoLayout::Gap(10);
        TE::GUIAutoLayout::EndColumn();
    };
    // The tree of a window forced to 100 x 100 points.
    auto window = [&]
    {
        TE::GUILayoutUtility::SelectTree(7401, true);
        const bool layout = TE::Event::get_current()->get_type() == (int32_t)EventType::Layout;
        if (layout)
        {
            auto* hints = rt::NewArray<TE::GUILayoutHint*>(2);
            hints->Data()[0] = TE::GUIAutoLayout::WidthFixedHint(100);
            hints->Data()[1] = TE::GUIAutoLayout::HeightFixedHint(100);
            TE::GUILayoutUtility::BeginWindowLayout(7401, TE::GUIStyle::get_none(), hints);
        }
        body();
        if (layout)
            TE::GUILayoutUtility::RunLayout();
    };
    Pass(EventType::Layout, 0, 0, window);
    Pass(EventType::Repaint, 0, 0, window);
    TE::GUILayoutStack* root = TE::GUILayoutUtility::SelectTree(7401, true)->m_CurrentStack;
    ASSERT_EQ(root->m_Items->get_Count(), 3);
    auto child = [&](int32_t stack, int32_t item)
    { return (*static_cast<TE::GUILayoutStack*>((*root->m_Items)[stack])->m_Items)[item]->m_LayoutRect; };
    EXPECT_EQ(child(0, 1).x, 40); // centred between two fillers of equal weight
    EXPECT_EQ(child(0, 1).width, 20);
    EXPECT_EQ(child(1, 0).width, 10); // along a row
    EXPECT_EQ(child(1, 0).height, 0);
    EXPECT_EQ(child(2, 0).width, 0); // along a column
    EXPECT_EQ(child(2, 0).height, 10);
}

// A platform without an on-screen keyboard: the field takes the mouse and the keys itself.
TEST_F(GUIPassTest, OnTheKeyPathAFieldEditsByKeysSelectsWithShiftAndPastes)
{
    SetRuntimePlatformOverride(2);
    struct Restore
    {
        ~Restore() { SetRuntimePlatformOverride(-1); }
    } restore;
    ASSERT_FALSE(TE::TouchScreenKeyboard::get_isSupported());
    const int32_t id = 7601;
    TE::GUIStyle* style = PlainStyle();
    auto* content = rt::New<TE::GUIContent>();
    content->Ctor();
    content->set_text(rt::StringNew("hello"));
    int32_t maxLength = -1;
    auto field = [&] { GUI::TextField({0, 0, 100, 20}, id, content, false, maxLength, style); };
    auto text = [&] { return rt::StringToUtf8(content->get_text()); };
    Pass(EventType::MouseDown, 5, 5, field);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), id);
    EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::Used);
    Pass(EventType::MouseUp, 5, 5, field);
    KeyPass("^a", field);
    KeyPass("backspace", field);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::Used);
    GUIUtility::set_systemCopyBuffer(rt::StringNew("Hi\nthere"));
    KeyPass("^v", field);
    EXPECT_EQ(text(), "Hi there"); // a single-line field turns the line break into a space
    KeyPass("#left", field);
    KeyPass("#left", field);
    KeyPass("^c", field);
    EXPECT_EQ(rt::StringToUtf8(GUIUtility::get_systemCopyBuffer()), "re");
    // Tab is left to the caller (the next field), unused; a line feed is dropped from a single line.
    KeyPass("tab", field);
    EXPECT_EQ(m_Event->get_type(), (int32_t)EventType::KeyDown);
    KeyPass("return", field);
    EXPECT_EQ(text(), "Hi there");
    maxLength = 3;
    Pass(EventType::Repaint, 500, 500, field);
    EXPECT_EQ(text(), "Hi ");
    maxLength = 0;
    Pass(EventType::Layout, 500, 500, field);
    EXPECT_EQ(text(), "");
    GUIUtility::set_keyboardControl(0);
    GUIUtility::set_hotControl(0);
}

TEST_F(GUIPassTest, APasswordIsMaskedOnlyWhereItIsShown)
{
    rt::String* masked = nullptr;
    Pass(EventType::Repaint, 0, 0, [&] { masked = GUI::MaskedText(rt::StringNew("secret"), u'*'); });
    EXPECT_EQ(rt::StringToUtf8(masked), "******");
    Pass(EventType::Layout, 0, 0, [&] { masked = GUI::MaskedText(rt::StringNew("secret"), u'*'); });
    EXPECT_EQ(rt::StringToUtf8(masked), "secret");
}

TEST_F(GUIPassTest, AnAutoLayoutTextFieldGetsThePlaceholderThenItsArrangedRect)
{
    TE::GUIStyle* style = PlainStyle();
    style->set_fixedWidth(60);
    style->set_fixedHeight(20);
    style->set_stretchWidth(false);
    rt::String* edited = nullptr;
    auto window = [&]
    {
        TE::GUILayoutUtility::SelectTree(7602, true);
        const bool layout = TE::Event::get_current()->get_type() == (int32_t)EventType::Layout;
        if (layout)
            TE::GUILayoutUtility::BeginWindowLayout(7602, TE::GUIStyle::get_none(), nullptr);
        edited = TE::GUIAutoLayout::TextField(rt::StringNew("name"), style, nullptr);
        if (layout)
            TE::GUILayoutUtility::RunLayout();
    };
    Pass(EventType::Layout, 0, 0, window);
    EXPECT_EQ(rt::StringToUtf8(edited), "name");
    Pass(EventType::Repaint, 0, 0, window);
    TE::GUILayoutStack* root = TE::GUILayoutUtility::SelectTree(7602, true)->m_CurrentStack;
    ASSERT_EQ(root->m_Items->get_Count(), 1);
    EXPECT_EQ((*root->m_Items)[0]->m_LayoutRect.width, 60);
    EXPECT_EQ(rt::StringToUtf8(edited), "name");
}

// Behaviour classes of the attribute checks: OnGUI with the attribute for display 1, with a subclass of
// it before an exact one for display 2, without it, an override that inherits its parent's, and a class
// without OnGUI.
struct TargetedBase : rt::Object
{
    void OnGUI() {}
};
struct TargetedOverride : TargetedBase
{
    void OnGUIOverride() {}
};
struct TargetedMixed : rt::Object
{
    void OnGUI() {}
};
struct Untargeted : rt::Object
{
    void OnGUI() {}
};
struct WithoutOnGUI : rt::Object
{
    void Update() {}
};
struct DerivedTarget : TE::GUITargetAttribute
{
};

template <int32_t Mask> rt::Object* Target()
{
    auto* attribute = rt::New<TE::GUITargetAttribute>();
    attribute->Ctor(Mask);
    return attribute;
}

rt::Object* DerivedTargetFor4()
{
    auto* attribute = rt::New<DerivedTarget>();
    attribute->Ctor(4);
    return attribute;
}

void RegisterTargetClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    using namespace rt;
    Image* image = ImageGetOrCreate("GUITargetChecks.dll");
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<DerivedTarget, TE::GUITargetAttribute>(image, "Checks", "DerivedTarget");
    ClassBuilder<TargetedBase>(image, "Checks", "TargetedBase").TORVO_RT_METHOD(TargetedBase, OnGUI,
        V, {Attr<TE::GUITargetAttribute>(&Target<2>)});
    ClassBuilder<TargetedOverride, TargetedBase>(image, "Checks", "TargetedOverride")
        .method<&TargetedOverride::OnGUIOverride>("OnGUI", V);
    ClassBuilder<TargetedMixed>(image, "Checks", "TargetedMixed")
        .TORVO_RT_METHOD(TargetedMixed, OnGUI, MethodAttr::Private,
                                       {Attr<DerivedTarget>(&DerivedTargetFor4), Attr<TE::GUITargetAttribute>(&Target<8>)});
    ClassBuilder<Untargeted>(image, "Checks", "Untargeted").TORVO_RT_METHOD(Untargeted, OnGUI);
    ClassBuilder<WithoutOnGUI>(image, "Checks", "WithoutOnGUI").TORVO_RT_METHOD(WithoutOnGUI, Update);
    ImageSetupAll(image);
}

TEST(GUITargetAttribute, TheMaskOfTheFirstExactAttributeOnOnGUIOrMinusOne)
{
    RegisterTargetClasses();
    auto mask = [](rt::Class* klass)
    { return TE::GUITargetAttribute::GetGUITargetAttrValue(rt::ClassGetTypeObject(klass), rt::StringNew("OnGUI")); };
    EXPECT_EQ(mask(rt::ClassOf<TargetedBase>()), 2);
    EXPECT_EQ(mask(rt::ClassOf<TargetedOverride>()), 2); // inherited from the overridden method
    EXPECT_EQ(mask(rt::ClassOf<TargetedMixed>()), 8);    // the subclass before it is passed over
    EXPECT_EQ(mask(rt::ClassOf<Untargeted>()), -1);
    EXPECT_EQ(mask(rt::ClassOf<WithoutOnGUI>()), -1);
    EXPECT_EQ(TE::GUITargetAttribute::GetGUITargetAttrValue(nullptr, rt::StringNew("OnGUI")), -1);
}
} // namespace
