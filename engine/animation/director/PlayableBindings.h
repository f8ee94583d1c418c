#pragma once
// The native bodies of the script playable family's calls, and the two handle checks every one of them
// makes before it touches a playable.
#include "engine/animation/director/Playable.h"

namespace TorvoEngine::Experimental::Director
{
struct Playable;
}

// The playable a script handle names. Raises the script exception for a default, null or stale handle.
::Playable* CheckPlayable(const TorvoEngine::Experimental::Director::Playable* handle);
// The playable a handle passed as an argument names; null only for a null handle when that is allowed.
::Playable* CheckPlayableArgument(const TorvoEngine::Experimental::Director::Playable* handle, bool allowNull);

void RegisterPlayableBindings();
