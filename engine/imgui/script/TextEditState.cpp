// The text editor behind the GUI's text fields. Every index that reaches the text is clamped to 0..length
// first; all mapping between indices and pixels goes through the field's style.
#include "engine/imgui/script/TextEditState.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
using Op = TextEditOperation;

// The binding tables refer to these strings by position counted from 1, so a new string belongs at
// the end: inserting one in the middle would shift every later k onto a different key. If the
// array size grows without a matching string, the extra slot holds a null pointer.
const char* const kTextEditKeyStrings[52] = {
    "#left", "#right", "#up", "#down", "#backspace", "^left",
    "^right", "^up", "^down", "&left", "&right", "&up",
    "&down", "^#left", "^#right", "^#up", "^#down", "#home",
    "#end", "^delete", "^backspace", "%backspace", "^a", "^x",
    "^c", "^v", "#delete", "^insert", "#insert", "%left",
    "%right", "%up", "%down", "&#left", "&#right", "&#up",
    "&#down", "%#left", "%#right", "%#up", "%#down", "%a",
    "%x", "%c", "%v", "^d", "^h", "^b",
    "^f", "^e", "&delete", "&backspace",
};

// These go in whichever set is chosen, and BuildKeyBindings binds them first, so an equal key in
// set A or B would override the entry here. A row with k 0 carries its own key name; the others
// leave the name null and point into kTextEditKeyStrings, as k 5 does for "#backspace".
const TextEditKeyBinding kTextEditCommonBindings[11] = {
    {0, "left", Op::MoveLeft},
    {0, "right", Op::MoveRight},
    {0, "up", Op::MoveUp},
    {0, "down", Op::MoveDown},
    {1, nullptr, Op::SelectLeft},
    {2, nullptr, Op::SelectRight},
    {3, nullptr, Op::SelectUp},
    {4, nullptr, Op::SelectDown},
    {0, "delete", Op::Delete},
    {0, "backspace", Op::Backspace},
    {5, nullptr, Op::Backspace},
};

// Added when UsesBindingSetB returns false. Several keys may share one operation: k 24 ("^x") and
// k 27 ("#delete") both cut.
const TextEditKeyBinding kTextEditBindingsA[26] = {
    {0, "home", Op::MoveVisualLineStart},
    {0, "end", Op::MoveVisualLineEnd},
    {6, nullptr, Op::MoveWordLeft},
    {7, nullptr, Op::MoveWordRight},
    {8, nullptr, Op::MoveParagraphBackward},
    {9, nullptr, Op::MoveParagraphForward},
    {10, nullptr, Op::MoveToPreviousWordStart},
    {11, nullptr, Op::MoveToNextWordStart},
    {12, nullptr, Op::MoveParagraphBackward},
    {13, nullptr, Op::MoveParagraphForward},
    {14, nullptr, Op::SelectToPreviousWordStart},
    {15, nullptr, Op::SelectToNextWordStart},
    {16, nullptr, Op::SelectParagraphBackward},
    {17, nullptr, Op::SelectParagraphForward},
    {18, nullptr, Op::SelectToVisualLineStart},
    {19, nullptr, Op::SelectToVisualLineEnd},
    {20, nullptr, Op::DeleteWordForward},
    {21, nullptr, Op::DeleteWordBack},
    {22, nullptr, Op::DeleteLineBack},
    {23, nullptr, Op::SelectAll},
    {24, nullptr, Op::Cut},
    {25, nullptr, Op::Copy},
    {26, nullptr, Op::Paste},
    {27, nullptr, Op::Cut},
    {28, nullptr, Op::Copy},
    {29, nullptr, Op::Paste},
};

// Added when UsesBindingSetB returns true. The same string can mean something else here than in
// set A: k 23 ("^a") moves to the line start, while in set A it selects everything.
const TextEditKeyBinding kTextEditBindingsB[37] = {
    {10, nullptr, Op::MoveVisualLineStart},
    {11, nullptr, Op::MoveVisualLineEnd},
    {30, nullptr, Op::MoveWordLeft},
    {31, nullptr, Op::MoveWordRight},
    {32, nullptr, Op::MoveParagraphBackward},
    {33, nullptr, Op::MoveParagraphForward},
    {6, nullptr, Op::MoveVisualLineStart},
    {7, nullptr, Op::MoveVisualLineEnd},
    {8, nullptr, Op::MoveTextStart},
    {9, nullptr, Op::MoveTextEnd},
    {18, nullptr, Op::SelectToTextStart},
    {19, nullptr, Op::SelectToTextEnd},
    {14, nullptr, Op::ExpandSelectionToVisualLineStart},
    {15, nullptr, Op::ExpandSelectionToVisualLineEnd},
    {16, nullptr, Op::SelectParagraphBackward},
    {17, nullptr, Op::SelectParagraphForward},
    {34, nullptr, Op::SelectWordLeft},
    {35, nullptr, Op::SelectWordRight},
    {36, nullptr, Op::SelectParagraphBackward},
    {37, nullptr, Op::SelectParagraphForward},
    {38, nullptr, Op::ExpandSelectionToVisualLineStart},
    {39, nullptr, Op::ExpandSelectionToVisualLineEnd},
    {40, nullptr, Op::SelectToTextStart},
    {41, nullptr, Op::SelectToTextEnd},
    {42, nullptr, Op::SelectAll},
    {43, nullptr, Op::Cut},
    {44, nullptr, Op::Copy},
    {45, nullptr, Op::Paste},
    {46, nullptr, Op::Delete},
    {47, nullptr, Op::Backspace},
    {48, nullptr, Op::MoveLeft},
    {49, nullptr, Op::MoveRight},
    {23, nullptr, Op::MoveLineStart},
    {50, nullptr, Op::MoveLineEnd},
    {51, nullptr, Op::DeleteWordForward},
    {52, nullptr, Op::DeleteWordBack},
    {22, nullptr, Op::DeleteLineBack},
};

const char* TextEditKeyString(const TextEditKeyBinding& binding)
{
    // k counts from 1 so that 0 can mean "use the name": k 1 gives element 0, "#left", and k 52
    // gives the last element. A row with k 0 must therefore have a name, and k must not exceed 52.
    return binding.k > 0 ? kTextEditKeyStrings[binding.k - 1] : binding.name;
}

