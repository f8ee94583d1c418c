// Particle systems drawn by a camera frame on the OpenGL ES device (software rasteriser) through the
// player's own start-up: camera-facing, world- and local-aligned billboards, a stretched streak, a
// size-limited particle, an alpha-blended pair sorted back to front and 40,000 particles in one draw, then
// the flat modes under a tilted camera, each scene against a stored PNG. Geometry built on job workers gives
// the same pixels; a camera with unchanged matrices reuses the chunk and a changed culling mask rebuilds it.
// The legacy renderer's six modes with their sheet tiles, and its tails from a moving camera in either space.
// The stored scenes again through the render thread's client device give the same pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/math/Quaternion.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/legacy/LegacyParticleGeometry.h"
#include "engine/particles/legacy/LegacyParticleRenderer.h"
#include "engine/particles/legacy/LegacyParticles.h"
#include "engine/particles/rendering/ParticleGeometry.h"
#include "engine/particles/rendering/ParticleSorting.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartPlayer(s_DataFolder)); }
    void TearDown() override { PlayerStop(true); }
};

struct Particle
{
    Vector3f position;
    float size;
    ColorRGBA32 color;
    float rotation = 0.0f;
    Vector3f velocity{0.0f, 0.0f, 0.0f};
};

// A quad mesh stored as a triangle strip (0, 1, 3, 2): two triangles once converted.
Mesh* MakeStripQuad(float half, const uint8_t rgba[4], std::vector<Object*>& owned)
{
    Mesh* mesh = MakeQuadMesh(half, half, rgba, owned);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const uint16_t strip[4] = {0, 1, 3, 2};
    data.m_IndexBuffer.clear();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(strip);
    for (size_t i = 0; i < sizeof(strip); ++i)
        data.m_IndexBuffer.push_back(bytes[i]);
    data.m_SubMeshes[0].topology = kPrimitiveTriangleStrip;
    data.m_SubMeshes[0].indexCount = 4;
    mesh->SetChannelsDirty(0x0D, true);
    return mesh;
}

class ParticleRendererFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        if (OnTheRenderThread())
        {
            // The recording client whose render thread replays its commands on the OpenGL ES device.
            InstallGfxDeviceGLES();
            m_Device.reset(CreateClientDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
            ASSERT_NE(dynamic_cast<GfxDeviceClient*>(m_Device.get()), nullptr);
        }
        else
        {
            auto device = std::make_unique<GfxDeviceGLES>();
            ASSERT_TRUE(device->Init(kContextLevelES30));
            m_Device = std::move(device);
        }
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kSize);
        m_Opaque = MakeVertexColorMaterial(false, m_Objects);
        m_Blended = MakeVertexColorMaterial(true, m_Objects);
        ASSERT_NE(nullptr, m_Opaque);
        ASSERT_NE(nullptr, m_Blended);
        m_Camera = MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.12f, 0.1f, 0.18f, 1.0f));
        // The size limits are fractions of the view width, which the camera measures over the screen.
        m_ScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = [](int32_t& width, int32_t& height) { width = height = kSize; };
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        UseWorkers(0);
        GetCameraServices().getScreenSize = m_ScreenSize;
        if (m_Device != nullptr)
            m_Target.Destroy(*m_Device);
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }

    // A system at `position` holding exactly these particles (in its own space), drawn with `material`.
    ParticleSystemRenderer* AddSystem(const Vector3f& position, const std::vector<Particle>& particles,
                                      Material& material,
                                      const std::function<void(ParticleRendererSettings&)>& configure = {})
    {
        const char* const components[] = {"Transform", "ParticleSystemRenderer", "ParticleSystem", nullptr};
        GameObject* go = CreateGameObject("Particles", components);
        m_Objects.insert(m_Objects.begin(), go);
        go->GetTransform()->SetPosition(position);
        auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
        if (configure)
            configure(renderer->GetSettings());
        auto* system = go->QueryComponent<ParticleSystem>();
        ParticleStore& store = system->GetStore();
        store.Reserve(particles.size());
        store.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const Particle& p = particles[i];
            store.positionX[i] = p.position.x;
            store.positionY[i] = p.position.y;
            store.positionZ[i] = p.position.z;
            store.velocityX[i] = p.velocity.x;
            store.velocityY[i] = p.velocity.y;
            store.velocityZ[i] = p.velocity.z;
            store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
            store.rotationZ[i] = p.rotation;
            store.sizeX[i] = p.size;
            store.color[i] = p.color;
            store.randomSeed[i] = uint32_t(i);
            store.agePercent[i] = 0.0f;
            store.invStartLifetime[i] = 1.0f;
        }
        // Bounds that cover the whole view, as a system's update would hand them over.
        const float center[3] = {0, 0, 0}, extents[3] = {20, 20, 20};
        renderer->SetWorldBounds(center, extents);
        return renderer;
    }

    imagediff::Image Render(FrameCounts* counts = nullptr)
    {
        const FrameCounts frame = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        if (counts != nullptr)
            *counts = frame;
        imagediff::Image image;
        image.width = image.height = kSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
    }

    // The stored image within |d| <= 16 everywhere, mean <= 0.25, and at most 0.1 % of the channel values
    // more than 2 off.
    static void ExpectGolden(const imagediff::Image& image, const char* name)
    {
        gles_test::ExpectMatchesGolden(image, TORVO_PARTICLES_TEST_DATA, name, 16, 0.25, "particle-golden-failures");
        imagediff::Image stored;
        if (!imagediff::ReadPng(std::string(TORVO_PARTICLES_TEST_DATA) + "/" + name, stored) ||
            stored.rgba.size() != image.rgba.size())
            return;
        size_t off = 0;
        for (size_t i = 0; i < image.rgba.size(); ++i)
            off += std::abs(int(image.rgba[i]) - int(stored.rgba[i])) > 2 ? 1 : 0;
        EXPECT_LE(double(off), 0.001 * double(image.rgba.size())) << name;
    }

    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        return PixelAtWorldPoint(image.rgba, kSize, x, y);
    }

    void BuildBillboardScene()
    {
        const ColorRGBA32 red(230, 40, 40, 255), green(40, 220, 60, 255), blue(50, 80, 240, 255);
        // Camera-facing quads, the second turned.
        AddSystem(Vector3f(-3.0f, 3.0f, 0.0f), {{{0, 0, 0}, 1.5f, red}, {{1.6f, 0.2f, 0}, 1.0f, green, 0.6f}},
                  *m_Opaque);
        // World alignment under an unturned transform looks the same; local alignment follows the transform's
        // 30 degree turn.
        ParticleSystemRenderer* local = AddSystem(Vector3f(2.5f, 3.2f, 0.0f), {{{0, 0, 0}, 1.4f, blue}}, *m_Opaque,
                                                  [](ParticleRendererSettings& s) { s.renderAlignment = kParticleAlignLocal; });
        local->GetGameObject().GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5235988f));
        AddSystem(Vector3f(4.2f, 3.2f, 0.0f), {{{0, 0, 0}, 0.8f, green, 0.3f}}, *m_Opaque,
                  [](ParticleRendererSettings& s) { s.renderAlignment = kParticleAlignWorld; });
        // A streak along +x, 0.4 wide and 0.4 x 2 long behind its head, plus its speed x 0.3.
        AddSystem(Vector3f(1.5f, 0.8f, 0.0f), {{{0, 0, 0}, 0.4f, ColorRGBA32(240, 200, 40, 255), 0.0f, {4, 0, 0}}},
                  *m_Opaque, [](ParticleRendererSettings& s) {
                      s.renderMode = kParticleRenderStretch;
                      s.velocityScale = 0.3f;
                  });
        // A particle of size 8 limited to 0.05 of the view width (10): drawn 0.5 wide.
        AddSystem(Vector3f(-4.0f, 0.8f, 0.0f), {{{0, 0, 0}, 8.0f, ColorRGBA32(250, 250, 250, 255)}}, *m_Opaque,
                  [](ParticleRendererSettings& s) { s.maxParticleSize = 0.05f; });
        // Alpha-blended, half transparent: the near red one is stored first; sorted back to front, the far
        // blue one is drawn first and red ends on top.
        AddSystem(Vector3f(-1.5f, 0.8f, 0.0f),
                  {{{0.3f, 0, -1}, 1.2f, ColorRGBA32(255, 0, 0, 128)}, {{-0.3f, 0, 1}, 1.2f, ColorRGBA32(0, 0, 255, 128)}},
                  *m_Blended, [](ParticleRendererSettings& s) { s.sortMode = kParticleSortDistance; });
        // 40,000 small particles in a 200 x 200 grid: three runs in one draw.
        std::vector<Particle> grid;
        grid.reserve(40000);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                grid.push_back({{-2.0f + 0.02f * x, -4.6f + 0.02f * y, 0.0f}, 0.03f,
                                ColorRGBA32(uint8_t(50 + x), uint8_t(50 + y), 200, 255)});
        m_Grid = AddSystem(Vector3f(0, 0, 0), grid, *m_Opaque);
    }

    // Horizontal and vertical billboards seen by a camera looking down at 35 degrees.
    void BuildFlatModesScene()
    {
        AddSystem(Vector3f(-2.5f, 0, 0), {{{0, 0, 0}, 3.0f, ColorRGBA32(40, 200, 220, 255)}}, *m_Opaque,
                  [](ParticleRendererSettings& s) { s.renderMode = kParticleRenderHorizontalBillboard; });
        AddSystem(Vector3f(2.5f, 0, 0), {{{0, 0, 0}, 3.0f, ColorRGBA32(220, 120, 40, 255), 0.4f}}, *m_Opaque,
                  [](ParticleRendererSettings& s) { s.renderMode = kParticleRenderVerticalBillboard; });
        Transform* camera = m_Camera->GetGameObject().GetTransform();
        const float angle = 35.0f * 0.017453292f;
        camera->SetPositionAndRotation(Vector3f(0, 10 * std::sin(angle), -10 * std::cos(angle)),
                                       AxisAngleToQuaternion(Vector3f(1, 0, 0), angle));
    }

    // A row of mesh particles picking between a square and a bar by their seeds, and two strip-mesh
    // particles.
    void BuildMeshScene(Mesh*& square, Mesh*& bar, Mesh*& strip, ParticleSystemRenderer*& two,
                        ParticleSystemRenderer*& strips)
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        const uint8_t yellow[4] = {255, 230, 60, 255};
        square = MakeQuadMesh(0.5f, 0.5f, white, m_Objects);
        bar = MakeQuadMesh(0.9f, 0.2f, yellow, m_Objects);
        strip = MakeStripQuad(0.5f, white, m_Objects);
        std::vector<Particle> row;
        for (int i = 0; i < 8; ++i)
            row.push_back({{-3.5f + float(i), 0.0f, 0.0f},
                           0.8f,
                           ColorRGBA32(uint8_t(80 + 20 * i), 120, 255, 255),
                           0.3f * float(i)});
        two = AddSystem(Vector3f(0, 2.5f, 0), row, *m_Opaque,
                        [](ParticleRendererSettings& s) { s.renderMode = kParticleRenderMesh; });
        two->SetMesh(0, square->GetInstanceID());
        two->SetMesh(1, bar->GetInstanceID());
        strips =
            AddSystem(Vector3f(0, -2.5f, 0),
                      {{{-2, 0, 0}, 1.5f, ColorRGBA32(240, 80, 80, 255)},
                       {{2, 0, 0}, 1.0f, ColorRGBA32(80, 240, 120, 255), 0.7f}},
                      *m_Opaque, [](ParticleRendererSettings& s) { s.renderMode = kParticleRenderMesh; });
        strips->SetMesh(0, strip->GetInstanceID());
    }

    // The render-thread variants of the fixtures draw through the threaded client device.
    virtual bool OnTheRenderThread() const { return false; }

    std::unique_ptr<GfxDevice> m_Device;
    GraphicsCaps m_Caps;
    OffscreenTarget m_Target;
    std::vector<Object*> m_Objects;
    Material* m_Opaque = nullptr;
    Material* m_Blended = nullptr;
    Camera* m_Camera = nullptr;
    ParticleSystemRenderer* m_Grid = nullptr;
    void (*m_ScreenSize)(int32_t&, int32_t&) = nullptr;
};
} // namespace

