#pragma once
// Text input controls: the one-line text field, the multi-line text view, the toolbar with Done and Cancel
// items, the first responder and the system keyboard. The keyboard comes up (with its notifications) when
// a text control becomes first responder and goes down when it resigns; its frame is fixed: the bottom 216
// points of the main screen. Back ends feed typed text, the return key, the toolbar buttons and the
// keyboard's dismissal to the first responder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/UIKit.h"

namespace ak
{
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;
extern const char* const kKeyboardDidHideNotification;
extern const char* const kKeyboardDidChangeFrameNotification;
extern const char* const kTextFieldTextDidEndEditingNotification;
// The notifications' user-info key: the keyboard's end frame in screen points as [x, y, width, height].
extern const char* const kKeyboardFrameEndUserInfoKey;

class TextControl;
// What the controls ask their delegate; every answer defaults to yes.
class TextInputDelegate
{
public:
    virtual ~TextInputDelegate() = default;
    // Replacement text in UTF-16, as the platform hands it over.
    virtual bool ShouldChangeText(TextControl&, const std::u16string& replacement)
    {
        (void)replacement;
        return true;
    }
    virtual bool ShouldReturn(TextControl&) { return true; }
    virtual bool ShouldBeginEditing(TextControl&) { return true; }
};

class TextControl : public View
{
public:
    using View::View;
    ~TextControl() override;
    std::string text; // UTF-8
    std::string placeholder;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int autocapitalizationType = 2;
    int keyboardAppearance = 0;
    int returnKeyType = 0;
    bool secureTextEntry = false;
    double fontSize = 17;
    TextInputDelegate* delegate = nullptr;
    std::shared_ptr<View> inputAccessoryView;

    // The selected range in UTF-16 units of the text (length 0: a caret); none: the caret follows the
    // text's end. A range beyond the text counts as clamped to it.
    struct Range
    {
        size_t location = 0, length = 0;
        bool operator==(const Range&) const = default;
    };
    bool HasSelection() const { return m_HasSelection; }
    Range SelectedRange() const;
    void SetSelectedRange(Range range);
    // Selects from the beginning of the document to its end.
    void SelectAll();
    // As typed: the delegate is asked first (false when it refuses); the text replaces the selection and
    // the caret follows it.
    bool InsertText(const std::string& utf8);

    // The system keyboard comes up for the first responder (after ShouldBeginEditing).
    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;
    static TextControl* FirstResponder();
    virtual bool IsMultiline() const = 0;

private:
    Range m_Selection;
    bool m_HasSelection = false;
};

class TextField : public TextControl
{
public:
    using TextControl::TextControl;
    bool IsMultiline() const override { return false; }
    int borderStyle = 0;
    int clearButtonMode = 0;
};

class TextView : public TextControl
{
public:
    using TextControl::TextControl;
    bool IsMultiline() const override { return true; }
};

struct BarButtonItem
{
    enum class Kind
    {
        Custom, // wraps a view
        Done,
        Cancel,
    };
    Kind kind = Kind::Custom;
    std::shared_ptr<View> view;
    std::function<void()> action;
};

class Toolbar : public View
{
public:
    using View::View;
    // The items; a custom item's view becomes a subview.
    void SetItems(std::vector<BarButtonItem> items);
    const std::vector<BarButtonItem>& Items() const { return m_Items; }
    // Taps the first item of the kind; false when there is none.
    bool Tap(BarButtonItem::Kind kind);

private:
    std::vector<BarButtonItem> m_Items;
};

// The system keyboard's frame in screen points; shown while a text control is first responder.
Rect SystemKeyboardFrame();
bool IsSystemKeyboardVisible();

// Back ends and tests.
// Typed text goes to the first responder's selection (InsertText); false when refused or no control has
// the focus.
bool TypeText(const std::string& utf8);
// The return key: a text field asks its delegate's ShouldReturn; a text view gets a new line. A text field
// that resigns posts kTextFieldTextDidEndEditingNotification.
bool PressReturnKey();
// The Done or Cancel item of the toolbar around the first responder (its accessory or the toolbar it sits
// in); false when there is none.
bool PressKeyboardToolbarButton(bool done);
// The user put the keyboard away: the first responder resigns.
void DismissKeyboard();
} // namespace ak
