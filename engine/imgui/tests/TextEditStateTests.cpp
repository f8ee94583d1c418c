// The text editor on the script runtime: the operation table, the word and line scans, the key bindings,
// the clipboard, focus and whole-unit mouse selection.
#include <gtest/gtest.h>

#include <string>

#include "engine/imgui/script/TextEditState.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/core/Application.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using TE::TextEditOperation;
using TE::TextEditState;

// Makes a fresh editor for one check, so no state carries over from an earlier case. Caret and
// anchor count UTF-16 units of the text, not bytes of the UTF-8 literal.
TextEditState* Editor(const char* text, int32_t caret, int32_t anchor, bool multiline = false)
{
    auto* editor = rt::New<TextEditState>();
    // The runtime object is allocated by rt::New and constructed by this separate call, which has
    // to come before any member is set.
    editor->Ctor();
    editor->multiline = multiline;
    editor->controlID = 7599; // never the keyboard control here
    // The text goes in before the caret and the anchor, because both are positions in it.
    editor->set_text(rt::StringNew(text));
    editor->set_caretIndex(caret);
    editor->set_anchorIndex(anchor);
    return editor;
}

// Converts the managed string back to UTF-8, so results compare directly with the byte literals in
// the tests.
std::string TextOf(TextEditState* editor)
{
    return rt::StringToUtf8(editor->get_text());
}

// One operation: the text, caret and anchor before and after, and the operation's answer.
struct OperationCase
{
    const char* text;
    int32_t c, s;
    TextEditOperation operation;
    const char* after;
    int32_t cAfter, sAfter;
    // In every row this is true exactly when the text changes. Moves and selections answer false,
    // and so does a delete with nothing to remove, such as Backspace at index 0.
    bool result;
};

