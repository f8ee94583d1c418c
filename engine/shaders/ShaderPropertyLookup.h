#pragma once
// Finding a property value by name for programs and render states: the draw's own sheet first, then a
// second sheet (the shader globals), the device's built-in values for built-in names, else a fixed
// default. Each lookup reports where it found the value as a 64-bit location code (high word: 0 first
// sheet, 1 second sheet, 2 device built-in, 3 name -1, 4 default; low word: the entry index within its
// kind, the byte offset for textures, the built-in index, or all ones).
#include <cstdint>
#include <string>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderPropertySheet.h"

class GfxDevice;

namespace Tintwork
{
enum PropertyLocation : uint32_t
{
    kLocationFirstSheet = 0,
    kLocationSecondSheet = 1,
    kLocationBuiltin = 2,
    kLocationNoName = 3,
    kLocationDefault = 4,
};
constexpr uint64_t MakeLocation(uint32_t where, uint32_t index)
{
    return ((uint64_t)where << 32) | index;
}

// A texture dimension of 6 in a request means any dimension.
constexpr int32_t kTextureDimensionAny = 6;

// Each answers the value (never null) and its array size. `device` gives the built-in values; null
// means the current device (or none when there is no device: built-ins then read as defaults).
const float* LookupFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                 FastPropertyName name, uint64_t* outLocation,
                                 int32_t* outArraySize = nullptr, GfxDevice* device = nullptr);
const float* LookupVectorProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                  FastPropertyName name, uint64_t* outLocation,
                                  int32_t* outArraySize = nullptr, GfxDevice* device = nullptr);
const float* LookupMatrixProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                  FastPropertyName name, uint64_t* outLocation,
                                  int32_t* outArraySize = nullptr, GfxDevice* device = nullptr);
const uint32_t* LookupBufferProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     FastPropertyName name, uint64_t* outLocation);
const ShaderSheetTextureValue* LookupTextureProperty(const ShaderPropertySheet* first,
                                                     const ShaderPropertySheet* second, FastPropertyName name,
                                                     int32_t dimension, uint64_t* outLocation,
                                                     GfxDevice* device = nullptr);

// The device texture ID of the default texture of a dimension (0 to 6; 6, any, gives the 2D one), which a
// texture value of ID 0 binds. The texture code installs it with its built-in textures; until then ID 0
// binds nothing.
using DefaultTextureIDLookup = uint32_t (*)(int32_t dimension);
// Answers the lookup it replaces.
DefaultTextureIDLookup SetDefaultTextureIDLookup(DefaultTextureIDLookup lookup);
uint32_t GetDefaultTextureIDForDimension(int32_t dimension);

// The binding record of a texture value on a unit with its sampler: the value's texture ID, or for ID 0
// the default texture of the value's dimension.
GfxTextureBinding MakeTextureBinding(const ShaderTextureValue& value, int32_t unit, int32_t sampler);
// The first 16 bytes of the value a declared texture property starts with: no texture, the declared
// dimension, any dimension accepted, and the name of its default texture ("white", "bump", ...; -1 for
// none).
void MakeTextureDefault(int32_t dimension, const std::string& defaultTextureName, ShaderSheetTextureValue& out);

// A float property read as a render-state value.
float ReadFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t name);
// The value source of a program's parameter stream over a draw's two sheets and the device's built-ins:
// a name found in neither sheet nor among the built-ins is left out of the stream.
class SheetValueSource : public ShaderPropertyValueSource
{
public:
    SheetValueSource(const ShaderPropertySheet* first, const ShaderPropertySheet* second, GfxDevice& device)
        : m_First(first), m_Second(second), m_Device(device)
    {
    }
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override;

private:
    const ShaderPropertySheet* m_First;
    const ShaderPropertySheet* m_Second;
    GfxDevice& m_Device;
    mutable ShaderTextureValue m_Texture{};
};
} // namespace Tintwork
