/*
 * Sorts each object's lights into main, per-pixel, vertex and spherical-harmonics lighting, and
 * writes the chosen lights into the device's builtin values, the pass keywords and the light
 * texture. BuildObjectLightBlock adds one block per object and appends its lights to a shared
 * array, pixel lights first and vertex lights after them; SetForwardBaseLights relies on that
 * order. SetForwardAddLight sets up one light for an additional draw, and SetVertexLights serves
 * vertex-lit objects. The setters change state that persists between draws, which is why the light
 * keywords are cleared before one is chosen.
 */
#include "engine/renderloops/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
constexpr int32_t kMaxVertexLights = 4;
constexpr int32_t kMaxVertexLitLights = 8;
constexpr float kImportanceGap = 1000.0f;

bool TakesProbeLighting(const RenderNode& node, const ForwardObjectFlags& flags)
{
    // A lightmap index below 0xFFFE means a lightmap is assigned, and such a node gets no probe
    // lighting. Otherwise interpolation needs probe tetrahedra, while an explicitly chosen probe
    // only needs probes to exist.
    const BaseRendererData& data = node.rendererData;
    if (data.m_LightmapIndex < 0xFFFE || data.m_LightmapIndexDynamic < 0xFFFE)
        return false;
    const bool usage = ((data.m_RendererFlags >> kRendererLightProbeUsageShift) & 3u) != 0;
    const bool explicitProbe = (data.m_RendererFlags & kRendererExplicitLightProbeBit) != 0;
    return (usage && flags.hasLightProbeTetrahedra) || (explicitProbe && flags.hasLightProbes);
}

// The weight of the light at list position k from the importances around it: a gap of 1000 or more
// between its neighbours keeps it at 1.
float FadeAt(const LightListEntry* list, int32_t k)
{
    // Reads both neighbours, so k must lie strictly inside the list. Importances 10, 6 and 4 give
    // a gap of 6 and a weight of 2 / 6.001, about 0.33. The weight nears 0 as the light nears the
    // one below it, so a swap of the two causes no jump. The 0.001 avoids dividing by zero when
    // all three are equal.
    const float gap = list[k - 1].importance - list[k + 1].importance;
    if (gap >= kImportanceGap)
        return 1.0f;
    return std::clamp((list[k].importance - list[k + 1].importance) / (gap + 0.001f), 0.0f, 1.0f);
}
} // namespace

// Answers false and leaves `out` untouched when the node takes no probe lighting. With an explicit
// probe, tetIndex serves as the index of the probe itself.
bool GetNodeProbeLighting(const RenderNode& node, const LightProbeContext& probes, float out[27])
{
    ForwardObjectFlags flags;
    flags.hasLightProbeTetrahedra = probes.HasTetrahedra();
    flags.hasLightProbes = probes.HasProbes();
    if (!TakesProbeLighting(node, flags))
        return false;
    SphericalHarmonicsL2 sh;
    if ((node.rendererData.m_RendererFlags & kRendererExplicitLightProbeBit) != 0)
        GetProbeCoefficients(probes, node.lightProbeWeights.tetIndex, sh);
    else
        InterpolateLightProbeCoefficients(probes, node.lightProbeWeights, sh);
    std::memcpy(out, sh.sh, sizeof(sh.sh));
    return true;
}

// Treats the light as a directional one seen from the centre of the bounds and adds it to
// block.sh, so several lights accumulate on the ambient or probe lighting already there.
void AddLightToSH(const AABB& objectBounds, const ActiveLight& light, ObjectLightBlock& block, float weight)
{
    const SharedLightData& shared = *light.m_Light;
    ColorRGBAf color = shared.m_SHColor;
    Vector3f direction;
    if (light.m_Type == kLightDirectional)
        direction = -shared.m_LocalToWorld.GetAxisZ();
    else
    {
        const Vector3f toLight = light.m_Position - objectBounds.GetCenter();
        const float squared = Dot(toLight, toLight);
        // A light almost at the centre has no usable direction; the zero vector avoids dividing by
        // nearly nothing.
        direction = squared > 1e-5f ? toLight / std::sqrt(squared) : Vector3f(0, 0, 0);
        const float r = light.m_Range;
        const Vector3f e = objectBounds.GetExtent();
        const float e2 = Dot(e, e);
        // Holding the squared distance at or above the squared extent keeps a light inside the
        // bounds from growing too bright. For a small object, range 10 and distance 10 give 1 /
        // (100 * 25 / 100 + 1) = 1/26, about 0.04.
        const float s = std::max(squared, e2);
        float attenuation = 1.0f / (s * 25.0f / (r * r) + 1.0f);
        // A range smaller than the object dims the light further: range 1 against a squared extent
        // of 4 multiplies by 0.25.
        if (r * r < e2)
            attenuation *= r * r / e2;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a);
    }
    SphericalHarmonicsL2 sh;
    std::memset(sh.sh, 0, sizeof(sh.sh));
    sh.AddDirectionalLight(direction,
                           ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a));
    for (int32_t k = 0; k < 27; ++k)
        block.sh[k] += sh.sh[k];
}

