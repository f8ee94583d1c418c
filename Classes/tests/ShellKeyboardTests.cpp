// The on-screen keyboard: requests, Done and Cancel, hidden input, the editor's placement above the system
// keyboard, and the emoji filter.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

#include "Classes/Keyboard.h"
#include "Classes/OSVersion.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/TextInput.h"

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::NotificationCenter::Default().RemoveAllObservers();
        backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        backend->Activate();
        host = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
        SetKeyboardHostView(host.get());
        KeyboardDelegate::Initialize();
    }
    void TearDown() override
    {
        ak::DismissKeyboard();
        KeyboardDelegate::DestroyForTests();
        SetKeyboardHostView(nullptr);
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
    }
    void Open(int32_t type, const char* text, bool multiline = false)
    {
        KeyboardSetRequest(type, 1, multiline, false, false, text, "name");
        KeyboardResetState();
        KeyboardShow();
    }
    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<ak::View> host;
};

TEST_F(KeyboardTest, DoneKeepsTheTextAndCancelAnswersTheInitialText)
{
    EXPECT_FALSE(KeyboardIsActive());
    Open(0, "");
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(ak::TypeText("John"));
    EXPECT_TRUE(ak::PressKeyboardToolbarButton(true));
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), "John");

    Open(0, "Jane");
    EXPECT_FALSE(KeyboardIsDone()); // a new request clears both flags
    ak::TypeText(" Doe");
    EXPECT_EQ(KeyboardGetText(), "Jane Doe");
    ak::PressKeyboardToolbarButton(false);
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "Jane");

    // The return key ends a one-line request like Done.
    Open(0, "x");
    ak::PressReturnKey();
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
}

TEST_F(KeyboardTest, TheEditorSitsAboveTheKeyboardUnlessInputIsHidden)
{
    Open(0, "a");
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    ASSERT_NE(k->editView(), nullptr);
    EXPECT_FALSE(k->editView()->hidden);
    EXPECT_EQ(k->visibleState(), 1);
    // The toolbar is 40 points above the 216-point keyboard and the field leaves room for two buttons.
    EXPECT_EQ(k->editView()->Frame(), (ak::Rect{ak::Point{0, 667 - 216 - 40}, ak::Size{375, 40}}));
    EXPECT_EQ(k->textField()->Frame().size.width, 375 - 154);
    EXPECT_EQ(k->queryArea(), (ak::Rect{ak::Point{0, 667 - 216 - 40}, ak::Size{375, 256}}));

    // Hidden input takes effect at once while a keyboard is up: editor hidden, return key Done.
    KeyboardSetInputHidden(true);
    EXPECT_TRUE(k->editView()->hidden);
    EXPECT_EQ(k->textField()->returnKeyType, 9);
    EXPECT_EQ(k->queryArea(), (ak::Rect{ak::Point{0, 667 - 216}, ak::Size{375, 216}}));
    // A number pad keeps its editor.
    Open(4, "1");
    EXPECT_FALSE(k->editView()->hidden);
    KeyboardSetInputHidden(false);

    // The system takes the keyboard away: the editor hides and the area is empty.
    Open(0, "b");
    ak::DismissKeyboard();
    EXPECT_TRUE(k->editView()->hidden);
    EXPECT_EQ(k->queryArea(), ak::Rect());
    EXPECT_EQ(k->visibleState(), 3);
    EXPECT_FALSE(KeyboardIsActive());
}

// A rotation while the keyboard is up takes the editor down and brings it back afterwards; the request
// does not end. Without a keyboard up, a rotation changes nothing.
TEST_F(KeyboardTest, ARotationTakesTheEditorDownAndBringsItBackWithoutEndingTheRequest)
{
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(KeyboardIsActive());

    Open(0, "turn");
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    ASSERT_EQ(k->editView()->Superview(), host.get());
    KeyboardDelegate::StartReorientation();
    EXPECT_EQ(k->editView()->Superview(), nullptr);
    EXPECT_TRUE(k->editView()->hidden);
    EXPECT_FALSE(KeyboardIsDone());
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(k->editView()->Superview(), host.get());
    EXPECT_FALSE(k->editView()->hidden);
    EXPECT_EQ(k->visibleState(), 1);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "turn");
    // A second finish without a start brings nothing back twice.
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(k->visibleState(), 1);
}

// A hardware keyboard moves the on-screen keyboard below the view: the editor hides and the covered area
// is empty; the keyboard coming back on screen places the editor again.
TEST_F(KeyboardTest, AKeyboardFrameBelowTheViewHidesTheEditorAndEmptiesTheArea)
{
    Open(0, "hw");
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    ASSERT_FALSE(k->editView()->hidden);
    auto post = [](double y)
    {
        ak::Value info = ak::Value::Dictionary();
        info.Set(ak::kKeyboardFrameEndUserInfoKey,
                 ak::Value::Array({ak::Value(0.0), ak::Value(y), ak::Value(375.0), ak::Value(216.0)}));
        ak::NotificationCenter::Default().Post(ak::kKeyboardDidChangeFrameNotification, nullptr, info);
    };
    post(667.0); // its top edge at the view's bottom
    EXPECT_TRUE(k->editView()->hidden);
    EXPECT_EQ(k->queryArea(), ak::Rect());
    EXPECT_FALSE(KeyboardIsDone());
    post(667.0 - 216.0);
    EXPECT_FALSE(k->editView()->hidden);
    EXPECT_EQ(k->editView()->Frame(), (ak::Rect{ak::Point{0, 667 - 216 - 40}, ak::Size{375, 40}}));
    EXPECT_EQ(k->queryArea(), (ak::Rect{ak::Point{0, 667 - 216 - 40}, ak::Size{375, 256}}));
}

