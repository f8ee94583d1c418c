// TorvoEngine.GUIAutoLayout: the controls placed by the automatic layout. Each asks the layout utility for
// its space (a placeholder on the Layout event, the arranged rectangle afterwards) and then runs the control
// of TorvoEngine.GUI over it; rows, columns and scroll areas open and close stacks of the layout tree.
#include "engine/imgui/script/GUIAutoLayout.h"

#include <string>

#include "engine/scripting/api/input/Input.h"

namespace TorvoEngine
{
namespace
{
constexpr int32_t kFillerWeight = 10000;

GUISkin* Skin()
{
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        rt::RaiseNullReferenceException();
    return skin;
}

rt::Array<GUILayoutHint*>* OneHint(GUILayoutHint* hint)
{
    auto* hints = rt::NewArray<GUILayoutHint*>(1);
    hints->Data()[0] = hint;
    return hints;
}

bool CurrentStackIsColumn()
{
    GUILayoutTree* tree = GUILayoutUtility::s_CurrentTree;
    if (tree == nullptr || tree->m_CurrentStack == nullptr)
        rt::RaiseNullReferenceException();
    return tree->m_CurrentStack->m_IsColumn;
}

GUILayoutStack* BeginStack(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints, bool column)
{
    GUILayoutStack* stack = GUILayoutUtility::OpenStack(style, hints, rt::ClassOf<GUILayoutStack>());
    stack->m_IsColumn = column;
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(stack->m_LayoutRect, content, style);
    return stack;
}
} // namespace

void GUIAutoLayout::Label(rt::String* text, rt::Array<GUILayoutHint*>* hints)
{
    LabelWithStyle(GUIContent::TempContentText(text), Skin()->get_labelStyle(), hints);
}

void GUIAutoLayout::LabelWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    const Rect rect = GUILayoutUtility::ReserveRectWithHints(content, style, hints);
    GUI::LabelWithStyle(rect, content, style);
}

bool GUIAutoLayout::Button(rt::String* text, rt::Array<GUILayoutHint*>* hints)
{
    return ButtonWithStyle(GUIContent::TempContentText(text), Skin()->get_buttonStyle(), hints);
}

bool GUIAutoLayout::ButtonWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    const Rect rect = GUILayoutUtility::ReserveRectWithHints(content, style, hints);
    return GUI::ButtonWithStyle(rect, content, style);
}

rt::String* GUIAutoLayout::TextField(rt::String* text, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    return TextFieldLimited(text, -1, false, style, hints);
}

rt::String* GUIAutoLayout::TextFieldLimited(rt::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                            rt::Array<GUILayoutHint*>* hints)
{
    const int32_t id = GUIUtility::GetControlIDFocus((int32_t)FocusType::Keyboard);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    GUIContent* content = GUIContent::TempContentText(text);
    if (focused)
    {
        rt::String* composition = Input::get_compositionString();
        std::u16string shown;
        if (rt::StringLength(text) > 0)
            shown.assign(rt::StringChars(text), (size_t)rt::StringLength(text));
        if (rt::StringLength(composition) > 0)
            shown.append(rt::StringChars(composition), (size_t)rt::StringLength(composition));
        content = GUIContent::TempContentText(rt::StringNewUtf16(shown.data(), (int32_t)shown.size()));
    }
    const Rect rect = GUILayoutUtility::ReserveRectWithHints(content, style, hints);
    if (focused)
        content = GUIContent::TempContentText(text);
    GUI::TextField(rect, id, content, multiline, maxLength, style);
    return content->get_text();
}

void GUIAutoLayout::Gap(float pixels)
{
    GUIUtility::RequireGUIPass();
    if (CurrentStackIsColumn())
        GUILayoutUtility::ReserveRectSized(0, pixels, GUILayoutUtility::GapStyle(), OneHint(HeightFixedHint(pixels)));
    else
        GUILayoutUtility::ReserveRectSized(pixels, 0, GUILayoutUtility::GapStyle(), OneHint(WidthFixedHint(pixels)));
}

void GUIAutoLayout::Filler()
{
    GUIUtility::RequireGUIPass();
    GUILayoutHint* hint = CurrentStackIsColumn() ? HeightWeightHint(true) : WidthWeightHint(true);
    hint->m_Value = rt::BoxValue(kFillerWeight);
    GUILayoutUtility::ReserveRectSized(0, 0, GUILayoutUtility::GapStyle(), OneHint(hint));
}

void GUIAutoLayout::BeginRow(rt::Array<GUILayoutHint*>* hints)
{
    BeginRowWithStyle(GUIContent::get_none(), GUIStyle::get_none(), hints);
}

void GUIAutoLayout::BeginRowWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    BeginStack(content, style, hints, false);
}

void GUIAutoLayout::EndRow()
{
    GUILayoutUtility::CloseStack();
}

void GUIAutoLayout::BeginColumn(rt::Array<GUILayoutHint*>* hints)
{
    BeginColumnWithStyle(GUIContent::get_none(), GUIStyle::get_none(), hints);
}

