/*
 * Builds a tiny player on disk, starts the engine on it, makes quads, materials and cameras in
 * memory, and draws a frame whose pixels and draw counts can be read back. A scratch folder comes
 * first, then the engine start, then a device and an OffscreenTarget, then the scene objects, and
 * finally RenderCameraFrame followed by OffscreenTarget::Read. The object makers share the
 * caller's `owned` list: materials and meshes go in at the front, shaders and game objects at the
 * back. A walk from the back therefore destroys the users of a mesh or material before the mesh or
 * material itself.
 */
#include "engine/renderloops/tests/ForwardFrameSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace forward_frame
{
namespace
{
// Consumes the objects: they are turned into bytes, deleted, and only then is the file written.
// The caller's pointers are dead afterwards.
void WriteDataFile(const std::string& folder, const std::string& name,
                   const std::vector<ObjectFileEntry>& objects)
{
    const dynamic_array<uint8_t> written = WriteObjectFile(name, objects);
    for (const ObjectFileEntry& entry : objects)
        Object::DeleteInstance(entry.object);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), (std::streamsize)written.size());
}

// The entry's id and the id given to MakeObjectAt must agree, so both are slot + 1; slot 0 becomes
// object 1.
template <class T> void AddManager(std::vector<ObjectFileEntry>& managers, int32_t slot)
{
    managers.push_back({slot + 1, MakeObjectAt<T>("globalgamemanagers", slot + 1)});
}

// A player with one empty first scene.
void WriteStartupFiles(const std::string& folder)
{
    std::vector<ObjectFileEntry> managers;
    AddManager<PlayerSettings>(managers, kPlayerSettings);
    AddManager<InputManager>(managers, kInputManager);
    AddManager<TagManager>(managers, kTagManager);
    AddManager<ScriptMapper>(managers, kScriptMapper);
    AddManager<GraphicsSettings>(managers, kGraphicsSettings);
    AddManager<TimeManager>(managers, kTimeManager);
    // Made by hand instead of through AddManager because its lists must be filled before the
    // object is written. "level0" has to match the name of the scene file written at the end.
    BuildSettings* build = MakeObjectAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    AddManager<QualitySettings>(managers, kQualitySettings);
    AddManager<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManager);
    WriteDataFile(folder, "globalgamemanagers", managers);
    WriteDataFile(folder, "globalgamemanagers.assets",
                  {{1, MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1)}});
    WriteDataFile(folder, "sharedassets0.assets",
                  {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}});
    // The scene's one object. Both parts are written as separate entries, so the ids 1 and 2 must
    // match those given to MakeObjectAt.
    GameObject* root = MakeObjectAt<GameObject>("level0", 1);
    Transform* transform = MakeObjectAt<Transform>("level0", 2);
    root->AddComponentInternal(transform);
    WriteDataFile(folder, "level0", {{1, root}, {2, transform}});
}

// Both stages live in one source and are selected by VERTEX or FRAGMENT. The text starts right
// after the opening bracket because GLSL wants #version before anything else but blanks and
// comments.
const char* const kVertexColorGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = v_color * _Color; }
#endif
)";

