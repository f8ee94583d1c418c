// The GUI's script-side classes on the script runtime with the engine's native GUI bodies: key strings,
// event equality and hashing, the master event, the pass bracket and the content temporaries.
#include <gtest/gtest.h>

#include <vector>

#include "engine/imgui/GUIState.h"
#include "engine/interfaces/NativeEvent.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/serialization/ScriptFieldValues.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace
{
using TorvoEngine::Event;
using TorvoEngine::GUIContent;
using TorvoEngine::GUIUtility;

// A null pointer stays a null managed string while "" becomes a real empty string, so tables can
// pass both to the code under test as separate cases.
rt::String* Str(const char* text)
{
    return text != nullptr ? rt::StringNew(text) : nullptr;
}

// Allocation and construction are separate steps on the script runtime: Ctor must run before
// set_type, which writes to the event that Ctor sets up.
Event* NewEvent(TorvoEngine::EventType type)
{
    auto* event = rt::New<Event>();
    event->Ctor();
    event->set_type((int32_t)type);
    return event;
}

// Each row gives a key string and the exact event it must parse to. Failed parses still yield a
// KeyDown event, with key code 0 and the prefix modifiers that were read, so the result can be
// read without a null check.
TEST(IMGUIScriptEvent, KeyStringsParseToKeyDownEvents)
{
    // The prefixes add modifier bits: # is 1, ^ is 2, & is 4 and % is 8. Some named keys, such as
    // the arrows, paging keys, backspace and f15, add 64 as well. So "#Down" gives key code 274
    // with modifiers 1 | 64 = 65.
    struct Case
    {
        const char* key;
        int32_t keyCode;
        char16_t character;
        int32_t modifiers;
        bool logsError;
    };
    // Close rows differ on purpose. A modifier clears the character of a plain letter ("a" against
    // "#a"), but a bracketed keypad key keeps it ("%[7]"). A repeated prefix sets its bit once.
    // "left" carries 64, while the enum-style name "LeftArrow" reaches the same key code without
    // it. An empty string is accepted silently, but a prefix with nothing after it logs an error.
    const Case cases[] = {
        {nullptr, 0, 0, 0, false},
        {"", 0, 0, 0, false},
        {"a", 97, u'a', 0, false},
        {"A", 97, u'a', 0, false},
        {"#a", 97, 0, 1, false},
        {"##a", 97, 0, 1, false},
        {"&%x", 120, 0, 4 | 8, false},
        {"^", 0, 0, 2, true},
        {"#nokey", 0, 0, 1, true},
        {"up", 273, 0, 64, false},
        {"#Down", 274, 0, 1 | 64, false},
        {"left", 276, 0, 64, false},
        {"right", 275, 0, 64, false},
        {"pgdown", 281, 0, 64, false},
        {"page down", 281, 0, 64, false},
        {"pgup", 280, 0, 64, false},
        {"page up", 280, 0, 64, false},
        {"backspace", 8, 0, 64, false},
        {"f15", 296, 0, 64, false},
        {"tab", 9, 0, 0, false},
        {"^escape", 27, 0, 2, false},
        {"return", 13, u'\n', 0, false},
        {"space", 32, u' ', 0, false},
        {"[enter]", 271, u'\n', 0, false},
        {"[=]", 272, u'=', 0, false},
        {"[equals]", 272, u'=', 0, false},
        {"%[7]", 263, u'7', 8, false},
        {"LeftArrow", 276, 0, 0, false},
        {"keypadmultiply", 268, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key != nullptr ? c.key : "(null)");
        // A fresh capture per row keeps the count at the end of the loop body to this key's own
        // messages.
        objects_test::LogCapture log;
        Event* event = Event::ParseKeyEvent(Str(c.key));
        EXPECT_EQ(event->get_type(), (int32_t)TorvoEngine::EventType::KeyDown);
        EXPECT_EQ(event->get_keyCode(), c.keyCode);
        EXPECT_EQ(event->get_character(), c.character);
        EXPECT_EQ(event->get_modifiers(), c.modifiers);
        EXPECT_EQ(log.Count("Unable to find key name that matches"), c.logsError ? 1u : 0u);
    }
}

// Key events compare by key code and modifiers, leaving out bit 32 (caps lock), but the hash is
// keyCode * 37 with all the modifier bits OR-ed in. For "#a" that is 97 * 37 = 3589, and 3589 | 1
// is still 3589. With caps lock it becomes 3589 | 32 = 3621, so two events can be equal and yet
// hash differently.
TEST(IMGUIScriptEvent, EqualityIgnoresCapsLockAndTheHashKeepsIt)
{
    Event* a = Event::ParseKeyEvent(Str("#a"));
    Event* b = Event::ParseKeyEvent(Str("#a"));
    b->set_modifiers(b->get_modifiers() | 32);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode() | 32, b->GetHashCode());
    EXPECT_NE(a->GetHashCode(), b->GetHashCode());
    EXPECT_EQ(a->GetHashCode(), (97 * 37) | 1);
    EXPECT_FALSE(a->Equals(Event::ParseKeyEvent(Str("a"))));
    EXPECT_FALSE(a->Equals(Event::ParseKeyEvent(Str("#b"))));
    // Null and an object of another class both compare unequal instead of raising, even when the
    // string spells the same key.
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(rt::StringNew("#a")));

    // An event that is neither key nor mouse equals only itself; two separate repaints differ.
    // With no modifiers set its hash is 1 * 37.
    Event* repaint = NewEvent(TorvoEngine::EventType::Repaint);
    EXPECT_TRUE(repaint->Equals(repaint));
    EXPECT_FALSE(repaint->Equals(NewEvent(TorvoEngine::EventType::Repaint)));
    EXPECT_EQ(repaint->GetHashCode(), 37);

    // Mouse events keep their type only with the pointer inside the clip: inside a clip of the whole screen.
    DisplayGUIState& state = GetCurrentGUIState();
    state.clip.Begin(state.GetCurrentEvent());
    // Neither event was given a position, so both sit at the zero vector. Mouse events of one type
    // at one position are equal, and the position's hash takes the place that the key code has for
    // keys.
    Event* down = NewEvent(TorvoEngine::EventType::MouseDown);
    Event* again = NewEvent(TorvoEngine::EventType::MouseDown);
    EXPECT_TRUE(down->Equals(again));
    EXPECT_FALSE(down->Equals(NewEvent(TorvoEngine::EventType::MouseUp)));
    EXPECT_EQ(down->GetHashCode(), TorvoEngine::Vector2{}.GetHashCode() * 37);
    EXPECT_TRUE(down->get_isMouse());
    EXPECT_FALSE(down->get_isKey());
    EXPECT_TRUE(a->get_isKey() && a->get_shift() && !a->get_alt());
    // The GUI state outlives this test, so the clip opened above has to be closed before another
    // test reads events through it.
    state.clip.Reset();
}

