/*
 * Runs a text input control: it turns key events, pointer events and a touch keyboard's text into
 * edits of one string, and draws the part that fits with a caret or a selection. Requests to edit
 * raise a flag that LateTick acts on, and EndEditing closes the session. Edits change text,
 * anchorIndex and focusIndex; listeners are then told, and RefreshLabel lays the text out, picks
 * the window from drawStart to drawEnd and queues a rebuild. Rebuild later fills the caret mesh
 * from that window. Equal anchor and focus positions mean a plain caret.
 */
#include "engine/ui/guisystem/controls/InputField.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/core/VertexHelper.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/layout/LayoutElement.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
constexpr int32_t kKeyDown = 4;
constexpr int32_t kValidateCommand = 13;
constexpr int32_t kExecuteCommand = 14;
// The modifiers are single bits that HandleKey tests with a mask, so a state of 3 means shift and
// control together.
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kCommand = 8;

// The callers compare this number with literals, so get_HidesMobileInput, ActivatesOnSelect and
// HandleKey depend on the numeric values of the platform enumeration.
int32_t PlatformCode()
{
    return static_cast<int32_t>(TE::Application::get_platform());
}

TE::Color Rgba(float r, float g, float b, float a)
{
    return TE::Color{r, g, b, a};
}

rt::String* OneChar(char16_t c)
{
    return rt::StringNewUtf16(&c, 1);
}

// Accented letters fail here although IsLetter takes them, so the alphanumeric and e-mail filters
// refuse characters that the person-name filter keeps.
bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The case tests of the class library's tables, not of the C locale: letters beyond ASCII count too.
// ASCII is answered here (the library's tables agree on it); every other character goes to the tables.
bool IsLetter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return rt::CharIsLetter(c);
}
// Beyond ASCII a character counts as lower case when the upper-case mapping changes it. A letter
// without any case mapping is neither lower nor upper, and PersonNameCharacter returns it as it
// is.
bool IsLowerLetter(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z';
    return rt::CharToUpperInvariant(c) != c;
}
bool IsUpperLetter(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z';
    return rt::CharToLowerInvariant(c) != c;
}
char16_t ToUpper(char16_t c)
{
    // The two ASCII cases lie 32 apart: 'a' is 97 and becomes 65, which is 'A'.
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    return rt::CharToUpperInvariant(c);
}
char16_t ToLower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return rt::CharToLowerInvariant(c);
}

// The characters of `s` either side of `pos` for the person-name and e-mail filters: the index clamped
// into the text, a space and a line feed when it is empty.
inline void Neighbours(std::u16string_view s, int32_t pos, char16_t* prev, char16_t* next)
{
    // For "ab", position 0 gives 'a' and 'b', while position 2, the end of the text, clamps both
    // indexes to 1 and gives 'b' twice. When typing at the end, both neighbours are therefore the
    // last character.
    const int32_t n = static_cast<int32_t>(s.size());
    // The space in front of an empty text makes PersonNameCharacter capitalise the first letter,
    // and the line feed after it matches none of that method's tests.
    if (n == 0)
    {
        *prev = u' ';
        *next = u'\n';
        return;
    }
    *prev = s[static_cast<size_t>(std::clamp(pos, 0, n - 1))];
    *next = s[static_cast<size_t>(std::clamp(pos + 1, 0, n - 1))];
}

// The library's decimal-point and apostrophe strings are one character each.
bool Contains(std::u16string_view s, const char* what)
{
    return s.find(static_cast<char16_t>(what[0])) != std::u16string_view::npos;
}

// The person-name rule for one character between its neighbours: a letter capitalised after a space and
// lowered elsewhere (an apostrophe keeps it), a space or an apostrophe only where it doubles nothing, and
// one apostrophe in the whole text.
inline char16_t PersonNameCharacter(char16_t prev, char16_t next, bool textHasApostrophe, char16_t ch)
{
    if (IsLetter(ch))
    {
        // Typing "mary ann" gives "Mary Ann": the first letter sees the space that stands for an
        // empty text, and the second 'a' sees the space just typed.
        if (IsLowerLetter(ch) && prev == u' ')
            return ToUpper(ch);
        // After an apostrophe an upper-case letter stays and a lower-case one is not raised, so
        // both "O'N" and "O'n" can be entered. Elsewhere inside a word it is lowered.
        if (IsUpperLetter(ch) && prev != u' ' && prev != u'\'')
            return ToLower(ch);
        return ch;
    }
    if (ch == u' ')
        return prev == u' ' || prev == u'\'' || next == u' ' || next == u'\'' ? 0 : ch;
    if (ch == u'\'')
        return prev == u' ' || prev == u'\'' || next == u'\'' || textHasApostrophe ? 0 : ch;
    // Digits and other signs end here. Zero is the mark for a refused character, which the callers
    // drop.
    return 0;
}

TE::UIVertex DefaultVertex(TE::Color32 colour)
{
    // The braces value-initialise the vertex, so the members that are not set below do not hold
    // indeterminate values.
    TE::UIVertex v{};
    v.normal = TE::Vector3{0.0f, 0.0f, -1.0f};
    v.color = colour;
    v.tangent = TE::Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    return v;
}

// Compares the components exactly. A quaternion and its negative describe the same turn but count
// as different here, which costs SyncCaretTransform no more than one extra copy.
bool SameRotation(TE::Quaternion a, TE::Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Shows the caret for the first step and then leaves each resume to BlinkStep. When BlinkStep
// returns false it has already cleared blinkRoutine, so StartCaretBlink is free to start another
// routine.
rt::Iterator CaretBlinkRoutine(InputField* owner)
{
    owner->caretShown = true;
    co_yield nullptr;
    while (owner->BlinkStep())
        co_yield nullptr;
}

// The first scroll step happens at once, and DragScrollStep writes the wait before each yield, so
// a changed line mode takes effect at the next step. The delay lives in the coroutine's frame and
// keeps its address across the yields.
rt::Iterator DragScrollRoutine(InputField* owner, PointerEventRecord* record)
{
    float delay = 0.0f;
    while (owner->DragScrollStep(record, &delay))
        co_yield rt::NewObject<TE::WaitForRealSeconds>(delay);
}
} // namespace

