#include "engine/gi/GITextureDebugView.h"

#include <algorithm>
#include <cstring>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/TimeManager.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"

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

namespace
{
void DrawViewAfterCamera(Camera& camera)
{
    GITextureDebugView* view = GITextureDebugView::Get();
    if (view == nullptr)
        return;
    if (view->renderer == 0 || Object::IDToPointer(view->renderer) == nullptr)
        view->Step(0);
    view->OnCameraRendered();
    // The selected renderer's world bounds, seen by the camera.
    auto* drawn = view->renderer != 0 ? dynamic_cast<BaseRenderer*>(Object::IDToPointer(view->renderer)) : nullptr;
    if (drawn == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f viewMatrix = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    const AABB& bounds = drawn->GetWorldAABB();
    const float centre[3] = {bounds.GetCenter().x, bounds.GetCenter().y, bounds.GetCenter().z};
    const float extents[3] = {bounds.GetExtent().x, bounds.GetExtent().y, bounds.GetExtent().z};
    DrawGIDebugBox(centre, extents);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(viewMatrix);
}
} // namespace

void GITextureDebugView::Show(int32_t type)
{
    CameraScriptCallbacks& callbacks = GetCameraScriptCallbacks();
    if (type < 0)
    {
        if (callbacks.afterRender == &DrawViewAfterCamera)
            callbacks.afterRender = nullptr;
        return;
    }
    textureType = type;
    callbacks.afterRender = &DrawViewAfterCamera;
}

void GITextureDebugView::Stop()
{
    Show(-1);
    if (Object* object = texture != 0 ? Object::IDToPointer(texture) : nullptr)
        DestroyObject(object);
    texture = 0;
    textureHash = Hash128();
    renderer = 0;
}

GITextureDebugView::~GITextureDebugView()
{
    if (GetCameraScriptCallbacks().afterRender == &DrawViewAfterCamera)
        GetCameraScriptCallbacks().afterRender = nullptr;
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

namespace
{
const float kFrameColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kChartColour[4] = {0.0f, 1.0f, 1.0f, 1.0f};

void ImmediateQuadVertex(GfxDevice& device, float x, float y, float u, float v)
{
    device.ImmediateTexCoord(0, u, v, 0.0f);
    device.ImmediateVertex(x, y, 0.0f);
}

// A unit quad over the device's viewport (the orthographic projection of the unit square, top at 0),
// texture coordinates (0, 0) at the bottom left.
void DrawUnitQuad(GfxDevice& device)
{
    ImmediateQuadVertex(device, 0, 1, 0, 0);
    ImmediateQuadVertex(device, 0, 0, 0, 1);
    ImmediateQuadVertex(device, 1, 0, 1, 1);
    ImmediateQuadVertex(device, 1, 1, 1, 0);
}
} // namespace

bool DrawGIDebugTexture(Object* object, int32_t, Object*, int32_t textureType, float scale)
{
    auto* texture = dynamic_cast<Texture*>(object);
    if (texture == nullptr || !IsGfxDevice())
        return false;
    // The debug materials come from shaders found by name; a build without them draws nothing.
    ScriptMapper* shaders = GetScriptMapperPtr();
    Shader* textureShader = shaders != nullptr ? shaders->FindShader("Hidden/GIDebug/TextureUV") : nullptr;
    Shader* colourShader = shaders != nullptr ? shaders->FindShader("Unlit/Color") : nullptr;
    if (textureShader == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    const int32_t textureWidth = std::max(1, texture->GetDataWidth());
    const int32_t textureHeight = std::max(1, texture->GetDataHeight());
    int32_t width = textureWidth, height = textureHeight;
    if (scale > 0.0f)
    {
        // Fitted into the screen less 10 pixels, times the scale, keeping the texture's aspect.
        const float aspect = float(textureHeight) / float(textureWidth);
        const int32_t maxWidth = int32_t((float(device.GetCurrentTargetWidth()) - 10.0f + 0.5f) * scale);
        const int32_t maxHeight = int32_t((float(device.GetCurrentTargetHeight()) - 10.0f + 0.5f) * scale);
        height = std::min(maxHeight, int32_t(float(maxWidth) * aspect));
        width = int32_t(float(height) / aspect);
    }
    if (width < 1 || height < 1)
        return false;
    const RectInt viewport = device.GetViewport();
    SavedDeviceMatrices saved(device);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    bool drawn = false;
    if (colourShader != nullptr)
        if (Material* frame = Material::CreateMaterial(colourShader, 61))
        {
            frame->SetColor(FastPropertyName("_Color"), kFrameColour);
            device.SetViewport(RectInt{4, 4, width + 2, height + 2});
            if (frame->SetPass(0, GetGlobalShaderState()) != nullptr)
            {
                device.ImmediateBegin(kPrimitiveQuads, nullptr);
                DrawUnitQuad(device);
                device.ImmediateEnd();
            }
            DestroyObject(frame);
        }
    if (Material* material = Material::CreateMaterial(textureShader, 61))
    {
        // The decode of the texture's values and whether they are turned to linear: the output's RGBM
        // (range 97) and the others' (range 5) in a gamma frame.
        Tintwork::ShaderHost* host = Tintwork::GetShaderHost();
        const bool gammaFrame = host == nullptr || !host->IsLinearColorSpace();
        const float decode = textureType == 2 ? 97.0f : textureType == 3 || textureType == 5 ? 5.0f : -1.0f;
        const float toLinear = (textureType == 2 || textureType == 3) && gammaFrame ? 1.0f : 0.0f;
        const float decodeHDR[4] = {decode, 1.0f, 0.0f, 0.0f};
        material->SetTexture(FastPropertyName("_MainTex"), texture->GetInstanceID());
        material->SetFloat(FastPropertyName("_StaticUV1"), textureType == 5 || textureType == 6 ? 1.0f : 0.0f);
        material->SetColor(FastPropertyName("_Decode_HDR"), decodeHDR);
        material->SetFloat(FastPropertyName("_ConvertToLinearSpace"), toLinear);
        device.SetViewport(RectInt{5, 5, width, height});
        if (material->SetPass(0, GetGlobalShaderState()) != nullptr)
        {
            device.ImmediateBegin(kPrimitiveQuads, nullptr);
            DrawUnitQuad(device);
            device.ImmediateEnd();
            drawn = true;
        }
        DestroyObject(material);
    }
    device.SetViewport(viewport);
    return drawn;
}
bool DrawGIDebugBox(const float centre[3], const float extents[3])
{
    ScriptMapper* shaders = GetScriptMapperPtr();
    Shader* colourShader = shaders != nullptr ? shaders->FindShader("Unlit/Color") : nullptr;
    if (colourShader == nullptr || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    bool drawn = false;
    if (Material* material = Material::CreateMaterial(colourShader, 61))
    {
        material->SetColor(FastPropertyName("_Color"), kChartColour);
        if (material->SetPass(0, GetGlobalShaderState()) != nullptr)
        {
            // Corner c has the maximum on axis a when bit a of c is set; an edge joins corners one bit apart.
            auto corner = [&](int32_t c, int32_t axis)
            {
                const float e = extents[axis] * 1.01f;
                return centre[axis] + (((c >> axis) & 1) != 0 ? e : -e);
            };
            device.ImmediateBegin(kPrimitiveLines, nullptr);
            for (int32_t c = 0; c < 8; ++c)
                for (int32_t axis = 0; axis < 3; ++axis)
                    if (((c >> axis) & 1) == 0)
                    {
                        const int32_t d = c | (1 << axis);
                        device.ImmediateVertex(corner(c, 0), corner(c, 1), corner(c, 2));
                        device.ImmediateVertex(corner(d, 0), corner(d, 1), corner(d, 2));
                    }
            device.ImmediateEnd();
            drawn = true;
        }
        DestroyObject(material);
    }
    device.SetWorldMatrix(world);
    return drawn;
}
} // namespace gi
