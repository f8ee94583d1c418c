/*
 * Registers the immediate-mode GUI's record classes with the script runtime, tying each
 * script-visible field to the C++ member that holds it.
 */
#include "engine/scripting/api/ui/IMGUIRecords.h"

#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
void RegisterIMGUIRecordClasses(rt::Image* image)
{
    using namespace rt;
    constexpr const char* ns = "TorvoEngine";
    ClassBuilder<Event>(image, ns, "Event", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &Event::m_Ptr, FieldAttr::Private);
    ClassBuilder<GUIStyleState>(image, ns, "GUIStyleState", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &GUIStyleState::m_Ptr, FieldAttr::Private);
    ClassBuilder<GUIStyle>(image, ns, "GUIStyle", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &GUIStyle::m_Ptr, FieldAttr::Private);
    // Unlike the three classes above, this one is not sealed, so script classes may derive from
    // it, and its fields hold the content itself rather than a native address.
    ClassBuilder<GUIContent>(image, ns, "GUIContent", TypeAttr::Public)
        .field("m_Text", &GUIContent::m_Text, FieldAttr::Private)
        .field("m_Image", &GUIContent::m_Image, FieldAttr::Private)
        .field("m_Tooltip", &GUIContent::m_Tooltip, FieldAttr::Private);
}
} // namespace TorvoEngine
