// The editing state behind one GUI text field: the text, the caret and the anchor of the selection, the
// scroll that keeps the caret in view, focus, the operations that keys trigger, word and line movement,
// whole-word and whole-line mouse selection, the clipboard, and drawing with the input method's
// composition string. One object per text-field control ID, kept in the control-state store.
#pragma once

#include "engine/imgui/script/IMGUIScript.h"

namespace TorvoEngine
{
struct TouchScreenKeyboard;

enum class TextEditOperation : int32_t
{
    MoveLeft = 0,
    MoveRight = 1,
    MoveUp = 2,
    MoveDown = 3,
    MoveLineStart = 4,
    MoveLineEnd = 5,
    MoveTextStart = 6,
    MoveTextEnd = 7,
    Reserved8 = 8,
    Reserved9 = 9,
    MoveVisualLineStart = 10,
    MoveVisualLineEnd = 11,
    MoveWordLeft = 12,
    MoveWordRight = 13,
    MoveParagraphForward = 14,
    MoveParagraphBackward = 15,
    MoveToNextWordStart = 16,
    MoveToPreviousWordStart = 17,
    SelectLeft = 18,
    SelectRight = 19,
    SelectUp = 20,
    SelectDown = 21,
    SelectToTextStart = 22,
    SelectToTextEnd = 23,
    Reserved24 = 24,
    Reserved25 = 25,
    ExpandSelectionToVisualLineStart = 26,
    ExpandSelectionToVisualLineEnd = 27,
    SelectToVisualLineStart = 28,
    SelectToVisualLineEnd = 29,
    SelectWordLeft = 30,
    SelectWordRight = 31,
    SelectToPreviousWordStart = 32,
    SelectToNextWordStart = 33,
    SelectParagraphBackward = 34,
    SelectParagraphForward = 35,
    Delete = 36,
    Backspace = 37,
    DeleteWordBack = 38,
    DeleteWordForward = 39,
    DeleteLineBack = 40,
    Cut = 41,
    Copy = 42,
    Paste = 43,
    SelectAll = 44,
    SelectNone = 45,
};

// The key strings K1 to K52 of the bindings, in the key-string notation of events (modifier prefixes '#'
// Shift, '^' Control, '&' Alt, '%' Command, then a key name or a character).
extern const char* const kTextEditKeyStrings[52];

// One key binding: K (1 to 52) of the table above, or 0 and a plain key name; and the operation it runs.
struct TextEditKeyBinding
{
    int32_t k;
    const char* name;
    TextEditOperation operation;
};
const char* TextEditKeyString(const TextEditKeyBinding& binding);

// The bindings of the editor in the order they are made: the common ones, then set A (this player) or
// set B. A later binding of an equal key replaces an earlier one.
extern const TextEditKeyBinding kTextEditCommonBindings[11];
extern const TextEditKeyBinding kTextEditBindingsA[26];
extern const TextEditKeyBinding kTextEditBindingsB[37];
// The log message of a reserved operation value, followed by the value.
inline constexpr const char* kTextEditReservedMessage = "Text editing operation not available: ";

struct TextEditState : rt::Object
{
    TouchScreenKeyboard* m_TouchKeyboard;
    int32_t controlID;
    GUIStyle* style;
    bool multiline;
    bool m_HasFocus;
    Vector2 scrollOffset;
    GUIContent* content;
    Rect m_Position;
    int32_t m_CaretIndex;
    int32_t m_AnchorIndex;
    bool m_RevealCaret;
    Vector2 caretPixelPos;
    bool m_DragWholeUnits;
    int32_t m_DragAnchorIndex;
    uint8_t m_DragUnit;
    bool m_WordJustSelected;

    static inline rt::Dictionary<Event*, int32_t>* s_KeyBindings = nullptr;

    void Ctor();

    rt::String* get_text();
    void set_text(rt::String* value);
    Rect get_position() { return m_Position; }
    void set_position(Rect value);
    int32_t get_caretIndex() { return m_CaretIndex; }
    void set_caretIndex(int32_t value);
    int32_t get_anchorIndex() { return m_AnchorIndex; }
    void set_anchorIndex(int32_t value);
    bool get_hasSelection() { return m_CaretIndex != m_AnchorIndex; }
    int32_t Length();

    void CheckFocus();
    bool HandleKeyEvent(Event* e);
    void InsertChar(char16_t c);
    void ReplaceSelection(rt::String* replace);
    bool DeleteSelection();
    void MoveCaretToPoint(Vector2 point);
    void DragSelectToPoint(Vector2 point);
    void SelectWordAtCaret();
    void SelectLineAtCaret();
    void SetWholeUnitDrag(bool on);
    void SetDragUnit(int32_t unit);
    void DrawWithCaret(rt::String* newText);
    void UpdateScrollOffset();
    void UpdateScrollOffsetOutsideDrawing();
    bool PerformOperation(int32_t operation);

    // The scans over the text.
    int32_t LineEndIndex(int32_t p);
    int32_t WordEndAfter(int32_t p);
    int32_t WordStartBefore(int32_t p);
    int32_t NextWordStart(int32_t p);
    int32_t PreviousWordStart(int32_t p);
    int32_t FindRunEnd(int32_t p, int32_t direction);
    int32_t VisualLineStart(int32_t p);
    int32_t VisualLineEnd(int32_t p);

    static void BuildKeyBindings();
    // Whether set B applies: by the platform value and, on platform 17, the system's description.
    static bool UsesBindingSetB(int32_t platform, rt::String* operatingSystem);

private:
    void Both(int32_t index);
    void UpdateCaretPixels();
    // Removes [from, to), widened to whole surrogate pairs; answers where the removed part began.
    int32_t Remove(int32_t from, int32_t to);
    // The index after the last line feed before p (0 when there is none).
    int32_t LineStartBefore(int32_t p);
    // The index of the last line feed at or before p, or -1.
    int32_t LastLineFeedAtOrBefore(int32_t p);
};

void RegisterTextEditClasses(rt::Image* image);
} // namespace TorvoEngine
