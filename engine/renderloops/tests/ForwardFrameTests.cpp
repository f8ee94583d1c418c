// A forward frame on the OpenGL ES device (software rasteriser) through the player's own start-up: an
// orthographic camera culls three opaque unlit meshes and 20 overlapping alpha-blended quads on two
// sorting layers, and the render-loop driver draws them into a 256 x 256 target, compared with a stored
// PNG. The overlap follows layer, then order; 0, 1 and 7 workers give the same image and draw count;
// dynamic batching lowers the draw count and leaves the pixels as they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/opengles/GfxDeviceGLES.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/InputManager.h"
#include "engine/player/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

void WriteDataFile(const std::string& name, const std::vector<ObjectFileEntry>& objects)
{
    const dynamic_array<uint8_t> written = WriteObjectFile(name, objects);
    for (const ObjectFileEntry& entry : objects)
        Object::DeleteInstance(entry.object);
    std::ofstream out(s_DataFolder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), (std::streamsize)written.size());
}

template <class T> void AddManager(std::vector<ObjectFileEntry>& managers, int32_t slot)
{
    managers.push_back({slot + 1, MakeObjectAt<T>("globalgamemanagers", slot + 1)});
}

// The data files of a player with one empty first scene, written with the engine's own writer.
void WriteStartupFiles()
{
    std::vector<ObjectFileEntry> managers;
    AddManager<PlayerSettings>(managers, kPlayerSettings);
    AddManager<InputManager>(managers, kInputManager);
    AddManager<TagManager>(managers, kTagManager);
    AddManager<GraphicsSettings>(managers, kGraphicsSettings);
    AddManager<TimeManager>(managers, kTimeManager);
    BuildSettings* build = MakeObjectAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    AddManager<QualitySettings>(managers, kQualitySettings);
    AddManager<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManager);
    WriteDataFile("globalgamemanagers", managers);
    WriteDataFile("globalgamemanagers.assets", {{1, MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1)}});
    WriteDataFile("sharedassets0.assets", {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}});
    GameObject* root = MakeObjectAt<GameObject>("level0", 1);
    Transform* transform = MakeObjectAt<Transform>("level0", 2);
    root->AddComponentInternal(transform);
    WriteDataFile("level0", {{1, root}, {2, transform}});
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(InitializeEngine());
        InitPersistentManager();
        WriteStartupFiles();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(s_DataFolder, s_DataFolder + "/.."));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        LoadFirstSceneEntry();
        ASSERT_NE(nullptr, GetRenderManager());
    }
    void TearDown() override { PlayerStop(true); }
};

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

const char* const kBlendedText = R"(Shader "Test/Blended Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" } Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The program record of both stages, with the vertex and colour channels in its source mask (the word
// after the padded code).
std::vector<uint8_t> VertexColorBlob()
{
    const std::string code = kVertexColorGlsl;
    std::vector<uint8_t> record = shader_bake::MakeProgramRecord(4, {}, code);
    const size_t flagsAt = 28 + ((code.size() + 3) & ~(size_t)3);
    record[flagsAt] = 0x05;
    return shader_bake::MakeSubProgramBlob({record, record});
}

// Position, colour and UV0: the one-stream layout of the static format 0x0D.
struct Vertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

struct Quad
{
    float x, y, halfWidth, halfHeight;
    uint8_t rgba[4];
    bool front; // sorting layer "Front" (above "Default")
    int32_t order;
};

class ForwardFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_ColorTexture = m_Device->CreateTextureID();
        m_Color = m_Device->CreateRenderColorSurface(m_ColorTexture, kSize, kSize, 1, 1, 2, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 2, 2, 0);
        m_Setup.color[0] = m_Color;
        m_Setup.colorCount = 1;
        m_Setup.depth = m_Depth;

        TagManager* tags = GetTagManagerPtr();
        ASSERT_NE(nullptr, tags);
        tags->SetSortingLayers({SortingLayerEntry{"Default", 0}, SortingLayerEntry{"Front", 4242}});

        m_Opaque = MakeMaterial(kOpaqueText);
        m_Blended = MakeMaterial(kBlendedText);
        ASSERT_NE(nullptr, m_Opaque);
        ASSERT_NE(nullptr, m_Blended);
        EXPECT_EQ(3000, m_Blended->GetRenderQueue());

        GameObject* cameraObject = MakeObject("Camera", {"Transform", "Camera"});
        cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -10));
        m_Camera = cameraObject->QueryComponent<Camera>();
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(5.0f);
        m_Camera->SetAspect(1.0f);
        m_Camera->SetClearFlags(2);

        const uint8_t opaqueColors[3][4] = {{40, 200, 60, 255}, {230, 210, 40, 255}, {40, 190, 220, 255}};
        for (int32_t i = 0; i < 3; ++i)
            AddQuad(Quad{-3.2f + 3.2f * (float)i, -3.5f, 1.2f, 1.0f,
                          {opaqueColors[i][0], opaqueColors[i][1], opaqueColors[i][2], 255}, false, 0},
                    *m_Opaque, 2.0f);
        for (int32_t i = 0; i < 18; ++i)
        {
            const uint8_t r = (uint8_t)(60 + (i * 37) % 190), g = (uint8_t)(50 + (i * 71) % 200),
                          b = (uint8_t)(40 + (i * 53) % 210);
            AddQuad(Quad{-3.6f + 1.8f * (float)(i % 5), 0.2f + 1.25f * (float)(i / 5), 1.1f, 0.9f, {r, g, b, 150},
                         i % 2 == 1, (i * 7) % 5 - 2},
                    *m_Blended, 0.0f);
        }
        // The probe pair: both on "Front", overlapping at (0, -1.6).
        m_Red = AddQuad(Quad{-0.4f, -1.6f, 0.7f, 0.5f, {255, 0, 0, 200}, true, 3}, *m_Blended, 0.0f);
        m_Blue = AddQuad(Quad{0.4f, -1.6f, 0.7f, 0.5f, {0, 0, 255, 200}, true, 4}, *m_Blended, 0.0f);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        UseWorkers(0);
        if (m_Device != nullptr)
        {
            m_Device->SetRenderTargets(RenderTargetSetup());
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }

    static void UseWorkers(int32_t workers)
    {
        DestroyJobQueue();
        if (workers > 0)
            CreateJobQueueWithWorkerCount(static_cast<uint32_t>(workers));
    }

    GameObject* MakeObject(const char* name, std::initializer_list<const char*> components)
    {
        std::vector<const char*> names(components);
        names.push_back(nullptr);
        GameObject* gameObject = CreateGameObject(name, names.data());
        EXPECT_NE(nullptr, gameObject);
        m_Objects.push_back(gameObject);
        return gameObject;
    }

    Material* MakeMaterial(const char* text)
    {
        Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(
            Shader::kClassID, shader_bake::WriteShaderRecord("Test.shader", text, VertexColorBlob(), {})));
        m_Objects.push_back(shader);
        if (!shader->IsSupported())
            return nullptr;
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.insert(m_Objects.begin(), material);
        return material;
    }

    Renderer* AddQuad(const Quad& q, Material& material, float z)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        m_Objects.insert(m_Objects.begin(), mesh);
        mesh->ResizeVertices(4, 0x0D);
        SharedMeshData& data = mesh->GetWritableSharedData();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Vertex vertices[4];
        for (int32_t i = 0; i < 4; ++i)
        {
            // A slightly darker lower edge, so that the vertex colours show.
            const float shade = corners[i][1] < 0 ? 0.8f : 1.0f;
            vertices[i] = Vertex{{corners[i][0] * q.halfWidth, corners[i][1] * q.halfHeight, 0.0f},
                                 {(uint8_t)(q.rgba[0] * shade), (uint8_t)(q.rgba[1] * shade),
                                  (uint8_t)(q.rgba[2] * shade), q.rgba[3]},
                                 {0.0f, 0.0f}};
        }
        std::memcpy(data.vertexData.m_Data, vertices, sizeof(vertices));
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
        for (size_t i = 0; i < sizeof(indices); ++i)
            data.m_IndexBuffer.push_back(bytes[i]);
        SubMesh sub;
        sub.topology = kPrimitiveTriangles;
        sub.firstByte = 0;
        sub.indexCount = 6;
        data.m_SubMeshes.push_back(sub);
        mesh->RecalculateSubMeshVertexRange(0);
        mesh->SetChannelsDirty(0x0D, true);
        mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(q.halfWidth, q.halfHeight, 0.01f)));

        GameObject* object = MakeObject("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        object->GetTransform()->SetPosition(Vector3f(q.x, q.y, z));
        object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
        renderer->SetSortingLayerID(q.front ? 4242 : 0);
        renderer->SetSortingOrder(q.order);
        return renderer;
    }

    struct Frame
    {
        imagediff::Image image;
        int32_t draws = 0;
    };

    // Culls the camera and runs the driver into the target, as the camera render does.
    Frame Render()
    {
        GfxDevice& device = *m_Device;
        device.SetRenderTargets(m_Setup);
        device.SetViewport(RectInt{0, 0, kSize, kSize});
        const float background[4] = {0.12f, 0.1f, 0.18f, 1.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, background, 1.0f, 0);
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());

        GetRenderManager()->PrepareForRender();
        CameraCullingData data;
        m_Camera->Cull(data);
        EXPECT_TRUE(data.culled);
        SharedRendererScene* scene = data.GetSharedRendererScene();
        const int32_t before = device.GetFrameStats().GetDrawCounters().calls;
        RenderLoop* holder = CreateRenderLoop(*m_Camera);
        CreateRenderLoopContext(*m_Camera, *scene, *holder);
        EXPECT_EQ(23u, holder->m_Context->m_Nodes->size());
        RenderLoopDriver(*holder, 1, data, nullptr);
        if (holder->m_Context != nullptr)
        {
            EXPECT_EQ(3u, holder->m_Context->m_Opaque.size());
            EXPECT_EQ(20u, holder->m_Context->m_Transparent.size());
        }
        ReleaseRenderLoopContext(*holder);
        DestroyRenderLoop(holder);

        Frame frame;
        frame.draws = device.GetFrameStats().GetDrawCounters().calls - before;
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        EXPECT_TRUE(device.ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        frame.image.width = frame.image.height = kSize;
        frame.image.rgba.resize(pixels.size());
        for (int32_t y = 0; y < kSize; ++y)
            std::memcpy(&frame.image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                        (size_t)kSize * 4);
        return frame;
    }

    // The pixel at a world point (the camera sees -5..5 on both axes).
    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        const int32_t px = (int32_t)((x + 5.0f) * kSize / 10.0f);
        const int32_t py = (int32_t)((5.0f - y) * kSize / 10.0f);
        return &image.rgba[((size_t)py * kSize + (size_t)px) * 4];
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GraphicsCaps m_Caps;
    TextureID m_ColorTexture;
    RenderSurface* m_Color = nullptr;
    RenderSurface* m_Depth = nullptr;
    RenderTargetSetup m_Setup;
    std::vector<Object*> m_Objects;
    Material* m_Opaque = nullptr;
    Material* m_Blended = nullptr;
    Camera* m_Camera = nullptr;
    Renderer* m_Red = nullptr;
    Renderer* m_Blue = nullptr;
};

