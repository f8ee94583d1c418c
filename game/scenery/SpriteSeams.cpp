#include "game/scenery/SpriteSeams.h"

#include "game/core/GameConstants.h"
#include "game/scenery/SceneryConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace TE = TorvoEngine;
using TorvoEngine::Vector2;

namespace game::scenery
{
namespace
{
// The named method of the object's component of the named game class; a missing component raises
// NullReferenceException as the direct call would. Null when the class is not in the game.
rt::Method* ComponentMethod(TE::GameObject* object, const char* className, const char* method, int params,
                            TE::Component** component)
{
    rt::Class* klass = rt::ClassFromName(kGameNamespace, className);
    rt::Method* found = klass != nullptr ? rt::ClassGetMethodFromName(klass, method, params) : nullptr;
    if (found != nullptr)
        *component = TE::Deref(TE::Deref(object)->GetComponent(rt::ClassGetTypeObject(klass)));
    return found;
}

Vector2 SizeFromSpriteComponent(TE::GameObject* object)
{
    TE::Component* sprite = nullptr;
    rt::Method* size = ComponentMethod(object, kScreenRelativeSpriteClass, kGetWorldSize, 0, &sprite);
    rt::Object* boxed = size != nullptr ? rt::RuntimeInvoke(size, sprite, nullptr, nullptr) : nullptr;
    return boxed != nullptr ? *static_cast<Vector2*>(rt::Unbox(boxed)) : Vector2{0.0f, 0.0f};
}

void PlayOnSpriteAnimation(TE::GameObject* object, rt::String* animation)
{
    TE::Component* animator = nullptr;
    if (rt::Method* play = ComponentMethod(object, kSpriteAnimationClass, kSpriteAnimationPlay, 1, &animator))
    {
        void* args[] = {animation};
        rt::RuntimeInvoke(play, animator, args, nullptr);
    }
}

SpriteWorldSizeFn s_size = &SizeFromSpriteComponent;
PlaySpriteAnimationFn s_play = &PlayOnSpriteAnimation;
} // namespace

void SetSpriteWorldSize(SpriteWorldSizeFn fn)
{
    s_size = fn != nullptr ? fn : &SizeFromSpriteComponent;
}

Vector2 SpriteWorldSize(TE::GameObject* object)
{
    return s_size(object);
}

void SetPlaySpriteAnimation(PlaySpriteAnimationFn fn)
{
    s_play = fn != nullptr ? fn : &PlayOnSpriteAnimation;
}

void PlaySpriteAnimation(TE::GameObject* object, rt::String* animation)
{
    s_play(object, animation);
}
} // namespace game::scenery
