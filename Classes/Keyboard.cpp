/*
 * Turns the engine's text request into an on-screen editor and lets the engine poll for the
 * outcome. A request first configures one of two editors; showing it attaches that editor while
 * still hidden and makes it first responder, and the system's keyboard notifications then place
 * it, reveal it and move the state on. Done, Cancel, Return and a hide from the engine meet in
 * hide(), which leaves the flags and the text to be read afterwards. The delegate, the host view
 * and the hidden-input switch are file-level state used without a lock.
 */
#include "Classes/Keyboard.h"

#include <algorithm>

#include "Classes/DeviceSettings.h"
#include "Classes/OSVersion.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/Logging.h"
#include "platform/appkit/Foundation.h"

namespace
{
KeyboardDelegate* g_Keyboard = nullptr; // for the life of the process
// Borrowed, not owned: the pointer must be replaced or set to null before the view goes away.
ak::View* g_HostView = nullptr;
// The switch outlives a single request, since setKeyboardParams reads it for each new one. The
// second flag marks a change that updateInputHidden has yet to take over for the request on
// screen.
bool g_HiddenInputSwitch = false;
bool g_HiddenInputChanged = false;

// The 163 single code points that count as emoji on their own.
constexpr char16_t kEmojiRanges[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328},
    {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6},
    {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611},
    {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623},
    {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A1}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4}, {0x26E9, 0x26EA},
    {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705},
    {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744},
    {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
    {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsSingleEmoji(char16_t u)
{
    // Both bounds are inclusive, so a lone code point is stored with equal ends. Characters above
    // 0xFFFF cannot match here; TextContainsEmoji tests their surrogate pairs by itself.
    for (const auto& r : kEmojiRanges)
        if (u >= r[0] && u <= r[1])
            return true;
    return false;
}

bool IsHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}
// Combining marks and joiners that continue a composed sequence.
bool Continues(char16_t u)
{
    // Surrogates are not among these, so a pair that follows the joiner 0x200D starts a sequence
    // of its own and is tested separately.
    return (u >= 0x0300 && u <= 0x036F) || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F) || u == 0x20E3 ||
           (u >= 0x20D0 && u <= 0x20FF);
}

ak::Rect RectFromInfo(const ak::Notification& n)
{
    // The frame is a list of x, y, width and height. A missing list, or one without exactly four
    // items, gives an empty rectangle.
    const ak::Value* frame = n.userInfo.Find(ak::kKeyboardFrameEndUserInfoKey);
    if (frame == nullptr || frame->Items().size() != 4)
        return ak::Rect();
    const auto& i = frame->Items();
    ak::Rect r{ak::Point{i[0].AsReal(), i[1].AsReal()}, ak::Size{i[2].AsReal(), i[3].AsReal()}};
    // Screen points to the game view's coordinates.
    if (g_HostView != nullptr)
        r.origin = g_HostView->ConvertFromWindow(r.origin);
    return r;
}

ak::Rect Union(const ak::Rect& a, const ak::Rect& b)
{
    // The smallest rectangle around both. An editor at y 224, 40 high, over a keyboard at y 264,
    // 216 high, gives y 224 and height 256.
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return ak::Rect{ak::Point{x0, y0}, ak::Size{x1 - x0, y1 - y0}};
}
} // namespace

bool TextContainsEmoji(const std::u16string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        // One composed character sequence: a base unit (a surrogate pair counts as one) and its
        // continuations.
        size_t end = i + 1;
        if (IsHigh(s[i]) && end < s.size() && IsLow(s[end]))
            ++end;
        while (end < s.size() && Continues(s[end]))
            ++end;
        const size_t length = end - i;
        // With a single unit u1 is 0, so nothing past the end is read. A digit alone is no emoji,
        // but 0x0031 followed by 0x20E3 is refused as a keycap.
        const char16_t u0 = s[i], u1 = length >= 2 ? s[i + 1] : 0;
        bool emoji;
        if (IsHigh(u0))
        {
            // For 0xD83D 0xDE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600, inside the range
            // below. A high surrogate that ends the text has length 1 and counts as no emoji.
            const uint32_t cp =
                length >= 2 ? 0x10000u + (((uint32_t)u0 - 0xD800u) << 10) + ((uint32_t)u1 - 0xDC00u) : 0;
            emoji = length >= 2 && cp >= 0x1D000 && cp <= 0x1F9FF;
        }
        else
            emoji = (length >= 2 && u1 == 0x20E3) || IsSingleEmoji(u0);
        if (emoji)
            return true;
        // The whole sequence is skipped, so its marks are not tested as characters of their own.
        i = end;
    }
    return false;
}

