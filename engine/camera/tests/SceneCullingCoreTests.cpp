// The scene and culling core through the player's own start-up: cameras registered and walked in depth
// order, renderers in the renderer scene, parallel culling equal to a brute-force reference and the
// same for 0, 1 and 7 workers, the visibility messages over frames of the player loop, and the
// renderer-scene and camera rules that culling depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/core/math/Intersection.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LODGroupManager.h"
#include "engine/camera/Flare.h"
#include "engine/camera/HaloManager.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/camera/tests/RenderNodeExpect.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/batching/MeshNodeBatch.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace scene_culling_test
{
std::string s_Scratch;
std::string s_DataFolder;
int32_t s_Frame = 0;

struct VisibilityEvent
{
    int32_t frame;
    int32_t renderer;
    std::string what;
    bool operator==(const VisibilityEvent& o) const
    {
        return frame == o.frame && renderer == o.renderer && what == o.what;
    }
};
std::vector<VisibilityEvent>& Events()
{
    static std::vector<VisibilityEvent> events;
    return events;
}

// A native component that records the visibility messages of its game object's renderer and can act
// inside "OnWillRenderObject".
class VisibilityListener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(VisibilityListener, Torvo::Component, 1301)

public:
    VisibilityListener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    // Wants "OnWillRenderObject".
    uint32_t GetWantedMessageFlags() const override { return 16u; }
    void OnVisible(MessageData&) { Events().push_back({s_Frame, Id(), "visible"}); }
    void OnInvisible(MessageData&) { Events().push_back({s_Frame, Id(), "invisible"}); }
    void OnWillRender(MessageData&)
    {
        Events().push_back({s_Frame, Id(), "willRender"});
        if (m_OnWillRender)
            m_OnWillRender(*this);
    }
    int32_t Id() const { return GetGameObject().GetInstanceID(); }
    std::function<void(VisibilityListener&)> m_OnWillRender;
};

// Camera passes in order, and what runs inside "OnPreRender" of a camera.
class CameraProbe : public Torvo::Component
{
    TORVO_DECLARE_CLASS(CameraProbe, Torvo::Component, 1302)

public:
    CameraProbe(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void OnPreRender(MessageData&)
    {
        Rendered().push_back(GetGameObject().GetName());
        if (m_OnPreRender)
            m_OnPreRender();
    }
    static std::vector<std::string>& Rendered()
    {
        static std::vector<std::string> names;
        return names;
    }
    std::function<void()> m_OnPreRender;
};
} // namespace scene_culling_test
using namespace scene_culling_test;

TORVO_IMPLEMENT_CLASS(VisibilityListener, "VisibilityListener")
TORVO_IMPLEMENT_CLASS(CameraProbe, "CameraProbe")

namespace
{
void RegisterTestClasses()
{
    RegisterClassCallbacks(
        VisibilityListener::kClassID, &VisibilityListener::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(VisibilityListener::kClassID, kOnBecameVisible,
                                    &MemberMessageHandler<VisibilityListener, &VisibilityListener::OnVisible>,
                                    0);
            RegisterMessageCallback(
                VisibilityListener::kClassID, kOnBecameInvisible,
                &MemberMessageHandler<VisibilityListener, &VisibilityListener::OnInvisible>, 0);
            RegisterMessageCallback(
                VisibilityListener::kClassID, kOnWillRenderObject,
                &MemberMessageHandler<VisibilityListener, &VisibilityListener::OnWillRender>, 0);
        },
        nullptr, nullptr);
    RegisterClassCallbacks(
        CameraProbe::kClassID, &CameraProbe::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(CameraProbe::kClassID, kOnPreRender,
                                    &MemberMessageHandler<CameraProbe, &CameraProbe::OnPreRender>, 0);
        },
        nullptr, nullptr);
}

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
    AddManager<GraphicsSettings>(managers, kGraphicsSettings);
    AddManager<TimeManager>(managers, kTimeManager);
    BuildSettings* build = MakeObjectAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    AddManager<QualitySettings>(managers, kQualitySettings);
    AddManager<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManager);
    WriteDataFile("globalgamemanagers", managers);
    WriteDataFile("globalgamemanagers.assets",
                  {{1, MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1)}});
    WriteDataFile("sharedassets0.assets", {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}});
    GameObject* root = MakeObjectAt<GameObject>("level0", 1);
    Transform* transform = MakeObjectAt<Transform>("level0", 2);
    root->AddComponentInternal(transform);
    WriteDataFile("level0", {{1, root}, {2, transform}});
}

// The player started once for the group, as the shell starts it.
class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestClasses();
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

GameObject* MakeObject(const char* name, std::initializer_list<const char*> components)
{
    std::vector<const char*> names(components);
    names.push_back(nullptr);
    GameObject* gameObject = CreateGameObject(name, names.data());
    EXPECT_NE(nullptr, gameObject);
    return gameObject;
}

Camera* MakeCamera(const char* name, const Vector3f& position, float depth)
{
    GameObject* gameObject = MakeObject(name, {"Transform", "CameraProbe", "Camera"});
    gameObject->GetTransform()->SetPosition(position);
    Camera* camera = gameObject->QueryComponent<Camera>();
    camera->SetDepth(depth);
    // Re-sorts the camera by its depth.
    GetRenderManager()->RemoveCamera(*camera);
    GetRenderManager()->AddCamera(*camera);
    return camera;
}

MeshRenderer* MakeRenderer(const char* name, const Vector3f& position, const Vector3f& extent, bool listener)
{
    GameObject* gameObject = listener ? MakeObject(name, {"Transform", "MeshRenderer", "VisibilityListener"})
                                      : MakeObject(name, {"Transform", "MeshRenderer"});
    gameObject->GetTransform()->SetPosition(position);
    // The renderer's bounds come from its mesh: one unit box shared by all, scaled to the extent.
    static int32_t s_UnitBoxID = 0;
    if (dynamic_instanceID_cast<Mesh>(Object::IDToPointer(s_UnitBoxID)) == nullptr)
    {
        Mesh* box = CreateObjectOfClass<Mesh>();
        box->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        s_UnitBoxID = box->GetInstanceID();
    }
    gameObject->GetTransform()->SetLocalScale(extent);
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    renderer->SetSharedMeshID(s_UnitBoxID);
    return renderer;
}

void Destroy(std::vector<GameObject*>& objects)
{
    for (GameObject* gameObject : objects)
        DestroyObject(gameObject);
    objects.clear();
}

// One frame of the player loop's rendering steps in their order.
void RenderOneFrame()
{
    ++s_Frame;
    PlayerLoop();
}

// ---------------------------------------------------------------------------------------------------
// Brute-force reference of one camera: the camera sits at `position` looking along +z (no rotation),
// aspect 1 (no screen), so its frustum has the analytic planes below. Answers 1 inside, 0 outside and
// -1 for a box within a small margin of a plane (either answer is right there).
struct ReferenceCamera
{
    Vector3f position;
    bool orthographic;
    float fieldOfView, orthoSize, nearClip, farClip;
    float layerDistances[32];
};

int32_t ClassifyAgainst(const AABB& box, const Vector3f& normal, float d)
{
    const float n = Dot(normal, box.GetCenter()) + d;
    const float r = std::fabs(normal.x) * box.GetExtent().x + std::fabs(normal.y) * box.GetExtent().y +
                    std::fabs(normal.z) * box.GetExtent().z;
    const float margin = 1e-3f * (1.0f + std::fabs(d));
    if (n + r < -margin)
        return 0;
    if (n + r < margin)
        return -1;
    return 1;
}

int32_t ReferenceVisible(const ReferenceCamera& c, const AABB& box, int32_t layer)
{
    std::vector<std::pair<Vector3f, float>> planes;
    const Vector3f p = c.position;
    const float farDistance = c.layerDistances[layer] != 0.0f ? c.layerDistances[layer] : c.farClip;
    planes.push_back({Vector3f(0, 0, 1), -(p.z + c.nearClip)});
    planes.push_back({Vector3f(0, 0, -1), p.z + c.farClip});
    planes.push_back({Vector3f(0, 0, -1), p.z + farDistance});
    if (c.orthographic)
    {
        const float s = c.orthoSize;
        planes.push_back({Vector3f(1, 0, 0), -(p.x - s)});
        planes.push_back({Vector3f(-1, 0, 0), p.x + s});
        planes.push_back({Vector3f(0, 1, 0), -(p.y - s)});
        planes.push_back({Vector3f(0, -1, 0), p.y + s});
    }
    else
    {
        const float t = std::tan(c.fieldOfView * 0.5f * 3.14159265f / 180.0f);
        // x <= t z and -x <= t z relative to the camera, likewise y.
        for (float sx : {1.0f, -1.0f})
        {
            Vector3f n = Normalize(Vector3f(-sx, 0, t));
            planes.push_back({n, -Dot(n, p)});
            Vector3f m = Normalize(Vector3f(0, -sx, t));
            planes.push_back({m, -Dot(m, p)});
        }
    }
    int32_t result = 1;
    for (const auto& plane : planes)
    {
        const int32_t r = ClassifyAgainst(box, plane.first, plane.second);
        if (r == 0)
            return 0;
        if (r < 0)
            result = -1;
    }
    return result;
}

struct CullRun
{
    std::vector<int32_t> visible;
    uint64_t hash = 0;
};

uint64_t HashBytes(uint64_t hash, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Culls and builds the render nodes of one camera; the visible set as game-object IDs.
CullRun CullCamera(Camera& camera)
{
    CullRun run;
    CameraCullingData data;
    camera.Cull(data);
    EXPECT_TRUE(data.culled);
    const RendererCullList& list = data.parameters.lists[kCullListDynamic];
    for (int32_t i = 0; i < data.visible[kCullListDynamic].count; ++i)
    {
        const SceneNode& node = list.nodes[data.visible[kCullListDynamic].indices[i]];
        run.visible.push_back(static_cast<Renderer*>(node.renderer)->GetGameObject().GetInstanceID());
    }
    std::sort(run.visible.begin(), run.visible.end());
    uint64_t hash = 1469598103934665603ull;
    hash = HashBytes(hash, run.visible.data(), run.visible.size() * sizeof(int32_t));
    SharedRendererScene* scene = data.GetSharedRendererScene();
    std::vector<std::pair<int32_t, uint64_t>> nodes;
    for (uint32_t i = 0; i < scene->m_Nodes.size(); ++i)
    {
        const RenderNode& node = scene->m_Nodes[i];
        uint64_t h = 1469598103934665603ull;
        h = HashBytes(h, &node.layer, sizeof(node.layer));
        h = HashBytes(h, &node.lodFade, sizeof(node.lodFade));
        h = HashBytes(h, &node.rendererData.m_WorldAABB, sizeof(AABB));
        h = HashBytes(h, &node.rendererData.m_SortingKey, sizeof(uint32_t));
        h = HashBytes(h, &node.rendererData.m_RendererFlags, sizeof(uint32_t));
        h = HashBytes(h, &node.materialCount, sizeof(int32_t));
        nodes.push_back({static_cast<Renderer*>(node.renderer)->GetGameObject().GetInstanceID(), h});
    }
    EXPECT_EQ(run.visible.size(), nodes.size());
    std::sort(nodes.begin(), nodes.end());
    for (const auto& node : nodes)
        hash = HashBytes(hash, &node.second, sizeof(node.second));
    run.hash = hash;
    return run;
}

void UseWorkers(int32_t workers)
{
    DestroyJobQueue();
    if (workers > 0)
        CreateJobQueueWithWorkerCount(static_cast<uint32_t>(workers));
}
} // namespace