TEST_F(KeyboardTest, MultiLineEditorsUseTheirToolbarAsAccessory)
{
    Open(0, "line", true);
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    EXPECT_EQ(k->editView(), k->textView());
    EXPECT_NE(k->textView()->inputAccessoryView, nullptr);
    ak::PressReturnKey();
    EXPECT_EQ(KeyboardGetText(), "line\n");
    const double height = k->editView()->Frame().size.height;
    EXPECT_TRUE(height == 75 || height == 100);
    ak::PressKeyboardToolbarButton(true);
    EXPECT_TRUE(KeyboardIsDone());
}

TEST(KeyboardEmoji, TextWithAnEmojiIsRefusedWhole)
{
    struct Case
    {
        std::u16string text;
        bool emoji;
    };
    const Case cases[] = {
        {u"John", false},
        {u"12", false},
        {u"\u00A9", true},           // copyright sign
        {u"a\u2764b", true},         // heart
        {u"1\u20E3", true},          // keycap
        {u"\U0001F600", true},       // grinning face
        {u"\U0001D11E", true},       // first code point block counted: musical symbol
        {u"\U0001FA00", false},      // beyond U+1F9FF
        {u"caf\u00E9 \u00E8", false} // accented letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextContainsEmoji(c.text), c.emoji) << std::string(c.text.begin(), c.text.end());
}
} // namespace

namespace
{
// Text set while the editor is up: on iOS 7 it goes in as an edit of the whole document first, so the
// caret ends after the new text whatever was selected; on other versions the selection stays where it was.
TEST_F(KeyboardTest, SetTextOnIOS7ReplacesTheWholeDocumentAndLeavesTheCaretAtItsEnd)
{
    const OSVersionFlags saved = GetOSVersionFlags();
    const struct
    {
        const char* version;
        bool multiline;
        const char* afterTyping;
    } cases[] = {
        {"7.1", false, "Hello!"},
        {"7.0", true, "Hello!"},
        {"8.0", false, "!Hello"},
        {"6.1", true, "!Hello"},
    };
    for (const auto& c : cases)
    {
        SetOSVersionFlagsForTests(ComputeOSVersionFlags(c.version));
        Open(0, "old text", c.multiline);
        ak::TextControl* editor = ak::TextControl::FirstResponder();
        ASSERT_NE(editor, nullptr) << c.version;
        editor->SetSelectedRange(ak::TextControl::Range{0, 0});
        KeyboardSetText("Hello");
        EXPECT_EQ(KeyboardGetText(), "Hello") << c.version;
        ASSERT_TRUE(ak::TypeText("!")) << c.version;
        EXPECT_EQ(KeyboardGetText(), c.afterTyping) << c.version;
        // Text the editor's delegate refuses (an emoji) is still set.
        KeyboardSetText("a \xF0\x9F\x98\x80");
        EXPECT_EQ(KeyboardGetText(), "a \xF0\x9F\x98\x80") << c.version;
        ak::DismissKeyboard();
    }
    SetOSVersionFlagsForTests(saved);
}

// The editors' selection: an insert replaces it and leaves a caret after the insert; without one the caret
// follows the end; a range past the text is clamped.
TEST(TextControlSelection, AnInsertReplacesTheSelectionAndLeavesTheCaretAfterIt)
{
    ak::TextField field;
    field.text = "h\xC3\xA9llo"; // five UTF-16 units
    EXPECT_FALSE(field.HasSelection());
    EXPECT_EQ(field.SelectedRange(), (ak::TextControl::Range{5, 0}));
    const struct
    {
        ak::TextControl::Range selection;
        const char* insert;
        const char* text;
        ak::TextControl::Range caret;
    } cases[] = {
        {{1, 1}, "e", "hello", {2, 0}},
        {{0, 0}, ">", ">hello", {1, 0}},
        {{4, 99}, "!", ">hel!", {5, 0}},
        {{99, 0}, "?", ">hel!?", {6, 0}},
    };
    field.text = "h\xC3\xA9llo";
    for (const auto& c : cases)
    {
        field.SetSelectedRange(c.selection);
        ASSERT_TRUE(field.InsertText(c.insert));
        EXPECT_EQ(field.text, c.text);
        EXPECT_EQ(field.SelectedRange(), c.caret) << c.text;
    }
    field.SelectAll();
    EXPECT_EQ(field.SelectedRange(), (ak::TextControl::Range{0, 6}));
    ASSERT_TRUE(field.InsertText("new"));
    EXPECT_EQ(field.text, "new");
}
} // namespace