void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    const std::filesystem::path stored = std::filesystem::path(TORVO_RENDERLOOPS_TEST_DATA) / name;
    const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        std::string error;
        ASSERT_TRUE(imagediff::WritePng(stored.string(), actual, &error)) << error;
        return;
    }
    imagediff::Image expected;
    std::string error;
    const bool have = imagediff::ReadPng(stored.string(), expected, &error);
    const imagediff::Difference d = have ? imagediff::Compare(expected, actual) : imagediff::Difference();
    if (have && imagediff::WithinTolerance(d, 8, 0.5))
        return;
    const std::filesystem::path folder = std::filesystem::absolute("renderloops-golden-failures");
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string stem = std::filesystem::path(name).stem().string();
    imagediff::WritePng((folder / (stem + "-actual.png")).string(), actual);
    if (have && d.sameSize)
        imagediff::WritePng((folder / (stem + "-difference.png")).string(), d.image);
    ADD_FAILURE() << (have ? "" : "no stored image (" + error + "); ") << name << ": max difference "
                  << d.maxDifference << ", mean " << d.meanDifference << "; images in " << folder.string();
}
} // namespace

TEST_F(ForwardFrame, ForwardFrameUnlit)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    build->enableDynamicBatching = false;
    Frame reference;
    for (int32_t workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        Frame frame = Render();
        if (workers == 0)
        {
            reference = frame;
            CompareWithGolden(frame.image, "ForwardFrameUnlit.png");
            EXPECT_EQ(23, frame.draws);
            continue;
        }
        EXPECT_EQ(reference.draws, frame.draws);
        EXPECT_TRUE(frame.image.rgba == reference.image.rgba);
    }
    UseWorkers(0);

    // The blue quad has the higher order on the same layer: it lies over the red one.
    const uint8_t* overlap = Probe(reference.image, 0.0f, -1.6f);
    EXPECT_GT(overlap[2], overlap[0]);
    m_Red->SetSortingOrder(5);
    const Frame swapped = Render();
    const uint8_t* flipped = Probe(swapped.image, 0.0f, -1.6f);
    EXPECT_GT(flipped[0], flipped[2]);
    m_Red->SetSortingOrder(3);

    build->enableDynamicBatching = true;
    const Frame batched = Render();
    build->enableDynamicBatching = false;
    EXPECT_LT(batched.draws, reference.draws);
    const imagediff::Difference d = imagediff::Compare(reference.image, batched.image);
    EXPECT_TRUE(imagediff::WithinTolerance(d, 8, 0.5)) << d.maxDifference << " " << d.meanDifference;
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        // The software rasteriser with a fixed thread count, so the images do not depend on the machine.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        char scratch[] = "/tmp/torvo-forward-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", scratch, 1);
        s_DataFolder = s_Scratch + "/Data";
        std::filesystem::create_directories(s_DataFolder);
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            std::filesystem::remove_all(s_Scratch);
    };
    return startup;
}
