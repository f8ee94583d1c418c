// Fixed texts and values of the terrain and the level file: child names, shader and property names,
// resource paths, layer names, the message after component data and the log lines.
#pragma once

namespace terrain
{
inline constexpr const char* kFillChildName = "TerrainFill";
inline constexpr const char* kEdgeChildName = "TerrainEdge";
inline constexpr const char* kColliderChildName = "TerrainCollider";

inline constexpr const char* kFillShaderName = "Terrain/Fill";
inline constexpr const char* kEdgeShaderName = "Terrain/Edge";
inline constexpr const char* kDefaultFillTexturePath = "Terrain/DefaultFill";
inline constexpr const char* kDefaultEdgeTexturePath = "Terrain/DefaultEdge";

inline constexpr const char* kControlWidthProperty = "_ControlWidth";
inline constexpr const char* kInverseControlWidthProperty = "_InvControlWidth";
inline constexpr const char* kHalfTexelProperty = "_ControlHalfTexel";
inline constexpr const char* kControlTextureProperty = "_Control";
inline constexpr const char* kStyleTexturePrefix = "_StyleTex";
inline constexpr const char* kStyleParamsPrefix = "_StyleParams";

// A level object already on the ground layer keeps its collider's layer; others move it there.
inline constexpr const char* kGroundLayerName = "Ground";
inline constexpr const char* kTerrainColliderLayerName = "Terrain";
inline constexpr const char* kComponentDataAppliedMessage = "OnLevelDataApplied";

inline constexpr const char* kLogFillGaveUp = "Terrain fill is not a simple polygon; the fill is partial";
inline constexpr const char* kLogLevelFileError = "Level file damaged";
inline constexpr const char* kLogControlImageRejected = "Level file control image could not be decoded";
} // namespace terrain
