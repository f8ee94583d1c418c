// Input fields on the engine: the content kinds and the settings they fix, the character filters (with
// letters beyond ASCII for person names), the assignment of a whole string, the editing keys of the
// in-place path with the desktop shortcut key, the clipboard and a composition string longer than the
// text, an editing period ended by escape, what the label shows (masked, cut to the window, the
// placeholder) and the caret mesh, and disabling a field while it is edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/PlatformInfo.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/layout/LayoutElement.h"
#include "engine/ui/guisystem/tests/OverlayCanvasFixture.h"
#include "platform/runtime/Delegate.h"

namespace guisystem_inputfield_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

// Both listeners append to this one log, so a test can check the order in which value changes and
// edit ends arrive as well as their number. It outlives a single test, so SetUp empties it, and
// tests empty it again after their own preparation.
std::vector<std::string> g_events;

// A free function because the delegate takes the function's address as a template argument, which
// leaves no room for a captured log. That is why the log is global.
void OnChanged(rt::String* s)
{
    g_events.push_back("changed:" + rt::StringToUtf8(s));
}
void OnEnded(rt::String* s)
{
    g_events.push_back("ended:" + rt::StringToUtf8(s));
}

// Bits for the modifiers of a key event, joined with |, so control with shift is 2 | 1 = 3.
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kCommand = 8;

std::string U(rt::String* s)
{
    return rt::StringToUtf8(s);
}

// Builds input fields on an overlay canvas and drives them with synthetic key events. Tests write
// the public raw fields (text, anchorIndex, focusIndex) to put a field into an exact state, and
// use the setters and keys when the behaviour of those is under test. Each test gets its own input
// manager and event system.
class InputFields : public guisystem_tests::OverlayCanvasTest
{
protected:
    void SetUp() override
    {
        g_events.clear();
        OverlayCanvasTest::SetUp();
        m_input = CreateObjectOfClass<InputManager>();
        // The previous manager has to be read before the next line overwrites the context's
        // pointer, or TearDown would have nothing to put back.
        m_oldInput = GetManagerFromContext(kInputManager);
        SetManagerPtrInContext(kInputManager, m_input);
        // A desktop platform: no on-screen keyboard, keys edit in place, control is the shortcut key.
        SetRuntimePlatformOverride(2);
        m_system = Script(MakeObject("EventSystem", nullptr))->AddComponent<EventSystem>();
        EventSystem::set_current(m_system);
    }
    // The base teardown goes first, while the fonts, the event system and the test's input manager
    // still exist for whatever it destroys. The context gets its old manager back before the
    // test's one is deleted, so it never holds a dangling pointer.
    void TearDown() override
    {
        OverlayCanvasTest::TearDown();
        for (TextRenderingPrivate::Font* font : m_fonts)
            DestroyObject(font);
        TE::Canvas::SendWillRenderCanvases();
        EventSystem::set_current(nullptr);
        SetRuntimePlatformOverride(-1);
        SetManagerPtrInContext(kInputManager, m_oldInput);
        ::Object::DeleteInstance(m_input);
    }
    // Creates a native font, which the fixture keeps and destroys in TearDown, and returns the
    // scripting object that belongs to it. The returned pointer must not be used after the test.
    TE::Font* MakeFont()
    {
        auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        font->Reset();
        text_test::MakeSyntheticFont(*font);
        m_fonts.push_back(font);
        return reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(font));
    }
    // With both anchors on one point, sizeDelta is the size itself and anchoredPosition is an
    // offset from the parent's lower left corner. At font size 10 the synthetic font advances 10
    // units per character, and the window and line-move tests rely on that: a label 100 units wide
    // holds ten characters.
    Text* MakeLabel(::GameObject* parent, TE::Font* font, float w, float h)
    {
        ::GameObject* go = MakeObject("Text", parent);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        Text* text = Script(go)->AddComponent<Text>();
        text->set_font(font);
        text->set_fontSize(10);
        text->set_alignment(TE::TextAnchor::UpperLeft);
        TE::RectTransform* rect = text->get_CachedRectTransform();
        rect->set_anchorMin(TE::Vector2{0, 0});
        rect->set_anchorMax(TE::Vector2{0, 0});
        rect->set_pivot(TE::Vector2{0, 0});
        rect->set_anchoredPosition(TE::Vector2{0, 0});
        rect->set_sizeDelta(TE::Vector2{w, h});
        return text;
    }
    // A field at (100, 100) whose label is `w` x 20 local units, listened to by the event log.
    InputField* MakeField(float w = 200, bool placeholder = false, bool listened = true)
    {
        ::GameObject* go = MakeObject("Field", m_canvasObject);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        // The image gives the field's object a graphic and a rect transform of its own. The label
        // is a separate child object.
        RawImage* look = Script(go)->AddComponent<RawImage>();
        TE::RectTransform* rect = look->get_CachedRectTransform();
        rect->set_anchorMin(TE::Vector2{0, 0});
        rect->set_anchorMax(TE::Vector2{0, 0});
        rect->set_pivot(TE::Vector2{0, 0});
        rect->set_anchoredPosition(TE::Vector2{100, 100});
        rect->set_sizeDelta(TE::Vector2{w, 20});
        TE::Font* font = MakeFont();
        Text* label = MakeLabel(go, font, w, 20);
        // The label exists before the field, so it can be attached at once. The placeholder, when
        // asked for, is a second label with the same font and rect.
        InputField* field = look->get_gameObject()->AddComponent<InputField>();
        field->set_textGraphic(label);
        if (placeholder)
            field->set_placeholderGraphic(MakeLabel(go, font, w, 20));
        // Only the value-changed listener is optional. The edit-ended listener is added in both
        // cases, so an unlistened field here still logs the end of an edit.
        if (listened)
            field->get_onValueChanged()->AddListener(
                rt::NewDelegate<TE::EngineActionOf<rt::String*>, &OnChanged>());
        field->get_onEditEnded()->AddListener(rt::NewDelegate<TE::EngineActionOf<rt::String*>, &OnEnded>());
        return field;
    }
    // Starts an editing period the way a click does: the request, then the next late update.
    static void StartEditing(InputField* field)
    {
        field->BeginEditing();
        field->LateTick();
        // A fatal assertion in a helper returns from the helper only, so the calling test runs on
        // after a failure here.
        ASSERT_TRUE(field->get_IsFocused());
    }
    // Builds a key-down event; type 4 is also what the queued key-downs of the last test use. The
    // character stays 0 for keys that produce none, such as the arrows, and the modifiers are the
    // bits declared above.
    static TE::Event* Key(int32_t code, char16_t character = 0, int32_t modifiers = 0)
    {
        auto* e = rt::NewObject<TE::Event>();
        e->set_type(4);
        e->set_keyCode(code);
        e->set_character(character);
        e->set_modifiers(modifiers);
        return e;
    }
    // Keys as the selection update reads them: a finishing key ends the editing period.
    static void Press(InputField* field, TE::Event* e)
    {
        if (field->HandleKey(e) == EditOutcome::Finish)
            field->EndEditing();
    }
    // Sends one key-down per byte, with the byte as both key code and character, so 'j' arrives as
    // code 106 with character 'j'. This suits ASCII text only, since a UTF-8 sequence would be
    // split into several keys.
    static void Type(InputField* field, const char* chars)
    {
        for (const char* c = chars; *c != 0; ++c)
            Press(field, Key(*c, static_cast<char16_t>(*c)));
    }

    // Created in SetUp and deleted in TearDown. Tests use it to set a composition string and to
    // read where the field placed the composition cursor.
    InputManager* m_input = nullptr;
    ::Object* m_oldInput = nullptr;
    EventSystem* m_system = nullptr;
    // Every font from MakeFont, kept until TearDown because labels go on using them throughout the
    // test.
    std::vector<TextRenderingPrivate::Font*> m_fonts;
};

