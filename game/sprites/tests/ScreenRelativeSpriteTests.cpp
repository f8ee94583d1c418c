// Atlas sprite quads on the engine's meshes: the quad of an entry, its pivot shift in integer sums, the
// UV rectangle with its border, the rebuild rules (a new mesh only for a new size or shift, or when
// forced), the collider fit, the passive sprite and the lookups that fall back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/scenery/SpriteSeams.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;

void ExpectVec(const TE::Vector3& v, float x, float y)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(ScreenRelativeSprite, ReferenceScreenEntryGivesTheTwentyUnitQuad)
{
    MakeTable({Plain("wide", 768, 384, 0.25f, 0.5f, 0.5f, 0.25f)});
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Wide");
    sprite->m_spriteId = rt::StringNew("wide");
    EXPECT_EQ(sprite->GetWorldSize().x, 0.0f); // before any SetSprite
    sprite->get_gameObject()->SetActive(true); // Awake looks the id up

    TE::Mesh* mesh = sprite->get_Mesh();
    ASSERT_TRUE(TE::Object::op_Implicit(mesh));
    const auto v = Vertices(mesh);
    ASSERT_EQ(v.size(), 4u);
    ExpectVec(v[0], -10, -5); // bottom left, top left, top right, bottom right
    ExpectVec(v[1], -10, 5);
    ExpectVec(v[2], 10, 5);
    ExpectVec(v[3], 10, -5);
    EXPECT_EQ(Indices(mesh), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    const auto uv = UVs(mesh);
    EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.5f);
    EXPECT_FLOAT_EQ(uv[2].x, 0.75f);
    EXPECT_FLOAT_EQ(uv[2].y, 0.75f);
    EXPECT_EQ(sprite->GetWorldSize().x, 20.0f);
    EXPECT_EQ(sprite->GetWorldSize().y, 10.0f);
    sprite->get_transform()->set_localScale(TE::Vector3{0.5f, 2.0f, 1.0f});
    EXPECT_EQ(sprite->GetWorldSize().x, 10.0f);
    EXPECT_EQ(sprite->GetWorldSize().y, 20.0f);
    // The scenery's layouts size their items through the same answer.
    EXPECT_EQ(game::scenery::SpriteWorldSize(sprite->get_gameObject()).x, 10.0f);
    EXPECT_EQ(game::scenery::SpriteWorldSize(sprite->get_gameObject()).y, 20.0f);
    EXPECT_TRUE(rt::StringEquals(sprite->get_SpriteId(), rt::StringNew("wide")));
}

// The pivot shift: integer sums with div 2 truncating toward zero, scaled as a float and truncated.
struct ShiftCase
{
    int32_t posX, frameWidth, offsetX, pivotX, width, extraOffsetX;
    float scale;
    int32_t expectedWidth, expectedShift;
};

TEST(ScreenRelativeSprite, ShiftIsAnIntegerSumScaledAndTruncated)
{
    const ShiftCase cases[] = {
        {0, 5, 0, 0, 5, 0, 1.0f, 5, 0},   // odd size: 5 div 2 = 2 on both sides
        {0, -3, 0, 0, 0, 0, 1.0f, 0, -1}, // -3 div 2 = -1, not -2
        {3, 10, 1, 4, 6, 2, 1.0f, 6, 4},  // 3 + 5 + 1 - 4 - 3 + 2
        {0, 11, 0, 0, 4, 0, 1.5f, 6, 4},  // (5 - 2) * 1.5 = 4.5 -> 4; 1.5 * 4 = 6
        {0, 0, 0, 7, 3, 0, 1.5f, 4, -12}, // (-7 - 1) * 1.5 = -12; 4.5 -> 4
        {0, 0, 0, 3, 0, 0, 0.5f, 0, -1},  // -1.5 truncates toward zero
    };
    for (const ShiftCase& c : cases)
    {
        AtlasLine a;
        a.id = "s";
        a.posX = c.posX, a.frameWidth = c.frameWidth, a.offsetX = c.offsetX, a.pivotX = c.pivotX;
        a.width = c.width, a.height = 10, a.frameHeight = 10;
        SharedLookupTable* table = MakeTable({a});
        auto* sprite = MakeInactive<ScreenRelativeSprite>("Shift");
        sprite->m_scaleX = c.scale;
        sprite->m_extraOffsetX = c.extraOffsetX;
        sprite->SetSprite(table->TryGet(rt::StringNew("s")), false);
        EXPECT_EQ(sprite->m_cachedWidth, c.expectedWidth) << c.pivotX << " " << c.scale;
        EXPECT_EQ(sprite->m_cachedShiftX, c.expectedShift) << c.pivotX << " " << c.scale;
        const auto v = Vertices(sprite->get_Mesh());
        const float cx = static_cast<float>(c.expectedShift * -20) / 768.0f;
        const float halfW = static_cast<float>(c.expectedWidth * 10) / 768.0f;
        EXPECT_FLOAT_EQ(v[0].x, cx - halfW);
        EXPECT_FLOAT_EQ(v[2].x, cx + halfW);
    }
}