namespace
{
// The start of the system description that chooses set B on platform 17.
constexpr const char* kSetBSystemPrefix = "Mac";

// The word moves compare these classes for equality to find where a run of like characters ends,
// so only their being distinct matters there.
enum CharClass
{
    kWordClass = 0,
    kOtherClass = 1,
    kWhiteSpaceClass = 3,
};

// Out of line: the scans below keep their loops small for the ASCII characters.
[[gnu::noinline]] bool ClassifiesAsWordChar(char16_t c)
{
    // The apostrophe counts as part of a word so that "don't" is one run and not three.
    return rt::CharIsLetterOrDigit(c) || c == u'\'';
}

[[gnu::noinline]] int32_t ClassifyChar(char16_t c)
{
    if (rt::CharIsWhiteSpace(c))
        return kWhiteSpaceClass;
    if (ClassifiesAsWordChar(c))
        return kWordClass;
    return kOtherClass;
}

// The classes of the ASCII characters, worked out once by the rules above: the word and line moves look
// at every character they pass, and nearly all of them are ASCII.
struct AsciiCharClasses
{
    // One byte per character code, holding a CharClass value.
    uint8_t of[128];
    AsciiCharClasses()
    {
        for (char16_t c = 0; c < 128; ++c)
            of[c] = (uint8_t)ClassifyChar(c);
    }
};
// Filled during static initialisation. No scan may run from another file's static initialisers,
// because a table that is still zeroed would read as kWordClass for every ASCII character.
const AsciiCharClasses kAsciiClasses;

inline int32_t CharClassOf(char16_t c)
{
    return c < 128 ? kAsciiClasses.of[c] : ClassifyChar(c);
}

inline bool IsWordChar(char16_t c)
{
    // For a character outside ASCII this asks only the word rule and skips the white-space test
    // that CharClassOf would make first.
    return c < 128 ? kAsciiClasses.of[c] == kWordClass : ClassifiesAsWordChar(c);
}

inline bool IsWhiteSpace(char16_t c)
{
    return c < 128 ? kAsciiClasses.of[c] == kWhiteSpaceClass : rt::CharIsWhiteSpace(c);
}

const char16_t* Chars(rt::String* text)
{
    // Null text becomes an empty literal. Length gives 0 for the same case, so the scans stop
    // before they read a character.
    return text != nullptr ? text->Chars() : u"";
}

std::u16string ToU16(rt::String* s)
{
    return std::u16string(Chars(s), (size_t)rt::StringLength(s));
}

rt::String* FromU16(const std::u16string& s)
{
    // The length is passed along, so the result doesn't depend on a terminator, and a zero
    // character inside the text doesn't cut it short.
    return rt::StringNewUtf16(s.data(), (int32_t)s.size());
}

bool IsHighSurrogate(char16_t c)
{
    // The first half of a pair. U+1F600, for example, is stored as D83D DE00, with the high half
    // in front.
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Whether the index falls between the two halves of a surrogate pair.
bool SplitsPair(const std::u16string& text, int32_t at)
{
    // The ends of the text can't split a pair, and ruling them out first keeps both reads in
    // range. In "a" followed by D83D DE00, index 2 splits the pair while 1 and 3 don't.
    return at > 0 && at < (int32_t)text.size() && IsHighSurrogate(text[(size_t)at - 1]) &&
           IsLowSurrogate(text[(size_t)at]);
}

// Typed, pasted and composed text comes from outside: a half of a surrogate pair without its other half
// becomes the replacement character, so the edited text stays valid UTF-16.
std::u16string ValidUtf16(const char16_t* chars, int32_t length)
{
    std::u16string text(chars, (size_t)length);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The extra step passes over the low half of a good pair, which would otherwise be looked
        // at alone on the next round and replaced. D83D D83D DE00 becomes FFFD D83D DE00. Each
        // replacement is one unit for one unit, so the length stays the same.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            text[i] = 0xFFFD;
    }
    return text;
}

// Single-line paste: a CR LF pair becomes one space, then every remaining line feed and carriage return.
std::u16string LineBreaksToSpaces(std::u16string text)
{
    // Pairs must go first, or the loop below would turn each into two spaces. The search resumes
    // at the space just written: "a\r\n\r\nb" becomes "a \r\nb" and then "a  b".
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at))
        text.replace(at, 2, u" ");
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}
} // namespace

void TextEditState::Ctor()
{
    style = GUIStyle::get_none();
    // The content object has to exist before any other method runs, since get_text, set_text and
    // Length use it without a null check.
    content = rt::New<GUIContent>();
    content->Ctor();
}

rt::String* TextEditState::get_text()
{
    return content->get_text();
}

// Clamps both indices to the new text, so a caret at 8 lands on 3 when the text becomes "abc". The
// fields are written directly, so replacing the text doesn't ask for the caret to be scrolled into
// view.
void TextEditState::set_text(rt::String* value)
{
    content->set_text(value);
    const int32_t len = Length();
    m_CaretIndex = std::clamp(m_CaretIndex, 0, len);
    m_AnchorIndex = std::clamp(m_AnchorIndex, 0, len);
}

// Counted in UTF-16 units, the same units as the caret and anchor, so a character stored as a
// surrogate pair counts as 2.
int32_t TextEditState::Length()
{
    rt::String* text = content->get_text();
    return text != nullptr ? text->Length() : 0;
}

void TextEditState::set_position(Rect value)
{
    // An unchanged rectangle returns before the scroll update, which leaves a pending
    // m_RevealCaret set for the next one.
    if (value.x == m_Position.x && value.y == m_Position.y && value.width == m_Position.width &&
        value.height == m_Position.height)
        return;
    // Must be stored before the update, which reads the field size from m_Position.
    m_Position = value;
    UpdateScrollOffset();
}

// Only a real change requests scrolling to the caret; m_RevealCaret stays set until
// UpdateScrollOffset uses it. Out-of-range values are accepted and clamped, and callers rely on
// this when they pass c - 1 at the start or c + 1 at the end.
void TextEditState::set_caretIndex(int32_t value)
{
    const int32_t clamped = std::clamp(value, 0, Length());
    if (clamped != m_CaretIndex)
    {
        m_CaretIndex = clamped;
        m_RevealCaret = true;
    }
}

