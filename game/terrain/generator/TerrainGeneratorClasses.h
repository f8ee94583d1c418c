// The script classes of the terrain generator, registered once into the game's image.
#pragma once

#include "platform/runtime/Runtime.h"

void RegisterTerrainGeneratorClasses(rt::Image* image);