// A content kind is a preset for line mode, entry type, keyboard and character filter. The test
// applies presets, changes one setting by hand and checks whether the field still reports the
// preset or has turned Custom.
TEST_F(InputFields, ContentKindsFixTheirSettingsAndOtherChangesMakeThemCustom)
{
    InputField* field = MakeField();
    EXPECT_EQ(field->get_asteriskChar(), u'*');
    EXPECT_EQ(field->get_caretBlinkRate(), 0.85f);
    EXPECT_EQ(field->get_caretWidth(), 1);
    // Colours are compared as bytes, which avoids comparing the float components.
    const TE::Color32 caret = TE::Color::ToColor32(field->caretColor);
    EXPECT_EQ((int)caret.r, 50);
    EXPECT_EQ((int)caret.a, 255);
    const TE::Color32 selection = TE::Color::ToColor32(field->get_selectionColor());
    EXPECT_EQ((int)selection.r, 168);
    EXPECT_EQ((int)selection.g, 206);
    EXPECT_EQ((int)selection.b, 255);
    EXPECT_EQ((int)selection.a, 192);

    field->set_contentKind(InputContentKind::Pin);
    EXPECT_EQ(field->get_lineMode(), LineMode::SingleLine);
    EXPECT_EQ(field->get_inputType(), InputEntryKind::Masked);
    EXPECT_EQ(field->get_keyboardType(), TE::TouchScreenKeyboardType::NumberPad);
    EXPECT_EQ(field->get_characterFilter(), CharacterFilter::Integer);
    field->set_keyboardType(TE::TouchScreenKeyboardType::ASCIICapable);
    EXPECT_EQ(field->get_contentKind(), InputContentKind::Custom);
    EXPECT_EQ(field->get_inputType(), InputEntryKind::Masked) << "the other settings stay";
    EXPECT_EQ(field->get_characterFilter(), CharacterFilter::Integer);

    const struct
    {
        InputContentKind kind;
        // Whether the kind survives a change of the line mode. Standard and AutoCorrected leave
        // the line mode open, while Integer and Email turn Custom when it changes.
        bool staysAfterLineMode;
    } lineCases[] = {{InputContentKind::Standard, true},
                     {InputContentKind::AutoCorrected, true},
                     {InputContentKind::Integer, false},
                     {InputContentKind::Email, false}};
    for (const auto& c : lineCases)
    {
        field->set_contentKind(c.kind);
        // The mode is flipped from whatever the kind has just left, so each case makes a real
        // change. Assigning a fixed mode could match the current one and test nothing.
        field->set_lineMode(field->get_lineMode() == LineMode::SingleLine ? LineMode::MultiLineNewline
                                                                          : LineMode::SingleLine);
        EXPECT_EQ(field->get_contentKind(), c.staysAfterLineMode ? c.kind : InputContentKind::Custom)
            << static_cast<int>(c.kind);
    }

    // A negative limit is stored as 0, and 0 means no limit: later tests use it to take whole
    // strings.
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);
    field->customCaretColor = false;
    EXPECT_EQ(field->get_caretColor().r, field->get_textGraphic()->get_TintColor().r)
        << "without its own colour the caret takes the text's";
}

