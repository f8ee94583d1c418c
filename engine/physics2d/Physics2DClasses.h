#pragma once
// The 2D physics classes; each has its own header.
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"
#include "engine/physics2d/PolygonCollider2D.h"

// Registers the class callbacks of every 2D physics class (before Object::InitializeAllClasses).
void RegisterPhysics2DClassCallbacks();
