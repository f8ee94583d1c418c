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
template <int I> void RegisterSlots(rt::ClassBuilder<GUISkin, ScriptableObject>& builder)
{
    if constexpr (I < GUISkin::kSlotCount)
    {
        static const std::string getter = std::string("get_") + GUISkin::kSlotKeys[I];
        static const std::string setter = std::string("set_") + GUISkin::kSlotKeys[I];
        builder.template method<&GUISkin::get_slot<I>>(getter.c_str())
            .template method<&GUISkin::set_slot<I>>(setter.c_str());
        RegisterSlots<I + 1>(builder);
    }
}

void RegisterGUISkinClass(rt::Image* image)
{
    using namespace rt;
    using K = GUISkin;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    const std::initializer_list<rt::detail::AttributeDesc> saved = {Attr<SerializeField>()};
    ClassBuilder<K, ScriptableObject> builder(image, "TorvoEngine", "GUISkin", TypeAttr::Public | TypeAttr::Serializable);
    builder.field("m_Font", &K::m_Font, FieldAttr::Private, saved);
    builder.field("m_box", &K::m_box, FieldAttr::Private, saved)
        .field("m_button", &K::m_button, FieldAttr::Private, saved)
        .field("m_toggle", &K::m_toggle, FieldAttr::Private, saved)
        .field("m_label", &K::m_label, FieldAttr::Private, saved)
        .field("m_textField", &K::m_textField, FieldAttr::Private, saved)
        .field("m_textArea", &K::m_textArea, FieldAttr::Private, saved)
        .field("m_window", &K::m_window, FieldAttr::Private, saved)
        .field("m_horizontalSlider", &K::m_horizontalSlider, FieldAttr::Private, saved)
        .field("m_horizontalSliderThumb", &K::m_horizontalSliderThumb, FieldAttr::Private, saved)
        .field("m_verticalSlider", &K::m_verticalSlider, FieldAttr::Private, saved)
        .field("m_verticalSliderThumb", &K::m_verticalSliderThumb, FieldAttr::Private, saved)
        .field("m_horizontalScrollbar", &K::m_horizontalScrollbar, FieldAttr::Private, saved)
        .field("m_horizontalScrollbarThumb", &K::m_horizontalScrollbarThumb, FieldAttr::Private, saved)
        .field("m_horizontalScrollbarLeftButton", &K::m_horizontalScrollbarLeftButton, FieldAttr::Private, saved)
        .field("m_horizontalScrollbarRightButton", &K::m_horizontalScrollbarRightButton, FieldAttr::Private, saved)
        .field("m_verticalScrollbar", &K::m_verticalScrollbar, FieldAttr::Private, saved)
        .field("m_verticalScrollbarThumb", &K::m_verticalScrollbarThumb, FieldAttr::Private, saved)
        .field("m_verticalScrollbarUpButton", &K::m_verticalScrollbarUpButton, FieldAttr::Private, saved)
        .field("m_verticalScrollbarDownButton", &K::m_verticalScrollbarDownButton, FieldAttr::Private, saved)
        .field("m_ScrollView", &K::m_ScrollView, FieldAttr::Private, saved)
        .field("m_CustomStyles", &K::m_CustomStyles, FieldAttr::Private, saved)
        .field("m_Settings", &K::m_Settings, FieldAttr::Private, saved)
        .field("m_StyleMap", &K::m_StyleMap, FieldAttr::Private)
        .staticField("s_ActiveSkin", &K::s_ActiveSkin, FieldAttr::Private)
        .staticField("s_FallbackStyle", &K::s_FallbackStyle, FieldAttr::Private)
        .staticField("skinChanged", &K::skinChanged, FieldAttr::Private)
        .constructor<&K::Ctor>()
        .method<&K::OnEnable>("OnEnable", MethodAttr::Private)
        .method<&K::get_font>("get_font")
        .method<&K::set_font>("set_font")
        .method<&K::get_buttonStyle>("get_buttonStyle")
        .method<&K::get_labelStyle>("get_labelStyle")
        .method<&K::get_horizontalScrollBarStyle>("get_horizontalScrollBarStyle")
        .method<&K::get_verticalScrollBarStyle>("get_verticalScrollBarStyle")
        .method<&K::get_scrollAreaStyle>("get_scrollAreaStyle")
        .method<&K::get_customStyles>("get_customStyles")
        .method<&K::set_customStyles>("set_customStyles")
        .method<&K::get_settings>("get_settings")
        .method<&K::get_fallbackStyle>("get_fallbackStyle", S)
        .method<&K::ResetStatics>("ResetStatics", MethodAttr::Private | MethodAttr::Static)
        .method<&K::Refresh>("Refresh")
        .method<&K::RebuildStyleMap>("RebuildStyleMap", MethodAttr::Private)
        .method<&K::FindStyle>("FindStyle")
        .method<&K::GetStyleOrFallback>("GetStyleOrFallback")
        .method<&K::SetActive>("SetActive")
        .method<&K::GetEnumerator>("GetEnumerator", MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
        .implements<IEnumerable>();
    RegisterSlots<0>(builder);
}
} // namespace