KeyboardDelegate::KeyboardDelegate()
{
    m_TextView = std::make_shared<ak::TextView>(ak::Rect{ak::Point{0, 480}, ak::Size{480, 30}});
    m_TextView->delegate = this;
    m_TextView->fontSize = 18;
    m_TextView->hidden = true;
    m_TextField = std::make_shared<ak::TextField>(ak::Rect{ak::Point{0, 0}, ak::Size{120, 30}});
    m_TextField->delegate = this;
    m_TextField->borderStyle = 3;
    m_TextField->fontSize = 20;
    m_TextField->clearButtonMode = 1;
    // The text view's toolbar carries just the two buttons, as it becomes an accessory in
    // ShouldBeginEditing. The other one takes the text field as an item, so the field has to exist
    // by now.
    m_ViewToolbar = createToolbarWithView(nullptr);
    m_FieldToolbar = createToolbarWithView(m_TextField);
    ak::NotificationCenter& c = ak::NotificationCenter::Default();
    // The observers capture this, so the tokens are kept for the destructor; an observer left
    // behind would call into a deleted delegate. A further observer needs a larger m_Tokens.
    m_Tokens[0] = c.AddObserver(ak::kKeyboardDidShowNotification, nullptr,
                                [this](const ak::Notification& n) { keyboardDidShow(n); });
    m_Tokens[1] = c.AddObserver(ak::kKeyboardWillHideNotification, nullptr,
                                [this](const ak::Notification&) { systemHideKeyboard(); });
    m_Tokens[2] = c.AddObserver(ak::kKeyboardDidHideNotification, nullptr,
                                [this](const ak::Notification&) { keyboardDidHide(); });
    m_Tokens[3] = c.AddObserver(ak::kKeyboardDidChangeFrameNotification, nullptr,
                                [this](const ak::Notification& n) { keyboardDidChangeFrame(n); });
    // The editor a rotation takes down ends its editing too; that is no Done, the request goes on.
    m_Tokens[4] = c.AddObserver(ak::kTextFieldTextDidEndEditingNotification, nullptr,
                                [this](const ak::Notification&)
                                {
                                    if (!m_Rotating)
                                        textInputDone();
                                });
}

KeyboardDelegate::~KeyboardDelegate()
{
    for (uint64_t token : m_Tokens)
        ak::NotificationCenter::Default().RemoveObserver(token);
    // createToolbarWithView registered the touch modes under raw pointers, so they are cleared
    // while the toolbars still exist.
    ClearViewTouchMode(m_ViewToolbar.get());
    ClearViewTouchMode(m_FieldToolbar.get());
}

void KeyboardDelegate::Initialize()
{
    if (g_Keyboard != nullptr)
    {
        // Logged rather than thrown: nothing may unwind through the run loop.
        TORVO_ERROR("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    g_Keyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = new KeyboardDelegate();
    return g_Keyboard;
}

KeyboardDelegate* KeyboardDelegate::InstanceIfCreated()
{
    return g_Keyboard;
}

void KeyboardDelegate::DestroyForTests()
{
    // The destructor removes the observers. g_HostView keeps its value across this call.
    delete g_Keyboard;
    g_Keyboard = nullptr;
    g_HiddenInputSwitch = g_HiddenInputChanged = false;
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Keyboard != nullptr && g_Keyboard->active())
    {
        // The flag goes up before the editor resigns, so that the end-editing observer already
        // sees it. hideUI() rather than hide() leaves m_Done alone, and the engine does not take
        // the rotation for the end of the request.
        g_Keyboard->m_Rotating = true;
        g_Keyboard->hideUI();
    }
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Keyboard != nullptr && g_Keyboard->m_Rotating)
    {
        // Reached just when StartReorientation took an active editor down. The flag falls after
        // the editor is back, so end-editing messages during the change are still ignored.
        g_Keyboard->showUI();
        g_Keyboard->m_Rotating = false;
    }
}