// Moving the anchor alone doesn't request scrolling, because the view follows the caret.
void TextEditState::set_anchorIndex(int32_t value)
{
    m_AnchorIndex = std::clamp(value, 0, Length());
}

// Drops the selection and puts caret and anchor on one index. Both setters clamp against the same
// length, so they end up equal even when the index is out of range.
void TextEditState::Both(int32_t index)
{
    set_anchorIndex(index);
    set_caretIndex(index);
}

// Acts only on a change of keyboard focus and returns early while focus is held. Losing focus
// resets the scroll offset and leaves caret and anchor alone. Gaining it puts the caret at 0 in a
// multiline field and selects all the text in a single-line one, replacing any caret position set
// just before the call.
void TextEditState::CheckFocus()
{
    if (m_HasFocus)
    {
        if (controlID == GUIUtility::get_keyboardControl())
            return;
        m_HasFocus = false;
        scrollOffset = Vector2{0, 0};
    }
    if (controlID != GUIUtility::get_keyboardControl())
        return;
    if (multiline)
    {
        set_anchorIndex(0);
        set_caretIndex(0);
    }
    else
        PerformOperation((int32_t)Op::SelectAll);
    // Set once the starting selection is in place, so later calls take the early return and leave
    // the user's selection alone.
    m_HasFocus = true;
}

// --- scans ----------------------------------------------------------------------------------------------------

int32_t TextEditState::LineEndIndex(int32_t p)
{
    const char16_t* text = Chars(get_text());
    const int32_t len = Length();
    // The result is the index of the line feed itself, or the length when there is none. In
    // "ab\ncd", starting at 0 or 2 gives 2, and starting at 3 gives 5. A negative start counts as
    // 0.
    for (p = std::max(p, 0); p < len; ++p)
        if (text[p] == u'\n')
            return p;
    return len;
}

// Returns -1 when nothing is found, so callers can add 1 and get the line start in both cases: in
// "ab\ncd", index 4 finds 2 and the line starts at 3, while index 1 finds -1 and the line starts
// at 0. Empty text skips the loop.
int32_t TextEditState::LastLineFeedAtOrBefore(int32_t p)
{
    const char16_t* text = Chars(get_text());
    for (p = std::min(p, Length() - 1); p >= 0; --p)
        if (text[p] == u'\n')
            return p;
    return -1;
}

int32_t TextEditState::LineStartBefore(int32_t p)
{
    // The search starts one before p so that a line feed at p, which ends the current line, isn't
    // taken for the one before it. In "ab\ncd", p 2 gives 0 and p 5 gives 3; a p already at a line
    // start comes back unchanged.
    return LastLineFeedAtOrBefore(p - 1) + 1;
}

// Skips to the next word and then through it: in "a, b!", index 1 moves to 3 and then returns 4. p
// must not be negative, as only the upper end is checked.
int32_t TextEditState::WordEndAfter(int32_t p)
{
    const char16_t* text = Chars(get_text());
    const int32_t len = Length();
    while (p < len && !IsWordChar(text[p]))
        ++p;
    while (p < len && IsWordChar(text[p]))
        ++p;
    return p;
}

// Looks at the character before p, steps back over what isn't a word and then to the start of the
// word. In "ab, cd", index 4 steps back to the "b" at 1 and returns 0.
int32_t TextEditState::WordStartBefore(int32_t p)
{
    const char16_t* text = Chars(get_text());
    p = std::min(p, Length()) - 1;
    if (p < 0)
        return 0;
    while (p > 0 && !IsWordChar(text[p]))
        --p;
    while (p >= 0 && IsWordChar(text[p]))
        --p;
    return p + 1;
}

// Goes to the start of the next run, with punctuation forming runs of its own: in "foo.bar", 0
// gives 3. A tab or line feed under p is a step by itself.
int32_t TextEditState::NextWordStart(int32_t p)
{
    const char16_t* text = Chars(get_text());
    const int32_t len = Length();
    p = std::clamp(p, 0, len);
    if (p == len)
        return p;
    const int32_t k = CharClassOf(text[p]);
    if (k != kWhiteSpaceClass)
        while (p < len && CharClassOf(text[p]) == k)
            ++p;
    else if (text[p] == u'\t' || text[p] == u'\n')
        return p + 1;
    if (p == len)
        return p;
    // Only a space starts this skip, but once started it takes any white space. "foo  bar" goes
    // from 0 to 5 and "a \n b" from 0 to 4, while "a\nb" stops at the line feed, index 1.
    if (text[p] == u' ')
        while (p < len && IsWhiteSpace(text[p]))
            ++p;
    return p;
}

// Skips spaces only, then goes back to the start of the run it lands in. "foo  bar" goes from 5 to
// 0. Tabs and line feeds aren't skipped, so in "foo\nbar" index 4 gives 3, the line feed itself.
int32_t TextEditState::PreviousWordStart(int32_t p)
{
    const char16_t* text = Chars(get_text());
    p = std::min(p, Length());
    if (p <= 0)
        return 0;
    --p;
    while (p > 0 && text[p] == u' ')
        --p;
    const int32_t k = CharClassOf(text[p]);
    if (k != kWhiteSpaceClass)
        while (p > 0 && CharClassOf(text[p - 1]) == k)
            --p;
    return p;
}

// Going forward, the result is one past the run; going backward, it is the run's first character.
// In "foo bar", index 5 gives 7 and 4. The direction must be 1 or -1, since 0 would loop forever.
// An index outside the text comes back unchanged, and the callers' setters then clamp it.
int32_t TextEditState::FindRunEnd(int32_t p, int32_t direction)
{
    const char16_t* text = Chars(get_text());
    const int32_t len = Length();
    if (p < 0 || p >= len)
        return p;
    const int32_t k = CharClassOf(text[p]);
    for (;;)
    {
        p += direction;
        if (p < 0)
            return 0;
        if (p >= len)
            return len;
        if (CharClassOf(text[p]) != k)
            return direction == 1 ? p : p + 1;
    }
}

