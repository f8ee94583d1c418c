#include "engine/camera/CubemapGPU.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/DeviceMatrices.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Corner directions c0..c3 of each face, in the quad's corner order.
const float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

constexpr float kFaceDepthStep = 1.0f / 65536.0f;

struct CubeProperties
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName texel{"_Texel"};
    FastPropertyName level{"_Level"};
    FastPropertyName scale{"_Scale"};
    FastPropertyName radius{"_Radius"};
    FastPropertyName texA{"_TexA"};
    FastPropertyName texB{"_TexB"};
    FastPropertyName value{"_value"};
};
const CubeProperties& Names()
{
    static const CubeProperties s_Names;
    return s_Names;
}

// One hidden material per shader name, by instance ID: made once, found again on every later use; the
// stop destroys it with the other built-in materials, and the next use makes it again.
struct CachedMaterial
{
    const char* shaderName;
    int32_t materialID = 0;
};
CachedMaterial s_Blend{"Hidden/CubeBlend"};
CachedMaterial s_Copy{"Hidden/CubeCopy"};
CachedMaterial s_Blur{"Hidden/CubeBlur"};

Material* GetCubeMaterial(CachedMaterial& cached)
{
    if (Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(cached.materialID)))
        return material;
    cached.materialID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(cached.shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateBuiltinMaterial(shader);
    cached.materialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void SetSheetTexture(ShaderPropertySheet& sheet, FastPropertyName name, const Texture& texture)
{
    sheet.SetTexture(name, texture.GetTextureID().m_ID, texture.GetDimension());
}

// The convolution's draws: the faces of the mask, each a little nearer than the one before.
class ConvolutionDraws
{
public:
    ConvolutionDraws(GfxDevice& device, Material& copy, Material& blur, uint32_t faceMask)
        : m_Device(device), m_Copy(copy), m_Blur(blur), m_FaceMask(faceMask)
    {
    }

    // Mip `sourceMip` of `source` (read at `level`) into mip `targetMip` of `target`.
    void Copy(const Texture& source, float level, RenderTexture* target, int32_t targetMip)
    {
        SetSheetTexture(m_Sheet, Names().mainTex, source);
        m_Sheet.SetFloat(Names().level, level);
        DrawFaces(m_Copy, target, targetMip);
    }
    // Mip `mip - 1` of `source` blurred over a radius of three texels of a 1/size face into mip `mip`.
    void Blur(const Texture& source, int32_t size, RenderTexture* target, int32_t mip)
    {
        SetSheetTexture(m_Sheet, Names().mainTex, source);
        m_Sheet.SetFloat(Names().texel, 1.0f / (float)size);
        m_Sheet.SetFloat(Names().scale, 1.0f);
        m_Sheet.SetFloat(Names().radius, 3.0f);
        m_Sheet.SetFloat(Names().level, (float)(mip - 1));
        DrawFaces(m_Blur, target, mip);
    }

private:
    void DrawFaces(Material& material, RenderTexture* target, int32_t mip)
    {
        const ShaderPropertySheet properties = m_Sheet;
        for (int32_t face = 0; face < 6; ++face)
        {
            if ((m_FaceMask & (1u << face)) == 0)
                continue;
            m_Sheet = properties;
            DrawCubeFace(m_Device, material, 0, m_Sheet, target, mip, face, m_Depth);
            m_Depth -= kFaceDepthStep;
        }
        m_Sheet.Clear();
    }

    GfxDevice& m_Device;
    Material& m_Copy;
    Material& m_Blur;
    uint32_t m_FaceMask;
    ShaderPropertySheet m_Sheet;
    float m_Depth = kCubeFaceFirstDepth;
};
} // namespace

const float* GetCubeFaceCorner(int32_t face, int32_t corner)
{
    return kFaceCorners[std::clamp(face, 0, 5)][std::clamp(corner, 0, 3)];
}

const float* GetCubeFaceViewRow(int32_t face, int32_t row)
{
    static const float kFaceRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    return kFaceRows[std::clamp(face, 0, 5)][std::clamp(row, 0, 2)];
}

