// What the scenery asks of the atlas sprites: an object's sprite world size and the playing of a
// named sprite animation. By default both ask the object's sprite components; tests may install
// functions of their own.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector2.h"

namespace game::scenery
{
// 768 reference pixels are 20 world units.
using SpriteWorldSizeFn = TorvoEngine::Vector2 (*)(TorvoEngine::GameObject* object);
void SetSpriteWorldSize(SpriteWorldSizeFn fn); // null restores the default
TorvoEngine::Vector2 SpriteWorldSize(TorvoEngine::GameObject* object);

using PlaySpriteAnimationFn = void (*)(TorvoEngine::GameObject* object, rt::String* animation);
void SetPlaySpriteAnimation(PlaySpriteAnimationFn fn); // null restores the default
void PlaySpriteAnimation(TorvoEngine::GameObject* object, rt::String* animation);
} // namespace game::scenery