TEST(TextEditState, OperationsMoveSelectAndEditAsTheTableSays)
{
    using O = TextEditOperation;
    // A plain move collapses a selection to the end it points at: with caret 5 and anchor 2,
    // MoveLeft gives 2 and MoveRight gives 5. Word ends and word starts differ: from 0 in "can't
    // abcd", MoveWordRight stops at 5, before the space, while MoveToNextWordStart goes on to 6.
    // The apostrophe does not split the word. Select operations move the caret and leave the
    // anchor, except SelectNone, which brings the anchor to the caret, and SelectAll, which puts
    // the caret at 0 and the anchor at the length.
    const OperationCase cases[] = {
        {"abcdefg", 5, 2, O::MoveLeft, "abcdefg", 2, 2, false},
        {"abcdefg", 5, 2, O::MoveRight, "abcdefg", 5, 5, false},
        {"abc", 0, 0, O::MoveLeft, "abc", 0, 0, false},
        {"abc", 3, 3, O::MoveRight, "abc", 3, 3, false},
        {"abc", 1, 1, O::MoveRight, "abc", 2, 2, false},
        {"ab\ncd\nef", 4, 4, O::MoveLineStart, "ab\ncd\nef", 3, 3, false},
        {"ab\ncd\nef", 4, 4, O::MoveLineEnd, "ab\ncd\nef", 5, 5, false},
        {"ab\ncd", 1, 1, O::MoveTextEnd, "ab\ncd", 5, 5, false},
        {"ab\ncd", 4, 2, O::MoveTextStart, "ab\ncd", 0, 0, false},
        {"can't abcd", 0, 0, O::MoveWordRight, "can't abcd", 5, 5, false},
        {"can't abcd", 0, 0, O::MoveToNextWordStart, "can't abcd", 6, 6, false},
        {"abc  def", 8, 8, O::MoveToPreviousWordStart, "abc  def", 5, 5, false},
        {"abc  def", 5, 5, O::MoveToPreviousWordStart, "abc  def", 0, 0, false},
        {"abc def", 7, 7, O::MoveWordLeft, "abc def", 4, 4, false},
        // Letters, white space and punctuation beyond ASCII, in word moves.
        {"d\xC3\xA9j\xC3\xA0 vu", 0, 0, O::MoveToNextWordStart, "d\xC3\xA9j\xC3\xA0 vu", 5, 5, false},
        {"\xD0\xBF\xD1\x80\xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80", 0, 0, O::MoveToNextWordStart,
         "\xD0\xBF\xD1\x80\xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80", 4, 4, false},
        {"ab\xC2\xA0" "cd", 0, 0, O::MoveToNextWordStart, "ab\xC2\xA0" "cd", 2, 2, false}, // no space skip
        {"ab\xE3\x80\x80" "cd", 5, 5, O::MoveToPreviousWordStart, "ab\xE3\x80\x80" "cd", 3, 3, false},
        {"a\xE2\x80\x94" "b", 1, 1, O::MoveToNextWordStart, "a\xE2\x80\x94" "b", 2, 2, false},
        {"ab\ncd\nef", 2, 2, O::MoveParagraphForward, "ab\ncd\nef", 5, 5, false},
        {"ab\ncd\nef", 6, 6, O::MoveParagraphBackward, "ab\ncd\nef", 3, 3, false},
        {"abcdef", 2, 2, O::SelectRight, "abcdef", 3, 2, false},
        {"abcdef", 2, 2, O::SelectToTextEnd, "abcdef", 6, 2, false},
        {"abcdef", 4, 1, O::SelectNone, "abcdef", 4, 4, false},
        {"abcdef", 4, 1, O::SelectAll, "abcdef", 0, 6, false},
        {"abc def", 0, 0, O::SelectToNextWordStart, "abc def", 4, 0, false},
        {"abcdef", 2, 4, O::Delete, "abef", 2, 2, true},
        {"abc", 3, 3, O::Delete, "abc", 3, 3, false},
        {"abc", 0, 0, O::Backspace, "abc", 0, 0, false},
        {"abc", 2, 2, O::Backspace, "ac", 1, 1, true},
        {"abc def", 7, 7, O::DeleteWordBack, "abc ", 4, 4, true},
        {"abc def", 0, 0, O::DeleteWordForward, "def", 0, 0, true},
        {"ab\ncd", 5, 5, O::DeleteLineBack, "ab\n", 3, 3, true},
        {"ab\n", 3, 3, O::DeleteLineBack, "ab\n", 3, 3, false},
        // A surrogate pair (the emoji takes indices 1 and 2) goes whole.
        {"a\xF0\x9F\x98\x80" "b", 3, 3, O::Backspace, "ab", 1, 1, true},
        {"a\xF0\x9F\x98\x80" "b", 2, 2, O::Delete, "ab", 1, 1, true},
        {"a\xF0\x9F\x98\x80" "b", 2, 3, O::Delete, "ab", 1, 1, true},
    };
    for (const OperationCase& c : cases)
    {
        // Names the text and the operation number in a failure, since all rows share the same
        // expectations below.
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' op " << (int)c.operation);
        TextEditState* editor = Editor(c.text, c.c, c.s);
        EXPECT_EQ(editor->PerformOperation((int32_t)c.operation), c.result);
        EXPECT_EQ(TextOf(editor), c.after);
        EXPECT_EQ(editor->get_caretIndex(), c.cAfter);
        EXPECT_EQ(editor->get_anchorIndex(), c.sAfter);
    }
}

// A lone surrogate cannot stand as a character, so each typed half is stored as U+FFFD, which is
// EF BF BD in UTF-8.
TEST(TextEditState, TypedHalvesOfSurrogatePairsBecomeTheReplacementCharacter)
{
    TextEditState* editor = Editor("ab", 1, 1);
    editor->InsertChar(0xD83D);
    EXPECT_EQ(TextOf(editor), "a\xEF\xBF\xBD" "b");
    // Typed between the halves of a pair, a character goes after the pair.
    editor = Editor("\xF0\x9F\x98\x80", 1, 1);
    // The caret at 1 splits the pair held at indices 0 and 1. The insertion moves to 2, and the
    // caret ends after the new character at 3.
    editor->InsertChar(u'x');
    EXPECT_EQ(TextOf(editor), "\xF0\x9F\x98\x80" "x");
    EXPECT_EQ(editor->get_caretIndex(), 3);
}