// ValidateCharacter returns the character to insert, possibly with its case changed, or 0 when the
// character is refused. Each row gives one filter, a text with its selection, and the character
// offered at a position.
TEST_F(InputFields, CharacterFilters)
{
    InputField* field = MakeField();
    // The selection matters as well as the text. For the integer filter with "5" and position 1, a
    // minus is refused when anchor and focus are both 1, but accepted with anchor 1 and focus 0,
    // because then the 5 is selected. In a person name the letter after an apostrophe keeps its
    // case, so B after "O'" stays B.
    const struct
    {
        CharacterFilter filter;
        const char16_t* text;
        int32_t pos;
        int32_t anchor; // the raw anchor index (the focus follows it unless below)
        int32_t focus;
        char16_t ch;
        char16_t expected;
    } cases[] = {
        {CharacterFilter::Integer, u"12", 0, 0, 0, u'-', u'-'},
        {CharacterFilter::Integer, u"-12", 0, 0, 0, u'5', 0},
        {CharacterFilter::Integer, u"-12", 0, 0, 0, u'-', 0},
        {CharacterFilter::Integer, u"5", 1, 1, 1, u'-', 0},
        {CharacterFilter::Integer, u"5", 1, 1, 0, u'-', u'-'},
        {CharacterFilter::Integer, u"5", 1, 1, 1, u'.', 0},
        {CharacterFilter::Decimal, u"1.5", 3, 3, 3, u'.', 0},
        {CharacterFilter::Decimal, u"15", 2, 2, 2, u'.', u'.'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'Q', u'Q'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'_', 0},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'\u00e9', 0},
        {CharacterFilter::PersonName, u"", 0, 0, 0, u'j', u'J'},
        {CharacterFilter::PersonName, u"J", 1, 1, 1, u'O', u'o'},
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u' ', 0},
        {CharacterFilter::PersonName, u"Jo", 2, 2, 2, u'7', 0},
        {CharacterFilter::PersonName, u"O'", 2, 2, 2, u'B', u'B'},
        {CharacterFilter::PersonName, u"O'B", 3, 3, 3, u'\'', 0},
        // Letters beyond ASCII are letters with a case: upper case after a space, lower case inside.
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u'\u00e9', u'\u00c9'},
        {CharacterFilter::PersonName, u"Ren", 3, 3, 3, u'\u00c9', u'\u00e9'},
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u'\u0436', u'\u0416'},
        {CharacterFilter::Email, u"a", 1, 1, 1, u'@', u'@'},
        {CharacterFilter::Email, u"a@b", 3, 3, 3, u'@', 0},
        {CharacterFilter::Email, u"a", 1, 1, 1, u'+', u'+'},
        {CharacterFilter::Email, u"a.", 2, 2, 2, u'.', 0},
        {CharacterFilter::Email, u"", 0, 0, 0, u'.', u'.'},
        {CharacterFilter::Email, u"a", 1, 1, 1, u' ', 0},
    };
    for (const auto& c : cases)
    {
        // The fields are written directly because the setters would act on them: set_text filters
        // the string and raises value changed. Raw writes leave exactly the state of the row,
        // whatever the previous row left behind.
        field->characterFilter = c.filter;
        field->text = rt::StringNewUtf16(c.text, static_cast<int32_t>(std::char_traits<char16_t>::length(c.text)));
        field->anchorIndex = c.anchor;
        field->focusIndex = c.focus;
        EXPECT_EQ(static_cast<int>(field->ValidateCharacter(field->text, c.pos, c.ch)), static_cast<int>(c.expected))
            << static_cast<int>(c.filter) << " '" << U(field->text) << "' at " << c.pos << " char "
            << static_cast<int>(c.ch);
    }
    // The integer filter would refuse 'x', so getting it back shows that the disabled field
    // skipped the filter.
    field->characterFilter = CharacterFilter::Integer;
    field->set_enabled(false);
    EXPECT_EQ(field->ValidateCharacter(rt::StringEmpty(), 0, u'x'), u'x') << "a disabled field filters nothing";
}

