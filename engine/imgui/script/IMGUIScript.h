// The script-side classes of the immediate-mode GUI, registered in "TorvoEngine.dll".
//
// TorvoEngine.Event (an input event record), TorvoEngine.GUIStyle (a style record) and
// TorvoEngine.GUIStyleState (a style state) mirror a native record: each keeps the record's address in
// m_Ptr (0 when there is none) and reaches it only through the internal calls. GUIContent carries a
// control's text, image and tooltip; the two argument records cross by address to the style's draw calls.
// GUIUtility brackets every OnGUI pass and hands out control IDs, GUIClip wraps the clip stack.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Texture;
struct Texture2D;
struct Font;
struct RectOffset;
struct GUIContent;
struct GUISkin;
struct Material;

// The event types that cross the internal-call boundary (the native numbering).
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
};

// Modifier bits of an event.
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// How a control may take keyboard control.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    NeverFocused = 2,
};

struct Event : rt::Object
{
    void* m_Ptr;

    static inline Event* s_Current = nullptr;
    static inline Event* s_SharedEvent = nullptr;

    void Ctor();
    void CtorForDisplay(int32_t displayIndex);
    // Releases the native record when the object is finalised.
    void Finalize();

    int32_t get_rawType();
    int32_t get_type();
    void set_type(int32_t type);
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_mouseDelta();
    int32_t get_modifiers();
    void set_modifiers(int32_t modifiers);
    int32_t get_clickCount();
    char16_t get_character();
    void set_character(char16_t character);
    rt::String* get_commandName();
    int32_t get_keyCode();
    void set_keyCode(int32_t keyCode);
    void set_displayIndex(int32_t displayIndex);
    void Use();
    bool get_shift();
    bool get_alt();
    bool get_isKey();
    bool get_isMouse();

    static bool PopEvent(Event* outEvent);
    static void Internal_SetNativeEvent(void* record);
    static Event* get_current();
    // Called by name from the native dispatch before every pass: the shared event follows the display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // A KeyDown event described by a key string: modifier prefixes ('#' Shift, '^' Control, '&' Alt,
    // '%' Command) and a key name or a single character.
    static Event* ParseKeyEvent(rt::String* key);

    bool Equals(rt::Object* other);
    int32_t GetHashCode();
    rt::String* ToString();
};

struct GUIStyle;

// One interaction state of a style (a background and a text colour). A state read from a style points into
// the style's record and keeps the style alive through m_SourceStyle; only a state that made its own
// record frees it.
struct GUIStyleState : rt::Object
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle;
    Texture2D* m_Background;

    void Ctor();
    void CtorForStyle(GUIStyle* sourceStyle, void* source);
    void Finalize();
    static GUIStyleState* CreateForStyle(GUIStyle* sourceStyle, void* source);
    static GUIStyleState* CreateForStyleDuringLoad(GUIStyle* sourceStyle, void* source);
    Texture2D* get_background();
    void set_background(Texture2D* texture);
    void set_textColor(Color colour);
};

// How a control looks: the script view of a native style record, which it owns. Its state and offset views
// are made on first read and kept.
struct GUIStyle : rt::Object
{
    static constexpr int32_t kStateCount = 8;

    void* m_Ptr;
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    RectOffset* m_Border;
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;
    Font* m_CachedFont;

    static inline GUIStyle* s_None = nullptr;
    static inline bool drawKeyboardFocus = true;

    void Ctor();
    void CtorCopy(GUIStyle* other);
    void Finalize();
    // Called by name by the loader after an object holding styles was read.
    void InternalOnAfterDeserialize();

