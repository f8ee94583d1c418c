#pragma once
// Native bodies of the script-side 2D physics classes (Physics2D, Rigidbody2D, the 2D colliders and
// joints), registered against the one internal-call list, and the table of 2D script classes that they
// and the contact conversion (CollisionListener2D::MakeCollision2D) use.
//
// Start-up: InstallPhysics2DBindings() before the runtime starts (it adds RegisterPhysics2DBindings to
// the runtime's registration lists and installs the bridge's IScriptPhysics2DModule).
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

// The 2D script classes the bindings and the contact conversion use ("TorvoEngine.dll").
struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision2D = nullptr;    // required
    ScriptingClassPtr contactPoint2D = nullptr; // optional
    ScriptingClassPtr raycastHit2D = nullptr;   // optional
};
// The table, created (and looked up) on first use; emptied when the runtime's class caches are dropped
// and filled again when they are filled.
Physics2DScriptingClasses& GetPhysics2DScriptingClasses();

// Registers the 20 bodies now, in the order of the script classes.
void RegisterPhysics2DBindings();
// Adds RegisterPhysics2DBindings to the runtime start and installs the script 2D physics module (once).
void InstallPhysics2DBindings();
