// guisystem.InputField: the text-entry control. A selectable that edits a string and shows it through a
// separate text graphic, with a caret or a selection highlight it draws itself on a caret object beside
// that graphic, an optional placeholder shown while the string is empty, input from queued key events
// (with the input method's composition) or from the platform's on-screen keyboard, a per-character
// filter, and two events: value changed after every change, edit ended when an editing period ends.
#pragma once

#include <string>
#include <string_view>

#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
struct Graphic;
struct Text;
struct VertexHelper;

// contentKind is a stored setting, so its numbers are written out: renumbering an entry, or
// inserting one in the middle, would give a value that is already stored another meaning. New
// kinds go at the end.
enum class InputContentKind : int32_t
{
    Standard = 0,
    AutoCorrected = 1,
    Integer = 2,
    Decimal = 3,
    Alphanumeric = 4,
    PersonName = 5,
    Email = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

// get_IsMultiLine names the multi-line modes one by one, so a further multi-line mode has to be
// added there as well, or the field counts as single-line.
enum class LineMode : int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

// The numbers do not line up with InputContentKind: Integer is 1 here and 2 there, PersonName 4
// here and 5 there. A cast from one to the other picks the wrong rule, so a mapping has to go by
// name.
enum class CharacterFilter : int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    PersonName = 4,
    Email = 5,
};

enum class InputEntryKind : int32_t
{
    Plain = 0,
    AutoCorrect = 1,
    Masked = 2,
};

enum class EditOutcome : int32_t
{
    Continue = 0,
    Finish = 1,
};

struct InputChangeEvent : TorvoEngine::EngineEventOf<rt::String*>
{
};

struct InputSubmitEvent : TorvoEngine::EngineEventOf<rt::String*>
{
};

// (text so far, the index the character goes to, the character) -> the character to insert, 0 to refuse.
struct InputCharacterValidator : rt::TypedDelegate<char16_t(rt::String*, int32_t, char16_t)>
{
};

struct InputField : Selectable
{
    // Stored settings.
    Text* textGraphic;
    Graphic* placeholderGraphic;
    InputContentKind contentKind;
    InputEntryKind inputType;
    // One UTF-16 unit, so a character that takes a surrogate pair does not fit here.
    char16_t asteriskChar;
    TorvoEngine::TouchScreenKeyboardType keyboardType;
    LineMode lineMode;
    bool hideMobileInput;
    CharacterFilter characterFilter;
    int32_t characterLimit;
    InputSubmitEvent* onEditEnded;
    InputChangeEvent* onValueChanged;
    InputCharacterValidator* onValidateInput;
    TorvoEngine::Color caretColor;
    bool customCaretColor;
    TorvoEngine::Color selectionColor;
    rt::String* text;
    float caretBlinkRate;
    int32_t caretWidth;
    bool readOnly;

    // Runtime state.
    TorvoEngine::TouchScreenKeyboard* touchKeyboard;
    // The end of the selection that stays put; focusIndex is the end that moves, and the one
    // get_caretIndex reports. Equal values mean a bare caret. Neither has to be the smaller:
    // anchor 5 with focus 2 selects the same three characters as anchor 2 with focus 5, so code
    // that cuts or copies the range has to order the two first.
    int32_t anchorIndex;
    int32_t focusIndex;
    TorvoEngine::RectTransform* caretRect;
    rt::Array<TorvoEngine::UIVertex>* caretQuad;
    TorvoEngine::TextGenerator* labelGenerator;
    TorvoEngine::CanvasRenderer* caretRenderer;
    bool labelUpdating;
    TorvoEngine::Mesh* caretMesh;
    bool editing;
    bool activateNextFrame;
    bool dragging;
    bool dragOutside;
    bool caretShown;
    TorvoEngine::Coroutine* blinkRoutine;
    float blinkStartTime;
    int32_t drawStart;
    int32_t drawEnd;
    TorvoEngine::Coroutine* dragRoutine;
    rt::String* textAtStart;
    bool editCanceled;
    bool focusTransitionDone;
    TorvoEngine::Event* eventBuffer;
    TorvoEngine::EngineAction* caretDirtyListener;
    TorvoEngine::EngineAction* labelListener;

