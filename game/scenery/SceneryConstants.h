// Fixed texts of the scenery components: layer tags, object names, resource paths.
#pragma once

namespace game::scenery
{
// Tags of the parallax layer sets, nearest first.
inline constexpr const char* kParallaxTagA = "ParallaxLayerA";
inline constexpr const char* kParallaxTagB = "ParallaxLayerB";
inline constexpr const char* kParallaxTagC = "ParallaxLayerC";
inline constexpr const char* kParallaxTagD = "ParallaxLayerD";
inline constexpr const char* kParallaxTagFar = "ParallaxLayerFar";
inline constexpr const char* kParallaxTagForeground = "ParallaxLayerForeground";

// Names of the game objects that carry path meshes.
inline constexpr const char* kPathMeshObjectName = "PathMesh";
inline constexpr const char* kPathOutlineHolderName = "PathOutline";

// The animation a random-interval animation replays.
inline constexpr const char* kRandomIntervalAnimationName = "Idle";

// The showcase's camera tag and the resources folder of its saved layouts.
inline constexpr const char* kShowcaseCameraTag = "ShowcaseCamera";
inline constexpr const char* kShowcaseLayoutsPath = "Showcase/Layouts";
} // namespace game::scenery
