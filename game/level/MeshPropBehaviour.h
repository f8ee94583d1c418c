// The base of the level's mesh props, as far as the live events' props extend it: two queries a prop
// answers for the level's completion (virtual in the script image), whether the prop takes part in the
// completion test and whether it is met; the base takes no part.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"

struct MeshPropBehaviour : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    bool get_HasCompletionTest() { return rt::Virtual<&MeshPropBehaviour::HasCompletionTestBody>(this); }
    bool IsCompletionMet() { return rt::Virtual<&MeshPropBehaviour::IsCompletionMetBody>(this); }
    bool HasCompletionTestBody() { return false; }
    bool IsCompletionMetBody() { return false; }

    static void RegisterClass(rt::Image* image);
};