// A pasted text is appended character by character, each validated against the text so far. A field
// nothing listens to builds the text in one store; a listened field sends every step. Both must end with
// the same text and caret.
TEST_F(InputFields, APasteGivesTheSameTextWhetherOrNotTheValueIsListenedTo)
{
    // Only the value-changed listener is left out here, which is what selects the path that builds
    // the text in one go.
    InputField* quiet = MakeField(200, false, false);
    InputField* listened = MakeField();
    // With limit 5, "ab" and the caret at 1, pasting "xyzw" keeps x, y and z, which makes five
    // characters, and drops w. The result is "axyzb" and the caret moves from 1 to 4. A refused
    // character does not stop the paste: "5a6" into "1234" at 2 gives "125634".
    const struct
    {
        CharacterFilter filter;
        int32_t limit;
        const char* before;
        int32_t caret;
        const char* paste;
        const char* expected;
        // Counted in UTF-16 units rather than in the bytes of the literals. The accented name has
        // 4 + 1 + 6 + 1 + 1 = 13 units although its UTF-8 form is longer.
        int32_t expectedCaret;
    } cases[] = {
        {CharacterFilter::None, 0, "", 0, "plain\ttext\x01!", "plain\ttext!", 11},
        {CharacterFilter::None, 5, "ab", 1, "xyzw", "axyzb", 4},
        {CharacterFilter::PersonName, 0, "", 0, "  jOHN  o''neil 7mc", "John O'neil Mc", 14},
        {CharacterFilter::Integer, 0, "1234", 2, "5a6", "125634", 4},
        {CharacterFilter::PersonName, 0, "O'Hara", 6, "'s", "O'Haras", 7},
        {CharacterFilter::PersonName, 0, "", 0, "jOs\xc3\xa9 \xc3\xa9LODIE \xd0\xb6", "Jos\xc3\xa9 \xc3\x89lodie \xd0\x96", 13},
        {CharacterFilter::Integer, 0, "", 0, "-12a-3.4", "-1234", 5},
        {CharacterFilter::Integer, 0, "5", 0, "-9", "-95", 2},
        {CharacterFilter::Decimal, 0, "", 0, "1.2.3", "1.23", 4},
        {CharacterFilter::Email, 0, "", 0, "a@b@c.d e", "a@bc.de", 7},
        {CharacterFilter::Alphanumeric, 4, "", 0, "a_b-c d", "abcd", 4},
        {CharacterFilter::PersonName, 0, "", 0, "777", "", 0},
    };
    for (const auto& c : cases)
    {
        for (InputField* field : {quiet, listened})
        {
            // Both fields are reset through raw writes before each case, so a case does not depend
            // on the one before it and the reset itself raises no event.
            field->characterFilter = c.filter;
            field->characterLimit = c.limit;
            field->text = rt::StringNew(c.before);
            field->anchorIndex = field->focusIndex = c.caret;
            g_events.clear();
            field->AppendText(rt::StringNew(c.paste));
            const std::string which = field == quiet ? "quiet" : "listened";
            EXPECT_EQ(U(field->get_text()), c.expected) << which << " field, paste '" << c.paste << "'";
            EXPECT_EQ(field->anchorIndex, c.expectedCaret) << which << " field, paste '" << c.paste << "'";
            EXPECT_EQ(field->focusIndex, c.expectedCaret) << which << " field, paste '" << c.paste << "'";
            if (field == listened)
            {
                // Each kept character moves the caret by one and raises one change, so the caret's
                // advance is the expected count: 4 - 1 = 3 for "xyzw", and 0 for "777" in a person
                // name. This holds because no case starts with a selection, whose removal is not
                // counted here.
                EXPECT_EQ(g_events.size(), static_cast<size_t>(c.expectedCaret - c.caret))
                    << "one value change per kept character, paste '" << c.paste << "'";
            }
        }
    }
    // A selection is replaced by the paste.
    quiet->characterFilter = CharacterFilter::None;
    quiet->characterLimit = 0;
    quiet->text = rt::StringNew("abcdef");
    // Anchor 1 and focus 4 select "bcd". The paste puts "XY" between "a" and "ef", and the caret
    // ends at 1 + 2 = 3.
    quiet->anchorIndex = 1;
    quiet->focusIndex = 4;
    quiet->AppendText(rt::StringNew("XY"));
    EXPECT_EQ(U(quiet->get_text()), "aXYef");
    EXPECT_EQ(quiet->get_caretIndex(), 3);
}

TEST_F(InputFields, AssigningTheWholeString)
{
    InputField* field = MakeField();
    field->set_characterLimit(4);
    field->set_text(rt::StringNew("abcdef"));
    EXPECT_EQ(U(field->get_text()), "abcd");

    field->set_characterLimit(0);
    field->set_contentKind(InputContentKind::Integer);
    g_events.clear();
    // The assignment runs through the same filter as typing, so the 'a' is dropped, but the whole
    // string raises a single change, where a paste raises one per character.
    field->set_text(rt::StringNew("12a34"));
    EXPECT_EQ(U(field->get_text()), "1234");
    EXPECT_EQ(field->anchorIndex, 4) << "set to the value's length, then clamped";
    EXPECT_EQ(field->focusIndex, 4);
    EXPECT_EQ(g_events, (std::vector<std::string>{"changed:1234"}));
    field->set_text(rt::StringNew("1234"));
    EXPECT_EQ(g_events.size(), 1u) << "the same string again raises nothing";

    field->set_contentKind(InputContentKind::Standard);
    field->set_lineMode(LineMode::SingleLine);
    field->set_characterLimit(4);
    // Dropping the line feed and the tab first leaves "abcdef", which the limit of 4 cuts to
    // "abcd". In the other order the cut would leave "a\nb\t" and the result would be "ab".
    field->set_text(rt::StringNew("a\nb\tcdef"));
    EXPECT_EQ(U(field->get_text()), "abcd") << "line breaks and tabs go before the limit is applied";
    // A null string is stored as the empty string, so readers of the text never have to test for
    // null after an assignment.
    field->set_text(nullptr);
    EXPECT_EQ(U(field->get_text()), "");
    EXPECT_NE(field->get_text(), nullptr);
}