std::shared_ptr<ak::Toolbar> KeyboardDelegate::createToolbarWithView(std::shared_ptr<ak::View> view)
{
    auto toolbar = std::make_shared<ak::Toolbar>(ak::Rect{ak::Point{0, 160}, ak::Size{320, 40}});
    SetViewTouchMode(toolbar.get(), 0);
    toolbar->hidden = false;
    std::vector<ak::BarButtonItem> items;
    if (view != nullptr)
        items.push_back(ak::BarButtonItem{ak::BarButtonItem::Kind::Custom, view, nullptr});
    items.push_back(ak::BarButtonItem{ak::BarButtonItem::Kind::Done, nullptr, [this] { textInputDone(); }});
    items.push_back(
        ak::BarButtonItem{ak::BarButtonItem::Kind::Cancel, nullptr, [this] { textInputCancel(); }});
    toolbar->SetItems(std::move(items));
    return toolbar;
}

ak::TextControl* KeyboardDelegate::inputControl() const
{
    // The choice follows m_Multiline, not m_InputView, so it gives the text field even before the
    // first request.
    return m_Multiline ? static_cast<ak::TextControl*>(m_TextView.get()) : m_TextField.get();
}

void KeyboardDelegate::setKeyboardParams(const KeyboardRequest& r)
{
    // The old editor goes down first, while m_Multiline still selects it. This also turns a
    // visible state of 0 into 2, so a KeyboardResetState meant for the new request has to come
    // after this call. The m_Done it sets is cleared at the end.
    if (active())
        hide();
    // A copy, because getText returns it after a Cancel, when the caller's buffer may be gone.
    m_InitialText = r.text != nullptr ? r.text : "";
    m_KeyboardType = r.keyboardType;
    m_Multiline = r.multiline;
    const int cap = r.keyboardType == 3 || r.keyboardType == 7 ? 0 : 2;
    ak::TextControl* editor = inputControl();
    editor->text = m_InitialText;
    editor->keyboardType = (int)r.keyboardType;
    editor->autocorrectionType = (int)r.autocorrectionType;
    editor->secureTextEntry = r.secure;
    editor->keyboardAppearance = (int)r.keyboardAppearance;
    editor->autocapitalizationType = cap;
    if (!m_Multiline)
        m_TextField->placeholder = r.placeholder != nullptr ? r.placeholder : "";
    // The input view takes the typing and the edit view is what goes into the host view. They are
    // the same object for multi-line text; otherwise the edit view is the toolbar around the
    // field.
    m_InputView = editor;
    m_EditView = m_Multiline ? static_cast<ak::View*>(m_TextView.get()) : m_FieldToolbar.get();
    // Reads m_KeyboardType, so it has to follow that assignment.
    shouldHideInput(g_HiddenInputSwitch);
    m_Done = m_Canceled = false;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr)
        return;
    // Stays hidden until the keyboard's frame is known; positionInput then reveals it through
    // updateInputHidden. Shown at once, it would appear at its previous place.
    m_EditView->hidden = true;
    if (g_HostView != nullptr && m_EditView->Superview() != g_HostView)
    {
        std::shared_ptr<ak::View> edit = m_Multiline ? std::static_pointer_cast<ak::View>(m_TextView)
                                                     : std::static_pointer_cast<ak::View>(m_FieldToolbar);
        g_HostView->AddSubview(edit);
    }
    inputControl()->BecomeFirstResponder();
}

