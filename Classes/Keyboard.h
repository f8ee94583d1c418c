#pragma once
// The on-screen keyboard: KeyboardDelegate owns a one-line text field inside a Done/Cancel toolbar and a
// multi-line text view with a Done/Cancel accessory, follows the system keyboard's notifications, keeps its
// editor above the keyboard (or hides it in hidden-input mode) and refuses text with emoji. The engine's
// keyboard bridge drives it through the C entry points below.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/Foundation.h"
#include "platform/appkit/TextInput.h"

struct KeyboardRequest
{
    const char* text = nullptr;
    const char* placeholder = "";
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

class KeyboardDelegate : public ak::TextInputDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();
    static KeyboardDelegate* InstanceIfCreated();
    static void StartReorientation();
    static void FinishReorientation();
    static void DestroyForTests();
    ~KeyboardDelegate() override;

    void setKeyboardParams(const KeyboardRequest& request);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void positionInput(ak::Rect keyboard, double x, double y);
    ak::Rect queryArea() const;
    std::string getText() const;
    void setText(const std::string& text);
    // Selects the editor's whole text and inserts the new text over it, as typing would.
    void setTextWorkaround(ak::TextControl* control, const std::string& text);
    void textInputDone();
    void textInputCancel();

    bool active() const;
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }
    int32_t visibleState() const { return m_VisibleState; }
    void setVisibleState(int32_t state) { m_VisibleState = state; }
    bool inputHidden() const { return m_InputHidden; }
    ak::TextField* textField() const { return m_TextField.get(); }
    ak::TextView* textView() const { return m_TextView.get(); }
    ak::View* editView() const { return m_EditView; }

    // TextInputDelegate
    bool ShouldChangeText(ak::TextControl&, const std::u16string& replacement) override;
    bool ShouldReturn(ak::TextControl&) override;
    bool ShouldBeginEditing(ak::TextControl&) override;

private:
    KeyboardDelegate();
    std::shared_ptr<ak::Toolbar> createToolbarWithView(std::shared_ptr<ak::View> view);
    void keyboardDidShow(const ak::Notification& n);
    void keyboardDidChangeFrame(const ak::Notification& n);
    void keyboardDidHide();
    ak::TextControl* inputControl() const;

    std::shared_ptr<ak::TextView> m_TextView;
    std::shared_ptr<ak::Toolbar> m_ViewToolbar;
    std::shared_ptr<ak::TextField> m_TextField;
    std::shared_ptr<ak::Toolbar> m_FieldToolbar;
    ak::View* m_InputView = nullptr;
    ak::View* m_EditView = nullptr;
    ak::Rect m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    // No request yet counts as hidden (3), so that a fresh delegate is not active.
    int32_t m_VisibleState = 3;
    uint64_t m_Tokens[5] = {};
};

// Whether a UTF-16 text holds an emoji (walked by composed character sequences).
bool TextContainsEmoji(const std::u16string& text);

// C entry points of the engine's keyboard bridge.
void KeyboardSetRequest(int32_t type, int32_t autocorrection, bool multiline, bool secure, bool alert,
                        const char* text, const char* placeholder);
void KeyboardResetState();
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
void KeyboardSetInputHidden(bool hidden);
// The shell's view the editors go into (the game view).
void SetKeyboardHostView(ak::View* view);
