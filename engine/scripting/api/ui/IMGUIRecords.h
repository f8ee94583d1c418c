// The script-side objects of the immediate-mode GUI that mirror a native record: TorvoEngine.Event (an
// input event record), TorvoEngine.GUIStyle (a style record) and TorvoEngine.GUIStyleState (a style
// state). Each keeps the record's address in m_Ptr (0 when there is none) and reaches it only through
// the internal calls; the view classes built on them add their members. GUIContent carries a control's
// text, image and tooltip; the two argument records cross by address to the style's draw calls.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"

namespace TorvoEngine
{
struct Texture;

struct Event : rt::Object
{
    void* m_Ptr;
};

struct GUIStyleState : rt::Object
{
    void* m_Ptr;
};

struct GUIStyle : rt::Object
{
    void* m_Ptr;
};

struct GUIContent : rt::Object
{
    rt::String* m_Text;
    Texture* m_Image;
    rt::String* m_Tooltip;
};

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

void RegisterIMGUIRecordClasses(rt::Image* image);
} // namespace TorvoEngine