TEST(SceneCullingCore, TenThousandRenderersMatchTheReferenceForEveryWorkerCount)
{
    std::vector<GameObject*> objects;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    std::uniform_real_distribution<float> depth(-20.0f, 160.0f);
    std::uniform_real_distribution<float> size(0.05f, 3.0f);
    std::uniform_int_distribution<int32_t> layer(0, 31);
    std::uniform_int_distribution<int32_t> lodChoice(0, 3);

    // Two groups made from code: one whose first level is always chosen, one too small for any level.
    LODGroupManager& lods = GetLODGroupManager();
    const int32_t set = lods.AddDataSet();
    LODGroupDesc always;
    always.screenRelativeHeights = {0.0f};
    LODGroupDesc never;
    never.screenRelativeHeights = {1e9f};
    const int16_t alwaysGroup = (int16_t)lods.GetDataSet(set)->AddGroup(always);
    const int16_t neverGroup = (int16_t)lods.GetDataSet(set)->AddGroup(never);

    struct Expected
    {
        int32_t id;
        AABB box;
        int32_t layer;
        int32_t lod; // 0 none, 1 visible level, 2 culled level, 3 unknown group
    };
    std::vector<Expected> expected;
    for (int32_t i = 0; i < 10000; ++i)
    {
        const Vector3f position(coordinate(random), coordinate(random), depth(random));
        const Vector3f extent(size(random), size(random), size(random));
        MeshRenderer* renderer = MakeRenderer("R", position, extent, false);
        const int32_t l = layer(random);
        renderer->GetGameObject().SetLayer((uint32_t)l);
        const int32_t lod = lodChoice(random);
        if (lod == 1)
            renderer->SetLODGroupMembership((int16_t)set, alwaysGroup, 1u);
        else if (lod == 2)
            renderer->SetLODGroupMembership((int16_t)set, neverGroup, 1u);
        else if (lod == 3)
            renderer->SetLODGroupMembership((int16_t)set, 77,
                                            1u); // out of range: culled, never read past the end
        objects.push_back(&renderer->GetGameObject());
        expected.push_back({renderer->GetGameObject().GetInstanceID(), AABB(position, extent), l, lod});
    }

    Camera* perspective = MakeCamera("Perspective", Vector3f(0, 0, -5), 0);
    Camera* orthographic = MakeCamera("Orthographic", Vector3f(10, -5, 0), 1);
    orthographic->SetOrthographic(true);
    orthographic->SetOrthographicSize(25.0f);
    objects.push_back(&perspective->GetGameObject());
    objects.push_back(&orthographic->GetGameObject());
    float distances[32] = {};
    for (int32_t l = 0; l < 32; l += 3)
        distances[l] = 20.0f + (float)l * 3.0f;
    perspective->SetLayerCullDistances(distances);
    orthographic->SetLayerCullDistances(distances);
    perspective->SetCullingMask(0xFFFFFFFFu & ~(1u << 5));
    GetRenderManager()->PrepareForRender();

    const ReferenceCamera references[2] = {
        {Vector3f(0, 0, -5), false, 60.0f, 5.0f, 0.3f, 1000.0f, {}},
        {Vector3f(10, -5, 0), true, 60.0f, 25.0f, 0.3f, 1000.0f, {}},
    };
    Camera* cameras[2] = {perspective, orthographic};
    uint64_t hashes[2] = {0, 0};
    for (int32_t workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        for (int32_t c = 0; c < 2; ++c)
        {
            const CullRun run = CullCamera(*cameras[c]);
            ReferenceCamera reference = references[c];
            std::copy(distances, distances + 32, reference.layerDistances);
            const uint32_t mask = cameras[c]->GetCullingMask();
            size_t mismatches = 0;
            for (const Expected& e : expected)
            {
                int32_t want = ReferenceVisible(reference, e.box, e.layer);
                if ((mask & (1u << e.layer)) == 0 || e.lod >= 2)
                    want = 0;
                if (want < 0)
                    continue;
                const bool got = std::binary_search(run.visible.begin(), run.visible.end(), e.id);
                if (got != (want == 1))
                    ++mismatches;
            }
            EXPECT_EQ(0u, mismatches) << "camera " << c;
            EXPECT_GT(run.visible.size(), 100u) << "camera " << c;
            if (workers == 0)
                hashes[c] = run.hash;
            else
                EXPECT_EQ(hashes[c], run.hash) << "camera " << c;
        }
    }
    UseWorkers(7);
    Destroy(objects);
    lods.Clear();
}

TEST(SceneCullingCore, VisibilityMessagesOverPlayerFramesComeOnceEachInOrder)
{
    std::vector<GameObject*> objects;
    Camera* a = MakeCamera("A", Vector3f(0, 0, -10), 0);
    Camera* b = MakeCamera("B", Vector3f(0, 0, -12), 1);
    objects.push_back(&a->GetGameObject());
    objects.push_back(&b->GetGameObject());
    // Seen by both cameras from the first frame; leaves the views in frame 3.
    MeshRenderer* both = MakeRenderer("Both", Vector3f(0, 0, 10), Vector3f(1, 1, 1), true);
    // Behind both cameras until frame 2.
    MeshRenderer* late = MakeRenderer("Late", Vector3f(0, 0, -50), Vector3f(1, 1, 1), true);
    // Disables itself from its own "OnWillRenderObject" in frame 1.
    MeshRenderer* quitter = MakeRenderer("Quitter", Vector3f(2, 0, 10), Vector3f(1, 1, 1), true);
    // Disabled from the mesh renderers' visible-renderer callback in frame 1.
    MeshRenderer* dropped = MakeRenderer("Dropped", Vector3f(-2, 0, 10), Vector3f(1, 1, 1), true);
    for (MeshRenderer* r : {both, late, quitter, dropped})
        objects.push_back(&r->GetGameObject());
    const int32_t bothID = both->GetGameObject().GetInstanceID();
    const int32_t lateID = late->GetGameObject().GetInstanceID();
    const int32_t quitterID = quitter->GetGameObject().GetInstanceID();
    const int32_t droppedID = dropped->GetGameObject().GetInstanceID();
    quitter->GetGameObject().QueryComponent<VisibilityListener>()->m_OnWillRender =
        [quitter](VisibilityListener&) { quitter->SetEnabled(false); };
    static MeshRenderer* s_Dropped = nullptr;
    s_Dropped = dropped;
    auto dropCallback = [](BaseRenderer* const* renderers, int32_t count, Camera*, const Matrix4x4f&)
    {
        for (int32_t i = 0; i < count; ++i)
            if (renderers[i] == s_Dropped && s_Dropped->GetEnabled())
                s_Dropped->SetEnabled(false);
    };
    GetGlobalCallbacks().rendererVisible[kRendererMesh].Register(dropCallback);

    Events().clear();
    s_Frame = 0;
    RenderOneFrame(); // 1
    late->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 20));
    RenderOneFrame(); // 2
    both->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -100));
    RenderOneFrame(); // 3
    RenderOneFrame(); // 4: reports what frame 3 no longer saw
    GetGlobalCallbacks().rendererVisible[kRendererMesh].Unregister(dropCallback);

    auto count = [](int32_t id, const char* what)
    {
        return std::count_if(Events().begin(), Events().end(),
                             [&](const VisibilityEvent& e) { return e.renderer == id && e.what == what; });
    };
    EXPECT_EQ(1, count(bothID, "visible"));
    EXPECT_EQ(1, count(bothID, "invisible"));
    EXPECT_EQ(1, count(lateID, "visible"));
    EXPECT_EQ(0, count(lateID, "invisible"));
    // The disabled renderers left the scene after the camera, with a matching invisible call.
    EXPECT_EQ(1, count(quitterID, "visible"));
    EXPECT_EQ(1, count(quitterID, "invisible"));
    EXPECT_EQ(1, count(droppedID, "visible"));
    EXPECT_EQ(1, count(droppedID, "invisible"));
    EXPECT_FALSE(quitter->IsInScene());
    EXPECT_FALSE(dropped->IsInScene());

    // The table's order: visible in the frame first seen (before "OnWillRenderObject"), invisible at
    // the start of the first frame after the one nobody saw it in.
    std::vector<VisibilityEvent> bothEvents;
    for (const VisibilityEvent& e : Events())
        if (e.renderer == bothID && e.what != "willRender")
            bothEvents.push_back(e);
    const std::vector<VisibilityEvent> wanted = {{1, bothID, "visible"}, {4, bothID, "invisible"}};
    EXPECT_EQ(wanted, bothEvents);
    const auto firstLate = std::find_if(Events().begin(), Events().end(),
                                        [&](const VisibilityEvent& e) { return e.renderer == lateID; });
    ASSERT_NE(Events().end(), firstLate);
    EXPECT_EQ(2, firstLate->frame);
    EXPECT_EQ("visible", firstLate->what);
    Destroy(objects);
}

// A standalone render outside the player's passes applies what its culling deferred: a renderer that
// disables itself in "OnWillRenderObject" has left the scene when the render returns, and nothing
// stays pending for a pass that may never come.
TEST(SceneCullingCore, AStandaloneRenderAppliesTheRemovalsItsCullingDeferred)
{
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("Standalone", Vector3f(0, 0, -10), 0);
    objects.push_back(&camera->GetGameObject());
    camera->SetEnabled(false); // only the standalone render draws it
    MeshRenderer* quitter = MakeRenderer("Quitter", Vector3f(0, 0, 10), Vector3f(1, 1, 1), true);
    MeshRenderer* stays = MakeRenderer("Stays", Vector3f(2, 0, 10), Vector3f(1, 1, 1), true);
    objects.push_back(&quitter->GetGameObject());
    objects.push_back(&stays->GetGameObject());
    quitter->GetGameObject().QueryComponent<VisibilityListener>()->m_OnWillRender =
        [quitter](VisibilityListener&) { quitter->SetEnabled(false); };
    GetRenderManager()->PrepareForRender(); // the new renderers enter the scene
    ASSERT_TRUE(quitter->IsInScene());
    const int32_t nodes = GetRendererScene().GetNodeCount();
    Events().clear();
    camera->StandaloneRender(0, nullptr, -1);
    const int32_t quitterID = quitter->GetGameObject().GetInstanceID();
    EXPECT_EQ(1, std::count_if(Events().begin(), Events().end(),
                               [&](const VisibilityEvent& e)
                               { return e.renderer == quitterID && e.what == "willRender"; }));
    EXPECT_FALSE(quitter->IsInScene());
    EXPECT_TRUE(stays->IsInScene());
    EXPECT_FALSE(GetRendererScene().HasPendingRemovals());
    EXPECT_EQ(nodes - 1, GetRendererScene().GetNodeCount());
    // The remaining renderer's node is still its own after the swap.
    EXPECT_EQ(static_cast<BaseRenderer*>(stays),
              GetRendererScene().GetNode(stays->GetSceneHandle()).renderer);
    Destroy(objects);
}

