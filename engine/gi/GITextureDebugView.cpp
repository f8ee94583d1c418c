#include "engine/gi/GITextureDebugView.h"

#include <algorithm>
#include <cstring>

#include "engine/camera/LightmapSettings.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/TimeManager.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/textures/Texture2D.h"

namespace gi
{
namespace
{
RegisteredStatic<GITextureDebugView> s_View(kMemGI, 16, "", "", kRegisteredStaticCreateAtStartup, 0);
} // namespace

bool GITextureDebugView::Exists()
{
    return s_View.GetIfExists() != nullptr;
}

GITextureDebugView* GITextureDebugView::Get()
{
    return s_View.GetIfExists();
}

GITextureDebugView::~GITextureDebugView()
{
    if (Object* object = texture != 0 ? Object::IDToPointer(texture) : nullptr)
        DestroyObject(object);
}

std::vector<GITextureDebugView::Selection> GITextureDebugView::BuildSelectionList()
{
    std::vector<Selection> list;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (!settings)
        return list;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<int32_t> terrainsListed;
    for (const EnlightenRendererInformation& record : mapping.m_Renderers)
    {
        int32_t first = 0, chunksX = 0, chunksY = 0;
        if (mapping.FindTerrainChunks(record.renderer, first, chunksX, chunksY))
        {
            // A terrain of several patches is listed once, by its first record.
            if (std::find(terrainsListed.begin(), terrainsListed.end(), record.renderer) != terrainsListed.end())
                continue;
            terrainsListed.push_back(record.renderer);
        }
        if (record.systemId < 0 || size_t(record.systemId) >= mapping.m_Systems.size())
            continue;
        Selection entry{record.renderer, HashFromScene(mapping.m_Systems[size_t(record.systemId)].inputSystemHash)};
        list.push_back(entry);
    }
    return list;
}

void GITextureDebugView::Step(int32_t delta)
{
    const std::vector<Selection> list = BuildSelectionList();
    const int32_t n = int32_t(list.size());
    if (n <= 0)
        return;
    int32_t i = delta % n + selectionIndex;
    if (i >= n)
        i -= n;
    if (i < 0)
        i += n;
    i = std::clamp(i, 0, n - 1);
    selectionIndex = i;
    if (Object::IDToPointer(list[size_t(i)].renderer) != nullptr)
    {
        renderer = list[size_t(i)].renderer;
        system = list[size_t(i)].system;
    }
}

void GITextureDebugView::OnCameraRendered()
{
    TimeManager* time = GetTimeManagerPtr();
    OnCameraRenderedAt(time ? time->GetRealtime() : 0.0);
}

void GITextureDebugView::OnCameraRenderedAt(double now)
{
    // The player always plays; the view only needs the GI runtime.
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!manager)
        return;
    if (cycle && !paused && now > nextSwitchTime)
    {
        nextSwitchTime = now + double(cycleInterval);
        Step(1);
    }
    Object* rendererObject = renderer != 0 ? Object::IDToPointer(renderer) : nullptr;
    if (!rendererObject)
        return;
    const Geo::GeoGuid guid = GuidFromBytes(system.bytes);
    const Hash128 key = manager->ComputeGIDebugTextureKey(guid, textureType);
    if (!(key == textureHash))
    {
        if (Object* old = texture != 0 ? Object::IDToPointer(texture) : nullptr)
            DestroyObject(old);
        Texture2D* made = manager->CreateGIDebugTexture(guid, textureType);
        texture = made ? made->GetInstanceID() : 0;
        textureHash = key;
        ++textureCreations;
    }
    auto* shown = texture != 0 ? dynamic_instanceID_cast<Texture2D>(Object::IDToPointer(texture)) : nullptr;
    if (!shown)
        return;
    const int32_t previousFilter = shown->GetSettings().m_FilterMode;
    shown->SetFilterMode(int32_t(filterMode));
    DrawGIDebugTexture(shown, 1, rendererObject, textureType, 1.0f);
    shown->SetFilterMode(previousFilter);
}

bool DrawGIDebugTexture(Object* texture, int32_t, Object*, int32_t, float)
{
    if (!texture)
        return false;
    // The debug materials come from shaders found by name; a build without them draws nothing. No bundle
    // carries them yet, and the corner quad and chart drawing with them is still to come: nothing is drawn.
    ScriptMapper* shaders = GetScriptMapperPtr();
    if (shaders == nullptr || shaders->FindShader("Hidden/GIDebug/TextureUV") == nullptr)
        return false;
    return false;
}
} // namespace gi