TEST_F(InputFields, TypingAPersonNameAndEscapingRestoresIt)
{
    InputField* field = MakeField();
    field->set_contentKind(InputContentKind::PersonName);
    StartEditing(field);
    // The name filter sets the case from the position: the first letter becomes upper case and the
    // letters after it lower case, so "jOHN" is stored as "John".
    Type(field, "jOHN");
    EXPECT_EQ(U(field->get_text()), "John");
    Type(field, "  ");
    EXPECT_EQ(U(field->get_text()), "John ") << "a second space in a row is refused";
    Press(field, Key(13, u'\n'));
    EXPECT_FALSE(field->get_IsFocused()) << "return ends a single-line edit";
    EXPECT_EQ(g_events.back(), "ended:John ");

    g_events.clear();
    // A new period takes the current text, "John ", as the string that escape brings back.
    StartEditing(field);
    EXPECT_EQ(field->get_selectionAnchorIndex(), 5) << "editing starts with the whole string selected";
    EXPECT_EQ(field->get_selectionFocusIndex(), 0);
    // The typed letter replaces the selected string and so lands at position 0, where the name
    // filter makes it upper case.
    Type(field, "x");
    EXPECT_EQ(U(field->get_text()), "X");
    // Escape puts the old text back before the period ends, so listeners get the restored value
    // first and the end of the edit after it.
    Press(field, Key(27));
    EXPECT_FALSE(field->get_IsFocused());
    EXPECT_EQ(U(field->get_text()), "John ");
    EXPECT_EQ(g_events, (std::vector<std::string>{"changed:X", "changed:John ", "ended:John "}))
        << "the restore raises value changed, and the edit still ends once";
    // No period is open any more, so this call raises no second end event.
    field->EndEditing();
    EXPECT_EQ(g_events.size(), 3u);
}

// One long editing session in which each key starts from the caret, selection and text that the
// previous keys left. A step inserted or removed shifts the expected positions after it.
TEST_F(InputFields, EditingKeys)
{
    InputField* field = MakeField();
    // The string has 13 characters, with the space at index 3 and the dot at index 7. These are
    // the separators the word moves stop behind, at 4 and at 8.
    field->set_text(rt::StringNew("one two.three"));
    StartEditing(field);
    // Cleared after the assignment, which raised a change of its own, so the later check for an
    // empty log sees the keys only.
    g_events.clear();

    // Arrows: with a selection, right collapses to its right end without moving.
    Press(field, Key(275));
    EXPECT_EQ(field->get_caretIndex(), 13);
    EXPECT_FALSE(field->HasSelection());
    Press(field, Key(278));
    EXPECT_EQ(field->get_caretIndex(), 0);
    Press(field, Key(275, 0, kControl));
    EXPECT_EQ(field->get_caretIndex(), 4) << "a word move lands just after the next separator";
    Press(field, Key(275, 0, kControl));
    EXPECT_EQ(field->get_caretIndex(), 8);
    Press(field, Key(276, 0, kControl));
    EXPECT_EQ(field->get_caretIndex(), 4);
    // Shift keeps the anchor at 4 and moves only the focus to 5, which selects the single
    // character at index 4.
    Press(field, Key(275, 0, kShift));
    EXPECT_EQ(field->get_selectionAnchorIndex(), 4);
    EXPECT_EQ(field->get_selectionFocusIndex(), 5);
    EXPECT_EQ(U(field->SelectedText()), "t");

    // Backspace at 0 and forward delete at the end raise nothing.
    Press(field, Key(278));
    Press(field, Key(8));
    Press(field, Key(279));
    Press(field, Key(127));
    EXPECT_TRUE(g_events.empty());
    // The caret still stands at the end, 13, so this backspace removes the last 'e' and leaves 12
    // characters. The select-all below therefore puts the anchor at 12.
    Press(field, Key(8));
    EXPECT_EQ(U(field->get_text()), "one two.thre");

    // Control+A selects all with the focus at 0; control+shift+A goes to the character path.
    Press(field, Key(97, u'a', kControl));
    EXPECT_EQ(field->get_selectionAnchorIndex(), 12);
    EXPECT_EQ(field->get_selectionFocusIndex(), 0);
    // Moving to the end drops the selection first. Otherwise the 'A' typed next would replace the
    // whole string instead of being appended.
    Press(field, Key(279));
    Press(field, Key(97, u'A', kControl | kShift));
    EXPECT_EQ(U(field->get_text()), "one two.threA");
    // The command key is not the shortcut here.
    Press(field, Key(97, u'a', kCommand));
    EXPECT_EQ(U(field->get_text()), "one two.threAa");

    // Copy, cut and paste through the clipboard.
    Press(field, Key(97, u'a', kControl));
    Press(field, Key(99, u'c', kControl));
    EXPECT_EQ(U(InputField::get_Clipboard()), "one two.threAa");
    Press(field, Key(120, u'x', kControl));
    EXPECT_EQ(U(field->get_text()), "");
    // The first paste leaves the caret behind the inserted text, so the second one appends another
    // copy.
    Press(field, Key(118, u'v', kControl));
    Press(field, Key(118, u'v', kControl));
    EXPECT_EQ(U(field->get_text()), "one two.threAaone two.threAa");

    // Single line: tab and line feed are ignored; a limit of 3 with 3 characters selected replaces them.
    field->set_text(rt::StringNew("abc"));
    Press(field, Key(9, u'\t'));
    Press(field, Key(10, u'\n'));
    EXPECT_EQ(U(field->get_text()), "abc");
    field->set_characterLimit(3);
    // The text is already at its limit, so the key is accepted only because the selected
    // characters are removed before the limit is applied.
    Press(field, Key(97, u'a', kControl));
    Type(field, "z");
    EXPECT_EQ(U(field->get_text()), "z");

    // Masked entry copies and cuts the empty string; the cut still deletes.
    field->set_characterLimit(0);
    field->set_text(rt::StringNew("secret"));
    field->set_contentKind(InputContentKind::Password);
    Press(field, Key(97, u'a', kControl));
    // The clipboard still holds the text of the earlier cut, so finding it empty shows that the
    // masked cut wrote to it.
    Press(field, Key(120, u'x', kControl));
    EXPECT_EQ(U(InputField::get_Clipboard()), "");
    EXPECT_EQ(U(field->get_text()), "");

    // Read-only: paste changes nothing.
    InputField::set_Clipboard(rt::StringNew("pasted"));
    field->set_readOnly(true);
    Press(field, Key(118, u'v', kControl));
    EXPECT_EQ(U(field->get_text()), "");
}

