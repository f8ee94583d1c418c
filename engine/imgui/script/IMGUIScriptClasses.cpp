// The registration of the GUI's script-side classes into the engine's script image.
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/TextEditState.h"

#include <mutex>
#include <string>

#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"

#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
namespace
{
// Walks the skin's style slots at compile time, one instantiation per index. A run-time loop could
// not do this, because get_slot and set_slot take the index as a template argument. If the key at
// index 3 were "foo", RegisterSlots<3> would bind get_foo to get_slot<3> and set_foo to
// set_slot<3>, then hand over to RegisterSlots<4>.
template <int I> void RegisterSlots(rt::ClassBuilder<GUISkin, ScriptableObject>& builder)
{
    // The constexpr test ends the recursion. At I == kSlotCount the body is discarded, so neither
    // kSlotKeys[kSlotCount] nor RegisterSlots<kSlotCount + 1> is compiled. With a plain if, the
    // compiler would go on instantiating ever higher indices.
    if constexpr (I < GUISkin::kSlotCount)
    {
        // Being static, each name is built once per index and outlives this call, so the pointer
        // from c_str() stays valid for a holder that keeps it. A plain local string would leave
        // that pointer dangling on return.
        static const std::string getter = std::string("get_") + GUISkin::kSlotKeys[I];
        static const std::string setter = std::string("set_") + GUISkin::kSlotKeys[I];
        // Both accessors of a slot go in together, under names made from the same key. The type of
        // the chained expression depends on I, so the template keyword is needed for the compiler
        // to read the angle bracket after method as an argument list.
        builder.template method<&GUISkin::get_slot<I>>(getter.c_str())
            .template method<&GUISkin::set_slot<I>>(setter.c_str());
        // Recursing after the registration adds the slots in ascending order of kSlotKeys.
        RegisterSlots<I + 1>(builder);
    }
}

// Describes the skin class in two steps: first the fixed members in one chain, then the slot
// accessors through RegisterSlots. The builder is a named variable, not a temporary as for most
// classes below, because both steps must add to the same class.
void RegisterGUISkinClass(rt::Image* image)
{
    using namespace rt;
    using K = GUISkin;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // An initializer_list only refers to its elements. The array behind this one lives as long as
    // the named list, so it can be passed to each field call in this function, but it must not be
    // kept after the function returns.
    const std::initializer_list<rt::detail::AttributeDesc> saved = {Attr<SerializeField>()};
    ClassBuilder<K, ScriptableObject> builder(image, "TorvoEngine", "GUISkin", TypeAttr::Public | TypeAttr::Serializable);
    builder.TORVO_RT_FIELD(K, m_Font, FieldAttr::Private, saved);
    // The fields given the saved list carry the SerializeField attribute. m_StyleMap and the three
    // static fields go without it, so a new field that belongs to the stored skin needs the saved
    // argument and one that is only working state must leave it out.
    builder.TORVO_RT_FIELD(K, m_box, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_button, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_toggle, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_label, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_textField, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_textArea, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_window, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalSlider, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalSliderThumb, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalSlider, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalSliderThumb, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalScrollbar, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalScrollbarThumb, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalScrollbarLeftButton, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_horizontalScrollbarRightButton, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalScrollbar, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalScrollbarThumb, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalScrollbarUpButton, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_verticalScrollbarDownButton, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_ScrollView, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_CustomStyles, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_Settings, FieldAttr::Private, saved)
        .TORVO_RT_FIELD(K, m_StyleMap, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(K, s_ActiveSkin, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(K, s_FallbackStyle, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(K, skinChanged, FieldAttr::Private)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, OnEnable, MethodAttr::Private)
        .TORVO_RT_METHOD(K, get_font)
        .TORVO_RT_METHOD(K, set_font)
        .TORVO_RT_METHOD(K, get_buttonStyle)
        .TORVO_RT_METHOD(K, get_labelStyle)
        .TORVO_RT_METHOD(K, get_horizontalScrollBarStyle)
        .TORVO_RT_METHOD(K, get_verticalScrollBarStyle)
        .TORVO_RT_METHOD(K, get_scrollAreaStyle)
        .TORVO_RT_METHOD(K, get_customStyles)
        .TORVO_RT_METHOD(K, set_customStyles)
        .TORVO_RT_METHOD(K, get_settings)
        .TORVO_RT_METHOD(K, get_fallbackStyle, S)
        .TORVO_RT_METHOD(K, ResetStatics, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(K, Refresh)
        .TORVO_RT_METHOD(K, RebuildStyleMap, MethodAttr::Private)
        .TORVO_RT_METHOD(K, FindStyle)
        .TORVO_RT_METHOD(K, GetStyleOrFallback)
        .TORVO_RT_METHOD(K, SetActive)
        .TORVO_RT_METHOD(K, GetEnumerator, MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
        .implements<IEnumerable>();
    // The recursion has to start at 0, since a higher start would leave the earlier slots without
    // accessors. It covers the same index range that ReleaseSkinStyles later walks at run time.
    RegisterSlots<0>(builder);
}
} // namespace

// Declares the GUI's script classes in the given image, by a builder chain for each type or by a
// helper for a group of them. It has no guard of its own against a second run on the same image;
// the once flag in RegisterIntoEngineImage provides that. Setting up the image is left to the
// caller, which does it after this function returns.
void RegisterIMGUIScriptClasses(rt::Image* image)
{
    using namespace rt;
    constexpr const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Used where a method takes the place of an inherited virtual, such as Equals, GetHashCode and
    // ToString, and for the Invoke method of the window delegate.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // Private here is what the script metadata says about the method. Whether C++ code may call
    // the same function is decided by its class declaration, not by this flag.
    constexpr uint32_t SI = MethodAttr::Private | MethodAttr::Static;

    // Each entry pairs a script-visible name with the C++ enumerator, so the numbers are not
    // repeated here and cannot drift from the enum. A new enumerator still needs its own line, or
    // scripts have no name for it. The same holds for the two enums that follow.
    ClassBuilder<EventType>(image, ns, "EventType")
        .value("MouseDown", EventType::MouseDown)
        .value("MouseUp", EventType::MouseUp)
        .value("MouseMove", EventType::MouseMove)
        .value("MouseDrag", EventType::MouseDrag)
        .value("KeyDown", EventType::KeyDown)
        .value("KeyUp", EventType::KeyUp)
        .value("ScrollWheel", EventType::ScrollWheel)
        .value("Repaint", EventType::Repaint)
        .value("Layout", EventType::Layout)
        .value("DragUpdated", EventType::DragUpdated)
        .value("DragPerform", EventType::DragPerform)
        .value("Ignore", EventType::Ignore)
        .value("Used", EventType::Used)
        .value("ValidateCommand", EventType::ValidateCommand)
        .value("ExecuteCommand", EventType::ExecuteCommand)
        .value("DragExited", EventType::DragExited)
        .value("ContextClick", EventType::ContextClick);
    ClassBuilder<EventModifiers>(image, ns, "EventModifiers")
        .value("None", EventModifiers::None)
        .value("Shift", EventModifiers::Shift)
        .value("Control", EventModifiers::Control)
        .value("Alt", EventModifiers::Alt)
        .value("Command", EventModifiers::Command)
        .value("Numeric", EventModifiers::Numeric)
        .value("CapsLock", EventModifiers::CapsLock)
        .value("FunctionKey", EventModifiers::FunctionKey);
    ClassBuilder<FocusType>(image, ns, "FocusType")
        .value("Native", FocusType::Native)
        .value("Keyboard", FocusType::Keyboard)
        .value("NeverFocused", FocusType::NeverFocused);

    // Both constructors are registered, and scripts tell them apart by their parameters. The
    // finalizer deals with the native record behind an event once the object is collected. An
    // event held by a static field stays reachable and does not get that far, which is why
    // ReleaseIMGUIScriptStatics finalizes the shared event and the key table's events by hand.
    ClassBuilder<Event>(image, ns, "Event", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Event, m_Ptr, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(Event, s_Current, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(Event, s_SharedEvent, FieldAttr::Private)
        .constructor<&Event::Ctor>()
        .constructor<&Event::CtorForDisplay>()
        .finalizer<&Event::Finalize>()
        .TORVO_RT_METHOD(Event, get_rawType)
        .TORVO_RT_METHOD(Event, get_type)
        .TORVO_RT_METHOD(Event, set_type)
        .TORVO_RT_METHOD(Event, GetTypeForControl)
        .TORVO_RT_METHOD(Event, get_mousePosition)
        .TORVO_RT_METHOD(Event, get_mouseDelta)
        .TORVO_RT_METHOD(Event, get_modifiers)
        .TORVO_RT_METHOD(Event, set_modifiers)
        .TORVO_RT_METHOD(Event, get_clickCount)
        .TORVO_RT_METHOD(Event, get_character)
        .TORVO_RT_METHOD(Event, set_character)
        .TORVO_RT_METHOD(Event, get_commandName)
        .TORVO_RT_METHOD(Event, get_keyCode)
        .TORVO_RT_METHOD(Event, set_keyCode)
        .TORVO_RT_METHOD(Event, set_displayIndex)
        .TORVO_RT_METHOD(Event, Use)
        .TORVO_RT_METHOD(Event, get_shift)
        .TORVO_RT_METHOD(Event, get_alt)
        .TORVO_RT_METHOD(Event, get_isKey)
        .TORVO_RT_METHOD(Event, get_isMouse)
        .TORVO_RT_METHOD(Event, PopEvent, S)
        .TORVO_RT_METHOD(Event, Internal_SetNativeEvent, SI)
        .TORVO_RT_METHOD(Event, get_current, S)
        .TORVO_RT_METHOD(Event, Internal_MakeMasterEventCurrent, SI)
        .TORVO_RT_METHOD(Event, ParseKeyEvent, S)
        .TORVO_RT_METHOD(Event, Equals, V)
        .TORVO_RT_METHOD(Event, GetHashCode, V)
        .TORVO_RT_METHOD(Event, ToString, V);
    using St = GUIStyleState;
    // The background has both a getter and a setter here, while the text colour is registered with
    // a setter only, so a lookup of get_textColor on this class finds nothing.
    ClassBuilder<St>(image, ns, "GUIStyleState", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(St, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(St, m_SourceStyle, FieldAttr::Private)
        .TORVO_RT_FIELD(St, m_Background, FieldAttr::Private)
        .constructor<&St::Ctor>()
        .constructor<&St::CtorForStyle>()
        .finalizer<&St::Finalize>()
        .TORVO_RT_METHOD(St, CreateForStyle, SI)
        .TORVO_RT_METHOD(St, CreateForStyleDuringLoad, SI)
        .TORVO_RT_METHOD(St, get_background)
        .TORVO_RT_METHOD(St, set_background)
        .TORVO_RT_METHOD(St, set_textColor);
    using Sy = GUIStyle;
    // Six C++ functions share the script name Draw and are told apart by their parameters. They
    // have different C++ names because the address of an overloaded function is ambiguous as a
    // template argument of method. The clip offset accessors are registered twice, under the plain
    // and the Internal_ names, and both names reach the same functions; renaming one pair leaves
    // the other in place. A style's finalizer is also called directly by ReleaseStyle at shutdown.
    ClassBuilder<Sy>(image, ns, "GUIStyle", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Sy, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Hover, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Active, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Focused, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_OnNormal, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_OnHover, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_OnActive, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_OnFocused, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Border, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Padding, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Margin, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_Overflow, FieldAttr::Private)
        .TORVO_RT_FIELD(Sy, m_CachedFont, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(Sy, s_None, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(Sy, drawKeyboardFocus)
        .constructor<&Sy::Ctor>()
        .constructor<&Sy::CtorCopy>()
        .finalizer<&Sy::Finalize>()
        .TORVO_RT_METHOD(Sy, InternalOnAfterDeserialize, MethodAttr::Private)
        .TORVO_RT_METHOD(Sy, get_name)
        .TORVO_RT_METHOD(Sy, set_name)
        .TORVO_RT_METHOD(Sy, get_imagePosition)
        .TORVO_RT_METHOD(Sy, set_imagePosition)
        .TORVO_RT_METHOD(Sy, get_alignment)
        .TORVO_RT_METHOD(Sy, set_alignment)
        .TORVO_RT_METHOD(Sy, get_wordWrap)
        .TORVO_RT_METHOD(Sy, set_wordWrap)
        .TORVO_RT_METHOD(Sy, get_clipping)
        .TORVO_RT_METHOD(Sy, set_clipping)
        .TORVO_RT_METHOD(Sy, get_contentOffset)
        .TORVO_RT_METHOD(Sy, set_contentOffset)
        .TORVO_RT_METHOD(Sy, get_clipOffset)
        .TORVO_RT_METHOD(Sy, set_clipOffset)
        .method<&Sy::get_clipOffset>("get_Internal_clipOffset")
        .method<&Sy::set_clipOffset>("set_Internal_clipOffset")
        .TORVO_RT_METHOD(Sy, get_fixedWidth)
        .TORVO_RT_METHOD(Sy, set_fixedWidth)
        .TORVO_RT_METHOD(Sy, get_fixedHeight)
        .TORVO_RT_METHOD(Sy, set_fixedHeight)
        .TORVO_RT_METHOD(Sy, get_stretchWidth)
        .TORVO_RT_METHOD(Sy, set_stretchWidth)
        .TORVO_RT_METHOD(Sy, get_stretchHeight)
        .TORVO_RT_METHOD(Sy, set_stretchHeight)
        .TORVO_RT_METHOD(Sy, get_fontSize)
        .TORVO_RT_METHOD(Sy, set_fontSize)
        .TORVO_RT_METHOD(Sy, get_fontStyle)
        .TORVO_RT_METHOD(Sy, set_fontStyle)
        .TORVO_RT_METHOD(Sy, get_richText)
        .TORVO_RT_METHOD(Sy, set_richText)
        .TORVO_RT_METHOD(Sy, get_font)
        .TORVO_RT_METHOD(Sy, set_font)
        .TORVO_RT_METHOD(Sy, get_lineHeight)
        .TORVO_RT_METHOD(Sy, get_heightDependsOnWidth)
        .TORVO_RT_METHOD(Sy, get_normal)
        .TORVO_RT_METHOD(Sy, set_normal)
        .TORVO_RT_METHOD(Sy, get_hover)
        .TORVO_RT_METHOD(Sy, set_hover)
        .TORVO_RT_METHOD(Sy, get_active)
        .TORVO_RT_METHOD(Sy, set_active)
        .TORVO_RT_METHOD(Sy, get_focused)
        .TORVO_RT_METHOD(Sy, set_focused)
        .TORVO_RT_METHOD(Sy, get_onNormal)
        .TORVO_RT_METHOD(Sy, set_onNormal)
        .TORVO_RT_METHOD(Sy, get_onHover)
        .TORVO_RT_METHOD(Sy, set_onHover)
        .TORVO_RT_METHOD(Sy, get_onActive)
        .TORVO_RT_METHOD(Sy, set_onActive)
        .TORVO_RT_METHOD(Sy, get_onFocused)
        .TORVO_RT_METHOD(Sy, set_onFocused)
        .TORVO_RT_METHOD(Sy, get_border)
        .TORVO_RT_METHOD(Sy, set_border)
        .TORVO_RT_METHOD(Sy, get_margin)
        .TORVO_RT_METHOD(Sy, set_margin)
        .TORVO_RT_METHOD(Sy, get_padding)
        .TORVO_RT_METHOD(Sy, set_padding)
        .TORVO_RT_METHOD(Sy, get_overflow)
        .TORVO_RT_METHOD(Sy, set_overflow)
        .TORVO_RT_METHOD(Sy, get_none, S)
        .TORVO_RT_METHOD(Sy, ResetNone, SI)
        .TORVO_RT_METHOD(Sy, Draw)
        .method<&Sy::DrawText>("Draw")
        .method<&Sy::DrawImage>("Draw")
        .method<&Sy::DrawContent>("Draw")
        .method<&Sy::DrawForControl>("Draw")
        .method<&Sy::DrawForControlOn>("Draw")
        .TORVO_RT_METHOD(Sy, Internal_Draw, SI)
        .TORVO_RT_METHOD(Sy, Internal_DrawPrefixLabel, SI)
        .TORVO_RT_METHOD(Sy, DrawCursor)
        .TORVO_RT_METHOD(Sy, DrawWithTextSelection)
        .TORVO_RT_METHOD(Sy, CalcSize)
        .TORVO_RT_METHOD(Sy, CalcSizeWithConstraints)
        .TORVO_RT_METHOD(Sy, CalcHeight)
        .TORVO_RT_METHOD(Sy, CalcMinMaxWidth)
        .TORVO_RT_METHOD(Sy, CalcPaddedSize)
        .TORVO_RT_METHOD(Sy, GetCursorPixelPosition)
        .TORVO_RT_METHOD(Sy, GetCursorStringIndex)
        .TORVO_RT_METHOD(Sy, GetNumCharactersThatFitWithinWidth)
        .TORVO_RT_METHOD(Sy, SetDefaultFont, S)
        .TORVO_RT_METHOD(Sy, Internal_GetCursorFlashOffset, SI)
        .TORVO_RT_METHOD(Sy, ToString, V);
    // The static constructor is registered with the class so that the runtime can run it ahead of
    // the first use of the class's static fields. TempContentText and TempContentImage both appear
    // to scripts as TempContent, so a lookup by name alone is ambiguous and needs the parameter
    // types as well.
    ClassBuilder<GUIContent>(image, ns, "GUIContent", TypeAttr::Public)
        .TORVO_RT_FIELD(GUIContent, m_Text, FieldAttr::Private)
        .TORVO_RT_FIELD(GUIContent, m_Image, FieldAttr::Private)
        .TORVO_RT_FIELD(GUIContent, m_Tooltip, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIContent, s_Text, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIContent, s_Image, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIContent, s_TextImage, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIContent, none)
        .staticConstructor(&GUIContent::StaticCtor)
        .constructor<&GUIContent::Ctor>()
        .constructor<&GUIContent::CtorWithText>()
        .constructor<&GUIContent::CtorCopy>()
        .TORVO_RT_METHOD(GUIContent, get_text)
        .TORVO_RT_METHOD(GUIContent, set_text)
        .method<&GUIContent::TempContentText>("TempContent", S)
        .method<&GUIContent::TempContentImage>("TempContent", S)
        .TORVO_RT_METHOD(GUIContent, ClearTemporaries, S)
        .TORVO_RT_METHOD(GUIContent, MarshalToNative, SI)
        .TORVO_RT_METHOD(GUIContent, MarshalFromNative, SI);
    // Only the name, the base and the flags are registered, which is enough to throw and catch the
    // exception by type. As it derives from rt::Exception, a handler for the base type also
    // catches it and must pass it on if the exit is to reach an outer handler.
    ClassBuilder<GUIExitException, rt::Exception>(image, ns, "GUIExitException",
                                                  TypeAttr::Public | TypeAttr::Sealed);
    // Three functions answer to the script name GetControlID, each with its own parameters. The
    // class registers static members only, so its state is shared by the whole process and not
    // tied to one GUI object.
    ClassBuilder<GUIUtility>(image, ns, "GUIUtility", TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(GUIUtility, s_SkinMode, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIUtility, s_OwnerId, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUIUtility, s_MouseUsed, FieldAttr::Private)
        .TORVO_RT_METHOD(GUIUtility, BeginGUI, SI)
        .TORVO_RT_METHOD(GUIUtility, EndGUI, SI)
        .TORVO_RT_METHOD(GUIUtility, EndGUIFromException, SI)
        .TORVO_RT_METHOD(GUIUtility, RequireGUIPass, SI)
        .method<&GUIUtility::GetControlIDFocus>("GetControlID", S)
        .TORVO_RT_METHOD(GUIUtility, GetControlID, S)
        .method<&GUIUtility::GetControlIDInRect>("GetControlID", S)
        .TORVO_RT_METHOD(GUIUtility, get_hotControl, S)
        .TORVO_RT_METHOD(GUIUtility, set_hotControl, S)
        .TORVO_RT_METHOD(GUIUtility, get_keyboardControl, S)
        .TORVO_RT_METHOD(GUIUtility, set_keyboardControl, S)
        .TORVO_RT_METHOD(GUIUtility, get_systemCopyBuffer, S)
        .TORVO_RT_METHOD(GUIUtility, set_systemCopyBuffer, S)
        .TORVO_RT_METHOD(GUIUtility, set_textFieldInput, S)
        .TORVO_RT_METHOD(GUIUtility, get_pixelsPerPoint, S)
        .TORVO_RT_METHOD(GUIUtility, GetControlState, S)
        .TORVO_RT_METHOD(GUIUtility, get_DefaultSkin, S)
        .TORVO_RT_METHOD(GUIUtility, Internal_GetGUIDepth, SI)
        .TORVO_RT_METHOD(GUIUtility, Internal_ExitGUI, SI);
    using Se = GUISettings;
    // All five fields are saved, and scripts get getters but no setters for them. The attribute
    // lists are written in place here: such a temporary lives until the end of the full statement,
    // which covers the whole chain.
    ClassBuilder<Se>(image, ns, "GUISettings", TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable)
        .TORVO_RT_FIELD(Se, m_SelectWordOnDoubleClick, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_FIELD(Se, m_SelectLineOnTripleClick, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_FIELD(Se, m_CursorColor, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_FIELD(Se, m_CursorFlashSpeed, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_FIELD(Se, m_SelectionColor, FieldAttr::Private, {Attr<SerializeField>()})
        .constructor<&Se::Ctor>()
        .TORVO_RT_METHOD(Se, get_selectWordOnDoubleClick)
        .TORVO_RT_METHOD(Se, get_selectLineOnTripleClick)
        .TORVO_RT_METHOD(Se, get_cursorColor)
        .TORVO_RT_METHOD(Se, get_selectionColor)
        .TORVO_RT_METHOD(Se, get_cursorFlashSpeed)
        .TORVO_RT_METHOD(Se, Internal_GetCursorFlashSpeed, SI);
    // The script name differs from the C++ type name, so lookups by name must ask for
    // SkinChangedDelegate, not GUISkinChanged.
    RegisterDelegate<GUISkinChanged>(image, ns, "SkinChangedDelegate");
    ClassBuilder<EmptyScriptValue>(image, ns, "EmptyScriptValue", TypeAttr::Public)
        .TORVO_RT_METHOD(EmptyScriptValue, Reset)
        .TORVO_RT_METHOD(EmptyScriptValue, Apply);
    // These helpers add further classes to the same image. They belong in this function, ahead of
    // its return, so that the single setup pass made by the caller takes in their classes too.
    RegisterGUISkinClass(image);
    RegisterGUILayoutClasses(image);
    RegisterGUIAutoLayoutClass(image);
    RegisterTextEditClasses(image);
    // Every field and method registered here is static: a GUI control keeps nothing in a GUI
    // object, and what must last between calls sits in these class-wide fields or in
    // ControlStateStore. Several script names cover more than one C++ function, for example three
    // for Button and three for DoTextField, the latter bound to TextField, TextFieldSecret and
    // TextFieldMasked.
    ClassBuilder<GUI>(image, ns, "GUI", TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(GUI, currentSkin, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, stepButtonAmount, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, scrollControlId, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, hotTextFieldId, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, boxHint, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, repeatButtonHint, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, sliderHint, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, scrollAreaHint, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, troughRepeatSide, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, nextRepeatTime, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GUI, scrollAreaStack, FieldAttr::Private)
        .TORVO_RT_METHOD(GUI, Label, S)
        .method<&GUI::LabelWithStyle>("Label", S)
        .TORVO_RT_METHOD(GUI, DoLabel, SI)
        .TORVO_RT_METHOD(GUI, Box, S)
        .TORVO_RT_METHOD(GUI, Button, S)
        .method<&GUI::ButtonWithContent>("Button", S)
        .method<&GUI::ButtonWithStyle>("Button", S)
        .TORVO_RT_METHOD(GUI, DoButton, SI)
        .TORVO_RT_METHOD(GUI, RepeatButton, S)
        .TORVO_RT_METHOD(GUI, DrawTextureRegion, S)
        .method<&GUI::DrawTextureRegionBlended>("DrawTextureRegion", S)
        .TORVO_RT_METHOD(GUI, get_color, S)
        .TORVO_RT_METHOD(GUI, set_color, S)
        .TORVO_RT_METHOD(GUI, set_changed, S)
        .TORVO_RT_METHOD(GUI, get_blendMaterial, SI)
        .TORVO_RT_METHOD(GUI, get_blitMaterial, SI)
        .TORVO_RT_METHOD(GUI, get_usePageScrollbars, SI)
        .TORVO_RT_METHOD(GUI, InternalRepaintEditorWindow, SI)
        .TORVO_RT_METHOD(GUI, get_skin, S)
        .TORVO_RT_METHOD(GUI, set_skin, S)
        .TORVO_RT_METHOD(GUI, CallWindowDelegate, SI)
        .TORVO_RT_METHOD(GUI, ModalWindow, S)
        .TORVO_RT_METHOD(GUI, DoModalWindow, SI)
        .TORVO_RT_METHOD(GUI, Window, S)
        .TORVO_RT_METHOD(GUI, DoWindow, SI)
        .TORVO_RT_METHOD(GUI, DragWindow, S)
        .TORVO_RT_METHOD(GUI, BeginScrollArea, S)
        .TORVO_RT_METHOD(GUI, EndScrollArea, S)
        .method<&GUI::TextField>("DoTextField", SI)
        .method<&GUI::TextFieldSecret>("DoTextField", SI)
        .method<&GUI::TextFieldMasked>("DoTextField", SI)
        .TORVO_RT_METHOD(GUI, MaskedText, SI)
        .TORVO_RT_METHOD(GUI, Slider, S)
        .TORVO_RT_METHOD(GUI, ScrollBar, SI)
        .TORVO_RT_METHOD(GUI, ScrollBarStepButton, SI)
        .TORVO_RT_METHOD(GUI, HorizontalScrollBar, S)
        .TORVO_RT_METHOD(GUI, VerticalScrollBar, S);
    {
        // The delegate needs a named builder because it is completed by a separate Commit call.
        // The surrounding block keeps that builder from living on through the registrations below.
        ClassBuilder<GUI::WindowFunction, MulticastDelegate> function(image, ns, "WindowFunction",
                                                                      TypeAttr::Public | TypeAttr::Sealed);
        // Nesting the type places WindowFunction inside GUI, which has been registered just above,
        // so the two statements should stay in this order. Invoke is the method through which a
        // delegate is called.
        function.nestedIn<GUI>().delegateClass().TORVO_RT_METHOD(GUI::WindowFunction, Invoke, V);
        // Commit comes after the nesting, the delegate mark and Invoke are in place, so the class
        // is finished with all three.
        function.Commit();
    }
    ClassBuilder<GUITargetAttribute, rt::Attribute>(image, ns, "GUITargetAttribute", TypeAttr::Public)
        .TORVO_RT_FIELD(GUITargetAttribute, displayMask, FieldAttr::Private)
        .constructor<&GUITargetAttribute::Ctor>()
        .TORVO_RT_METHOD(GUITargetAttribute, GetGUITargetAttrValue, SI);
    // Registered without the Public flag, so it is internal to the engine image. One table holds
    // state objects of different types: ReleaseIMGUIScriptStatics walks its values as plain
    // objects and has to cast each one to find the text editors.
    ClassBuilder<ControlStateStore>(image, ns, "ControlStateStore", TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(ControlStateStore, s_States, FieldAttr::Private)
        .staticConstructor(&ControlStateStore::StaticCtor)
        .TORVO_RT_METHOD(ControlStateStore, GetOrCreate, S);
    // Like the store above, this type and SliderState are sealed and not public. Their fields take
    // the macro's default access instead of the Private flag used for most fields in this
    // function.
    ClassBuilder<ScrollAreaState>(image, ns, "ScrollAreaState", TypeAttr::Sealed)
        .TORVO_RT_FIELD(ScrollAreaState, position)
        .TORVO_RT_FIELD(ScrollAreaState, visibleRect)
        .TORVO_RT_FIELD(ScrollAreaState, viewRect)
        .TORVO_RT_FIELD(ScrollAreaState, scrollPosition)
        .TORVO_RT_FIELD(ScrollAreaState, apply)
        .constructor<&ScrollAreaState::Ctor>();
    ClassBuilder<SliderState>(image, ns, "SliderState", TypeAttr::Sealed)
        .TORVO_RT_FIELD(SliderState, dragStartPos)
        .TORVO_RT_FIELD(SliderState, dragStartValue)
        .TORVO_RT_FIELD(SliderState, isDragging)
        .constructor<&SliderState::Ctor>();
    ClassBuilder<GUIClip>(image, ns, "GUIClip", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(GUIClip, Push, S)
        .TORVO_RT_METHOD(GUIClip, Pop, S);
}

namespace
{
// The start-up callback. The order matters: the classes are declared, then the image is set up,
// and only then is the style class looked up and handed to the serialization code.
void RegisterIntoEngineImage()
{
    // The flag belongs to the process, so later calls do nothing and a call made at the same time
    // on another thread waits for the first to finish. If the body throws, the flag stays unset
    // and the next call starts again from the first step.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       rt::Image* image = rt::ImageGetOrCreate("TorvoEngine.dll");
                       RegisterIMGUIScriptClasses(image);
                       // One pass after the whole batch lets classes refer to each other whatever
                       // their order above. A class added to the image after this line is not
                       // covered by this call.
                       rt::ImageSetupAll(image);
                       // Saved styles are read and written straight into their native records.
                       FieldSerializationClasses classes = GetFieldSerializationClasses();
                       // The settings are fetched, changed in one member and stored again, so the
                       // classes that other code has put there are kept. Starting from an empty
                       // structure would wipe them.
                       classes.guiStyle = scripting_detail::C(rt::ClassOf<GUIStyle>());
                       // The variable is a local copy, and without this call the change would be
                       // lost.
                       SetFieldSerializationClasses(classes);
                   });
}
} // namespace

namespace
{
// Runs a style's finalizer at once instead of waiting for the collector, and accepts null so that
// callers can pass empty slots and unset statics directly. The object itself is not freed here, so
// callers drop their reference or stop using the style afterwards.
void ReleaseStyle(GUIStyle* style)
{
    if (style != nullptr)
        style->Finalize();
}

// The styles of a skin that class-wide fields keep to the end (the active skin, the one in force).
void ReleaseSkinStyles(GUISkin* skin)
{
    // The skin statics may never have been set, for instance if no GUI was drawn, and a null skin
    // has nothing to release.
    if (skin == nullptr)
        return;
    // GetSlot takes a run-time index, so an ordinary loop is enough here, unlike in RegisterSlots.
    // The valid indices run from 0 to kSlotCount - 1.
    for (int32_t i = 0; i < GUISkin::kSlotCount; ++i)
        ReleaseStyle(skin->GetSlot(i));
    // Custom styles lie outside the numbered slots and need their own loop. The array may be null,
    // and null entries within it are skipped by ReleaseStyle.
    if (skin->m_CustomStyles != nullptr)
        for (int32_t i = 0; i < skin->m_CustomStyles->Length(); ++i)
            ReleaseStyle(skin->m_CustomStyles->Data()[i]);
}
} // namespace

// Lets go of what the GUI classes hold through static fields. Each group follows the same order:
// release the native side while the pointer is still at hand, then clear the field so that nothing
// can reach a released object through it. The null checks allow for parts of the GUI that were
// never used.
void ReleaseIMGUIScriptStatics()
{
    // The on-screen keyboards that text fields still hold.
    if (ControlStateStore::s_States != nullptr)
    {
        // The values are copied into a list that can be walked by index. The store keeps its
        // entries; only the keyboard pointers inside them are cleared.
        rt::List<rt::Object*>* states = ControlStateStore::s_States->ValuesToList();
        // The cast gives null for state objects of other types, so those are passed over.
        for (int32_t i = 0; i < states->get_Count(); ++i)
            if (auto* editor = rt::As<TextEditState>((*states)[i]))
                if (editor->m_TouchKeyboard != nullptr)
                {
                    // Destroy has to come before the field is cleared, as the pointer is needed
                    // for the call. Once it is null, another pass over the same editor finds
                    // nothing to destroy.
                    editor->m_TouchKeyboard->Destroy();
                    editor->m_TouchKeyboard = nullptr;
                }
    }
    GUILayoutUtility::ResetStatics();
    // The text editor's key table (built on the key path only): its events' native records.
    if (TextEditState::s_KeyBindings != nullptr)
    {
        // The events are the keys of this table, not its values. They are finalized without a null
        // check, so the table must never contain a null key.
        rt::List<Event*>* keys = TextEditState::s_KeyBindings->KeysToList();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
            (*keys)[i]->Finalize();
    }
    // The table is dropped straight after its keys are released, with no lookup in between. Event
    // supplies its own Equals and GetHashCode, so a lookup would call into keys whose records are
    // gone.
    TextEditState::s_KeyBindings = nullptr;
    ReleaseSkinStyles(GUISkin::s_ActiveSkin);
    // Both fields often can name one skin, and the comparison keeps its styles from being released
    // twice. With A in both, A is released once; with A and B, each is released; with A and null,
    // the second call returns at its null check. The test must run before either field is cleared,
    // or it would compare against null.
    if (GUI::currentSkin != GUISkin::s_ActiveSkin)
        ReleaseSkinStyles(GUI::currentSkin);
    GUISkin::s_ActiveSkin = nullptr;
    GUI::currentSkin = nullptr;
    // The fallback style has a static field of its own, separate from the skins' slots, so the
    // skin passes above do not go looking for it.
    ReleaseStyle(GUISkin::s_FallbackStyle);
    GUISkin::s_FallbackStyle = nullptr;
    if (Event::s_SharedEvent != nullptr)
        Event::s_SharedEvent->Finalize();
    Event::s_SharedEvent = nullptr;
    // The current event is only dropped, not finalized. It is a reference to an event held
    // elsewhere, possibly the shared one finalized just above, and clearing it keeps later code
    // from reading a released event.
    Event::s_Current = nullptr;
    if (GUIStyle::s_None != nullptr)
        GUIStyle::s_None->Finalize();
    // Clearing the field matters as much as the finalizer call, since a pointer left here would go
    // on handing out a style whose native record has been released.
    GUIStyle::s_None = nullptr;
}

// Registers nothing by itself: it only queues the callback, and the classes exist once the runtime
// has run its start-up registrations. It must therefore be called before that point. Queuing the
// callback twice does no harm, as the once flag lets its body complete a single time.
void InstallIMGUIScriptClasses()
{
    rt::RuntimeAddStartupRegistration(&RegisterIntoEngineImage);
}
} // namespace TorvoEngine