TEST(ScreenRelativeSprite, RebuildsOnlyForANewSizeOrShiftOrWhenForced)
{
    SharedLookupTable* table = MakeTable(
        {Plain("a", 64, 32, 0, 0, 0.5f, 0.5f), Plain("b", 64, 32, 0.5f, 0, 0.5f, 0.5f), Plain("c", 32, 32)});
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Rebuild", {TE::TypeOf<TE::BoxCollider>()});
    auto* box = sprite->get_gameObject()->GetComponent<TE::BoxCollider>();
    box->set_size(TE::Vector3{1, 1, 7});
    sprite->SetSprite(table->TryGet(rt::StringNew("a")), false);
    TE::Mesh* first = sprite->get_Mesh();
    EXPECT_NEAR(box->get_size().x, 64 * 20.0f / 768.0f, 1e-5f);
    EXPECT_EQ(box->get_size().z, 7.0f); // z kept

    sprite->SetSprite(table->TryGet(rt::StringNew("a")), false);
    EXPECT_EQ(sprite->get_Mesh(), first);

    // Same size, new UV rectangle: the UVs of the same mesh change, the collider is left alone.
    box->set_size(TE::Vector3{3, 3, 3});
    sprite->SetSprite(table->TryGet(rt::StringNew("b")), false);
    EXPECT_EQ(sprite->get_Mesh(), first);
    EXPECT_FLOAT_EQ(UVs(first)[0].x, 0.5f);
    EXPECT_EQ(box->get_size().x, 3.0f);

    sprite->SetSprite(table->TryGet(rt::StringNew("b")), true);
    TE::Mesh* second = sprite->get_Mesh();
    EXPECT_NE(second, first);
    EXPECT_TRUE(TE::Object::op_Implicit(first)); // the earlier mesh stays alive

    sprite->SetSprite(table->TryGet(rt::StringNew("c")), false);
    EXPECT_NE(sprite->get_Mesh(), second);
    EXPECT_NEAR(box->get_size().x, 32 * 20.0f / 768.0f, 1e-5f);
}

TEST(ScreenRelativeSprite, BorderInsetsTheUVsByBorderOverWidth)
{
    struct Case
    {
        int32_t border;
        float inset; // of the rectangle's width 0.5 and height 0.25
    };
    const Case cases[] = {{-1, 0.0f}, {0, 0.0f}, {2, 2.0f / 64.0f}};
    for (const Case& c : cases)
    {
        AtlasLine a = Plain("framed", 64, 64, 0.25f, 0.5f, 0.5f, 0.25f);
        a.border = c.border < 0 ? 0 : c.border;
        if (c.border == -1)
            a.border = -1; // the 14-field line: no border column
        SharedLookupTable* table = MakeTable({a});
        auto* sprite = MakeInactive<ScreenRelativeSprite>("Framed");
        sprite->SetSprite(table->TryGet(rt::StringNew("framed")), false);
        const auto uv = UVs(sprite->get_Mesh());
        const float ix = c.inset * 0.5f, iy = c.inset * 0.25f;
        EXPECT_FLOAT_EQ(uv[0].x, 0.25f + ix);
        EXPECT_FLOAT_EQ(uv[0].y, 0.5f + iy);
        EXPECT_FLOAT_EQ(uv[1].y, 0.75f - iy);
        EXPECT_FLOAT_EQ(uv[2].x, 0.75f - ix);
        EXPECT_FLOAT_EQ(uv[3].y, 0.5f + iy);
    }
}

