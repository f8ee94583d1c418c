// The level bundle (samples/level.txt) the data builder writes, played through the player's own start-up
// stages and first-scene load: the scene's level loader reads the level file (tools/levelwriter's sample
// level, stored as a text asset of its bytes) in its wake-up and builds the groups, prefab instances and
// terrain from the builder's prefabs; the terrain's fill, edge strip and collider band exist with their
// meshes, and a part prefab dropped on the ground rests on the band through the player's loop. The part
// prefabs carry the engine components the sample gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/text/TextMesh.h"
#include "game/render/level/LevelReference.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "tools/levelwriter/LevelWriter.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace TE = TorvoEngine;
using TE::Vector2;
using TE::Vector3;

namespace
{
std::string s_Scratch;
// An audio source line for the propeller prefab, added to the level sample's lines.
constexpr char kPropellerSourceLine[] =
    "clip Hum | volume 0.5 | pitch -1.25 | priority 64 | spatialBlend 1 | minDistance 2 | "
    "maxDistance 40 | rolloff linear | loop | noPlayOnAwake";
// The clip it plays: a quarter second of 100 Hz at 48000 Hz, written as WAV into the scene's resource file
// after a second clip's Ogg Vorbis bytes.
constexpr char kBuzzClipLine[] = "Buzz | ogg | tone 300 | seconds 0.1";
constexpr char kHumClipLine[] = "Hum | wav | tone 100 | seconds 0.25 | level 0.5";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The level file as the level writer writes it; the sample's copy must be the same bytes.
        const std::vector<uint8_t> level = levelwriter::Write(levelwriter::SampleLevel());
        ASSERT_EQ(level, ReadBytes(TORVO_SAMPLES "/level1.bytes"))
            << "samples/level1.bytes is not the level writer's sample level";
        const std::string levelFile = s_Scratch + "/level1.bytes";
        std::ofstream(levelFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(level.data()), std::streamsize(level.size()));
        ASSERT_TRUE(BuildSampleBundle(
            TORVO_SAMPLES "/level.txt", s_Scratch, s_Scratch + "/databuilder.log",
            {"textasset.1=Levels/Level1.txt | file | " + levelFile,
             "prefab.8.audiosource=" + std::string(kPropellerSourceLine),
             "audioclip.1=" + std::string(kBuzzClipLine), "audioclip.2=" + std::string(kHumClipLine),
             "prefab.8.audiofilter=lowpass | cutoffFrequency 2000 | lowpassResonanceQ 2",
             "prefab.8.audiofilter.2=echo | delay 120.7 | decayRatio 0.25 | wetMix 3",
             "prefab.8.audiofilter.3=reverb | reverbPreset 5", "prefab.6.audiolistener=disabled"}));
        const std::string data = s_Scratch + "/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override
    {
        // The meshes the loader made for the terrain belong to no asset file; the player's stop does not
        // always destroy objects that scripts made and nothing else destroyed, so they go here as a
        // scene change would drop them.
        dynamic_array<Object*, alignof(Object*)> meshes;
        Object::FindObjectsOfType(Mesh::kClassID, meshes, true);
        for (Object* mesh : meshes)
            if (!mesh->IsPersistent())
                DestroyObject(mesh);
        StopPlayerStages();
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

TE::GameObject* Find(const char* name)
{
    return TE::GameObject::Find(S(name));
}

void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TE::GameObject* LoadPrefab(const char* path)
{
    return rt::As<TE::GameObject>(
        TE::Resources::Load(S(path), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
}

// The player's time manager on a clock the test moves: each PlayerLoop after Step advances 0.02 s, one
// fixed step of the physics.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

TEST(DataBuilderLevelScene, TheLoaderBuildsTheLevelFilesObjectsAndTerrain)
{
    // The loader's end state.
    EXPECT_FALSE(LevelDataLoader::get_IsLoading());
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(GameObject::kClassID, found, true);
    GameObject* loaderObject = nullptr;
    for (Object* object : found)
        if (std::string(object->GetName()) == "Level Loader")
            loaderObject = static_cast<GameObject*>(object);
    ASSERT_NE(loaderObject, nullptr);
    EXPECT_FALSE(loaderObject->IsActive()) << "the loader deactivates itself after the read";
    EXPECT_EQ(GetTagManagerPtr()->TagToString((int32_t)loaderObject->GetTag()), "Level")
        << "the sample's tag";

    // Names, world positions, rotations and scales of the groups and prefab instances.
    TE::GameObject* scenery = Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    ExpectNear(scenery->get_transform()->get_position(), {0, 1, 0}, "Scenery");
    TE::GameObject* sign = Find("Sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->get_transform()->get_parent(), scenery->get_transform());
    ExpectNear(sign->get_transform()->get_position(), {-3, 1, 0}, "Sign");
    TE::GameObject* crate = Find("Crate");
    ASSERT_NE(crate, nullptr);
    ExpectNear(crate->get_transform()->get_position(), {3, 4, 0}, "Crate");
    ExpectNear(crate->get_transform()->get_eulerAngles(), {0, 0, 90}, "Crate rotation");
    ExpectNear(crate->get_transform()->get_localScale(), {2, 2, 1}, "Crate scale");
    EXPECT_EQ(rt::StringToUtf8(sign->GetComponent<LevelDataObject>()->get_LevelName()), "Level-7");
    // A prop instance keeps the prefab's renderer.
    EXPECT_NE(crate->GetComponent<TE::Renderer>(), nullptr);

    // The terrain instance of the builder's prefab: the fill with UVs from the file's offset and the
    // prefab's tiling (2, 4), its colour and the referenced texture.
    TE::GameObject* ground = Find("Ground");
    ASSERT_NE(ground, nullptr);
    auto* terrain = ground->GetComponent<TerrainMeshBuilder>();
    ASSERT_NE(terrain, nullptr);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.x, 2.0f);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.y, 4.0f);
    TE::Transform* fillTransform = ground->get_transform()->Find(S(terrain::kFillChildName));
    ASSERT_NE(fillTransform, nullptr);
    TE::GameObject* fillChild = fillTransform->get_gameObject();
    TE::Mesh* fill = fillChild->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_NE(fill, nullptr);
    rt::Array<Vector3>* vertices = fill->get_vertices();
    rt::Array<Vector2>* uvs = fill->get_uv();
    const int32_t n = vertices->Length();
    ASSERT_EQ(n, 7);
    for (int32_t i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ((*uvs)[i].x, ((*vertices)[i].x - 1.0f) / 2.0f);
        EXPECT_FLOAT_EQ((*uvs)[i].y, ((*vertices)[i].y - 2.0f) / 4.0f);
    }
    rt::Array<int32_t>* triangles = fill->get_triangles();
    float sum = 0.0f;
    for (int32_t t = 0; t + 2 < triangles->Length(); t += 3)
    {
        const Vector3 a = (*vertices)[(*triangles)[t]], b = (*vertices)[(*triangles)[t + 1]],
                      c = (*vertices)[(*triangles)[t + 2]];
        sum += std::fabs(0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)));
    }
    float outline = 0.0f;
    for (int32_t i = 0, j = n - 1; i < n; j = i++)
        outline += (*vertices)[j].x * (*vertices)[i].y - (*vertices)[i].x * (*vertices)[j].y;
    EXPECT_NEAR(sum, std::fabs(0.5f * outline), 1e-3f);
    TE::Material* fillMaterial = TerrainMeshPart::RendererOf(fillChild)->get_sharedMaterial();
    ASSERT_NE(fillMaterial, nullptr);
    EXPECT_NEAR(fillMaterial->get_color().g, 192.0f / 255.0f, 1e-5f);
    TE::Texture* reference = fillMaterial->get_mainTexture();
    ASSERT_NE(reference, nullptr) << "the loader's reference 0 is the fill texture";
    EXPECT_EQ(rt::StringToUtf8(reference->get_name()), "Soft.psd");

    // The edge strip and the decoded control image.
    TE::GameObject* edgeChild = ground->get_transform()->Find(S(terrain::kEdgeChildName))->get_gameObject();
    TE::Mesh* edge = edgeChild->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->get_vertexCount(), 10);
    EXPECT_FLOAT_EQ(edge->get_vertices()->operator[](3).z, -0.01f);
    ASSERT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Count(), 1);
    EXPECT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Item(0)->get_width(), 4);

    // The collider band on the prefab's mesh collider child, on the terrain layer the sample defines.
    TE::GameObject* colliderChild =
        ground->get_transform()->Find(S(terrain::kColliderChildName))->get_gameObject();
    TE::MeshCollider* collider = colliderChild->GetComponent<TE::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    TE::Mesh* band = collider->get_sharedMesh();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->get_vertexCount(), 2 * n);
    rt::Array<int32_t>* bandIndices = band->get_triangles();
    ASSERT_EQ(bandIndices->Length(), 6 * n);
    EXPECT_EQ((*bandIndices)[6 * n - 6], 2 * n - 2);
    EXPECT_EQ((*bandIndices)[6 * n - 1], 1);
    EXPECT_EQ(colliderChild->get_layer(),
              GetTagManagerPtr()->StringToLayer(terrain::kTerrainColliderLayerName));
    EXPECT_EQ(colliderChild->get_layer(), 9);
}

