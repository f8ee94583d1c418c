#pragma once

namespace rt
{
struct Image;
}

namespace game::scenery
{
// Registers the scenery's script classes with the game's image.
void RegisterSceneryClasses(rt::Image* image);
} // namespace game::scenery
