// The game's tag lookups and tag writes. A tag the project does not define makes the engine raise;
// the game answers "not found" for it instead (null, or an empty list; a write leaves the object's tag
// as it was) and logs the undefined tag once, so that a level without the tag plays on and a
// per-frame lookup does not fill the log.
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct GameObject;
}

namespace game
{
// The first active object with the tag; null when none has it or the tag is undefined.
TorvoEngine::GameObject* FindTagged(const char* tag);
// Every active object with the tag; an empty array when none has it or the tag is undefined.
rt::Array<TorvoEngine::GameObject*>* FindAllTagged(const char* tag);
// Gives the object the tag; false, the object's tag unchanged, when the tag is undefined.
bool SetTag(TorvoEngine::GameObject* object, const char* tag);
} // namespace game
