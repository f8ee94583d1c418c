#pragma once

namespace rt
{
struct Image;
}

namespace TorvoEngine
{
// Registers the value types (Vector3, Quaternion, Matrix4x4, Color, Rect) into the engine image.
void RegisterMathTypes(rt::Image* image);
} // namespace TorvoEngine
