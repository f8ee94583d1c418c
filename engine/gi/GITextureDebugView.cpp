#include "engine/gi/GITextureDebugView.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/GIMetaPass.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"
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
// Charts and boxes in a light blue; the texture's frame white when the view is fitted to the screen, amber
// when the texture is shown at its own size.
const float kChartColour[4] = {125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f};
const float kScaledFrameColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kUnscaledFrameColour[4] = {242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f};
const float kIdentityScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};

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

// The renderer's charts in the view's UV mode: 1 its realtime scale-offset in its system (the scene GI
// mapping), 0 its lightmap's unless its mesh is statically batched (then the whole UV square); false
// for mode -1.
bool ChartScaleOffset(int32_t uvMode, MeshRenderer& renderer, float st[4])
{
    std::memcpy(st, kIdentityScaleOffset, sizeof(kIdentityScaleOffset));
    if (uvMode == 1)
    {
        if (LightmapSettings* settings = GetLightmapSettingsPtr())
            for (const EnlightenRendererInformation& record :
                 settings->GetEnlightenSceneMapping().m_Renderers)
                if (record.renderer == renderer.GetInstanceID())
                {
                    const Vector4f& v = record.dynamicLightmapSTInSystem;
                    st[0] = v.x, st[1] = v.y, st[2] = v.z, st[3] = v.w;
                    break;
                }
        return true;
    }
    if (uvMode == 0)
    {
        if (renderer.GetStaticBatchMeshID() == 0)
        {
            const Vector4f& v = renderer.m_LightmapTilingOffset;
            st[0] = v.x, st[1] = v.y, st[2] = v.z, st[3] = v.w;
        }
        return true;
    }
    return false;
}

// The mesh's triangles as their edges: a copy of its vertices whose sub-meshes are line lists, each
// triangle's three sides (sub-meshes of other topologies stay empty).
Mesh* MakeEdgeMesh(const Mesh& mesh)
{
    Mesh* edges = CreateObjectOfClass<Mesh>();
    if (edges == nullptr)
        return nullptr;
    edges->CopyTransformed(mesh, Matrix4x4f(Matrix4x4f::kIdentity));
    SharedMeshData& data = edges->GetWritableSharedData();
    const SharedMeshData& source = mesh.GetSharedData();
    std::vector<uint16_t> lines;
    std::vector<SubMesh> subMeshes;
    for (uint32_t s = 0; s < source.GetSubMeshCount(); ++s)
    {
        const SubMesh& from = source.m_SubMeshes[s];
        SubMesh to;
        to.topology = kPrimitiveLines;
        to.firstByte = uint32_t(lines.size() * 2);
        const uint16_t* indices = mesh.GetSubMeshIndexPointer(s);
        const size_t available = source.m_IndexBuffer.size() / 2 - from.firstByte / 2;
        if (from.topology == kPrimitiveTriangles && indices != nullptr)
            for (uint32_t t = 0; t + 2 < from.indexCount && t + 2 < available; t += 3)
                for (uint32_t e = 0; e < 3; ++e)
                {
                    lines.push_back(indices[t + e]);
                    lines.push_back(indices[t + (e + 1) % 3]);
                }
        to.indexCount = uint32_t(lines.size() * 2 - to.firstByte) / 2;
        subMeshes.push_back(to);
    }
    data.m_IndexBuffer.resize_initialized(lines.size() * 2);
    if (!lines.empty())
        std::memcpy(data.m_IndexBuffer.data(), lines.data(), lines.size() * 2);
    data.m_SubMeshes.resize_initialized(subMeshes.size());
    for (size_t s = 0; s < subMeshes.size(); ++s)
    {
        data.m_SubMeshes[s] = subMeshes[s];
        edges->RecalculateSubMeshVertexRange(uint32_t(s));
    }
    edges->SetChannelsDirty(edges->GetAvailableChannels(), true);
    return edges;
}

// The debug view's materials, one per use, made on first need and kept for the next draws (their
// properties are set again by each); one whose shader changed is made again. They go when the GI module
// shuts down (ReleaseGIDebugMaterials).
enum DebugMaterialUse
{
    kFrameMaterial,
    kTextureMaterial,
    kChartMaterial,
    kBoxMaterial,
    kDebugMaterialUseCount
};
int32_t g_DebugMaterials[kDebugMaterialUseCount] = {};