// The part prefabs hold the components the sample gives them; an instance of the driver dropped on the
// flat right part of the ground rests on the collider band after 200 fixed steps of the player's loop.
TEST(DataBuilderLevelScene, PartPrefabsCarryTheirComponentsAndADriverRestsOnTheGround)
{
    struct Expected
    {
        const char* path;
        float mass;
        float drag;
        int32_t constraints;
        int32_t colliderClass; // of the root's collider
        float colour[3];       // of the renderer's material
    };
    const int32_t planar =
        Rigidbody::kFreezePositionZ | Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationY;
    const Expected parts[] = {
        {"Prefabs/Driver", 1.0f, 0.2f, planar, BoxCollider::kClassID, {0.9f, 0.7f, 0.2f}},
        {"Prefabs/Frame", 0.5f, 0.1f, planar, BoxCollider::kClassID, {0.6f, 0.45f, 0.3f}},
        {"Prefabs/Propeller", 0.3f, 0.0f, planar, SphereCollider::kClassID, {0.3f, 0.3f, 0.35f}},
    };
    TagManager* tags = GetTagManagerPtr();
    for (const Expected& part : parts)
    {
        SCOPED_TRACE(part.path);
        TE::GameObject* prefab = LoadPrefab(part.path);
        ASSERT_NE(prefab, nullptr);
        GameObject* native = bindings::Argument<GameObject>(prefab);
        ASSERT_NE(native, nullptr);
        Rigidbody* body = native->QueryComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->GetMass(), part.mass);
        EXPECT_FLOAT_EQ(body->GetDrag(), part.drag);
        EXPECT_EQ(body->GetConstraints(), part.constraints);
        Collider* collider = native->QueryComponent<Collider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->GetClassID(), part.colliderClass);
        TE::Material* material = prefab->GetComponent<TE::Renderer>()->get_sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_NEAR(material->get_color().r, part.colour[0], 1e-5f);
        EXPECT_NEAR(material->get_color().g, part.colour[1], 1e-5f);
        EXPECT_NEAR(material->get_color().b, part.colour[2], 1e-5f);
        EXPECT_EQ((int32_t)native->GetLayer(), tags->StringToLayer("Parts"));
        EXPECT_EQ(tags->TagToString((int32_t)native->GetTag()), "Contraption");
        EXPECT_NE(native->QueryComponent<MonoBehaviour>(), nullptr) << "the part's game script";
    }
    // The sign: a text mesh, a 2D trigger box and a 2D circle.
    {
        TE::GameObject* sign = LoadPrefab("Prefabs/Sign");
        ASSERT_NE(sign, nullptr);
        GameObject* native = bindings::Argument<GameObject>(sign);
        auto* text = native->QueryComponent<TextRenderingPrivate::TextMesh>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->GetText().c_str()), "GO");
        EXPECT_FLOAT_EQ(text->GetCharacterSize(), 0.2f);
        EXPECT_EQ(text->GetAnchor(), 4);
        auto* box = native->QueryComponent<BoxCollider2D>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_Size, Vector2f(2, 1));
        EXPECT_EQ(box->m_Offset, Vector2f(0, 0.5f));
        EXPECT_TRUE(box->m_IsTrigger);
        auto* circle = native->QueryComponent<CircleCollider2D>();
        ASSERT_NE(circle, nullptr);
        EXPECT_FLOAT_EQ(circle->m_Radius, 0.25f);
        EXPECT_EQ(circle->m_Offset, Vector2f(0, -0.5f));
        EXPECT_FALSE(circle->m_IsTrigger);
    }
    // The propeller's blade turns on a hinge about z, connected to the hub's body; a copy's hinge
    // connects to the copy's hub.
    TE::GameObject* propeller = TE::Object::Instantiate(LoadPrefab("Prefabs/Propeller"));
    ASSERT_NE(propeller, nullptr);
    TE::Transform* blade = propeller->get_transform()->Find(S("Blade"));
    ASSERT_NE(blade, nullptr);
    auto* hinge =
        bindings::Argument<GameObject>(blade->get_gameObject())->QueryComponent<Torvo::HingeJoint>();
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->GetConnectedBody(),
              bindings::Argument<GameObject>(propeller)->QueryComponent<Rigidbody>());
    EXPECT_EQ(hinge->GetAxis(), Vector3f(0, 0, 1));
    ExpectNear(blade->get_localScale(), {1.6f, 0.2f, 0.05f}, "blade scale");
    TE::Object::DestroyImmediate(propeller);

    // A driver dropped on the ground's flat right part.
    TE::GameObject* driver = TE::Object::Instantiate(LoadPrefab("Prefabs/Driver"));
    ASSERT_NE(driver, nullptr);
    driver->get_transform()->set_position(Vector3{12.0f, 3.0f, 0.0f});
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    ASSERT_NE(time, nullptr);
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    for (int32_t i = 0; i < 202; ++i)
    {
        clock.now += 0.02;
        PlayerLoop();
    }
    time->SetClock(nullptr);
    const Vector3 rest = driver->get_transform()->get_position();
    EXPECT_NEAR(rest.y, 0.5f, 0.1f);
    EXPECT_NEAR(rest.x, 12.0f, 0.5f);
    EXPECT_LT(std::fabs(driver->GetComponent<TE::Rigidbody>()->get_velocity().y), 0.05f);
    TE::Object::DestroyImmediate(driver);
}

