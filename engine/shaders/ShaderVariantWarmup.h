#pragma once
// Warming up a shader-variant collection: every listed variant is prepared and drawn once with a
// zero-sized triangle, so the driver compiles its programs before the first real frame needs them.
// The shaders and the device are reached through the interfaces below; ShaderVariantWarmupGfxDevice is
// the device interface over the engine's graphics device.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/shaders/ShaderKeywords.h"

class GfxDevice;

// Pass types above this one are never warmed up.
constexpr int32_t kMaxWarmupPassType = 12;
constexpr uint32_t kWarmupVertexCount = 3;
constexpr uint32_t kWarmupVertexStride = 60;
constexpr uint32_t kWarmupChannelMask = 159;
constexpr float kWarmupFarPlane = 100.0f;
// The device type that has no dynamic vertex buffer to ask.
constexpr int32_t kWarmupDeviceWithoutDynamicVertices = 4;

class ShaderVariantWarmupDevice
{
public:
    virtual ~ShaderVariantWarmupDevice() = default;
    virtual int32_t GetDeviceType() const = 0;
    // Room for `count` vertices of `stride` bytes in the dynamic vertex buffer, or null.
    virtual void* GetDynamicVertices(uint32_t count, uint32_t stride) = 0;
    virtual void SaveMatrices() = 0;
    virtual void RestoreMatrices() = 0;
    virtual void SetOrthoProjection(float farPlane) = 0;
    // Draws the three dynamic vertices with the static vertex format of `channelMask`.
    virtual void DrawDynamicTriangle(uint32_t channelMask) = 0;
};

// The warm-up's device over a graphics device: the vertices come from a chunk of its dynamic vertex
// buffer, the matrices are its world, view and projection, and the triangle is drawn from that chunk with
// the vertex declaration of the channel mask (float position, normal and texture coordinates, byte
// colour, float tangent). A device without a dynamic vertex buffer gives no vertices and draws nothing.
class ShaderVariantWarmupGfxDevice : public ShaderVariantWarmupDevice
{
public:
    explicit ShaderVariantWarmupGfxDevice(GfxDevice& device) : m_Device(device) {}
    int32_t GetDeviceType() const override;
    void* GetDynamicVertices(uint32_t count, uint32_t stride) override;
    void SaveMatrices() override;
    void RestoreMatrices() override;
    void SetOrthoProjection(float farPlane) override;
    void DrawDynamicTriangle(uint32_t channelMask) override;

    // The packed layout of a channel mask; answers the stride.
    static uint32_t BuildWarmupLayout(uint32_t channelMask, VertexChannelsLayout& layout);

private:
    GfxDevice& m_Device;
    DynamicVBOChunk m_Chunk;
    bool m_HasChunk = false;
    bool m_Released = false;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
    Matrix4x4f m_World{Matrix4x4f::kIdentity};
    Matrix4x4f m_View{Matrix4x4f::kIdentity};
    Matrix4x4f m_Projection{Matrix4x4f::kIdentity};
};

class ShaderVariantWarmupShader
{
public:
    virtual ~ShaderVariantWarmupShader() = default;
    virtual int32_t GetSubShaderCount() const = 0;
    virtual int32_t GetSubShaderLOD(int32_t subShader) const = 0;
    virtual int32_t GetPassCount(int32_t subShader) const = 0;
    virtual int32_t GetPassType(int32_t subShader, int32_t pass) const = 0;
    // Makes the pass current for the keywords (compiling its program when needed).
    virtual void PreparePass(int32_t subShader, int32_t pass, const ShaderKeywordSet& keywords) = 0;
};

struct ShaderVariantCollection
{
    struct Variant
    {
        int32_t passType;
        ShaderKeywordSet keywords;
    };
    struct ShaderEntry
    {
        ShaderVariantWarmupShader* shader;
        std::vector<Variant> variants;
    };

    std::vector<ShaderEntry> shaders;
    bool warmedUp = false;
};

// Warms up the collection once; `maximumLOD` bounds the sub-shaders considered.
void WarmupShaderVariantCollection(ShaderVariantCollection& collection, ShaderVariantWarmupDevice& device,
                                   int32_t maximumLOD);