TEST(SceneCullingCore, RenderManagerOrderDepthTiesRetargetingAndChangesInsideAPass)
{
    RenderManager& manager = *GetRenderManager();
    std::vector<GameObject*> objects;
    Camera* late = MakeCamera("Late", Vector3f(0, 0, 0), 5);
    Camera* first = MakeCamera("First", Vector3f(0, 0, 0), -1);
    Camera* tieA = MakeCamera("TieA", Vector3f(0, 0, 0), 2);
    Camera* tieB = MakeCamera("TieB", Vector3f(0, 0, 0), 2);
    for (Camera* c : {late, first, tieA, tieB})
        objects.push_back(&c->GetGameObject());
    CameraProbe::Rendered().clear();
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"First", "TieA", "TieB", "Late"}), CameraProbe::Rendered());

    // A render texture target moves the camera to the off-screen pass, which renders first.
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    late->SetTargetTextureID(texture->GetInstanceID());
    EXPECT_EQ(1u, manager.GetOffScreenCameraIDs().size());
    CameraProbe::Rendered().clear();
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"Late", "First", "TieA", "TieB"}), CameraProbe::Rendered());
    late->SetTargetTextureID(0);

    // Inside a pass: a camera enabled from "OnPreRender" waits for the next pass; one disabled and
    // enabled again stays; a disabled one is gone after the pass.
    Camera* added = MakeCamera("Added", Vector3f(0, 0, 0), 0);
    objects.push_back(&added->GetGameObject());
    added->SetEnabled(false);
    first->GetGameObject().QueryComponent<CameraProbe>()->m_OnPreRender = [&]
    {
        added->SetEnabled(true);
        tieA->SetEnabled(false);
        tieA->SetEnabled(true);
        tieB->SetEnabled(false);
    };
    CameraProbe::Rendered().clear();
    manager.RenderCameras(0);
    first->GetGameObject().QueryComponent<CameraProbe>()->m_OnPreRender = nullptr;
    EXPECT_EQ((std::vector<std::string>{"First", "TieA", "Late"}), CameraProbe::Rendered());
    CameraProbe::Rendered().clear();
    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"First", "Added", "TieA", "Late"}), CameraProbe::Rendered());

    // A too-small array is refused; a larger one ends in nulls.
    std::vector<Camera*> all(manager.GetCameraCount() + 2, late);
    {
        objects_test::LogCapture log;
        EXPECT_FALSE(manager.GetAllCameras(all.data(), manager.GetCameraCount() - 1));
        EXPECT_TRUE(log.Count("is to small to hold") > 0u);
    }
    EXPECT_TRUE(manager.GetAllCameras(all.data(), (int32_t)all.size()));
    EXPECT_EQ(nullptr, all.back());
    Destroy(objects);
    DestroyObject(texture);
}

TEST(SceneCullingCore, DestroyingATargetTextureSendsItsCamerasBackToTheScreen)
{
    RenderManager& manager = *GetRenderManager();
    Camera* screen = MakeCamera("Screen", Vector3f(0, 0, 0), 0);
    Camera* intoA = MakeCamera("IntoA", Vector3f(0, 0, 0), 1);
    Camera* alsoA = MakeCamera("AlsoA", Vector3f(0, 0, 0), 3);
    Camera* intoB = MakeCamera("IntoB", Vector3f(0, 0, 0), 2);
    std::vector<GameObject*> objects;
    for (Camera* c : {screen, intoA, alsoA, intoB})
        objects.push_back(&c->GetGameObject());
    RenderTexture* a = CreateObjectOfClass<RenderTexture>();
    RenderTexture* b = CreateObjectOfClass<RenderTexture>();
    const int32_t aID = a->GetInstanceID();
    intoA->SetTargetTextureID(aID);
    alsoA->SetTargetTextureID(aID);
    intoB->SetTargetTextureID(b->GetInstanceID());
    ASSERT_EQ(3u, manager.GetOffScreenCameraIDs().size());
    {
        objects_test::LogCapture log;
        DestroyObject(a);
        const std::string message = "Releasing render texture that is set as Camera.targetTexture!";
        EXPECT_EQ(2u, log.CountExact(message));
        for (const auto& entry : log.Entries())
            if (entry.message == message) {
                EXPECT_TRUE(entry.instanceID == intoA->GetInstanceID() ||
                            entry.instanceID == alsoA->GetInstanceID());
            }
    }
    EXPECT_EQ(0, intoA->GetTargetTextureID());
    EXPECT_EQ(0, alsoA->GetTargetTextureID());
    EXPECT_EQ(b->GetInstanceID(), intoB->GetTargetTextureID());
    EXPECT_EQ(std::list<int32_t>{intoB->GetInstanceID()}, manager.GetOffScreenCameraIDs());
    // Back on the screen, in depth order among the others.
    std::vector<int32_t> onScreen(manager.GetOnScreenCameraIDs().begin(),
                                  manager.GetOnScreenCameraIDs().end());
    const auto at = [&](Camera* c)
    { return std::find(onScreen.begin(), onScreen.end(), c->GetInstanceID()); };
    ASSERT_NE(onScreen.end(), at(intoA));
    ASSERT_NE(onScreen.end(), at(alsoA));
    EXPECT_LT(at(screen), at(intoA));
    EXPECT_LT(at(intoA), at(alsoA));
    Destroy(objects);
    DestroyObject(b);
}

// ---------------------------------------------------------------------------------------------------
// The renderer scene on its own, with renderers that are not components.
namespace
{
class BoxRenderer : public BaseRenderer
{
public:
    explicit BoxRenderer(const AABB& box) : BaseRenderer(kRendererDefault), m_Box(box) {}
    void SetSceneHandle(int32_t handle) override { m_Handle = handle; }
    void BecameVisible() override
    {
        BaseRenderer::BecameVisible();
        ++m_Visible;
    }
    void BecameInvisible() override
    {
        BaseRenderer::BecameInvisible();
        ++m_Invisible;
    }
    AABB m_Box;
    int32_t m_Handle = -1;
    int32_t m_Visible = 0, m_Invisible = 0;

protected:
    void UpdateTransformInfo() override { m_WorldAABB = m_Box; }
};

void Visible(RendererScene& scene, std::initializer_list<int32_t> handles)
{
    std::vector<int32_t> indices(handles);
    VisibleIndexList lists[kCullListCount];
    lists[kCullListDynamic].indices = indices.data();
    lists[kCullListDynamic].count = (int32_t)indices.size();
    scene.OnCameraCulled(lists);
}
} // namespace

TEST(SceneCullingCore, RendererSceneSwapRemovalPendingRemovalsAndVisibilityBytes)
{
    RendererScene scene;
    std::vector<BoxRenderer*> renderers;
    for (int32_t i = 0; i < 12; ++i)
    {
        renderers.push_back(new BoxRenderer(AABB(Vector3f((float)i, 0, 0), Vector3f(1, 1, 1))));
        renderers.back()->m_Handle = scene.AddRenderer(*renderers.back());
        EXPECT_EQ(i, renderers.back()->m_Handle);
    }
    {
        objects_test::LogCapture log;
        EXPECT_EQ(nullptr, scene.RemoveRenderer(-1));
        EXPECT_EQ(nullptr, scene.RemoveRenderer(12));
        EXPECT_EQ(2u, log.Count("Invalid SceneHandle"));
        EXPECT_EQ(12, scene.GetNodeCount());
    }

    // The last node (11) moves into slot 1 with its dirty bounds.
    renderers[11]->m_Box = AABB(Vector3f(110, 0, 0), Vector3f(1, 1, 1));
    renderers[11]->MarkBoundsChanged();
    scene.MarkBoundsDirty(11);
    EXPECT_EQ(renderers[1], scene.RemoveRenderer(1));
    EXPECT_EQ(1, renderers[11]->m_Handle);
    EXPECT_EQ(1, scene.GetNode(1).boundsDirty);
    scene.UpdateDirtyBounds();
    EXPECT_EQ(110.0f, scene.GetNodeBounds(1).GetCenter().x);

    // The visibility byte moves unchanged: a reported renderer gets no second became-visible call and
    // its became-invisible call is not delayed.
    BoxRenderer* seen = renderers[10];
    Visible(scene, {10});
    EXPECT_EQ(1, seen->m_Visible);
    EXPECT_EQ(kVisibleThisFrame | kBecameVisibleReported, scene.GetVisibilityFlags(10));
    EXPECT_EQ(renderers[0], scene.RemoveRenderer(0)); // 10 is last and moves into slot 0
    EXPECT_EQ(0, seen->m_Handle);
    EXPECT_EQ(kVisibleThisFrame | kBecameVisibleReported, scene.GetVisibilityFlags(0));
    Visible(scene, {0});
    EXPECT_EQ(1, seen->m_Visible);
    scene.ReportBecameInvisible(); // seen this frame
    EXPECT_EQ(kVisibleLastFrame, scene.GetVisibilityFlags(0));
    scene.ReportBecameInvisible(); // not seen: one invisible call
    EXPECT_EQ(1, seen->m_Invisible);
    scene.ReportBecameInvisible();
    EXPECT_EQ(1, seen->m_Invisible);

    // Removals while locked wait; 3 and 7 together are applied 7 first, so the swap never moves a node
    // that is still pending. The walks skip pending nodes, whose renderers may be gone already.
    ASSERT_EQ(10, scene.GetNodeCount());
    BoxRenderer* at3 = static_cast<BoxRenderer*>(scene.GetNode(3).renderer);
    BaseRenderer* at7 = scene.GetNode(7).renderer;
    BaseRenderer* at8 = scene.GetNode(8).renderer;
    BaseRenderer* at9 = scene.GetNode(9).renderer;
    scene.Lock();
    scene.RemoveRenderer(3);
    scene.RemoveRenderer(7);
    EXPECT_EQ(10, scene.GetNodeCount());
    EXPECT_EQ(1, scene.GetNode(3).pendingRemoval);
    scene.MarkBoundsDirty(3);
    renderers.erase(std::find(renderers.begin(), renderers.end(), at3));
    delete at3; // freed while its removal waits
    scene.StorePreviousFrameMatrices();
    scene.UpdateDirtyBounds();
    Visible(scene, {3});
    scene.ReportBecameInvisible();
    scene.Unlock();
    scene.ApplyPendingRemovals();
    EXPECT_EQ(8, scene.GetNodeCount());
    EXPECT_EQ(at8, scene.GetNode(3).renderer);
    EXPECT_EQ(at9, scene.GetNode(7).renderer);
    for (int32_t h = 0; h < scene.GetNodeCount(); ++h)
    {
        EXPECT_NE(at7, scene.GetNode(h).renderer);
        EXPECT_EQ(h, static_cast<BoxRenderer*>(scene.GetNode(h).renderer)->m_Handle);
    }
    for (BoxRenderer* r : renderers)
        delete r;
}