// A nine-sliced panel: its corners keep their world size whatever the object's scale (its own and its
// parent's), only the middle row and column stretch, and each cell shows its part of the UV rectangle.
TEST(ScreenRelativeSprite, NineSlicedCornersKeepTheirWorldSizeAtEveryScale)
{
    struct Case
    {
        const char* name;
        TE::Vector3 parentScale, scale;
        float cornerWorldX, cornerWorldY; // the corners as drawn, in world units
        float uvShareX, uvShareY;         // of the slice's 16 of 64 pixels shown by each corner
    };
    // The entry: 64 x 64 pixels at UV (0.25, 0.5) size (0.5, 0.25); the mesh is 768 pixels = 20 units
    // across at scale 1, so a unit box is 38.4 pixels (scaleX = scaleY = 0.6).
    const Case cases[] = {
        {"a tall strip", {1, 1, 1}, {8, 20, 1}, 0.8f, 0.8f, 1.0f, 1.0f},
        {"a wide card under a scaled parent", {2, 0.5f, 1}, {2, 6, 1}, 0.8f, 0.8f, 1.0f, 1.0f},
        {"a box smaller than its two corners", {1, 1, 1}, {1.2f, 20, 1}, 0.5f * 38.0f / 38.4f * 1.2f, 0.8f,
         0.5f * 38.0f / 38.4f * 1.2f / 0.8f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedLookupTable* table = MakeTable({Plain("panel", 64, 64, 0.25f, 0.5f, 0.5f, 0.25f)});
        auto* parent = rt::NewObject<TE::GameObject>(rt::StringNew("Parent"));
        parent->get_transform()->set_localScale(c.parentScale);
        auto* sprite = MakeInactive<ScreenRelativeSprite>("Panel");
        sprite->get_transform()->SetParent(parent->get_transform(), false);
        sprite->get_transform()->set_localScale(c.scale);
        sprite->m_scaleX = sprite->m_scaleY = 0.6f;
        sprite->m_slice = 16;
        sprite->m_sliceSize = 0.8f;
        sprite->SetSprite(table->TryGet(rt::StringNew("panel")), false);
        const auto v = Vertices(sprite->get_Mesh());
        const auto uv = UVs(sprite->get_Mesh());
        ASSERT_EQ(v.size(), 16u);
        ASSERT_EQ(uv.size(), 16u);
        EXPECT_EQ(Indices(sprite->get_Mesh()).size(), 54u);
        const float worldX = c.parentScale.x * c.scale.x, worldY = c.parentScale.y * c.scale.y;
        // Row by row from the bottom: vertices 0-3 the bottom edge, 12-15 the top.
        EXPECT_NEAR((v[1].x - v[0].x) * worldX, c.cornerWorldX, 1e-4f);
        EXPECT_NEAR((v[3].x - v[2].x) * worldX, c.cornerWorldX, 1e-4f);
        EXPECT_NEAR((v[4].y - v[0].y) * worldY, c.cornerWorldY, 1e-4f);
        EXPECT_NEAR((v[15].y - v[11].y) * worldY, c.cornerWorldY, 1e-4f);
        EXPECT_NEAR(v[15].x - v[0].x, 38.0f * 20.0f / 768.0f, 1e-5f); // the whole box as before
        EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
        EXPECT_FLOAT_EQ(uv[0].y, 0.5f);
        EXPECT_FLOAT_EQ(uv[15].x, 0.75f);
        EXPECT_FLOAT_EQ(uv[15].y, 0.75f);
        EXPECT_NEAR(uv[1].x - uv[0].x, 0.5f * 16.0f / 64.0f * c.uvShareX, 1e-5f);
        EXPECT_NEAR(uv[15].x - uv[14].x, 0.5f * 16.0f / 64.0f * c.uvShareX, 1e-5f);
        EXPECT_NEAR(uv[4].y - uv[0].y, 0.25f * 16.0f / 64.0f * c.uvShareY, 1e-5f);
    }
    // Without a slice the sprite is its one quad.
    SharedLookupTable* table = MakeTable({Plain("panel", 64, 64)});
    auto* plain = MakeInactive<ScreenRelativeSprite>("Plain");
    plain->SetSprite(table->TryGet(rt::StringNew("panel")), false);
    EXPECT_EQ(Vertices(plain->get_Mesh()).size(), 4u);
}

TEST(ScreenRelativeSprite, PassiveSpriteKeepsSizesButBuildsNoMesh)
{
    SharedLookupTable* table = MakeTable({Plain("p", 96, 48)});
    auto* passive = MakeInactive<PassiveSprite>("Passive");
    EXPECT_FALSE(passive->IsMeshEditable());
    passive->SetSprite(table->TryGet(rt::StringNew("p")), false);
    EXPECT_FALSE(TE::Object::op_Implicit(passive->get_Mesh()));
    EXPECT_EQ(passive->GetWorldSize().x, 96.0f / 768.0f * 20.0f);
    EXPECT_EQ(passive->GetWorldSize().y, 48.0f / 768.0f * 20.0f);

    // With a box collider to fit, there is no mesh to fit it to.
    auto* boxed = MakeInactive<PassiveSprite>("PassiveBoxed", {TE::TypeOf<TE::BoxCollider>()});
    EXPECT_THROW(boxed->SetSprite(table->TryGet(rt::StringNew("p")), false), rt::ManagedException);
}

TEST(ScreenRelativeSprite, UnknownIdKeepsThePreviousMeshWithOneLoggedError)
{
    MakeTable({Plain("known", 40, 40)});
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Known");
    sprite->m_spriteId = rt::StringNew("known");
    sprite->get_gameObject()->SetActive(true);
    TE::Mesh* mesh = sprite->get_Mesh();
    ASSERT_TRUE(TE::Object::op_Implicit(mesh));
    EXPECT_THROW(sprite->SetSprite(SharedLookupTable::get_Instance()->TryGet(rt::StringNew("gone")), false),
                 rt::ManagedException);
    EXPECT_EQ(sprite->get_Mesh(), mesh);
    EXPECT_EQ(sprite->m_cachedWidth, 40);

    // Awake with an id the table lacks: the engine logs the error once and the sprite has no mesh.
    ConsoleLines log;
    auto* missing = MakeInactive<ScreenRelativeSprite>("Missing");
    missing->m_spriteId = rt::StringNew("gone");
    missing->get_gameObject()->SetActive(true);
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    EXPECT_FALSE(TE::Object::op_Implicit(missing->get_Mesh()));
}

TEST(ScreenRelativeSprite, AspectAndUVComeFromTheMeshOrFallBack)
{
    SharedLookupTable* table = MakeTable({Plain("r", 90, 30, 0.1f, 0.2f, 0.3f, 0.4f)});
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Aspect");
    float aspect = 0;
    TE::Rect uv{};
    sprite->m_spriteId = rt::StringNew("r");
    sprite->GetAspectAndUV(&aspect, &uv); // no mesh, no atlas-table prefab in the resources
    EXPECT_EQ(aspect, 1.0f);
    EXPECT_EQ(uv.width, 1.0f);
    EXPECT_EQ(uv.height, 1.0f);
    sprite->SetSprite(table->TryGet(rt::StringNew("r")), false);
    sprite->GetAspectAndUV(&aspect, &uv);
    EXPECT_EQ(aspect, 3.0f);
    EXPECT_FLOAT_EQ(uv.x, 0.1f);
    EXPECT_FLOAT_EQ(uv.height, 0.4f);
}
} // namespace

