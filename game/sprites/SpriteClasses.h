// Registers the atlas table and the sprite classes into the game image.
#pragma once

namespace rt
{
struct Image;
}

void RegisterSpriteClasses(rt::Image* image);