TEST(SceneCullingCore, CameraDefaultsClampsRectsProjectionAndConversions)
{
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("Table", Vector3f(0, 0, 0), 0);
    objects.push_back(&camera->GetGameObject());
    EXPECT_FLOAT_EQ(0.3f, camera->GetNear());
    EXPECT_FLOAT_EQ(1000.0f, camera->GetFar());
    EXPECT_FLOAT_EQ(60.0f, camera->GetFieldOfView());
    EXPECT_FLOAT_EQ(5.0f, camera->GetOrthographicSize());
    EXPECT_EQ(1u, camera->GetClearFlags());
    EXPECT_FLOAT_EQ(121.0f / 255.0f, camera->GetBackgroundColor().b);
    camera->SetCullingMask(3);
    camera->Reset();
    EXPECT_EQ(3u, camera->GetCullingMask()); // kept by Reset
    {
        objects_test::LogCapture log;
        camera->SetDepthTextureMode(kDepthTextureMotionVectors);
        EXPECT_EQ(5u, camera->GetDepthTextureMode());
        EXPECT_TRUE(log.Count("Adding this flag to depthTexureMode") > 0u);
    }

    struct Clamp
    {
        bool orthographic;
        int32_t path;
        float nearClip, farClip;
        int32_t wantPath;
        float wantNear, wantFar;
    };
    const Clamp clamps[] = {
        {false, -5, 0.001f, 0.005f, -1, 0.01f, 0.02f},
        {false, 9, 1.0f, 500.0f, 3, 1.0f, 500.0f},
        {true, 2, -3.0f, -3.0f, 2, -3.0f, -2.99f},
    };
    for (const Clamp& c : clamps)
    {
        camera->SetOrthographic(c.orthographic);
        camera->SetRenderingPath(c.path);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->CheckConsistency();
        EXPECT_EQ(c.wantPath, camera->GetRenderingPath());
        EXPECT_NEAR(c.wantNear, camera->GetNear(), 1e-6f);
        EXPECT_NEAR(c.wantFar, camera->GetFar(), 1e-5f);
    }
    camera->Reset();

    const RectInt r = RectToRectInt(Rectf{0.4f, 0.6f, 10.2f, 10.2f});
    EXPECT_EQ((RectInt{0, 1, 11, 10}), r);

    CameraServices& services = GetCameraServices();
    auto* previous = services.getScreenSize;
    services.getScreenSize = [](int32_t& w, int32_t& h)
    {
        w = 1000;
        h = 500;
    };
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.5f, 1.0f, 1.0f});
    const Rectf pixels = camera->GetPixelRect();
    EXPECT_EQ((Rectf{500, 250, 500, 250}), pixels);
    EXPECT_FLOAT_EQ(2.0f, camera->GetAspect());
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    EXPECT_FALSE(camera->IsValidToRender() == false);
    camera->SetNormalizedViewportRect(Rectf{1, 0, 0.5f, 1});
    EXPECT_FALSE(camera->IsValidToRender());
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});

    // Near and far recovered from a custom symmetric projection; an off-centre one gives the fields.
    Matrix4x4f custom;
    custom.SetPerspective(50.0f, 2.0f, 0.5f, 50.0f);
    camera->SetProjectionMatrix(custom);
    EXPECT_NEAR(0.5f, camera->GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(50.0f, camera->GetProjectionFar(), 1e-2f);
    EXPECT_FALSE(camera->IsNonObliqueImplicit());
    custom.Get(0, 1) = 0.25f;
    camera->SetProjectionMatrix(custom);
    EXPECT_FLOAT_EQ(0.3f, camera->GetProjectionNear());
    EXPECT_FLOAT_EQ(1000.0f, camera->GetProjectionFar());
    camera->ResetProjectionMatrix();

    // Conversions: the camera at the origin looks along +z.
    bool ok = false;
    const Vector3f ahead = camera->WorldToScreenPoint(Vector3f(0, 0, 10), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(500.0f, ahead.x, 1e-3f);
    EXPECT_NEAR(250.0f, ahead.y, 1e-3f);
    EXPECT_NEAR(10.0f, ahead.z, 1e-4f);
    EXPECT_LT(camera->WorldToScreenPoint(Vector3f(0, 0, -10)).z, 0.0f);
    const Vector3f back = camera->ScreenToWorldPoint(Vector3f(500, 250, 10), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(10.0f, back.z, 1e-3f);
    EXPECT_NEAR(0.0f, back.x, 1e-3f);
    const Vector3f viewport = camera->WorldToViewportPoint(Vector3f(0, 0, 10));
    EXPECT_NEAR(0.5f, viewport.x, 1e-4f);
    const Ray ray = camera->ScreenPointToRay(Vector3f(750, 250, 0));
    EXPECT_NEAR(0.3f, ray.origin.z, 1e-3f);
    EXPECT_GT(ray.direction.x, 0.0f);
    EXPECT_NEAR(1.0f, Magnitude(ray.direction), 1e-4f);
    camera->SetOrthographic(true);
    const Ray straight = camera->ScreenPointToRay(Vector3f(900, 50, 0));
    EXPECT_NEAR(1.0f, straight.direction.z, 1e-5f);
    camera->SetOrthographic(false);

    // Camera-space points, the far plane's width and projections refitted to another near plane, on the
    // 60-degree camera (near 0.3, far 1000) of aspect 2.
    const float halfWidthPerDistance = std::tan(30.0f * 3.14159265f / 180.0f) * 2.0f;
    const Vector3f edge = camera->ViewportToCameraPoint(Vector3f(1.0f, 0.5f, 0.3f));
    EXPECT_NEAR(0.3f * halfWidthPerDistance, edge.x, 1e-4f);
    EXPECT_NEAR(0.0f, edge.y, 1e-5f);
    EXPECT_FLOAT_EQ(0.3f, edge.z);
    EXPECT_NEAR(2.0f * 1000.0f * halfWidthPerDistance, camera->GetFarPlaneWorldWidth(), 0.5f);
    struct RefitCase
    {
        bool orthographic;
        float nearClip;
    };
    for (const RefitCase& c : {RefitCase{false, 1.0f}, RefitCase{false, 0.003f}, RefitCase{true, 5.0f}})
    {
        camera->SetOrthographic(c.orthographic);
        const Matrix4x4f refit = camera->GetNonObliqueProjectionWithNear(c.nearClip);
        const Matrix4x4f& original = camera->GetNonObliqueProjectionMatrix();
        Vector3f onNear, onFar, sideways, sidewaysBefore;
        ASSERT_TRUE(refit.PerspectiveMultiplyPoint3(Vector3f(0, 0, -c.nearClip), onNear));
        ASSERT_TRUE(refit.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1000.0f), onFar));
        EXPECT_NEAR(-1.0f, onNear.z, 1e-3f) << "near " << c.nearClip;
        EXPECT_NEAR(1.0f, onFar.z, 1e-3f) << "near " << c.nearClip;
        ASSERT_TRUE(refit.PerspectiveMultiplyPoint3(Vector3f(2, 1, -10), sideways));
        ASSERT_TRUE(original.PerspectiveMultiplyPoint3(Vector3f(2, 1, -10), sidewaysBefore));
        EXPECT_NEAR(sidewaysBefore.x, sideways.x, 1e-5f) << "the same field of view";
        EXPECT_NEAR(sidewaysBefore.y, sideways.y, 1e-5f);
    }
    camera->SetOrthographic(false);
    // Matrices saved around a temporary override come back with whether they were implicit.
    const Matrix4x4f implicitProjection = camera->GetProjectionMatrix();
    const Camera::SavedMatrices saved = camera->SaveMatrices();
    Matrix4x4f wide;
    wide.SetPerspective(120.0f, 2.0f, 0.3f, 1000.0f);
    camera->SetProjectionMatrix(wide);
    EXPECT_FALSE(camera->IsProjectionImplicit());
    camera->RestoreMatrices(saved);
    EXPECT_TRUE(camera->IsProjectionImplicit());
    EXPECT_TRUE(camera->IsNonObliqueImplicit());
    EXPECT_FLOAT_EQ(implicitProjection.Get(0, 0), camera->GetProjectionMatrix().Get(0, 0));
    const Matrix4x4f ortho = GetOrthoMatrixForRect(Rectf{10, 20, 100, 50});
    const Vector3f low = ortho.MultiplyPoint3(Vector3f(10, 20, 0)), high = ortho.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_FLOAT_EQ(-1.0f, low.x);
    EXPECT_FLOAT_EQ(-1.0f, low.y);
    EXPECT_FLOAT_EQ(1.0f, high.x);
    EXPECT_FLOAT_EQ(1.0f, high.y);
    services.getScreenSize = previous;

    // Culling a camera from its own culling is refused; the outer culling completes.
    MeshRenderer* seen = MakeRenderer("Seen", Vector3f(0, 0, 10), Vector3f(1, 1, 1), true);
    objects.push_back(&seen->GetGameObject());
    seen->GetGameObject().QueryComponent<VisibilityListener>()->m_OnWillRender = [camera](VisibilityListener&)
    {
        CameraCullingData inner;
        camera->Cull(inner);
        EXPECT_FALSE(inner.culled);
    };
    {
        objects_test::LogCapture log;
        GetRenderManager()->PrepareForRender();
        CameraCullingData outer;
        camera->Cull(outer);
        EXPECT_TRUE(outer.culled);
        EXPECT_EQ(1, outer.visible[kCullListDynamic].count);
        EXPECT_TRUE(log.Count("Recursive culling with the same camera is not possible.") > 0u);
    }
    // A culling result that dies unrendered leaves the scene unlocked.
    EXPECT_FALSE(GetRendererScene().IsLocked());

    // The camera's own replacement shader serves a culling that brings none; a request's own wins.
    Shader* own = CreateObjectOfClass<Shader>();
    Shader* requested = CreateObjectOfClass<Shader>();
    camera->SetReplacementShader(own->GetInstanceID(), "RenderType");
    const int32_t renderType = Tintwork::GetShaderTagID("RenderType");
    struct ReplacementCase
    {
        const char* what;
        Shader* request;
        bool reset;
        Shader* expected;
        int32_t tag;
    };
    const ReplacementCase replacementCases[] = {
        {"the camera's", nullptr, false, own, renderType},
        {"the request's", requested, false, requested, 7},
        {"reset", nullptr, true, nullptr, -1},
    };
    for (const ReplacementCase& c : replacementCases)
    {
        if (c.reset)
            camera->ResetReplacementShader();
        GetRenderManager()->PrepareForRender();
        CameraCullingData culled;
        if (c.request != nullptr)
            camera->CullWithReplacement(culled, c.request, 7);
        else
            camera->Cull(culled);
        EXPECT_EQ(c.expected, culled.replacementShader) << c.what;
        if (c.expected != nullptr)
        {
            EXPECT_EQ(c.tag, culled.replacementTag) << c.what;
        }
    }
    Object::DeleteInstance(own);
    Object::DeleteInstance(requested);
    Destroy(objects);
}