const char* const kOpaqueText = R"(Shader "Test/Unlit Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { Cull Off
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The Transparent tag puts the material in queue 3000. With an alpha of 150 the source weighs 150
// / 255, about 0.59, and the target keeps about 0.41, so the draw order shows in the pixels.
const char* const kBlendedText = R"(Shader "Test/Blended Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" } Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The program record of both stages, with the vertex and colour channels in its source mask.
std::vector<uint8_t> VertexColorBlob()
{
    // The mask 0x05 is bit 0 (position) plus bit 2 (colour). The mesh format 0x0D also has bit 3
    // (UV0), which these programs do not read.
    const std::vector<uint8_t> record = shader_bake::MakeProgramRecord(4, {}, kVertexColorGlsl, 0x05);
    // One record serves both stages, since the source holds both. It is stored twice so that
    // GpuProgramIndex 0 and 1 each find an entry.
    return shader_bake::MakeSubProgramBlob({record, record});
}

// Position, colour and UV0: the one-stream layout of the static format 0x0D.
struct Vertex
{
    // 12 + 4 + 8 = 24 bytes without padding. The vertices are copied as raw memory, so the order
    // and sizes of these fields must stay in step with the mesh format.
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// Returns null and leaves `owned` alone when creation fails. The component names are passed on as
// a plain array, which needs the closing null to mark its end.
GameObject* MakeObject(const char* name, std::initializer_list<const char*> components,
                       std::vector<Object*>& owned)
{
    std::vector<const char*> names(components);
    names.push_back(nullptr);
    GameObject* gameObject = CreateGameObject(name, names.data());
    if (gameObject != nullptr)
        owned.push_back(gameObject);
    return gameObject;
}
} // namespace

// The software rasteriser's own threads: two, unless the program says otherwise.
#ifndef TORVO_RASTERIZER_THREADS
#define TORVO_RASTERIZER_THREADS "2"
#endif

bool MakeGlesPlayerScratch(const char* name, std::string* scratch, std::string* dataFolder)
{
    gles_test::UseSoftwareRasterizer();
    // The last argument 0 keeps a thread count already set in the environment, while
    // TORVO_APP_ROOT below is always overwritten.
    setenv("LP_NUM_THREADS", TORVO_RASTERIZER_THREADS, 0);
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
    // afterwards. On failure neither output string has been touched.
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    *scratch = pattern;
    setenv("TORVO_APP_ROOT", scratch->c_str(), 1);
    *dataFolder = *scratch + "/Data";
    std::filesystem::create_directories(*dataFolder);
    return true;
}

void RemoveGlesPlayerScratch(const std::string& scratch)
{
    GetStaticCallbackList().RunDestroy();
    // The path is empty when no folder was made, and then there is nothing to remove.
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
}

// The data files must exist before PlayerInitEngineNoGraphics is given the folder, and the
// graphics stage runs only if that stage succeeded. A false return undoes nothing that was already
// started.
bool StartPlayer(const std::string& dataFolder)
{
    if (!InitializeEngine())
        return false;
    InitPersistentManager();
    WriteStartupFiles(dataFolder);
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder + "/..") || !PlayerInitEngineGraphics())
        return false;
    LoadFirstSceneEntry();
    return GetRenderManager() != nullptr;
}

bool StartPlayerOnGLES(const std::string& dataFolder)
{
    if (!InitializeEngine())
        return false;
    InitPersistentManager();
    WriteStartupFiles(dataFolder);
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder + "/.."))
        return false;
    // The install has to come before CreateGfxDevice, and the device must exist before the
    // graphics stage begins. This is the only difference from StartPlayer.
    InstallGfxDeviceGLES();
    if (CreateGfxDevice(kGfxCreateDirect) == nullptr || !PlayerInitEngineGraphics())
        return false;
    LoadFirstSceneEntry();
    return GetRenderManager() != nullptr;
}

Material* MakeGlslShaderMaterial(const char* shaderText, const char* glsl, std::vector<Object*>& owned)
{
    return MakeGlslShaderMaterialOfSources(shaderText, {glsl}, owned);
}

Material* MakeGlslShaderMaterialOfSources(const char* shaderText, const std::vector<const char*>& glsl,
                                          std::vector<Object*>& owned, uint32_t channelMask)
{
    std::vector<std::vector<uint8_t>> records;
    for (const char* source : glsl)
    {
        // Each source is pushed twice, once per stage. With two sources the blob holds records 0
        // to 3, and the second source's vertex and fragment programs are 2 and 3.
        const std::vector<uint8_t> record = shader_bake::MakeProgramRecord(4, {}, source, channelMask);
        records.push_back(record);
        records.push_back(record);
    }
    Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(
        Shader::kClassID,
        shader_bake::WriteShaderRecord("Test.shader", shaderText, shader_bake::MakeSubProgramBlob(records), {})));
    // Handed to `owned` before the support check, so the caller still destroys the shader when
    // null is returned.
    owned.push_back(shader);
    if (!shader->IsSupported())
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    return material;
}