// The parts printed depend on the event. A key event prints its character as a decimal code, but
// only when it has one, so "#a" has no Character part while "a" shows \97. A layout event prints
// its type name alone.
TEST(IMGUIScriptEvent, TheTextFormNamesTypeModifiersAndKey)
{
    EXPECT_EQ(rt::StringToUtf8(Event::ParseKeyEvent(Str("#a"))->ToString()),
              "Event:KeyDown   Modifiers:Shift   KeyCode:97");
    EXPECT_EQ(rt::StringToUtf8(Event::ParseKeyEvent(Str("a"))->ToString()),
              "Event:KeyDown   Character:\\97   Modifiers:None   KeyCode:97");
    EXPECT_EQ(rt::StringToUtf8(NewEvent(TorvoEngine::EventType::Layout)->ToString()), "Layout");
}

// One script object stands for the master event of whichever display is current. Switching
// displays leaves the object alone and repoints its m_Ptr at that display's native event, so a
// script that keeps the object sees the new display's event through it.
TEST(IMGUIScriptEvent, TheMasterEventIsSharedAndFollowsTheDisplay)
{
    Event::Internal_MakeMasterEventCurrent(2);
    Event* shared = Event::get_current();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(&GetDisplayGUIState(2).GetCurrentEvent(), shared->m_Ptr);
    // Ending on display 0 also leaves the master event there for the tests that follow.
    Event::Internal_MakeMasterEventCurrent(0);
    EXPECT_EQ(Event::get_current(), shared);
    EXPECT_EQ(static_cast<NativeEvent*>(shared->m_Ptr)->displayIndex, 0);
    EXPECT_EQ(&GetDisplayGUIState(0).GetCurrentEvent(), shared->m_Ptr);
}