// The node of one renderer in a culling result, or null.
const RenderNode* FindNode(CameraCullingData& data, const BaseRenderer* renderer)
{
    SharedRendererScene* scene = data.GetSharedRendererScene();
    for (uint32_t i = 0; scene != nullptr && i < scene->m_Nodes.size(); ++i)
        if (scene->m_Nodes[i].renderer == renderer)
            return &scene->m_Nodes[i];
    return nullptr;
}

// A material as code makes it; without the built-in shaders its data stays unbuilt.
Material* MakeMaterial(int32_t queue)
{
    Material* material = Material::CreateEmpty();
    material->SetRenderQueue(queue);
    return material;
}

// The materials the start-up plugs into the nodes: a loaded material gives its shared data with a held
// reference and its queue on the main thread, a job only data that is built and clean; a missing one
// gives nothing and the caller takes the placeholder.
TEST(SceneCullingCore, NodeMaterialsComeFromTheMaterialCode)
{
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    ASSERT_NE(nullptr, hooks.acquire);
    ASSERT_NE(nullptr, hooks.acquirePlaceholder);
    ASSERT_NE(nullptr, hooks.release);
    Material* material = MakeMaterial(2450);
    ASSERT_NE(nullptr, material);
    RenderNodeMaterial entry;
    // A material whose data was never built: a job may not take it, the main thread builds it.
    Material* fresh = CreateObjectOfClass<Material>();
    EXPECT_EQ(nullptr, fresh->PeekSharedData());
    EXPECT_FALSE(hooks.acquire(fresh->GetInstanceID(), true, entry));
    EXPECT_EQ(nullptr, entry.sharedMaterialData);
    EXPECT_EQ(nullptr, fresh->PeekSharedData());
    DestroyObject(fresh);
    ASSERT_TRUE(hooks.acquire(material->GetInstanceID(), false, entry));
    const SharedMaterialData* shared = material->PeekSharedData();
    ASSERT_EQ(shared, entry.sharedMaterialData);
    EXPECT_EQ(2450, entry.customRenderQueue);
    EXPECT_EQ(2, shared->GetRefCount());
    // A job takes only built data that is not dirty.
    RenderNodeMaterial fromJob;
    const bool ready = (shared->flags & SharedMaterialData::kBuilt) != 0 &&
                       (shared->flags & SharedMaterialData::kStateDirty) == 0;
    EXPECT_EQ(ready, hooks.acquire(material->GetInstanceID(), true, fromJob));
    EXPECT_EQ(ready ? shared : nullptr, fromJob.sharedMaterialData);
    EXPECT_EQ(ready ? 3 : 2, shared->GetRefCount());
    hooks.release(fromJob);
    hooks.release(entry);
    EXPECT_EQ(nullptr, entry.sharedMaterialData);
    EXPECT_EQ(1, material->PeekSharedData()->GetRefCount());
    // Missing objects and objects of another class resolve to nothing.
    EXPECT_FALSE(hooks.acquire(0x7FFFFFF0, false, entry));
    Mesh* notAMaterial = CreateObjectOfClass<Mesh>();
    EXPECT_FALSE(hooks.acquire(notAMaterial->GetInstanceID(), false, entry));
    EXPECT_FALSE(hooks.acquire(notAMaterial->GetInstanceID(), true, entry));
    DestroyObject(notAMaterial);
    RenderNodeMaterial placeholder;
    hooks.acquirePlaceholder(placeholder);
    EXPECT_EQ(GetPlaceholderMaterial()->PeekSharedData(), placeholder.sharedMaterialData);
    hooks.release(placeholder);
    DestroyObject(material);
}

// A MeshFilter and MeshRenderer with a cube: the renderer enters the scene with the cube's bounds, is
// culled, and its node carries the mesh and both materials (the missing one as the placeholder), for
// 0 and 7 workers, while the renderers not ready for the job fill are finished on the main thread.
TEST(SceneCullingCore, MeshRendererNodesCarryTheMeshAndMaterials)
{
    // The mesh uploads to the null device, as a player started with the null device does.
    ASSERT_FALSE(IsGfxDevice());
    GfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("MeshCam", Vector3f(0, 0, 0), 0);
    objects.push_back(&camera->GetGameObject());
    Mesh* cube = CreateObjectOfClass<Mesh>();
    ASSERT_TRUE(BuildBuiltinMesh("Cube.fbx", *cube));
    const AABB cubeBounds = cube->GetBounds();
    ASSERT_FALSE(cubeBounds.IsEmpty());
    Material* material = MakeMaterial(2450);

    // The mesh set before the renderer is added, and a second object that gets it afterwards.
    GameObject* early = MakeObject("Early", {"Transform", "MeshFilter"});
    early->QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
    ASSERT_NE(nullptr, AddComponent(*early, MeshRenderer::kClassID));
    GameObject* behind = MakeObject("Behind", {"Transform", "MeshFilter", "MeshRenderer"});
    objects.push_back(early);
    objects.push_back(behind);
    early->GetTransform()->SetPosition(Vector3f(0, 0, 10));
    behind->GetTransform()->SetPosition(Vector3f(0, 0, -50));
    behind->QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
    MeshRenderer* renderer = early->QueryComponent<MeshRenderer>();
    MeshRenderer* hidden = behind->QueryComponent<MeshRenderer>();
    ASSERT_EQ(cube->GetInstanceID(), renderer->GetSharedMeshID());
    ASSERT_EQ(cube, renderer->GetCachedMesh());
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    renderer->SetMaterial(0x7FFFFFF0, 1); // does not resolve

    for (int32_t workers : {0, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        // The first pass fills on the main thread (the mesh is not uploaded yet); later passes hand the
        // renderer back from the job while its material is not built.
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(pass);
            GetRenderManager()->PrepareForRender();
            ASSERT_TRUE(renderer->IsInScene());
            ASSERT_TRUE(hidden->IsInScene());
            const AABB& world = renderer->GetWorldAABB();
            EXPECT_EQ(cubeBounds.GetCenter() + Vector3f(0, 0, 10), world.GetCenter());
            EXPECT_EQ(cubeBounds.GetExtent(), world.GetExtent());
            CameraCullingData data;
            camera->Cull(data);
            ASSERT_TRUE(data.culled);
            EXPECT_EQ(nullptr, FindNode(data, hidden));
            const RenderNode* node = FindNode(data, renderer);
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(cube->GetMeshID(), static_cast<uint32_t>(node->meshValue));
            EXPECT_EQ(0u, node->combinedMeshID);
            EXPECT_EQ(3, node->nodeFlags);
            EXPECT_EQ(kRendererKindMesh, node->GetRendererKind());
            EXPECT_EQ(&DrawRenderNodeSubMesh, node->drawOne);
            EXPECT_EQ(&ReleaseRenderNodeData, node->release);
            EXPECT_EQ(&DrawMeshNodeBatch, node->drawMany);
            const auto* meshData = static_cast<const MeshRenderData*>(node->nodeData);
            ASSERT_NE(nullptr, meshData);
            EXPECT_EQ(&cube->GetSharedData(), meshData->sharedMesh);
            EXPECT_EQ(renderer->GetInstanceID(), meshData->rendererInstanceID);
            EXPECT_EQ(0, cube->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty));
            ASSERT_EQ(2, node->materialCount);
            EXPECT_EQ(material->PeekSharedData(), node->materials[0].sharedMaterialData);
            EXPECT_EQ(2450, node->materials[0].customRenderQueue);
            EXPECT_EQ(GetPlaceholderMaterial()->PeekSharedData(), node->materials[1].sharedMaterialData);
            EXPECT_EQ(-1, node->materials[1].customRenderQueue);
            EXPECT_EQ(0, node->subMeshIndices[0]);
            EXPECT_EQ(1, node->subMeshIndices[1]);
            // The node holds one reference on the material's data until the result dies.
            EXPECT_EQ(2, material->PeekSharedData()->GetRefCount());
        }
        EXPECT_EQ(1, material->PeekSharedData()->GetRefCount());
    }
    UseWorkers(0);

    // A renderer without a mesh stays out of the nodes; deleting the mesh clears the cached one.
    behind->QueryComponent<MeshFilter>()->SetSharedMesh(0);
    EXPECT_EQ(nullptr, hidden->GetCachedMesh());
    EXPECT_TRUE(hidden->GetLocalAABB().IsEmpty());
    DestroyObject(cube);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    {
        GetRenderManager()->PrepareForRender();
        CameraCullingData data;
        camera->Cull(data);
        EXPECT_EQ(nullptr, FindNode(data, renderer));
    }
    Destroy(objects);
    DestroyObject(material);
    SetGfxDevice(nullptr);
    delete device;
}

