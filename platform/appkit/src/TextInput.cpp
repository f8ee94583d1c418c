#include "platform/appkit/TextInput.h"

#include "platform/appkit/Foundation.h"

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

std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = (unsigned char)s[i];
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < s.size() + 0)
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu),
            n = 4;
        else if (c >= 0xE0 && i + 2 < s.size())
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu), n = 3;
        else if (c >= 0xC0 && i + 1 < s.size())
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu), n = 2;
        i += n;
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back((char16_t)(0xD800 + (cp >> 10)));
            out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back((char16_t)cp);
    }
    return out;
}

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
    if (g_FirstResponder == this)
        g_FirstResponder = nullptr;
}

bool TextControl::BecomeFirstResponder()
{
    if (g_FirstResponder == this)
        return true;
    if (delegate != nullptr && !delegate->ShouldBeginEditing(*this))
        return false;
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
    if (c->delegate != nullptr && !c->delegate->ShouldChangeText(*c, ToUtf16(utf8)))
        return false;
    c->text += utf8;
    return true;
}

bool PressReturnKey()
{
    TextControl* c = g_FirstResponder;
    if (c == nullptr)
        return false;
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