// The propeller prefab's audio source as its sample line gave it, with its clip; the other fields keep their
// defaults.
TEST(DataBuilderLevelScene, APrefabCarriesTheAudioSourceOfItsSampleLine)
{
    TE::GameObject* propeller = LoadPrefab("Prefabs/Propeller");
    ASSERT_NE(propeller, nullptr);
    auto* source = bindings::Argument<GameObject>(propeller)->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetVolume(), 0.5f);
    EXPECT_EQ(source->GetPitch(), -1.25f);
    EXPECT_EQ(source->GetPriority(), 64);
    EXPECT_EQ(source->GetSpatialBlend(), 1.0f);
    EXPECT_EQ(source->GetMinDistance(), 2.0f);
    EXPECT_EQ(source->GetMaxDistance(), 40.0f);
    EXPECT_EQ(source->GetRolloffMode(), 1);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FALSE(source->GetMute());
    EXPECT_FALSE(source->GetPlayOnAwake());
    EXPECT_EQ(source->DopplerLevel, 1.0f);
    EXPECT_FALSE(source->m_NeedsUpgrade);
    // The clip names its bytes in the scene's resource file: the WAV of 12000 16-bit frames, placed after
    // the other clip's Ogg stream from a 16-byte boundary.
    AudioClip* clip = source->GetAudioClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Hum");
    EXPECT_EQ(clip->m_Frequency, 48000);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->m_BitsPerSample, 16);
    EXPECT_EQ(clip->m_Length, 0.25f);
    EXPECT_EQ(clip->m_LoadType, kAudioClipDecoded);
    const StreamedResource& resource = clip->GetResource();
    EXPECT_EQ(std::string(resource.m_Source.c_str()), "sharedassets0.resource");
    EXPECT_GT(resource.m_Offset, 0u);
    EXPECT_EQ(resource.m_Offset % 16, 0u);
    EXPECT_EQ(resource.m_Size, 44u + 12000u * 2u);
    const std::vector<uint8_t> file = ReadBytes(s_Scratch + "/Data/sharedassets0.resource");
    ASSERT_EQ(file.size(), resource.m_Offset + resource.m_Size);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "OggS") << "the other clip comes first";
    EXPECT_EQ(std::string(file.begin() + long(resource.m_Offset), file.begin() + long(resource.m_Offset) + 4),
              "RIFF");
    EXPECT_EQ(
        std::string(file.begin() + long(resource.m_Offset) + 8, file.begin() + long(resource.m_Offset) + 12),
        "WAVE");
    EXPECT_EQ(bindings::Argument<GameObject>(LoadPrefab("Prefabs/Driver"))->QueryComponent<AudioSource>(),
              nullptr);
}

