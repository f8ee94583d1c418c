// Checks of engine object references that code all over the game makes. A failed check pauses the game
// in the editor (DebugHelper::Break) and lets the caller go on; in a player build only the result counts.
#pragma once

#include "game/ui/screens/ScreenUtilities.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Object;
}

struct ObjectChecks : rt::Object
{
    // True when the reference names a live engine object (a destroyed object counts as gone although the
    // reference is not null); otherwise breaks and answers false.
    static bool CheckAlive(TorvoEngine::Object* reference);
    // Breaks; the message is for the reader of the calling code and is not written anywhere.
    static void Fail(rt::String* message);
    // Breaks when the condition is false.
    static void Assert(bool condition);

    static void RegisterClass(rt::Image* image);
};
