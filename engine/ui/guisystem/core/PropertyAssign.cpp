/*
 * Destroys engine objects for UI code, choosing immediate or deferred destruction by whether the
 * program runs in the editor, and registers the helper with the runtime.
 */
#include "engine/ui/guisystem/core/PropertyAssign.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem
{
void ObjectDestroyer::Destroy(TorvoEngine::Object* obj)
{
    if (TorvoEngine::Object::op_Equality(obj, nullptr))
        return;
    // The editor branch destroys before returning, so callers must not use obj after this call.
    if (TorvoEngine::Application::get_isEditor())
        TorvoEngine::Object::DestroyImmediate(obj);
    else
        TorvoEngine::Object::Destroy(obj);
}

void RegisterPropertyAssignClasses(rt::Image* image)
{
    constexpr uint32_t kStatic = rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Sealed;
    rt::ClassBuilder<ObjectDestroyer>(image, kNamespace, "ObjectDestroyer", kStatic)
        .TORVO_RT_METHOD(ObjectDestroyer, Destroy, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
} // namespace guisystem