// Up and down move along the label's laid-out lines to the first character at or right of the caret's x;
// a selection collapses first unless shift extends it; a single-line field goes to the ends.
TEST_F(InputFields, LineMovesFollowTheLaidOutLines)
{
    // Indices in the text: a to d are 0 to 3, the line feed is 4, e to h are 5 to 8, the line feed
    // is 9, i and j are 10 and 11, and the end is 12. With 10 units per character the caret at 2
    // stands at x = 20, which on the second line is g at 7.
    InputField* field = MakeField();
    field->set_lineMode(LineMode::MultiLineNewline);
    field->set_text(rt::StringNew("abcd\nefgh\nij"));
    StartEditing(field);
    Press(field, Key(278));
    Press(field, Key(275));
    Press(field, Key(275));
    // Fatal, because every step below starts from the position the previous one reached, and the
    // first starts from here.
    ASSERT_EQ(field->get_caretIndex(), 2);
    const struct
    {
        int32_t key, modifiers;
        int32_t anchor, focus;
    } steps[] = {
        {274, 0, 7, 7},   // down: the character below x = 20
        {274, 0, 12, 12}, // the last line is shorter: its end
        {274, 0, 12, 12}, // below the last line: the end of the text
        {273, 0, 7, 7},   // up from the end keeps its x
        {273, 0, 2, 2},
        {273, 0, 0, 0},   // up on the first line: its start
        {274, kShift, 0, 5},
        {274, 0, 10, 10}, // the selection collapses to its larger end, then moves
        {273, kShift, 10, 5},
        {273, 0, 0, 0},   // collapses to its smaller end, then moves
    };
    for (const auto& step : steps)
    {
        // For the step from anchor 0 and focus 5 without shift, the selection collapses to 5, the
        // start of the second line, and the move down then reaches 10, the start of the third.
        Press(field, Key(step.key, 0, step.modifiers));
        EXPECT_EQ(field->get_selectionAnchorIndex(), step.anchor) << step.key << " " << step.modifiers;
        EXPECT_EQ(field->get_selectionFocusIndex(), step.focus) << step.key << " " << step.modifiers;
    }

    field->set_lineMode(LineMode::SingleLine);
    field->set_text(rt::StringNew("abcdef"));
    Press(field, Key(278));
    Press(field, Key(275));
    Press(field, Key(274));
    EXPECT_EQ(field->get_caretIndex(), 6);
    Press(field, Key(273));
    EXPECT_EQ(field->get_caretIndex(), 0);
}

TEST_F(InputFields, TheIntegerFieldFiltersTypedKeysAndMultiLineReturnInserts)
{
    InputField* field = MakeField();
    field->set_contentKind(InputContentKind::Integer);
    StartEditing(field);
    Type(field, "12a34");
    EXPECT_EQ(U(field->get_text()), "1234");
    EXPECT_EQ(field->get_caretIndex(), 4);

    // Changing the kind during an edit keeps the period open and the text in place. Standard stays
    // Standard when the line mode changes, so the integer filter no longer applies when return is
    // pressed.
    field->set_contentKind(InputContentKind::Standard);
    field->set_lineMode(LineMode::MultiLineNewline);
    // The key carries a carriage return, but the text receives a line feed.
    Press(field, Key(13, u'\r'));
    EXPECT_TRUE(field->get_IsFocused()) << "return inserts a line feed in a new-line field";
    EXPECT_EQ(U(field->get_text()), "1234\n");
    field->set_lineMode(LineMode::MultiLineSubmit);
    Press(field, Key(13, u'\r'));
    EXPECT_FALSE(field->get_IsFocused());
}