// Finds the start of the displayed row, not of the line in the text, by turning p into pixels and
// asking the style for the index at x 0 and the same height. The style thus decides where wrapped
// rows begin.
int32_t TextEditState::VisualLineStart(int32_t p)
{
    const Vector2 at = style->GetCursorPixelPosition(m_Position, content, p);
    return style->GetCursorStringIndex(m_Position, content, Vector2{0, at.y});
}

int32_t TextEditState::VisualLineEnd(int32_t p)
{
    Vector2 at = style->GetCursorPixelPosition(m_Position, content, p);
    // Moves the point far to the right on the same row, so that the style is asked about a place
    // beyond the text of an ordinary row.
    at.x += 5000;
    return style->GetCursorStringIndex(m_Position, content, at);
}

// Measured from m_Position, whereas UpdateScrollOffset and DrawWithCaret measure from a field at
// 0,0. The vertical moves adjust the result in place as their working point, so read caretPixelPos
// only after the call that sets it for the purpose at hand.
void TextEditState::UpdateCaretPixels()
{
    caretPixelPos = style->GetCursorPixelPosition(m_Position, content, m_CaretIndex);
}

// --- editing --------------------------------------------------------------------------------------------------

int32_t TextEditState::Remove(int32_t from, int32_t to)
{
    std::u16string text = ToU16(get_text());
    from = std::clamp(from, 0, (int32_t)text.size());
    // The lower bound is the clamped start, so a reversed range such as 5 to 2 becomes 5 to 5 and
    // isn't swapped.
    to = std::clamp(to, from, (int32_t)text.size());
    // A surrogate pair goes whole or stays whole.
    if (SplitsPair(text, from))
        --from;
    if (SplitsPair(text, to))
        ++to;
    text.erase((size_t)from, (size_t)(to - from));
    // Goes straight to the content and leaves caret and anchor as they were, possibly beyond the
    // new end. Callers must set both from the returned start, which can be one less than the start
    // they passed.
    content->set_text(FromU16(text));
    return from;
}

bool TextEditState::DeleteSelection()
{
    if (!get_hasSelection())
        return false;
    const int32_t c = m_CaretIndex, s = m_AnchorIndex;
    const int32_t from = Remove(std::min(c, s), std::max(c, s));
    // The returned start lies within the shortened text, so it can be stored without clamping.
    m_CaretIndex = from;
    m_AnchorIndex = from;
    return true;
}

void TextEditState::ReplaceSelection(rt::String* replace)
{
    // Checked before anything is deleted, so a null argument leaves text and selection untouched.
    if (replace == nullptr)
        rt::RaiseArgumentNullException("replace");
    DeleteSelection();
    // Read after the deletion, which has already put the caret at the place to insert. Replacing 1
    // to 3 of "abcd" with "X" leaves "ad" with the caret at 1, then gives "aXd" with the caret at
    // 2.
    std::u16string text = ToU16(get_text());
    const std::u16string inserted = ValidUtf16(Chars(replace), rt::StringLength(replace));
    int32_t at = std::clamp(m_CaretIndex, 0, (int32_t)text.size());
    // The caret moves by single UTF-16 units and can stand inside a pair; the insertion then goes
    // behind the pair.
    if (SplitsPair(text, at))
        ++at;
    text.insert((size_t)at, inserted);
    content->set_text(FromU16(text));
    Both(at + (int32_t)inserted.size());
}

// Takes one UTF-16 unit. Half of a surrogate pair on its own turns into U+FFFD in ValidUtf16, so a
// full pair has to go through ReplaceSelection in one string.
void TextEditState::InsertChar(char16_t c)
{
    ReplaceSelection(rt::StringNewUtf16(&c, 1));
}

void TextEditState::MoveCaretToPoint(Vector2 point)
{
    // The point is relative to what is visible, so the scroll offset is added to get a position
    // within the whole content.
    set_anchorIndex(style->GetCursorStringIndex(m_Position, content,
                                                Vector2{point.x + scrollOffset.x, point.y + scrollOffset.y}));
    Event* current = Event::get_current();
    // With shift held only the anchor has moved, and the text between it and the old caret becomes
    // the selection. Having no current event counts as shift not held.
    if (current == nullptr || !current->get_shift())
        set_caretIndex(m_AnchorIndex);
    // Comes last, so when this call finds that the field has just gained focus, the starting
    // selection replaces the indices set above.
    CheckFocus();
}

void TextEditState::SelectWordAtCaret()
{
    set_anchorIndex(m_CaretIndex);
    const int32_t len = Length();
    if (len == 0)
        return;
    // At the end of the text there is no character under the caret, so the last one is used
    // instead. This selects the final word of "foo bar" when the caret is at 7.
    if (m_CaretIndex >= len)
        set_caretIndex(len - 1);
    if (m_AnchorIndex >= len)
        set_anchorIndex(m_AnchorIndex - 1);
    if (m_CaretIndex < m_AnchorIndex)
    {
        set_caretIndex(FindRunEnd(m_CaretIndex, -1));
        set_anchorIndex(FindRunEnd(m_AnchorIndex, 1));
    }
    else
    {
        // The caret goes to the end of the run and the anchor to its start: from 5 in "foo bar",
        // caret 7 and anchor 4. SetWholeUnitDrag counts on the caret being at the end.
        set_caretIndex(FindRunEnd(m_CaretIndex, 1));
        set_anchorIndex(FindRunEnd(m_AnchorIndex, -1));
    }
    // Lets the next SelectLeft or SelectRight extend the word on the side of the key pressed.
    m_WordJustSelected = true;
}

// Takes the line feed along with the line: from 1 in "ab\ncd" the caret goes to 3 and the anchor
// to 0. On the last line the caret would go one past the end, and the setter clamps it.
void TextEditState::SelectLineAtCaret()
{
    if (m_CaretIndex < Length())
        set_caretIndex(LineEndIndex(m_CaretIndex) + 1);
    if (m_AnchorIndex != 0)
        set_anchorIndex(LastLineFeedAtOrBefore(m_AnchorIndex - 1) + 1);
}