void DrawCubeFace(GfxDevice& device, Material& material, int32_t pass, ShaderPropertySheet& properties,
                  RenderTexture* target, int32_t mip, int32_t face, float depth)
{
    RenderTexture::SetActive(target, mip, face);
    if (GetGraphicsCaps().usesHalfTexelOffset)
        LoadOrthoProjection(device, -1.0f, 100.0f);
    const Tintwork::ChannelAssignment* applied = material.SetPass(pass, GetGlobalShaderState());
    if (applied != nullptr)
        device.SetShaderPropertiesCopied(properties);
    properties.Clear();
    if (applied == nullptr)
        return;
    // Corners (0, 0), (0, 1), (1, 1), (1, 0) of the unit square take directions c0, c3, c2, c1.
    const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const int32_t corners[4] = {0, 3, 2, 1};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int32_t i = 0; i < 4; ++i)
    {
        const float* direction = kFaceCorners[face][corners[i]];
        device.ImmediateTexCoord(0, direction[0], direction[1], direction[2]);
        device.ImmediateVertex(positions[i][0], positions[i][1], depth);
    }
    device.ImmediateEnd();
}

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* target, float t)
{
    Material* material = GetCubeMaterial(s_Blend);
    if (material == nullptr || a == nullptr || b == nullptr || target == nullptr || !target->EnsureCreated())
        return material != nullptr;
    GfxDevice& device = GetGfxDevice();
    ShaderPropertySheet sheet;
    SetSheetTexture(sheet, Names().texA, *a);
    SetSheetTexture(sheet, Names().texB, *b);
    sheet.SetFloat(Names().value, std::clamp(t, 0.0f, 1.0f));
    RenderTexture::SetActive(target);
    {
        SavedDeviceMatrices saved(device);
        LoadOrthoProjection(device, -1.0f, 100.0f);
        for (int32_t mip = 0; (target->GetDataWidth() >> mip) > 0; ++mip)
            for (int32_t face = 0; face < 6; ++face)
            {
                ShaderPropertySheet properties = sheet;
                properties.SetFloat(Names().level, (float)mip);
                DrawCubeFace(device, *material, 0, properties, target, mip, face, kCubeFaceFirstDepth);
            }
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

float GetConvolutionResolveLevel(int32_t mip, int32_t size)
{
    const double r = mip / 6.0;
    const double wanted = std::pow(r, 1.9) * 2.0 * size;
    // The largest power of two not above the wanted size, from 2^0 (a size below 1 reads the first
    // level: the exponent never goes negative) to 2^8.
    int32_t k = 0;
    while (k < 8 && std::ldexp(1.0, k + 1) <= wanted)
        ++k;
    const double low = std::ldexp(1.0, k);
    const double fraction = std::clamp((wanted - low) / low, 0.0, 1.0);
    return (float)(k - 1 + fraction);
}

int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t copyFlag, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish)
{
    if (a == nullptr || b == nullptr)
        return -1;
    Material* copy = GetCubeMaterial(s_Copy);
    Material* blur = GetCubeMaterial(s_Blur);
    if (copy == nullptr || blur == nullptr || !a->EnsureCreated() || !b->EnsureCreated())
        return -1;
    a->SetFilterMode(0);
    b->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    RenderTexture::SetActive(a);
    int32_t result = 0;
    {
        SavedDeviceMatrices saved(device);
        LoadOrthoProjection(device, -1.0f, 100.0f);
        ConvolutionDraws draws(device, *copy, *blur, faceMask);
        const uint32_t first = (uint32_t)firstMip, last = (uint32_t)lastMip;
        const int32_t size = a->GetDataWidth();
        bool done = false;
        if (size >= 2)
        {
            uint32_t mip = 1;
            for (int32_t n = size / 2; n > 0; n /= 2, ++mip)
            {
                if (mip > last)
                    continue;
                if (mip < first)
                {
                    if (a != b && mip == first - 1 && (mip & 1) != 0 && (copyFlag & 1) == 0)
                        draws.Copy(*a, (float)(first - 1), b, (int32_t)(first - 1));
                }
                else if ((mip & 1) == 0)
                    draws.Blur(*b, n, a, (int32_t)mip);
                else
                    draws.Blur(*a, n, b, (int32_t)mip);
                done = n == 1;
            }
        }
        if (done && finish)
        {
            for (uint32_t mip = 0; (size >> mip) > 0; ++mip)
                if (mip < first || (mip & 1) == 0)
                    draws.Copy(*a, (float)mip, b, (int32_t)mip);
            b->SetFilterMode(2);
            int32_t mip = 1;
            for (int32_t n = size / 2; n > 0; n /= 2, ++mip)
                draws.Copy(*b, n < 2 ? 7.0f : GetConvolutionResolveLevel(mip, size), a, mip);
            result = (faceMask >> 5) & 1;
        }
        else if (a != b && size / 2 >= 1)
        {
            // The odd mips were blurred into b: they come back into a, level by level.
            for (uint32_t mip = 1; (size >> mip) > 0; mip += 2)
            {
                if (mip < first || mip > last)
                    continue;
                draws.Copy(*b, (float)mip, a, (int32_t)mip);
                if ((size >> (mip + 1)) <= 1 && (faceMask & (1u << 5)) != 0)
                    result = 1;
            }
        }
    }
    RenderTexture::SetActive(nullptr);
    if (result == 1)
        a->SetFilterMode(2);
    if (beganFrame)
        device.EndFrame();
    return result;
}
