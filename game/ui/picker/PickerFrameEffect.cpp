/*
 * Switches the renderers under an object on and off as the behaviour is enabled or disabled, and
 * registers both callbacks with the runtime.
 */
#include "game/ui/picker/PickerFrameEffect.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PickerFrameEffect::Show(bool shown)
{
    // A null array ends the loop at once, and an entry that no longer stands for a living renderer
    // is skipped.
    rt::Array<TE::Renderer*>* renderers = get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        if (TE::Renderer* renderer = (*renderers)[i]; TE::Object::op_Implicit(renderer))
            renderer->set_enabled(shown);
}

void PickerFrameEffect::RegisterClass(rt::Image* image)
{
    using E = PickerFrameEffect;
    rt::ClassBuilder<E, TE::MonoBehaviour>(image, game::kGameNamespace, "PickerFrameEffect",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, OnEnable)
        .TORVO_RT_METHOD(E, OnDisable);
}
