// Registers the classes of the props, strips and screen blocks (the activation manager, collectibles,
// panels, strips, swipers and buttons) in the game image.
#pragma once

namespace rt
{
struct Image;
}

namespace game
{
void RegisterScreenBlockClasses(rt::Image* image);
}