// EndGUIFromException looks through nested TargetInvocationException layers and answers true only
// when a GUIExitException lies at the bottom. A wrapper with no inner exception ends at null and
// answers false, just as a plain null does.
TEST(IMGUIScriptUtility, OnlyTheExactExitExceptionEndsAPassQuietly)
{
    auto exit = [] { return rt::NewException<TorvoEngine::GUIExitException>(); };
    // Passing null as the inner exception gives the wrapper that holds nothing, used by the
    // "wrapper alone" row.
    auto wrap = [](rt::Object* inner)
    { return rt::NewException<rt::TargetInvocationException>("wrapped", inner); };
    struct Case
    {
        const char* name;
        rt::Object* exception;
        bool handled;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"exit", exit(), true},
        {"exit wrapped once", wrap(exit()), true},
        {"exit wrapped twice", wrap(wrap(exit())), true},
        {"argument error", rt::NewException<rt::ArgumentException>("x"), false},
        {"wrapper alone", wrap(nullptr), false},
        {"wrapped argument error", wrap(rt::NewException<rt::ArgumentException>("x")), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GUIUtility::EndGUIFromException(c.exception), c.handled);
    }
}

TEST(IMGUIScriptUtility, GUICallsOutsideOnGUIRaiseTheArgumentError)
{
    // The check depends on depth 0. Tests that raise the depth by hand must set it back, or this
    // one would see an open pass.
    ASSERT_EQ(GetCurrentGUIState().onGUIDepth, 0);
    try
    {
        GUIUtility::RequireGUIPass();
        FAIL() << "no error outside OnGUI";
    }
    catch (const rt::ManagedException& raised)
    {
        rt::Object* e = raised.Get();
        // Managed exceptions arrive in C++ as one type, rt::ManagedException, so the managed class
        // has to be compared separately. The comparison is exact: a subclass of ArgumentException
        // would fail it.
        EXPECT_EQ(rt::ObjectGetClass(e), rt::ClassOf<rt::ArgumentException>());
        EXPECT_NE(rt::ExceptionGetMessageUtf8(e).find(TorvoEngine::kGUIOutsideOnGUIMessage), std::string::npos);
    }
}

// TempContentText hands out one shared content and refills it on each call, and EndGUI wipes it.
// Code that needs the text beyond the pass, or beyond the next call, must take its own copy.
TEST(IMGUIScriptContent, TheEndOfAPassClearsTheTemporaries)
{
    GUIContent* text = GUIContent::TempContentText(Str("label"));
    text->m_Tooltip = Str("tip");
    EXPECT_EQ(rt::StringToUtf8(text->m_Text), "label");
    // Inside a pass, as the native dispatch brackets it (the skin setter of BeginGUI checks the depth).
    GetCurrentGUIState().onGUIDepth = 1;
    // The second argument is the owner id; s_OwnerId still holds it after EndGUI, as checked
    // below.
    GUIUtility::BeginGUI(0, 1, 0);
    GUIUtility::EndGUI(0);
    // Depth goes back to 0 by hand because no native dispatch is here to close the bracket.
    GetCurrentGUIState().onGUIDepth = 0;
    // The end of the pass selected the owner's layout tree; the engine's stop would drop it.
    TorvoEngine::GUILayoutUtility::ResetStatics();
    // After the wipe the text is null but the tooltip is an empty string, so the two fields need
    // different checks.
    EXPECT_EQ(text->m_Text, nullptr);
    EXPECT_EQ(rt::StringToUtf8(text->m_Tooltip), "");
    GUIContent* again = GUIContent::TempContentText(Str("next"));
    // The same object comes back, so `text` and `again` are aliases, and the tooltip set before
    // the pass does not leak into the new label.
    EXPECT_EQ(again, text);
    EXPECT_EQ(rt::StringToUtf8(again->m_Tooltip), "");
    EXPECT_EQ(GUIUtility::s_OwnerId, 1);

    GUIContent* copy = rt::New<GUIContent>();
    copy->CtorCopy(again);
    EXPECT_EQ(rt::StringToUtf8(copy->get_text()), "next");
    EXPECT_EQ(rt::StringToUtf8(GUIContent::none->get_text()), "");
}

