/*
 * Gives a grab a temporary texture from the shader host, copies the rendered image into it through
 * the device and publishes it as a global texture property. The immediate path does all of this in
 * ApplyGrabPass; the prepared path acquires and publishes in PrepareGrabPass and leaves the copy
 * to ApplyPreparedGrabPass. Both paths share one default grab and a list of named grabs, which
 * live until ReleaseGrabTextures hands them back to the host or ResetGrabTextures forgets them.
 */
#include "engine/shaders/GrabPass.h"

#include <cmath>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"

namespace Tintwork
{
namespace
{
struct NamedGrab
{
    int32_t name;
    GrabTexture* texture;
};
GrabTexture* g_DefaultGrab = nullptr;
std::vector<NamedGrab>* g_NamedGrabs = nullptr;

// Created on first use, so a call after ResetGrabTextures starts again with an empty list.
std::vector<NamedGrab>& NamedGrabs()
{
    if (g_NamedGrabs == nullptr)
        g_NamedGrabs = new std::vector<NamedGrab>();
    return *g_NamedGrabs;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundToInt(float v)
{
    return (int32_t)std::floor(v + 0.5f);
}

// The rectangle clamped to the texture: a negative origin moves to 0 and shortens the size by as much.
RectInt ClampToTexture(RectInt r, int32_t width, int32_t height)
{
    // The origin moves before the size is limited: x = -10 with width 100 becomes x = 0 with width
    // 90, which an 80 wide texture then cuts to 80.
    if (r.x < 0)
    {
        r.width += r.x;
        r.x = 0;
    }
    if (r.y < 0)
    {
        r.height += r.y;
        r.y = 0;
    }
    if (r.width > width)
        r.width = width;
    if (r.height > height)
        r.height = height;
    // A rectangle wholly left of the texture ends up negative (x = -50, width 30 gives -20) and
    // becomes empty here.
    if (r.width < 0)
        r.width = 0;
    if (r.height < 0)
        r.height = 0;
    return r;
}

void CopyInto(GrabTexture& texture, const RectInt& rect, GfxDevice& device)
{
    const RectInt r = ClampToTexture(rect, texture.width, texture.height);
    device.GrabIntoRenderTexture(texture.color, nullptr, r.x, r.y, r.width, r.height);
    device.GetFrameStats().AddGrabCopy();
}
} // namespace

int32_t GetDefaultGrabTextureName()
{
    static const int32_t name = FastPropertyName("_GrabTexture").index;
    return name;
}

RectInt ComputeGrabRectangle(const GrabCamera& camera, GfxDevice& device)
{
    RenderSurface* active = device.GetActiveRenderColorSurface(0);
    if (active != nullptr && active->isBackBuffer == 0 && active->width > 0)
        return RectInt{0, 0, active->width, active->height};
    // Both edges are rounded and the size is their difference, so neighbouring cameras share an
    // edge: one ending at 100.4 and one starting there both use 100.
    const int32_t x0 = RoundToInt(camera.x), y0 = RoundToInt(camera.y);
    const int32_t x1 = RoundToInt(camera.x + camera.width), y1 = RoundToInt(camera.y + camera.height);
    return RectInt{x0, y0, x1 - x0, y1 - y0};
}

// Without a host the answer is null. With grabNow false the texture is only acquired and the
// caller has to do the copy; outAlreadyGrabbed is true only when an existing named texture is
// returned, which is not copied into again.
GrabTexture* GetGrabTexture(const GrabCamera& camera, int32_t name, bool isDefaultName, bool grabNow,
                            bool& outAlreadyGrabbed, GfxDevice& device)
{
    outAlreadyGrabbed = false;
    ShaderHost* host = GetShaderHost();
    if (host == nullptr)
        return nullptr;
    const RectInt rect = ComputeGrabRectangle(camera, device);
    if (!isDefaultName)
    {
        for (const NamedGrab& g : NamedGrabs())
        {
            if (g.name == name)
            {
                if (g.texture != nullptr)
                {
                    outAlreadyGrabbed = true;
                    return g.texture;
                }
                break;
            }
        }
    }
    else if (g_DefaultGrab != nullptr)
    {
        // The previous default texture goes back to the host before the next is acquired, so at
        // most one is held.
        host->ReleaseGrabTexture(g_DefaultGrab);
        g_DefaultGrab = nullptr;
    }
    GrabTexture* texture = host->AcquireGrabTexture(rect.width, rect.height, camera.hdr ? 9 : 7);
    if (isDefaultName)
        g_DefaultGrab = texture;
    else
        NamedGrabs().push_back(NamedGrab{name, texture});
    if (texture == nullptr)
        return nullptr;
    device.SetTextureName(texture->texture, "GrabPass Temp");
    if (grabNow)
        CopyInto(*texture, rect, device);
    GfxTextureSamplerParams bilinear;
    bilinear.filter = 1;
    device.SetTextureParams(texture->texture, 2, bilinear);
    return texture;
}

void ApplyGrabPass(int32_t grabName, const DrawContext& context, GfxDevice& device)
{
    ShaderHost* host = GetShaderHost();
    GrabCamera camera;
    if (host == nullptr || !host->GetCurrentCamera(camera))
        return;
    // -1 stands for the default name; a pass that names the default property explicitly is treated
    // the same way.
    const int32_t name = grabName == -1 ? GetDefaultGrabTextureName() : grabName;
    bool already = false;
    GrabTexture* texture =
        GetGrabTexture(camera, name, name == GetDefaultGrabTextureName(), true, already, device);
    if (texture != nullptr && context.globals != nullptr)
    {
        FastPropertyName property;
        property.index = name;
        context.globals->SetTexture(property, texture->texture.m_ID, 2);
    }
}

// Without a host the textures are only forgotten, not handed back.
void ReleaseGrabTextures()
{
    ShaderHost* host = GetShaderHost();
    if (host != nullptr)
    {
        if (g_DefaultGrab != nullptr)
            host->ReleaseGrabTexture(g_DefaultGrab);
        for (const NamedGrab& g : NamedGrabs())
            if (g.texture != nullptr)
                host->ReleaseGrabTexture(g.texture);
    }
    g_DefaultGrab = nullptr;
    NamedGrabs().clear();
}

// Forgets the textures without returning them to the host and frees the list itself.
void ResetGrabTextures()
{
    g_DefaultGrab = nullptr;
    delete g_NamedGrabs;
    g_NamedGrabs = nullptr;
}

PreparedGrabMap::Record* PreparedGrabMap::Find(int32_t name)
{
    auto it = m_Records.find(name);
    return it != m_Records.end() ? &it->second : nullptr;
}

// The first call for a name in this map does the work; later ones answer true at once. On failure
// no record is inserted.
bool PrepareGrabPass(PreparedGrabMap& map, int32_t grabName, const GrabCamera& camera,
                     ShaderPropertySheet* globals, GfxDevice& device)
{
    const int32_t name = grabName == -1 ? GetDefaultGrabTextureName() : grabName;
    if (map.Contains(name))
        return true;
    const bool isDefault = name == GetDefaultGrabTextureName();
    bool already = false;
    GrabTexture* texture = GetGrabTexture(camera, name, isDefault, false, already, device);
    if (texture == nullptr || texture->color == nullptr)
        return false;
    PreparedGrabMap::Record& record = map.Insert(name);
    FastPropertyName property;
    property.index = name;
    record.properties.SetTexture(property, texture->texture.m_ID, 2);
    record.surface = texture->color;
    record.rect = ClampToTexture(ComputeGrabRectangle(camera, device), texture->width, texture->height);
    record.flags = (isDefault ? 1u : 0u) | (already ? 2u : 0u);
    if (globals != nullptr)
        globals->SetTexture(property, texture->texture.m_ID, 2);
    return true;
}

void ApplyPreparedGrabPass(int32_t grabName, const DrawContext& context, PreparedGrabMap& map,
                           GfxDevice& device)
{
    const int32_t name = grabName == -1 ? GetDefaultGrabTextureName() : grabName;
    PreparedGrabMap::Record* record = map.Find(name);
    if (record == nullptr)
        return;
    // A named record goes from 0 to 2 with its first copy and is skipped afterwards. A default one
    // goes from 1 to 3, which still differs from 2, so it copies at each apply.
    if (record->flags != 2u)
    {
        const RectInt& r = record->rect;
        device.GrabIntoRenderTexture(record->surface, nullptr, r.x, r.y, r.width, r.height);
        device.GetFrameStats().AddGrabCopy();
        record->flags |= 2u;
    }
    FastPropertyName property;
    property.index = name;
    const int32_t i = record->properties.FindProperty(kShaderPropTexture, property);
    const auto* value = static_cast<const ShaderSheetTextureValue*>(record->properties.GetValue(i));
    if (value != nullptr && context.globals != nullptr)
        context.globals->SetTexture(property, value->textureID, value->dimension);
}
} // namespace Tintwork