// Walks the list front to back, so earlier entries take the pixel slots first, and the fades
// expect importance to fall along it. Adds exactly one block, even when the list is empty.
void BuildObjectLightBlock(dynamic_array<ObjectLightBlock>& blocks, dynamic_array<const ActiveLight*>& lights,
                           const LightListEntry* list, int32_t count, const ActiveLights& active,
                           const RenderNode& node, bool dropOffscreen, const ForwardObjectFlags& flags)
{
    const bool probeLit = TakesProbeLighting(node, flags);
    // The list without off-screen lights when asked (not for vertex-lit objects).
    dynamic_array<LightListEntry> kept(kMemTempJobAlloc);
    // From here on, list positions such as `cut` refer to the filtered list, and FadeAt compares
    // only lights that stayed in it.
    if (!flags.vertexLit && dropOffscreen)
    {
        kept.reserve((size_t)count);
        for (int32_t j = 0; j < count; ++j)
            if (!active.lights[(size_t)list[j].lightIndex].m_IsOffscreen)
                kept.push_back(list[j]);
        list = kept.data();
        count = static_cast<int32_t>(kept.size());
    }
    ObjectLightBlock block;
    // An index and not a pointer, because the array may move as it grows for later objects.
    block.firstLight = static_cast<uint32_t>(lights.size());
    auto lightOf = [&](int32_t j) -> const ActiveLight& { return active.lights[(size_t)list[j].lightIndex]; };

    // Vertex-lit objects get up to eight lights, taken in list order, and skip the main light, the
    // fades and the probe lighting below.
    if (flags.vertexLit)
    {
        block.vertexLightCount = std::min(count, kMaxVertexLitLights);
        for (int32_t j = 0; j < block.vertexLightCount; ++j)
            lights.push_back(&lightOf(j));
        blocks.push_back(block);
        return;
    }

    if (active.m_HasMainLight && !active.lights.empty())
    {
        const ActiveLight& main = active.lights[0];
        // The layer picks one bit of the mask: layer 3 tests 1 << 3 = 8. A main light with a
        // cookie is left to the loop below, since SetForwardBaseLights binds no cookie texture.
        if ((main.m_CullingMask & (1u << (node.layer & 31))) != 0 && !main.m_HasCookie)
            block.mainLight = &main;
    }
    // This copy overwrites block.sh, so it has to come before AddLightToSH adds any lights to it.
    if (!probeLit && flags.ambientSH != nullptr)
        std::memcpy(block.sh, flags.ambientSH, sizeof(block.sh));
    else if (probeLit && flags.probes != nullptr)
        GetNodeProbeLighting(node, *flags.probes, block.sh);

    const bool lightmapped = node.rendererData.m_LightmapIndex < 0xFFFE;
    const AABB& bounds = node.rendererData.m_WorldAABB;
    // Per-pixel lights go straight into the output; the vertex lights (at most four, five for a moment
    // when the cut light is inserted) wait in a local array: no allocation per object.
    int32_t pixelCount = 0;
    const ActiveLight* vertex[kMaxVertexLights + 1];
    int32_t vertexCount = 0;
    int32_t cut = -1;
    if (!flags.onlyDirectional)
    {
        for (int32_t j = 0; j < count; ++j)
        {
            const ActiveLight& light = lightOf(j);
            const bool realtimeOnLightmap = lightmapped && light.m_EffectiveBakeMode == kLightBakeRealtime;
            if (list[j].lightIndex == 0 && active.m_HasMainLight && block.mainLight != nullptr &&
                !realtimeOnLightmap)
                continue;
            // Without a main light so far, the first suitable directional light takes that place
            // and uses up no pixel or vertex slot.
            if (block.mainLight == nullptr && light.m_Type == kLightDirectional && light.m_RenderMode != 2 &&
                !light.m_HasCookie && !realtimeOnLightmap)
            {
                block.mainLight = &light;
                continue;
            }
            const int32_t pixels = pixelCount;
            // Render mode 1 takes a pixel slot whatever the limit, mode 0 only while slots remain.
            // Both kinds are counted: with a limit of 2, one important light followed by two
            // automatic ones leaves the last to vertex lighting.
            const bool important = light.m_RenderMode == 1 && flags.hasAddPass;
            const bool automatic =
                light.m_RenderMode == 0 && pixels < flags.pixelLightCount && flags.hasAddPass;
            if (important || automatic)
            {
                lights.push_back(&light);
                ++pixelCount;
                // Remembers the automatic light that filled the last slot, which is blended
                // between pixel and vertex lighting below.
                if (automatic && pixelCount == flags.pixelLightCount)
                    cut = j;
                continue;
            }
            // On lightmapped objects, lights that got no pixel slot are dropped altogether.
            if (lightmapped)
                continue;
            // The vertex slots carry positions, so directional lights, and others once four slots
            // are taken, go into the spherical harmonics at full weight.
            if (light.m_Type == kLightDirectional || vertexCount >= kMaxVertexLights)
                AddLightToSH(bounds, light, block, 1.0f);
            else
                vertex[vertexCount++] = &light;
        }
        // FadeAt needs a neighbour on both sides, so a cut light at either end of the list leaves
        // pixelFade at the block's default.
        if (cut > 0 && cut < count - 1)
        {
            block.pixelFade = FadeAt(list, cut);
            if (!lightmapped)
            {
                const ActiveLight& cutLight = lightOf(cut);
                // A directional cut light moves the share its fade takes away into the spherical
                // harmonics: a pixelFade of 0.7 adds it with weight 0.3.
                if (cutLight.m_Type == kLightDirectional)
                    AddLightToSH(bounds, cutLight, block, 1.0f - block.pixelFade);
                else
                {
                    // Makes room in slot 0, where SetForwardBaseLights applies 1 - pixelFade. With
                    // four lights present, the last moves into the spare fifth element and falls
                    // outside the capped count.
                    for (int32_t k = vertexCount; k > 0; --k)
                        vertex[k] = vertex[k - 1];
                    vertex[0] = &cutLight;
                    vertexCount = std::min(vertexCount + 1, kMaxVertexLights);
                }
            }
        }
        if (vertexCount > 0)
        {
            block.vertexFade = 1.0f;
            // The list position of the last vertex light, when pixel and vertex lights follow one
            // another in the list. A cut light is in both counts, so one is taken off: pixel
            // lights 0 and 1 and vertex lights 1, 2 and 3 give 2 + 3 - 1 - 1 = 3.
            int32_t v = pixelCount + vertexCount - 1;
            if (cut > 0 && cut < count - 1 && !lightmapped && lightOf(cut).m_Type != kLightDirectional)
                --v;
            if (v > 0 && v < count - 1)
                block.vertexFade = FadeAt(list, v);
        }
    }
    // The pixel lights are already in the output; appending the vertex lights now completes the
    // run that starts at firstLight.
    block.pixelLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    for (int32_t k = 0; k < vertexCount; ++k)
        lights.push_back(vertex[k]);
    blocks.push_back(block);
}

void WriteBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    // A name missing from the builtin table is ignored, so callers need no check of their own.
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    if (index >= 0 && index < kBuiltinVectorCount)
        device.GetBuiltinParamValues().vectors[index] = value;
}

void WriteBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinMatrix, name);
    if (index >= 0 && index < kBuiltinMatrixCount)
        device.GetBuiltinParamValues().matrices[index] = value;
}

namespace
{
Vector4f Scaled(const ColorRGBAf& c, float f)
{
    return Vector4f(c.r * f, c.g * f, c.b * f, c.a * f);
}

int32_t Keyword(const char* name)
{
    return ShaderKeywords::GetKeywordIndex(name);
}

// Clears the five light keywords, then sets the one of the light's type and cookie.
void SetLightKeywords(ShaderKeywordSet& keywords, const ActiveLight* light)
{
    static const char* const kNames[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT",
                                         "POINT_COOKIE"};
    // The keyword set outlives the draw, so a keyword left from the previous light would select
    // the wrong shader variant.
    for (const char* name : kNames)
        if (const int32_t k = Keyword(name); k >= 0)
            keywords.Disable(k);
    if (light == nullptr)
        return;
    const char* name = nullptr;
    switch (light->m_Type)
    {
    case kLightSpot:
        name = "SPOT";
        break;
    case kLightDirectional:
        name = light->m_HasCookie ? "DIRECTIONAL_COOKIE" : "DIRECTIONAL";
        break;
    case kLightPoint:
        name = light->m_HasCookie ? "POINT_COOKIE" : "POINT";
        break;
    default:
        break;
    }
    if (name != nullptr)
        if (const int32_t k = Keyword(name); k >= 0)
            keywords.Enable(k);
}

// The light's world-to-local transform with its type's projection in front.
Matrix4x4f WorldToLight(const ActiveLight& light)
{
    const SharedLightData& shared = *light.m_Light;
    Matrix4x4f front(Matrix4x4f::kIdentity);
    if (light.m_Type == kLightPoint || light.m_Type == kLightSpot)
    {
        // Dividing by the range puts a point at full range at distance 1; a range of zero gives a
        // zero scale and no division by zero.
        const float s = light.m_Range > 0.0f ? 1.0f / light.m_Range : 0.0f;
        front.SetScale(Vector3f(s, s, s));
        if (light.m_Type == kLightSpot)
        {
            Matrix4x4f projection(Matrix4x4f::kIdentity);
            // Sets w to 2 * z / cotangent, with z already scaled by the range, so dividing by w
            // follows the widening cone. A cotangent of 2 and a z of 0.5 give w = 0.5.
            projection.Get(3, 2) = 2.0f / shared.m_SpotCotangent;
            projection.Get(3, 3) = 0.0f;
            projection.Multiply(front);
            front = projection;
        }
    }
    else if (light.m_Type == kLightDirectional && light.m_HasCookie)
    {
        // Maps the cookie's area to 0..1: with a size of 10, light-space x from -5 to 5 becomes
        // -0.5 to 0.5, and the translation of 0.5 shifts it to 0 to 1.
        const float s = shared.m_CookieSize > 0.0f ? 1.0f / shared.m_CookieSize : 0.0f;
        front.SetScale(Vector3f(s, s, 0.0f));
        front.m_Data[12] = 0.5f;
        front.m_Data[13] = 0.5f;
    }
    front.Multiply(shared.m_WorldToLocal);
    return front;
}
} // namespace