// Marshalling a content raises because m_Image is a reference field, which has no by-value native
// form. The exact message is checked, including the field and type names.
TEST(IMGUIScriptContent, AContentNeverCrossesByValue)
{
    try
    {
        GUIContent::MarshalToNative(GUIContent::none);
        FAIL() << "a content crossed by value";
    }
    catch (const rt::ManagedException& raised)
    {
        rt::Object* e = raised.Get();
        EXPECT_EQ(rt::ObjectGetClass(e), rt::ClassOf<rt::MarshalDirectiveException>());
        EXPECT_EQ(rt::ExceptionGetMessageUtf8(e), "Cannot marshal field 'm_Image' of type 'GUIContent': Reference "
                                                  "type field marshaling is not supported.");
    }
}
// The style gets its native record from Ctor, so RecordOf must not be used on one that has only
// been allocated.
TorvoEngine::GUIStyle* NewStyle()
{
    auto* style = rt::New<TorvoEngine::GUIStyle>();
    style->Ctor();
    return style;
}

::GUIStyle& RecordOf(TorvoEngine::GUIStyle* style)
{
    // The leading :: selects the native record type instead of the script class of the same name.
    // The result refers into the style's own record, so it must not outlive the style.
    return *static_cast<::GUIStyle*>(style->m_Ptr);
}

// State and offset getters return views cached per style, not copies: asking twice gives the same
// object, and its m_Ptr is the address of the matching member in the native record. Writing
// through a view therefore changes the style.
TEST(IMGUIScriptStyle, ANewStyleHasTheRecordDefaultsAndItsViewsPointIntoIt)
{
    TorvoEngine::GUIStyle* style = NewStyle();
    EXPECT_TRUE(style->get_richText());
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    for (int32_t i = 0; i < TorvoEngine::GUIStyle::kStateCount; ++i)
    {
        TorvoEngine::GUIStyleState* state = style->GetState(i);
        EXPECT_EQ(state, style->GetState(i));
        EXPECT_EQ(state->m_Ptr, &RecordOf(style).states[i]);
        EXPECT_EQ(state->m_SourceStyle, style);
        // The default text colour has full alpha and no red, so text is opaque without any setup.
        EXPECT_EQ(RecordOf(style).states[i].textColor[3], 1.0f);
        EXPECT_EQ(RecordOf(style).states[i].textColor[0], 0.0f);
    }
    EXPECT_EQ(style->get_padding(), style->get_padding());
    EXPECT_EQ(style->get_padding()->m_Ptr, &RecordOf(style).padding);
    EXPECT_EQ(style->get_margin()->m_Ptr, &RecordOf(style).margin);
    EXPECT_EQ(style->get_border()->m_Ptr, &RecordOf(style).border);
    EXPECT_EQ(style->get_overflow()->m_Ptr, &RecordOf(style).overflow);

    TorvoEngine::RectOffset* padding = style->get_padding();
    padding->set_left(2);
    padding->set_right(3);
    padding->set_top(4);
    padding->set_bottom(5);
    // Remove shrinks the rectangle by the padding on each side: x = 0 + 2, y = 0 + 4, width = 100
    // - 2 - 3 = 95 and height = 50 - 4 - 5 = 41.
    const TorvoEngine::Rect inner = padding->Remove({0, 0, 100, 50});
    EXPECT_EQ(inner.x, 2);
    EXPECT_EQ(inner.y, 4);
    EXPECT_EQ(inner.width, 95);
    EXPECT_EQ(inner.height, 41);
    style->set_name(Str("button"));
    EXPECT_EQ(rt::StringToUtf8(style->ToString()), "GUIStyle 'button'");
}

TEST(IMGUIScriptStyle, PaddedSizesAndTheWidthDependence)
{
    TorvoEngine::GUIStyle* style = NewStyle();
    TorvoEngine::RectOffset* padding = style->get_padding();
    padding->set_left(3);
    padding->set_right(4);
    padding->set_top(1);
    padding->set_bottom(1);
    // The width is 10.2 + 3 + 4 = 17.2, rounded up to 18; the height is 5 + 1 + 1 = 7. Rounding up
    // keeps the content from being cut by a fraction of a pixel.
    TorvoEngine::Vector2 size = style->CalcPaddedSize({10.2f, 5.0f});
    EXPECT_EQ(size.x, 18.0f);
    EXPECT_EQ(size.y, 7.0f);
    // A non-zero fixed width replaces the computed one, padding included.
    style->set_fixedWidth(50);
    EXPECT_EQ(style->CalcPaddedSize({10.2f, 5.0f}).x, 50.0f);

    // Height depends on width only when the fixed height is 0, word wrap is on and the image
    // position is not 2. Each false row breaks exactly one of these conditions.
    struct Case
    {
        float fixedHeight;
        bool wordWrap;
        int32_t imagePosition;
        bool depends;
    };
    const Case cases[] = {
        {0, true, 0, true}, {0, false, 0, false}, {20, true, 0, false}, {0, true, 2, false}, {0, true, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fixedHeight << " " << c.wordWrap << " " << c.imagePosition);
        style->set_fixedHeight(c.fixedHeight);
        style->set_wordWrap(c.wordWrap);
        style->set_imagePosition(c.imagePosition);
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.depends);
    }
}