void InstallSortingLayers()
{
    // Replaces the whole list of layers, and does nothing when there is no tag manager. The second
    // value of an entry is the layer's id, not its index.
    if (TagManager* tags = GetTagManagerPtr())
        tags->SetSortingLayers({SortingLayerEntry{"Default", 0}, SortingLayerEntry{"Front", kFrontLayerID}});
}

Material* MakeVertexColorMaterial(bool blended, std::vector<Object*>& owned)
{
    return MakeVertexColorShaderMaterial(blended ? kBlendedText : kOpaqueText, owned);
}

// The blob holds just two programs, so the text may name only indices 0 and 1; a shader with
// several passes repeats them in each pass.
Material* MakeVertexColorShaderMaterial(const char* shaderText, std::vector<Object*>& owned)
{
    Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(
        Shader::kClassID, shader_bake::WriteShaderRecord("Test.shader", shaderText, VertexColorBlob(), {})));
    owned.push_back(shader);
    if (!shader->IsSupported())
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 0);
    owned.insert(owned.begin(), material);
    return material;
}

// Builds the mesh by writing its shared data directly, so the steps at the end must tell the mesh
// what has changed. The quad lies in the plane z = 0, centred on the origin.
Mesh* MakeQuadMesh(float halfWidth, float halfHeight, const uint8_t rgba[4], std::vector<Object*>& owned)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    // Allocates the vertex memory that is filled below; four vertices of 24 bytes make the 96
    // bytes copied.
    mesh->ResizeVertices(4, 0x0D);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Vertex vertices[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // A slightly darker lower edge, so that the vertex colours show.
        const float shade = corners[i][1] < 0 ? 0.8f : 1.0f;
        // The casts cut off fractions: a red of 230 becomes 184 on the lower edge. Alpha is not
        // shaded, so a blended quad has the same opacity all over.
        vertices[i] = Vertex{
            {corners[i][0] * halfWidth, corners[i][1] * halfHeight, 0.0f},
            {(uint8_t)(rgba[0] * shade), (uint8_t)(rgba[1] * shade), (uint8_t)(rgba[2] * shade), rgba[3]},
            {0.0f, 0.0f}};
    }
    std::memcpy(data.vertexData.m_Data, vertices, sizeof(vertices));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Both lists are emptied first, so the new indices start at byte 0, as `firstByte` says.
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    // The index buffer is a list of bytes: six 16-bit indices take 12 entries, while `indexCount`
    // below counts indices and stays 6.
    for (size_t i = 0; i < sizeof(indices); ++i)
        data.m_IndexBuffer.push_back(bytes[i]);
    SubMesh sub;
    sub.topology = kPrimitiveTriangles;
    sub.firstByte = 0;
    sub.indexCount = 6;
    data.m_SubMeshes.push_back(sub);
    // Needs the sub-mesh to be in the list already, because it is addressed by its index 0.
    mesh->RecalculateSubMeshVertexRange(0);
    // The vertices were written straight into memory, so the mesh must be told which channels
    // changed; 0x0D names the three that were filled.
    mesh->SetChannelsDirty(0x0D, true);
    // Centre and half sizes. The small depth keeps the box of a flat quad from having no
    // thickness.
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(halfWidth, halfHeight, 0.01f)));
    return mesh;
}

// The mesh and material are linked by instance id, so they must stay alive as long as the renderer
// draws. With `front` set, InstallSortingLayers must have run, or the tag manager does not know
// the layer id. Null when the object cannot be made.
MeshRenderer* AddQuadRenderer(Mesh& mesh, Material& material, const Vector3f& position, bool front,
                              int32_t order, std::vector<Object*>& owned)
{
    GameObject* object = MakeObject("Quad", {"Transform", "MeshFilter", "MeshRenderer"}, owned);
    if (object == nullptr)
        return nullptr;
    object->GetTransform()->SetPosition(position);
    object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material.GetInstanceID(), 0);
    renderer->SetSortingLayerID(front ? kFrontLayerID : 0);
    renderer->SetSortingOrder(order);
    return renderer;
}

