// The text fields of TorvoEngine.GUI. The editing lives in the control's text editor; the field seeds it
// with its arguments on every call, routes the events to it and writes the edited text back into the
// content. On a device with an on-screen keyboard (this player's platform) the keyboard edits the text;
// the mouse-and-keys path serves the others. Field text is never logged: it may be a password.
#include <string>

#include "engine/imgui/script/TextEditState.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/text/Text.h"

namespace TorvoEngine
{
namespace
{
constexpr char16_t kTab = u'\t';
constexpr char16_t kLineFeed = u'\n';

// A negative maxLength means no limit, and 0 cuts any text to an empty one. Lengths count UTF-16
// units: "abcdef" with a limit of 4 becomes "abcd", while a text within the limit comes back as
// the same object.
rt::String* Cut(rt::String* text, int32_t maxLength)
{
    if (maxLength >= 0 && rt::StringLength(text) > maxLength)
        return rt::StringNewUtf16(rt::StringChars(text), maxLength);
    return text;
}

TextEditState* EditorOf(int32_t id)
{
    // The editor belongs to the control ID, so what it holds, such as the open keyboard, lasts
    // from one event to the next.
    return GUIUtility::GetControlStateOf<TextEditState>(id);
}

bool FontHasCharacter(GUIStyle* style, char16_t c)
{
    // The style's own font decides, then the font of the skin in force. With neither, every
    // character is refused, and the caller lets only a line feed through.
    Font* font = style->get_font();
    if (font == nullptr && GUI::currentSkin != nullptr)
        font = GUI::currentSkin->get_font();
    return font != nullptr && font->HasCharacter(c);
}

// The field opened the keyboard and is its only holder: dropping it closes it at once instead of leaving
// its native record to the collector.
void DropKeyboard(TextEditState* editor)
{
    if (TouchScreenKeyboard* keyboard = editor->m_TouchKeyboard)
        keyboard->Destroy();
    // Once cleared, the next Repaint neither copies text from the closed keyboard nor asks whether
    // it is done.
    editor->m_TouchKeyboard = nullptr;
}

// Draws the content with the text replaced, for the drawing only, by the password's mask.
void DrawShown(Rect position, int32_t id, GUIContent* content, GUIStyle* style, rt::String* secureText,
               char16_t maskChar)
{
    rt::String* kept = content->get_text();
    if (secureText != nullptr)
        content->set_text(GUI::MaskedText(kept, maskChar));
    style->DrawForControlOn(position, content, id, false);
    // The caller reads the edited text from this same content, so the mask must be gone before the
    // call returns.
    content->set_text(kept);
}

void TouchInput(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                GUIStyle* style, rt::String* secureText, char16_t maskChar, TextEditState* editor, Event* current)
{
    switch ((EventType)current->get_type())
    {
    case EventType::MouseDown:
        if (!GUIRectContains(position, current->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        // Opening a keyboard here first closes the one of another field. With hotTextFieldId 12
        // and a press in field 15, the editor of 12 drops its keyboard before 15 becomes the hot
        // field; -1 means that no field has been pressed yet.
        if (GUI::hotTextFieldId != -1 && GUI::hotTextFieldId != id)
            DropKeyboard(EditorOf(GUI::hotTextFieldId));
        GUI::hotTextFieldId = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        editor->m_TouchKeyboard =
            TouchScreenKeyboard::Open(secureText != nullptr ? secureText : content->get_text(),
                                      TouchScreenKeyboardType::Default, true, multiline, secureText != nullptr);
        current->Use();
        return;
    case EventType::Repaint:
        if (TouchScreenKeyboard* keyboard = editor->m_TouchKeyboard)
        {
            // The content follows the keyboard on every Repaint while it is open. The copy must
            // come before the done check, because DropKeyboard destroys the object that holds the
            // final text.
            content->set_text(Cut(keyboard->get_text(), maxLength));
            if (keyboard->get_done())
            {
                DropKeyboard(editor);
                // The change is reported once, when the keyboard is done; the text copied on
                // earlier repaints does not raise it.
                GUI::set_changed(true);
            }
        }
        DrawShown(position, id, content, style, secureText, maskChar);
        return;
    default:
        return;
    }
}

void DesktopInput(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                  GUIStyle* style, rt::String* secureText, char16_t maskChar, TextEditState* editor, Event* current)
{
    bool changed = false;
    // Without a skin or its settings, double and triple clicks only move the caret.
    GUISettings* settings = GUI::currentSkin != nullptr ? GUI::currentSkin->get_settings() : nullptr;
    switch ((EventType)current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (GUIRectContains(position, current->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            GUIUtility::set_keyboardControl(id);
            editor->m_HasFocus = true;
            // The caret moves first because the word and line selections below start from it.
            editor->MoveCaretToPoint(current->get_mousePosition());
            // The counts are compared exactly: 2 selects the word, 3 the line, and a fourth click
            // in a row just places the caret.
            if (current->get_clickCount() == 2 && settings != nullptr && settings->get_selectWordOnDoubleClick())
            {
                editor->SelectWordAtCaret();
                editor->SetDragUnit(0);
                editor->SetWholeUnitDrag(true);
            }
            if (current->get_clickCount() == 3 && settings != nullptr && settings->get_selectLineOnTripleClick())
            {
                editor->SelectLineAtCaret();
                editor->SetWholeUnitDrag(true);
                editor->SetDragUnit(1);
            }
            current->Use();
        }
        break;
    case EventType::MouseUp:
        // Only the hot control is checked, not the position, so a release outside the rectangle
        // still ends the drag and frees the hot control.
        if (GUIUtility::get_hotControl() == id)
        {
            editor->SetWholeUnitDrag(false);
            GUIUtility::set_hotControl(0);
            current->Use();
        }
        break;
    case EventType::MouseDrag:
        // A drag that began in the field goes on selecting after the pointer leaves it.
        if (GUIUtility::get_hotControl() == id)
        {
            if (current->get_shift())
                editor->MoveCaretToPoint(current->get_mousePosition());
            else
                editor->DragSelectToPoint(current->get_mousePosition());
            current->Use();
        }
        break;
    case EventType::KeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return;
        // The editor gets the key first; only what it declines is treated as typed text. The text
        // set here is not yet cut, which the end of the function does.
        if (editor->HandleKeyEvent(current))
        {
            current->Use();
            content->set_text(editor->get_text());
            changed = true;
            break;
        }
        const char16_t c = current->get_character();
        // Tab is never inserted. The event stays unused, so other code can still act on it.
        if (current->get_keyCode() == kTab || c == kTab)
            return;
        // In a single-line field a plain line feed is left unused as well. With Alt held it goes
        // on to the insertion below, which takes it without asking the font.
        if (c == kLineFeed && !multiline && !current->get_alt())
            return;
        if (FontHasCharacter(style, c) || c == kLineFeed)
        {
            editor->InsertChar(c);
            changed = true;
        }
        else if (c == 0)
        {
            // The key carries no character. If an input method is composing, the selected text is
            // removed to make way for the composition; the event is used either way.
            rt::String* composition = Input::get_compositionString();
            if (composition == nullptr)
                rt::RaiseNullReferenceException();
            if (rt::StringLength(composition) > 0)
            {
                editor->ReplaceSelection(rt::StringEmpty());
                changed = true;
            }
            current->Use();
        }
        break;
    }
    case EventType::Repaint:
        if (GUIUtility::get_keyboardControl() != id)
            DrawShown(position, id, content, style, secureText, maskChar);
        else if (secureText != nullptr)
        {
            // A password being edited shows its mask, caret and selection over the masked text.
            rt::String* kept = editor->get_text();
            // The mask has one character per character of the password, so caret and selection
            // indices fit both: caret 2 in "pass" is caret 2 in "****". The editor holds the mask
            // only while it draws.
            rt::String* masked = GUI::MaskedText(kept, maskChar);
            editor->content->set_text(masked);
            editor->DrawWithCaret(masked);
            editor->content->set_text(kept);
        }
        else
            editor->DrawWithCaret(content->get_text());
        break;
    default:
        break;
    }
    // This follows the switch so that a press which has just taken keyboard control counts too.
    // The flag is only raised here, never lowered.
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (!changed)
        return;
    GUI::set_changed(true);
    // The limit applies after the edit. With maxLength 5, typing "x" after "hello" gives "hellox"
    // in the editor and "hello" in the content, and the change is still reported.
    content->set_text(Cut(editor->get_text(), maxLength));
    current->Use();
}
} // namespace

void GUI::TextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                    GUIStyle* style)
{
    // The null secret selects the plain path, where the mask character is not used.
    TextFieldMasked(position, id, content, multiline, maxLength, style, nullptr, 0);
}

void GUI::TextFieldSecret(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                          GUIStyle* style, rt::String* secureText)
{
    TextFieldMasked(position, id, content, multiline, maxLength, style, secureText, 0);
}

void GUI::TextFieldMasked(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                          GUIStyle* style, rt::String* secureText, char16_t maskChar)
{
    if (content == nullptr || style == nullptr)
        rt::RaiseNullReferenceException();
    // Cutting before the editor is seeded keeps its starting text within the limit.
    content->set_text(Cut(content->get_text(), maxLength));
    GUIUtility::RequireGUIPass();
    TextEditState* editor = EditorOf(id);
    // The content wins over whatever text the editor kept from the last event, so a text changed
    // by the caller shows at once.
    editor->set_text(content->get_text());
    editor->set_position(position);
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->CheckFocus();
    Event* current = Event::get_current();
    if (current == nullptr)
        rt::RaiseNullReferenceException();
    if (TouchScreenKeyboard::get_isSupported())
        TouchInput(position, id, content, multiline, maxLength, style, secureText, maskChar, editor, current);
    else
        DesktopInput(position, id, content, multiline, maxLength, style, secureText, maskChar, editor, current);
    // This runs after either path, even one that returned early, so the scroll offset takes
    // account of the edit or caret move just made.
    editor->UpdateScrollOffsetOutsideDrawing();
}

rt::String* GUI::MaskedText(rt::String* password, char16_t maskChar)
{
    Event* current = Event::get_current();
    // With no current event the type is -1, which matches neither case, so the password comes back
    // unmasked. On Repaint "abc" with '*' becomes "***".
    const int32_t type = current != nullptr ? current->get_type() : -1;
    if (type != (int32_t)EventType::Repaint && type != (int32_t)EventType::MouseDown)
        return password;
    const std::u16string mask((size_t)rt::StringLength(password), maskChar);
    return rt::StringNewUtf16(mask.data(), (int32_t)mask.size());
}
} // namespace TorvoEngine