// The setter copies the other state's values into this style's record and keeps its own view
// object. Script references to the view stay valid, and later changes to the source state do not
// carry over.
TEST(IMGUIScriptStyle, AssigningAStateCopiesItsValues)
{
    TorvoEngine::GUIStyle* a = NewStyle();
    TorvoEngine::GUIStyle* b = NewStyle();
    b->get_normal()->set_textColor({1, 0, 0, 1});
    TorvoEngine::GUIStyleState* view = a->get_normal();
    a->set_normal(b->get_normal());
    EXPECT_EQ(a->get_normal(), view);
    EXPECT_EQ(RecordOf(a).states[0].textColor[0], 1.0f);
    b->get_normal()->set_textColor({0, 1, 0, 1});
    EXPECT_EQ(RecordOf(a).states[0].textColor[0], 1.0f);
    EXPECT_EQ(RecordOf(a).states[0].textColor[1], 0.0f);
    // Null is refused with a managed exception, since there would be no values to copy.
    EXPECT_THROW(a->set_normal(nullptr), rt::ManagedException);
    EXPECT_THROW(a->set_margin(nullptr), rt::ManagedException);
}

// A view into a style's record frees nothing when it is finalised and keeps its style; a state that made
// its own record frees it.
TEST(IMGUIScriptStyle, OnlyARecordTheViewMadeIsFreedByIt)
{
    TorvoEngine::GUIStyle* style = NewStyle();
    TorvoEngine::GUIStyleState* view = style->get_hover();
    TorvoEngine::RectOffset* margin = style->get_margin();
    // Finalize is called directly here, so the result does not depend on when a collection
    // happens.
    view->Finalize();
    margin->Finalize();
    EXPECT_EQ(view->m_Ptr, &RecordOf(style).states[1]);
    // The view still works after finalisation: its pointer was left in place and the write reaches
    // the style's record.
    view->set_textColor({0, 0, 1, 1});
    EXPECT_EQ(RecordOf(style).states[1].textColor[2], 1.0f);
    EXPECT_EQ(view->m_SourceStyle, style);

    auto* own = rt::New<TorvoEngine::GUIStyleState>();
    own->Ctor();
    // The null source style is what sets this state apart from a view: it belongs to no style, so
    // its record is its own and m_Ptr is cleared once that is freed.
    EXPECT_EQ(own->m_SourceStyle, nullptr);
    ASSERT_NE(own->m_Ptr, nullptr);
    own->Finalize();
    EXPECT_EQ(own->m_Ptr, nullptr);
}
TorvoEngine::GUISkin* NewSkin(const char* name)
{
    auto* skin = rt::New<TorvoEngine::GUISkin>();
    skin->Ctor();
    skin->set_name(Str(name));
    return skin;
}

// The name keeps its case as given; it is the skin's lookup that ignores case.
TorvoEngine::GUIStyle* NamedStyle(const char* name)
{
    TorvoEngine::GUIStyle* style = NewStyle();
    style->set_name(Str(name));
    return style;
}