void TextEditState::DragSelectToPoint(Vector2 point)
{
    int32_t d = style->GetCursorStringIndex(m_Position, content,
                                            Vector2{point.x + scrollOffset.x, point.y + scrollOffset.y});
    // An ordinary drag moves just the caret and keeps the anchor where the press put it.
    if (!m_DragWholeUnits)
    {
        set_caretIndex(d);
        return;
    }
    const int32_t a = m_DragAnchorIndex;
    const int32_t len = Length();
    // Unit 0 extends by words and any other value by lines. In both modes a is the end of the unit
    // selected at the press.
    if (m_DragUnit == 0)
    {
        if (d >= a)
        {
            // FindRunEnd needs a character to classify, so a point past the text uses the last
            // one. In empty text this makes d -1, which comes back unchanged and is clamped to 0.
            if (d >= len)
                d = len - 1;
            set_caretIndex(FindRunEnd(d, 1));
            // a is one past the clicked word, so a - 1 is its last character. With "bar" clicked
            // in "foo bar baz", a is 7; dragging to 9 sets the caret to 11 and the anchor to 4.
            set_anchorIndex(FindRunEnd(a - 1, -1));
        }
        else
        {
            set_caretIndex(FindRunEnd(d, -1));
            set_anchorIndex(FindRunEnd(a, 1));
        }
        return;
    }
    if (d >= a)
    {
        set_caretIndex(d < len ? LineEndIndex(d) : len);
        // a stands just after the clicked line's line feed, so a - 2 skips that line feed and the
        // search finds the one before the line. In "ab\ncd\nef" with the second line clicked, a is
        // 6, the search from 4 finds 2 and the anchor is 3.
        set_anchorIndex(LastLineFeedAtOrBefore(std::max(0, a - 2)) + 1);
        return;
    }
    set_caretIndex(d > 0 ? LastLineFeedAtOrBefore(std::max(0, d - 2)) + 1 : 0);
    // The anchor is the end of the clicked line. On a last line without a line feed it is the text's
    // length: the search starts at the last character, and finding no line feed there the end stays at
    // the length.
    if (a >= len)
    {
        const int32_t last = LastLineFeedAtOrBefore(len - 1);
        // In "ab\ncd" the last line feed is at 2 and not at the end, so the anchor is 5. In "ab\n"
        // it is the last character, and the anchor is 2.
        set_anchorIndex(last == len - 1 && last >= 0 ? last : len);
    }
    else
        set_anchorIndex(LastLineFeedAtOrBefore(a));
}

// Remembers the current caret as the fixed end of the drag, so call it after SelectWordAtCaret or
// SelectLineAtCaret has put the caret at the end of the clicked unit.
void TextEditState::SetWholeUnitDrag(bool on)
{
    m_DragWholeUnits = on;
    m_DragAnchorIndex = m_CaretIndex;
}

void TextEditState::SetDragUnit(int32_t unit)
{
    m_DragUnit = (uint8_t)unit;
}

// --- keys -----------------------------------------------------------------------------------------------------

bool TextEditState::UsesBindingSetB(int32_t platform, rt::String* operatingSystem)
{
    if (platform == 0 || platform == 1 || platform == 4)
        return true;
    if (platform != 17)
        return false;
    // A missing description becomes an empty string, which doesn't match the prefix and so chooses
    // set A.
    const std::string system = operatingSystem != nullptr ? rt::StringToUtf8(operatingSystem) : std::string();
    // Searching backward from position 0 can match only at the very start, which makes this a test
    // for a prefix.
    return system.rfind(kSetBSystemPrefix, 0) == 0;
}

void TextEditState::BuildKeyBindings()
{
    s_KeyBindings = rt::NewDictionary<Event*, int32_t>();
    // A later binding of an equal key replaces the operation under the key already held; its own event is
    // dropped at once with its native record (no finaliser may run before the engine stops).
    auto bind = [](const TextEditKeyBinding& binding)
    {
        Event* key = Event::ParseKeyEvent(rt::StringNew(TextEditKeyString(binding)));
        // Must be asked before set_Item, after which the key is present in either case.
        const bool held = s_KeyBindings->ContainsKey(key);
        s_KeyBindings->set_Item(key, (int32_t)binding.operation);
        if (held)
            key->Finalize();
    };
    for (const TextEditKeyBinding& binding : kTextEditCommonBindings)
        bind(binding);
    // The system's description is read only where it decides.
    const int32_t platform = (int32_t)Application::get_platform();
    const bool setB = UsesBindingSetB(platform, platform == 17 ? SystemInfo::get_operatingSystem() : nullptr);
    if (setB)
        for (const TextEditKeyBinding& binding : kTextEditBindingsB)
            bind(binding);
    else
        for (const TextEditKeyBinding& binding : kTextEditBindingsA)
            bind(binding);
}

bool TextEditState::HandleKeyEvent(Event* e)
{
    if (e == nullptr)
        rt::RaiseNullReferenceException();
    // The table is static and built at the first key event, so the platform's set is chosen once
    // and shared by all editors.
    if (s_KeyBindings == nullptr)
        BuildKeyBindings();
    const int32_t modifiers = e->get_modifiers();
    // Caps lock is removed for the lookup so that bindings match whether it is on or off. The
    // caller's event gets its full modifiers back below.
    e->set_modifiers(modifiers & ~(int32_t)EventModifiers::CapsLock);
    int32_t operation = 0;
    const bool bound = s_KeyBindings->TryGetValue(e, &operation);
    if (bound)
        PerformOperation(operation);
    e->set_modifiers(modifiers);
    // Tells whether the key is bound, not whether the text changed; PerformOperation's own result
    // is dropped.
    return bound;
}

// --- operations -----------------------------------------------------------------------------------------------

