// A writer-made level file with groups, prefab instances, a terrain (a PNG control image, collider on)
// and a component-data block, loaded by a level scene's loader in its wake-up: the names, positions,
// rotations and scales it builds, the terrain's fill, edge strip and collider band, the loader's end
// state, and a box dropped on the band through the player's physics. Then a table of writer-made files,
// damaged or unusual, each building what the format says or stopping with the error of its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/ResourceManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/TextAsset.h"
#include "engine/textures/Texture2D.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/render/level/LevelReference.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"
#include "tools/levelwriter/LevelWriter.h"

namespace
{
namespace TE = TorvoEngine;
namespace lw = levelwriter;
using TE::Vector2;
using TE::Vector3;

using game_test::kSimulateSlot;

// A scene with a time and a physics manager, the physics module as the player's start-up makes it.
struct PhysicsWorld : game_test::PhysicsRunWorld
{
    void Step()
    {
        clock.Advance();
        CallPlayerLoopHook(kSimulateSlot);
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

class LevelFileBuildsTerrain : public ::testing::Test
{
protected:
    std::unique_ptr<shader_objects_test::NullDeviceShaderRuntime> m_ShaderRuntime;
    std::unique_ptr<shader_objects_test::ShaderWorld> m_Shaders;
    Object* m_PreviousMapper = nullptr;

    void SetUp() override
    {
        // The fill shader the terrain finds by name, declaring the texture its material is given.
        m_ShaderRuntime = std::make_unique<shader_objects_test::NullDeviceShaderRuntime>();
        m_Shaders = std::make_unique<shader_objects_test::ShaderWorld>();
        Shader* fill = m_Shaders->ReadTexturedShader(terrain::kFillShaderName);
        auto* mapper = static_cast<ScriptMapper*>(
            Object::CreateByClassId(ScriptMapper::kClassID, 0, kMemBaseObject, kRegisterNow));
        m_Shaders->objects.push_back(mapper);
        mapper->AddShader(PPtr<Shader>(fill), terrain::kFillShaderName);
        m_PreviousMapper = static_cast<Object*>(GetManagerPtrFromContext(kScriptMapper));
        SetManagerPtrInContext(kScriptMapper, mapper);

        // The terrain prefab: the component with its three children and a fill material; the prop
        // prefab carries the level-name component that component data configures.
        m_terrainPrefab = rt::NewObject<TE::GameObject>(S("TerrainPrefab"));
        auto* terrain = m_terrainPrefab->AddComponent<TerrainMeshBuilder>();
        terrain->m_fillTiling = Vector2{2.0f, 4.0f};
        terrain->EnsureParts();
        terrain->m_fillMesh->BuildMaterial();
        m_terrainPrefab->get_transform()->set_position(Vector3{0.0f, -500.0f, 0.0f});
        m_propPrefab = rt::NewObject<TE::GameObject>(S("PropPrefab"));
        m_propPrefab->AddComponent<LevelDataObject>();
        m_propPrefab->get_transform()->set_position(Vector3{0.0f, -900.0f, 0.0f});
        m_control = rt::NewObject<TE::Texture2D>(2, 2);
    }

    void TearDown() override
    {
        for (const char* name : {"Scenery", "Ground", "Loader", "Lone", "Box", "Empty", "Kind0", "Kind3"})
            while (TE::GameObject* o = Find(name))
                TE::Object::DestroyImmediate(o);
        for (TE::GameObject* o : {m_terrainPrefab, m_propPrefab})
            TE::Object::DestroyImmediate(o);
        TE::Object::DestroyImmediate(m_control);
        // The control textures the loader made belong to no asset; they go with the device that has
        // them, as a scene change would drop them.
        dynamic_array<Object*, alignof(Object*)> textures;
        Object::FindObjectsOfType(::Texture2D::kClassID, textures, true);
        for (Object* texture : textures)
            if (!texture->IsPersistent())
                DestroyObject(texture);
        SetManagerPtrInContext(kScriptMapper, m_PreviousMapper);
        m_Shaders.reset();
        m_ShaderRuntime.reset();
    }

    // A level scene's loader over the file, woken up as the scene starts it.
    LevelDataLoader* Load(const std::vector<uint8_t>& bytes, const char* assetName = "levels/level1")
    {
        ::TextAsset* asset = CreateObjectOfClass<::TextAsset>();
        asset->SetScriptBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Object::SetIsPersistent(asset, true); // as an asset read from the game's data
        m_assetID = asset->GetInstanceID();
        GetResourceManagerPtr()->AddResource(std::string(assetName) + ".txt", PPtr<Object>(asset));
        auto* object = rt::NewObject<TE::GameObject>(S("Loader"));
        object->SetActive(false);
        auto* loader = object->AddComponent<LevelDataLoader>();
        loader->AddPrefab(m_terrainPrefab);
        loader->AddPrefab(m_propPrefab);
        loader->m_references->Add(m_control);
        auto* reference = rt::NewObject<BundleAssetReference>();
        reference->set_AssetName(S(assetName));
        loader->set_LevelAsset(reference);
        object->SetActive(true);
        return loader;
    }

    TE::GameObject* m_terrainPrefab = nullptr;
    TE::GameObject* m_propPrefab = nullptr;
    TE::Texture2D* m_control = nullptr;
    int32_t m_assetID = 0;
};

TEST_F(LevelFileBuildsTerrain, TheSampleLevelBuildsItsObjectsTerrainAndGround)
{
    PhysicsWorld world;
    objects_test::LogCapture log;
    LevelDataLoader* loader = Load(lw::Write(lw::SampleLevel()));

    // The loader's end state.
    EXPECT_FALSE(LevelDataLoader::get_IsLoading());
    EXPECT_FALSE(loader->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Object::IDToPointer(m_assetID), nullptr) << "the level asset is unloaded";
    EXPECT_EQ(log.Count(terrain::kLogLevelFileError), 0u);

    // Names, world positions, rotations and scales.
    TE::GameObject* scenery = Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    ExpectNear(scenery->get_transform()->get_position(), {0, 1, 0}, "Scenery");
    TE::GameObject* sign = Find("Sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->get_transform()->get_parent(), scenery->get_transform());
    ExpectNear(sign->get_transform()->get_position(), {-3, 1, 0}, "Sign");
    TE::GameObject* crate = Find("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(rt::StringToUtf8(crate->get_transform()->get_parent()->get_gameObject()->get_name()), "Props");
    ExpectNear(crate->get_transform()->get_position(), {3, 4, 0}, "Crate");
    ExpectNear(crate->get_transform()->get_eulerAngles(), {0, 0, 90}, "Crate rotation");
    ExpectNear(crate->get_transform()->get_localScale(), {2, 2, 1}, "Crate scale");
    // The component-data block set the sign's level name.
    EXPECT_EQ(rt::StringToUtf8(sign->GetComponent<LevelDataObject>()->get_LevelName()), "Level-7");
    EXPECT_EQ(rt::StringToUtf8(crate->GetComponent<LevelDataObject>()->get_LevelName()), "");

    // The terrain: fill UVs from the offset and the prefab's tiling, the fill colour and texture.
    TE::GameObject* ground = Find("Ground");
    ASSERT_NE(ground, nullptr);
    auto* terrain = ground->GetComponent<TerrainMeshBuilder>();
    EXPECT_FLOAT_EQ(terrain->m_fillOffset.x, 1.0f);
    EXPECT_FLOAT_EQ(terrain->m_fillOffset.y, 2.0f);
    TE::GameObject* fillChild = ground->get_transform()->Find(S(terrain::kFillChildName))->get_gameObject();
    TE::Mesh* fill = fillChild->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    rt::Array<Vector3>* vertices = fill->get_vertices();
    rt::Array<Vector2>* uvs = fill->get_uv();
    const int32_t n = vertices->Length();
    ASSERT_EQ(n, 7);
    for (int32_t i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ((*uvs)[i].x, ((*vertices)[i].x - 1.0f) / 2.0f);
        EXPECT_FLOAT_EQ((*uvs)[i].y, ((*vertices)[i].y - 2.0f) / 4.0f);
    }
    // The fill triangles' areas add up to the outline's area.
    rt::Array<int32_t>* triangles = fill->get_triangles();
    float sum = 0.0f;
    for (int32_t t = 0; t < triangles->Length(); t += 3)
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
    EXPECT_NEAR(fillMaterial->get_color().g, 192.0f / 255.0f, 1e-5f);
    EXPECT_EQ(fillMaterial->get_mainTexture(), m_control);

    // The edge strip, its styles and the decoded control image.
    TE::GameObject* edgeChild = ground->get_transform()->Find(S(terrain::kEdgeChildName))->get_gameObject();
    TE::Mesh* edge = edgeChild->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_EQ(edge->get_vertexCount(), 10);
    EXPECT_FLOAT_EQ(edge->get_vertices()->operator[](3).z, -0.01f);
    EXPECT_FLOAT_EQ(edge->get_uv()->operator[](2).x, 15.0f);
    EXPECT_FLOAT_EQ(edge->get_uv()->operator[](3).y, 1.0f);
    ASSERT_EQ(terrain->m_styles->get_Count(), 1);
    EXPECT_FLOAT_EQ(terrain->m_styles->get_Item(0)->m_tileLength, 2.0f);
    EXPECT_TRUE(terrain->m_styles->get_Item(0)->m_flag);
    ASSERT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Count(), 1);
    EXPECT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Item(0)->get_width(), 4);
    EXPECT_EQ(TerrainMeshPart::RendererOf(edgeChild)->get_sharedMaterials()->Length(), 1);

    // The collider band: 2n vertices, 6n indices, the last quad closing on the first.
    TE::GameObject* colliderChild =
        ground->get_transform()->Find(S(terrain::kColliderChildName))->get_gameObject();
    TE::Mesh* band = colliderChild->GetComponent<TE::MeshCollider>()->get_sharedMesh();
    EXPECT_EQ(band->get_vertexCount(), 2 * n);
    rt::Array<int32_t>* bandIndices = band->get_triangles();
    ASSERT_EQ(bandIndices->Length(), 6 * n);
    EXPECT_EQ((*bandIndices)[6 * n - 6], 2 * n - 2);
    EXPECT_EQ((*bandIndices)[6 * n - 4], 0);
    EXPECT_EQ((*bandIndices)[6 * n - 1], 1);

    // A box dropped on the flat right part of the ground rests on the band after 200 steps.
    auto* box = rt::NewObject<TE::GameObject>(S("Box"));
    box->AddComponent<TE::BoxCollider>();
    auto* body = box->AddComponent<TE::Rigidbody>();
    box->get_transform()->set_position(Vector3{12.0f, 3.0f, 0.0f});
    for (int32_t i = 0; i < 200; ++i)
        world.Step();
    const Vector3 rest = box->get_transform()->get_position();
    EXPECT_NEAR(rest.y, 0.5f, 0.1f);
    EXPECT_NEAR(rest.x, 12.0f, 0.5f);
    EXPECT_LT(std::fabs(body->get_velocity().y), 0.05f);
}

lw::Object Prop(const char* name, uint8_t extraKind = 0)
{
    lw::Object o;
    o.name = name;
    o.prefabIndex = 1;
    o.extraKind = extraKind;
    return o;
}

lw::Object GroundWith(void (*change)(lw::Terrain&))
{
    lw::Object o = lw::SampleLevel()[1];
    change(o.terrain);
    return o;
}

// Each writer-made file builds what the format says, or stops with one log line naming the byte; the
// loader always ends inactive with the flag clear and the asset unloaded.
TEST_F(LevelFileBuildsTerrain, UnusualAndDamagedFilesBuildWhatTheySayOrStopWithTheErrorOfTheirKind)
{
    lw::Object negative;
    negative.kind = lw::Object::kGroup;
    negative.name = "Empty";
    negative.overrideChildCount = true;
    negative.childCount = -2;
    lw::Object otherTarget = Prop("Lone", 2);
    otherTarget.componentText =
        "object Somebody\n\tcomponent LevelDataObject\n\t\tstring m_levelName = \"Changed\"\n\t\t\t\n";
    std::vector<lw::Object> badIndex = lw::SampleLevel();
    badIndex[1].prefabIndex = 9;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* raised;             // the error the wake-up stops with (null: none)
        std::vector<const char*> built; // objects that exist afterwards
        void (*check)(LevelFileBuildsTerrain&);
    } cases[] = {
        {"no objects", lw::Write({}), nullptr, {}, nullptr},
        {"negative child count",
         lw::Write({negative}),
         nullptr,
         {"Empty"},
         [](LevelFileBuildsTerrain&) { EXPECT_EQ(Find("Empty")->get_transform()->get_childCount(), 0); }},
        {"extra kinds 0 and 3",
         lw::Write({Prop("Kind0", 0), Prop("Kind3", 3)}),
         nullptr,
         {"Kind0", "Kind3"},
         nullptr},
        {"edge strip under 4 vertices",
         lw::Write({GroundWith(
             [](lw::Terrain& t)
             {
                 t.edge.positions.resize(3);
                 t.edge.indices = {0, 1, 2};
             })}),
         nullptr,
         {"Ground"},
         [](LevelFileBuildsTerrain&)
         {
             TE::Mesh* edge = Find("Ground")
                                  ->get_transform()
                                  ->Find(S(terrain::kEdgeChildName))
                                  ->get_gameObject()
                                  ->GetComponent<TE::MeshFilter>()
                                  ->get_sharedMesh();
             rt::Array<Vector2>* uvs = edge->get_uv();
             ASSERT_EQ(uvs->Length(), 3);
             for (int32_t i = 0; i < 3; ++i)
                 EXPECT_EQ((*uvs)[i], (Vector2{0, 0}));
         }},
        {"no collider",
         lw::Write({GroundWith([](lw::Terrain& t) { t.hasCollider = false; })}),
         nullptr,
         {"Ground"},
         [](LevelFileBuildsTerrain&)
         {
             EXPECT_TRUE(
                 TE::Object::RtIsNull(Find("Ground")->get_transform()->Find(S(terrain::kColliderChildName))));
         }},
        {"component data naming another object",
         lw::Write({otherTarget}),
         nullptr,
         {"Lone"},
         [](LevelFileBuildsTerrain&) {
             EXPECT_EQ(rt::StringToUtf8(Find("Lone")->GetComponent<LevelDataObject>()->get_LevelName()), "");
         }},
        {"truncated",
         lw::Write(lw::SampleLevel(), lw::Damage{.truncateAt = 40}),
         "EndOfStreamException",
         {"Scenery"},
         nullptr},
        {"bad index",
         lw::Write(badIndex),
         "IndexOutOfRangeException",
         {"Scenery", "Sign", "Crate"},
         [](LevelFileBuildsTerrain&) { EXPECT_EQ(Find("Ground"), nullptr); }},
        {"huge count",
         lw::Write(lw::SampleLevel(), lw::Damage{.hugeObjectCount = true}),
         "FormatException",
         {},
         nullptr},
        // The engine's image loading refuses undecodable bytes: the reader stops at the terrain's record
        // with the loader's error.
        {"undecodable control image",
         lw::Write({GroundWith([](lw::Terrain& t) { t.controlImage = std::vector<uint8_t>(16, 7); })}),
         "FormatException",
         {"Ground"},
         nullptr},
    };
    // Appended rather than made by operator+ on a temporary string, where GCC 12 warns falsely
    // (-Warray-bounds) about copying the short-string buffer of a result too long to be in it.
    std::string damagedAt = terrain::kLogLevelFileError;
    damagedAt += " at byte ";
    int32_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        objects_test::LogCapture log;
        // An asset a failed read leaves loaded keeps its name: each case loads its own.
        LevelDataLoader* loader = Load(c.bytes, ("levels/case" + std::to_string(index++)).c_str());
        const bool raised = c.raised != nullptr;
        EXPECT_FALSE(LevelDataLoader::get_IsLoading());
        // A damaged file stops the wake-up with its error: the asset is not unloaded and the loader
        // stays active.
        EXPECT_EQ(loader->get_gameObject()->get_activeSelf(), raised);
        EXPECT_EQ(Object::IDToPointer(m_assetID) != nullptr, raised);
        EXPECT_EQ(log.Count(damagedAt), 0u)
            << "the error is raised, not logged as a warning";
        if (raised)
        {
            // The error of the read, by its kind, with its byte offset.
            auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(c.bytes.size()));
            std::copy(c.bytes.begin(), c.bytes.end(), bytes->Data());
            std::string kind, message;
            try
            {
                loader->ReadLevel(bytes);
            }
            catch (const rt::ManagedException& e)
            {
                kind = rt::ClassGetName(e.GetClass());
                message = e.Message();
            }
            EXPECT_EQ(kind, c.raised);
            EXPECT_EQ(message.rfind(damagedAt, 0), 0u)
                << message;
            EXPECT_FALSE(LevelDataLoader::get_IsLoading());
            loader->get_gameObject()->SetActive(false);
        }
        for (const char* name : c.built)
            EXPECT_NE(Find(name), nullptr) << name;
        if (c.check != nullptr)
            c.check(*this);
        TearDown();
        SetUp();
    }
}