// The propeller's three filter lines, in the order of their lines, with their values (a wet mix above the
// echo's range clamped to 1, its delay truncated to whole milliseconds), and the driver's listener,
// switched off.
TEST(DataBuilderLevelScene, FilterAndListenerLinesGiveTheirComponents)
{
    GameObject* propeller = bindings::Argument<GameObject>(LoadPrefab("Prefabs/Propeller"));
    ASSERT_NE(propeller, nullptr);
    auto* lowPass = propeller->QueryComponent<AudioLowPassFilter>();
    auto* echo = propeller->QueryComponent<AudioEchoFilter>();
    auto* reverb = propeller->QueryComponent<AudioReverbFilter>();
    ASSERT_NE(lowPass, nullptr);
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(reverb, nullptr);
    int lowPassAt = -1, echoAt = -1, reverbAt = -1;
    for (int i = 0; i < propeller->GetComponentCount(); ++i)
    {
        Torvo::Component* component = propeller->GetComponentPtrAtIndex(i);
        lowPassAt = component == lowPass ? i : lowPassAt;
        echoAt = component == echo ? i : echoAt;
        reverbAt = component == reverb ? i : reverbAt;
    }
    EXPECT_LT(lowPassAt, echoAt);
    EXPECT_LT(echoAt, reverbAt);
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 2000.0f, 0.01f);
    EXPECT_EQ(lowPass->m_LowpassResonanceQ, 2.0f);
    EXPECT_EQ(echo->m_Delay, 120u);
    EXPECT_EQ(echo->m_DecayRatio, 0.25f);
    EXPECT_EQ(echo->m_WetMix, 1.0f);
    EXPECT_EQ(reverb->m_ReverbPreset, 5);
    AudioListener* listener =
        bindings::Argument<GameObject>(LoadPrefab("Prefabs/Driver"))->QueryComponent<AudioListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->GetEnabled());
}