void SetForwardBaseLights(const ObjectLightBlock& block, const ActiveLight* const* blockLights,
                          GlobalShaderState& passState, GfxDevice& device)
{
    // Skips the block's pixel lights; `blockLights` must therefore point at the block's own first
    // light.
    const ActiveLight* const* vertex = blockLights + block.pixelLightCount;
    const int32_t vertexCount = std::min(block.vertexLightCount, kMaxVertexLights);
    // Each array holds one component of all four lights, matching the layout of the vectors
    // written below.
    float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
    static const char* const kColors[] = {"torvo_LightColor0", "torvo_LightColor1", "torvo_LightColor2",
                                          "torvo_LightColor3"};
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector4f color(0, 0, 0, 0);
        if (i < vertexCount)
        {
            const ActiveLight& light = *vertex[i];
            x[i] = light.m_Position.x;
            y[i] = light.m_Position.y;
            z[i] = light.m_Position.z;
            // The same falloff factor as in AddLightToSH: a range of 10 gives 25 / 100 = 0.25.
            atten[i] = light.m_Range > 0.0f ? 25.0f / (light.m_Range * light.m_Range) : 1.0f;
            float factor = 1.0f;
            // A pixelFade of 0.7 gives slot 0 a factor of 0.3. This test comes first, so it also
            // wins over vertexFade when there is just one vertex light.
            if (i == 0 && block.pixelFade < 1.0f)
                factor = 1.0f - block.pixelFade;
            else if (i == vertexCount - 1)
                factor = block.vertexFade;
            color = Scaled(light.m_Light->m_FinalColor, factor);
        }
        WriteBuiltinVector(device, kColors[i], color);
    }
    WriteBuiltinVector(device, "torvo_4LightPosX0", Vector4f(x[0], x[1], x[2], x[3]));
    WriteBuiltinVector(device, "torvo_4LightPosY0", Vector4f(y[0], y[1], y[2], y[3]));
    WriteBuiltinVector(device, "torvo_4LightPosZ0", Vector4f(z[0], z[1], z[2], z[3]));
    WriteBuiltinVector(device, "torvo_4LightAtten0", Vector4f(atten[0], atten[1], atten[2], atten[3]));
    if (const int32_t k = Keyword("VERTEXLIGHT_ON"); k >= 0)
    {
        if (vertexCount > 0)
            passState.keywords.Enable(k);
        else
            passState.keywords.Disable(k);
    }
    const ActiveLight* main = block.mainLight;
    SetLightKeywords(passState.keywords, main);
    // The colour is zeroed because the builtin values persist, and the previous object's main
    // light would otherwise still shine on this one.
    if (main == nullptr)
    {
        WriteBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(0, 0, 0, 0));
        WriteBuiltinVector(device, "_LightColor0", Vector4f(0, 0, 0, 0));
        return;
    }
    const Vector3f toLight = -main->m_Light->m_LocalToWorld.GetAxisZ();
    WriteBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0));
    WriteBuiltinMatrix(device, "torvo_WorldToLight", WorldToLight(*main));
    WriteBuiltinVector(device, "_LightColor0", Scaled(main->m_Light->m_FinalColor, block.mainLightOcclusion));
}