    // The word-wise caret moves stop after one of these.
    static constexpr char16_t kWordSeparators[] = u" .,\t\r\n";
    // One map shared by all input fields, since it is static and inline. It starts as null, so it
    // has to be created before the first lookup, and a change made for one field is seen by the
    // others.
    static inline rt::Dictionary<rt::String*, int32_t>* s_CommandNumbers = nullptr;

    static constexpr const char* kComponentMenu = "UI/Input Field";
    static constexpr int32_t kComponentMenuOrder = 31;
    static constexpr const char* kLineBreak = "\n";
    static constexpr const char* kTab = "\t";
    static constexpr const char* kDecimalPoint = ".";
    static constexpr const char* kApostrophe = "'";
    static constexpr const char* kEmailSpecials = "!#$%&'*+-/=?^_`{|}~";
    static constexpr const char* kSelectAllCommand = "SelectAll";
    static constexpr const char* kCaretNameSuffix = " Input Caret";
    static constexpr int32_t kCaretHideFlags = 52;
    static constexpr const char* kOnValueChangeObsolete = "onValueChange has been renamed to onValueChanged";
    static constexpr const char* kScreenToTextLocalObsolete =
        "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() "
        "instead.";
    static constexpr float kSingleLineDragDelay = 0.05f;
    static constexpr float kMultiLineDragDelay = 0.1f;

    void Ctor();

    // --- settings -------------------------------------------------------------------------------------
    Text* get_textGraphic() { return textGraphic; }
    void set_textGraphic(Text* value);
    Graphic* get_placeholderGraphic() { return placeholderGraphic; }
    void set_placeholderGraphic(Graphic* value);
    InputContentKind get_contentKind() { return contentKind; }
    void set_contentKind(InputContentKind value);
    InputEntryKind get_inputType() { return inputType; }
    void set_inputType(InputEntryKind value);
    char16_t get_asteriskChar() { return asteriskChar; }
    void set_asteriskChar(char16_t value);
    TorvoEngine::TouchScreenKeyboardType get_keyboardType() { return keyboardType; }
    void set_keyboardType(TorvoEngine::TouchScreenKeyboardType value);
    LineMode get_lineMode() { return lineMode; }
    void set_lineMode(LineMode value);
    bool get_hideMobileInput() { return hideMobileInput; }
    void set_hideMobileInput(bool value);
    CharacterFilter get_characterFilter() { return characterFilter; }
    void set_characterFilter(CharacterFilter value);
    int32_t get_characterLimit() { return characterLimit; }
    void set_characterLimit(int32_t value);
    InputSubmitEvent* get_onEditEnded() { return onEditEnded; }
    void set_onEditEnded(InputSubmitEvent* value);
    InputChangeEvent* get_onValueChanged() { return onValueChanged; }
    void set_onValueChanged(InputChangeEvent* value);
    InputCharacterValidator* get_onValidateInput() { return onValidateInput; }
    void set_onValidateInput(InputCharacterValidator* value);
    TorvoEngine::Color get_caretColor();
    void set_caretColor(TorvoEngine::Color value);
    bool get_customCaretColor() { return customCaretColor; }
    void set_customCaretColor(bool value);
    TorvoEngine::Color get_selectionColor() { return selectionColor; }
    void set_selectionColor(TorvoEngine::Color value);
    float get_caretBlinkRate() { return caretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return caretWidth; }
    void set_caretWidth(int32_t value);
    bool get_readOnly() { return readOnly; }
    // Writes the flag and nothing else: no label refresh, no caret rebuild, and an editing period
    // that is running stays open. The new value matters when the flag is next read.
    void set_readOnly(bool value) { readOnly = value; }
    rt::String* get_text() { return text; }
    void set_text(rt::String* value);
    // A second name for onValueChanged, not a second event: getter and setter reach the same
    // object, so a listener added through one name is also found, and removed, through the other.
    InputChangeEvent* get_onValueChange() { return onValueChanged; }
    void set_onValueChange(InputChangeEvent* value) { set_onValueChanged(value); }

