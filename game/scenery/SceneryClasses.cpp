/*
 * Hands one runtime image to seven group registrars in a fixed order, interpolation first and the
 * showcase last; it keeps no state and does nothing else with the pointer.
 */
#include "game/scenery/SceneryClasses.h"

#include "game/scenery/BezierPath.h"
#include "game/scenery/Interpolation.h"
#include "game/scenery/Layouts.h"
#include "game/scenery/LevelBehaviours.h"
#include "game/scenery/Parallax.h"
#include "game/scenery/PathMesh.h"
#include "game/scenery/Showcase.h"

namespace game::scenery
{
void RegisterSceneryClasses(rt::Image* image)
{
    RegisterInterpolationClasses(image);
    RegisterBezierPathClasses(image);
    RegisterPathMeshClasses(image);
    RegisterParallaxClasses(image);
    RegisterLayoutClasses(image);
    RegisterLevelBehaviourClasses(image);
    RegisterShowcaseClasses(image);
}
} // namespace game::scenery
