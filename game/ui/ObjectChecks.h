// Checks of engine object references that code all over the game makes. A failed check pauses the game
// in the editor (DebugHelper::Break) and lets the caller go on; in a player build only the result counts.
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Object;
}

struct DebugHelper : rt::Object
{
    // Whether this is a development build of the player or the editor.
    static bool IsDebugBuild();
    // Pauses the game in the editor (the engine's debug break); nothing in a player build.
    static void Break();
};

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