void GUIAutoLayout::BeginColumnWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    BeginStack(content, style, hints, true);
}

void GUIAutoLayout::EndColumn()
{
    GUILayoutUtility::CloseStack();
}

Vector2 GUIAutoLayout::BeginScrollArea(Vector2 scrollPosition, rt::Array<GUILayoutHint*>* hints)
{
    GUISkin* skin = Skin();
    return BeginScrollAreaWithStyles(scrollPosition, false, false, skin->get_horizontalScrollBarStyle(),
                                     skin->get_verticalScrollBarStyle(), skin->get_scrollAreaStyle(), hints);
}

Vector2 GUIAutoLayout::BeginScrollAreaWithStyles(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                                 bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                                 GUIStyle* verticalScrollbar, GUIStyle* background,
                                                 rt::Array<GUILayoutHint*>* hints)
{
    GUIUtility::RequireGUIPass();
    GUILayoutStack* opened = GUILayoutUtility::OpenStack(background, nullptr, rt::ClassOf<GUILayoutScrollStack>());
    if (rt::ObjectGetClass(opened) != rt::ClassOf<GUILayoutScrollStack>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(opened), rt::ClassOf<GUILayoutScrollStack>());
    auto* stack = static_cast<GUILayoutScrollStack*>(opened);
    Event* current = Event::get_current();
    if (current != nullptr && current->get_type() == (int32_t)EventType::Layout)
    {
        stack->m_OriginAtZero = true;
        stack->m_IsColumn = true;
        stack->m_StretchX = 1;
        stack->m_StretchY = 1;
        stack->m_BarStyleX = horizontalScrollbar;
        stack->m_BarStyleY = verticalScrollbar;
        stack->m_ShowBarY = alwaysShowVertical;
        stack->m_ShowBarX = alwaysShowHorizontal;
        if (hints != nullptr)
            stack->ApplyHints(hints);
    }
    return GUI::BeginScrollArea(stack->m_LayoutRect, scrollPosition, Rect{0, 0, stack->m_ViewWidth, stack->m_ViewHeight},
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}

void GUIAutoLayout::EndScrollArea()
{
    EndScrollAreaWheel(true);
}

void GUIAutoLayout::EndScrollAreaWheel(bool handleScrollWheel)
{
    GUILayoutUtility::CloseStack();
    GUI::EndScrollArea(handleScrollWheel);
}

GUILayoutHint* GUIAutoLayout::WidthFixedHint(float width)
{
    return GUILayoutHint::Make(GUILayoutHintKind::WidthFixed, width);
}

GUILayoutHint* GUIAutoLayout::HeightFixedHint(float height)
{
    return GUILayoutHint::Make(GUILayoutHintKind::HeightFixed, height);
}

GUILayoutHint* GUIAutoLayout::WidthAtLeastHint(float width)
{
    return GUILayoutHint::Make(GUILayoutHintKind::WidthAtLeast, width);
}

GUILayoutHint* GUIAutoLayout::WidthWeightHint(bool on)
{
    return GUILayoutHint::Make(GUILayoutHintKind::WidthWeight, on ? 1 : 0);
}

GUILayoutHint* GUIAutoLayout::HeightWeightHint(bool on)
{
    return GUILayoutHint::Make(GUILayoutHintKind::HeightWeight, on ? 1 : 0);
}

void RegisterGUIAutoLayoutClass(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using L = GUIAutoLayout;
    ClassBuilder<L>(image, "TorvoEngine", "GUIAutoLayout", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(L, Label, S)
        .method<&L::LabelWithStyle>("Label", S)
        .TORVO_RT_METHOD(L, Button, S)
        .method<&L::ButtonWithStyle>("Button", S)
        .TORVO_RT_METHOD(L, TextField, S)
        .method<&L::TextFieldLimited>("TextField", S)
        .TORVO_RT_METHOD(L, Gap, S)
        .TORVO_RT_METHOD(L, Filler, S)
        .TORVO_RT_METHOD(L, BeginRow, S)
        .method<&L::BeginRowWithStyle>("BeginRow", S)
        .TORVO_RT_METHOD(L, EndRow, S)
        .TORVO_RT_METHOD(L, BeginColumn, S)
        .method<&L::BeginColumnWithStyle>("BeginColumn", S)
        .TORVO_RT_METHOD(L, EndColumn, S)
        .TORVO_RT_METHOD(L, BeginScrollArea, S)
        .method<&L::BeginScrollAreaWithStyles>("BeginScrollArea", S)
        .TORVO_RT_METHOD(L, EndScrollArea, S)
        .method<&L::EndScrollAreaWheel>("EndScrollArea", S)
        .TORVO_RT_METHOD(L, WidthFixedHint, S)
        .TORVO_RT_METHOD(L, HeightFixedHint, S)
        .TORVO_RT_METHOD(L, WidthAtLeastHint, S)
        .TORVO_RT_METHOD(L, WidthWeightHint, S)
        .TORVO_RT_METHOD(L, HeightWeightHint, S);
}
} // namespace TorvoEngine
