/*
 * Gathers the separate registration functions behind one call and hands each the same image; a new
 * generator class needs its registration added to this list.
 */
#include "game/terrain/generator/TerrainGeneratorClasses.h"

#include "game/terrain/generator/ControlPointProfile.h"
#include "game/terrain/generator/NoiseLines.h"
#include "game/terrain/generator/TerrainParams.h"
#include "game/terrain/generator/TerrainProfileGenerator.h"

void RegisterTerrainGeneratorClasses(rt::Image* image)
{
    RegisterTerrainParamClasses(image);
    RegisterNoiseLineClasses(image);
    RegisterControlPointProfileClasses(image);
    TerrainProfileGenerator::RegisterClass(image);
}