// A composition string counts in the positions but is not part of the text: the edits slice the text
// only inside it.
TEST_F(InputFields, ACompositionLongerThanTheTextDeletesNothingOutsideIt)
{
    InputField* field = MakeField();
    field->set_text(rt::StringNew("ab"));
    StartEditing(field);
    // The raw indices leave the composition out, while get_caretIndex adds its length: 0 + 4 = 4,
    // already beyond the two characters of the text.
    field->anchorIndex = field->focusIndex = 0;
    m_input->SetCompositionString("WXYZ");
    EXPECT_EQ(U(TE::Input::get_compositionString()), "WXYZ");
    EXPECT_EQ(field->get_caretIndex(), 4);

    field->DeleteBackward();
    EXPECT_EQ(U(field->get_text()), "ab") << "the character before the composed position is outside the text";
    // With the composition added the selection runs from 4 to 5, so neither reading nor deleting
    // it may touch "ab".
    field->focusIndex = 1;
    EXPECT_EQ(U(field->SelectedText()), "") << "the selection lies beyond the text";
    field->DeleteSelection();
    EXPECT_EQ(U(field->get_text()), "ab");
    field->anchorIndex = 0;
    field->focusIndex = 0;
    field->DeleteForward();
    EXPECT_EQ(U(field->get_text()), "ab");

    field->set_selectionAnchorIndex(1);
    EXPECT_EQ(field->anchorIndex, 0) << "positions are not set while composing";
    // The label is composed for display only. "WXYZ" appears at the anchor, before "ab", while the
    // field's own text stays "ab".
    field->RefreshLabel();
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "WXYZab") << "the composition is shown at the anchor";
    m_input->SetCompositionString("");
}

TEST_F(InputFields, TheLabelShowsMaskedTextInItsWindowAndThePlaceholderWhenEmpty)
{
    // The width of 100 units leaves room for ten characters, which fixes the window sizes checked
    // below.
    InputField* field = MakeField(100, true);
    Graphic* placeholder = field->get_placeholderGraphic();
    field->RefreshLabel();
    EXPECT_TRUE(placeholder->get_enabled()) << "an empty string shows the placeholder";
    EXPECT_EQ(field->labelGenerator, nullptr) << "and populates no generator";

    field->set_inputType(InputEntryKind::Masked);
    field->set_text(rt::StringNew("abc"));
    EXPECT_FALSE(placeholder->get_enabled());
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "***");

    // Single line, 30 characters of 10 units in a 100-unit rect: the window ends at the caret.
    field->set_inputType(InputEntryKind::Plain);
    field->set_text(rt::StringNew("abcdefghijklmnopqrstuvwxyz0123"));
    StartEditing(field);
    // The window is drawStart up to but not including drawEnd. With the caret at 30 it is filled
    // backwards from there, giving 20 to 30; at the start of the text it moves to 0 to 10.
    Press(field, Key(279));
    EXPECT_EQ(field->drawEnd, 30);
    EXPECT_EQ(field->drawStart, 20);
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "uvwxyz0123");
    Press(field, Key(278));
    EXPECT_EQ(field->drawStart, 0);
    EXPECT_EQ(field->drawEnd, 10);
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "abcdefghij");
}

TEST_F(InputFields, TheCaretMeshIsEmptyUnlessEditingAndDisablingEndsTheEdit)
{
    InputField* field = MakeField();
    field->set_text(rt::StringNew("abc"));
    // Without blinking the caret stays shown, so the vertex counts do not depend on when they are
    // taken.
    field->set_caretBlinkRate(0);
    Prepare();
    auto* vh = rt::NewObject<VertexHelper>();
    // Fills a new mesh on each call, so no vertices carry over from an earlier count, and destroys
    // it at once because nothing else owns it.
    auto caretVertices = [&] {
        auto* mesh = rt::NewObject<TE::Mesh>();
        field->FillCaretMesh(mesh);
        const int32_t n = mesh->get_vertexCount();
        TE::Object::DestroyImmediate(mesh);
        return n;
    };
    EXPECT_EQ(caretVertices(), 0) << "not editing: an empty mesh";
    StartEditing(field);
    EXPECT_EQ(field->blinkRoutine, nullptr) << "a blink rate of 0 starts no routine";
    EXPECT_TRUE(field->caretShown);
    Prepare();
    EXPECT_EQ(caretVertices(), 4) << "the whole string selected: one rectangle";
    // Moving to the end drops the selection, so the four vertices counted next belong to the caret
    // and not to a selection rectangle, which has the same number.
    Press(field, Key(279));
    Prepare();
    EXPECT_EQ(caretVertices(), 4) << "the caret quad";
    vh->Release();

    Prepare();
    EXPECT_NE(field->caretRenderer, nullptr) << "the caret object is made at the late rebuild";
    // Disabling has to close the period, report the end and let go of the caret mesh, all without
    // a key or a call to EndEditing.
    field->set_enabled(false);
    EXPECT_FALSE(field->get_IsFocused());
    EXPECT_EQ(g_events.back(), "ended:abc") << "disabling ends the edit";
    EXPECT_EQ(field->caretMesh, nullptr);
}