namespace
{
std::atomic<int32_t> s_JobNodeAdds{0};
std::atomic<int32_t> s_MainNodeAdds{0};

int32_t CountedJobNodeAdd(RenderNodeJobContext& context, BaseRenderer& renderer, float lodFade,
                          RenderNode* nodes, int32_t nodeIndex, RenderNodePageBlock& pages, void* typeData)
{
    s_JobNodeAdds.fetch_add(1, std::memory_order_relaxed);
    return MeshRenderer::PrepareRenderNodeJob(context, renderer, lodFade, nodes, nodeIndex, pages, typeData);
}

int32_t CountedMainNodeAdd(BaseRenderer& renderer, float lodFade, RenderNode* nodes, int32_t nodeIndex,
                           RenderNodePageBlock& pages, void* typeData)
{
    s_MainNodeAdds.fetch_add(1, std::memory_order_relaxed);
    return MeshRenderer::PrepareRenderNode(renderer, lodFade, nodes, nodeIndex, pages, typeData);
}

const char* const kJobShaderText = R"(Shader "Test/Job Nodes" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

// 500 mesh renderers with built materials on the null device: the culling jobs fill every node themselves
// (none is handed back to the main thread) at 0 and 7 workers, and each node equals the main-thread fill
// of its renderer. The stress copy of this program runs it under ThreadSanitizer.
TEST(MeshNodesFromJobs, FiveHundredRenderersFillTheMainThreadNodesOnTheJobs)
{
    ASSERT_FALSE(IsGfxDevice());
    GfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("JobCam", Vector3f(0, 0, 0), 0);
    objects.push_back(&camera->GetGameObject());
    Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(
        Shader::kClassID, shader_bake::WriteShaderRecord(
                              "JobNodes.shader", kJobShaderText,
                              shader_objects_test::TwoProgramBlob(shader_objects_test::kColorGlsl), {})));
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());
    Material* first = Material::CreateMaterial(shader, 0);
    Material* second = Material::CreateMaterial(shader, 0);
    second->SetRenderQueue(2600);
    Mesh* cube = CreateObjectOfClass<Mesh>();
    ASSERT_TRUE(BuildBuiltinMesh("Cube.fbx", *cube));
    std::vector<MeshRenderer*> renderers;
    for (int32_t i = 0; i < 500; ++i)
    {
        GameObject* object = MakeObject("JobNode", {"Transform", "MeshFilter", "MeshRenderer"});
        objects.push_back(object);
        object->GetTransform()->SetPosition(Vector3f(
            -4.6f + 0.37f * (float)(i % 25), -3.4f + 0.34f * (float)(i / 25), 10.0f + 0.1f * (float)(i % 7)));
        object->GetTransform()->SetLocalScale(Vector3f(0.1f, 0.1f, 0.1f));
        object->QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(i % 3 == 0 ? 2 : 1);
        renderer->SetMaterial(first->GetInstanceID(), 0);
        if (i % 3 == 0)
            renderer->SetMaterial(second->GetInstanceID(), 1);
        renderer->SetSortingOrder(i % 11 - 5);
        renderers.push_back(renderer);
    }
    // A first pass on the main thread uploads the mesh and brings the materials' data up to date.
    {
        GetRenderManager()->PrepareForRender();
        CameraCullingData data;
        camera->Cull(data);
        ASSERT_TRUE(data.culled);
    }
    RenderNodeQueue reference;
    reference.Resize(500);
    RenderNodePageBlock& pages = reference.AddPageBlock();
    std::map<const BaseRenderer*, uint32_t> referenceIndex;
    for (int32_t i = 0; i < 500; ++i)
    {
        ASSERT_EQ(i, MeshRenderer::PrepareRenderNode(*renderers[(size_t)i], 0.0f, reference.GetNodes(), i,
                                                     pages, nullptr));
        referenceIndex[renderers[(size_t)i]] = (uint32_t)i;
    }
    RegisterRenderNodeCallbacks(kRendererMesh, &CountedMainNodeAdd, &CountedJobNodeAdd, nullptr, nullptr);
    for (int32_t workers : {0, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        s_JobNodeAdds = 0;
        s_MainNodeAdds = 0;
        GetRenderManager()->PrepareForRender();
        CameraCullingData data;
        camera->Cull(data);
        SharedRendererScene* scene = data.GetSharedRendererScene();
        ASSERT_NE(nullptr, scene);
        ASSERT_EQ(500u, scene->m_Nodes.size());
        EXPECT_EQ(500, s_JobNodeAdds.load());
        EXPECT_EQ(0, s_MainNodeAdds.load()) << "no renderer handed back to the main thread";
        for (uint32_t n = 0; n < scene->m_Nodes.size() && !HasFailure(); ++n)
        {
            const RenderNode& node = scene->m_Nodes[n];
            const auto found = referenceIndex.find(node.renderer);
            ASSERT_NE(referenceIndex.end(), found);
            render_node_test::ExpectSameNode(reference[found->second], node);
        }
    }
    RegisterRenderNodeCallbacks(kRendererMesh, &MeshRenderer::PrepareRenderNode,
                                &MeshRenderer::PrepareRenderNodeJob, nullptr, nullptr);
    UseWorkers(0);
    reference.Clear();
    Destroy(objects);
    DestroyObject(cube);
    DestroyObject(first);
    DestroyObject(second);
    DestroyObject(shader);
    SetGfxDevice(nullptr);
    delete device;
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        char scratch[] = "/tmp/torvo-culling-XXXXXX";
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

// A game object with a camera, a mesh filter and a mesh renderer, written with type trees by the engine's
// own writer, opens as an object file whose camera and renderer records read back into new objects; the
// bytes are the serialized-file corpus entry v17_le_cameras (written when TORVO_WRITE_FUZZ_CORPUS names a
// folder).
TEST(SceneCullingCore, CameraAndRendererRecordsMakeAFileForTheSerializedFileCorpus)
{
    const std::string name = "cameras";
    GameObject* root = MakeObjectAt<GameObject>(name, 1);
    Transform* transform = MakeObjectAt<Transform>(name, 2);
    Camera* camera = MakeObjectAt<Camera>(name, 3);
    MeshFilter* filter = MakeObjectAt<MeshFilter>(name, 4);
    MeshRenderer* renderer = MakeObjectAt<MeshRenderer>(name, 5);
    root->AddComponentInternal(transform);
    root->AddComponentInternal(camera);
    root->AddComponentInternal(filter);
    root->AddComponentInternal(renderer);
    camera->SetNear(0.5f);
    camera->SetFar(250.0f);
    camera->SetFieldOfView(45.0f);
    camera->SetOrthographicSize(3.0f);
    camera->SetDepth(2.0f);
    renderer->SetSortingOrder(-4);
    renderer->SetMaterialCount(2);
    ObjectFileOptions options;
    options.typeTrees = true;
    const dynamic_array<uint8_t> bytes =
        WriteObjectFile(name, {{1, root}, {2, transform}, {3, camera}, {4, filter}, {5, renderer}}, options);

    MemoryCacheReader reader(bytes);
    SerializedFileFormat file;
    ASSERT_EQ(0, file.ReadHeader(reader, "v17_le_cameras", 0, 0, -1));
    EXPECT_TRUE(file.HasTypeTrees());
    ASSERT_EQ(5u, file.GetObjects().size());
    auto recordOf = [&](int64_t pathID)
    {
        dynamic_array<uint8_t> record(kMemTempAlloc);
        for (const SerializedObjectInfo& info : file.GetObjects())
            if (info.pathID == pathID)
            {
                const uint8_t* start = bytes.data() + file.GetBaseOffset() + info.byteStart;
                record.assign(start, start + info.byteSize);
            }
        return record;
    };
    Camera* cameraCopy = CreateObjectOfClass<Camera>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*cameraCopy, recordOf(3), kNoTransferInstructionFlags));
    EXPECT_EQ(0.5f, cameraCopy->GetNear());
    EXPECT_EQ(250.0f, cameraCopy->GetFar());
    EXPECT_EQ(45.0f, cameraCopy->GetFieldOfView());
    EXPECT_EQ(3.0f, cameraCopy->GetOrthographicSize());
    EXPECT_EQ(2.0f, cameraCopy->GetDepth());
    MeshRenderer* rendererCopy = CreateObjectOfClass<MeshRenderer>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*rendererCopy, recordOf(5), kNoTransferInstructionFlags));
    EXPECT_EQ(-4, rendererCopy->GetSortingOrder());
    EXPECT_EQ(2, rendererCopy->GetMaterialCount());
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        std::ofstream out(std::string(folder) + "/v17_le_cameras", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        EXPECT_TRUE(out.good());
    }
    for (Object* object :
         std::initializer_list<Object*>{cameraCopy, rendererCopy, renderer, filter, camera, transform, root})
        Object::DeleteInstance(object);
}

// Integer arrays given their memory label in braces would take the label as their one element (the
// label is an integer); a fresh culling would then send "OnWillRenderObject" to the object whose
// instance ID equals the label's value.
// A component that wants "OnWillRenderObject", added or removed while the renderer is in the scene, turns the
// node's request on and off at once, without waiting for a bounds change.
TEST(SceneCullingCore, AddingAWillRenderListenerUpdatesTheSceneNode)
{
    std::vector<GameObject*> objects;
    MeshRenderer* renderer = MakeRenderer("Plain", Vector3f(0, 0, 10), Vector3f(1, 1, 1), false);
    objects.push_back(&renderer->GetGameObject());
    Renderer::FlushPendingSceneUpdates(true);
    ASSERT_TRUE(renderer->IsInScene());
    auto wants = [&] { return GetRendererScene().GetNode(renderer->GetSceneHandle()).needsWillRenderMessage; };
    EXPECT_EQ(wants(), 0);
    Torvo::Component* listener = AddComponent(renderer->GetGameObject(), VisibilityListener::kClassID);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(wants(), 1);
    DestroyObject(listener);
    EXPECT_EQ(wants(), 0);
    Destroy(objects);
}

// A copy of a renderer (as Instantiate makes it) keeps its shadow, probe and lightmap settings and its
// probe anchor, which the stored record carries.
TEST(SceneCullingCore, ARendererCopyKeepsItsLightingSettings)
{
    std::vector<GameObject*> objects;
    MeshRenderer* renderer = MakeRenderer("Lit", Vector3f(0, 0, 10), Vector3f(1, 1, 1), false);
    objects.push_back(&renderer->GetGameObject());
    renderer->SetCastShadows(0);
    renderer->SetReceiveShadows(false);
    renderer->SetLightProbeUsage(2);
    renderer->m_LightmapIndex = 3;
    renderer->m_LightmapTilingOffset = Vector4f(2, 2, 0.5f, 0.25f);
    renderer->m_ProbeAnchor = renderer->GetGameObject().GetTransform()->GetInstanceID();
    GameObject* copy = dynamic_instanceID_cast<GameObject>(CloneObject(renderer->GetGameObject()));
    ASSERT_NE(copy, nullptr);
    objects.push_back(copy);
    MeshRenderer* copied = copy->QueryComponent<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetCastShadows(), 0u);
    EXPECT_FALSE(copied->GetReceiveShadows());
    EXPECT_TRUE(copied->GetMotionVectors());
    EXPECT_EQ(copied->GetLightProbeUsage(), 2u);
    EXPECT_EQ(copied->GetReflectionProbeUsage(), 1u);
    EXPECT_EQ(copied->GetRendererType(), renderer->GetRendererType());
    EXPECT_EQ(copied->m_LightmapIndex, 3);
    EXPECT_EQ(copied->m_LightmapTilingOffset, Vector4f(2, 2, 0.5f, 0.25f));
    // The anchor was inside the copied hierarchy: the copy points at its own transform.
    EXPECT_EQ(copied->m_ProbeAnchor, copy->GetTransform()->GetInstanceID());
    Destroy(objects);
}

TEST(SceneCullingCore, AFreshCullingHoldsNoWillRenderReceivers)
{
    CameraCullingData data;
    EXPECT_TRUE(data.willRenderIDs.empty());
    EXPECT_TRUE(data.willRenderRenderers.empty());
}