    bool get_IsFocused() { return editing; }
    bool get_IsMultiLine() { return lineMode == LineMode::MultiLineSubmit || lineMode == LineMode::MultiLineNewline; }
    bool get_HidesMobileInput();
    // Static, as is ActivatesOnSelect, so the answer cannot depend on a setting of one field, such
    // as hideMobileInput or readOnly.
    static bool EditsInPlace();
    static bool ActivatesOnSelect();
    void EnforceContentKind();
    void SetCustomUnlessKind(InputContentKind a, InputContentKind b);

    // --- positions ----------------------------------------------------------------------------------------
    static int32_t CompositionLength();
    // The stored index leaves out the text still being composed; the getters add its length and
    // the setters take a plain index without subtracting it. With anchorIndex 3 and two composed
    // characters the getter gives 5; once the composition is over it gives 3 again. Compare a
    // value from a getter with other getter values, not with the raw fields.
    int32_t get_AnchorWithComposition() { return anchorIndex + CompositionLength(); }
    void set_AnchorWithComposition(int32_t value) { anchorIndex = ClampIndex(value); }
    int32_t get_FocusWithComposition() { return focusIndex + CompositionLength(); }
    void set_FocusWithComposition(int32_t value) { focusIndex = ClampIndex(value); }
    // The composition length is added on both sides and cancels out, so this asks whether
    // anchorIndex and focusIndex differ. Composing text at a bare caret, say both at 4 with two
    // composed characters, compares 6 with 6 and is no selection.
    bool HasSelection() { return get_AnchorWithComposition() != get_FocusWithComposition(); }
    int32_t get_caretIndex() { return get_FocusWithComposition(); }
    void set_caretIndex(int32_t value);
    int32_t get_selectionAnchorIndex() { return get_AnchorWithComposition(); }
    void set_selectionAnchorIndex(int32_t value);
    int32_t get_selectionFocusIndex() { return get_FocusWithComposition(); }
    void set_selectionFocusIndex(int32_t value);
    // Both position setters above pass their value through here before storing it. A direct write
    // to anchorIndex or focusIndex skips that step, so the writer has to make sure that the index
    // fits the current text.
    int32_t ClampIndex(int32_t index);
    int32_t TextLength() { return rt::StringLength(text); }

    void NotifyValueChanged();
    void NotifyEditEnded();
    void NotifyAndRefresh();
    char16_t ValidateCharacter(rt::String* current, int32_t pos, char16_t ch);
    // The built-in filter over the text as characters.
    char16_t ValidateCharacterIn(std::u16string_view current, int32_t pos, char16_t ch);
    // The next character of a string being built (`built` so far): the script's validator when set, else
    // the built-in filter.
    char16_t FilteredCharacter(const std::u16string& built, char16_t ch);

    // --- editing ------------------------------------------------------------------------------------------
    EditOutcome HandleKey(TorvoEngine::Event* e);
    // Drops the outcome of HandleKey. A caller that has to end the editing period when a key
    // finishes it must call HandleKey itself and look for EditOutcome::Finish.
    void ProcessEvent(TorvoEngine::Event* e) { HandleKey(e); }
    void HandleSelectionUpdate(UIEventRecord* record);
    void SelectAllText();
    void SelectOnFocus() { SelectAllText(); }
    void MoveToTextStart(bool shift);
    void MoveToTextEnd(bool shift);
    void MoveLeft(bool shift, bool byWord);
    void MoveRight(bool shift, bool byWord);
    // With one argument the bool is the shift, so MoveLineUp(true) is about extending the
    // selection and leaves toFirstChar on. Passing false for toFirstChar takes the two-argument
    // form; MoveLineDown is built the same way.
    void MoveLineUp(bool shift) { MoveLineUp(shift, true); }
    void MoveLineUp(bool shift, bool toFirstChar);
    void MoveLineDown(bool shift) { MoveLineDown(shift, true); }
    void MoveLineDown(bool shift, bool toLastChar);
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    // Static, so it works from the generator it is handed and cannot consult the text of a field;
    // the same holds for LineStartIndex and LineEndIndex. The generator has to hold the layout of
    // the string the index refers to, or the line found belongs to another text.
    static int32_t LineOfCharacter(int32_t index, TorvoEngine::TextGenerator* generator);
    int32_t PositionOnLineAbove(int32_t index, bool toFirstChar);
    int32_t PositionOnLineBelow(int32_t index, bool toLastChar);
    static int32_t LineStartIndex(TorvoEngine::TextGenerator* generator, int32_t line);
    static int32_t LineEndIndex(TorvoEngine::TextGenerator* generator, int32_t line);
    rt::String* SelectedText();
    bool IsAcceptedCharacter(char16_t c);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    void InsertCharacter(char16_t c);
    bool AppendsInOneStore();
    char16_t FilterCharacter(std::u16string_view current, int32_t pos, char16_t ch);
    void AppendTextInOneStore(const char16_t* chars, int32_t n);
    // Virtual: each calls the override of the object's class.
    void AppendText(rt::String* s);
    void AppendCharacter(char16_t c);
    // The Body forms are this class's own implementation, while AppendText and AppendCharacter
    // dispatch to the override of the object's class. An override that wants the basic behaviour
    // has to call the Body form; calling the dispatching one would lead straight back to the
    // override and recurse without end.
    void AppendTextBody(rt::String* s);
    void AppendCharacterBody(char16_t c);
    static rt::String* get_Clipboard();
    static void set_Clipboard(rt::String* value);