// A masked composition shows asterisks too; the caret stands after the composition and tells the
// engine where the candidate window goes; a selection over three lines draws one rectangle per line;
// the caret object is never laid out by a layout group.
TEST_F(InputFields, CompositionsMaskAndMoveTheCaretAndSelectionsDrawOneRectanglePerLine)
{
    InputField* field = MakeField();
    field->set_caretBlinkRate(0);
    field->set_inputType(InputEntryKind::Masked);
    field->set_text(rt::StringNew("ab"));
    StartEditing(field);
    // The composition goes between a and b, so the label would read "aXYb". Its four characters
    // are all masked.
    field->anchorIndex = field->focusIndex = 1;
    m_input->SetCompositionString("XY");
    field->RefreshLabel();
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "****") << "the composition is masked too";

    field->set_inputType(InputEntryKind::Plain);
    field->anchorIndex = field->focusIndex = 2;
    field->RefreshLabel();
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "abXY");
    Prepare();
    // An impossible position, set after Prepare, so the value checked below can only come from
    // filling the caret mesh.
    m_input->m_CompositionCursorPosX = -1;
    auto vertices = [&](std::vector<TE::Vector3>* positions)
    {
        auto* mesh = rt::NewObject<TE::Mesh>();
        field->FillCaretMesh(mesh);
        const int32_t n = mesh->get_vertexCount();
        if (positions != nullptr)
            for (int32_t i = 0; i < n; ++i)
                positions->push_back(mesh->get_vertices()->Data()[i]);
        TE::Object::DestroyImmediate(mesh);
        return n;
    };
    std::vector<TE::Vector3> caret;
    ASSERT_EQ(vertices(&caret), 4);
    const float ppu = field->get_textGraphic()->get_pixelsPerUnit();
    TE::TextGenerator* shown = field->get_textGraphic()->get_renderGenerator();
    // The generator works in pixels and the caret mesh in local units, hence the division. Entry 4
    // is the position behind the four shown characters "abXY", and entry 2 is where the
    // composition starts.
    const float after = shown->get_characters()->get_Item(4).cursorPos.x / ppu;
    EXPECT_GT(after, shown->get_characters()->get_Item(2).cursorPos.x / ppu) << "past the composed text";
    EXPECT_NEAR(caret[0].x, after, 0.5f) << "the caret stands after the composition";
    EXPECT_EQ(m_input->m_CompositionCursorPosX, static_cast<int32_t>(after)) << "the candidate window follows";
    m_input->SetCompositionString("");

    // The first period is closed so that the next StartEditing opens a new one and selects the new
    // text.
    field->EndEditing();
    field->set_lineMode(LineMode::MultiLineNewline);
    // The label made by MakeField is only 20 units high. Three lines have to fit, or the generator
    // would not lay all of them out.
    field->get_textGraphic()->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{200, 100});
    field->set_text(rt::StringNew("aaaa\nbbbb\ncccc"));
    StartEditing(field); // selects the whole string
    Prepare();
    ASSERT_EQ(field->get_textGraphic()->get_renderGenerator()->get_lineCount(), 3);
    std::vector<TE::Vector3> selection;
    // Each rectangle has four vertices, so 3 * 4 = 12, and vertices 0, 4 and 8 are the first of
    // each line. The y axis points up, so a lower line has a smaller y.
    ASSERT_EQ(vertices(&selection), 12) << "three lines, three rectangles";
    EXPECT_GT(selection[0].y, selection[4].y) << "the second rectangle lies below the first";
    EXPECT_GT(selection[4].y, selection[8].y);

    ASSERT_NE(field->caretRenderer, nullptr);
    LayoutElement* element = field->caretRenderer->get_gameObject()->GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->get_ignoreLayout()) << "no layout group lays the caret object out";
}

// The selection update reads the engine's queued events: key-downs edit, the select-all command
// selects, a finishing key ends the period and leaves the rest queued.
TEST_F(InputFields, TheSelectionUpdateReadsTheQueuedKeysAndCommands)
{
    InputField* field = MakeField();
    field->set_contentKind(InputContentKind::Integer);
    // Puts a native event into the engine's queue: type 4 for a key-down, type 14 for a named
    // command. The other tests bypass this queue and call HandleKey themselves.
    auto queue = [](int64_t type, uint16_t key, uint16_t character, const char* command = nullptr) {
        NativeEvent e;
        e.type = type;
        e.keyCode = key;
        e.character = character;
        if (command != nullptr)
            e.SetCommandName(command);
        GetGUIEventManager().QueueEvent(e);
    };
    // The queue is global and is not replaced by the fixture, so events left in it would be
    // handled here and would spoil the count below.
    GetGUIEventManager().Clear();
    auto* record = rt::NewObject<UIEventRecord>(m_system);
    field->HandleSelectionUpdate(record);
    EXPECT_FALSE(record->IsUsed()) << "not editing: the record is left alone";

    StartEditing(field);
    // Queues five key-downs that a single update then takes in order. The integer filter drops the
    // 'a', which leaves four characters and the caret at 4.
    for (char c : std::string("12a34"))
        queue(4, static_cast<uint16_t>(c), static_cast<uint16_t>(c));
    field->HandleSelectionUpdate(record);
    EXPECT_TRUE(record->IsUsed());
    EXPECT_EQ(U(field->get_text()), "1234");
    EXPECT_EQ(field->get_caretIndex(), 4);
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), "1234") << "one refresh after the events";

    // The update handles the select-all and the return and stops there. If it also took the '5',
    // that key would replace the selected "1234", so both the unchanged text and the one remaining
    // event show where it stopped.
    queue(14, 0, 0, InputField::kSelectAllCommand);
    queue(4, 13, u'\n');
    queue(4, u'5', u'5');
    field->HandleSelectionUpdate(record);
    EXPECT_FALSE(field->get_IsFocused()) << "return ends the period";
    EXPECT_EQ(U(field->get_text()), "1234");
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1) << "the events after the finishing key stay queued";
    // Removes the key that was left on purpose, so it does not reach a later test through the
    // global queue.
    GetGUIEventManager().Clear();
}
} // namespace guisystem_inputfield_tests
