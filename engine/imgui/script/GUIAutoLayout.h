// TorvoEngine.GUIAutoLayout: the controls that the automatic layout places, and the makers of the layout
// hints that scripts pass to them (applied in the order given).
#pragma once

#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"

namespace TorvoEngine
{
struct GUIAutoLayout : rt::Object
{
    static void Label(rt::String* text, rt::Array<GUILayoutHint*>* hints);
    static void LabelWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static bool Button(rt::String* text, rt::Array<GUILayoutHint*>* hints);
    static bool ButtonWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    // A text field placed by the layout; answers the edited text. While it has keyboard control its space
    // leaves room for the text still being composed.
    static rt::String* TextField(rt::String* text, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static rt::String* TextFieldLimited(rt::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                        rt::Array<GUILayoutHint*>* hints);
    // Fixed empty space along the current stack, and flexible empty space that takes what the others leave.
    static void Gap(float pixels);
    static void Filler();
    static void BeginRow(rt::Array<GUILayoutHint*>* hints);
    static void BeginRowWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static void EndRow();
    static void BeginColumn(rt::Array<GUILayoutHint*>* hints);
    static void BeginColumnWithStyle(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static void EndColumn();
    static Vector2 BeginScrollArea(Vector2 scrollPosition, rt::Array<GUILayoutHint*>* hints);
    static Vector2 BeginScrollAreaWithStyles(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                             bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                             GUIStyle* verticalScrollbar, GUIStyle* background,
                                             rt::Array<GUILayoutHint*>* hints);
    static void EndScrollArea();
    static void EndScrollAreaWheel(bool handleScrollWheel);

    static GUILayoutHint* WidthFixedHint(float width);
    static GUILayoutHint* HeightFixedHint(float height);
    static GUILayoutHint* WidthAtLeastHint(float width);
    static GUILayoutHint* WidthWeightHint(bool on);
    static GUILayoutHint* HeightWeightHint(bool on);
};

void RegisterGUIAutoLayoutClass(rt::Image* image);
} // namespace TorvoEngine
