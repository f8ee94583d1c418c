#pragma once
// The shader property names, block pool and small tables that terrain, grass, tree and tree-billboard
// rendering prepare at program start. Registering them, in their fixed order, is their whole effect: no
// other code reads them yet.
#include "engine/shaders/FastPropertyName.h"

#include <cstdint>

// Every name in registration order, with the number of them (for tests that check they resolved).
const FastPropertyName* TerrainTreePropertyNames(int32_t& count);
const char* const* TerrainTreePropertyNameTexts();
// Does nothing; the shader registry's start-up calls it so that the initialisers of its file are linked
// into every program.
void LinkTerrainTreePropertyNames();
