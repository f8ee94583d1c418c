#pragma once
// The OpenGL ES device's own state record: what it bound per texture unit, its fixed samplers, its current
// and default fixed-function states, and the flag word whose low bits ask for re-application after a program
// or vertex-input change.
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdint>

struct DeviceTextureUnitGLES
{
    uint32_t texture = kInvalidNameGLES;
    int32_t samplerKind = 4;
    int32_t dimension = 0;
};

enum : uint32_t
{
    // Bits 0 to 2: state that depends on the program and the vertex input.
    kDeviceStateProgramDirtyBits = 0x7,
};

struct DeviceStateGLES
{
    DeviceTextureUnitGLES units[kMaxTextureUnitsGLES];
    uint32_t activeUnit = kInvalidNameGLES;
    int32_t unitsInUse = 0;
    uint32_t fixedSamplers[4] = {};
    // Packed depth states: compare function times 256 plus the write flag.
    int32_t currentDepthState = -1;
    int32_t defaultDepthState = (4 << 8) | 1;
    BlendStateGLES defaultBlend;
    StencilStateGLES defaultStencil;
    int32_t defaultCullMode = 2;
    uint32_t flags = 0;
};

// Every unit record unknown (sampler kind 4, dimension 0), units in use 0, active unit unknown, then
// ResetDeviceState.
void ResetDeviceTextureState(FunctionTableGLES& table, DeviceStateGLES& state, uint32_t defaultFramebuffer = 0,
                             uint32_t contextVertexArray = 0);
// ResetState on the table, the depth state back to the default, default blend (all channels, one and zero,
// blending off), stencil (off, masks 255, compare always) and raster (back faces culled) states, flags cleared.
void ResetDeviceState(FunctionTableGLES& table, DeviceStateGLES& state, uint32_t defaultFramebuffer = 0,
                      uint32_t contextVertexArray = 0);

// Clears the requested buffers with the device's default write states in place (all colour channels, depth
// writes on, stencil write mask 255); the coverage bit joins the colour bit with coverage sampling.
void DeviceClear(FunctionTableGLES& table, DeviceStateGLES& state, bool color, bool depth, bool stencil,
                 const float colorValue[4], int32_t stencilValue, float depthValue);
