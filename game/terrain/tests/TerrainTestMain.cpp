// The terrain's unit tests run over the engine start-up of TerrainTestStartup.h.
#include "game/terrain/tests/TerrainTestStartup.h"