void KeyboardDelegate::hide()
{
    // Ends the request, whereas hideUI alone just takes the views down. After a Cancel both done()
    // and canceled() are true.
    hideUI();
    m_Done = true;
}

void KeyboardDelegate::hideUI()
{
    // State 2 means going down; keyboardDidHide later makes it 3.
    m_VisibleState = 2;
    if (m_InputView != nullptr)
        inputControl()->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->hidden = true;
    }
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // Set before hiding, so that anyone who reads the text while the editor goes down already gets
    // the initial one.
    m_Canceled = true;
    hide();
}

bool KeyboardDelegate::ShouldReturn(ak::TextControl&)
{
    hide();
    return true;
}

bool KeyboardDelegate::ShouldBeginEditing(ak::TextControl& control)
{
    if (&control == m_TextView.get())
        m_TextView->inputAccessoryView = m_ViewToolbar;
    return true;
}

bool KeyboardDelegate::ShouldChangeText(ak::TextControl&, const std::u16string& replacement)
{
    // Looks at the inserted piece alone. A deletion has an empty replacement and passes.
    return !TextContainsEmoji(replacement);
}

void KeyboardDelegate::keyboardDidShow(const ak::Notification& n)
{
    // Another text input can raise the keyboard too; before the first request there is no editor
    // to place.
    if (n.userInfo.IsNone() || m_InputView == nullptr)
        return;
    const ak::Rect r = RectFromInfo(n);
    positionInput(r, r.origin.x, r.origin.y);
    m_VisibleState = 1;
}

void KeyboardDelegate::keyboardDidChangeFrame(const ak::Notification& n)
{
    if (m_InputView == nullptr)
        return;
    const ak::Rect r = RectFromInfo(n);
    const double height = g_HostView != nullptr ? g_HostView->Bounds().size.height : 0;
    // A top edge at or below the host view's bottom means the keyboard has left the view. With a
    // height of 480, y 480 hides the editor and y 264 places it.
    if (r.origin.y >= height)
        systemHideKeyboard();
    else
        positionInput(r, r.origin.x, r.origin.y);
}

void KeyboardDelegate::keyboardDidHide()
{
    // State 0 is kept, so a late message from an earlier keyboard does not end a request that
    // still waits for its own.
    if (m_VisibleState != 0)
        m_VisibleState = 3;
}

void KeyboardDelegate::systemHideKeyboard()
{
    // Clears the screen area only: the visible state, m_Done and the first responder stay as they
    // are, unlike in hide().
    if (m_EditView != nullptr)
        m_EditView->hidden = true;
    m_Area = ak::Rect();
}

void KeyboardDelegate::positionInput(ak::Rect keyboard, double x, double y)
{
    if (m_EditView == nullptr)
        return;
    if (m_Multiline)
    {
        const double height = DeviceDotsPerInch() > 300.0f ? 75 : 100;
        m_EditView->SetFrame(ak::Rect{ak::Point{0, y - height}, ak::Size{keyboard.size.width, height}});
    }
    else
    {
        // The bar's lower edge meets the keyboard's top. For a keyboard 320 wide at y 264 the bar
        // starts at y 224 and the field becomes 320 - 54 - 100 = 166 wide.
        m_EditView->SetFrame(ak::Rect{ak::Point{0, y - 40}, ak::Size{keyboard.size.width, 40}});
        const ak::Rect f = m_TextField->Frame();
        m_TextField->SetFrame(ak::Rect{f.origin, ak::Size{keyboard.size.width - 54 - 100, f.size.height}});
    }
    m_Area = ak::Rect{ak::Point{x, y}, keyboard.size};
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    // A switch flipped while the request is up takes effect here, once, at the next placement or
    // directly from KeyboardSetInputHidden.
    if (g_HiddenInputChanged)
    {
        shouldHideInput(g_HiddenInputSwitch);
        g_HiddenInputChanged = false;
    }
    m_TextField->returnKeyType = m_InputHidden ? 9 : 0;
    if (m_EditView != nullptr)
        m_EditView->hidden = m_InputHidden;
    if (m_InputView != nullptr)
        m_InputView->hidden = m_InputHidden;
}

