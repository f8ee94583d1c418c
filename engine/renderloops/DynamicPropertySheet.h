#pragma once
// The property sheet of per-draw values: the draw batcher, the skybox lighting and the deferred loop
// write values into it and send them to the device before the next draw. Besides the values it keeps
// the properties written since the last send.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/shaders/ShaderPropertySheet.h"

class GfxDevice;
struct BuiltinShaderParamValues;

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct PendingProperty
    {
        uint32_t kind;
        FastPropertyName name;
        uint32_t offset; // byte offset of the value in the sheet's buffer
    };

    DynamicPropertySheet() = default;
    virtual ~DynamicPropertySheet() = default;
    virtual bool HasPendingProperties() const { return !m_PendingProperties.empty(); }

    void SetPendingVector(FastPropertyName name, const float value[4]);
    void SetPendingMatrix(FastPropertyName name, const float value[16]);
    void SetPendingTexture(FastPropertyName name, uint32_t textureID, int32_t dimension);
    // Room for `count` more pending properties, so a group of values written together grows the list once.
    void ReservePending(size_t count) { m_PendingProperties.reserve(m_PendingProperties.size() + count); }
    // Hands the written values to the device, then clears the contents (the buffers stay). Nothing
    // when no value was written since the last send.
    void SendPending(GfxDevice& device);

    dynamic_array<PendingProperty> m_PendingProperties{kMemTempAlloc};

private:
    void Record(uint32_t kind, FastPropertyName name);
};

// The record the drawing functions keep on their stack.
struct DynamicPropertySheetHolder
{
    BuiltinShaderParamValues* builtins = nullptr;
    GfxDevice* device = nullptr;
    DynamicPropertySheet sheet;
};

void CreateDynamicPropertySheet(DynamicPropertySheetHolder& holder, GfxDevice& device);