bool TextEditState::PerformOperation(int32_t operation)
{
    // Requested even when the caret ends up where it was, so pressing Left at index 0 still brings
    // it into view. The return value reports edits to the text: moves, selections and Copy give
    // false.
    m_RevealCaret = true;
    // A snapshot from entry. Cases go on using c and s after they have changed the members, and
    // nested operations take their own snapshot.
    const int32_t c = m_CaretIndex, s = m_AnchorIndex;
    const int32_t len = Length();
    const bool selection = c != s;
    switch ((Op)operation)
    {
    case Op::MoveLeft:
        // With a selection the key only collapses it to the near end: from 2 to 5, Left gives 2
        // and Right gives 5.
        if (selection)
            Both(std::min(c, s));
        else
        {
            set_caretIndex(c - 1);
            set_anchorIndex(m_CaretIndex);
        }
        break;
    case Op::MoveRight:
        if (selection)
            Both(std::max(c, s));
        else
        {
            set_caretIndex(c + 1);
            CheckFocus();
            // CheckFocus may have moved the caret itself, so the anchor is copied from the member
            // and not from c + 1.
            set_anchorIndex(m_CaretIndex);
        }
        break;
    case Op::MoveUp:
        Both(std::max(c, s));
        UpdateCaretPixels();
        // One pixel above the caret's top falls in the row above.
        caretPixelPos.y -= 1;
        Both(style->GetCursorStringIndex(m_Position, content, caretPixelPos));
        break;
    case Op::MoveDown:
        Both(std::min(c, s));
        UpdateCaretPixels();
        // The caret position is the top of its row, so a full line height and a little more
        // reaches into the row below.
        caretPixelPos.y += style->get_lineHeight() + 5;
        Both(style->GetCursorStringIndex(m_Position, content, caretPixelPos));
        break;
    case Op::MoveLineStart:
        Both(LineStartBefore(std::min(c, s)));
        break;
    case Op::MoveLineEnd:
        Both(LineEndIndex(std::max(c, s)));
        break;
    case Op::MoveTextStart:
        Both(0);
        break;
    case Op::MoveTextEnd:
        Both(len);
        break;
    case Op::MoveVisualLineStart:
        Both(VisualLineStart(std::min(c, s)));
        break;
    case Op::MoveVisualLineEnd:
        Both(VisualLineEnd(std::max(c, s)));
        break;
    case Op::MoveWordLeft:
        set_caretIndex(std::min(c, s));
        set_caretIndex(WordStartBefore(m_CaretIndex));
        set_anchorIndex(m_CaretIndex);
        break;
    case Op::MoveWordRight:
        set_caretIndex(std::max(c, s));
        Both(WordEndAfter(m_CaretIndex));
        break;
    case Op::MoveParagraphForward:
        set_caretIndex(std::max(c, s));
        // The + 1 steps over a line feed under the caret, which would otherwise be found again. In
        // "ab\ncd", 2 goes to 5.
        if (m_CaretIndex < len)
            Both(LineEndIndex(m_CaretIndex + 1));
        break;
    case Op::MoveParagraphBackward:
        set_caretIndex(std::min(c, s));
        // The - 2 skips a line feed directly before the caret, so from a line start the move
        // reaches the line above: in "ab\ncd", 3 goes to 0 and 5 goes to 3.
        Both(m_CaretIndex > 1 ? LastLineFeedAtOrBefore(m_CaretIndex - 2) + 1 : 0);
        break;
    case Op::MoveToNextWordStart:
        if (selection)
            return PerformOperation((int32_t)Op::MoveRight);
        Both(NextWordStart(c));
        break;
    case Op::MoveToPreviousWordStart:
        if (selection)
            return PerformOperation((int32_t)Op::MoveLeft);
        Both(PreviousWordStart(c));
        break;
    case Op::SelectLeft:
    case Op::SelectRight:
    {
        const bool left = (Op)operation == Op::SelectLeft;
        // After a word was selected, the ends are swapped so that the first key press grows the
        // selection. With caret 7 and anchor 4, SelectLeft makes them 4 and 7 and then moves the
        // caret to 3; without the swap the word would shrink to 4 to 6. Clearing the flag limits
        // this to one press.
        if (m_WordJustSelected && (left ? s < c : c < s))
        {
            set_caretIndex(s);
            set_anchorIndex(c);
        }
        m_WordJustSelected = false;
        set_caretIndex(m_CaretIndex + (left ? -1 : 1));
        break;
    }
    case Op::SelectUp:
        UpdateCaretPixels();
        caretPixelPos.y -= 1;
        set_caretIndex(style->GetCursorStringIndex(m_Position, content, caretPixelPos));
        break;
    case Op::SelectDown:
        UpdateCaretPixels();
        caretPixelPos.y += style->get_lineHeight() + 5;
        set_caretIndex(style->GetCursorStringIndex(m_Position, content, caretPixelPos));
        break;
    case Op::SelectToTextStart:
        set_caretIndex(0);
        break;
    case Op::SelectToTextEnd:
        set_caretIndex(len);
        break;
    case Op::ExpandSelectionToVisualLineStart:
        // Keeps all of the old selection. With caret 7 and anchor 4, the caret goes to the row
        // start of 4 and the anchor to 7.
        if (c < s)
            set_caretIndex(VisualLineStart(c));
        else
        {
            set_caretIndex(VisualLineStart(s));
            set_anchorIndex(c);
        }
        break;
    case Op::ExpandSelectionToVisualLineEnd:
        if (c > s)
            set_caretIndex(VisualLineEnd(c));
        else
        {
            set_caretIndex(VisualLineEnd(s));
            set_anchorIndex(c);
        }
        break;
    case Op::SelectToVisualLineStart:
        // Unlike the expanding form, the anchor stays put, so the selection can turn around it:
        // caret 7 and anchor 4 on the first row become 0 and 4.
        set_caretIndex(VisualLineStart(c));
        break;
    case Op::SelectToVisualLineEnd:
        set_caretIndex(VisualLineEnd(c));
        break;
    case Op::SelectWordLeft:
        // MoveWordLeft starts from the lower of caret and anchor, so the anchor is put on the
        // caret for the nested call and restored afterwards.
        set_anchorIndex(c);
        PerformOperation((int32_t)Op::MoveWordLeft);
        set_anchorIndex(s);
        // A selection being shrunk stops at its anchor. In "foo bar baz" with anchor 5 and caret
        // 7, the word move gives 4 and the caret is held at 5.
        if (s < c)
            set_caretIndex(std::max(m_CaretIndex, m_AnchorIndex));
        break;
    case Op::SelectWordRight:
        set_anchorIndex(c);
        PerformOperation((int32_t)Op::MoveWordRight);
        set_anchorIndex(s);
        if (c < s)
            set_caretIndex(std::min(m_CaretIndex, m_AnchorIndex));
        break;
    case Op::SelectToPreviousWordStart:
        set_caretIndex(PreviousWordStart(c));
        break;
    case Op::SelectToNextWordStart:
        set_caretIndex(NextWordStart(c));
        break;
    case Op::SelectParagraphBackward:
        if (c > 1)
        {
            set_caretIndex(LastLineFeedAtOrBefore(c - 2) + 1);
            // When the caret comes from beyond the anchor, it stops there and doesn't jump across
            // to the other side.
            if (c > s && m_CaretIndex < s)
                set_caretIndex(s);
        }
        else
            Both(0);
        break;
    case Op::SelectParagraphForward:
        if (c < len)
        {
            set_caretIndex(LineEndIndex(c + 1));
            // The same stop in the other direction: in "ab\ncd" with caret 0 and anchor 1, the
            // line end 2 is cut back to 1.
            if (c < s && m_CaretIndex > s)
                set_caretIndex(s);
        }
        break;
    case Op::Delete:
        if (selection)
            return DeleteSelection();
        if (c < len)
        {
            // The caret takes Remove's result and not c, because the start moves back by one when
            // c stands inside a surrogate pair.
            Both(Remove(c, c + 1));
            return true;
        }
        return false;
    case Op::Backspace:
        if (selection)
            return DeleteSelection();
        if (c > 0)
        {
            Both(Remove(c - 1, c));
            return true;
        }
        return false;
    case Op::DeleteWordBack:
    case Op::DeleteLineBack:
    {
        if (selection)
            return DeleteSelection();
        const int32_t p = (Op)operation == Op::DeleteWordBack ? PreviousWordStart(c) : LineStartBefore(c);
        // Nothing lies before the caret within reach. For DeleteLineBack this is also true at any
        // line start, so it doesn't join a line to the one above.
        if (p == c)
            return false;
        Both(Remove(p, c));
        return true;
    }
    case Op::DeleteWordForward:
        if (selection)
            return DeleteSelection();
        if (c < len)
        {
            const int32_t end = NextWordStart(c);
            Both(Remove(c, end));
            return end != c;
        }
        return false;
    case Op::Cut:
        // The copy has to be made while the selected text still exists. Without a selection, Copy
        // leaves the clipboard as it is and the deletion returns false.
        PerformOperation((int32_t)Op::Copy);
        return DeleteSelection();
    case Op::Copy:
        if (selection)
        {
            const int32_t from = std::min(c, s), to = std::max(c, s);
            GUIUtility::set_systemCopyBuffer(rt::StringNewUtf16(Chars(get_text()) + from, to - from));
        }
        break;
    case Op::Paste:
    {
        rt::String* pasted = GUIUtility::get_systemCopyBuffer();
        // Leaving here on an empty clipboard keeps the selected text, which ReplaceSelection would
        // delete.
        if (rt::StringLength(pasted) == 0)
            return false;
        if (!multiline)
            pasted = FromU16(LineBreaksToSpaces(ToU16(pasted)));
        ReplaceSelection(pasted);
        return true;
    }
    case Op::SelectAll:
        set_caretIndex(0);
        set_anchorIndex(len);
        break;
    case Op::SelectNone:
        set_anchorIndex(c);
        break;
    default:
    {
        // Reached by any number without a case above; it is logged with its value and the text
        // stays as it is.
        const std::string message = std::string(kTextEditReservedMessage) + std::to_string(operation);
        Debug::Log(rt::StringNew(message.c_str()));
        break;
    }
    }
    return false;
}

