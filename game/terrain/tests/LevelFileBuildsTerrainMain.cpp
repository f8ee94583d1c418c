// The level file end to end runs over the engine start-up of TerrainTestStartup.h.
#include "game/terrain/tests/TerrainTestStartup.h"