    rt::String* get_name();
    void set_name(rt::String* name);
    int32_t get_imagePosition();
    void set_imagePosition(int32_t value);
    int32_t get_alignment();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    int32_t get_clipping();
    void set_clipping(int32_t value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    Vector2 get_clipOffset();
    void set_clipOffset(Vector2 value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    bool get_richText();
    void set_richText(bool value);
    Font* get_font();
    void set_font(Font* font);
    float get_lineHeight();
    bool get_heightDependsOnWidth();

    // The state views by native index (normal, hover, active, focused, then the four "on" states).
    GUIStyleState* GetState(int32_t index);
    void SetState(int32_t index, GUIStyleState* state);
    // The offset views by native index (border 0, margin 1, padding 2, overflow 3), each made on first use;
    // the getters below answer a made one inline.
    RectOffset* GetOffset(int32_t index);
    void SetOffset(int32_t index, RectOffset* offset);
    GUIStyleState* get_normal() { return GetState(0); }
    void set_normal(GUIStyleState* state) { SetState(0, state); }
    GUIStyleState* get_hover() { return GetState(1); }
    void set_hover(GUIStyleState* state) { SetState(1, state); }
    GUIStyleState* get_active() { return GetState(2); }
    void set_active(GUIStyleState* state) { SetState(2, state); }
    GUIStyleState* get_focused() { return GetState(3); }
    void set_focused(GUIStyleState* state) { SetState(3, state); }
    GUIStyleState* get_onNormal() { return GetState(4); }
    void set_onNormal(GUIStyleState* state) { SetState(4, state); }
    GUIStyleState* get_onHover() { return GetState(5); }
    void set_onHover(GUIStyleState* state) { SetState(5, state); }
    GUIStyleState* get_onActive() { return GetState(6); }
    void set_onActive(GUIStyleState* state) { SetState(6, state); }
    GUIStyleState* get_onFocused() { return GetState(7); }
    void set_onFocused(GUIStyleState* state) { SetState(7, state); }
    RectOffset* get_border() { return m_Border != nullptr ? m_Border : GetOffset(0); }
    void set_border(RectOffset* offset) { SetOffset(0, offset); }
    RectOffset* get_margin() { return m_Margin != nullptr ? m_Margin : GetOffset(1); }
    void set_margin(RectOffset* offset) { SetOffset(1, offset); }
    RectOffset* get_padding() { return m_Padding != nullptr ? m_Padding : GetOffset(2); }
    void set_padding(RectOffset* offset) { SetOffset(2, offset); }
    RectOffset* get_overflow() { return m_Overflow != nullptr ? m_Overflow : GetOffset(3); }
    void set_overflow(RectOffset* offset) { SetOffset(3, offset); }

    static GUIStyle* get_none();
    static void ResetNone();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawText(Rect position, rt::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawImage(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawContent(Rect position, GUIContent* content, bool isHover, bool isActive, bool on,
                     bool hasKeyboardFocus);
    void DrawForControl(Rect position, GUIContent* content, int32_t controlID);
    void DrawForControlOn(Rect position, GUIContent* content, int32_t controlID, bool on);
    static void Internal_Draw(void* target, GUIContent* content, Rect position, bool isHover, bool isActive,
                              bool on, bool hasKeyboardFocus);
    static void Internal_DrawPrefixLabel(void* target, Rect position, GUIContent* content, int32_t controlID,
                                         bool on);

    // The caret at the character, in the caret colour of the blinking rule; only on Repaint.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    // The content with the selection from first to last (or a composition, drawn as such) and the caret.
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t first, int32_t last,
                               bool drawSelectionAsComposition);
    // The caret colour: the cursor colour of the skin in force for the first half of each flash period
    // counted from the last press, release or key, else transparent.
    static Color CaretColour();

    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth);
    Vector2 CalcPaddedSize(Vector2 contentSize);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    int32_t GetNumCharactersThatFitWithinWidth(rt::String* text, float width);

    static void SetDefaultFont(Font* font);
    static float Internal_GetCursorFlashOffset();
    rt::String* ToString();
};

struct GUIContent : rt::Object
{
    rt::String* m_Text;
    Texture* m_Image;
    rt::String* m_Tooltip;

    static inline GUIContent* s_Text = nullptr;
    static inline GUIContent* s_Image = nullptr;
    static inline GUIContent* s_TextImage = nullptr;
    static inline GUIContent* none = nullptr;

    void Ctor();
    void CtorWithText(rt::String* text);
    void CtorCopy(GUIContent* source);
    rt::String* get_text() { return m_Text; }
    void set_text(rt::String* text);

    // The shared temporaries: valid until the next call of the same kind or the end of the pass.
    static GUIContent* TempContentText(rt::String* text);
    static GUIContent* TempContentImage(Texture* image);
    // The empty content; the class is set up first, so native callers never read it before it exists.
    static GUIContent* get_none();
    static void ClearTemporaries();
    // A content never crosses by value: both by-value conversions raise.
    static void MarshalToNative(GUIContent* content);
    static void MarshalFromNative(GUIContent* content);

private:
    static void StaticCtor();
    friend void RegisterIMGUIScriptClasses(rt::Image* image);
};

// Raised inside an OnGUI pass to end it early; the pass takes it without a report.
struct GUIExitException : rt::Exception
{
};

struct GUIUtility : rt::Object
{
    static inline int32_t s_SkinMode = 0;
    static inline int32_t s_OwnerId = 0;
    static inline bool s_MouseUsed = false;

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(rt::Object* exception);
    static void RequireGUIPass();
    static int32_t GetControlIDFocus(int32_t focus);
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t GetControlIDInRect(int32_t hint, int32_t focus, Rect position);
    static int32_t get_hotControl();
    static void set_hotControl(int32_t id);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t id);
    static rt::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(rt::String* text);
    static void set_textFieldInput(bool value);
    static float get_pixelsPerPoint();
    // The state object of the type kept for the control, made on first use (or when the kept one is of
    // another type).
    static rt::Object* GetControlState(rt::Object* type, int32_t controlID);
    template <class T> static T* GetControlStateOf(int32_t controlID)
    {
        return static_cast<T*>(GetControlState(rt::ClassGetTypeObject(rt::ClassOf<T>()), controlID));
    }
    // The skin of the pass's skin mode; null when the built-in skin is missing or is not a skin.
    static GUISkin* get_DefaultSkin();
    static int32_t Internal_GetGUIDepth();
    static void Internal_ExitGUI();
};

// One object per control ID, kept for the process: the editor of a text field, the drag of a slider, the
// scroll of a scroll area.
struct ControlStateStore : rt::Object
{
    static inline rt::Dictionary<int32_t, rt::Object*>* s_States = nullptr;

