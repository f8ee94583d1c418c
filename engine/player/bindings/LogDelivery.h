#pragma once
#include <cstdint>
// The script log callback in the engine's log callback array (private to the bindings).

// Adds (true) or removes (false) the entry; adding twice keeps one entry.
void SetScriptLogCallbackRegistered(bool registered);
