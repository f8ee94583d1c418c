#pragma once
// Device-layer internals shared by the device's source files.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgram;

// The texture-ID map: texture ID to native handle (open addressing, 32 buckets at first, grown at half
// load). Built by CreateGfxDevice and released by DestroyGfxDevice; inserts before that build it.
void TextureIdMapBuild();
void TextureIdMapRelease();
void TextureIdMapInsert(TextureID texture, intptr_t handle);
void TextureIdMapRemove(TextureID texture);
int32_t TextureIdMapSize();

void DeleteGpuProgram(GpuProgram* program);

// The real device when there is one, else the current device, else null.
GfxDevice* GetRealGfxDevicePtr();

// Puts the handle counters back to their start (tests).
void ResetGfxDeviceCountersForTests();
