/*
 * Draws each variant of a collection once with a degenerate triangle, so that its program is ready
 * early. The warm-up function fetches the vertices, saves the matrices, sets its own projection,
 * then prepares and draws variant by variant before it restores the matrices.
 * ShaderVariantWarmupGfxDevice carries this out on a real device and keeps the vertex chunk and
 * saved matrices between the calls, so it relies on that order.
 */
#include "engine/shaders/ShaderVariantWarmup.h"

#include <cstring>

#include "engine/gfx/GfxDevice.h"

namespace
{
// The first pass of `passType` in the first sub-shader within the level of detail that has one.
bool FindWarmupPass(const ShaderVariantWarmupShader& shader, int32_t passType, int32_t maximumLOD,
                    int32_t& subShader, int32_t& pass)
{
    for (int32_t s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        // Sub-shaders above the limit are passed over, and the search goes on to later ones if
        // this one lacks the pass type. The outputs are written only on success.
        if (shader.GetSubShaderLOD(s) > maximumLOD)
            continue;
        for (int32_t p = 0; p < shader.GetPassCount(s); ++p)
        {
            if (shader.GetPassType(s, p) == passType)
            {
                subShader = s;
                pass = p;
                return true;
            }
        }
    }
    return false;
}

// An entry counts only if it has both a shader and at least one variant.
bool ListsNothing(const ShaderVariantCollection& collection)
{
    for (const auto& entry : collection.shaders)
    {
        if (entry.shader != nullptr && !entry.variants.empty())
            return false;
    }
    return true;
}
} // namespace

void WarmupShaderVariantCollection(ShaderVariantCollection& collection, ShaderVariantWarmupDevice& device,
                                   int32_t maximumLOD)
{
    if (collection.warmedUp || ListsNothing(collection))
        return;

    // The device type without dynamic vertices skips the request but still goes through the loop,
    // so its passes are prepared all the same.
    if (device.GetDeviceType() != kWarmupDeviceWithoutDynamicVertices)
    {
        void* vertices = device.GetDynamicVertices(kWarmupVertexCount, kWarmupVertexStride);
        // Without vertex room nothing can be drawn; a later call tries again.
        if (vertices == nullptr)
            return;
        // Clears 3 * 60 = 180 bytes. All three positions become the origin, so the triangle covers
        // no area.
        std::memset(vertices, 0, kWarmupVertexCount * kWarmupVertexStride);
    }

    // Saving comes after the early returns and before the projection is set, so each path that
    // changes the matrices also reaches the restore.
    device.SaveMatrices();
    device.SetOrthoProjection(kWarmupFarPlane);
    for (const auto& entry : collection.shaders)
    {
        if (entry.shader == nullptr)
            continue;
        for (const auto& variant : entry.variants)
        {
            if (variant.passType > kMaxWarmupPassType)
                continue;
            int32_t subShader, pass;
            if (!FindWarmupPass(*entry.shader, variant.passType, maximumLOD, subShader, pass))
                continue;
            // The pass must be made current before the draw, which takes no shader argument of its
            // own.
            entry.shader->PreparePass(subShader, pass, variant.keywords);
            device.DrawDynamicTriangle(kWarmupChannelMask);
        }
    }
    device.RestoreMatrices();
    // Set even when some variants were skipped for want of a matching pass, so those are not tried
    // again.
    collection.warmedUp = true;
}

int32_t ShaderVariantWarmupGfxDevice::GetDeviceType() const
{
    return m_Device.GetRenderer();
}

void* ShaderVariantWarmupGfxDevice::GetDynamicVertices(uint32_t count, uint32_t stride)
{
    // Both flags are reset first, so a failed request turns later draws into no-ops instead of
    // reusing an old chunk.
    m_HasChunk = false;
    m_Released = false;
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    if (vbo == nullptr || !vbo->GetChunk(stride, count, 0, kPrimitiveTriangles, &m_Chunk))
        return nullptr;
    m_HasChunk = true;
    m_Stride = stride;
    m_Count = count;
    return m_Chunk.vertices;
}

void ShaderVariantWarmupGfxDevice::SaveMatrices()
{
    m_World = m_Device.GetWorldMatrix();
    m_View = m_Device.GetViewMatrix();
    m_Projection = m_Device.GetProjectionMatrix();
}

void ShaderVariantWarmupGfxDevice::RestoreMatrices()
{
    // The view first: setting it resets the world matrix.
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    m_Device.SetProjectionMatrix(m_Projection);
    // A warm-up ends here: its chunk belongs to this frame and is not drawn again by a later one.
    m_HasChunk = false;
}

void ShaderVariantWarmupGfxDevice::SetOrthoProjection(float farPlane)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, farPlane);
    m_Device.SetProjectionMatrix(ortho);
    m_Device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
}

// Packs the chosen channels in channel order without gaps. Mask 159 selects channels 0 to 4 and 7,
// at offsets 0, 12, 24, 28, 36 and 44; the last takes 16 bytes, which gives a stride of 60. That
// equals kWarmupVertexStride and must stay so, because the draw uses the requested stride and
// ignores this result.
uint32_t ShaderVariantWarmupGfxDevice::BuildWarmupLayout(uint32_t channelMask, VertexChannelsLayout& layout)
{
    static const struct
    {
        uint8_t format, dimension, bytes;
    } kChannels[kShaderChannelCount] = {
        {kChannelFormatFloat, 3, 12}, {kChannelFormatFloat, 3, 12}, {kChannelFormatColor, 4, 4},
        {kChannelFormatFloat, 2, 8},  {kChannelFormatFloat, 2, 8},  {kChannelFormatFloat, 2, 8},
        {kChannelFormatFloat, 2, 8},  {kChannelFormatFloat, 4, 16}};
    layout = VertexChannelsLayout();
    uint32_t offset = 0;
    for (int32_t channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        layout.channels[channel] =
            ChannelInfo{0, static_cast<uint8_t>(offset), kChannels[channel].format, kChannels[channel].dimension};
        offset += kChannels[channel].bytes;
    }
    return offset;
}

void ShaderVariantWarmupGfxDevice::DrawDynamicTriangle(uint32_t channelMask)
{
    if (!m_HasChunk)
        return;
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // One chunk serves all the variants: it is released once, after the vertices are written and
    // before the first draw, and later draws reuse it.
    if (!m_Released)
    {
        vbo->ReleaseChunk(m_Chunk, m_Count, 0);
        m_Released = true;
    }
    VertexChannelsLayout layout;
    BuildWarmupLayout(channelMask, layout);
    DynamicVBODrawParams params;
    params.topology = kPrimitiveTriangles;
    params.stride = m_Stride;
    params.vertexCount = m_Count;
    vbo->DrawChunk(m_Chunk, params, channelMask, m_Device.GetVertexDeclaration(layout), nullptr, 0);
}