TEST_F(ParticleRendererFrame, BillboardsStreaksLimitsSortingAndManyParticles)
{
    BuildBillboardScene();
    UseWorkers(0);
    FrameCounts counts;
    const imagediff::Image image = Render(&counts);
    EXPECT_GE(counts.draws, 1);
    ExpectGolden(image, "ParticleBillboards.png");

    // The first quad is red at its centre and the turned green one is there too.
    EXPECT_GT(Probe(image, -3.0f, 3.0f)[0], 200);
    EXPECT_GT(Probe(image, -1.4f, 3.2f)[1], 180);
    // The limited particle is 0.5 wide: drawn at 0.2 from its centre, not at 0.4.
    EXPECT_GT(Probe(image, -4.0f, 0.6f)[1], 200);
    EXPECT_LT(Probe(image, -4.0f, 0.35f)[1], 100);
    // The streak reaches back from its head (at the particle) 1.2 + 0.8 = 2 behind it, and not ahead.
    EXPECT_GT(Probe(image, -0.3f, 0.8f)[0], 200);
    EXPECT_LT(Probe(image, 1.7f, 0.8f)[0], 100);
    // Where the blended pair overlaps, the near red one was drawn last.
    const uint8_t* overlap = Probe(image, -1.5f, 0.8f);
    EXPECT_GT(overlap[0], overlap[2]);
    // The grid's far corner is drawn (its third run).
    EXPECT_GT(Probe(image, 1.98f, -0.62f)[2], 150);

    // Job workers build the same vertices (a moved camera makes them build again).
    UseWorkers(3);
    m_Camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -11));
    EXPECT_TRUE(Render().rgba == image.rgba);
    UseWorkers(0);
}

// A camera rendering again with unchanged matrices reuses the chunk; a changed culling mask rebuilds it.
TEST_F(ParticleRendererFrame, EqualMatricesReuseTheChunkAndAChangedMaskRebuildsIt)
{
    ParticleSystemRenderer* renderer =
        AddSystem(Vector3f(0, 0, 0), {{{0, 0, 0}, 2.0f, ColorRGBA32(200, 200, 0, 255)}}, *m_Opaque);
    const imagediff::Image first = Render();
    const DynamicVBOChunk chunk = renderer->GetGeometryCache().chunk;
    ASSERT_NE(chunk.chunkId, 0xFFFFFFFFu);
    EXPECT_EQ(renderer->GetGeometryCache().particleCount, 1u);
    EXPECT_TRUE(Render().rgba == first.rgba);
    EXPECT_EQ(renderer->GetGeometryCache().chunk.chunkId, chunk.chunkId);
    m_Camera->SetCullingMask(m_Camera->GetCullingMask() & ~(1u << 30));
    EXPECT_TRUE(Render().rgba == first.rgba);
    EXPECT_NE(renderer->GetGeometryCache().chunk.chunkId, chunk.chunkId);
    EXPECT_GT(Probe(first, 0.0f, 0.0f)[0], 150);
}