// Lights through a real cull: the camera's active lights, and a light switched on or off from a
// visibility message that joins or leaves the light list only once the culling result is done with.
TEST(SceneCullingCore, LightsEnterTheCullAndListChangesWaitUntilTheRenderIsDone)
{
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("LightCamera", Vector3f(0, 0, -10), 0);
    objects.push_back(&camera->GetGameObject());
    GameObject* sunObject = MakeObject("Sun", {"Transform", "Light"});
    objects.push_back(sunObject);
    Light* sun = sunObject->QueryComponent<Light>();
    sun->SetType(kLightDirectional);
    GameObject* lampObject = MakeObject("Lamp", {"Transform", "Light"});
    objects.push_back(lampObject);
    lampObject->GetTransform()->SetPosition(Vector3f(0, 0, 5));
    Light* lamp = lampObject->QueryComponent<Light>();
    lamp->SetRange(3.0f);
    GameObject* lateObject = MakeObject("Late", {"Transform", "Light"});
    objects.push_back(lateObject);
    Light* late = lateObject->QueryComponent<Light>();
    late->SetEnabled(false);
    LightManager& lights = GetLightManager();
    ASSERT_EQ(2, lights.GetLightCount());

    MeshRenderer* switcher = MakeRenderer("Switcher", Vector3f(0, 0, 10), Vector3f(1, 1, 1), true);
    objects.push_back(&switcher->GetGameObject());
    int32_t countInCallback = -1;
    switcher->GetGameObject().QueryComponent<VisibilityListener>()->m_OnWillRender = [&](VisibilityListener&)
    {
        late->SetEnabled(true);
        lamp->SetEnabled(false);
        countInCallback = lights.GetLightCount();
    };
    GetRenderManager()->PrepareForRender();
    {
        CameraCullingData data;
        camera->Cull(data);
        ASSERT_TRUE(data.culled);
        const ActiveLights& active = data.activeLights;
        EXPECT_TRUE(active.m_HasMainLight);
        EXPECT_EQ(1, active.m_DirectionalCount);
        EXPECT_EQ(1, active.m_OnscreenPointCount);
        ASSERT_EQ(2, active.GetTotalCount());
        EXPECT_EQ(sun->GetInstanceID(), active.lights[0].m_Light->m_InstanceID);
        EXPECT_EQ(lamp->GetInstanceID(), active.lights[1].m_Light->m_InstanceID);
        EXPECT_TRUE(active.lights[1].m_LightsView);
        // The message ran inside the cull: both changes wait.
        EXPECT_EQ(2, countInCallback);
        EXPECT_EQ(2, lights.GetLightCount());
        EXPECT_EQ(2, lights.GetPendingCount());
        // The render loops see a copy of the lights.
        EXPECT_EQ(2, data.GetSharedRendererScene()->m_Lights.GetTotalCount());
    }
    EXPECT_EQ(0, lights.GetPendingCount());
    ASSERT_EQ(2, lights.GetLightCount());
    EXPECT_EQ(sun, lights.First());
    EXPECT_EQ(late, lights.Next(*sun));
    EXPECT_EQ(nullptr, lights.Next(*late));
    EXPECT_EQ(sun, FindMainLight());

    // A light destroyed while a cull holds the list leaves at once, and its queued change is skipped.
    lights.BeginCulling();
    late->SetEnabled(false);
    EXPECT_EQ(1, lights.GetPendingCount());
    const int32_t lateID = late->GetInstanceID();
    DestroyObject(lateObject);
    EXPECT_EQ(nullptr, Object::IDToPointer(lateID));
    EXPECT_EQ(1, lights.GetLightCount());
    lights.EndCulling();
    EXPECT_EQ(0, lights.GetPendingCount());
    objects.erase(std::find(objects.begin(), objects.end(), lateObject));
    EXPECT_EQ(1, lights.GetLightCount());
    EXPECT_EQ(sun, lights.First());
    EXPECT_EQ(nullptr, lights.Next(*sun));
    Destroy(objects);
    EXPECT_EQ(0, lights.GetLightCount());
}

namespace
{
template <class T> dynamic_array<uint8_t> StreamRecordOut(T& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(TransferFileReferences);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

template <class T> void StreamRecordIn(T& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReaderT<false> reader(0, kMemBaseObject);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    object.TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
}

dynamic_array<uint8_t> StreamLightOut(Light& light)
{
    return StreamRecordOut(light);
}

void StreamLightIn(Light& light, const dynamic_array<uint8_t>& bytes)
{
    StreamRecordIn(light, bytes);
}

void WriteSeeds(const char* folder, std::initializer_list<std::pair<const char*, const dynamic_array<uint8_t>*>> seeds)
{
    for (const auto& seed : seeds)
    {
        std::ofstream out(std::string(folder) + "/" + seed.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.second->data()), (std::streamsize)seed.second->size());
    }
}
} // namespace

// A light's stored record reads back as written; out-of-range values from a record are made safe by the
// load-time check, so no NaN reaches the shared record. With TORVO_WRITE_FUZZ_CORPUS=<folder> set, the
// records are written there as fuzz seeds.
TEST(SceneCullingCore, LightRecordsReadBackAndBadValuesAreMadeSafe)
{
    Light* spot = CreateObjectOfClass<Light>();
    spot->SetType(kLightSpot);
    spot->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    spot->SetIntensity(2.0f);
    spot->SetRange(7.0f);
    spot->SetSpotAngle(45.0f);
    spot->SetRenderMode(1);
    spot->SetCullingMask(5u);
    spot->SetShadows(2);
    spot->SetShadowBias(0.1f);
    spot->SetShadowNormalBias(0.3f);
    spot->SetShadowNearPlane(0.5f);
    spot->SetShadowResolution(2);
    const dynamic_array<uint8_t> bytes = StreamLightOut(*spot);
    Light* read = CreateObjectOfClass<Light>();
    StreamLightIn(*read, bytes);
    EXPECT_EQ(kLightSpot, read->GetType());
    EXPECT_FLOAT_EQ(0.5f, read->GetColor().g);
    EXPECT_FLOAT_EQ(2.0f, read->GetIntensity());
    EXPECT_FLOAT_EQ(7.0f, read->GetRange());
    EXPECT_FLOAT_EQ(45.0f, read->GetSpotAngle());
    EXPECT_EQ(1, read->GetRenderMode());
    EXPECT_EQ(5u, read->GetCullingMask());
    EXPECT_EQ(2, read->GetShadows());
    EXPECT_FLOAT_EQ(0.1f, read->GetShadowBias());
    EXPECT_FLOAT_EQ(0.3f, read->GetShadowNormalBias());
    EXPECT_FLOAT_EQ(0.5f, read->GetShadowNearPlane());
    EXPECT_EQ(2, read->GetShadowResolution());
    const SharedLightData& shared = read->GetSharedLightData();
    EXPECT_FLOAT_EQ(1.0f / std::tan(22.5f * 3.14159265f / 180.0f), shared.m_SpotCotangent);
    EXPECT_FLOAT_EQ(1.0f, shared.m_FinalColor.g * 1.0f);

    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float intensity, range, angle;
        float wantIntensity, wantRange, wantAngle;
    };
    const Case cases[] = {
        {"NaN everywhere", nan, nan, nan, 1.0f, 10.0f, 30.0f},
        {"negative values", -2.0f, -1.0f, -5.0f, 0.0f, 0.0f, 1.0f},
        {"too wide", 1.0f, 1.0f, 400.0f, 1.0f, 1.0f, 179.0f},
    };
    for (const Case& c : cases)
    {
        read->SetIntensity(c.intensity);
        read->SetRange(c.range);
        read->SetSpotAngle(c.angle);
        read->SetColor(ColorRGBAf(nan, 1.0f, 1.0f, 1.0f));
        read->CheckConsistency();
        EXPECT_FLOAT_EQ(c.wantIntensity, read->GetIntensity()) << c.name;
        EXPECT_FLOAT_EQ(c.wantRange, read->GetRange()) << c.name;
        EXPECT_FLOAT_EQ(c.wantAngle, read->GetSpotAngle()) << c.name;
        const SharedLightData& data = read->GetSharedLightData();
        for (float v : {data.m_FinalColor.r, data.m_FinalColor.g, data.m_SpotCotangent,
                        data.m_SpotSphereScale, data.m_Range, data.m_Intensity})
            EXPECT_FALSE(std::isnan(v)) << c.name;
    }
    // The halo flag and the flare reference read back too.
    read->SetDrawHalo(true);
    read->SetFlare(0);
    Light* haloed = CreateObjectOfClass<Light>();
    const dynamic_array<uint8_t> haloBytes = StreamLightOut(*read);
    StreamLightIn(*haloed, haloBytes);
    EXPECT_TRUE(haloed->GetDrawHalo());
    // A projector's record, and the load-time check that keeps its frustum usable.
    Projector* projector = CreateObjectOfClass<Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(1.5f);
    projector->SetIgnoreLayers(1u << 4);
    const dynamic_array<uint8_t> projectorBytes = StreamRecordOut(*projector);
    Projector* projectorRead = CreateObjectOfClass<Projector>();
    StreamRecordIn(*projectorRead, projectorBytes);
    EXPECT_TRUE(projectorRead->GetOrthographic());
    EXPECT_FLOAT_EQ(1.5f, projectorRead->GetOrthographicSize());
    EXPECT_EQ(1u << 4, projectorRead->GetIgnoreLayers());
    projectorRead->SetNearClipPlane(nan);
    projectorRead->SetFarClipPlane(-4.0f);
    projectorRead->CheckConsistency();
    EXPECT_GT(projectorRead->GetFarClipPlane(), projectorRead->GetNearClipPlane());
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        Light* point = CreateObjectOfClass<Light>();
        point->SetRange(3.0f);
        const dynamic_array<uint8_t> pointBytes = StreamLightOut(*point);
        WriteSeeds(folder, {{"spot", &bytes}, {"point", &pointBytes}, {"halo", &haloBytes},
                            {"projector", &projectorBytes}});
        Object::DeleteInstance(point);
    }
    Object::DeleteInstance(projector);
    Object::DeleteInstance(projectorRead);
    Object::DeleteInstance(haloed);
    Object::DeleteInstance(spot);
    Object::DeleteInstance(read);
}

// The lens flare asset's record reads back as written; the texture rectangles of its layouts lie inside
// the texture, and an image index the layout has no image for (or a layout there is none of) draws
// nothing. With TORVO_WRITE_FUZZ_CORPUS=<folder> set, the records are written there as fuzz seeds.
TEST(FlareAsset, RecordsRoundTripAndBadLayoutsDrawNothing)
{
    Flare* flare = CreateObjectOfClass<Flare>();
    flare->SetTextureLayout(1);
    flare->SetUseFog(false);
    FlareElement element;
    element.m_ImageIndex = 3;
    element.m_Position = 0.5f;
    element.m_Size = 12.0f;
    element.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    element.m_Rotate = true;
    flare->GetElements().push_back(element);
    element.m_ImageIndex = 0;
    element.m_UseLightColor = false;
    flare->GetElements().push_back(element);
    const dynamic_array<uint8_t> bytes = StreamRecordOut(*flare);
    Flare* read = CreateObjectOfClass<Flare>();
    StreamRecordIn(*read, bytes);
    EXPECT_EQ(1, read->GetTextureLayout());
    EXPECT_FALSE(read->GetUseFog());
    ASSERT_EQ(2u, read->GetElements().size());
    EXPECT_EQ(3u, read->GetElements()[0].m_ImageIndex);
    EXPECT_FLOAT_EQ(12.0f, read->GetElements()[0].m_Size);
    EXPECT_FLOAT_EQ(0.75f, read->GetElements()[0].m_Color.b);
    EXPECT_TRUE(read->GetElements()[0].m_Rotate);
    EXPECT_FALSE(read->GetElements()[1].m_UseLightColor);

    struct Case
    {
        const char* why;
        int32_t layout;
        uint32_t index;
        bool drawn;
        float rect[4]; // u0, v0, u1, v1 without the half-texel inset
    };
    const Case cases[] = {
        {"layout 0: the large image on top", 0, 0, true, {0, 0.5f, 1, 1}},
        {"layout 0: the second small image", 0, 2, true, {0.5f, 0.25f, 1, 0.5f}},
        {"layout 0: past its five images", 0, 5, false, {}},
        {"layout 1: a medium image", 1, 2, true, {0, 0, 0.5f, 0.25f}},
        {"layout 1: the last small image", 1, 10, true, {0.75f, 0, 1, 0.125f}},
        {"layout 1: past its eleven", 1, 11, false, {}},
        {"layout 3: a 2 x 2 grid's last cell", 3, 3, true, {0.5f, 0, 1, 0.5f}},
        {"layout 3: past its cells", 3, 4, false, {}},
        {"no such layout", -1, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        float rect[4] = {};
        ASSERT_EQ(c.drawn, FlareImageRect(c.layout, c.index, 0.0f, 0.0f, rect)) << c.why;
        if (c.drawn)
        {
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(c.rect[k], rect[k]) << c.why << ", value " << k;
        }
    }
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        flare->SetTextureLayout(3);
        flare->GetElements().resize(1);
        const dynamic_array<uint8_t> grid = StreamRecordOut(*flare);
        WriteSeeds(folder, {{"mixed-layout", &bytes}, {"grid-layout", &grid}});
    }
    Object::DeleteInstance(flare);
    Object::DeleteInstance(read);
}

