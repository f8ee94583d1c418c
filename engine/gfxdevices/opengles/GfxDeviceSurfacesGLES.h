// What the device's files share about render surfaces: every surface the device allocates is a
// SurfaceRecordGLES (the engine's part, then the layer's), and the format table rows of the back
// buffer's colour and depth-stencil renderbuffers.
#pragma once

#include <cstdint>

#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"

inline constexpr int32_t kRowRGBA8 = 3;
inline constexpr int32_t kRowDepth24Stencil8 = 31;

inline SurfaceRecordGLES* SurfaceRecordOf(RenderSurface* surface)
{
    return static_cast<SurfaceRecordGLES*>(surface);
}
inline const SurfaceRecordGLES* SurfaceRecordOf(const RenderSurface* surface)
{
    return static_cast<const SurfaceRecordGLES*>(surface);
}