// Horizontal quads lie in the world X-Z plane and vertical ones stand upright, seen by a camera looking
// down at 35 degrees.
TEST_F(ParticleRendererFrame, HorizontalAndVerticalBillboards)
{
    BuildFlatModesScene();
    const imagediff::Image image = Render();
    ExpectGolden(image, "ParticleFlatModes.png");
    // The horizontal square is foreshortened (a diamond pressed flat): drawn at its centre, not 1 above.
    EXPECT_GT(Probe(image, -2.5f, 0.0f)[1], 150);
    EXPECT_LT(Probe(image, -2.5f, 1.2f)[1], 100);
    // The upright one is drawn at its full height.
    EXPECT_GT(Probe(image, 2.5f, 0.0f)[0], 150);
}

// Mesh particles: two meshes the particles pick between by their seeds, and a strip mesh, each copy placed,
// turned and scaled by its particle.
TEST_F(ParticleRendererFrame, MeshParticlesOfTwoMeshesAndAStripMesh)
{
    Mesh *square = nullptr, *bar = nullptr, *strip = nullptr;
    ParticleSystemRenderer *two = nullptr, *strips = nullptr;
    BuildMeshScene(square, bar, strip, two, strips);
    ASSERT_EQ(two->GetResolvedMesh(1), bar);
    ASSERT_EQ(strips->GetResolvedMesh(0), strip);

    UseWorkers(0);
    const imagediff::Image image = Render();
    ExpectGolden(image, "ParticleMeshes.png");
    EXPECT_EQ(two->GetGeometryCache().batch.meshCount, 2);
    EXPECT_EQ(two->GetGeometryCache().batch.subBatchCount, 1);
    // The strip quads are drawn whole (both triangles): their centres and corners.
    EXPECT_GT(Probe(image, -2.0f, -2.5f)[0], 200);
    EXPECT_GT(Probe(image, -2.5f, -3.0f)[0], 150);
    EXPECT_GT(Probe(image, -1.5f, -2.0f)[0], 150);
    EXPECT_GT(Probe(image, 2.0f, -2.5f)[1], 200);

    // Deleting the mesh of slot 1 drops only that entry.
    DestroyObject(bar);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), static_cast<Object*>(bar)));
    EXPECT_EQ(two->GetResolvedMesh(0), square);
    EXPECT_EQ(two->GetResolvedMesh(1), nullptr);
    Render();
}

// The vertices of one mesh particle: the pivot offset (px sX, -pz sY, py sZ) before the particle's scale and
// turn, the colour ((mesh + 1) x particle) >> 8, and the indices of each copy after the vertices before it.
TEST_F(ParticleRendererFrame, MeshParticleVerticesFollowThePivotScaleAndColour)
{
    const uint8_t grey[4] = {127, 255, 0, 255};
    Mesh* square = MakeQuadMesh(0.5f, 0.5f, grey, m_Objects);
    Mesh* meshes[kMeshParticleMaxMeshes] = {square, nullptr, nullptr, nullptr};
    const dynamic_array<uint16_t> strips[kMeshParticleMaxMeshes];
    ParticleStore store;
    store.Reserve(2);
    store.Resize(2);
    store.EnableAxisOfRotation();
    store.Enable3DSize();
    for (size_t i = 0; i < 2; ++i)
    {
        store.positionX[i] = 10.0f * float(i);
        store.positionY[i] = store.positionZ[i] = 0.0f;
        store.rotationZ[i] = 0.0f;
        store.sizeX[i] = 1.0f;
        store.sizeY[i] = 2.0f;
        store.sizeZ[i] = 1.0f;
        store.color[i] = ColorRGBA32(200, 100, 255, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = 0.0f;
    }
    MeshParticleBatchInfo batch;
    SetupMeshBatches(meshes, strips, store, 0, batch);
    ASSERT_EQ(batch.meshCount, 1);
    EXPECT_EQ(batch.normalTangentMask, 0);
    EXPECT_EQ(batch.channelMask, 13);
    EXPECT_EQ(batch.stride, 12 + 4 + 8);
    ASSERT_EQ(batch.TotalVertices(), 8);
    ASSERT_EQ(batch.TotalIndices(), 12);
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    settings.pivot = Vector3f(0, 0, 1);
    ParticleRenderParams params;
    params.simulateLocal = true;
    CompleteRenderParams(settings, 0, false, params);
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(2, true, false);
    ParticleRenderModules modules;
    RenderModulePass(modules, store, snapshot);
    std::vector<uint8_t> vertices(size_t(batch.TotalVertices()) * batch.stride);
    std::vector<uint16_t> indices(size_t(batch.TotalIndices()));
    WriteMeshParticles(params, settings, store, snapshot, batch, vertices.data(), indices.data());
    snapshot.Free();
    ReleaseMeshBatch(batch);
    // Corner (-0.5, -0.5) of the first copy: offset by (0, -2, 0), then scaled by (1, 2, 1).
    float position[3];
    std::memcpy(position, vertices.data(), sizeof(position));
    EXPECT_NEAR(position[0], -0.5f, 1e-5f);
    EXPECT_NEAR(position[1], (-0.5f - 2.0f) * 2.0f, 1e-5f);
    EXPECT_NEAR(position[2], 0.0f, 1e-5f);
    // The lower edge's colour (grey x 0.8 shade) times the particle's.
    const uint8_t* colour = vertices.data() + 12;
    EXPECT_EQ(colour[0], uint8_t(((uint32_t(uint8_t(127 * 0.8f)) + 1) * 200) >> 8));
    EXPECT_EQ(colour[2], 0);
    // The second copy's corner sits at its particle and its indices follow the first copy's four vertices.
    std::memcpy(position, vertices.data() + 4 * batch.stride, sizeof(position));
    EXPECT_NEAR(position[0], 9.5f, 1e-5f);
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[8], 6);
}