// Damaged copies of the sample (bytes overwritten, cut out or widened into huge counts) never crash or
// hang the loader: each ends with the flag clear and no warning line (a damaged read raises its error).
TEST_F(LevelFileBuildsTerrain, DamagedCopiesOfTheSampleNeverBreakTheLoader)
{
    const std::vector<uint8_t> sample = lw::Write(lw::SampleLevel());
    uint32_t state = 2463534242u;
    auto next = [&]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int32_t round = 0; round < 120; ++round)
    {
        std::vector<uint8_t> bytes = sample;
        for (uint32_t k = 0, edits = 1 + next() % 4; k < edits && !bytes.empty(); ++k)
        {
            const size_t at = next() % bytes.size();
            switch (next() % 3)
            {
            case 0:
                bytes[at] = uint8_t(next());
                break;
            case 1:
                bytes.erase(bytes.begin() + long(at),
                            bytes.begin() + long(std::min(bytes.size(), at + 1 + next() % 8)));
                break;
            default:
                for (size_t i = at; i < std::min(bytes.size(), at + 4); ++i)
                    bytes[i] = 0x7F;
            }
        }
        SCOPED_TRACE(round);
        objects_test::LogCapture log;
        LevelDataLoader* loader = Load(bytes, ("levels/round" + std::to_string(round)).c_str());
        EXPECT_FALSE(LevelDataLoader::get_IsLoading());
        EXPECT_EQ(log.Count(std::string(terrain::kLogLevelFileError) + " at byte "), 0u);
        // A damaged read stops the wake-up (the loader stays active); the loader is switched off here
        // so that the next round starts alone.
        loader->get_gameObject()->SetActive(false);
        for (const char* name : {"Sign", "Crate", "Props"})
            while (TE::GameObject* o = Find(name))
                TE::Object::DestroyImmediate(o);
        TearDown();
        SetUp();
    }
}
} // namespace