void InputField::Ctor()
{
    asteriskChar = u'*';
    // Zero stands for no limit: the code that applies the limit first tests for a value above
    // zero.
    characterLimit = 0;
    onEditEnded = rt::NewObject<InputSubmitEvent>();
    onValueChanged = rt::NewObject<InputChangeEvent>();
    // Channels are written as bytes over 255: 50 / 255 is about 0.196, and the selection's alpha
    // of 192 / 255 is about 0.75, which lets what lies behind it show through.
    caretColor = Rgba(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    selectionColor = Rgba(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    text = rt::StringEmpty();
    // The rate is in blinks per second. BlinkStep takes its inverse as the period, here about 1.18
    // seconds, and shows the caret for the first half of it.
    caretBlinkRate = 0.85f;
    caretWidth = 1;
    textAtStart = rt::StringEmpty();
    Selectable::Ctor();
}

// --- settings ---------------------------------------------------------------------------------------------

void InputField::set_textGraphic(Text* value)
{
    PropertyAssign::SetReference(textGraphic, value);
}

void InputField::set_placeholderGraphic(Graphic* value)
{
    PropertyAssign::SetReference(placeholderGraphic, value);
}

void InputField::set_onEditEnded(InputSubmitEvent* value)
{
    PropertyAssign::SetReference(onEditEnded, value);
}

void InputField::set_onValueChanged(InputChangeEvent* value)
{
    PropertyAssign::SetReference(onValueChanged, value);
}

void InputField::set_onValidateInput(InputCharacterValidator* value)
{
    PropertyAssign::SetReference(onValidateInput, value);
}

void InputField::set_asteriskChar(char16_t value)
{
    // The mask is written into the label at each refresh, so a new character becomes visible only
    // once the label is built again.
    if (PropertyAssign::SetValue(asteriskChar, value))
        RefreshLabel();
}

// A negative limit becomes zero, which means unlimited. Lowering the limit does not shorten the
// text already held; the new limit applies from the next edit or set_text on.
void InputField::set_characterLimit(int32_t value)
{
    if (PropertyAssign::SetValue(characterLimit, std::max(0, value)))
        RefreshLabel();
}

void InputField::set_contentKind(InputContentKind value)
{
    // Choosing Custom also gets to EnforceContentKind, which returns without writing, so the
    // values of the former preset remain as the starting point.
    if (PropertyAssign::SetValue(contentKind, value))
        EnforceContentKind();
}

// The presets for Standard and AutoCorrected do not fix a line mode, so it may change under them.
// Under any other preset a change of the line mode turns the kind into Custom.
void InputField::set_lineMode(LineMode value)
{
    if (PropertyAssign::SetValue(lineMode, value))
        SetCustomUnlessKind(InputContentKind::Standard, InputContentKind::AutoCorrected);
}

// Passing Custom twice exempts no preset: a change of the entry type, the keyboard or the filter
// makes the field Custom whichever preset was set.
void InputField::set_inputType(InputEntryKind value)
{
    if (PropertyAssign::SetValue(inputType, value))
        SetCustomUnlessKind(InputContentKind::Custom, InputContentKind::Custom);
}

void InputField::set_keyboardType(TE::TouchScreenKeyboardType value)
{
    if (PropertyAssign::SetValue(keyboardType, value))
        SetCustomUnlessKind(InputContentKind::Custom, InputContentKind::Custom);
}

void InputField::set_characterFilter(CharacterFilter value)
{
    if (PropertyAssign::SetValue(characterFilter, value))
        SetCustomUnlessKind(InputContentKind::Custom, InputContentKind::Custom);
}

void InputField::set_hideMobileInput(bool value)
{
    PropertyAssign::SetValue(hideMobileInput, value);
}

TE::Color InputField::get_caretColor()
{
    // Without a custom colour the caret follows the tint of the text, and white stands in when
    // there is no live text graphic to ask.
    if (customCaretColor || !IsLive(textGraphic))
        return customCaretColor ? caretColor : TE::Color{1.0f, 1.0f, 1.0f, 1.0f};
    return textGraphic->get_TintColor();
}

void InputField::set_caretColor(TE::Color value)
{
    if (PropertyAssign::SetColor(caretColor, value))
        MarkCaretDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (PropertyAssign::SetValue(customCaretColor, value))
        MarkCaretDirty();
}

void InputField::set_selectionColor(TE::Color value)
{
    if (PropertyAssign::SetColor(selectionColor, value))
        MarkCaretDirty();
}

void InputField::set_caretBlinkRate(float value)
{
    // The restart matters when the rate rises from zero, since BlinkStep has ended its routine by
    // then. A routine that is still running reads the new rate at its next step.
    if (PropertyAssign::SetValue(caretBlinkRate, value) && editing)
        StartCaretBlink();
}

void InputField::set_caretWidth(int32_t value)
{
    if (PropertyAssign::SetValue(caretWidth, value))
        MarkCaretDirty();
}

// The stored setting counts on the four listed platform numbers; elsewhere the answer is true. A
// false answer also makes RebuildCaret return before it draws anything.
bool InputField::get_HidesMobileInput()
{
    switch (PlatformCode())
    {
    case 8:
    case 11:
    case 23:
    case 31:
        return hideMobileInput;
    default:
        return true;
    }
}

// True means that characters arrive as key events. Otherwise LateTick copies the text of the touch
// keyboard, and both append bodies return without doing anything.
bool InputField::EditsInPlace()
{
    return !TE::TouchScreenKeyboard::get_isSupported();
}

// On platform 31 being selected does not start a session; it takes a click, a submit or a direct
// call of BeginEditing.
bool InputField::ActivatesOnSelect()
{
    return PlatformCode() != 31;
}

// Writes the preset straight into the fields. The setters would call SetCustomUnlessKind and turn
// the kind that was just chosen back into Custom.
void InputField::EnforceContentKind()
{
    using K = InputContentKind;
    using KT = TE::TouchScreenKeyboardType;
    // One row holds what a content kind prescribes. A false singleLine means that the field keeps
    // whatever line mode it has.
    struct Preset
    {
        bool singleLine;
        InputEntryKind entry;
        KT keyboard;
        CharacterFilter filter;
    };
    // The rows are indexed by the number of the kind, so they must stand in the order of the
    // enumeration from Standard to Pin. Adding or moving a kind means changing the table with it.
    static constexpr Preset kPresets[] = {
        {false, InputEntryKind::Plain, KT::Default, CharacterFilter::None},
        {false, InputEntryKind::AutoCorrect, KT::Default, CharacterFilter::None},
        {true, InputEntryKind::Plain, KT::NumberPad, CharacterFilter::Integer},
        {true, InputEntryKind::Plain, KT::NumbersAndPunctuation, CharacterFilter::Decimal},
        {true, InputEntryKind::Plain, KT::ASCIICapable, CharacterFilter::Alphanumeric},
        {true, InputEntryKind::Plain, KT::Default, CharacterFilter::PersonName},
        {true, InputEntryKind::Plain, KT::EmailAddress, CharacterFilter::Email},
        {true, InputEntryKind::Masked, KT::Default, CharacterFilter::None},
        {true, InputEntryKind::Masked, KT::NumberPad, CharacterFilter::Integer},
    };
    // The unsigned cast turns a negative stored number into a very large one, so a single
    // comparison refuses values on both sides of the table.
    if (contentKind == K::Custom || static_cast<uint32_t>(contentKind) > static_cast<uint32_t>(K::Pin))
        return;
    const Preset& p = kPresets[static_cast<int32_t>(contentKind)];
    if (p.singleLine)
        lineMode = LineMode::SingleLine;
    inputType = p.entry;
    keyboardType = p.keyboard;
    characterFilter = p.filter;
}

void InputField::SetCustomUnlessKind(InputContentKind a, InputContentKind b)
{
    if (contentKind == InputContentKind::Custom || contentKind == a || contentKind == b)
        return;
    // EnforceContentKind returns at once for Custom, so the setting whose change led here is not
    // overwritten.
    set_contentKind(InputContentKind::Custom);
}

// --- positions ------------------------------------------------------------------------------------------

int32_t InputField::CompositionLength()
{
    // A length above zero means that an input method is still composing. The position setters then
    // ignore their value, and AppendsInOneStore declines its shortcut.
    return rt::StringLength(TE::Input::get_compositionString());
}

// The upper bound is the length and not the last index: in "abc" the caret may stand at 0 to 3,
// where 3 is behind the last character.
int32_t InputField::ClampIndex(int32_t index)
{
    return std::clamp(index, 0, TextLength());
}

// Both ends go through their own setters, so each is clamped and each is left alone while a
// composition is pending. Equal ends leave a caret without a selection.
void InputField::set_caretIndex(int32_t value)
{
    set_selectionAnchorIndex(value);
    set_selectionFocusIndex(value);
}

void InputField::set_selectionAnchorIndex(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    anchorIndex = ClampIndex(value);
}

void InputField::set_selectionFocusIndex(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    focusIndex = ClampIndex(value);
}

void InputField::NotifyValueChanged()
{
    // The event may be null, because set_onValueChanged can store that.
    if (onValueChanged != nullptr)
        onValueChanged->Invoke(text);
}

void InputField::NotifyEditEnded()
{
    if (onEditEnded != nullptr)
        onEditEnded->Invoke(text);
}

void InputField::NotifyAndRefresh()
{
    NotifyValueChanged();
    RefreshLabel();
}

void InputField::set_text(rt::String* value)
{
    if (value == nullptr)
        value = rt::StringEmpty();
    // An equal text returns before listeners are told, so a listener that writes the same value
    // back does not start a loop.
    if (rt::StringEquals(text, value))
        return;
    // Line breaks and tabs are taken out before the length is measured, so they use up none of the
    // character limit.
    if (lineMode == LineMode::SingleLine)
    {
        value = rt::StringReplace(value, rt::StringNew(kLineBreak), rt::StringEmpty());
        value = rt::StringReplace(value, rt::StringNew(kTab), rt::StringEmpty());
    }
    const int32_t length = rt::StringLength(value);
    if (onValidateInput != nullptr || characterFilter != CharacterFilter::None)
    {
        text = rt::StringEmpty();
        // The number filters accept a minus sign while either end of the selection is at 0, so
        // both ends are moved away first. For "1-2" they stand at 3, the minus in the middle is
        // refused and "12" remains.
        anchorIndex = focusIndex = length;
        // The limit cuts the input before it is filtered, so refused characters count too. In an
        // enabled field with a limit of 3 and the integer filter, "a1b2" is read as far as "a1b"
        // and leaves "1".
        const int32_t n = characterLimit > 0 ? std::min(length, characterLimit) : length;
        std::u16string built;
        const char16_t* chars = rt::StringChars(value);
        for (int32_t i = 0; i < n; ++i)
        {
            const char16_t c = FilteredCharacter(built, chars[i]);
            if (c != 0)
                built.push_back(c);
        }
        text = rt::StringFromUtf16(built);
    }
    else
        text = characterLimit > 0 && length > characterLimit ? rt::StringSubstring(value, 0, characterLimit) : value;

    // The keyboard receives the filtered text, so the next LateTick finds both sides equal and
    // does not take this assignment for typing.
    if (touchKeyboard != nullptr)
        touchKeyboard->set_text(text);
    // Positions beyond the new end are pulled back before listeners run. An anchor past the end
    // takes the focus with it, which drops the selection, whereas a focus past the end moves
    // alone.
    const int32_t newLength = TextLength();
    if (anchorIndex > newLength)
        anchorIndex = focusIndex = newLength;
    else if (focusIndex > newLength)
        focusIndex = newLength;
    NotifyValueChanged();
    RefreshLabel();
}

char16_t InputField::FilteredCharacter(const std::u16string& built, char16_t ch)
{
    // The character is judged as if it were typed behind the part built so far. A script's
    // validator takes the place of the built-in filter, so the two do not both apply.
    const int32_t at = static_cast<int32_t>(built.size());
    // Only a script's own validator needs the text so far as a string object.
    if (onValidateInput != nullptr)
        return onValidateInput->Invoke(rt::StringFromUtf16(built), at, ch);
    return ValidateCharacterIn(built, at, ch);
}

char16_t InputField::ValidateCharacter(rt::String* current, int32_t pos, char16_t ch)
{
    return ValidateCharacterIn(rt::StringView(current), pos, ch);
}

char16_t InputField::ValidateCharacterIn(std::u16string_view current, int32_t pos, char16_t ch)
{
    // A disabled field filters nothing, so a character set from code while it is disabled comes
    // back unchanged.
    if (characterFilter == CharacterFilter::None || !get_enabled())
        return ch;
    return FilterCharacter(current, pos, ch);
}

// The filter of an enabled field.
char16_t InputField::FilterCharacter(std::u16string_view current, int32_t pos, char16_t ch)
{
    switch (characterFilter)
    {
    case CharacterFilter::Integer:
    case CharacterFilter::Decimal:
    {
        // Nothing may go in front of a leading minus: with "-5" and the caret at 0, typing 3 is
        // refused, since "3-5" would not be a number.
        if (pos == 0 && !current.empty() && current[0] == u'-')
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        // A point passes under the decimal filter while the text has none yet; the integer filter
        // refuses it in any position.
        if (ch == u'.')
            return characterFilter == CharacterFilter::Decimal && !Contains(current, kDecimalPoint) ? ch : 0;
        // The position passed in follows the anchor alone. With "12" selected from right to left
        // the anchor is at 2 and the focus at 0, yet the typed minus would land at the start, so
        // either end at 0 is enough.
        if (ch == u'-')
            return pos == 0 || get_AnchorWithComposition() == 0 || get_FocusWithComposition() == 0 ? ch : 0;
        return 0;
    }
    case CharacterFilter::Alphanumeric:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case CharacterFilter::PersonName:
    {
        char16_t prev = 0, next = 0;
        Neighbours(current, pos, &prev, &next);
        // The text is searched for an apostrophe only when the new character is one; for other
        // characters PersonNameCharacter does not read the answer.
        return PersonNameCharacter(prev, next, ch == u'\'' && Contains(current, kApostrophe), ch);
    }
    case CharacterFilter::Email:
    {
        if (IsAsciiLetterOrDigit(ch))
            return ch;
        if (ch == u'@' && current.find(u'@') == std::u16string_view::npos)
            return ch;
        if (rt::StringIndexOfChar(rt::StringNew(kEmailSpecials), ch) >= 0)
            return ch;
        // A point may not touch another one. At the end of "a." both neighbours clamp to the
        // point, so a second point is refused.
        if (ch == u'.')
        {
            char16_t prev = 0, next = 0;
            Neighbours(current, pos, &prev, &next);
            if (current.empty())
                next = 0;
            return prev == u'.' || next == u'.' ? 0 : ch;
        }
        return 0;
    }
    default:
        return ch;
    }
}

// --- editing ----------------------------------------------------------------------------------------------

void InputField::HandleSelectionUpdate(UIEventRecord* record)
{
    // Drains the queue of input events while the field is being edited, so keys that have gathered
    // since the last call are applied in their order.
    if (!editing)
        return;
    // One event object is created on first use and filled again for each event popped;
    // OnDestroyOverride finalizes it.
    if (eventBuffer == nullptr)
        eventBuffer = rt::NewObject<TE::Event>();
    bool consumed = false;
    bool finished = false;
    while (TE::Event::PopEvent(eventBuffer))
    {
        const int32_t raw = eventBuffer->get_rawType();
        if (raw == kKeyDown)
        {
            consumed = true;
            // Finishing leaves the loop with later events still in the queue. The label is
            // refreshed here, after EndEditing has cleared the editing flag, and the refresh below
            // the loop is skipped.
            if (HandleKey(eventBuffer) == EditOutcome::Finish)
            {
                EndEditing();
                RefreshLabel();
                finished = true;
                break;
            }
        }
        const int32_t type = eventBuffer->get_type();
        if (type == kValidateCommand || type == kExecuteCommand)
        {
            // The table is built on first use and shared by the fields through a static member.
            // Select-all is its one entry; other command names fail the lookup and are ignored.
            if (s_CommandNumbers == nullptr)
            {
                s_CommandNumbers = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
                s_CommandNumbers->Add(rt::StringNew(kSelectAllCommand), 0);
            }
            int32_t number = -1;
            rt::String* name = eventBuffer->get_commandName();
            if (name != nullptr && s_CommandNumbers->TryGetValue(name, &number) && number == 0)
            {
                SelectAllText();
                consumed = true;
            }
        }
    }
    // One refresh covers the whole batch of keys. AppendCharacter does not refresh the label
    // itself, so typed characters become visible through this call.
    if (!finished && consumed)
        RefreshLabel();
    record->MarkUsed();
}

// Special keys and shortcuts are answered first and return. A key that breaks out of the switch
// goes on as a character, which is how a, c, v and x still type when the shortcut key is not held.
EditOutcome InputField::HandleKey(TE::Event* e)
{
    const int32_t modifiers = e->get_modifiers();
    const int32_t platform = PlatformCode();
    // Platforms 0 and 1 use the command key for the shortcuts and word moves, and the others use
    // control.
    const int32_t shortcutBit = platform == 0 || platform == 1 ? kCommand : kControl;
    const bool shortcutHeld = (modifiers & shortcutBit) != 0;
    const bool shift = (modifiers & kShift) != 0;
    // Shift or alt rules the shortcut out. On some keyboard layouts control with alt is what AltGr
    // reports when it types a character, and that combination has to get through to the character
    // path.
    const bool shortcutOnly = shortcutHeld && !shift && (modifiers & kAlt) == 0;

    switch (e->get_keyCode())
    {
    // These keys finish the edit unless the mode keeps new lines. In that mode they fall through
    // to the character path, where a carriage return becomes a line feed.
    case 271:
    case 13:
        if (lineMode != LineMode::MultiLineNewline)
            return EditOutcome::Finish;
        break;
    case 273:
        MoveLineUp(shift, true);
        return EditOutcome::Continue;
    case 274:
        MoveLineDown(shift, true);
        return EditOutcome::Continue;
    case 275:
        // The shortcut key widens the step from one character to one word.
        MoveRight(shift, shortcutHeld);
        return EditOutcome::Continue;
    case 276:
        MoveLeft(shift, shortcutHeld);
        return EditOutcome::Continue;
    case 278:
        MoveToTextStart(shift);
        return EditOutcome::Continue;
    case 279:
        MoveToTextEnd(shift);
        return EditOutcome::Continue;
    case 97:
        if (shortcutOnly)
        {
            SelectAllText();
            return EditOutcome::Continue;
        }
        break;
    case 99:
        if (shortcutOnly)
        {
            CopyToClipboard();
            return EditOutcome::Continue;
        }
        break;
    case 118:
        if (shortcutOnly)
        {
            AppendText(get_Clipboard());
            return EditOutcome::Continue;
        }
        break;
    case 120:
        // The copy must come before the deletion, since it reads the selection. DeleteSelection
        // tells no listener, so this case notifies and refreshes itself; pasting notifies further
        // down the append path.
        if (shortcutOnly)
        {
            CopyToClipboard();
            DeleteSelection();
            NotifyValueChanged();
            RefreshLabel();
            return EditOutcome::Continue;
        }
        break;
    case 8:
        DeleteBackward();
        return EditOutcome::Continue;
    case 127:
        DeleteForward();
        return EditOutcome::Continue;
    case 27:
        // EndEditing reads this flag and puts back the text that the session began with.
        editCanceled = true;
        return EditOutcome::Finish;
    default:
        break;
    }

    // The character path.
    char16_t c = e->get_character();
    if (lineMode == LineMode::SingleLine)
    {
        // These are dropped here because IsAcceptedCharacter lets tab and line feed through
        // without asking which line mode is set.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return EditOutcome::Continue;
        if (c == 3)
            c = u'\n';
    }
    else if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsAcceptedCharacter(c))
        AppendCharacter(c);
    // During a composition a key event can come without a character, and then only the composing
    // text may have changed. The label shows that text, so it has to be drawn again.
    if (c == 0 && CompositionLength() != 0)
        RefreshLabel();
    return EditOutcome::Continue;
}

void InputField::CopyToClipboard()
{
    // A masked field hands out an empty string, so copy and cut replace the clipboard's content
    // without putting the typed text there.
    set_Clipboard(inputType == InputEntryKind::Masked ? rt::StringEmpty() : SelectedText());
}

// The delete character is refused, and tab and line feed are accepted, before the font is asked,
// because a font need not have glyphs for them. Every other character needs a live text graphic
// whose font has it.
bool InputField::IsAcceptedCharacter(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    if (!IsLive(textGraphic))
        return false;
    TE::Font* font = textGraphic->get_font();
    return IsLive(font) && font->HasCharacter(c);
}

// Goes through the runtime's virtual call, so a script subclass that overrides AppendCharacter
// sees the character. The body is registered under that name and serves as the default.
void InputField::AppendCharacter(char16_t c)
{
    rt::Virtual<&InputField::AppendCharacterBody>(this, c);
}

void InputField::AppendText(rt::String* s)
{
    rt::Virtual<&InputField::AppendTextBody>(this, s);
}

void InputField::AppendCharacterBody(char16_t c)
{
    if (readOnly || !EditsInPlace())
        return;
    // The check sees the text with any selection still in it. InsertCharacter removes the
    // selection once a character has been accepted, so a refused character leaves it standing.
    const int32_t at = get_AnchorWithComposition();
    if (onValidateInput != nullptr)
        c = onValidateInput->Invoke(text, at, c);
    else if (characterFilter != CharacterFilter::None)
        c = ValidateCharacter(text, at, c);
    if (c != 0)
        InsertCharacter(c);
}

// Whether a text can be appended in one store: nothing can watch the steps between its characters (no
// script subclass overriding the per-character append, no validator of a script, no listener of the
// value, no composition string shifting the positions, no selection that the first kept character
// would replace).
bool InputField::AppendsInOneStore()
{
    // The exact class test turns down any subclass, whether or not it overrides the append.
    if (m_class != rt::ClassOf<InputField>() || onValidateInput != nullptr || CompositionLength() != 0 ||
        HasSelection())
        return false;
    if (onValueChanged == nullptr)
        return true;
    // The stored calls are brought up to date first, so that the count below covers them as well
    // as the listeners added at run time.
    onValueChanged->RebuildStoredCallsIfDirty();
    return onValueChanged->m_RuntimeCalls->PrepareExecutionList()->get_Count() == 0;
}

// The per-character append of a whole text, with every character validated against the text built so
// far, done in one buffer: the text string is made once instead of once per kept character, which made
// a long paste quadratic.
void InputField::AppendTextInOneStore(const char16_t* chars, int32_t n)
{
    // The filters read the neighbours on both sides of the position and search the whole text, so the
    // buffer holds the whole text with the characters inserted at the caret (at the end, the usual
    // paste, each insertion is a push).
    std::u16string whole(rt::StringView(text));
    whole.reserve(whole.size() + static_cast<size_t>(n));
    int32_t caret = std::clamp(anchorIndex, 0, static_cast<int32_t>(whole.size()));
    // The loop may move both positions for the sake of the filter. If no character is kept, these
    // copies put them back, and neither the text nor the listeners are touched.
    const int32_t anchorBefore = anchorIndex, focusBefore = focusIndex;
    // Nothing runs between the characters that could enable or disable the field.
    const bool filtered = characterFilter != CharacterFilter::None && get_enabled();
    // The person-name filter inline, with the text's one apostrophe remembered instead of searched for.
    const bool personName = filtered && characterFilter == CharacterFilter::PersonName;
    bool hasApostrophe = personName && Contains(whole, kApostrophe);
    bool changed = false;
    for (int32_t i = 0; i < n; ++i)
    {
        char16_t c = chars[i];
        // The same rule as in the loop of AppendTextBody: control characters other than tab, line
        // feed and carriage return are skipped.
        if (!(c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r'))
            continue;
        // Here the limit counts the characters kept: with a limit of 3, an empty enabled field and
        // the integer filter, pasting "a1b2c3" gives "123".
        if (characterLimit > 0 && static_cast<int32_t>(whole.size()) >= characterLimit)
            break;
        if (personName)
        {
            char16_t prev = 0, next = 0;
            Neighbours(whole, caret, &prev, &next);
            c = PersonNameCharacter(prev, next, hasApostrophe, c);
            // Remembers an apostrophe that was just kept. Pasting "O'B'C" into an empty field
            // gives "O'Bc": the second apostrophe is refused, and the C then follows a B and is
            // lowered.
            hasApostrophe |= c == u'\'';
        }
        else if (filtered)
        {
            anchorIndex = focusIndex = caret; // the integer filter's minus sign reads the caret
            c = FilterCharacter(whole, caret, c);
        }
        if (c == 0)
            continue;
        if (caret == static_cast<int32_t>(whole.size()))
            whole.push_back(c);
        else
            whole.insert(whole.begin() + caret, c);
        ++caret;
        changed = true;
    }
    if (!changed)
    {
        anchorIndex = anchorBefore;
        focusIndex = focusBefore;
        return;
    }
    text = rt::StringFromUtf16(whole);
    anchorIndex = focusIndex = ClampIndex(caret);
    // One notification stands for the whole paste. The label is not refreshed here;
    // HandleSelectionUpdate does that after its loop.
    NotifyValueChanged();
}

void InputField::AppendTextBody(rt::String* s)
{
    if (readOnly || !EditsInPlace())
        return;
    const int32_t n = rt::StringLength(s);
    const char16_t* chars = rt::StringChars(s);
    if (AppendsInOneStore())
    {
        AppendTextInOneStore(chars, n);
        return;
    }
    // The slower way lets whatever watches the steps see each character: the virtual append, the
    // validator and the value listeners run once for each one they concern.
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = chars[i];
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            AppendCharacter(c);
    }
}

void InputField::InsertCharacter(char16_t c)
{
    if (readOnly)
        return;
    // The selection goes before the limit is tested, so a full field can still have part of its
    // text replaced. With a limit of 5 and two of five characters selected, three remain and the
    // new one fits.
    DeleteSelection();
    if (characterLimit > 0 && TextLength() >= characterLimit)
        return;
    // The raw anchor counts no composition, but stays inside the text.
    text = rt::StringInsert(text, std::clamp(anchorIndex, 0, TextLength()), OneChar(c));
    // The clamping comes after the insertion because it uses the new length: typing c behind "ab"
    // gives position 3, which the old length of 2 would have cut back.
    const int32_t next = get_AnchorWithComposition() + 1;
    anchorIndex = ClampIndex(next);
    focusIndex = ClampIndex(next);
    NotifyValueChanged();
}

// Removes [from, to) after clamping both ends into the text: positions that count the composition may
// lie past its end.
void InputField::RemoveRange(int32_t from, int32_t to)
{
    const int32_t n = TextLength();
    from = std::clamp(from, 0, n);
    to = std::clamp(to, 0, n);
    if (to > from)
        text = rt::StringRemove(text, from, to - from);
}

// Only the right-hand end moves, onto the left one. In "hello" with the anchor at 1 and the focus
// at 4, "ell" is removed, "ho" remains and the focus becomes 1. No listener is told here; that is
// left to the callers.
void InputField::DeleteSelection()
{
    if (readOnly || !HasSelection())
        return;
    const int32_t a = get_AnchorWithComposition();
    const int32_t f = get_FocusWithComposition();
    RemoveRange(std::min(a, f), std::max(a, f));
    if (a < f)
        focusIndex = ClampIndex(a);
    else
        anchorIndex = ClampIndex(f);
}

void InputField::DeleteBackward()
{
    if (readOnly)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const int32_t a = get_AnchorWithComposition();
        // At the start of the text nothing is removed, so the method returns without telling the
        // listeners.
        if (a <= 0)
            return;
        // With the caret at 3 in "abcd" this removes index 2, which leaves "abd" with the caret at
        // 2.
        RemoveRange(a - 1, a);
        anchorIndex = focusIndex = ClampIndex(a - 1);
    }
    NotifyValueChanged();
    RefreshLabel();
}

void InputField::DeleteForward()
{
    if (readOnly)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const int32_t a = get_AnchorWithComposition();
        if (a >= TextLength())
            return;
        // The caret keeps its position, as the text behind it moves up by one.
        RemoveRange(a, a + 1);
    }
    NotifyValueChanged();
    RefreshLabel();
}

