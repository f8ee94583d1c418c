#pragma once
// What the bodies of the script class Display ask of the platform's display manager: the system and the
// rendering size of the display a handle names. The handle is the one the display list handed to the
// script; the list the scripts start with holds one display without a handle (0), the main one. The
// platform installs its queries at start-up; without them the bodies answer the engine screen's size.
#include <cstdint>

struct ScriptDisplayQueries
{
    void (*systemSize)(void* display, int32_t* width, int32_t* height) = nullptr;
    void (*renderingSize)(void* display, int32_t* width, int32_t* height) = nullptr;
};

void SetScriptDisplayQueries(const ScriptDisplayQueries& queries);