// Placed at z = -10, in front of quads near z = 0. A size of 5 with aspect 1 shows -5 to 5 on both
// axes, which suits a square target.
Camera* MakeOrthographicCamera(float size, std::vector<Object*>& owned)
{
    GameObject* object = MakeObject("Camera", {"Transform", "Camera"}, owned);
    if (object == nullptr)
        return nullptr;
    object->GetTransform()->SetPosition(Vector3f(0, 0, -10));
    Camera* camera = object->QueryComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(size);
    camera->SetAspect(1.0f);
    camera->SetClearFlags(2);
    return camera;
}

void OffscreenTarget::Create(GfxDevice& device, int32_t pixels)
{
    size = pixels;
    texture = device.CreateTextureID();
    color = device.CreateRenderColorSurface(texture, size, size, 1, 1, 2, 0, 0);
    depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, 2, 2, 0);
    // The setup keeps the surface pointers, so it is only usable between Create and Destroy.
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
}

void OffscreenTarget::Destroy(GfxDevice& device)
{
    // Binds an empty setup first, so that the device does not keep surfaces bound that are about
    // to be destroyed.
    device.SetRenderTargets(RenderTargetSetup());
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

// The read-back arrives bottom row first and is flipped: for a size of 256, row 0 of the result is
// row 255 of the device's image. A failed read-back gives an empty vector, which must not be
// indexed.
std::vector<uint8_t> OffscreenTarget::Read(GfxDevice& device)
{
    std::vector<uint8_t> pixels((size_t)size * size * 4), rows(pixels.size());
    device.SetRenderTargets(setup);
    if (!device.ReadbackImage(0, 0, size, size, pixels.data()))
        return {};
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&rows[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                    (size_t)size * 4);
    return rows;
}

FrameCounts RenderCameraFrame(Camera& camera, GfxDevice& device, OffscreenTarget& target)
{
    device.SetRenderTargets(target.setup);
    device.SetViewport(RectInt{0, 0, target.size, target.size});
    const float background[4] = {0.12f, 0.1f, 0.18f, 1.0f};
    // Stored in 8 bits, the background is about (31, 26, 46): 0.12 * 255 = 30.6 and 0.18 * 255 =
    // 45.9. Pixels no object covers keep these values.
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, background, 1.0f, 0);
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());

    GetRenderManager()->PrepareForRender();
    CameraCullingData data;
    // The scene pointer taken next comes from `data`, so `data` has to outlive the whole draw.
    camera.Cull(data);
    SharedRendererScene* scene = data.GetSharedRendererScene();
    // Taken as a copy, since the device's counters run on from frame to frame and later draws must
    // not change the starting values.
    const GfxDrawCounters before = device.GetFrameStats().GetDrawCounters();
    RenderLoop* holder = CreateRenderLoop(camera);
    CreateRenderLoopContext(camera, *scene, *holder);
    // Forward: the effective rendering path of the camera.
    RenderLoopDriver(*holder, 1, data, nullptr);
    FrameCounts counts;
    // The object lists belong to the context, so their sizes are read before it is released.
    // Without a context both counts stay 0.
    if (holder->m_Context != nullptr)
    {
        counts.opaque = static_cast<uint32_t>(holder->m_Context->m_Opaque.size());
        counts.transparent = static_cast<uint32_t>(holder->m_Context->m_Transparent.size());
    }
    // The context hangs on the render loop, so it is released while the loop still exists.
    ReleaseRenderLoopContext(*holder);
    DestroyRenderLoop(holder);
    const GfxDrawCounters& after = device.GetFrameStats().GetDrawCounters();
    // Only this frame's share is reported: 23 single-pass quads without batching give 23, whatever
    // was drawn before.
    counts.draws = after.calls - before.calls;
    counts.setPassCalls = after.setPassCalls - before.setPassCalls;
    counts.grabCopies = after.grabCopies - before.grabCopies;
    return counts;
}

// The old queue is always destroyed first, so the worker count can be changed again and again.
// Zero or less leaves no job queue at all, which is also how the tests clean up.
void UseWorkers(int32_t workers)
{
    DestroyJobQueue();
    if (workers > 0)
        CreateJobQueueWithWorkerCount(static_cast<uint32_t>(workers));
}
} // namespace forward_frame