void RegisterIMGUIScriptClasses(rt::Image* image)
{
    using namespace rt;
    constexpr const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t SI = MethodAttr::Private | MethodAttr::Static;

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

    ClassBuilder<Event>(image, ns, "Event", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &Event::m_Ptr, FieldAttr::Private)
        .staticField("s_Current", &Event::s_Current, FieldAttr::Private)
        .staticField("s_SharedEvent", &Event::s_SharedEvent, FieldAttr::Private)
        .constructor<&Event::Ctor>()
        .constructor<&Event::CtorForDisplay>()
        .finalizer<&Event::Finalize>()
        .method<&Event::get_rawType>("get_rawType")
        .method<&Event::get_type>("get_type")
        .method<&Event::set_type>("set_type")
        .method<&Event::GetTypeForControl>("GetTypeForControl")
        .method<&Event::get_mousePosition>("get_mousePosition")
        .method<&Event::get_mouseDelta>("get_mouseDelta")
        .method<&Event::get_modifiers>("get_modifiers")
        .method<&Event::set_modifiers>("set_modifiers")
        .method<&Event::get_clickCount>("get_clickCount")
        .method<&Event::get_character>("get_character")
        .method<&Event::set_character>("set_character")
        .method<&Event::get_commandName>("get_commandName")
        .method<&Event::get_keyCode>("get_keyCode")
        .method<&Event::set_keyCode>("set_keyCode")
        .method<&Event::set_displayIndex>("set_displayIndex")
        .method<&Event::Use>("Use")
        .method<&Event::get_shift>("get_shift")
        .method<&Event::get_alt>("get_alt")
        .method<&Event::get_isKey>("get_isKey")
        .method<&Event::get_isMouse>("get_isMouse")
        .method<&Event::PopEvent>("PopEvent", S)
        .method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", SI)
        .method<&Event::get_current>("get_current", S)
        .method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", SI)
        .method<&Event::ParseKeyEvent>("ParseKeyEvent", S)
        .method<&Event::Equals>("Equals", V)
        .method<&Event::GetHashCode>("GetHashCode", V)
        .method<&Event::ToString>("ToString", V);
    using St = GUIStyleState;
    ClassBuilder<St>(image, ns, "GUIStyleState", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &St::m_Ptr, FieldAttr::Private)
        .field("m_SourceStyle", &St::m_SourceStyle, FieldAttr::Private)
        .field("m_Background", &St::m_Background, FieldAttr::Private)
        .constructor<&St::Ctor>()
        .constructor<&St::CtorForStyle>()
        .finalizer<&St::Finalize>()
        .method<&St::CreateForStyle>("CreateForStyle", SI)
        .method<&St::CreateForStyleDuringLoad>("CreateForStyleDuringLoad", SI)
        .method<&St::get_background>("get_background")
        .method<&St::set_background>("set_background")
        .method<&St::set_textColor>("set_textColor");
    using Sy = GUIStyle;
    ClassBuilder<Sy>(image, ns, "GUIStyle", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &Sy::m_Ptr, FieldAttr::Private)
        .field("m_Normal", &Sy::m_Normal, FieldAttr::Private)
        .field("m_Hover", &Sy::m_Hover, FieldAttr::Private)
        .field("m_Active", &Sy::m_Active, FieldAttr::Private)
        .field("m_Focused", &Sy::m_Focused, FieldAttr::Private)
        .field("m_OnNormal", &Sy::m_OnNormal, FieldAttr::Private)
        .field("m_OnHover", &Sy::m_OnHover, FieldAttr::Private)
        .field("m_OnActive", &Sy::m_OnActive, FieldAttr::Private)
        .field("m_OnFocused", &Sy::m_OnFocused, FieldAttr::Private)
        .field("m_Border", &Sy::m_Border, FieldAttr::Private)
        .field("m_Padding", &Sy::m_Padding, FieldAttr::Private)
        .field("m_Margin", &Sy::m_Margin, FieldAttr::Private)
        .field("m_Overflow", &Sy::m_Overflow, FieldAttr::Private)
        .field("m_CachedFont", &Sy::m_CachedFont, FieldAttr::Private)
        .staticField("s_None", &Sy::s_None, FieldAttr::Private)
        .staticField("drawKeyboardFocus", &Sy::drawKeyboardFocus)
        .constructor<&Sy::Ctor>()
        .constructor<&Sy::CtorCopy>()
        .finalizer<&Sy::Finalize>()
        .method<&Sy::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", MethodAttr::Private)
        .method<&Sy::get_name>("get_name")
        .method<&Sy::set_name>("set_name")
        .method<&Sy::get_imagePosition>("get_imagePosition")
        .method<&Sy::set_imagePosition>("set_imagePosition")
        .method<&Sy::get_alignment>("get_alignment")
        .method<&Sy::set_alignment>("set_alignment")
        .method<&Sy::get_wordWrap>("get_wordWrap")
        .method<&Sy::set_wordWrap>("set_wordWrap")
        .method<&Sy::get_clipping>("get_clipping")
        .method<&Sy::set_clipping>("set_clipping")
        .method<&Sy::get_contentOffset>("get_contentOffset")
        .method<&Sy::set_contentOffset>("set_contentOffset")
        .method<&Sy::get_clipOffset>("get_clipOffset")
        .method<&Sy::set_clipOffset>("set_clipOffset")
        .method<&Sy::get_clipOffset>("get_Internal_clipOffset")
        .method<&Sy::set_clipOffset>("set_Internal_clipOffset")
        .method<&Sy::get_fixedWidth>("get_fixedWidth")
        .method<&Sy::set_fixedWidth>("set_fixedWidth")
        .method<&Sy::get_fixedHeight>("get_fixedHeight")
        .method<&Sy::set_fixedHeight>("set_fixedHeight")
        .method<&Sy::get_stretchWidth>("get_stretchWidth")
        .method<&Sy::set_stretchWidth>("set_stretchWidth")
        .method<&Sy::get_stretchHeight>("get_stretchHeight")
        .method<&Sy::set_stretchHeight>("set_stretchHeight")
        .method<&Sy::get_fontSize>("get_fontSize")
        .method<&Sy::set_fontSize>("set_fontSize")
        .method<&Sy::get_fontStyle>("get_fontStyle")
        .method<&Sy::set_fontStyle>("set_fontStyle")
        .method<&Sy::get_richText>("get_richText")
        .method<&Sy::set_richText>("set_richText")
        .method<&Sy::get_font>("get_font")
        .method<&Sy::set_font>("set_font")
        .method<&Sy::get_lineHeight>("get_lineHeight")
        .method<&Sy::get_heightDependsOnWidth>("get_heightDependsOnWidth")
        .method<&Sy::get_normal>("get_normal")
        .method<&Sy::set_normal>("set_normal")
        .method<&Sy::get_hover>("get_hover")
        .method<&Sy::set_hover>("set_hover")
        .method<&Sy::get_active>("get_active")
        .method<&Sy::set_active>("set_active")
        .method<&Sy::get_focused>("get_focused")
        .method<&Sy::set_focused>("set_focused")
        .method<&Sy::get_onNormal>("get_onNormal")
        .method<&Sy::set_onNormal>("set_onNormal")
        .method<&Sy::get_onHover>("get_onHover")
        .method<&Sy::set_onHover>("set_onHover")
        .method<&Sy::get_onActive>("get_onActive")
        .method<&Sy::set_onActive>("set_onActive")
        .method<&Sy::get_onFocused>("get_onFocused")
        .method<&Sy::set_onFocused>("set_onFocused")
        .method<&Sy::get_border>("get_border")
        .method<&Sy::set_border>("set_border")
        .method<&Sy::get_margin>("get_margin")
        .method<&Sy::set_margin>("set_margin")
        .method<&Sy::get_padding>("get_padding")
        .method<&Sy::set_padding>("set_padding")
        .method<&Sy::get_overflow>("get_overflow")
        .method<&Sy::set_overflow>("set_overflow")
        .method<&Sy::get_none>("get_none", S)
        .method<&Sy::ResetNone>("ResetNone", SI)
        .method<&Sy::Draw>("Draw")
        .method<&Sy::DrawText>("Draw")
        .method<&Sy::DrawImage>("Draw")
        .method<&Sy::DrawContent>("Draw")
        .method<&Sy::DrawForControl>("Draw")
        .method<&Sy::DrawForControlOn>("Draw")
        .method<&Sy::Internal_Draw>("Internal_Draw", SI)
        .method<&Sy::Internal_DrawPrefixLabel>("Internal_DrawPrefixLabel", SI)
        .method<&Sy::DrawCursor>("DrawCursor")
        .method<&Sy::DrawWithTextSelection>("DrawWithTextSelection")
        .method<&Sy::CalcSize>("CalcSize")
        .method<&Sy::CalcSizeWithConstraints>("CalcSizeWithConstraints")
        .method<&Sy::CalcHeight>("CalcHeight")
        .method<&Sy::CalcMinMaxWidth>("CalcMinMaxWidth")
        .method<&Sy::CalcPaddedSize>("CalcPaddedSize")
        .method<&Sy::GetCursorPixelPosition>("GetCursorPixelPosition")
        .method<&Sy::GetCursorStringIndex>("GetCursorStringIndex")
        .method<&Sy::GetNumCharactersThatFitWithinWidth>("GetNumCharactersThatFitWithinWidth")
        .method<&Sy::SetDefaultFont>("SetDefaultFont", S)
        .method<&Sy::Internal_GetCursorFlashOffset>("Internal_GetCursorFlashOffset", SI)
        .method<&Sy::ToString>("ToString", V);
    ClassBuilder<GUIContent>(image, ns, "GUIContent", TypeAttr::Public)
        .field("m_Text", &GUIContent::m_Text, FieldAttr::Private)
        .field("m_Image", &GUIContent::m_Image, FieldAttr::Private)
        .field("m_Tooltip", &GUIContent::m_Tooltip, FieldAttr::Private)
        .staticField("s_Text", &GUIContent::s_Text, FieldAttr::Private)
        .staticField("s_Image", &GUIContent::s_Image, FieldAttr::Private)
        .staticField("s_TextImage", &GUIContent::s_TextImage, FieldAttr::Private)
        .staticField("none", &GUIContent::none)
        .staticConstructor(&GUIContent::StaticCtor)
        .constructor<&GUIContent::Ctor>()
        .constructor<&GUIContent::CtorWithText>()
        .constructor<&GUIContent::CtorCopy>()
        .method<&GUIContent::get_text>("get_text")
        .method<&GUIContent::set_text>("set_text")
        .method<&GUIContent::TempContentText>("TempContent", S)
        .method<&GUIContent::TempContentImage>("TempContent", S)
        .method<&GUIContent::ClearTemporaries>("ClearTemporaries", S)
        .method<&GUIContent::MarshalToNative>("MarshalToNative", SI)
        .method<&GUIContent::MarshalFromNative>("MarshalFromNative", SI);
    ClassBuilder<GUIExitException, rt::Exception>(image, ns, "GUIExitException",
                                                  TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<GUIUtility>(image, ns, "GUIUtility", TypeAttr::Public)
        .staticField("s_SkinMode", &GUIUtility::s_SkinMode, FieldAttr::Private)
        .staticField("s_OwnerId", &GUIUtility::s_OwnerId, FieldAttr::Private)
        .staticField("s_MouseUsed", &GUIUtility::s_MouseUsed, FieldAttr::Private)
        .method<&GUIUtility::BeginGUI>("BeginGUI", SI)
        .method<&GUIUtility::EndGUI>("EndGUI", SI)
        .method<&GUIUtility::EndGUIFromException>("EndGUIFromException", SI)
        .method<&GUIUtility::RequireGUIPass>("RequireGUIPass", SI)
        .method<&GUIUtility::GetControlIDFocus>("GetControlID", S)
        .method<&GUIUtility::GetControlID>("GetControlID", S)
        .method<&GUIUtility::GetControlIDInRect>("GetControlID", S)
        .method<&GUIUtility::get_hotControl>("get_hotControl", S)
        .method<&GUIUtility::set_hotControl>("set_hotControl", S)
        .method<&GUIUtility::get_keyboardControl>("get_keyboardControl", S)
        .method<&GUIUtility::set_keyboardControl>("set_keyboardControl", S)
        .method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer", S)
        .method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer", S)
        .method<&GUIUtility::set_textFieldInput>("set_textFieldInput", S)
        .method<&GUIUtility::get_pixelsPerPoint>("get_pixelsPerPoint", S)
        .method<&GUIUtility::GetControlState>("GetControlState", S)
        .method<&GUIUtility::get_DefaultSkin>("get_DefaultSkin", S)
        .method<&GUIUtility::Internal_GetGUIDepth>("Internal_GetGUIDepth", SI)
        .method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", SI);
    using Se = GUISettings;
    ClassBuilder<Se>(image, ns, "GUISettings", TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable)
        .field("m_SelectWordOnDoubleClick", &Se::m_SelectWordOnDoubleClick, FieldAttr::Private, {Attr<SerializeField>()})
        .field("m_SelectLineOnTripleClick", &Se::m_SelectLineOnTripleClick, FieldAttr::Private, {Attr<SerializeField>()})
        .field("m_CursorColor", &Se::m_CursorColor, FieldAttr::Private, {Attr<SerializeField>()})
        .field("m_CursorFlashSpeed", &Se::m_CursorFlashSpeed, FieldAttr::Private, {Attr<SerializeField>()})
        .field("m_SelectionColor", &Se::m_SelectionColor, FieldAttr::Private, {Attr<SerializeField>()})
        .constructor<&Se::Ctor>()
        .method<&Se::get_selectWordOnDoubleClick>("get_selectWordOnDoubleClick")
        .method<&Se::get_selectLineOnTripleClick>("get_selectLineOnTripleClick")
        .method<&Se::get_cursorColor>("get_cursorColor")
        .method<&Se::get_selectionColor>("get_selectionColor")
        .method<&Se::get_cursorFlashSpeed>("get_cursorFlashSpeed")
        .method<&Se::Internal_GetCursorFlashSpeed>("Internal_GetCursorFlashSpeed", SI);
    RegisterDelegate<GUISkinChanged>(image, ns, "SkinChangedDelegate");
    ClassBuilder<EmptyScriptValue>(image, ns, "EmptyScriptValue", TypeAttr::Public)
        .method<&EmptyScriptValue::Reset>("Reset")
        .method<&EmptyScriptValue::Apply>("Apply");
    RegisterGUISkinClass(image);
    RegisterGUILayoutClasses(image);
    RegisterGUIAutoLayoutClass(image);
    RegisterTextEditClasses(image);
    ClassBuilder<GUI>(image, ns, "GUI", TypeAttr::Public)
        .staticField("currentSkin", &GUI::currentSkin, FieldAttr::Private)
        .staticField("stepButtonAmount", &GUI::stepButtonAmount, FieldAttr::Private)
        .staticField("scrollControlId", &GUI::scrollControlId, FieldAttr::Private)
        .staticField("hotTextFieldId", &GUI::hotTextFieldId, FieldAttr::Private)
        .staticField("boxHint", &GUI::boxHint, FieldAttr::Private)
        .staticField("repeatButtonHint", &GUI::repeatButtonHint, FieldAttr::Private)
        .staticField("sliderHint", &GUI::sliderHint, FieldAttr::Private)
        .staticField("scrollAreaHint", &GUI::scrollAreaHint, FieldAttr::Private)
        .staticField("troughRepeatSide", &GUI::troughRepeatSide, FieldAttr::Private)
        .staticField("nextRepeatTime", &GUI::nextRepeatTime, FieldAttr::Private)
        .staticField("scrollAreaStack", &GUI::scrollAreaStack, FieldAttr::Private)
        .method<&GUI::Label>("Label", S)
        .method<&GUI::LabelWithStyle>("Label", S)
        .method<&GUI::DoLabel>("DoLabel", SI)
        .method<&GUI::Box>("Box", S)
        .method<&GUI::Button>("Button", S)
        .method<&GUI::ButtonWithContent>("Button", S)
        .method<&GUI::ButtonWithStyle>("Button", S)
        .method<&GUI::DoButton>("DoButton", SI)
        .method<&GUI::RepeatButton>("RepeatButton", S)
        .method<&GUI::DrawTextureRegion>("DrawTextureRegion", S)
        .method<&GUI::DrawTextureRegionBlended>("DrawTextureRegion", S)
        .method<&GUI::get_color>("get_color", S)
        .method<&GUI::set_color>("set_color", S)
        .method<&GUI::set_changed>("set_changed", S)
        .method<&GUI::get_blendMaterial>("get_blendMaterial", SI)
        .method<&GUI::get_blitMaterial>("get_blitMaterial", SI)
        .method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", SI)
        .method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow", SI)
        .method<&GUI::get_skin>("get_skin", S)
        .method<&GUI::set_skin>("set_skin", S)
        .method<&GUI::CallWindowDelegate>("CallWindowDelegate", SI)
        .method<&GUI::ModalWindow>("ModalWindow", S)
        .method<&GUI::DoModalWindow>("DoModalWindow", SI)
        .method<&GUI::Window>("Window", S)
        .method<&GUI::DoWindow>("DoWindow", SI)
        .method<&GUI::DragWindow>("DragWindow", S)
        .method<&GUI::BeginScrollArea>("BeginScrollArea", S)
        .method<&GUI::EndScrollArea>("EndScrollArea", S)
        .method<&GUI::TextField>("DoTextField", SI)
        .method<&GUI::TextFieldSecret>("DoTextField", SI)
        .method<&GUI::TextFieldMasked>("DoTextField", SI)
        .method<&GUI::MaskedText>("MaskedText", SI)
        .method<&GUI::Slider>("Slider", S)
        .method<&GUI::ScrollBar>("ScrollBar", SI)
        .method<&GUI::ScrollBarStepButton>("ScrollBarStepButton", SI)
        .method<&GUI::HorizontalScrollBar>("HorizontalScrollBar", S)
        .method<&GUI::VerticalScrollBar>("VerticalScrollBar", S);
    {
        ClassBuilder<GUI::WindowFunction, MulticastDelegate> function(image, ns, "WindowFunction",
                                                                      TypeAttr::Public | TypeAttr::Sealed);
        function.nestedIn<GUI>().delegateClass().method<&GUI::WindowFunction::Invoke>("Invoke", V);
        function.Commit();
    }
    ClassBuilder<GUITargetAttribute, rt::Attribute>(image, ns, "GUITargetAttribute", TypeAttr::Public)
        .field("displayMask", &GUITargetAttribute::displayMask, FieldAttr::Private)
        .constructor<&GUITargetAttribute::Ctor>()
        .method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue", SI);
    ClassBuilder<ControlStateStore>(image, ns, "ControlStateStore", TypeAttr::Sealed)
        .staticField("s_States", &ControlStateStore::s_States, FieldAttr::Private)
        .staticConstructor(&ControlStateStore::StaticCtor)
        .method<&ControlStateStore::GetOrCreate>("GetOrCreate", S);
    ClassBuilder<ScrollAreaState>(image, ns, "ScrollAreaState", TypeAttr::Sealed)
        .field("position", &ScrollAreaState::position)
        .field("visibleRect", &ScrollAreaState::visibleRect)
        .field("viewRect", &ScrollAreaState::viewRect)
        .field("scrollPosition", &ScrollAreaState::scrollPosition)
        .field("apply", &ScrollAreaState::apply)
        .constructor<&ScrollAreaState::Ctor>();
    ClassBuilder<SliderState>(image, ns, "SliderState", TypeAttr::Sealed)
        .field("dragStartPos", &SliderState::dragStartPos)
        .field("dragStartValue", &SliderState::dragStartValue)
        .field("isDragging", &SliderState::isDragging)
        .constructor<&SliderState::Ctor>();
    ClassBuilder<GUIClip>(image, ns, "GUIClip", TypeAttr::Public | TypeAttr::Sealed)
        .method<&GUIClip::Push>("Push", S)
        .method<&GUIClip::Pop>("Pop", S);
}

namespace
{
void RegisterIntoEngineImage()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       rt::Image* image = rt::ImageGetOrCreate("TorvoEngine.dll");
                       RegisterIMGUIScriptClasses(image);
                       rt::ImageSetupAll(image);
                       // Saved styles are read and written straight into their native records.
                       FieldSerializationClasses classes = GetFieldSerializationClasses();
                       classes.guiStyle = scripting_detail::C(rt::ClassOf<GUIStyle>());
                       SetFieldSerializationClasses(classes);
                   });
}
} // namespace