void KeyboardDelegate::shouldHideInput(bool hideInput)
{
    const int64_t t = m_KeyboardType;
    // Types 4, 5 and 6 keep their input visible even with the switch on.
    m_InputHidden = hideInput && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

ak::Rect KeyboardDelegate::queryArea() const
{
    // A hidden editor covers nothing, so the keyboard's own area is the answer.
    if (m_EditView == nullptr || m_EditView->hidden)
        return m_Area;
    return Union(m_Area, m_EditView->Frame());
}

bool KeyboardDelegate::active() const
{
    // State 0 is a request whose keyboard has not appeared and 1 a visible keyboard. In states 2
    // and 3 the request still counts as active while its editor holds the first responder.
    if (m_VisibleState == 0 || m_VisibleState == 1)
        return true;
    return m_InputView != nullptr && inputControl()->IsFirstResponder();
}

std::string KeyboardDelegate::getText() const
{
    // setText does not touch m_InitialText, so a Cancel gives back the request's text even if the
    // engine replaced it meanwhile.
    if (m_Canceled)
        return m_InitialText;
    return inputControl()->text;
}

void KeyboardDelegate::setText(const std::string& text)
{
    // iOS 7's editors keep stale editing state when their text is replaced under them: the new text first
    // goes in as an edit of the whole document.
    const OSVersionFlags& os = GetOSVersionFlags();
    if (os.atLeast7_0 && !os.atLeast8_0)
        setTextWorkaround(inputControl(), text);
    inputControl()->text = text;
}

void KeyboardDelegate::setTextWorkaround(ak::TextControl* control, const std::string& text)
{
    control->SelectAll();
    control->InsertText(text);
}

// ---- C entry points

void KeyboardSetRequest(int32_t type, int32_t autocorrection, bool multiline, bool secure, bool alert,
                        const char* text, const char* placeholder)
{
    KeyboardRequest r;
    r.text = text;
    r.placeholder = placeholder != nullptr ? placeholder : "";
    // A type outside 0 to 7 falls back to 0, for example 9 or -1.
    r.keyboardType = type >= 0 && type <= 7 ? type : 0;
    // The sense is reversed: a nonzero argument becomes 0 and zero becomes 1.
    r.autocorrectionType = autocorrection != 0 ? 0 : 1;
    r.keyboardAppearance = alert ? 1 : 0;
    r.multiline = multiline;
    r.secure = secure;
    KeyboardDelegate::Instance()->setKeyboardParams(r);
}

void KeyboardResetState()
{
    KeyboardDelegate::Instance()->setVisibleState(0);
}

void KeyboardShow()
{
    // Unlike the request and the reset, this does not create the delegate; without one there is
    // nothing to show.
    if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
        k->show();
}

void KeyboardHide()
{
    if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
        k->hide();
}

void KeyboardSetText(const char* text)
{
    if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
        k->setText(text != nullptr ? text : "");
}

std::string KeyboardGetText()
{
    KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
    return k != nullptr ? k->getText() : std::string();
}

bool KeyboardIsActive()
{
    KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
    return k != nullptr && k->active();
}

bool KeyboardIsDone()
{
    KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
    return k != nullptr && k->done();
}

bool KeyboardWasCanceled()
{
    KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
    return k != nullptr && k->canceled();
}

void KeyboardSetInputHidden(bool hidden)
{
    g_HiddenInputSwitch = hidden;
    g_HiddenInputChanged = true;
    // Without an active request the values just wait for the next one. Instance() creates nothing
    // here, as an active keyboard implies an existing delegate.
    if (KeyboardIsActive())
        KeyboardDelegate::Instance()->updateInputHidden();
}

void SetKeyboardHostView(ak::View* view)
{
    g_HostView = view;
}