ForwardLightTextures GetForwardLightTextures()
{
    ForwardLightTextures textures;
    TextureBindInfo info;
    if (const RenderSettings* settings = GetRenderSettingsPtr())
    {
        FillTextureBindInfo(info, settings->GetSpotCookieID());
        textures.spotCookie = info.textureID;
        textures.spotCookieDimension = info.dimension;
    }
    // Reset so that nothing of the spot cookie carries over into the second lookup.
    info = TextureBindInfo();
    FillTextureBindInfo(info, LookUpEngineTexture("TorvoAttenuation"));
    textures.attenuation = info.textureID;
    textures.attenuationDimension = info.dimension;
    return textures;
}

void SetForwardAddLight(const ActiveLight& light, GlobalShaderState& passState, GfxDevice& device,
                        const ForwardLightTextures& textures, float fade)
{
    const SharedLightData& shared = *light.m_Light;
    // The w component tells the two cases apart: 0 marks a direction, 1 a position.
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f toLight = -shared.m_LocalToWorld.GetAxisZ();
        WriteBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0));
    }
    else
        WriteBuiltinVector(device, "_WorldSpaceLightPos0",
                           Vector4f(light.m_Position.x, light.m_Position.y, light.m_Position.z, 1));
    WriteBuiltinMatrix(device, "torvo_WorldToLight", WorldToLight(light));
    SetLightKeywords(passState.keywords, &light);
    WriteBuiltinVector(device, "_LightColor0", Scaled(shared.m_FinalColor, fade));
    static const FastPropertyName kLightTexture("_LightTexture0");
    // A light's own cookie wins over the default texture of its type. A directional light without
    // one leaves the property as it was.
    if (light.m_HasCookie)
        passState.properties.SetTexture(kLightTexture, light.m_CookieInfo.textureID,
                                        light.m_CookieInfo.dimension);
    else if (light.m_Type == kLightSpot)
        passState.properties.SetTexture(kLightTexture, textures.spotCookie, textures.spotCookieDimension);
    else if (light.m_Type == kLightPoint)
        passState.properties.SetTexture(kLightTexture, textures.attenuation, textures.attenuationDimension);
}

bool LightBlocksDiffer(const ObjectLightBlock& a, const ActiveLight* const* aLights,
                       const ObjectLightBlock& b, const ActiveLight* const* bLights)
{
    // The counts are compared first, so the loop reads within both lists. Lights are compared by
    // pointer and position, so the same lights in another order count as a difference.
    if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount ||
        a.vertexLightCount != b.vertexLightCount)
        return true;
    for (int32_t k = 0; k < a.pixelLightCount + a.vertexLightCount; ++k)
        if (aLights[k] != bLights[k])
            return true;
    return std::fabs(a.pixelFade - b.pixelFade) > 0.000001f ||
           std::fabs(a.vertexFade - b.vertexFade) > 0.000001f;
}