// A new skin's custom list is not empty but holds one null, so code walking the list must skip
// null entries.
TEST(IMGUIScriptSkin, ANewSkinHasOneEmptyCustomEntryAndTheDefaultSettings)
{
    TorvoEngine::GUISkin* skin = NewSkin("fresh");
    ASSERT_NE(skin->get_customStyles(), nullptr);
    ASSERT_EQ(skin->get_customStyles()->Length(), 1);
    EXPECT_EQ(skin->get_customStyles()->Data()[0], nullptr);
    TorvoEngine::GUISettings* settings = skin->get_settings();
    EXPECT_TRUE(settings->get_selectWordOnDoubleClick());
    EXPECT_TRUE(settings->get_selectLineOnTripleClick());
    EXPECT_EQ(settings->get_cursorColor().r, 1.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
    EXPECT_EQ(settings->get_selectionColor().b, 1.0f);
    EXPECT_EQ(settings->get_cursorFlashSpeed(), TorvoEngine::GUISettings::Internal_GetCursorFlashSpeed());
    // Zero is a real setting and is returned as it is; it does not fall back to the system flash
    // speed that a new settings object reports.
    settings->m_CursorFlashSpeed = 0;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
}

// Lookups go through one map filled from the fixed slots and then from the custom styles, with
// case ignored. A later entry replaces an earlier one under the same name.
TEST(IMGUIScriptSkin, NamesFindFixedSlotsInAnyCaseAndCustomStylesHideThem)
{
    TorvoEngine::GUISkin* skin = NewSkin("lookups");
    EXPECT_EQ(skin->FindStyle(Str("BUTTON")), skin->get_buttonStyle());
    EXPECT_EQ(rt::StringToUtf8(skin->get_buttonStyle()->get_name()), "button");
    EXPECT_EQ(skin->FindStyle(Str("nothing")), nullptr);

    auto* customs = rt::NewArray<TorvoEngine::GUIStyle*>(4);
    TorvoEngine::GUIStyle* label = NamedStyle("LaBeL");
    TorvoEngine::GUIStyle* first = NamedStyle("twice");
    TorvoEngine::GUIStyle* second = NamedStyle("Twice");
    // The set covers a clash with a fixed slot, a null entry that must be skipped, and two names
    // that differ only in case, where the later one wins.
    customs->Data()[0] = label;
    customs->Data()[1] = nullptr;
    customs->Data()[2] = first;
    customs->Data()[3] = second;
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->FindStyle(Str("label")), label);
    // Only the name lookup is redirected; the fixed label slot still holds its own style.
    EXPECT_NE(skin->get_labelStyle(), label);
    EXPECT_EQ(skin->FindStyle(Str("TWICE")), second);

    // Slot 7 set to null gets a fresh style under its key; a renamed fixed style is renamed back.
    TorvoEngine::GUIStyle* window = skin->GetSlot(6);
    // Slots are indexed from 0 here, so index 6 is the seventh slot.
    skin->SetSlot(6, nullptr);
    ASSERT_NE(skin->GetSlot(6), nullptr);
    EXPECT_NE(skin->GetSlot(6), window);
    EXPECT_EQ(rt::StringToUtf8(skin->GetSlot(6)->get_name()), "window");
    skin->get_buttonStyle()->set_name(Str("renamed"));
    // Changing a style's name does not touch the map by itself. Refresh gives the fixed style its
    // key back and leaves "renamed" unknown.
    skin->Refresh();
    EXPECT_EQ(rt::StringToUtf8(skin->get_buttonStyle()->get_name()), "button");
    EXPECT_EQ(skin->FindStyle(Str("renamed")), nullptr);
}

// The styles a script's foreach over the skin meets, through the skin's IEnumerable registration.
std::vector<TorvoEngine::GUIStyle*> EnumeratedStyles(TorvoEngine::GUISkin* skin)
{
    std::vector<TorvoEngine::GUIStyle*> styles;
    // MoveNext has to run before the first get_Current, as the enumerator starts ahead of the
    // first style.
    rt::IEnumerator* it = reinterpret_cast<rt::IEnumerable*>(skin)->GetEnumerator();
    while (it->MoveNext())
        styles.push_back(static_cast<TorvoEngine::GUIStyle*>(it->get_Current()));
    return styles;
}

