#pragma once
// What a Metal program's library source tells the device about its parameters. A function's constants live
// in one std140 uniform block (binding 0 for a vertex function, 16 for a fragment one), its textures at
// explicit bindings (0 to 15 vertex, 16 to 31 fragment) and its vertex inputs at explicit locations, which
// are the engine's vertex channels (0 position, 1 normal, 2 colour, 3 to 6 the UVs, 7 tangent).
//
// One draw hands the device one value stream, made from the vertex program's parameters; so a vertex
// program whose library also holds fragment functions lists their blocks and textures too (stage 2), and
// the fragment stage's constants come in the same stream.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/BuiltinShaderParams.h"

// The per-object matrices a block may hold, in the order of their offsets: model-view-projection,
// model-view, object-to-world, world-to-object, transposed model-view, inverse-transposed model-view.
constexpr int32_t kMetalBuiltinMatrixCount = kObjectMatrixSlotCount;
// The slot of a property name among them, or -1.
int32_t MetalBuiltinMatrixSlot(const std::string& name);

struct MetalLayoutValue
{
    std::string name;
    int32_t type = 0;      // 0 float, 1 32-bit integer, 2 boolean
    int32_t offset = 0;    // in the block
    int32_t arraySize = 0; // 0: not an array
    int32_t dimension = 1; // components of a vector; columns (and rows) of a matrix
    bool matrix = false;
    int32_t stride = 0; // bytes from one array element to the next
};

struct MetalLayoutBlock
{
    int32_t stage = 1; // 1 vertex, 2 fragment
    std::string name;
    int32_t size = 0; // std140 size, a multiple of 16
    std::vector<MetalLayoutValue> values;
    int32_t builtinOffsets[kMetalBuiltinMatrixCount] = {-1, -1, -1, -1, -1, -1};
};

struct MetalLayoutTexture
{
    int32_t stage = 2;
    std::string name;
    int32_t unit = 0;      // texture index of the stage (binding, less 16 for a fragment function)
    int32_t dimension = 2; // 2 2D, 3 3D, 4 cube, 5 2D array
};

struct MetalProgramLayout
{
    std::vector<MetalLayoutBlock> blocks; // at most one per stage
    std::vector<MetalLayoutTexture> textures;
    uint32_t attributeMask = 0; // vertex input locations of the vertex function
    const MetalLayoutBlock* BlockOfStage(int32_t stage) const;
};

// Reads the layout of one function's GLSL source (stage 1 or 2) into `layout`, adding to what it holds.
// False, with a reason, for a block member whose type it cannot place.
bool ReadMetalFunctionLayout(const std::string& source, int32_t stage, MetalProgramLayout& layout,
                             std::string& reason);
