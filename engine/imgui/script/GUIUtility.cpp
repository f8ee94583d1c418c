// TorvoEngine.GUIUtility (the bracket of every OnGUI pass, control IDs, hot and keyboard control, the
// clipboard) and TorvoEngine.GUIClip (the clip stack).
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/imgui/script/GUILayoutItems.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    // The skin mode must be stored before the skin is reset, since get_DefaultSkin reads it. The
    // owner ID is kept for EndGUI.
    s_SkinMode = skinMode;
    s_OwnerId = instanceID;
    // Null installs the default skin of the skin mode.
    GUI::set_skin(nullptr);
    s_MouseUsed = false;
    if (useGUILayout != 0)
    {
        // The owner's tree has to be selected before its layout begins. When useGUILayout is 0
        // both steps are left out.
        GUILayoutUtility::SelectTree(instanceID, false);
        GUILayoutUtility::BeginOwnerLayout(instanceID);
    }
    // Each pass starts with the changed flag down, so a later true comes from a control of this
    // pass.
    Call<Id::GUI_set_changed>(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        Event* current = Event::get_current();
        // Layout is worked out only on the Layout event: type 1 runs the normal one, 2 the
        // full-screen one, and other values none.
        if (current != nullptr && current->get_type() == (int32_t)EventType::Layout)
        {
            if (layoutType == 1)
                GUILayoutUtility::RunLayout();
            else if (layoutType == 2)
                GUILayoutUtility::RunLayoutFullScreen();
        }
        // The owner's tree is selected again on every event, in case the pass left another one
        // selected.
        GUILayoutUtility::SelectTree(s_OwnerId, false);
        GUIContent::ClearTemporaries();
    }
    catch (...)
    {
        // The native pass ends whatever happened; the failure goes on afterwards.
        Internal_ExitGUI();
        throw;
    }
    // Reached only when nothing was thrown, so the native pass is not ended a second time after
    // the catch block.
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(rt::Object* exception)
{
    rt::Class* wrapper = rt::ClassOf<rt::TargetInvocationException>();
    // Wrappers are peeled off one by one: a GUIExitException inside two TargetInvocationExceptions
    // is still found. A wrapper with nothing inside stops the loop and fails the test below.
    while (exception != nullptr && rt::ObjectGetClass(exception) == wrapper)
    {
        rt::Object* inner = rt::ExceptionGetInnerException(exception);
        if (inner == nullptr)
            break;
        exception = inner;
    }
    // The class must match exactly; a derived exception is not taken. On false the native pass has
    // not been ended here, and the caller still has the exception to deal with.
    if (exception == nullptr || rt::ObjectGetClass(exception) != rt::ClassOf<GUIExitException>())
        return false;
    Internal_ExitGUI();
    return true;
}

void GUIUtility::RequireGUIPass()
{
    // A depth of 0 or less means that no OnGUI pass is running.
    if (Internal_GetGUIDepth() <= 0)
        rt::RaiseArgumentException(nullptr, "%s", kGUIOutsideOnGUIMessage);
}

int32_t GUIUtility::GetControlIDFocus(int32_t focus)
{
    return GetControlID(0, focus);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    return Call<Id::GUIUtility_GetControlID>(hint, focus);
}

int32_t GUIUtility::GetControlIDInRect(int32_t hint, int32_t focus, Rect position)
{
    // The rectangle crosses as the address of this function's own copy, which is valid only during
    // the call.
    return Call<Id::GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2>(hint, focus, &position);
}

int32_t GUIUtility::get_hotControl()
{
    return Call<Id::GUIUtility_Internal_GetHotControl>();
}

void GUIUtility::set_hotControl(int32_t id)
{
    // An ID of 0 releases the hot control, as the text field does on mouse up.
    Call<Id::GUIUtility_Internal_SetHotControl>(id);
}

int32_t GUIUtility::get_keyboardControl()
{
    return Call<Id::GUIUtility_get_keyboardControl>();
}

void GUIUtility::set_keyboardControl(int32_t id)
{
    Call<Id::GUIUtility_set_keyboardControl>(id);
}

rt::String* GUIUtility::get_systemCopyBuffer()
{
    return Call<Id::GUIUtility_get_systemCopyBuffer>();
}

void GUIUtility::set_systemCopyBuffer(rt::String* text)
{
    Call<Id::GUIUtility_set_systemCopyBuffer>(text);
}

void GUIUtility::set_textFieldInput(bool value)
{
    Call<Id::GUIUtility_set_textFieldInput>(value);
}

float GUIUtility::get_pixelsPerPoint()
{
    return Call<Id::GUIUtility_Internal_GetPixelsPerPoint>();
}

GUISkin* GUIUtility::get_DefaultSkin()
{
    // The answer depends on the skin mode stored by the latest BeginGUI.
    rt::Object* skin = reinterpret_cast<rt::Object*>(Call<Id::GUIUtility_Internal_GetDefaultSkin>(s_SkinMode));
    return rt::As<GUISkin>(skin);
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    return Call<Id::GUIUtility_Internal_GetGUIDepth>();
}

void GUIUtility::Internal_ExitGUI()
{
    Call<Id::GUIUtility_Internal_ExitGUI>();
}

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    Call<Id::GUIClip_INTERNAL_CALL_Push>(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Pop()
{
    // Pushes and pops must balance, or later controls are drawn in the wrong clip.
    Call<Id::GUIClip_Pop>();
}
} // namespace TorvoEngine