    // The object under the ID when its class is exactly the type; otherwise a new default-constructed one,
    // stored in its place.
    static rt::Object* GetOrCreate(rt::Object* type, int32_t controlID);

private:
    static void StaticCtor();
    friend void RegisterIMGUIScriptClasses(rt::Image* image);
};

// The scroll of one scroll area, kept per control ID.
struct ScrollAreaState : rt::Object
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply;

    void Ctor() {}
};

// The drag of one slider, kept per control ID.
struct SliderState : rt::Object
{
    float dragStartPos;
    float dragStartValue;
    bool isDragging;

    void Ctor() {}
};

struct GUIClip : rt::Object
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
};

// The text-editing preferences a skin carries.
struct GUISettings : rt::Object
{
    bool m_SelectWordOnDoubleClick;
    bool m_SelectLineOnTripleClick;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Ctor();
    bool get_selectWordOnDoubleClick() { return m_SelectWordOnDoubleClick; }
    bool get_selectLineOnTripleClick() { return m_SelectLineOnTripleClick; }
    Color get_cursorColor() { return m_CursorColor; }
    Color get_selectionColor() { return m_SelectionColor; }
    // The stored period when it is 0 or more, else the platform's.
    float get_cursorFlashSpeed();
    static float Internal_GetCursorFlashSpeed();
};

// An empty value type of the script library, kept beside the GUI classes: it has no fields, its two
// methods do nothing, and it crosses to native code and back without moving anything.
struct EmptyScriptValue
{
    void Reset() {}
    void Apply() {}
};
// Its native form, and the three marshal steps (to native, from native, clean-up), which have nothing to do.
struct EmptyScriptValueNative
{
};
inline void MarshalEmptyScriptValueToNative(const EmptyScriptValue&, EmptyScriptValueNative&) {}
inline void MarshalEmptyScriptValueFromNative(const EmptyScriptValueNative&, EmptyScriptValue&) {}
inline void ReleaseEmptyScriptValueNative(EmptyScriptValueNative&) {}

struct GUISkinChanged : rt::TypedDelegate<void()>
{
};

// The styles of every control, found by slot or by name. The name map rebuilds whole whenever a style, the
// font or the custom styles change; a name it lacks answers the red fallback style with a warning.
struct GUISkin : ScriptableObject
{
    static constexpr int32_t kSlotCount = 20;
    // The slots by their map keys, in declaration order (slot 1 first).
    static const char* const kSlotKeys[kSlotCount];

    Font* m_Font;
    GUIStyle* m_box;
    GUIStyle* m_button;
    GUIStyle* m_toggle;
    GUIStyle* m_label;
    GUIStyle* m_textField;
    GUIStyle* m_textArea;
    GUIStyle* m_window;
    GUIStyle* m_horizontalSlider;
    GUIStyle* m_horizontalSliderThumb;
    GUIStyle* m_verticalSlider;
    GUIStyle* m_verticalSliderThumb;
    GUIStyle* m_horizontalScrollbar;
    GUIStyle* m_horizontalScrollbarThumb;
    GUIStyle* m_horizontalScrollbarLeftButton;
    GUIStyle* m_horizontalScrollbarRightButton;
    GUIStyle* m_verticalScrollbar;
    GUIStyle* m_verticalScrollbarThumb;
    GUIStyle* m_verticalScrollbarUpButton;
    GUIStyle* m_verticalScrollbarDownButton;
    GUIStyle* m_ScrollView;
    rt::Array<GUIStyle*>* m_CustomStyles;
    GUISettings* m_Settings;
    rt::Dictionary<rt::String*, GUIStyle*>* m_StyleMap;

