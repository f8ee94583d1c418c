#pragma once
// The graphics layer's built-in shader parameter tables: vectors, matrices and textures, each with its
// fixed order (which fixes their indices) and the alternative names that map onto the same index.
#include <cstdint>
#include <string>

enum BuiltinShaderParamKind
{
    kBuiltinVector = 0,
    kBuiltinMatrix = 1,
    kBuiltinTexture = 2,
    kBuiltinKindCount = 3
};

// Builds the sorted name tables; called when the shader property name registry starts.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();
bool AreBuiltinShaderParamNamesInitialized();

// Index of `name` in the kind's table (canonical or alternative name), or -1.
int32_t FindBuiltinShaderParam(BuiltinShaderParamKind kind, const char* name);
// The canonical name at `index`, or null when out of range.
const char* GetBuiltinShaderParamName(BuiltinShaderParamKind kind, int32_t index);
int32_t GetBuiltinShaderParamCount(BuiltinShaderParamKind kind);

// The per-object matrices a device program may read, uploaded by the device before each draw, in this
// order: model-view-projection, model-view, object-to-world, world-to-object, transposed model-view,
// inverse-transposed model-view.
constexpr int32_t kObjectMatrixSlotCount = 6;
// The slot of a property name among them (its engine name or the program's own spelling), or -1.
int32_t ObjectMatrixSlotOfName(const std::string& name);
