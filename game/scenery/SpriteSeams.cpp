/*
 * Routes sprite sizes and sprite animations through two replaceable function pointers, so that
 * callers need not know the sprite components. Both pointers start at defaults that ask the
 * object's own component, and a replacement affects every later call.
 */
#include "game/scenery/SpriteSeams.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAnimation.h"

namespace TE = TorvoEngine;
using TorvoEngine::Vector2;

namespace game::scenery
{
namespace
{
// The object's sprite component answers; a missing component raises NullReferenceException.
Vector2 SizeFromSpriteComponent(TE::GameObject* object)
{
    return TE::Deref(TE::Deref(object)->GetComponent<ScreenRelativeSprite>())->GetWorldSize();
}

void PlayOnSpriteAnimation(TE::GameObject* object, rt::String* animation)
{
    TE::Deref(TE::Deref(object)->GetComponent<SpriteAnimation>())->Play(animation);
}

SpriteWorldSizeFn s_size = &SizeFromSpriteComponent;
PlaySpriteAnimationFn s_play = &PlayOnSpriteAnimation;
} // namespace

void SetSpriteWorldSize(SpriteWorldSizeFn fn)
{
    // Null restores the default, so s_size is never null and SpriteWorldSize can call it
    // unchecked.
    s_size = fn != nullptr ? fn : &SizeFromSpriteComponent;
}

Vector2 SpriteWorldSize(TE::GameObject* object)
{
    return s_size(object);
}

void SetPlaySpriteAnimation(PlaySpriteAnimationFn fn)
{
    // The same rule keeps s_play callable at all times.
    s_play = fn != nullptr ? fn : &PlayOnSpriteAnimation;
}

void PlaySpriteAnimation(TE::GameObject* object, rt::String* animation)
{
    s_play(object, animation);
}
} // namespace game::scenery