// A projector's matrices: an orthographic one of size s and aspect a projects the 2as x 2s square in
// front of it onto the texture's unit square; its clip matrix gives x = 0 at the near plane and 1 at the
// far one, its distance matrix depth / far; its culling frustum holds what lies between the planes.
TEST(ProjectorMatrices, AnOrthographicProjectorCoversItsSquareBetweenItsPlanes)
{
    Projector* projector = CreateObjectOfClass<Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(2.0f);
    projector->SetAspectRatio(1.5f);
    projector->SetNearClipPlane(1.0f);
    projector->SetFarClipPlane(5.0f);
    ProjectorMatrices m;
    CalculateProjectorMatrices(*projector, m);
    Plane planes[6];
    ExtractProjectionPlanes(m.culling, planes);
    struct Case
    {
        const char* why;
        Vector3f point; // in the projector's space (it looks along +z)
        float u, v, clip, distance;
        bool inside;
    };
    const Case cases[] = {
        {"the square's upper right corner", Vector3f(3, 2, 3), 1, 1, 0.5f, 0.6f, true},
        {"its lower left corner", Vector3f(-3, -2, 3), 0, 0, 0.5f, 0.6f, true},
        {"the centre at the near plane", Vector3f(0, 0, 1), 0.5f, 0.5f, 0, 0.2f, true},
        {"the centre at the far plane", Vector3f(0, 0, 5), 0.5f, 0.5f, 1, 1, true},
        {"past the far plane", Vector3f(0, 0, 6), 0.5f, 0.5f, 1.25f, 1.2f, false},
        {"beside the square", Vector3f(4, 0, 3), 1.1666667f, 0.5f, 0.5f, 0.6f, false},
    };
    for (const Case& c : cases)
    {
        const Vector3f uv = m.projector.MultiplyPoint3(c.point);
        EXPECT_NEAR(c.u, uv.x, 1e-5f) << c.why;
        EXPECT_NEAR(c.v, uv.y, 1e-5f) << c.why;
        EXPECT_NEAR(c.clip, m.clip.MultiplyPoint3(c.point).x, 1e-5f) << c.why;
        EXPECT_NEAR(c.distance, m.distance.MultiplyPoint3(c.point).x, 1e-5f) << c.why;
        const AABB box(c.point, Vector3f(0.01f, 0.01f, 0.01f));
        EXPECT_EQ(c.inside, IntersectAABBFrustum(box, planes, 6)) << c.why;
    }
    Object::DeleteInstance(projector);
}

// A halo's colour fades between one and two sizes in front of the camera by (t + 1) / 256; its strip is
// 21 vertices: the doubled centre, the rim from the left edge midpoint around and back with the centre
// between, and the centre to end, pulled a third of its size towards the camera.
TEST(HaloGeometry, TheStripAndTheFadeNearTheCamera)
{
    const ColorRGBA32 colour(200, 100, 50, 255);
    struct Case
    {
        const char* why;
        float depth;
        int32_t factor; // of 256
    };
    const Case cases[] = {
        {"three sizes away: as it is", -3.0f, 256},
        {"two sizes away: as it is", -2.0f, 256},
        {"one and a half sizes: about half", -1.5f, 129},
        {"one size: almost nothing", -1.0f, 1},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 faded = HaloFadedColor(colour, c.depth, 1.0f);
        EXPECT_EQ(200 * c.factor / 256, faded.r) << c.why;
        EXPECT_EQ(50 * c.factor / 256, faded.b) << c.why;
    }
    HaloVertex strip[21];
    BuildHaloStrip(Vector3f(0, 0, 0), 1.5f, colour, Vector3f(0, 0, -10), strip);
    const Vector3f centre(0, 0, -0.4995f);
    for (int32_t i : {0, 1, 3, 5, 19, 20})
    {
        EXPECT_NEAR(centre.z, strip[i].position.z, 1e-4f) << "vertex " << i;
        EXPECT_FLOAT_EQ(0.5f, strip[i].uv[0]) << "vertex " << i;
    }
    // The rim starts and ends at the left edge midpoint.
    for (int32_t i : {2, 18})
    {
        EXPECT_FLOAT_EQ(0.0f, strip[i].uv[0]) << "vertex " << i;
        EXPECT_FLOAT_EQ(0.5f, strip[i].uv[1]) << "vertex " << i;
        EXPECT_NEAR(1.5f, std::fabs(strip[i].position.x), 1e-4f) << "vertex " << i;
    }
    // A halo record's handle is one more than the last given out, also after a delete.
    HaloManager halos;
    const int32_t first = halos.AddHalo(), second = halos.AddHalo();
    halos.DeleteHalo(second);
    const int32_t third = halos.AddHalo();
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(second + 1, third) << "a deleted handle is not given out again";
    halos.DeleteHalo(first);
    ASSERT_EQ(1u, halos.GetHalos().size());
    EXPECT_EQ(third, halos.GetHalos()[0].handle);
}

// Shadow caster culling through a real cull: the camera's shadow culling record, the casters of a
// shadowed directional light, and an oblique projection culled with the plain one.
TEST(SceneCullingCore, ShadowCastersOfADirectionalLightAndTheShadowCullRecord)
{
    std::vector<GameObject*> objects;
    Camera* camera = MakeCamera("ShadowCamera", Vector3f(0, 0, -10), 0);
    objects.push_back(&camera->GetGameObject());
    GameObject* sunObject = MakeObject("Sun", {"Transform", "Light"});
    objects.push_back(sunObject);
    Light* sun = sunObject->QueryComponent<Light>();
    sun->SetType(kLightDirectional); // shines along +z, the camera's view
    sun->SetShadows(1);
    const struct
    {
        const char* name;
        Vector3f position;
        bool caster;
    } boxes[] = {
        {"InView", Vector3f(0, 0, 5), true},
        {"BehindTheCamera", Vector3f(0, 0, -40), true},
        {"PastTheShadowRange", Vector3f(0, 0, 5000), false},
        {"FarToTheSide", Vector3f(5000, 0, 5), false},
    };
    std::vector<int32_t> ids;
    for (const auto& box : boxes)
    {
        MeshRenderer* renderer = MakeRenderer(box.name, box.position, Vector3f(1, 1, 1), false);
        objects.push_back(&renderer->GetGameObject());
        ids.push_back(renderer->GetGameObject().GetInstanceID());
    }
    GetRenderManager()->PrepareForRender();
    ASSERT_NE(nullptr, GetQualitySettingsPtr());
    const QualitySettings& quality = *GetQualitySettingsPtr();
    const float shadowDistance = std::min(camera->GetFar(), quality.GetShadowDistance());
    ASSERT_GT(shadowDistance, 0.0f);
    {
        CameraCullingData data;
        camera->Cull(data);
        ASSERT_TRUE(data.culled);
        const ShadowCullData& view = data.shadowCullData;
        EXPECT_FLOAT_EQ(shadowDistance, view.shadowDistance);
        EXPECT_NEAR(1.0f, view.viewDir.z, 1e-5f);
        // The far plane of the shadow planes sits at the shadow distance, of the full planes at the far clip.
        EXPECT_NEAR(0.0f, view.m_ShadowPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -10 + shadowDistance)),
                    1e-3f);
        EXPECT_NEAR(0.0f, view.m_FullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -10 + camera->GetFar())),
                    1e-2f);
        EXPECT_EQ(quality.GetCurrent().shadowProjection != 0, view.hasShadowCullingSphere);
        if (view.hasShadowCullingSphere)
        {
            const float f = GetShadowSphereOffsetFraction(false, camera->GetFieldOfView());
            EXPECT_NEAR(-10 + f * shadowDistance, view.shadowCullingSphere.z, 1e-3f);
            EXPECT_NEAR((1 - f) * shadowDistance, view.shadowCullingSphere.w, 1e-3f);
        }
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(camera->GetWorldToClipMatrix().GetPtr()[i], view.shadowWorldToClip.GetPtr()[i]);

        ASSERT_EQ(1, data.shadowedLightCount);
        EXPECT_EQ(0, data.activeLights.lights[0].m_ShadowedLightIndex);
        ShadowedLight& shadowed = data.shadowedLights[0];
        shadowed.fence.Sync();
        std::vector<int32_t> casters;
        const RendererCullList& list = data.parameters.lists[kCullListDynamic];
        for (int32_t i = 0; i < shadowed.casters[kCullListDynamic].count; ++i)
            casters.push_back(
                list.nodes[shadowed.casters[kCullListDynamic].indices[i]].renderer->GetRendererInstanceID());
        for (size_t b = 0; b < ids.size(); ++b)
        {
            const int32_t rendererID = objects[2 + b]->QueryComponent<MeshRenderer>()->GetInstanceID();
            EXPECT_EQ(boxes[b].caster, std::count(casters.begin(), casters.end(), rendererID) == 1)
                << boxes[b].name;
        }
    }

    // An oblique near plane skews the far corners off the camera's rays: the plain projection is used.
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    const float clip[4] = {0.0f, -0.5f, -1.0f, -2.0f}; // camera space, the view along -z
    const float q[4] = {(std::copysign(1.0f, clip[0]) + oblique.Get(0, 2)) / oblique.Get(0, 0),
                        (std::copysign(1.0f, clip[1]) + oblique.Get(1, 2)) / oblique.Get(1, 1), -1.0f,
                        (1.0f + oblique.Get(2, 2)) / oblique.Get(2, 3)};
    const float scale = 2.0f / (clip[0] * q[0] + clip[1] * q[1] + clip[2] * q[2] + clip[3] * q[3]);
    for (int32_t c = 0; c < 4; ++c)
        oblique.Get(2, c) = clip[c] * scale - oblique.Get(3, c);
    camera->SetProjectionMatrix(oblique);
    {
        CameraCullingData data;
        camera->Cull(data);
        const ShadowCullData& view = data.shadowCullData;
        const Matrix4x4f plain = view.shadowProjection * camera->GetWorldToCameraMatrix();
        float fromCamera = 0.0f;
        for (int32_t i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(plain.GetPtr()[i], view.shadowWorldToClip.GetPtr()[i], 1e-5f) << i;
            fromCamera = std::max(fromCamera, std::fabs(camera->GetWorldToClipMatrix().GetPtr()[i] -
                                                        view.shadowWorldToClip.GetPtr()[i]));
        }
        EXPECT_GT(fromCamera, 0.01f);
    }
    camera->ResetProjectionMatrix();
    Destroy(objects);
}
