// Registers the cake race's classes with the game image (the mode after the ordinary level mode).
#pragma once

namespace rt
{
struct Image;
}

void RegisterCakeRaceClasses(rt::Image* image);