namespace
{
using namespace sprites_test;

// Edit time: the world is not playing while it exists.
struct EditTime
{
    EditTime()
    {
        SetWorldPlayingQuery([] { return false; });
    }
    ~EditTime() { SetWorldPlayingQuery(nullptr); }
    EditTime(const EditTime&) = delete;
    EditTime& operator=(const EditTime&) = delete;
};

TEST(ScreenRelativeSprite, EditTimeRefreshNeedsATexturedMaterialAndDestroysItsMeshAtOnce)
{
    TexturedMaterials materials;
    SharedLookupTable* table = MakeTable({Plain("sign", 96, 48)});
    rt::Object* meshRenderer = rt::ClassGetTypeObject(rt::ClassFromName("TorvoEngine", "MeshRenderer"));
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Sign", {meshRenderer});
    sprite->m_spriteId = S("sign");
    sprite->m_editorTable = table; // the atlas-table prefab, loaded before
    {
        EditTime edit;
        sprite->get_gameObject()->SetActive(true); // Awake does nothing at edit time
        EXPECT_FALSE(TE::Object::op_Implicit(sprite->get_Mesh()));
        sprite->RefreshInEditor(); // no material yet
        EXPECT_FALSE(TE::Object::op_Implicit(sprite->get_Mesh()));
        TE::Material* material = materials.Make();
        sprite->get_Renderer()->set_sharedMaterial(material);
        sprite->RefreshInEditor(); // a material without a main texture
        EXPECT_FALSE(TE::Object::op_Implicit(sprite->get_Mesh()));
        material->set_mainTexture(rt::NewObject<TE::Texture2D>(4, 4));
        sprite->OnValidate();
        TE::Mesh* mesh = sprite->get_Mesh();
        ASSERT_TRUE(TE::Object::op_Implicit(mesh));
        EXPECT_EQ(static_cast<int32_t>(mesh->get_hideFlags()), 52);
        EXPECT_EQ(rt::StringToUtf8(mesh->get_name()), "SpriteQuad_96x48");
        sprite->OnDestroy();
        EXPECT_FALSE(TE::Object::op_Implicit(mesh));
    }
    // In play mode the refresh does nothing.
    sprite->m_spriteId = S("other");
    sprite->RefreshInEditor();
    EXPECT_EQ(rt::StringToUtf8(sprite->get_SpriteId()), "other");
    EXPECT_FALSE(TE::Object::op_Implicit(sprite->get_Mesh()));
}
} // namespace