    // --- display ------------------------------------------------------------------------------------------
    void RefreshLabel();
    // Runs the refresh in the call itself, with no queueing through the rebuild registry, so the
    // label is up to date when it returns.
    void RefreshLabelNow() { RefreshLabel(); }
    void FitDrawRange(int32_t caretPos);
    bool SelectionInDrawRange();
    void MarkCaretDirty();
    void Rebuild(RebuildPhase phase);
    // Empty on purpose, like GraphicRebuildDone: the field takes part in canvas rebuilds through
    // Rebuild and has no work left when a pass is over.
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }
    // The cast leaves the address as it is, so the registry gets the same pointer for the same
    // field each time and can find it again when it is taken off the queue. This holds only while
    // IRebuildable is a plain handle to a runtime object and not a C++ base at some offset.
    IRebuildable* AsRebuildable() { return reinterpret_cast<IRebuildable*>(this); }
    void RebuildCaret();
    void SyncCaretTransform();
    void FillCaretMesh(TorvoEngine::Mesh* mesh);
    void BuildCaretQuad(VertexHelper* vertices, TorvoEngine::Vector2 offset);
    void BuildSelectionQuads(VertexHelper* vertices, TorvoEngine::Vector2 offset);
    void CreateCaretQuad();
    void ShowCaret();
    void StartCaretBlink();
    // One resumption of the blink routine after its first; false when it ends.
    bool BlinkStep();
    int32_t CharacterIndexAt(TorvoEngine::Vector2 point);
    int32_t LineAtPosition(TorvoEngine::Vector2 point, TorvoEngine::TextGenerator* generator);

    // --- focus, pointer and keyboard ----------------------------------------------------------------------
    void BeginEditing();
    void StartEditingNow();
    void EndEditing();
    void LateTick();
    void HandleSelectOverride(UIEventRecord* record);
    void HandleDeselectOverride(UIEventRecord* record);
    void HandleSubmit(UIEventRecord* record);
    void HandlePointerClick(PointerEventRecord* record);
    void HandlePointerPressOverride(PointerEventRecord* record);
    void HandleDragStart(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleDragEnd(PointerEventRecord* record);
    void ShowStateOverride(VisualState state, bool instant);
    bool CanDrag(PointerEventRecord* record);
    // One resumption of the drag scroll; false when it ends.
    bool DragScrollStep(PointerEventRecord* record, float* delay);
    TorvoEngine::Vector2 ScreenToTextLocal(TorvoEngine::Vector2 screen);
    void OnEnableOverride();
    void OnDisableOverride();
    void OnDestroyOverride();

private:
    TorvoEngine::Vector2 LocalPointOf(PointerEventRecord* record);
    // Both ends of the selection at its right or its left end.
    void CollapseSelection(bool toRightEnd);
    // The focus at the target; without shift the anchor goes with it.
    void MoveFocusTo(int32_t target, bool shift);
    void CopyToClipboard();
    void RemoveRange(int32_t from, int32_t to);
};

void RegisterInputFieldClasses(rt::Image* image);
} // namespace guisystem
