#pragma once
// The game's script classes, registered into the game's script image when the runtime starts.
namespace rt
{
struct Image;
}

namespace game
{
// Arranges the registration (call before the runtime starts).
void InstallGameScripts();
// Registers every game class into the image, from the one list (GameScripts.cpp).
void RegisterGameClasses(rt::Image* image);
} // namespace game