// A mesh of `vertices` vertices (a fan of triangles over a small ring) of one colour.
Mesh* MakeRingMesh(uint32_t vertices, const uint8_t rgba[4], std::vector<Object*>& owned)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    mesh->ResizeVertices(vertices, 0x0D);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const VertexData& layout = data.vertexData;
    const uint32_t stride = layout.GetChannelStride(kShaderChannelVertex);
    uint8_t* base = layout.GetChannelPointer(kShaderChannelVertex);
    uint8_t* colours = layout.GetChannelPointer(kShaderChannelColor);
    for (uint32_t v = 0; v < vertices; ++v)
    {
        const float a = 6.2831853f * float(v) / float(vertices);
        const float p[3] = {0.3f * std::cos(a), 0.3f * std::sin(a), 0.0f};
        std::memcpy(base + size_t(stride) * v, p, sizeof(p));
        std::memcpy(colours + size_t(stride) * v, rgba, 4);
    }
    data.m_IndexBuffer.clear();
    for (uint32_t v = 1; v + 1 < vertices; ++v)
        for (uint16_t index : {uint16_t(0), uint16_t(v), uint16_t(v + 1)})
        {
            data.m_IndexBuffer.push_back(uint8_t(index & 0xFF));
            data.m_IndexBuffer.push_back(uint8_t(index >> 8));
        }
    data.m_SubMeshes.clear();
    SubMesh sub;
    sub.indexCount = uint32_t(data.m_IndexBuffer.size() / 2);
    data.m_SubMeshes.push_back(sub);
    mesh->RecalculateSubMeshVertexRange(0);
    mesh->SetChannelsDirty(0x0D, true);
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0.3f, 0.3f, 0.01f)));
    return mesh;
}

// Over eight sub-batches of vertices the batch warns (the particles times the first mesh's vertices, and
// the limit) and draws the particles of the eight sub-batches; with two meshes of different sizes and a
// sort, the sub-batches are those of the sorted order the job writes in.
TEST_F(ParticleRendererFrame, MeshBatchLimitsAndSubBatchesOfTheSortedOrder)
{
    const uint8_t blue[4] = {80, 120, 255, 255};
    Mesh* ring = MakeRingMesh(300, blue, m_Objects);
    std::vector<Particle> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({{-4.0f + 0.004f * float(i), -4.0f + 0.004f * float(i), 0.0f}, 1.0f,
                        ColorRGBA32(255, 255, 255, 255)});
    ParticleSystemRenderer* crowd = AddSystem(Vector3f(0, 0, 0), many, *m_Opaque,
                                              [](ParticleRendererSettings& s) { s.renderMode = kParticleRenderMesh; });
    crowd->SetMesh(0, ring->GetInstanceID());
    {
        objects_test::LogCapture log;
        Render();
        EXPECT_EQ(log.CountExact("Mesh particle system has too many vertices - some particles will be ignored "
                                 "(600000 exceeds limit of 524280)"),
                  1u);
    }
    const MeshParticleBatchInfo& full = crowd->GetGeometryCache().batch;
    EXPECT_EQ(full.subBatchCount, kMeshParticleMaxSubBatches);
    EXPECT_EQ(full.particleLimit, 1744);
    // The renderer goes with its game object (freed on the batch-delete thread): take the object first.
    Object* crowdObject = &crowd->GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), crowdObject));
    DestroyObject(crowdObject);

    const uint8_t red[4] = {255, 60, 60, 255};
    Mesh* square = MakeQuadMesh(0.2f, 0.2f, red, m_Objects);
    std::vector<Particle> mixed;
    for (int i = 0; i < 600; ++i)
        mixed.push_back({{-4.0f + 0.013f * float(i), 0.0f, float((i * 37) % 600) * 0.01f}, 1.0f,
                         ColorRGBA32(255, 255, 255, 255)});
    ParticleSystemRenderer* sorted = AddSystem(Vector3f(0, 0, 0), mixed, *m_Opaque, [](ParticleRendererSettings& s) {
        s.renderMode = kParticleRenderMesh;
        s.sortMode = kParticleSortDistance;
    });
    sorted->SetMesh(0, ring->GetInstanceID());
    sorted->SetMesh(1, square->GetInstanceID());
    Render();
    const MeshParticleBatchInfo& drawn = sorted->GetGeometryCache().batch;
    ASSERT_GE(drawn.subBatchCount, 2);
    // The layout the draw uses is the one of the store's order now (the order the job wrote).
    MeshParticleBatchInfo again = drawn;
    ASSERT_TRUE(ComputeMeshSubBatches(sorted->GetGameObject().QueryComponent<ParticleSystem>()->GetStore(), again));
    ASSERT_EQ(again.subBatchCount, drawn.subBatchCount);
    for (int32_t j = 0; j < drawn.subBatchCount; ++j)
    {
        EXPECT_EQ(again.ends[j].particle, drawn.ends[j].particle) << j;
        EXPECT_EQ(again.ends[j].vertices, drawn.ends[j].vertices) << j;
    }
}