    static inline GUISkin* s_ActiveSkin = nullptr;
    static inline GUIStyle* s_FallbackStyle = nullptr;
    static inline GUISkinChanged* skinChanged = nullptr;

    void Ctor();
    void OnEnable();
    Font* get_font() { return m_Font; }
    void set_font(Font* font);
    // Slot I (0 for slot 1): the style, and a new one set in its place.
    GUIStyle* GetSlot(int32_t index);
    void SetSlot(int32_t index, GUIStyle* style);
    template <int I> GUIStyle* get_slot() { return GetSlot(I); }
    template <int I> void set_slot(GUIStyle* style) { SetSlot(I, style); }
    GUIStyle* get_buttonStyle() { return GetSlot(1); }
    GUIStyle* get_labelStyle() { return GetSlot(3); }
    GUIStyle* get_horizontalScrollBarStyle() { return GetSlot(11); }
    GUIStyle* get_verticalScrollBarStyle() { return GetSlot(15); }
    GUIStyle* get_scrollAreaStyle() { return GetSlot(19); }
    rt::Array<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(rt::Array<GUIStyle*>* styles);
    GUISettings* get_settings() { return m_Settings; }

    static GUIStyle* get_fallbackStyle();
    static void ResetStatics();
    void Refresh();
    void RebuildStyleMap();
    GUIStyle* FindStyle(rt::String* name);
    GUIStyle* GetStyleOrFallback(rt::String* name);
    void SetActive();
    // The styles of the name map in its order (fixed slots first, then new custom names); the map is
    // built first when the skin has none yet.
    rt::IEnumerator* GetEnumerator();
};

// The static GUI: the skin in force for the pass.
struct GUI : rt::Object
{
    // The function that draws a window's contents, given the window's ID.
    struct WindowFunction : rt::TypedDelegate<void(int32_t)>
    {
    };

    static inline float stepButtonAmount = 10.0f;
    static inline int32_t scrollControlId = 0;
    static inline int32_t hotTextFieldId = -1;
    static inline int32_t boxHint = 0;
    static inline int32_t repeatButtonHint = 0;
    static inline int32_t sliderHint = 0;
    static inline int32_t scrollAreaHint = 0;
    static inline int32_t troughRepeatSide = 0;
    // The time (milliseconds of the monotonic clock) at which a held trough or step button repeats next.
    static inline int64_t nextRepeatTime = 0;
    static inline GUISkin* currentSkin = nullptr;
    static inline rt::Stack<ScrollAreaState*>* scrollAreaStack = nullptr;
    // Sets the control-kind hints above once; every control that takes an ID by hint calls it first, so
    // that its ID is the same on the first event as on the later ones.
    static void EnsureHints();
    // The clock of the repeats: milliseconds of the monotonic clock, so that a change of the wall clock
    // neither stalls nor floods them. Replaceable, for the checks that step it.
    using RepeatClock = int64_t (*)();
    static inline RepeatClock s_RepeatClock = nullptr;
    static int64_t RepeatNow();