Material* DebugMaterial(DebugMaterialUse use, Shader& shader)
{
    int32_t& id = g_DebugMaterials[use];
    Material* material = id != 0 ? dynamic_instanceID_cast<Material>(Object::IDToPointer(id)) : nullptr;
    if (material != nullptr && material->GetShader() != &shader)
    {
        DestroyObject(material);
        material = nullptr;
    }
    if (material == nullptr)
    {
        material = Material::CreateMaterial(&shader, 61);
        id = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

// The renderer's UV charts over the texture just drawn, in the viewport it was drawn in: each sub-mesh in
// wireframe with the chart shader, or where the device draws no wireframe, as its triangles' edges.
void DrawRendererCharts(int32_t uvMode, MeshRenderer& renderer, Shader& chartShader)
{
    float st[4];
    Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr || !ChartScaleOffset(uvMode, renderer, st))
        return;
    Material* material = DebugMaterial(kChartMaterial, chartShader);
    if (material == nullptr)
        return;
    material->SetColor(FastPropertyName("_Color"), kChartColour);
    material->SetFloat(FastPropertyName("_StaticUV1"), uvMode == 0 ? 1.0f : 0.0f);
    SetLightmapSTBuiltins(st);
    GfxDevice& device = GetGfxDevice();
    if (const Tintwork::ChannelAssignment* channels = material->SetPass(0, GetGlobalShaderState()))
    {
        ShaderChannelsRecord record;
        record.channelMask = channels->sourceMask & 0xFFu;
        device.SetWireframe(true);
        const bool wireframe = device.GetWireframe();
        Mesh* edges = wireframe ? nullptr : MakeEdgeMesh(*mesh);
        Mesh& drawn = edges != nullptr ? *edges : *mesh;
        if (wireframe || edges != nullptr)
            for (uint32_t s = 0; s < drawn.GetSubMeshCount(); ++s)
                DrawMesh(record, drawn, s);
        device.SetWireframe(false);
        if (edges != nullptr)
            DestroyObject(edges);
    }
}
} // namespace

bool DrawGIDebugTexture(Object* object, int32_t uvMode, Object* renderer, int32_t textureType, float scale)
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
    bool drawn = false, framed = false;
    if (colourShader != nullptr)
        if (Material* frame = DebugMaterial(kFrameMaterial, *colourShader))
        {
            frame->SetColor(FastPropertyName("_Color"),
                            scale > 0.0f ? kScaledFrameColour : kUnscaledFrameColour);
            device.SetViewport(RectInt{4, 4, width + 2, height + 2});
            if (frame->SetPass(0, GetGlobalShaderState()) != nullptr)
            {
                device.ImmediateBegin(kPrimitiveQuads, nullptr);
                DrawUnitQuad(device);
                device.ImmediateEnd();
                framed = true;
            }
        }
    if (Material* material = DebugMaterial(kTextureMaterial, *textureShader))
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
        SetLightmapSTBuiltins(kIdentityScaleOffset);
        device.SetViewport(RectInt{5, 5, width, height});
        if (material->SetPass(0, GetGlobalShaderState()) != nullptr)
        {
            device.ImmediateBegin(kPrimitiveQuads, nullptr);
            DrawUnitQuad(device);
            device.ImmediateEnd();
            drawn = true;
        }
    }
    MeshRenderer* charted = renderer != nullptr ? FindMeshRenderer(renderer->GetInstanceID()) : nullptr;
    Shader* chartShader = shaders->FindShader("Hidden/GIDebug/UV1sAsPositions");
    if (drawn && framed && scale > 0.0f && charted != nullptr && chartShader != nullptr)
        DrawRendererCharts(uvMode, *charted, *chartShader);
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
    if (Material* material = DebugMaterial(kBoxMaterial, *colourShader))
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
    }
    device.SetWorldMatrix(world);
    return drawn;
}

void ReleaseGIDebugMaterials()
{
    for (int32_t& id : g_DebugMaterials)
    {
        if (Material* material = id != 0 ? dynamic_instanceID_cast<Material>(Object::IDToPointer(id)) : nullptr)
            DestroyObject(material);
        id = 0;
    }
}

int32_t GetGIDebugMaterialID(int32_t use)
{
    return use >= 0 && use < kDebugMaterialUseCount ? g_DebugMaterials[use] : 0;
}
} // namespace gi