// The scans take the index to start from as an argument, so the caret stays at 0 throughout.
TEST(TextEditState, ScansFindWordsRunsAndLineEnds)
{
    TextEditState* editor = Editor("  a", 0, 0);
    // Index 2 is the letter, and the scan back from it stops at the space directly before it, not
    // at the start of the two spaces.
    EXPECT_EQ(editor->WordStartBefore(2), 1);
    EXPECT_EQ(editor->WordStartBefore(0), 0);
    editor = Editor("ab\tcd\nef", 0, 0);
    EXPECT_EQ(editor->NextWordStart(2), 3); // a tab is a word start of its own
    // A line feed behaves like the tab: from index 5 the next start is the character right after
    // it.
    EXPECT_EQ(editor->NextWordStart(5), 6);
    editor = Editor("ab \t\n cd", 0, 0);
    EXPECT_EQ(editor->NextWordStart(0), 6); // a run followed by spaces skips all white space
    editor = Editor("ab..cd", 0, 0);
    // Runs here are "ab", ".." and "cd". Forward, the answer is the index just past the run;
    // backward, it is the run's first index, so 3 with -1 gives 2.
    EXPECT_EQ(editor->FindRunEnd(0, 1), 2);
    EXPECT_EQ(editor->FindRunEnd(3, -1), 2);
    EXPECT_EQ(editor->FindRunEnd(5, 1), 6);
    // Without a line feed the line ends at the text's length.
    EXPECT_EQ(editor->LineEndIndex(0), 6);
}

// Both selections put the caret at the end of the unit and the anchor at its start. On empty text
// both stay at 0.
TEST(TextEditState, WordAndLineSelectionAtTheCaret)
{
    TextEditState* editor = Editor("", 0, 0);
    editor->SelectWordAtCaret();
    EXPECT_EQ(editor->get_caretIndex(), 0);
    EXPECT_EQ(editor->get_anchorIndex(), 0);
    // The caret at 5 equals the length, so there is no character under it and the word has to be
    // found from the one before.
    editor = Editor("ab cd", 5, 5);
    editor->SelectWordAtCaret(); // at the end: the last run
    EXPECT_EQ(editor->get_caretIndex(), 5);
    EXPECT_EQ(editor->get_anchorIndex(), 3);
    editor = Editor("ab\ncd", 4, 4);
    editor->SelectLineAtCaret(); // the last line has no line feed: it ends at the length
    EXPECT_EQ(editor->get_caretIndex(), 5);
    EXPECT_EQ(editor->get_anchorIndex(), 3);
}

