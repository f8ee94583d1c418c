#pragma once
// What the compute side of the OpenGL ES device takes from its callers: the memory-barrier kinds, the limits
// of the random-write tables and the shared counter buffer, and the records of uniform parameters, program
// descriptions and resource bindings.
#include "engine/gfx/GfxDeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Barrier kinds by index; each has its glMemoryBarrier bit (kBarrierBitsGLES).
enum BarrierKindGLES : int32_t
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray = 1,
    kBarrierUniform = 2,
    kBarrierTextureFetch = 3,
    kBarrierShaderImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierPixelBuffer = 6,
    kBarrierTextureUpdate = 7,
    kBarrierBufferUpdate = 8,
    kBarrierFramebuffer = 9,
    kBarrierTransformFeedback = 10,
    kBarrierAtomicCounter = 11,
    kBarrierShaderStorage = 12,
};
constexpr int32_t kBarrierKindCountGLES = 13;
constexpr uint32_t kBarrierBitsGLES[kBarrierKindCountGLES] = {0x1,   0x2,   0x4,   0x8,   0x20,   0x40,  0x80,
                                                              0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// The kinds a draw may need; the mask is reset to it after every flush.
constexpr uint32_t kDrawBarrierMaskGLES = 0x3C2F;
// What a dispatch may need. It includes the command bit: an indirect dispatch reads its arguments from a
// buffer an earlier dispatch may have written.
constexpr uint32_t kDispatchBarrierMaskGLES = 0x386C;
// What a draw without geometry that reads its counts from a buffer may need.
constexpr uint32_t kIndirectDrawBarrierMaskGLES = 0x3C6F;

constexpr int32_t kRandomWriteTargetsGLES = 8;
// Counters of every compute buffer share one atomic-counter buffer of 1024 bytes: 256 slots of 4 bytes.
constexpr int32_t kCounterBufferBytesGLES = 1024;
constexpr int32_t kCounterSlotsGLES = kCounterBufferBytesGLES / 4;

// Creation flags of compute buffers: bits 1 and 2 ask for a counter, bit 8 marks indirect arguments.
constexpr uint32_t kComputeBufferCounterFlagsGLES = 0x6;
constexpr uint32_t kComputeBufferIndirectArgsGLES = 0x100;

// A uniform as reflected: value type 0 float, 1 signed integer, anything else unsigned integer.
struct ComputeUniformParamGLES
{
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};

// One named binding or location of a program's resource (-1: none).
struct ComputeResourceGLES
{
    std::string name;
    int32_t binding = -1;
};

// A member of a constant-buffer layout.
struct ComputeConstantMemberGLES
{
    std::string name;
    ComputeUniformParamGLES param;
};
struct ComputeConstantLayoutGLES
{
    std::string name;
    int32_t size = 0;
    std::vector<ComputeConstantMemberGLES> members;
};
// The layouts ResolveComputeProgramResources looks blocks up in and fills.
struct ComputeConstantLayoutsGLES
{
    std::vector<ComputeConstantLayoutGLES> layouts;
};

// What ResolveComputeProgramResources writes: the thread-group size, the constant buffers (uniform blocks),
// the plain uniforms with their parameters, the storage buffers and the images.
struct ComputeProgramDescGLES
{
    int32_t threadGroupSize[3] = {0, 0, 0};
    std::vector<ComputeResourceGLES> constantBuffers;
    std::vector<ComputeResourceGLES> uniforms;
    std::vector<ComputeUniformParamGLES> uniformParams;
    std::vector<ComputeResourceGLES> buffers;
    std::vector<ComputeResourceGLES> images;
};

// A counter binding of a storage buffer: the low 32 bits the atomic-counter binding, the high 32 bits the
// byte offset in the shared counter buffer; -1 in either half: none.
inline uint64_t MakeCounterBindingGLES(int32_t binding, int32_t offset)
{
    return (uint64_t)(uint32_t)binding | ((uint64_t)(uint32_t)offset << 32);
}
constexpr uint64_t kNoCounterBindingGLES = ~0ull;
// A storage binding that binds nothing.
constexpr uint32_t kNoStorageBindingGLES = 0xFFFFFFFFu;

struct ComputeTextureBindingGLES
{
    TextureID texture;
    int32_t unit = 0;
    int32_t sampler = 0;
    uint32_t flags = 0;
};
struct ComputeBufferBindingGLES
{
    ComputeBufferID buffer;
    uint32_t binding = kNoStorageBindingGLES;
    uint64_t counterBinding = kNoCounterBindingGLES;
};
// A negative value: an image at unit (value with the sign bit cleared) for `texture`; otherwise `buffer` at
// storage binding `value`.
struct ComputeRandomWriteGLES
{
    int32_t value = 0;
    TextureID texture;
    ComputeBufferID buffer;
    uint64_t counterBinding = kNoCounterBindingGLES;
};
struct ComputeResourcesGLES
{
    const ComputeTextureBindingGLES* textures = nullptr;
    int32_t textureCount = 0;
    const ComputeBufferBindingGLES* buffers = nullptr;
    int32_t bufferCount = 0;
    const ComputeRandomWriteGLES* randomWrites = nullptr;
    int32_t randomWriteCount = 0;
};