// Enumeration follows the order in which names first entered the map, which differs from slot
// order where the window comes before the two text styles. Replacing a style keeps its position.
TEST(IMGUIScriptSkin, EnumerationYieldsTheMapsStylesFixedSlotsFirst)
{
    TorvoEngine::GUISkin* skin = NewSkin("listed");
    skin->m_StyleMap = nullptr; // a skin whose map was never built builds it first
    std::vector<TorvoEngine::GUIStyle*> styles = EnumeratedStyles(skin);
    ASSERT_EQ(styles.size(), 20u);
    // The rebuild order: slots 1 to 4, then the window (7), the text field (5) and the text area (6).
    const int32_t order[] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // Entry 4, for example, must be slot index 6 (the window) and entry 5 slot index 4.
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i], skin->GetSlot(order[i])) << "entry " << i;

    // A custom style under a slot's name takes that entry's place; a new name comes after the slots.
    auto* customs = rt::NewArray<TorvoEngine::GUIStyle*>(3);
    TorvoEngine::GUIStyle* box = NamedStyle("BOX");
    TorvoEngine::GUIStyle* extra = NamedStyle("extra");
    // "extra" comes first in the array but its name is new, so it lands after the 20 slots as
    // entry 20. "BOX" comes last but takes over entry 0. The total is 20 + 1 = 21.
    customs->Data()[0] = extra;
    customs->Data()[1] = nullptr;
    customs->Data()[2] = box;
    skin->set_customStyles(customs);
    styles = EnumeratedStyles(skin);
    ASSERT_EQ(styles.size(), 21u);
    EXPECT_EQ(styles[0], box);
    EXPECT_EQ(styles[1], skin->get_buttonStyle());
    EXPECT_EQ(styles[20], extra);
}

// The type is checked by runtime lookup, the way scripts would reach it: it must be registered by
// name, and both methods must take no arguments.
TEST(IMGUIScriptValues, EmptyScriptValueIsAFieldlessValueTypeWithTwoMethods)
{
    rt::Class* klass = rt::ClassFromName("TorvoEngine", "EmptyScriptValue");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(rt::ClassIsValueType(klass));
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(klass, fields);
    EXPECT_TRUE(fields.empty());
    EXPECT_NE(rt::ClassGetMethodFromName(klass, "Reset", 0), nullptr);
    EXPECT_NE(rt::ClassGetMethodFromName(klass, "Apply", 0), nullptr);
}

TEST(IMGUIScriptSkin, AMissingStyleWarnsOnceAndAnswersTheRedFallback)
{
    TorvoEngine::GUISkin* skin = NewSkin("GameSkin");
    Event::Internal_MakeMasterEventCurrent(0);
    // The warning ends with the current event's type, so the type has to be set before the lookup
    // for the message to match.
    Event::get_current()->set_type((int32_t)TorvoEngine::EventType::Repaint);
    // The capture starts after the skin is built, so only messages from the lookups are counted.
    objects_test::LogCapture log;
    TorvoEngine::GUIStyle* style = skin->GetStyleOrFallback(Str("missingthumb"));
    EXPECT_EQ(style, TorvoEngine::GUISkin::get_fallbackStyle());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unable to find style 'missingthumb' in skin 'GameSkin' Repaint");
    EXPECT_TRUE(style->get_stretchHeight());
    EXPECT_EQ(RecordOf(style).states[0].textColor[0], 1.0f);
    EXPECT_EQ(RecordOf(style).states[0].textColor[1], 0.0f);
    // A name that is found, whatever its case, returns the slot's style and adds no log entry.
    EXPECT_EQ(skin->GetStyleOrFallback(Str("Box")), skin->GetSlot(0));
    EXPECT_EQ(log.Entries().size(), 1u);
}
// One event through a pass of a repeat button at (10, 10, 50, 20), the pointer at x.
struct RepeatStep
{
    // `answers` is the button's return value for the pass; `holds` tells whether a control is hot
    // once the pass is over. With y fixed at 15, x = 20 or 30 is inside the button, which spans 10
    // to 60, and 100 is outside.
    TorvoEngine::EventType type;
    float x;
    bool answers;
    bool holds;
};