    static void Label(Rect position, rt::String* text);
    static void LabelWithStyle(Rect position, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect position, GUIContent* content, void* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, rt::String* text);
    static bool ButtonWithContent(Rect position, GUIContent* content);
    static bool ButtonWithStyle(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, GUIContent* content, void* style);
    // True on every repaint while the button is held with the pointer on it, and on a release inside it.
    static bool RepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focus);
    static void DrawTextureRegion(Rect position, Texture* texture, Rect texCoords);
    static void DrawTextureRegionBlended(Rect position, Texture* texture, Rect texCoords, bool alphaBlend);
    static Color get_color();
    static void set_color(Color colour);
    static void set_changed(bool value);
    static Material* get_blendMaterial();
    static Material* get_blitMaterial();
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    static GUISkin* get_skin();
    static void set_skin(GUISkin* skin);
    // Called by name by the native windows for each window: runs the window's function in the window's
    // skin, then puts the skin in force back.
    static void CallWindowDelegate(rt::Object* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);
    static Rect ModalWindow(int32_t id, Rect clientRect, rt::Object* function, rt::String* text, GUIStyle* style);
    static Rect DoModalWindow(int32_t id, Rect clientRect, rt::Object* function, GUIContent* content,
                              GUIStyle* style, GUISkin* skin);
    // A window that takes no input away from the rest of the GUI: it comes to the front when clicked and
    // keeps a rectangle moved by `DragWindow` for its next declaration. `forceRect` lays its contents out at
    // the rectangle's size.
    static Rect Window(int32_t id, Rect clientRect, rt::Object* function, rt::String* text, GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect clientRect, rt::Object* function, GUIContent* content, GUIStyle* style,
                         GUISkin* skin, bool forceRect);
    // Inside a window's function: a press in `position` (window coordinates) grabs the window and a drag
    // moves it with the pointer until the release. Outside a window function it does nothing.
    static void DragWindow(Rect position);
    // The ID of the window whose function is running, -1 outside window functions.
    static inline int32_t currentWindowId = -1;
    // The point of the dragged window under the pointer when the drag began (window coordinates).
    static inline Vector2 dragGrab{0, 0};

    // Scroll areas: the begin call pushes the clip of the view and answers the scroll position to use, the
    // end call pops it and scrolls by the wheel.
    static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background);
    static void EndScrollArea(bool handleScrollWheel);

    // The text field: edits the content's text in place through the control's text editor. On a device with
    // an on-screen keyboard the keyboard edits it; elsewhere the field takes the mouse and the keys. A
    // non-null secret text makes it a password field, shown as mask characters.
    static void TextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                          GUIStyle* style);
    static void TextFieldSecret(Rect position, int32_t id, GUIContent* content, bool multiline,
                                int32_t maxLength, GUIStyle* style, rt::String* secureText);
    static void TextFieldMasked(Rect position, int32_t id, GUIContent* content, bool multiline,
                                int32_t maxLength, GUIStyle* style, rt::String* secureText, char16_t maskChar);
    // The text shown for a password: the mask character once per character on Repaint and MouseDown, the
    // password itself on other events.
    static rt::String* MaskedText(rt::String* password, char16_t maskChar);

    // Sliders and scroll bars.
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                        GUIStyle* thumb, bool horiz, int32_t id);
    static float ScrollBar(Rect position, float value, float size, float leftValue, float rightValue,
                           GUIStyle* slider, GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton,
                           bool horiz);
    static bool ScrollBarStepButton(int32_t scrollBarID, Rect position, GUIStyle* style);
    static float HorizontalScrollBar(Rect position, float value, float size, float leftValue, float rightValue,
                                     GUIStyle* style);
    static float VerticalScrollBar(Rect position, float value, float size, float topValue, float bottomValue,
                                   GUIStyle* style);
};

// Restricts a behaviour's OnGUI to some displays: one bit per display index (bit 0 for display 0).
struct GUITargetAttribute : rt::Attribute
{
    int32_t displayMask;

    void Ctor(int32_t mask) { displayMask = mask; }
    // Called by name from the native dispatch with a behaviour's class and "OnGUI": the display mask of
    // the first attribute of exactly this class on the named instance method (its inherited attributes
    // included), or -1 when there is no such method or attribute.
    static int32_t GetGUITargetAttrValue(rt::Object* type, rt::String* methodName);
};

// The name of an event type as the event's text form gives it.
const char* GetEventTypeName(int32_t type);

struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

struct Internal_DrawWithTextSelectionArguments
{
    void* target;
    Rect position;
    int32_t firstPos;
    int32_t lastPos;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};

// Whether the point lies in the rectangle: left and top edges inside, right and bottom edges outside.
inline bool GUIRectContains(Rect r, Vector2 p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The fixed message of a GUI call made outside OnGUI.
inline constexpr const char* kGUIOutsideOnGUIMessage = "You can only call GUI functions from inside OnGUI.";

// Registers the classes above into the image; InstallIMGUIScriptClasses does it at the runtime's start.
void RegisterIMGUIScriptClasses(rt::Image* image);
void InstallIMGUIScriptClasses();
// Frees the native records that class-wide objects hold for the life of the process (the shared event,
// the empty and the fallback style, the styles of the active skin); the engine's stop calls it.
void ReleaseIMGUIScriptStatics();
} // namespace TorvoEngine
