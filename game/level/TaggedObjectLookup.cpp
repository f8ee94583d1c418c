/*
 * Two static lookups that go from a tag to an object and on to one of its components. Nothing is
 * kept between calls, so each call asks for the tagged object again.
 */
#include "game/level/TaggedObjectLookup.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

TE::MonoBehaviour* TaggedObjectLookup::FindController()
{
    TE::GameObject* tagged = game::FindTagged(kControllerTag);
    // The base script type is requested, so the result may be any script class; a caller that
    // needs a particular one must check the type itself.
    return TE::Object::op_Implicit(tagged) ? tagged->GetComponent<TE::MonoBehaviour>() : nullptr;
}

TE::Camera* TaggedObjectLookup::FindHudCamera()
{
    TE::GameObject* tagged = game::FindTagged(kHudCameraTag);
    return TE::Object::op_Implicit(tagged) ? tagged->GetComponent<TE::Camera>() : nullptr;
}

void TaggedObjectLookup::RegisterClass(rt::Image* image)
{
    // No constructor is registered, since the class is used through its static methods and holds
    // no state.
    rt::ClassBuilder<TaggedObjectLookup>(image, game::kGameNamespace, "TaggedObjectLookup",
                                         rt::TypeAttr::Public)
        .TORVO_RT_METHOD(TaggedObjectLookup, FindController,
                                                     rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(TaggedObjectLookup, FindHudCamera,
                                                    rt::MethodAttr::Public | rt::MethodAttr::Static);
}