rt::String* InputField::SelectedText()
{
    if (!HasSelection())
        return rt::StringEmpty();
    const int32_t n = TextLength();
    // Both ends are clamped because positions that count a composition may lie behind the text,
    // and the substring must not reach past its end.
    const int32_t a = std::clamp(get_AnchorWithComposition(), 0, n);
    const int32_t f = std::clamp(get_FocusWithComposition(), 0, n);
    return rt::StringSubstring(text, std::min(a, f), std::max(a, f) - std::min(a, f));
}

rt::String* InputField::get_Clipboard()
{
    return TE::GUIUtility::get_systemCopyBuffer();
}

void InputField::set_Clipboard(rt::String* value)
{
    TE::GUIUtility::set_systemCopyBuffer(value);
}

void InputField::SelectAllText()
{
    // The anchor takes the end and the focus the start. FitDrawRange follows the focus, so the
    // beginning of a long text stays in view.
    anchorIndex = ClampIndex(TextLength());
    focusIndex = 0;
}

void InputField::MoveToTextEnd(bool shift)
{
    // With shift the anchor stays where it is, so the selection stretches from it to the end of
    // the text.
    if (shift)
        focusIndex = ClampIndex(TextLength());
    else
    {
        anchorIndex = ClampIndex(TextLength());
        focusIndex = ClampIndex(get_AnchorWithComposition());
    }
    RefreshLabel();
}

