#pragma once
// Finding a property value by name for programs and render states: the draw's own sheet first, then a
// second sheet (the shader globals), the device's built-in values for built-in names, else a fixed
// default. Each lookup reports where it found the value as a 64-bit location code (high word: 0 first
// sheet, 1 second sheet, 2 device built-in, 3 name -1, 4 default; low word: the entry index within its
// kind, the byte offset for textures, the built-in index, or all ones).
#include <cstdint>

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
