/*
 * Keeps at most one text control as the first responder and treats the system keyboard as visible
 * exactly while there is one. Gaining and losing that role post the keyboard notifications with
 * the keyboard's frame attached. Typed text, the return key and the toolbar buttons act on the
 * first responder and report false without one. Selections count UTF-16 units while the text is
 * stored as UTF-8, so an edit at a selection converts both ways.
 */
#include "platform/appkit/TextInput.h"

#include "platform/appkit/Foundation.h"
#include "platform/appkit/TextRangeEditing.h"

#include <algorithm>

namespace ak
{
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
TextControl* g_FirstResponder = nullptr;

Value KeyboardInfo()
{
    const Rect r = SystemKeyboardFrame();
    Value info = Value::Dictionary();
    info.Set(kKeyboardFrameEndUserInfoKey,
             Value::Array({Value(r.origin.x), Value(r.origin.y), Value(r.size.width), Value(r.size.height)}));
    return info;
}

// The control's own accessory view wins when it is a toolbar; otherwise the nearest toolbar among
// the ancestors is taken, or null.
Toolbar* ToolbarAround(TextControl* control)
{
    if (auto* accessory = dynamic_cast<Toolbar*>(control->inputAccessoryView.get()))
        return accessory;
    for (View* v = control->Superview(); v != nullptr; v = v->Superview())
        if (auto* toolbar = dynamic_cast<Toolbar*>(v))
            return toolbar;
    return nullptr;
}
} // namespace

TextControl::~TextControl()
{
    // Only the pointer is cleared and nothing is posted; without this, later typing would reach a
    // destroyed control.
    if (g_FirstResponder == this)
        g_FirstResponder = nullptr;
}

bool TextControl::BecomeFirstResponder()
{
    if (g_FirstResponder == this)
        return true;
    if (delegate != nullptr && !delegate->ShouldBeginEditing(*this))
        return false;
    // The old control resigns before the pointer moves, so observers get its hide notifications
    // before the frame change and show of the new one.
    const bool wasShown = g_FirstResponder != nullptr;
    if (wasShown)
        g_FirstResponder->ResignFirstResponder();
    g_FirstResponder = this;
    NotificationCenter::Default().Post(kKeyboardDidChangeFrameNotification, nullptr, KeyboardInfo());
    NotificationCenter::Default().Post(kKeyboardDidShowNotification, nullptr, KeyboardInfo());
    return true;
}

bool TextControl::ResignFirstResponder()
{
    if (g_FirstResponder != this)
        return true;
    // Cleared before posting, so that observers who ask for the first responder or the keyboard's
    // visibility already see none.
    g_FirstResponder = nullptr;
    // A text field that stops being edited says so first; the keyboard then goes down.
    if (!IsMultiline())
        NotificationCenter::Default().Post(kTextFieldTextDidEndEditingNotification, this);
    NotificationCenter::Default().Post(kKeyboardWillHideNotification, nullptr, KeyboardInfo());
    NotificationCenter::Default().Post(kKeyboardDidHideNotification, nullptr, KeyboardInfo());
    return true;
}

bool TextControl::IsFirstResponder() const
{
    return g_FirstResponder == this;
}

TextControl* TextControl::FirstResponder()
{
    return g_FirstResponder;
}

void Toolbar::SetItems(std::vector<BarButtonItem> items)
{
    // The old views leave first; one that is also in the new list is added back below.
    for (const BarButtonItem& item : m_Items)
        if (item.view != nullptr)
            item.view->RemoveFromSuperview();
    m_Items = std::move(items);
    for (const BarButtonItem& item : m_Items)
        if (item.view != nullptr)
            AddSubview(item.view);
}

bool Toolbar::Tap(BarButtonItem::Kind kind)
{
    for (const BarButtonItem& item : m_Items)
        if (item.kind == kind && item.action)
        {
            // A copy is called, because the action may replace the items and so destroy the
            // original.
            auto action = item.action;
            action();
            return true;
        }
    return false;
}

Rect SystemKeyboardFrame()
{
    std::shared_ptr<Screen> screen = Screen::Main();
    const Size s = screen != nullptr ? screen->boundsSize : Size{375, 667};
    // The keyboard takes the full width and the bottom 216 points: on a 375 by 667 screen it
    // starts at y 451.
    return Rect{Point{0, s.height - 216}, Size{s.width, 216}};
}

bool IsSystemKeyboardVisible()
{
    return g_FirstResponder != nullptr;
}

bool TypeText(const std::string& utf8)
{
    TextControl* c = g_FirstResponder;
    if (c == nullptr)
        return false;
    return c->InsertText(utf8);
}

// Without a selection the caret is at the end. A stored range is clamped on each read, as the text
// may have become shorter: location 5, length 4 on 7 units gives location 5, length 2.
TextControl::Range TextControl::SelectedRange() const
{
    const size_t size = TextToUtf16(text).size();
    if (!m_HasSelection)
        return Range{size, 0};
    const size_t location = std::min(m_Selection.location, size);
    return Range{location, std::min(m_Selection.length, size - location)};
}

void TextControl::SetSelectedRange(Range range)
{
    m_Selection = range;
    m_HasSelection = true;
}

void TextControl::SelectAll()
{
    SetSelectedRange(Range{0, TextToUtf16(text).size()});
}

bool TextControl::InsertText(const std::string& utf8)
{
    const std::u16string insert = TextToUtf16(utf8);
    // The delegate is asked before anything changes, so its refusal leaves the text and the
    // selection as they were.
    if (delegate != nullptr && !delegate->ShouldChangeText(*this, insert))
        return false;
    if (!m_HasSelection)
    {
        text += utf8;
        return true;
    }
    const Range r = SelectedRange();
    std::u16string whole = TextToUtf16(text);
    whole.replace(r.location, r.length, insert);
    text = TextToUtf8(whole);
    // The caret goes behind the new text: two units inserted at location 2 leave an empty range at
    // 4.
    SetSelectedRange(Range{r.location + insert.size(), 0});
    return true;
}

bool PressReturnKey()
{
    TextControl* c = g_FirstResponder;
    if (c == nullptr)
        return false;
    // In a multiline control return is typed text; otherwise only the delegate is told, and its
    // answer does not affect the result.
    if (c->IsMultiline())
        return TypeText("\n");
    if (c->delegate != nullptr)
        c->delegate->ShouldReturn(*c);
    return true;
}

bool PressKeyboardToolbarButton(bool done)
{
    TextControl* c = g_FirstResponder;
    Toolbar* toolbar = c != nullptr ? ToolbarAround(c) : nullptr;
    return toolbar != nullptr && toolbar->Tap(done ? BarButtonItem::Kind::Done : BarButtonItem::Kind::Cancel);
}

void DismissKeyboard()
{
    if (g_FirstResponder != nullptr)
        g_FirstResponder->ResignFirstResponder();
}
} // namespace ak