// Positions and directions are written in view space, so the device's view matrix must be set
// before the call.
void SetVertexLights(int32_t count, const ActiveLight* const* lights, GlobalShaderState& passState,
                     GfxDevice& device)
{
    count = std::clamp(count, 0, kMaxVertexLitLights);
    const Matrix4x4f& view = device.GetViewMatrix();
    bool anySpot = false, anyLocal = false;
    char name[32];
    // All eight slots are written, the unused ones in black, so no light of an earlier object
    // stays behind.
    for (int32_t i = 0; i < kMaxVertexLitLights; ++i)
    {
        Vector4f color(0, 0, 0, 0), position(0, 0, 1, 0), spot(0, 0, 1, 0), atten(0, 1, 0, 1);
        if (i < count)
        {
            const ActiveLight& light = *lights[i];
            const SharedLightData& shared = *light.m_Light;
            color = Scaled(shared.m_FinalColor, 1.0f);
            const float quadratic = light.m_Range > 0.0f ? 25.0f / (light.m_Range * light.m_Range) : 0.0f;
            if (light.m_Type == kLightDirectional)
            {
                const Vector3f d = view.MultiplyVector3(-shared.m_LocalToWorld.GetAxisZ());
                position = Vector4f(d.x, d.y, d.z, 0.0f);
            }
            else
            {
                const Vector3f p = view.MultiplyPoint3(light.m_Position);
                position = Vector4f(p.x, p.y, p.z, 1.0f);
                anyLocal = true;
            }
            atten = Vector4f(-1.0f, 1.0f, quadratic, light.m_Range * light.m_Range);
            if (light.m_Type == kLightSpot)
            {
                anySpot = true;
                const Vector3f d = view.MultiplyVector3(shared.m_LocalToWorld.GetAxisZ());
                spot = Vector4f(-d.x, -d.y, -d.z, 0.0f);
                const float quarter = std::cos(shared.m_SpotAngle * 0.25f * 3.14159265f / 180.0f);
                const float half = std::cos(shared.m_SpotAngle * 0.5f * 3.14159265f / 180.0f);
                // A spot angle of 0 makes both cosines 1, and the test below then avoids dividing
                // by zero.
                const float difference = quarter - half;
                atten = Vector4f(quarter, difference != 0.0f ? 1.0f / difference : 1.0f, quadratic,
                                 light.m_Range * light.m_Range);
            }
        }
        std::snprintf(name, sizeof(name), "torvo_LightColor%d", i);
        WriteBuiltinVector(device, name, color);
        std::snprintf(name, sizeof(name), "torvo_LightPosition%d", i);
        WriteBuiltinVector(device, name, position);
        std::snprintf(name, sizeof(name), "torvo_SpotDirection%d", i);
        WriteBuiltinVector(device, name, spot);
        std::snprintf(name, sizeof(name), "torvo_LightAtten%d", i);
        WriteBuiltinVector(device, name, atten);
    }
    WriteBuiltinVector(device, "torvo_VertexLightParams", Vector4f(static_cast<float>(count), 0, 1, 0));
    SetLightKeywords(passState.keywords, nullptr);
    // One spot light is enough to choose SPOT for the whole object; with directional lights alone,
    // neither keyword is set.
    if (const int32_t k = Keyword(anySpot ? "SPOT" : "POINT"); k >= 0 && (anySpot || anyLocal))
        passState.keywords.Enable(k);
}

RectInt CalculateLightScissor(const ActiveLight& light, int32_t eye, const RectInt& viewport, bool offset)
{
    // The rectangles are fractions of the viewport. A light with a single one uses it for either
    // eye.
    const float* r = light.m_ScreenRects[light.m_HasTwoRects ? std::clamp(eye, 0, 1) : 0];
    RectInt out;
    // In an 800 by 600 viewport at (100, 50), the rectangle (0.25, 0.5, 0.5, 0.25) gives x 200 +
    // 100, y 300 + 50, width 400 and height 150 with the offset.
    out.x = static_cast<int32_t>(std::lround(r[0] * (float)viewport.width)) + (offset ? viewport.x : 0);
    out.y = static_cast<int32_t>(std::lround(r[1] * (float)viewport.height)) + (offset ? viewport.y : 0);
    out.width = static_cast<int32_t>(std::lround(r[2] * (float)viewport.width));
    out.height = static_cast<int32_t>(std::lround(r[3] * (float)viewport.height));
    return out;
}

void SetLightScissor(const ActiveLight& light, int32_t eye, GfxDevice& device)
{
    // Based on the device's current viewport, so the viewport has to be set first.
    device.SetScissorRect(CalculateLightScissor(light, eye, device.GetViewport(), true));
}

void RestoreScissor(GfxDevice& device)
{
    // Turns scissoring off; a rectangle set before SetLightScissor does not come back.
    device.DisableScissor();
}