// A listener tracks its velocity in the fixed step (mode 1) on a rigid body or below one, however deep,
// else in the frame update (mode 2): the propeller and its blade have bodies, plain objects none.
TEST(DataBuilderLevelScene, AListenersVelocityModeFollowsTheRigidBodiesAboveIt)
{
    TE::GameObject* propeller = TE::Object::Instantiate(LoadPrefab("Prefabs/Propeller"));
    ASSERT_NE(propeller, nullptr);
    TE::Transform* blade = propeller->get_transform()->Find(S("Blade"));
    ASSERT_NE(blade, nullptr);
    auto* underBlade = rt::NewObject<TE::GameObject>(S("Under Blade"));
    underBlade->get_transform()->SetParent(blade);
    auto* plain = rt::NewObject<TE::GameObject>(S("Plain"));
    auto mode = [](TE::GameObject* object)
    { return AudioListener::ResolveVelocityUpdateMode(*bindings::Argument<GameObject>(object)); };
    EXPECT_EQ(mode(propeller), 1);
    EXPECT_EQ(mode(blade->get_gameObject()), 1);
    EXPECT_EQ(mode(underBlade), 1) << "two levels below a body";
    EXPECT_EQ(mode(plain), 2);
    TE::Object::DestroyImmediate(plain);
    TE::Object::DestroyImmediate(propeller);
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-databuilder-level-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