void InputField::MoveToTextStart(bool shift)
{
    if (shift)
        focusIndex = 0;
    else
    {
        anchorIndex = 0;
        focusIndex = ClampIndex(get_AnchorWithComposition());
    }
    RefreshLabel();
}

void InputField::CollapseSelection(bool toRightEnd)
{
    const int32_t a = get_AnchorWithComposition();
    const int32_t f = get_FocusWithComposition();
    // The arrow keys use this to leave a selection at the side they point to: a selection from 2
    // to 5 becomes a caret at 5 for right and at 2 for left.
    anchorIndex = focusIndex = ClampIndex(toRightEnd ? std::max(a, f) : std::min(a, f));
}

// The shared last step of the caret moves. The focus takes the clamped target; without shift the
// anchor follows and leaves a plain caret, and with shift it stays and the selection changes its
// length.
void InputField::MoveFocusTo(int32_t target, bool shift)
{
    focusIndex = ClampIndex(target);
    if (!shift)
        anchorIndex = focusIndex;
}

void InputField::MoveRight(bool shift, bool byWord)
{
    // With a selection and no shift the selection collapses to its right end and the caret stays there.
    if (HasSelection() && !shift)
        CollapseSelection(true);
    else
        MoveFocusTo(byWord ? NextWordStart() : get_FocusWithComposition() + 1, shift);
}

void InputField::MoveLeft(bool shift, bool byWord)
{
    if (HasSelection() && !shift)
        CollapseSelection(false);
    else
        MoveFocusTo(byWord ? PreviousWordStart() : get_FocusWithComposition() - 1, shift);
}

void InputField::MoveLineDown(bool shift, bool toLastChar)
{
    // The selection collapses to its lower end first, so the move starts from there. A single-line
    // field has no line below, and its caret goes to the end of the text.
    if (HasSelection() && !shift)
        CollapseSelection(true);
    MoveFocusTo(get_IsMultiLine() ? PositionOnLineBelow(get_FocusWithComposition(), toLastChar) : TextLength(),
                shift);
}

void InputField::MoveLineUp(bool shift, bool toFirstChar)
{
    if (HasSelection() && !shift)
        CollapseSelection(false);
    MoveFocusTo(get_IsMultiLine() ? PositionOnLineAbove(get_FocusWithComposition(), toFirstChar) : 0, shift);
}

int32_t InputField::NextWordStart()
{
    const int32_t f = get_FocusWithComposition();
    const int32_t n = TextLength();
    if (f + 1 >= n)
        return n;
    const char16_t* chars = rt::StringChars(text);
    // The scan starts one behind the focus and returns the place after the next separator. With a
    // space among the separators, "one two" gives 4 from position 0, and from 4 it gives the end,
    // 7.
    for (int32_t i = f + 1; i < n; ++i)
        if (std::char_traits<char16_t>::find(kWordSeparators, 6, chars[i]) != nullptr)
            return i + 1;
    return n;
}

int32_t InputField::PreviousWordStart()
{
    const int32_t f = get_FocusWithComposition();
    if (f - 2 < 0)
        return 0;
    const char16_t* chars = rt::StringChars(text);
    // Starting two back passes over a separator directly before the focus. In "one two", again
    // with a space as separator, position 7 leads to 4, and position 4 leads to 0 instead of
    // staying put.
    for (int32_t i = std::min(f - 2, TextLength() - 1); i >= 0; --i)
        if (std::char_traits<char16_t>::find(kWordSeparators, 6, chars[i]) != nullptr)
            return i + 1;
    return 0;
}

int32_t InputField::LineOfCharacter(int32_t index, TE::TextGenerator* generator)
{
    rt::List<TE::UILineInfo>* lines = generator->get_lines();
    const int32_t count = lines->get_Count();
    for (int32_t i = 0; i + 1 < count; ++i)
        if (lines->get_Item(i + 1).startCharIdx > index)
            return i;
    return count - 1;
}

int32_t InputField::LineStartIndex(TE::TextGenerator* generator, int32_t line)
{
    rt::List<TE::UILineInfo>* lines = generator->get_lines();
    // The clamp needs at least one line; FitDrawRange checks the line count before it calls this.
    line = std::clamp(line, 0, lines->get_Count() - 1);
    return lines->get_Item(line).startCharIdx;
}

