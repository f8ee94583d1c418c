#pragma once
// The texture classes are declared below the engine's modules: include engine/interfaces/TextureClasses.h.
#include "engine/interfaces/TextureClasses.h"