// --- scrolling and drawing ------------------------------------------------------------------------------------

void TextEditState::UpdateScrollOffset()
{
    // The field is placed at 0,0 so that caretPixelPos is in the same space as scrollOffset and
    // the two can be compared below.
    const Rect field{0, 0, m_Position.width, m_Position.height};
    caretPixelPos = style->GetCursorPixelPosition(field, content, m_CaretIndex);
    RectOffset* pad = style->get_padding();
    const Rect inner = pad->Remove(m_Position);
    const float contentWidth = style->CalcSize(content).x;
    const float contentHeight = style->CalcHeight(content, m_Position.width);
    const float lineHeight = style->get_lineHeight();
    const float padLeft = (float)pad->get_left(), padTop = (float)pad->get_top();
    // Content narrower than the field goes back to offset 0. Otherwise the offset moves only when
    // a reveal was requested, so a view scrolled away from the caret isn't pulled back on each
    // update.
    if (contentWidth < m_Position.width)
        scrollOffset.x = 0;
    else if (m_RevealCaret)
    {
        // Scrolls just far enough: with inner width 100, offset 0 and the caret at 150, the offset
        // becomes 50. The next test does the same for the left side, so with left padding 3 and
        // offset 50, a caret at 20 gives 17.
        if (caretPixelPos.x + 1 > scrollOffset.x + inner.width)
            scrollOffset.x = caretPixelPos.x - inner.width;
        if (caretPixelPos.x < scrollOffset.x + padLeft)
            scrollOffset.x = caretPixelPos.x - padLeft;
    }
    if (contentHeight < inner.height)
        scrollOffset.y = 0;
    else if (m_RevealCaret)
    {
        // Puts the bottom of the caret's row at the lower edge. With inner height 60, top padding
        // 2, line height 15, offset 0 and the caret at 100, 115 exceeds 62 and the offset becomes
        // 53.
        if (caretPixelPos.y + lineHeight > scrollOffset.y + inner.height + padTop)
            scrollOffset.y = caretPixelPos.y - inner.height - padTop + lineHeight;
        if (caretPixelPos.y < scrollOffset.y + padTop)
            scrollOffset.y = caretPixelPos.y - padTop;
    }
    // Pulls the view back when the text has become shorter than the offset allows. With content
    // height 220, inner height 60, paddings of 2 and offset 200, only 20 would remain in view, so
    // the offset becomes 156.
    if (scrollOffset.y > 0 && inner.height > contentHeight - scrollOffset.y)
        scrollOffset.y = contentHeight - inner.height - padTop - (float)pad->get_bottom();
    // The steps above can give a negative offset, for example when the content is barely taller
    // than the inner area.
    if (scrollOffset.y <= 0)
        scrollOffset.y = 0;
    // The request is used up here, so later updates leave the offset alone until the caret moves
    // or an operation runs.
    m_RevealCaret = false;
}

