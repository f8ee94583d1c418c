// The screens' modal overlay: the shared background overlay (`BackgroundOverlay`) under the name the
// screens call it by. A screen that brings content to the front (the reward machine's reveal, the bonus
// dialog) pushes a request naming the sorting layer the overlay draws on, the transform it sits at (none:
// the world origin), whether it fades, and its offset from there (the screens give the facing); popping
// removes the owner's request and the overlay goes back to the request below, or away.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

struct ScreenOverlay : rt::Object
{
    // A second push by the same owner changes nothing (its first request stays).
    static void Push(TorvoEngine::Object* owner, rt::String* sortingLayer, TorvoEngine::Transform* parent,
                     bool flag, TorvoEngine::Vector3 facing);
    // Nothing when the owner has no request.
    static void Pop(TorvoEngine::Object* owner);
    static bool Has(TorvoEngine::Object* owner);

    static void RegisterClass(rt::Image* image);
};