// A mesh with tangents but no normals writes zero normals beside its turned tangents; a sheet frame moves
// and scales the mesh's uvs onto its tile.
TEST_F(ParticleRendererFrame, MeshParticleTangentsWithoutNormalsAndSheetUvs)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    m_Objects.insert(m_Objects.begin(), mesh);
    mesh->ResizeVertices(3, 0x8D);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const VertexData& layout = data.vertexData;
    for (uint32_t v = 0; v < 3; ++v)
    {
        const float p[3] = {float(v), 0.0f, 0.0f};
        const float uv[2] = {0.5f, 1.0f};
        const float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
        const uint8_t white[4] = {255, 255, 255, 255};
        std::memcpy(layout.GetChannelPointer(kShaderChannelVertex) + layout.GetChannelStride(0) * v, p, sizeof(p));
        std::memcpy(layout.GetChannelPointer(kShaderChannelTexCoord0) + layout.GetChannelStride(3) * v, uv,
                    sizeof(uv));
        std::memcpy(layout.GetChannelPointer(kShaderChannelTangent) + layout.GetChannelStride(7) * v, t, sizeof(t));
        std::memcpy(layout.GetChannelPointer(kShaderChannelColor) + layout.GetChannelStride(2) * v, white, 4);
    }
    const uint16_t indices[3] = {0, 1, 2};
    data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
    data.m_SubMeshes.clear();
    SubMesh sub;
    sub.indexCount = 3;
    data.m_SubMeshes.push_back(sub);
    mesh->RecalculateSubMeshVertexRange(0);

    Mesh* meshes[kMeshParticleMaxMeshes] = {mesh, nullptr, nullptr, nullptr};
    const dynamic_array<uint16_t> strips[kMeshParticleMaxMeshes];
    ParticleStore store;
    store.Reserve(1);
    store.Resize(1);
    store.EnableAxisOfRotation();
    store.positionX[0] = store.positionY[0] = store.positionZ[0] = 0.0f;
    // A quarter turn about the default axis (0, 1, 0) of rotation.
    store.rotationZ[0] = 1.5707964f;
    store.sizeX[0] = 1.0f;
    store.color[0] = ColorRGBA32(255, 255, 255, 255);
    store.randomSeed[0] = 0;
    store.agePercent[0] = 0.0f;
    MeshParticleBatchInfo batch;
    SetupMeshBatches(meshes, strips, store, 0, batch);
    ASSERT_EQ(batch.normalTangentMask, 130);
    EXPECT_EQ(batch.channelMask, 130 | 8 | 5);
    ASSERT_EQ(batch.stride, 12 + 12 + 4 + 8 + 16);
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    ParticleRenderParams params;
    params.simulateLocal = true;
    params.sheetPacked = 4u | (2u << 14);
    CompleteRenderParams(settings, 1u, true, params);
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(1, false, true);
    ParticleRenderModules modules;
    RenderModulePass(modules, store, snapshot);
    snapshot.sheetFrame[0] = 0.6f;
    std::vector<uint8_t> vertices(size_t(batch.TotalVertices()) * batch.stride);
    std::vector<uint16_t> out(3);
    WriteMeshParticles(params, settings, store, snapshot, batch, vertices.data(), out.data());
    snapshot.Free();
    ReleaseMeshBatch(batch);
    float v[13];
    std::memcpy(v, vertices.data() + batch.stride, 12 + 12);
    std::memcpy(v + 6, vertices.data() + batch.stride + 28, 8 + 16);
    // Vertex 1 at (1, 0, 0) turned a quarter about y: (0, 0, -1).
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[2], -1.0f, 1e-5f);
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(v[k], 0.0f) << "normal " << k;
    // Frame 4 of 4 x 2 (the lower row's first tile): u = 0.25 x 0.5, v = 0.5 x 1 + 0.
    EXPECT_NEAR(v[6], 0.125f, 1e-5f);
    EXPECT_NEAR(v[7], 0.5f, 1e-5f);
    // The tangent turns with the particle; its w is copied.
    EXPECT_NEAR(v[8], 0.0f, 1e-5f);
    EXPECT_NEAR(v[10], -1.0f, 1e-5f);
    EXPECT_EQ(v[11], -1.0f);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (forward_frame::MakeGlesPlayerScratch("torvo-particles", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { forward_frame::RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}

namespace
{
// The legacy renderer's vertices through an unlit program that shows their uvs: red across a quad's u, green
// along its v, times the vertex colour, so each quad shows which sheet tile it took.
const char* const kUvColourGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
out vec2 v_uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(v_uv.x, v_uv.y, 0.35, 1.0) * v_color; }
#endif
)";
const char* const kUvColourText = R"(Shader "Test/Legacy Particle Uvs" {
SubShader { Pass { Cull Off
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

Material* MakeUvColourMaterial(std::vector<Object*>& owned)
{
    // Position, colour and the first texture coordinates.
    return MakeGlslShaderMaterialOfSources(kUvColourText, {kUvColourGlsl}, owned, 0x0D);
}

class LegacyParticleFrame : public ParticleRendererFrame
{
protected:
    void SetUp() override
    {
        ParticleRendererFrame::SetUp();
        m_Previous = GetRenderManager()->GetCurrentCameraID();
        GetRenderManager()->SetCurrentCameraID(m_Camera->GetInstanceID());
        m_Uvs = MakeUvColourMaterial(m_Objects);
        ASSERT_NE(m_Uvs, nullptr);
    }
    void TearDown() override
    {
        GetRenderManager()->SetCurrentCameraID(m_Previous);
        ParticleRendererFrame::TearDown();
    }

    // A legacy emitter holding exactly these particles (world space), with an animator that leaves them as
    // they are and a renderer of `mode` over a 4 x 2 sheet; one short update hands the bounds to the scene.
    ParticleRenderer* AddLegacy(int32_t mode, const std::vector<LegacyParticle>& particles)
    {
        const char* const components[] = {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                          "ParticleRenderer", nullptr};
        GameObject* go = CreateGameObject("Legacy Particles", components);
        m_Objects.insert(m_Objects.begin(), go);
        auto* emitter = go->QueryComponent<EllipsoidParticleEmitter>();
        emitter->GetSettings().emit = false;
        LegacyAnimatorSettings& animation = go->QueryComponent<ParticleAnimator>()->GetSettings();
        animation.doesAnimateColor = false;
        animation.damping = 1.0f;
        for (const LegacyParticle& p : particles)
            emitter->GetParticles().push_back(p);
        auto* renderer = go->QueryComponent<ParticleRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Uvs->GetInstanceID(), 0);
        renderer->renderMode = mode;
        renderer->uvAnimation = LegacyUVAnimation{4, 2, 1.0f};
        renderer->RebuildUVRects();
        renderer->lengthScale = 1.0f;
        renderer->velocityScale = 0.1f;
        renderer->maxParticleSize = 0.5f;
        emitter->UpdateEmitter(1e-4f);
        Renderer::FlushPendingSceneUpdates(false);
        return renderer;
    }

    static LegacyParticle Particle(const Vector3f& position, float size, float life, uint32_t colour,
                                   float rotation = 0.0f, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        LegacyParticle p;
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.rotation = rotation;
        p.startEnergy = 1.0f;
        p.energy = life;
        p.color = colour;
        return p;
    }

    // The six modes, each with three particles on different tiles of the sheet, under a camera looking down
    // at 35 degrees, and an emitter of a mode outside 0 to 5 (returned).
    ParticleRenderer* BuildSixModesScene()
    {
        Transform* camera = m_Camera->GetGameObject().GetTransform();
        const float angle = 35.0f * 0.017453292f;
        camera->SetPositionAndRotation(Vector3f(0, 10 * std::sin(angle), -10 * std::cos(angle)),
                                       AxisAngleToQuaternion(Vector3f(1, 0, 0), angle));
        const uint32_t white = 0xFFFFFFFFu, warm = 0xFF80E0FFu, cool = 0xFFFFC080u;
        const auto three = [&](const Vector3f& at, float rotation, const Vector3f& velocity)
        {
            return std::vector<LegacyParticle>{
                Particle(at + Vector3f(-0.8f, 0.3f, 0), 1.1f, 0.95f, white, rotation, velocity),
                Particle(at + Vector3f(0.7f, 0.4f, 0.3f), 1.0f, 0.55f, warm, -rotation, velocity),
                Particle(at + Vector3f(0, -0.6f, -0.3f), 0.9f, 0.2f, cool, 0.0f, velocity)};
        };
        namespace Mode = LegacyParticleRenderMode;
        AddLegacy(Mode::Billboard, three(Vector3f(-3.2f, 2.6f, 0), 0.4f, Vector3f(0, 0, 0)));
        AddLegacy(Mode::ForwardStretch, three(Vector3f(-0.6f, 2.6f, 0), 0.0f, Vector3f(4, 1, 0)));
        AddLegacy(Mode::SortedBillboard, three(Vector3f(3.2f, 2.6f, 0), 0.0f, Vector3f(0, 0, 0)));
        AddLegacy(Mode::Stretch, three(Vector3f(-3.0f, -1.6f, 0), 0.0f, Vector3f(0, 5, 0)));
        AddLegacy(Mode::HorizontalBillboard, three(Vector3f(0.0f, -1.8f, 0), 0.0f, Vector3f(0, 0, 0)));
        AddLegacy(Mode::VerticalBillboard, three(Vector3f(3.2f, -1.8f, 0), 0.3f, Vector3f(0, 0, 0)));
        return AddLegacy(7, three(Vector3f(0, 0.4f, 0), 0.0f, Vector3f(0, 0, 0)));
    }

    Material* m_Uvs = nullptr;
    int32_t m_Previous = 0;
};
} // namespace

// The six legacy render modes, each with three particles on different tiles of the 4 x 2 sheet (the tile
// by the particle's remaining life), seen by a camera looking down at 35 degrees so that the horizontal
// quads show: camera-facing, stretched forward along the velocity, sorted camera-facing, stretched back
// from the head, horizontal and upright. A mode outside 0 to 5 draws nothing.
TEST_F(LegacyParticleFrame, TheSixModesWithTheirSheetTiles)
{
    ParticleRenderer* outside = BuildSixModesScene();
    ASSERT_TRUE(outside->IsInScene());
    const float angle = 35.0f * 0.017453292f;
    const imagediff::Image image = Render();
    ExpectGolden(image, "LegacyParticleModes.png");
    // Nothing of the mode outside the range at its particles.
    const uint8_t* empty = Probe(image, 0.0f, 0.4f * std::cos(angle));
    EXPECT_LT(empty[0] + empty[1], 120);
}

// A stretched particle standing still takes its tail from the camera's motion: the node holds the camera's
// velocity in the particles' space, so an emitter in its own space turned 90 degrees about y gets it turned
// back, and in the world both tails lie along the camera's world motion (+x), 1 x 2 x 0.5 / 10 = 0.1 s of it
// (cameraVelocityScale x lengthScale x size / speed) behind the particle.
TEST_F(LegacyParticleFrame, AMovingCameraStretchesAStillParticleAlongItsWorldMotionInEitherSpace)
{
    CameraServices& services = GetCameraServices();
    float (*const inverseDeltaTime)() = services.getInverseDeltaTime;
    services.getInverseDeltaTime = [] { return 10.0f; };
    Transform* cameraTransform = m_Camera->GetGameObject().GetTransform();
    m_Camera->UpdateVelocity();
    cameraTransform->SetPosition(cameraTransform->GetPosition() + Vector3f(1, 0, 0)); // in a tenth of a second
    m_Camera->UpdateVelocity();
    services.getInverseDeltaTime = inverseDeltaTime;
    ASSERT_NEAR(m_Camera->GetVelocity().x, 10.0f, 1e-4f);

    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);
    for (const bool worldSpace : {true, false})
    {
        ParticleRenderer* r = AddLegacy(LegacyParticleRenderMode::Stretch,
                                        {Particle(Vector3f(0, 0, 0), 0.5f, 1.0f, 0xFFFFFFFFu)});
        ParticleEmitter* emitter = r->GetEmitter();
        emitter->GetSettings().useWorldSpace = worldSpace;
        emitter->UpdateEmitter(1e-4f); // the info takes the space
        r->GetGameObject().GetTransform()->SetRotation(turn);
        r->cameraVelocityScale = 1.0f;
        r->velocityScale = 0.0f;
        r->lengthScale = 2.0f;

        RenderNodeQueue queue;
        queue.Resize(1);
        RenderNodeArguments arguments;
        arguments.pageBlock = &queue.AddPageBlock();
        ASSERT_EQ(r->AddAsRenderNode(queue.GetNodes(), arguments), 0) << worldSpace;
        const auto* data = static_cast<const LegacyParticleRenderNodeData*>(queue[0].nodeData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->worldSpace, worldSpace);
        // In the emitter's space the camera's +x is the turned emitter's +z.
        const Vector3f expected = worldSpace ? Vector3f(10, 0, 0) : Vector3f(0, 0, 10);
        EXPECT_NEAR(Magnitude(data->cameraVelocity - expected), 0.0f, 1e-4f) << worldSpace;

        LegacyParticleVertex quad[4];
        GenerateLegacyParticleGeometry(quad, *data);
        // Corners 0 and 3 at the particle, 1 and 2 at the tail's end.
        for (int k = 0; k < 4; ++k)
        {
            const float x = (k == 1 || k == 2) ? 1.0f : 0.0f;
            EXPECT_NEAR(quad[k].position[0], x, 1e-4f) << worldSpace << " " << k;
            EXPECT_NEAR(quad[k].position[2], 0.0f, 1e-4f) << worldSpace << " " << k;
        }
        queue.Clear();
        r->GetGameObject().SetActive(false);
    }
}