// A whole-line drag back from the last line, which ends without a line feed: its anchor is the text's
// length, and the selection keeps that end instead of searching past the text.
TEST(TextEditState, ABackwardLineDragFromTheLastLineKeepsTheEndAtTheLength)
{
    struct Case
    {
        const char* text;
        // For "ab\n" the length is 3 but the expected anchor is 2, the index of the line feed. The
        // other two texts have no closing line feed, so their anchor is the length itself.
        int32_t anchorAfter;
    };
    const Case cases[] = {{"ab\ncd", 5}, {"abcd", 4}, {"ab\n", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The byte count serves as the index limit only because these texts are plain ASCII.
        const int32_t len = (int32_t)std::string(c.text).size();
        TextEditState* editor = Editor(c.text, len, len);
        editor->SetDragUnit(1);
        // The drag anchor below is written directly into the field, after the unit and the
        // whole-unit mode are set, and stands in for the press that would begin a drag.
        editor->SetWholeUnitDrag(true);
        editor->m_DragAnchorIndex = len + 1; // past the end as well as at it
        // A point far above and to the left of the text makes the drag run backward from the
        // anchor.
        editor->DragSelectToPoint({-1000, -1000});
        EXPECT_EQ(editor->get_anchorIndex(), c.anchorAfter);
        // Only the range of the caret is checked here, while the anchor has an exact expected
        // value.
        EXPECT_GE(editor->get_caretIndex(), 0);
        EXPECT_LE(editor->get_caretIndex(), len);
        // Repeats the drag on the same editor, now with the anchor exactly at the length; the
        // result must not depend on the first drag.
        editor->m_DragAnchorIndex = len;
        editor->DragSelectToPoint({-1000, -1000});
        EXPECT_EQ(editor->get_anchorIndex(), c.anchorAfter);
    }
}

// The copy buffer is shared by the whole process, so each part sets its own content before using
// it.
TEST(TextEditState, CopyCutAndPasteGoThroughTheSystemCopyBuffer)
{
    TE::GUIUtility::set_systemCopyBuffer(rt::StringNew("kept"));
    TextEditState* editor = Editor("hello", 2, 2);
    editor->PerformOperation((int32_t)TextEditOperation::Copy);
    EXPECT_EQ(rt::StringToUtf8(TE::GUIUtility::get_systemCopyBuffer()), "kept"); // nothing selected
    // The caret is still at 2, so the selection covers indices 2 and 3, the "ll" of "hello".
    editor->set_anchorIndex(4);
    EXPECT_TRUE(editor->PerformOperation((int32_t)TextEditOperation::Cut));
    EXPECT_EQ(rt::StringToUtf8(TE::GUIUtility::get_systemCopyBuffer()), "ll");
    EXPECT_EQ(TextOf(editor), "heo");

    // The content mixes all three line-break forms. In a single-line editor each break becomes one
    // space, with CR LF counted as one, so seven characters go in and the caret moves from 1 to 8.
    // A multiline editor keeps the breaks unchanged.
    TE::GUIUtility::set_systemCopyBuffer(rt::StringNew("a\r\nb\nc\rd"));
    editor = Editor("xy", 1, 1);
    EXPECT_TRUE(editor->PerformOperation((int32_t)TextEditOperation::Paste));
    EXPECT_EQ(TextOf(editor), "xa b c dy");
    EXPECT_EQ(editor->get_caretIndex(), 8);
    editor = Editor("xy", 1, 1, true);
    EXPECT_TRUE(editor->PerformOperation((int32_t)TextEditOperation::Paste));
    EXPECT_EQ(TextOf(editor), "xa\r\nb\nc\rdy");

    TE::GUIUtility::set_systemCopyBuffer(rt::StringNew(""));
    editor = Editor("xy", 1, 1);
    // Pasting an empty buffer changes nothing and answers false.
    EXPECT_FALSE(editor->PerformOperation((int32_t)TextEditOperation::Paste));
    EXPECT_EQ(TextOf(editor), "xy");
}

TEST(TextEditState, TheReservedOperationsOnlyLog)
{
    // The capture has to exist before the operations run, because it is their log output that is
    // counted.
    objects_test::LogCapture log;
    TextEditState* editor = Editor("abc", 1, 1);
    for (int32_t reserved : {8, 9, 24, 25})
        EXPECT_FALSE(editor->PerformOperation(reserved));
    EXPECT_EQ(TextOf(editor), "abc");
    EXPECT_EQ(editor->get_caretIndex(), 1);
    // One entry per reserved operation. This is an ASSERT so that the test stops before indexing
    // an empty list.
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_NE(log.Entries()[0].message.find(std::string(TE::kTextEditReservedMessage) + "8"), std::string::npos);
}

TEST(TextEditState, FocusSelectsASingleLineWholeAndPutsAMultilineCaretAtTheStart)
{
    // The two editors get different control IDs, and focus follows whichever ID holds the keyboard
    // control when CheckFocus runs.
    TextEditState* single = Editor("abc", 2, 2);
    single->controlID = 7501;
    TextEditState* multi = Editor("abc", 2, 2, true);
    multi->controlID = 7502;
    TE::GUIUtility::set_keyboardControl(7501);
    single->CheckFocus();
    multi->CheckFocus();
    EXPECT_TRUE(single->m_HasFocus);
    EXPECT_EQ(single->get_caretIndex(), 0);
    EXPECT_EQ(single->get_anchorIndex(), 3);
    EXPECT_FALSE(multi->m_HasFocus);
    TE::GUIUtility::set_keyboardControl(7502);
    // A non-zero offset makes it visible that losing focus scrolls the single-line editor back.
    single->scrollOffset = {4, 4};
    single->CheckFocus();
    multi->CheckFocus();
    EXPECT_FALSE(single->m_HasFocus);
    EXPECT_EQ(single->scrollOffset.x, 0);
    EXPECT_TRUE(multi->m_HasFocus);
    EXPECT_EQ(multi->get_caretIndex(), 0);
    EXPECT_EQ(multi->get_anchorIndex(), 0);
    // The keyboard control is process-wide, so it is released here and later tests do not find
    // 7502 still holding it.
    TE::GUIUtility::set_keyboardControl(0);
}

// The map holds every binding of the set in force, a later binding of the same key replacing an earlier.
TEST(TextEditState, TheKeyBindingsFollowTheTableAndIgnoreCapsLock)
{
    EXPECT_FALSE(TextEditState::UsesBindingSetB(8, rt::StringNew("Mac OS X")));
    EXPECT_TRUE(TextEditState::UsesBindingSetB(0, nullptr));
    // For platform 17 the operating system's name decides, and a version after "Mac OS X" does not
    // matter. Platforms 8 and 0 give their answers here without depending on a matching name.
    EXPECT_TRUE(TextEditState::UsesBindingSetB(17, rt::StringNew("Mac OS X 10.9")));
    EXPECT_FALSE(TextEditState::UsesBindingSetB(17, rt::StringNew("Linux")));
    // Drops any map left by earlier use, so the one checked is built by the call below.
    TextEditState::s_KeyBindings = nullptr;
    TextEditState::BuildKeyBindings();
    const bool setB = TextEditState::UsesBindingSetB((int32_t)TE::Application::get_platform(), nullptr);
    // The common bindings come first and the platform's set after them. The order matters, because
    // the later entry wins when a key appears twice.
    std::vector<TE::TextEditKeyBinding> expected(std::begin(TE::kTextEditCommonBindings),
                                                 std::end(TE::kTextEditCommonBindings));
    if (setB)
        expected.insert(expected.end(), std::begin(TE::kTextEditBindingsB), std::end(TE::kTextEditBindingsB));
    else
        expected.insert(expected.end(), std::begin(TE::kTextEditBindingsA), std::end(TE::kTextEditBindingsA));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const char* key = TE::TextEditKeyString(expected[i]);
        bool replaced = false;
        // A row whose key string appears again further on is skipped, since the map holds the
        // later row's operation for it.
        for (size_t j = i + 1; j < expected.size(); ++j)
            replaced |= std::string(TE::TextEditKeyString(expected[j])) == key;
        if (replaced)
            continue;
        SCOPED_TRACE(key);
        int32_t operation = -1;
        // The event is parsed anew for each lookup, so the map has to match keys by their content
        // and not by object identity.
        EXPECT_TRUE(TextEditState::s_KeyBindings->TryGetValue(TE::Event::ParseKeyEvent(rt::StringNew(key)), &operation));
        EXPECT_EQ(operation, (int32_t)expected[i].operation);
    }
    // The 52 key strings are distinct.
    for (int i = 0; i < 52; ++i)
        for (int j = i + 1; j < 52; ++j)
            EXPECT_STRNE(TE::kTextEditKeyStrings[i], TE::kTextEditKeyStrings[j]);

    // Backspace with CapsLock held still deletes, and the event keeps its modifiers.
    TE::Event* key = TE::Event::ParseKeyEvent(rt::StringNew("backspace"));
    // CapsLock is added to the modifiers that parsing set, so those stay part of the lookup.
    const int32_t modifiers = key->get_modifiers() | (int32_t)TE::EventModifiers::CapsLock;
    key->set_modifiers(modifiers);
    TextEditState* editor = Editor("abc", 3, 3);
    EXPECT_TRUE(editor->HandleKeyEvent(key));
    EXPECT_EQ(TextOf(editor), "ab");
    // The caller's event must come back with CapsLock still set, even though the lookup ignores
    // it.
    EXPECT_EQ(key->get_modifiers(), modifiers);
    // A key without a binding is reported as not handled.
    EXPECT_FALSE(editor->HandleKeyEvent(TE::Event::ParseKeyEvent(rt::StringNew("f5"))));
}
} // namespace