int32_t InputField::LineEndIndex(TE::TextGenerator* generator, int32_t line)
{
    rt::List<TE::UILineInfo>* lines = generator->get_lines();
    line = std::max(line, 0);
    if (line + 1 < lines->get_Count())
        return lines->get_Item(line + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

int32_t InputField::PositionOnLineAbove(int32_t index, bool toFirstChar)
{
    // The label's generator holds the layout of the whole text, so the index is a position in the
    // text and needs no shift by drawStart.
    TE::TextGenerator* g = labelGenerator;
    if (g == nullptr)
        return 0;
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    if (index >= chars->get_Count())
        return 0;
    const float x = chars->get_Item(index).cursorPos.x;
    const int32_t line = LineOfCharacter(index, g);
    if (line <= 0)
        return toFirstChar ? 0 : index;
    rt::List<TE::UILineInfo>* lines = g->get_lines();
    const int32_t end = lines->get_Item(line).startCharIdx - 1;
    // The column is kept by distance and not by character count: the first character whose x is at
    // or behind the caret's x is taken. If the line above is too short for that, its end is the
    // answer.
    for (int32_t i = lines->get_Item(line - 1).startCharIdx; i < end; ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

int32_t InputField::PositionOnLineBelow(int32_t index, bool toLastChar)
{
    TE::TextGenerator* g = labelGenerator;
    // An index at or behind the visible count has no usable entry to take an x from, so the caret
    // goes to the end of the text.
    if (g == nullptr || index >= g->get_characterCountVisible())
        return TextLength();
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    const float x = chars->get_Item(index).cursorPos.x;
    const int32_t line = LineOfCharacter(index, g);
    rt::List<TE::UILineInfo>* lines = g->get_lines();
    // There is no line below the last one; toLastChar decides whether the caret jumps to the end
    // of the text or stays.
    if (line + 1 >= lines->get_Count())
        return toLastChar ? TextLength() : index;
    const int32_t end = LineEndIndex(g, line + 1);
    for (int32_t i = lines->get_Item(line + 1).startCharIdx; i < end; ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

// --- display ----------------------------------------------------------------------------------------------

void InputField::RefreshLabel()
{
    // OnEnableOverride registers this method as a geometry listener of the text graphic, and
    // setting that graphic's text below can trigger it again. labelUpdating stops such a nested
    // call, so it must stay true until the text has been set.
    if (!IsLive(textGraphic) || !IsLive(textGraphic->get_font()) || labelUpdating)
        return;
    labelUpdating = true;
    rt::String* composition = TE::Input::get_compositionString();
    rt::String* full = text;
    // The composing text is spliced in for display at the anchor and is not stored. With "ab", the
    // anchor at 1 and "x" composing, the label shows "axb" while text stays "ab".
    if (rt::StringLength(composition) != 0)
    {
        const int32_t at = std::clamp(anchorIndex, 0, TextLength());
        full = rt::StringConcat(rt::StringConcat(rt::StringSubstring(text, 0, at), composition),
                                rt::StringSubstring(text, at));
    }
    rt::String* shown = full;
    const int32_t fullLength = rt::StringLength(full);
    // The mask has the same length as the full text, so positions mean the same in both. The
    // string is created without content and must be filled completely before it is used.
    if (inputType == InputEntryKind::Masked)
    {
        rt::String* masked = rt::StringNewUninitialized(fullLength);
        std::fill_n(const_cast<char16_t*>(rt::StringChars(masked)), fullLength, asteriskChar);
        shown = masked;
    }
    const bool empty = fullLength == 0;
    // The placeholder gives way to composing text as well, since the length measured includes it.
    if (IsLive(placeholderGraphic))
        placeholderGraphic->set_enabled(empty);
    // An idle field starts from a window over the whole text, which undoes the scrolling of an
    // earlier session.
    if (!editing)
    {
        drawStart = 0;
        drawEnd = TextLength();
    }
    if (!empty)
    {
        const TE::Vector2 extents = textGraphic->get_CachedRectTransform()->get_rect().get_size();
        TE::TextGenerationSettings settings = textGraphic->MakeGenerationSettings(extents);
        settings.generatorFlagA = true;
        if (labelGenerator == nullptr)
            labelGenerator = rt::NewObject<TE::TextGenerator>();
        // The uncut string is laid out, because FitDrawRange and the vertical moves need positions
        // in the whole text. FitDrawRange reads this layout, so the order of the two calls
        // matters, and the string is cut to the window after both.
        labelGenerator->Populate(shown, settings);
        FitDrawRange(get_FocusWithComposition());
        const int32_t shownLength = rt::StringLength(shown);
        const int32_t start = std::clamp(drawStart, 0, shownLength);
        const int32_t length = std::max(0, std::min(drawEnd, shownLength) - start);
        shown = rt::StringSubstring(shown, start, length);
        ShowCaret();
    }
    textGraphic->set_text(shown);
    MarkCaretDirty();
    labelUpdating = false;
}

// Shifts the window so that it includes the caret, then fills the room that is left: by line
// heights in a multi-line field, by character widths in a single-line one. The sizes come from the
// generator and are compared in its own units, with no scaling.
void InputField::FitDrawRange(int32_t caretPos)
{
    TE::TextGenerator* g = labelGenerator;
    if (g == nullptr || g->get_lineCount() == 0)
        return;
    const TE::Vector2 extents = g->get_rectExtents().get_size();
    rt::List<TE::UILineInfo>* lines = g->get_lines();
    if (get_IsMultiLine())
    {
        const float height = extents.y;
        // Tops fall from line to line, so a bottom is the top minus the height: a top of 0 with a
        // height of 20 ends at -20.
        auto top = [&](int32_t i) { return lines->get_Item(i).topY; };
        auto bottom = [&](int32_t i) { return lines->get_Item(i).topY - static_cast<float>(lines->get_Item(i).height); };
        const int32_t last = lines->get_Count() - 1;
        const int32_t caretLine = LineOfCharacter(caretPos, g);
        if (caretPos > drawEnd)
        {
            drawEnd = LineEndIndex(g, caretLine);
            const float b = bottom(caretLine);
            int32_t start = caretLine;
            while (start > 0 && top(start - 1) - b <= height)
                --start;
            drawStart = LineStartIndex(g, start);
            return;
        }
        if (caretPos < drawStart)
            drawStart = LineStartIndex(g, caretLine);
        // The window grows downwards from its first line for as long as the next line still fits
        // below it.
        int32_t start = LineOfCharacter(drawStart, g);
        int32_t end = start;
        const float t = top(start);
        while (end < last && t - bottom(end + 1) <= height)
            ++end;
        drawEnd = LineEndIndex(g, end);
        // With more text below, this is the bottom of the line that has just failed to fit, so the
        // loop finds no room above and the start stays. Once the last line is shown, spare height
        // is filled with lines from above.
        const float b = bottom(end < last ? end + 1 : end);
        while (start > 0 && top(start - 1) - b <= height)
            --start;
        drawStart = LineStartIndex(g, start);
        return;
    }
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    const int32_t visible = g->get_characterCountVisible();
    if (drawEnd > visible)
        drawEnd = visible;
    float width = 0.0f;
    // The window is rebuilt backwards from the caret, which becomes its right end. With characters
    // 10 wide, room for 35 and the caret at 8, characters 7, 6 and 5 fit, so drawStart is 5.
    if (caretPos > drawEnd || (caretPos == drawEnd && drawStart > 0))
    {
        drawEnd = caretPos;
        drawStart = caretPos;
        for (int32_t i = caretPos - 1; i >= 0 && i < chars->get_Count(); --i)
        {
            if (width + chars->get_Item(i).charWidth > extents.x)
                break;
            width += chars->get_Item(i).charWidth;
            drawStart = i;
        }
    }
    else
    {
        // A caret inside the window leaves its start alone, and one before it pulls the start
        // back. The end returns to the start so that the loop below measures the widths afresh.
        if (caretPos < drawStart)
            drawStart = caretPos;
        drawEnd = drawStart;
    }
    while (drawEnd < visible && drawEnd < chars->get_Count())
    {
        // width still holds what the backward pass has used, so characters are added on the right
        // only while the total stays within the extent.
        width += chars->get_Item(drawEnd).charWidth;
        if (width > extents.x)
            break;
        ++drawEnd;
    }
}

bool InputField::SelectionInDrawRange()
{
    const int32_t a = get_AnchorWithComposition();
    const int32_t f = get_FocusWithComposition();
    return a >= drawStart && a <= drawEnd && f >= drawStart && f <= drawEnd;
}

// Only queues the field for a rebuild. The mesh is filled later, when the registry calls Rebuild
// with the late phase.
void InputField::MarkCaretDirty()
{
    CanvasRebuildRegistry::QueueGraphicRebuild(AsRebuildable());
}

void InputField::Rebuild(RebuildPhase phase)
{
    if (phase == RebuildPhase::LateBeforeRender)
        RebuildCaret();
}

void InputField::RebuildCaret()
{
    if (!get_HidesMobileInput())
        return;
    // The caret has an object of its own, made at the first rebuild that finds a live text graphic
    // and kept afterwards.
    if (caretRenderer == nullptr && IsLive(textGraphic))
    {
        auto* go = rt::NewObject<TE::GameObject>(
            rt::StringConcat(get_gameObject()->get_name(), rt::StringNew(kCaretNameSuffix)));
        go->set_hideFlags(static_cast<TE::HideFlags>(kCaretHideFlags));
        // Sharing the text's parent is what lets SyncCaretTransform copy local values as they are;
        // under another parent the same values would mean another place.
        go->get_transform()->SetParent(textGraphic->get_transform()->get_parent());
        go->get_transform()->SetAsFirstSibling();
        go->set_layer(get_gameObject()->get_layer());
        caretRect = go->AddComponent<TE::RectTransform>();
        caretRenderer = go->AddComponent<TE::CanvasRenderer>();
        caretRenderer->SetMaterial(Graphic::SharedDefaultMaterial(), Graphic::SharedWhiteTexture());
        // Keeps a layout group on that parent from arranging the caret object as one of its
        // elements.
        go->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        SyncCaretTransform();
    }
    if (caretRenderer == nullptr)
        return;
    // OnDisableOverride destroys the mesh but keeps the renderer, so the mesh may have to be made
    // again when the renderer is already there.
    if (caretMesh == nullptr)
        caretMesh = rt::NewObject<TE::Mesh>();
    FillCaretMesh(caretMesh);
    caretRenderer->SetMesh(caretMesh);
}

void InputField::SyncCaretTransform()
{
    if (!IsLive(textGraphic) || !IsLive(caretRect))
        return;
    TE::RectTransform* from = textGraphic->get_CachedRectTransform();
    TE::RectTransform* to = caretRect;
    // With a touch keyboard LateTick calls this on each pass, so the values are compared first and
    // a transform that already matches is not written.
    const bool same = from->get_localPosition() == to->get_localPosition() &&
                      SameRotation(from->get_localRotation(), to->get_localRotation()) &&
                      from->get_localScale() == to->get_localScale() && from->get_anchorMin() == to->get_anchorMin() &&
                      from->get_anchorMax() == to->get_anchorMax() &&
                      from->get_anchoredPosition() == to->get_anchoredPosition() &&
                      from->get_sizeDelta() == to->get_sizeDelta() && from->get_pivot() == to->get_pivot();
    if (same)
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    to->set_anchorMin(from->get_anchorMin());
    to->set_anchorMax(from->get_anchorMax());
    to->set_anchoredPosition(from->get_anchoredPosition());
    to->set_sizeDelta(from->get_sizeDelta());
    to->set_pivot(from->get_pivot());
}

void InputField::FillCaretMesh(TE::Mesh* mesh)
{
    auto* vh = rt::NewObject<VertexHelper>();
    // The destructor gives the helper back on every way out of the method, including an exception
    // thrown while the quads are built.
    struct Release
    {
        VertexHelper* vh;
        ~Release() { vh->Release(); }
    } release{vh};
    // Outside a session the helper stays empty, and filling the mesh from it removes whatever was
    // drawn before.
    if (editing && IsLive(textGraphic))
    {
        const TE::Rect r = textGraphic->get_CachedRectTransform()->get_rect();
        const TE::Vector2 pivot = Text::AnchorPivot(textGraphic->get_alignment());
        const TE::Vector2 ref{r.get_xMin() + (r.get_xMax() - r.get_xMin()) * pivot.x,
                              r.get_yMin() + (r.get_yMax() - r.get_yMin()) * pivot.y};
        const TE::Vector2 snapped = textGraphic->SnapPointToPixels(ref);
        TE::Vector2 offset{snapped.x - ref.x + r.width * pivot.x, snapped.y - ref.y + r.height * pivot.y};
        // Takes off the nearest whole number and keeps a remainder of at most half a unit: 12.3
        // leaves 0.3 and 12.7 leaves -0.3. The quads then move by this fraction alone.
        offset.x -= std::floor(offset.x + 0.5f);
        offset.y -= std::floor(offset.y + 0.5f);
        if (HasSelection())
            BuildSelectionQuads(vh, offset);
        else
            BuildCaretQuad(vh, offset);
    }
    vh->FillMesh(mesh);
}

// BuildCaretQuad uses these four vertices again and overwrites their colour and position; the
// normal and tangent set here remain.
void InputField::CreateCaretQuad()
{
    caretQuad = rt::NewArray<TE::UIVertex>(4);
    for (int32_t i = 0; i < 4; ++i)
        caretQuad->Data()[i] = DefaultVertex(TE::Color::ToColor32(TE::Color{1.0f, 1.0f, 1.0f, 1.0f}));
}

void InputField::BuildCaretQuad(VertexHelper* vertices, TE::Vector2 offset)
{
    if (!caretShown)
        return;
    if (caretQuad == nullptr)
        CreateCaretQuad();
    // This generator holds the text as drawn, already cut to the window, so positions are reduced
    // by drawStart: caret 12 with a window from 10 reads entry 2.
    TE::TextGenerator* g = textGraphic->get_renderGenerator();
    if (g == nullptr || g->get_lineCount() == 0)
        return;
    const float ppu = textGraphic->get_pixelsPerUnit();
    const int32_t i = std::max(0, get_AnchorWithComposition() - drawStart);
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    float x = i < chars->get_Count() ? chars->get_Item(i).cursorPos.x : 0.0f;
    // The generator's values are scaled by the pixels per unit; dividing by that brings them into
    // the local units of the rectangle they are compared with.
    x /= ppu;
    const TE::Rect r = textGraphic->get_CachedRectTransform()->get_rect();
    // The caret is held at the right edge when the character position lies beyond it.
    if (x > r.get_xMax())
        x = r.get_xMax();
    const TE::UILineInfo line = g->get_lines()->get_Item(LineOfCharacter(i, g));
    const float top = line.topY / ppu;
    const float height = static_cast<float>(line.height) / ppu;
    const float w = static_cast<float>(caretWidth);
    const TE::Color32 colour = TE::Color::ToColor32(get_caretColor());
    // The corners run counter-clockwise from the bottom left, and the caret's width is added to
    // the right of the character position.
    const TE::Vector3 corners[4] = {
        {x, top - height, 0.0f}, {x + w, top - height, 0.0f}, {x + w, top, 0.0f}, {x, top, 0.0f}};
    const bool shifted = offset.x != 0.0f || offset.y != 0.0f;
    for (int32_t k = 0; k < 4; ++k)
    {
        TE::UIVertex& v = caretQuad->Data()[k];
        v.color = colour;
        v.position = corners[k];
        if (shifted)
        {
            v.position.x += offset.x;
            v.position.y += offset.y;
        }
    }
    vertices->AddQuad(caretQuad);

    float screenHeight = static_cast<float>(TE::Screen::get_height());
    TE::Canvas* canvas = textGraphic->get_OwnerCanvas();
    if (IsLive(canvas))
    {
        // The canvas may draw on a display whose height differs from that of the main screen.
        // Display 0, or a number without an entry in the list, keeps the screen height.
        const int32_t display = canvas->get_targetDisplay();
        rt::Array<TE::Display*>* displays = TE::Display::displays;
        if (display > 0 && displays != nullptr && display < displays->Length())
            screenHeight = static_cast<float>(displays->Data()[display]->get_renderingHeight());
    }
    TE::Input::set_compositionCursorPos(TE::Vector2{x, screenHeight - top});
}

void InputField::BuildSelectionQuads(VertexHelper* vertices, TE::Vector2 offset)
{
    int32_t start = std::max(0, get_AnchorWithComposition() - drawStart);
    int32_t end = std::max(0, get_FocusWithComposition() - drawStart);
    if (start > end)
        std::swap(start, end);
    // Makes the end inclusive: an anchor at 2 and a focus at 5 in an unscrolled window cover the
    // characters 2, 3 and 4.
    end -= 1;
    TE::TextGenerator* g = textGraphic->get_renderGenerator();
    if (g == nullptr || g->get_lineCount() == 0)
        return;
    const float ppu = textGraphic->get_pixelsPerUnit();
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    rt::List<TE::UILineInfo>* lines = g->get_lines();
    const TE::Rect r = textGraphic->get_CachedRectTransform()->get_rect();
    const TE::UIVertex tmpl = DefaultVertex(TE::Color::ToColor32(selectionColor));
    int32_t line = LineOfCharacter(start, g);
    int32_t lineEnd = LineEndIndex(g, line);
    const int32_t count = g->get_characterCount();
    for (int32_t c = start; c <= end && c < count; ++c)
    {
        // Characters are passed over until the line or the selection ends, so each line touched
        // gets one quad. Afterwards start moves to the next character, which gives the left edge
        // of the following quad.
        if (c != lineEnd && c != end)
            continue;
        const int32_t li = std::min(line, lines->get_Count() - 1);
        const TE::UICharInfo first = chars->get_Item(start);
        const TE::UICharInfo last = chars->get_Item(c);
        const float left = first.cursorPos.x / ppu;
        const float top = lines->get_Item(li).topY / ppu;
        float right = (last.cursorPos.x + last.charWidth) / ppu;
        const float bottom = top - static_cast<float>(lines->get_Item(li).height) / ppu;
        // A right edge outside the rectangle on either side is replaced by the rectangle's own
        // right edge, so the quad does not stick out or turn inside out.
        if (right > r.get_xMax() || right < r.get_xMin())
            right = r.get_xMax();
        // Taken before the corners are added, so that it is the index of the first of them. The
        // two triangles share the diagonal from n to n + 2.
        const int32_t n = vertices->VertexCount();
        const TE::Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const TE::Vector2& p : corners)
        {
            TE::UIVertex v = tmpl;
            v.position = TE::Vector3{p.x + offset.x, p.y + offset.y, 0.0f};
            vertices->AddVertex(v);
        }
        vertices->AddTriangle(n, n + 1, n + 2);
        vertices->AddTriangle(n + 2, n + 3, n);
        start = c + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

void InputField::ShowCaret()
{
    if (!editing)
        return;
    // Starts the blink over, so the caret stays visible just after typing or moving: with no time
    // elapsed BlinkStep is in the first half of its period.
    caretShown = true;
    blinkStartTime = TE::Time::get_unscaledTime();
    StartCaretBlink();
}

void InputField::StartCaretBlink()
{
    if (!editing)
        return;
    if (caretBlinkRate > 0.0f)
    {
        // A handle that is set means that a routine is running, and a second one would step the
        // same caret.
        if (blinkRoutine == nullptr)
            blinkRoutine = StartCoroutine(CaretBlinkRoutine(this));
    }
    else
        caretShown = true;
}

bool InputField::BlinkStep()
{
    // Clearing the handle here lets StartCaretBlink start a new routine in the next session or
    // when the rate becomes positive again.
    if (!editing || caretBlinkRate <= 0.0f)
    {
        blinkRoutine = nullptr;
        return false;
    }
    // At a rate of 2 the period is 0.5 seconds. After 1.3 seconds the remainder is 0.3, which is
    // past the half of 0.25, so the caret is hidden.
    const float period = 1.0f / caretBlinkRate;
    const bool on = std::fmod(TE::Time::get_unscaledTime() - blinkStartTime, period) < period / 2.0f;
    if (on != caretShown)
    {
        caretShown = on;
        // A selection is drawn in place of the caret, so blinking changes nothing on screen while
        // there is one.
        if (!HasSelection())
            MarkCaretDirty();
    }
    return true;
}

int32_t InputField::LineAtPosition(TE::Vector2 point, TE::TextGenerator* generator)
{
    if (!get_IsMultiLine())
        return 0;
    const float y = point.y * textGraphic->get_pixelsPerUnit();
    rt::List<TE::UILineInfo>* lines = generator->get_lines();
    float lastBottom = 0.0f;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        const float top = lines->get_Item(i).topY;
        const float bottom = top - static_cast<float>(lines->get_Item(i).height);
        // A point above this line's top lies in the gap behind the line before, and the middle of
        // the gap decides. Between a bottom of -20 and a top of -22 the border is -21.
        if (y > top)
            return y > top - 0.5f * (top - lastBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        lastBottom = bottom;
    }
    return lines->get_Count();
}

int32_t InputField::CharacterIndexAt(TE::Vector2 point)
{
    // The index returned counts from the start of the drawn text, so the callers add drawStart to
    // get a position in the whole text.
    if (!IsLive(textGraphic))
        return 0;
    TE::TextGenerator* g = textGraphic->get_renderGenerator();
    if (g->get_lineCount() == 0)
        return 0;
    const int32_t line = LineAtPosition(point, g);
    const int32_t visible = g->get_characterCountVisible();
    if (line < 0)
        return 0;
    if (line >= g->get_lineCount())
        return visible;
    const float ppu = textGraphic->get_pixelsPerUnit();
    rt::List<TE::UICharInfo>* chars = g->get_characters();
    const int32_t end = LineEndIndex(g, line);
    for (int32_t i = g->get_lines()->get_Item(line).startCharIdx; i < end && i < visible; ++i)
    {
        const TE::UICharInfo info = chars->get_Item(i);
        const float x = info.cursorPos.x / ppu;
        // The point belongs in front of the character when it is nearer to its left edge. For one
        // reaching from 10 to 20, 14 gives its own index, while 16 goes on to the next character.
        if (point.x - x < (x + info.charWidth / ppu) - point.x)
            return i;
    }
    return end;
}

// --- focus, pointer and keyboard --------------------------------------------------------------------------

void InputField::BeginEditing()
{
    if (!IsLive(textGraphic) || !IsLive(textGraphic->get_font()) || !IsOperational() || !CanInteract())
        return;
    // A session whose touch keyboard has been closed gets it back with the current text instead of
    // starting anew.
    if (editing && touchKeyboard != nullptr && !touchKeyboard->get_active())
    {
        touchKeyboard->set_active(true);
        touchKeyboard->set_text(text);
    }
    // This is only a request. LateTick starts the session, or drops the flag when the field is
    // already being edited.
    activateNextFrame = true;
}

void InputField::StartEditingNow()
{
    EventSystem* system = EventSystem::get_current();
    if (system == nullptr)
        return;
    // If this selection leads back into HandleSelectOverride, that merely raises activateNextFrame
    // again, and the next LateTick drops it because editing is true by then.
    if (!TE::Object::op_Equality(system->get_SelectedObject(), get_gameObject()) ||
        system->get_SelectedObject() == nullptr)
        system->ChangeSelection(get_gameObject());
    if (!EditsInPlace())
    {
        if (TE::Input::get_touchSupported())
            TE::TouchScreenKeyboard::set_hideInput(get_HidesMobileInput());
        touchKeyboard = inputType == InputEntryKind::Masked
                            ? TE::TouchScreenKeyboard::Open(text, keyboardType, false, get_IsMultiLine(), true)
                            : TE::TouchScreenKeyboard::Open(text, keyboardType,
                                                            inputType == InputEntryKind::AutoCorrect,
                                                            get_IsMultiLine());
        // The text coming from the keyboard replaces the whole string, and LateTick keeps the
        // caret at its end; the session starts the same way.
        MoveToTextEnd(false);
    }
    else
    {
        TE::Input::set_imeCompositionMode(TE::IMECompositionMode::On);
        SelectOnFocus();
    }
    // Must be set before ShowCaret, which returns at once for a field that is not being edited.
    editing = true;
    // Kept before the first change, as the text to go back to on cancel. Clearing the flag below
    // keeps a cancel from an earlier session from undoing this one.
    textAtStart = text;
    editCanceled = false;
    ShowCaret();
    RefreshLabel();
}

void InputField::EndEditing()
{
    // Makes a second call harmless: when a key has finished the edit, a deselection that follows
    // does not raise the end event again.
    if (!editing)
        return;
    focusTransitionDone = false;
    // Cleared before the text may be restored, so the refresh inside set_text treats the field as
    // idle and resets its window.
    editing = false;
    if (IsLive(placeholderGraphic))
        placeholderGraphic->set_enabled(TextLength() == 0);
    if (IsLive(textGraphic) && CanInteract())
    {
        // set_text also writes to the touch keyboard, so the restoring has to happen before that
        // keyboard is destroyed below.
        if (editCanceled)
            set_text(textAtStart);
        if (touchKeyboard != nullptr)
        {
            touchKeyboard->set_active(false);
            // Its native record goes now: no finalizer may run before the process ends.
            touchKeyboard->Destroy();
            touchKeyboard = nullptr;
        }
        anchorIndex = focusIndex = 0;
        // Listeners run when the text is final, the positions are back at 0 and editing is false.
        NotifyEditEnded();
        TE::Input::set_imeCompositionMode(TE::IMECompositionMode::Auto);
    }
    MarkCaretDirty();
}

void InputField::LateTick()
{
    if (activateNextFrame)
    {
        // Cleared before the start, so a request raised while the session starts is kept for the
        // next call.
        activateNextFrame = false;
        if (!editing)
        {
            StartEditingNow();
            return;
        }
    }
    // The rest copies the touch keyboard into the field. Editing in place is driven by
    // HandleSelectionUpdate instead.
    if (EditsInPlace() || !editing)
        return;
    SyncCaretTransform();
    // The keyboard has gone away by itself, so its last text is taken over before the session is
    // closed.
    if (touchKeyboard == nullptr || !touchKeyboard->get_active())
    {
        if (touchKeyboard != nullptr)
        {
            if (!readOnly)
                set_text(touchKeyboard->get_text());
            // Has to be set before HandleDeselect, because EndEditing looks at it to decide
            // whether the starting text returns.
            if (touchKeyboard->get_wasCanceled())
                editCanceled = true;
        }
        HandleDeselect(nullptr);
        return;
    }
    rt::String* v = touchKeyboard->get_text();
    // Equal texts mean that nothing has been typed since the last call, so listeners are told only
    // about a difference.
    if (!rt::StringEquals(v, text))
    {
        if (readOnly)
            touchKeyboard->set_text(text);
        else
        {
            std::u16string built;
            const int32_t n = rt::StringLength(v);
            const char16_t* chars = rt::StringChars(v);
            for (int32_t i = 0; i < n; ++i)
            {
                char16_t c = chars[i];
                if (c == u'\r' || c == 3)
                    c = u'\n';
                if (onValidateInput != nullptr || characterFilter != CharacterFilter::None)
                    c = FilteredCharacter(built, c);
                // In this mode a line feed is the signal to submit, so it ends the session instead
                // of entering the text.
                if (lineMode == LineMode::MultiLineSubmit && c == u'\n')
                {
                    touchKeyboard->set_text(rt::StringFromUtf16(built));
                    HandleDeselect(nullptr);
                    return;
                }
                if (c != 0)
                    built.push_back(c);
            }
            rt::String* result = rt::StringFromUtf16(built);
            // The cut comes after the filtering, so refused characters do not count towards the
            // limit here.
            if (characterLimit > 0 && rt::StringLength(result) > characterLimit)
                result = rt::StringSubstring(result, 0, characterLimit);
            text = result;
            focusIndex = anchorIndex = TextLength();
            // When the filter or the limit has changed something, the keyboard gets the accepted
            // text. Left different, it would be filtered and announced again at the next call.
            if (!rt::StringEquals(text, v))
                touchKeyboard->set_text(text);
            NotifyValueChanged();
            RefreshLabel();
        }
    }
    // The null test is repeated because a listener told above may have ended the session, and
    // EndEditing clears the keyboard.
    if (touchKeyboard != nullptr && touchKeyboard->get_done())
    {
        if (touchKeyboard->get_wasCanceled())
            editCanceled = true;
        HandleDeselect(nullptr);
    }
}

void InputField::HandleSelectOverride(UIEventRecord* record)
{
    HandleSelectBody(record);
    if (ActivatesOnSelect())
        BeginEditing();
}

void InputField::HandleDeselectOverride(UIEventRecord* record)
{
    // Ending a running session first clears focusTransitionDone, so a state shown by the base
    // class afterwards is no longer turned into Highlighted.
    EndEditing();
    HandleDeselectBody(record);
}

void InputField::HandleSubmit(UIEventRecord*)
{
    if (IsOperational() && CanInteract() && !editing)
        activateNextFrame = true;
}

void InputField::HandlePointerClick(PointerEventRecord* record)
{
    if (record->whichButton == PointerButton::Left)
        BeginEditing();
}

void InputField::ShowStateOverride(VisualState state, bool instant)
{
    // The first press is still shown as Pressed and sets the flag. From then on any state asked
    // for becomes Highlighted, until EndEditing clears the flag.
    if (focusTransitionDone)
        state = VisualState::Highlighted;
    else if (state == VisualState::Pressed)
        focusTransitionDone = true;
    ShowStateBody(state, instant);
}

bool InputField::CanDrag(PointerEventRecord* record)
{
    // While a touch keyboard exists the pointer does not place the caret or select, since LateTick
    // derives the positions from the keyboard's text.
    return IsOperational() && CanInteract() && record->whichButton == PointerButton::Left &&
           IsLive(textGraphic) && touchKeyboard == nullptr;
}

// Uses the camera of the press, so one drag is measured by the same camera throughout. The text
// graphic must be live, which CanDrag and DragScrollStep check beforehand.
TE::Vector2 InputField::LocalPointOf(PointerEventRecord* record)
{
    TE::Vector2 local{};
    TE::RectTransformUtility::ScreenToLocalInRectPlane(textGraphic->get_CachedRectTransform(),
                                                       record->pointerPosition, record->get_pressCamera(),
                                                       &local);
    return local;
}

void InputField::HandlePointerPressOverride(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    if (EventSystem* system = EventSystem::get_current())
        system->ChangeSelection(get_gameObject(), record);
    // Read before the base class handles the press. A press that merely begins a session does not
    // place the caret; during a session it goes to the character under the pointer.
    const bool wasEditing = editing;
    HandlePointerPressBody(record);
    if (!EditsInPlace() && (touchKeyboard == nullptr || !touchKeyboard->get_active()))
    {
        HandleSelect(record);
        return;
    }
    if (wasEditing)
    {
        // The index under the pointer counts within the drawn part: 3 with a drawStart of 10 is
        // position 13 of the text.
        const int32_t at = ClampIndex(CharacterIndexAt(LocalPointOf(record)) + drawStart);
        anchorIndex = focusIndex = at;
    }
    RefreshLabel();
    record->MarkUsed();
}

void InputField::HandleDragStart(PointerEventRecord* record)
{
    if (CanDrag(record))
        dragging = true;
}

void InputField::HandleDrag(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    // Only the focus follows the pointer. The anchor stays where the press put it, and the stretch
    // between them becomes the selection.
    focusIndex = ClampIndex(CharacterIndexAt(LocalPointOf(record)) + drawStart);
    MarkCaretDirty();
    dragOutside = !TE::RectTransformUtility::RectangleContainsScreenPoint(
        textGraphic->get_CachedRectTransform(), record->pointerPosition, record->get_pressCamera());
    // A pointer resting outside the text may send no more drag events, so a routine goes on
    // scrolling. The handle keeps it to one at a time.
    if (dragOutside && dragRoutine == nullptr)
        dragRoutine = StartCoroutine(DragScrollRoutine(this, record));
    record->MarkUsed();
}

void InputField::HandleDragEnd(PointerEventRecord* record)
{
    if (CanDrag(record))
        dragging = false;
}

bool InputField::DragScrollStep(PointerEventRecord* record, float* delay)
{
    if (!dragging || !dragOutside || !IsLive(textGraphic))
    {
        // Lets HandleDrag start a new routine the next time the pointer leaves the rectangle.
        dragRoutine = nullptr;
        return false;
    }
    const TE::Vector2 local = LocalPointOf(record);
    const TE::Rect rect = textGraphic->get_CachedRectTransform()->get_rect();
    // The moves are made as if shift were held, so the anchor stays and the selection grows by one
    // character or one line a step. The refresh afterwards scrolls the window after the focus.
    if (lineMode == LineMode::SingleLine)
    {
        if (local.x < rect.get_xMin())
            MoveLeft(true, false);
        else if (local.x > rect.get_xMax())
            MoveRight(true, false);
    }
    else if (local.y > rect.get_yMax())
        MoveLineUp(true, true);
    else if (local.y < rect.get_yMin())
        MoveLineDown(true, true);
    RefreshLabel();
    *delay = get_IsMultiLine() ? kMultiLineDragDelay : kSingleLineDragDelay;
    return true;
}

TE::Vector2 InputField::ScreenToTextLocal(TE::Vector2 screen)
{
    if (!IsLive(textGraphic))
        return screen;
    TE::Canvas* canvas = textGraphic->get_OwnerCanvas();
    if (!IsLive(canvas))
        return screen;
    TE::Transform* t = textGraphic->get_transform();
    // On an overlay canvas world coordinates are screen pixels, so the point is transformed
    // directly. In the other modes it is first cast through the camera onto the plane of the text,
    // and a missing camera or a missed plane gives zero.
    if (canvas->get_renderMode() == TE::RenderMode::ScreenSpaceOverlay)
    {
        const TE::Vector3 p = t->InverseTransformPoint(TE::Vector3{screen.x, screen.y, 0.0f});
        return TE::Vector2{p.x, p.y};
    }
    TE::Camera* camera = canvas->get_worldCamera();
    if (!IsLive(camera))
        return TE::Vector2{0.0f, 0.0f};
    TE::Vector3 world{};
    if (!TE::RectTransformUtility::ScreenToWorldInRectPlane(textGraphic->get_CachedRectTransform(), screen, camera,
                                                            &world))
        return TE::Vector2{0.0f, 0.0f};
    const TE::Vector3 p = t->InverseTransformPoint(world);
    return TE::Vector2{p.x, p.y};
}

void InputField::OnEnableOverride()
{
    Selectable::OnEnableOverride();
    if (text == nullptr)
        text = rt::StringEmpty();
    drawStart = 0;
    drawEnd = TextLength();
    if (caretRenderer != nullptr)
        caretRenderer->SetMaterial(Graphic::SharedDefaultMaterial(), Graphic::SharedWhiteTexture());
    if (IsLive(textGraphic))
    {
        // The delegates are created once and kept, so that OnDisableOverride removes the very
        // objects that were added here.
        if (caretDirtyListener == nullptr)
            caretDirtyListener = rt::NewDelegate<TE::EngineAction, &InputField::MarkCaretDirty>(this);
        if (labelListener == nullptr)
            labelListener = rt::NewDelegate<TE::EngineAction, &InputField::RefreshLabel>(this);
        textGraphic->AddGeometryDirtyListener(caretDirtyListener);
        textGraphic->AddGeometryDirtyListener(labelListener);
    }
    RefreshLabel();
}

void InputField::OnDisableOverride()
{
    // StartCaretBlink does nothing while a handle is set, so it is dropped here for the blink to
    // start again after the field is enabled.
    blinkRoutine = nullptr;
    EndEditing();
    if (IsLive(textGraphic))
    {
        if (caretDirtyListener != nullptr)
            textGraphic->RemoveGeometryDirtyListener(caretDirtyListener);
        if (labelListener != nullptr)
            textGraphic->RemoveGeometryDirtyListener(labelListener);
    }
    // Comes after EndEditing, which queues a rebuild itself through MarkCaretDirty; in the other
    // order a disabled field would stay in the queue.
    CanvasRebuildRegistry::Dequeue(AsRebuildable());
    // The renderer sits on an object of its own beside the text, which may already have been
    // destroyed.
    if (caretRenderer != nullptr && IsLive(caretRenderer->get_gameObject()))
        caretRenderer->Clear();
    if (caretMesh != nullptr)
        TE::Object::DestroyImmediate(caretMesh);
    caretMesh = nullptr;
    Selectable::OnDisableOverride();
}

// The native records of the label generator and the event buffer go with the component rather than
// waiting for a finalizer that may never run before the process ends.
void InputField::OnDestroyOverride()
{
    if (labelGenerator != nullptr)
        labelGenerator->Dispose();
    // Each member becomes null after its release, so a second call finds nothing left to release.
    labelGenerator = nullptr;
    if (eventBuffer != nullptr)
        eventBuffer->Finalize();
    eventBuffer = nullptr;
    if (touchKeyboard != nullptr)
        touchKeyboard->Destroy();
    touchKeyboard = nullptr;
}

// --- registration -----------------------------------------------------------------------------------------

void RegisterInputFieldClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Stored fields are also marked with SerializeField and keep their values with the component.
    // Runtime fields describe a single session, such as positions, routines and native objects,
    // and are excluded from that.
    constexpr uint32_t Stored = FieldAttr::Private;
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;
    ClassBuilder<InputContentKind>(image, kNamespace, "InputContentKind")
        .value("Standard", InputContentKind::Standard)
        .value("AutoCorrected", InputContentKind::AutoCorrected)
        .value("Integer", InputContentKind::Integer)
        .value("Decimal", InputContentKind::Decimal)
        .value("Alphanumeric", InputContentKind::Alphanumeric)
        .value("PersonName", InputContentKind::PersonName)
        .value("Email", InputContentKind::Email)
        .value("Password", InputContentKind::Password)
        .value("Pin", InputContentKind::Pin)
        .value("Custom", InputContentKind::Custom);
    ClassBuilder<LineMode>(image, kNamespace, "LineMode")
        .value("SingleLine", LineMode::SingleLine)
        .value("MultiLineSubmit", LineMode::MultiLineSubmit)
        .value("MultiLineNewline", LineMode::MultiLineNewline);
    ClassBuilder<CharacterFilter>(image, kNamespace, "CharacterFilter")
        .value("None", CharacterFilter::None)
        .value("Integer", CharacterFilter::Integer)
        .value("Decimal", CharacterFilter::Decimal)
        .value("Alphanumeric", CharacterFilter::Alphanumeric)
        .value("PersonName", CharacterFilter::PersonName)
        .value("Email", CharacterFilter::Email);
    ClassBuilder<InputEntryKind>(image, kNamespace, "InputEntryKind")
        .value("Plain", InputEntryKind::Plain)
        .value("AutoCorrect", InputEntryKind::AutoCorrect)
        .value("Masked", InputEntryKind::Masked);
    ClassBuilder<EditOutcome>(image, kNamespace, "EditOutcome")
        .value("Continue", EditOutcome::Continue)
        .value("Finish", EditOutcome::Finish);
    // Both event types carry one string, which is the field's text when NotifyValueChanged or
    // NotifyEditEnded invokes them.
    ClassBuilder<InputChangeEvent, TE::EngineEventOf<rt::String*>>(image, kNamespace, "InputChangeEvent",
                                                                  TypeAttr::Public | TypeAttr::Serializable);
    ClassBuilder<InputSubmitEvent, TE::EngineEventOf<rt::String*>>(image, kNamespace, "InputSubmitEvent",
                                                                  TypeAttr::Public | TypeAttr::Serializable);
    RegisterDelegate<InputCharacterValidator>(image, kNamespace, "InputCharacterValidator");

    using F = InputField;
    // Methods ending in Body or Override are registered under the plain virtual names,
    // AppendTextBody as AppendText for example, so overriding and virtual calls work by those
    // names. A new field or virtual method has to be added to this list before the runtime can
    // know it.
    ClassBuilder<F, Selectable>(image, kNamespace, "InputField", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(F::kComponentMenu), F::kComponentMenuOrder);
            }))
        .implements<IRebuildable>()
        .implements<ISubmitReceiver>()
        .implements<IPointerClickReceiver>()
        .implements<IDragStartReceiver>()
        .implements<IDragReceiver>()
        .implements<IDragEndReceiver>()
        .implements<ISelectionUpdateReceiver>()
        .TORVO_RT_FIELD(F, textGraphic, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, placeholderGraphic, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, contentKind, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, inputType, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, asteriskChar, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, keyboardType, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, lineMode, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, hideMobileInput, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, characterFilter, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, characterLimit, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, onEditEnded, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, onValueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, onValidateInput, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, caretColor, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, customCaretColor, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, selectionColor, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, text, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, caretBlinkRate, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, caretWidth, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, readOnly, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, touchKeyboard, Runtime)
        .TORVO_RT_FIELD(F, anchorIndex, Runtime)
        .TORVO_RT_FIELD(F, focusIndex, Runtime)
        .TORVO_RT_FIELD(F, caretRect, Runtime)
        .TORVO_RT_FIELD(F, caretQuad, Runtime)
        .TORVO_RT_FIELD(F, labelGenerator, Runtime)
        .TORVO_RT_FIELD(F, caretRenderer, Runtime)
        .TORVO_RT_FIELD(F, labelUpdating, Runtime)
        .TORVO_RT_FIELD(F, caretMesh, Runtime)
        .TORVO_RT_FIELD(F, editing, Runtime)
        .TORVO_RT_FIELD(F, activateNextFrame, Runtime)
        .TORVO_RT_FIELD(F, dragging, Runtime)
        .TORVO_RT_FIELD(F, dragOutside, Runtime)
        .TORVO_RT_FIELD(F, caretShown, Runtime)
        .TORVO_RT_FIELD(F, blinkRoutine, Runtime)
        .TORVO_RT_FIELD(F, blinkStartTime, Runtime)
        .TORVO_RT_FIELD(F, drawStart, Runtime)
        .TORVO_RT_FIELD(F, drawEnd, Runtime)
        .TORVO_RT_FIELD(F, dragRoutine, Runtime)
        .TORVO_RT_FIELD(F, textAtStart, Runtime)
        .TORVO_RT_FIELD(F, editCanceled, Runtime)
        .TORVO_RT_FIELD(F, focusTransitionDone, Runtime)
        .TORVO_RT_FIELD(F, eventBuffer, Runtime)
        .TORVO_RT_FIELD(F, caretDirtyListener, Runtime)
        .TORVO_RT_FIELD(F, labelListener, Runtime)
        .TORVO_RT_STATIC_FIELD(F, s_CommandNumbers, FieldAttr::Private)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, get_textGraphic)
        .TORVO_RT_METHOD(F, set_textGraphic)
        .TORVO_RT_METHOD(F, get_placeholderGraphic)
        .TORVO_RT_METHOD(F, set_placeholderGraphic)
        .TORVO_RT_METHOD(F, get_contentKind)
        .TORVO_RT_METHOD(F, set_contentKind)
        .TORVO_RT_METHOD(F, get_inputType)
        .TORVO_RT_METHOD(F, set_inputType)
        .TORVO_RT_METHOD(F, get_asteriskChar)
        .TORVO_RT_METHOD(F, set_asteriskChar)
        .TORVO_RT_METHOD(F, get_keyboardType)
        .TORVO_RT_METHOD(F, set_keyboardType)
        .TORVO_RT_METHOD(F, get_lineMode)
        .TORVO_RT_METHOD(F, set_lineMode)
        .TORVO_RT_METHOD(F, get_hideMobileInput)
        .TORVO_RT_METHOD(F, set_hideMobileInput)
        .TORVO_RT_METHOD(F, get_characterFilter)
        .TORVO_RT_METHOD(F, set_characterFilter)
        .TORVO_RT_METHOD(F, get_characterLimit)
        .TORVO_RT_METHOD(F, set_characterLimit)
        .TORVO_RT_METHOD(F, get_onEditEnded)
        .TORVO_RT_METHOD(F, set_onEditEnded)
        .TORVO_RT_METHOD(F, get_onValueChanged)
        .TORVO_RT_METHOD(F, set_onValueChanged)
        .TORVO_RT_METHOD(F, get_onValueChange, MethodAttr::Public,
                                       {Attr<ObsoleteAttribute>(&ObsoleteWith<F::kOnValueChangeObsolete>)})
        .TORVO_RT_METHOD(F, set_onValueChange)
        .TORVO_RT_METHOD(F, get_onValidateInput)
        .TORVO_RT_METHOD(F, set_onValidateInput)
        .TORVO_RT_METHOD(F, get_caretColor)
        .TORVO_RT_METHOD(F, set_caretColor)
        .TORVO_RT_METHOD(F, get_customCaretColor)
        .TORVO_RT_METHOD(F, set_customCaretColor)
        .TORVO_RT_METHOD(F, get_selectionColor)
        .TORVO_RT_METHOD(F, set_selectionColor)
        .TORVO_RT_METHOD(F, get_caretBlinkRate)
        .TORVO_RT_METHOD(F, set_caretBlinkRate)
        .TORVO_RT_METHOD(F, get_caretWidth)
        .TORVO_RT_METHOD(F, set_caretWidth)
        .TORVO_RT_METHOD(F, get_readOnly)
        .TORVO_RT_METHOD(F, set_readOnly)
        .TORVO_RT_METHOD(F, get_text)
        .TORVO_RT_METHOD(F, set_text)
        .TORVO_RT_METHOD(F, get_IsFocused)
        .TORVO_RT_METHOD(F, get_IsMultiLine)
        .TORVO_RT_METHOD(F, get_caretIndex)
        .TORVO_RT_METHOD(F, set_caretIndex)
        .TORVO_RT_METHOD(F, get_selectionAnchorIndex)
        .TORVO_RT_METHOD(F, set_selectionAnchorIndex)
        .TORVO_RT_METHOD(F, get_selectionFocusIndex)
        .TORVO_RT_METHOD(F, set_selectionFocusIndex)
        .TORVO_RT_METHOD(F, get_Clipboard, S)
        .TORVO_RT_METHOD(F, set_Clipboard, S)
        .TORVO_RT_METHOD(F, ValidateCharacter, MethodAttr::Family)
        .TORVO_RT_METHOD(F, ProcessEvent)
        .TORVO_RT_METHOD(F, HandleSelectionUpdate, V)
        .method<&F::AppendTextBody>("AppendText", MethodAttr::Family | MethodAttr::Virtual)
        .method<&F::AppendCharacterBody>("AppendCharacter", MethodAttr::Family | MethodAttr::Virtual)
        .TORVO_RT_METHOD(F, RefreshLabelNow)
        .TORVO_RT_METHOD(F, Rebuild, V)
        .TORVO_RT_METHOD(F, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(F, GraphicRebuildDone, V)
        .method<&F::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(F, IsDestroyed, V)
        .TORVO_RT_METHOD(F, BeginEditing)
        .method<&F::LateTick>("LateUpdate", MethodAttr::Family | MethodAttr::Virtual)
        .method<&F::HandleSelectOverride>("HandleSelect", V)
        .method<&F::HandleDeselectOverride>("HandleDeselect", V)
        .TORVO_RT_METHOD(F, HandleSubmit, V)
        .TORVO_RT_METHOD(F, HandlePointerClick, V)
        .method<&F::HandlePointerPressOverride>("HandlePointerPress", V)
        .TORVO_RT_METHOD(F, HandleDragStart, V)
        .TORVO_RT_METHOD(F, HandleDrag, V)
        .TORVO_RT_METHOD(F, HandleDragEnd, V)
        .method<&F::ShowStateOverride>("ShowState", MethodAttr::Family | MethodAttr::Virtual)
        .TORVO_RT_METHOD(F, ScreenToTextLocal, MethodAttr::Family,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<F::kScreenToTextLocalObsolete>)})
        .method<&F::OnEnableOverride>("OnEnable", V)
        .method<&F::OnDisableOverride>("OnDisable", V)
        .method<&F::OnDestroyOverride>("OnDestroy", V);
}
} // namespace guisystem
