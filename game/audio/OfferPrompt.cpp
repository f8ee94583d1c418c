/*
 * Shows an offer prompt by activating its game object, and registers the class with the script
 * runtime under the name the game's scripts use.
 */
#include "game/audio/OfferPrompt.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void OfferPrompt::Ctor()
{
    m_text = rt::StringNew("");
    MonoBehaviour::Ctor();
}

void OfferPrompt::ShowBody()
{
    get_gameObject()->SetActive(true);
}

void OfferPrompt::RegisterClass(rt::Image* image)
{
    using O = OfferPrompt;
    // The slot named Show holds ShowBody; Show() itself only dispatches through that slot.
    rt::ClassBuilder<O, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "OfferPrompt",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_text, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Setup)
        .method<&O::ShowBody>("Show", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