namespace
{
class ParticleRendererFrameOnTheRenderThread : public ParticleRendererFrame
{
protected:
    bool OnTheRenderThread() const override { return true; }
};

class LegacyParticleFrameOnTheRenderThread : public LegacyParticleFrame
{
protected:
    bool OnTheRenderThread() const override { return true; }
};
} // namespace

// The stored scenes drawn through the threaded client device, whose render thread replays each frame on the
// OpenGL ES device: the geometry is written when the render thread replays the draws, and the pictures are
// the device's own.
TEST_F(ParticleRendererFrameOnTheRenderThread, BillboardsStreaksLimitsSortingAndManyParticles)
{
    BuildBillboardScene();
    UseWorkers(0);
    ExpectGolden(Render(), "ParticleBillboards.png");
}

TEST_F(ParticleRendererFrameOnTheRenderThread, HorizontalAndVerticalBillboards)
{
    BuildFlatModesScene();
    ExpectGolden(Render(), "ParticleFlatModes.png");
}

TEST_F(ParticleRendererFrameOnTheRenderThread, MeshParticlesOfTwoMeshesAndAStripMesh)
{
    Mesh *square = nullptr, *bar = nullptr, *strip = nullptr;
    ParticleSystemRenderer *two = nullptr, *strips = nullptr;
    BuildMeshScene(square, bar, strip, two, strips);
    UseWorkers(0);
    ExpectGolden(Render(), "ParticleMeshes.png");
}

TEST_F(LegacyParticleFrameOnTheRenderThread, TheSixModesWithTheirSheetTiles)
{
    BuildSixModesScene();
    ExpectGolden(Render(), "LegacyParticleModes.png");
}