// A press makes the button hot but answers false. While it is hot, repaints answer true only with
// the pointer inside. A release drops the hot control wherever it happens, and answers true only
// inside.
TEST(IMGUIScriptControls, ARepeatButtonAnswersWhileHeldOnItAndOnAReleaseInside)
{
    Event::Internal_MakeMasterEventCurrent(0);
    Event* event = Event::get_current();
    auto& record = *static_cast<NativeEvent*>(event->m_Ptr);
    DisplayGUIState& state = GetDisplayGUIState(0);
    // The sequence is shared by the steps because the hot control is matched by id: the button
    // must get the same id in each pass to recognise its own press.
    ControlIDSequence ids;
    // The fifth step repaints inside the button after a release outside, which shows that being
    // under the pointer is not enough without a hold.
    const RepeatStep steps[] = {
        {TorvoEngine::EventType::MouseDown, 20, false, true}, {TorvoEngine::EventType::Repaint, 20, true, true},
        {TorvoEngine::EventType::Repaint, 100, false, true},  {TorvoEngine::EventType::MouseUp, 100, false, false},
        {TorvoEngine::EventType::Repaint, 20, false, false},  {TorvoEngine::EventType::MouseDown, 20, false, true},
        {TorvoEngine::EventType::MouseUp, 30, true, false},
    };
    TorvoEngine::GUIStyle* style = NewStyle();
    int step = 0;
    for (const RepeatStep& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << step++);
        record.type = (int64_t)s.type;
        record.mousePosition[0] = s.x;
        record.mousePosition[1] = 15;
        // The record must hold this step's type and position before the clip and the pass open on
        // it.
        state.clip.Begin(record);
        state.BeginOnGUI(ids);
        const bool answer = TorvoEngine::GUI::RepeatButton({10, 10, 50, 20}, GUIContent::none, style, 2);
        state.EndOnGUI();
        state.clip.Reset();
        EXPECT_EQ(answer, s.answers);
        EXPECT_EQ(GUIUtility::get_hotControl() != 0, s.holds);
    }
    // A failed EXPECT does not stop the test, so the hot control is cleared here to keep a
    // leftover hold out of later tests.
    GUIUtility::set_hotControl(0);
}

// Only the raise is checked here; the exception class and message are covered by the
// RequireGUIPass test.
TEST(IMGUIScriptControls, ControlsOutsideOnGUIRaiseBeforeTouchingState)
{
    ASSERT_EQ(GetCurrentGUIState().onGUIDepth, 0);
    EXPECT_THROW(TorvoEngine::GUI::Label({0, 0, 10, 10}, Str("x")), rt::ManagedException);
    EXPECT_THROW(TorvoEngine::GUI::Button({0, 0, 10, 10}, Str("x")), rt::ManagedException);
    EXPECT_THROW(TorvoEngine::GUI::get_skin(), rt::ManagedException);
    EXPECT_THROW(TorvoEngine::GUI::DrawTextureRegion({0, 0, 10, 10}, nullptr, {0, 0, 1, 1}), rt::ManagedException);
}

TEST(IMGUIScriptControls, SettingTheSkinMakesItActiveAndNullTakesTheDefault)
{
    TorvoEngine::GUISkin* skin = NewSkin("mine");
    // Both skin accessors raise at depth 0, so the test opens a pass by hand and closes it at the
    // end.
    GetCurrentGUIState().onGUIDepth = 1;
    TorvoEngine::GUI::set_skin(skin);
    EXPECT_EQ(TorvoEngine::GUI::get_skin(), skin);
    EXPECT_EQ(TorvoEngine::GUISkin::s_ActiveSkin, skin);
    // Setting null selects the default skin instead of leaving none, so the getter still returns a
    // usable skin. It also stops this test's skin from staying active.
    TorvoEngine::GUI::set_skin(nullptr);
    EXPECT_EQ(TorvoEngine::GUI::get_skin(), GUIUtility::get_DefaultSkin());
    GetCurrentGUIState().onGUIDepth = 0;
}
} // namespace

namespace
{
// Created in AfterStart and deleted in BeforeStop; the manager context holds the same pointer in
// between.
MonoManager* s_MonoManager = nullptr;

// Runs once the engine test base is up. The script runtime comes first, because the manager's
// class tables are filled from it; a false result reports that the runtime could not start.
bool AfterStart()
{
    // Set before the runtime starts, so finalisers do not run on a thread of their own alongside
    // the tests.
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    InitPersistentManager();
    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    // Messages logged while the common classes are looked up land in this capture and not in one
    // that a test is counting.
    objects_test::LogCapture quiet;
    GetCommonScriptingClasses();
    return true;
}

// Takes down what AfterStart built, roughly in reverse. Finalisers go first, while the hooks and
// the engine are still there for the native records they free.
void BeforeStop()
{
    rt::GCWaitForPendingFinalizers();
    // Finalisers from the first wait can leave more objects to finalise, so a second wait picks
    // those up.
    rt::GCWaitForPendingFinalizers();
    UninstallScriptRuntimeHooks();
    // The context entry is cleared before the manager is deleted, so no lookup can return a
    // dangling pointer.
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    ShutdownScriptingRuntime();
    CleanupPersistentManager();
}
} // namespace

// Hands the test main its three hooks. The classes must be registered before AfterStart runs,
// since it creates a MonoManager object by class.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterMonoBehaviourClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterNamedObjectClassCallbacks();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