namespace
{
void ReleaseStyle(GUIStyle* style)
{
    if (style != nullptr)
        style->Finalize();
}

// The styles of a skin that class-wide fields keep to the end (the active skin, the one in force).
void ReleaseSkinStyles(GUISkin* skin)
{
    if (skin == nullptr)
        return;
    for (int32_t i = 0; i < GUISkin::kSlotCount; ++i)
        ReleaseStyle(skin->GetSlot(i));
    if (skin->m_CustomStyles != nullptr)
        for (int32_t i = 0; i < skin->m_CustomStyles->Length(); ++i)
            ReleaseStyle(skin->m_CustomStyles->Data()[i]);
}
} // namespace

void ReleaseIMGUIScriptStatics()
{
    // The on-screen keyboards that text fields still hold.
    if (ControlStateStore::s_States != nullptr)
    {
        rt::List<rt::Object*>* states = ControlStateStore::s_States->ValuesToList();
        for (int32_t i = 0; i < states->get_Count(); ++i)
            if (auto* editor = rt::As<TextEditState>((*states)[i]))
                if (editor->m_TouchKeyboard != nullptr)
                {
                    editor->m_TouchKeyboard->Destroy();
                    editor->m_TouchKeyboard = nullptr;
                }
    }
    GUILayoutUtility::ResetStatics();
    // The text editor's key table (built on the key path only): its events' native records.
    if (TextEditState::s_KeyBindings != nullptr)
    {
        rt::List<Event*>* keys = TextEditState::s_KeyBindings->KeysToList();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
            (*keys)[i]->Finalize();
    }
    TextEditState::s_KeyBindings = nullptr;
    ReleaseSkinStyles(GUISkin::s_ActiveSkin);
    if (GUI::currentSkin != GUISkin::s_ActiveSkin)
        ReleaseSkinStyles(GUI::currentSkin);
    GUISkin::s_ActiveSkin = nullptr;
    GUI::currentSkin = nullptr;
    ReleaseStyle(GUISkin::s_FallbackStyle);
    GUISkin::s_FallbackStyle = nullptr;
    if (Event::s_SharedEvent != nullptr)
        Event::s_SharedEvent->Finalize();
    Event::s_SharedEvent = nullptr;
    Event::s_Current = nullptr;
    if (GUIStyle::s_None != nullptr)
        GUIStyle::s_None->Finalize();
    GUIStyle::s_None = nullptr;
}

void InstallIMGUIScriptClasses()
{
    rt::RuntimeAddStartupRegistration(&RegisterIntoEngineImage);
}
} // namespace TorvoEngine