void TextEditState::UpdateScrollOffsetOutsideDrawing()
{
    Event* current = Event::get_current();
    const int32_t type = current != nullptr ? current->get_type() : -1;
    // Keeps the offset unchanged through layout and repaint, so both passes of a frame work with
    // the same value.
    if (type != (int32_t)EventType::Repaint && type != (int32_t)EventType::Layout)
        UpdateScrollOffset();
}

void TextEditState::DrawWithCaret(rt::String* newText)
{
    // The content is borrowed for drawing and gets this text back at the end. It is set directly,
    // not through set_text, so caret and anchor aren't clamped to the temporary text.
    rt::String* oldText = get_text();
    const int32_t c = m_CaretIndex, s = m_AnchorIndex;
    int32_t caret = c;
    rt::String* composition = Input::get_compositionString();
    const int32_t compositionLength = rt::StringLength(composition);
    // Text still being composed is shown in place without entering the edited text. With "abc",
    // caret and anchor at 1 and the composition "xy", "axybc" is drawn and the caret shown at 3.
    if (compositionLength > 0)
    {
        const std::u16string shown = ToU16(newText);
        const size_t before = std::min((size_t)c, shown.size());
        const size_t after = std::min((size_t)s, shown.size());
        content->set_text(FromU16(shown.substr(0, before) + ToU16(composition) + shown.substr(after)));
        caret = c + compositionLength;
    }
    else
        content->set_text(newText);
    caretPixelPos = style->GetCursorPixelPosition(Rect{0, 0, m_Position.width, m_Position.height}, content, caret);
    const Vector2 keptOffset = style->get_contentOffset();
    // Scrolling is done by shifting the style's content offset for this one draw. The style is an
    // object from outside, so its content offset is restored afterwards and its clip offset set
    // back to zero.
    style->set_contentOffset(Vector2{keptOffset.x - scrollOffset.x, keptOffset.y - scrollOffset.y});
    style->set_clipOffset(scrollOffset);
    // Turns the caret's place within the field into the coordinates of m_Position, one line height
    // lower so that it marks the bottom of the caret's row. Caret 30,4, position 100,50, scroll
    // 10,0 and line height 15 give 120,69.
    Input::set_compositionCursorPos(Vector2{caretPixelPos.x + m_Position.x - scrollOffset.x,
                                            caretPixelPos.y + m_Position.y + style->get_lineHeight() - scrollOffset.y});
    if (compositionLength > 0)
        style->DrawWithTextSelection(m_Position, content, controlID, c, c + compositionLength, true);
    else
        style->DrawWithTextSelection(m_Position, content, controlID, c, s, false);
    style->set_contentOffset(keptOffset);
    style->set_clipOffset(Vector2{0, 0});
    content->set_text(oldText);
}

// Makes the editor known to the runtime by name. Helpers such as Remove, Both and the scans aren't
// registered here and are called from C++ only through the methods that use them.
void RegisterTextEditClasses(rt::Image* image)
{
    using namespace rt;
    constexpr const char* ns = "TorvoEngine";
    constexpr uint32_t M = MethodAttr::Public;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Four of the operations get a registered name. PerformOperation takes a plain integer, so the
    // others can still be requested by value.
    ClassBuilder<TextEditOperation>(image, ns, "TextEditOperation")
        .value("MoveLeft", Op::MoveLeft)
        .value("MoveRight", Op::MoveRight)
        .value("SelectAll", Op::SelectAll)
        .value("SelectNone", Op::SelectNone);
    using T = TextEditState;
    ClassBuilder<T>(image, ns, "TextEditState", TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_TouchKeyboard, FieldAttr::Private)
        .TORVO_RT_FIELD(T, controlID)
        .TORVO_RT_FIELD(T, style)
        .TORVO_RT_FIELD(T, multiline)
        .TORVO_RT_FIELD(T, m_HasFocus, FieldAttr::Private)
        .TORVO_RT_FIELD(T, scrollOffset)
        .TORVO_RT_FIELD(T, content)
        .TORVO_RT_FIELD(T, m_Position, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_CaretIndex, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_AnchorIndex, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_RevealCaret, FieldAttr::Private)
        .TORVO_RT_FIELD(T, caretPixelPos)
        .TORVO_RT_FIELD(T, m_DragWholeUnits, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_DragAnchorIndex, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_DragUnit, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_WordJustSelected, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(T, s_KeyBindings, FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_text, M)
        .TORVO_RT_METHOD(T, set_text, M)
        .TORVO_RT_METHOD(T, get_position, M)
        .TORVO_RT_METHOD(T, set_position, M)
        .TORVO_RT_METHOD(T, get_caretIndex, M)
        .TORVO_RT_METHOD(T, set_caretIndex, M)
        .TORVO_RT_METHOD(T, get_anchorIndex, M)
        .TORVO_RT_METHOD(T, set_anchorIndex, M)
        .TORVO_RT_METHOD(T, get_hasSelection, M)
        .TORVO_RT_METHOD(T, CheckFocus, M)
        .TORVO_RT_METHOD(T, HandleKeyEvent, M)
        .TORVO_RT_METHOD(T, InsertChar, M)
        .TORVO_RT_METHOD(T, ReplaceSelection, M)
        .TORVO_RT_METHOD(T, DeleteSelection, M)
        .TORVO_RT_METHOD(T, MoveCaretToPoint, M)
        .TORVO_RT_METHOD(T, DragSelectToPoint, M)
        .TORVO_RT_METHOD(T, SelectWordAtCaret, M)
        .TORVO_RT_METHOD(T, SelectLineAtCaret, M)
        .TORVO_RT_METHOD(T, SetWholeUnitDrag, M)
        .TORVO_RT_METHOD(T, SetDragUnit, M)
        .TORVO_RT_METHOD(T, DrawWithCaret, M)
        .TORVO_RT_METHOD(T, UpdateScrollOffsetOutsideDrawing, M)
        .TORVO_RT_METHOD(T, PerformOperation, M)
        .TORVO_RT_METHOD(T, UsesBindingSetB, S);
}
} // namespace TorvoEngine
