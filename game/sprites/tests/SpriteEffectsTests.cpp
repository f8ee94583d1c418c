// Localized sprites, flashes, grid-cell quads and the text-sprite table: the language rules, the flash's
// material swap and timing, the half-texel cell UVs with the guard for grid sizes outside 1 to 1024.
#include <gtest/gtest.h>

#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/level/ResourceIndexer.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteEffects.h"
#include "game/sprites/SpriteTables.h"
#include "game/sprites/tests/SpriteTestSupport.h"
#include "game/ui/LocalizationManager.h"

namespace
{
using namespace sprites_test;

// Each test builds its own small scene with the sprites_test helpers: MakeTable installs the atlas
// singleton, MakeInactive gives a component on an inactive object, the fields are set, and
// SetActive(true) then runs Awake and OnEnable on them. Results are read back from fields, mesh
// arrays or the renderer's shared material. The localization manager and the atlas table are
// shared between tests, so a test that depends on them sets them first. The flash test moves a
// FrameTime clock and calls Update by hand. The last two tests cover the table of material pairs
// and the cache of material variants.
LocalizationManager* Localization(const char* language)
{
    LocalizationManager* manager = LocalizationManager::get_Instance();
    if (manager == nullptr)
        manager = rt::NewObject<TE::GameObject>(S("Localization"))->AddComponent<LocalizationManager>();
    // Written straight to the field, so this sends no LanguageChangedEvent. Sprites that are
    // already enabled need the event sent separately.
    manager->m_currentLanguage = S(language);
    return manager;
}

TEST(LocalizedSprite, LanguagesPickTheirSpriteAndFollowChanges)
{
    // The three widths differ, so m_cachedWidth alone tells which sprite is on show: 64 is
    // sign-en, 80 is sign-de, 96 is sign-fr.
    MakeTable({Plain("sign-en", 64, 32), Plain("sign-de", 80, 32), Plain("sign-fr", 96, 32)});
    Localization("de");
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Sign");
    sprite->m_spriteId = S("sign-en");
    auto* localized = sprite->get_gameObject()->AddComponent<LocalizedSprite>();
    localized->Add(S("de"), S("sign-de"));
    localized->Add(S("en"), S("sign-fr")); // the default language ignores its pair
    // An empty id keeps the language listed but gives it no sprite of its own: Contains finds
    // "it", while GetSpriteIdFor answers with the default sign-en.
    localized->Add(S("it"), S(""));
    sprite->get_gameObject()->SetActive(true);
    EXPECT_EQ(rt::StringToUtf8(localized->m_defaultSpriteId), "sign-en");
    EXPECT_EQ(sprite->m_cachedWidth, 80); // OnEnable shows the current language's sprite

    struct Case
    {
        const char* language;
        const char* id;
    };
    // "it" has an empty id and "ja" was never added; both end at the default id, which was taken
    // from the sprite's own m_spriteId.
    for (const Case& c :
         {Case{"de", "sign-de"}, Case{"en", "sign-en"}, Case{"it", "sign-en"}, Case{"ja", "sign-en"}})
        EXPECT_EQ(rt::StringToUtf8(localized->GetSpriteIdFor(S(c.language))), c.id) << c.language;

    LanguageChangedEvent event{};
    event.language = S("en");
    EventManager::Send<LanguageChangedEvent>(event);
    EXPECT_EQ(sprite->m_cachedWidth, 64);
    sprite->get_gameObject()->SetActive(false); // unsubscribed while disabled
    // With a live subscription this event would bring back the 80 pixels of sign-de.
    event.language = S("de");
    EventManager::Send<LanguageChangedEvent>(event);
    EXPECT_EQ(sprite->m_cachedWidth, 64);

    EXPECT_TRUE(localized->Contains(S("it")));
    localized->Set(S("it"), S("sign-fr"));
    EXPECT_EQ(rt::StringToUtf8(localized->GetSpriteIdFor(S("it"))), "sign-fr");
    localized->Remove(S("it"));
    EXPECT_FALSE(localized->Contains(S("it")));
    // Remove and Set both need a listed language. The first Remove took "it" out, so the second
    // throws, and Set does not add "xx".
    EXPECT_THROW(localized->Remove(S("it")), rt::ManagedException);
    EXPECT_THROW(localized->Set(S("xx"), S("sign-fr")), rt::ManagedException);
}

TEST(AtlasCellQuad, CellsMapTheQuadHalfATexelInwards)
{
    auto* quad = MakeInactive<AtlasCellQuad>("Cells");
    quad->SetCell(1, 1, 1, 1); // before the quad exists: nothing
    EXPECT_EQ(quad->m_cellX, 0);
    // The fields are written directly because SetCell ignores its arguments until the quad exists.
    // Activation then builds the quad from them.
    quad->m_cellX = 2;
    quad->m_cellY = 3;
    quad->get_gameObject()->SetActive(true);
    // Corner 0 is bottom left, 1 top left and 2 top right; the position and UV checks below rely
    // on that order.
    const auto v = Vertices(quad->get_Mesh());
    ASSERT_EQ(v.size(), 4u);

    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[2].y, 1.0f);
    const auto uv = UVs(quad->get_Mesh());
    // The default grid is 8 cells a side and the inset is half of 1/1024. Cell (2, 3) therefore
    // spans u from 0.25 to 0.375, pulled in to about 0.25049 and 0.37451.
    EXPECT_FLOAT_EQ(uv[0].x, 2.0f / 8 + 1.0f / 2048);
    EXPECT_FLOAT_EQ(uv[2].x, 3.0f / 8 - 1.0f / 2048);
    EXPECT_FLOAT_EQ(uv[0].y, 3.0f / 8 + 1.0f / 2048);
    EXPECT_FLOAT_EQ(uv[1].y, 4.0f / 8 - 1.0f / 2048);
    // The third argument is a width in cells: two cells from column 0 end at 2/8, less one inset.
    quad->SetCell(0, 0, 2, 1);
    EXPECT_FLOAT_EQ(UVs(quad->get_Mesh())[2].x, 2.0f / 8 - 1.0f / 2048);
}

TEST(AtlasCellQuad, GridSizesOutsideOneTo1024GetNoInset)
{
    struct Case
    {
        int32_t grid;
        bool uvsWritten;
        float right; // u of the top right corner of cell (0, 0), width 1
    };
    // At 1024 the cell is 1/1024 wide and the insets take half of it from each side, so both edges
    // meet at 1/2048. A grid of 2048 has cells narrower than two insets, so its edge stays at the
    // plain 1/2048, the same number by another route.
    const Case cases[] = {{1, true, 1.0f - 0.5f / 1024},
                          {1024, true, 1.0f / 1024 - 0.5f / 1024},
                          {2048, true, 1.0f / 2048},
                          {0, false, 0.0f},
                          {-4, true, 0.0f}};
    for (const Case& c : cases)
    {
        // Made anew for each case, which clears the recorded lines, so the count below belongs to
        // one grid size.
        ConsoleLines log;
        auto* quad = MakeInactive<AtlasCellQuad>("Grid");
        quad->m_gridSize = c.grid;
        quad->get_gameObject()->SetActive(true);
        const bool outside = c.grid < 1 || c.grid > 1024;
        EXPECT_EQ(log.Count("outside 1 to 1024"), outside ? 1u : 0u) << c.grid;
        rt::Array<TE::Vector2>* uv = quad->get_Mesh()->get_uv();
        EXPECT_EQ(uv != nullptr && uv->Length() == 4, c.uvsWritten) << c.grid;
        // For -4 only the presence of four UVs is checked, not their values.
        if (c.uvsWritten && c.grid > 0) {
            EXPECT_FLOAT_EQ(uv->Data()[2].x, c.right) << c.grid;
        }
    }
}

TEST(TextSpriteTable, FindAndTokens)
{
    auto* table = rt::NewObject<TE::GameObject>(S("TextSprites"))->AddComponent<TextSpriteTable>();
    EXPECT_EQ(table->Find(S("[coin]")), nullptr); // no entries at all
    table->m_entries = rt::NewObject<rt::List<TextSpriteTable::Entry*>>();
    for (const char* token : {"[coin]", "[gem]", "[coin]"})
    {
        auto* e = rt::NewObject<TextSpriteTable::Entry>();
        e->m_token = S(token);
        table->m_entries->Add(e);
    }
    // With two [coin] entries the first one wins.
    EXPECT_EQ(table->Find(S("[coin]")), table->m_entries->get_Item(0));
    EXPECT_EQ(table->Find(S("[gem]")), table->m_entries->get_Item(1));
    EXPECT_EQ(table->Find(S("")), nullptr);
    EXPECT_EQ(table->Find(nullptr), nullptr);
    // Tokens are matched with their case.
    EXPECT_EQ(table->Find(S("[COIN]")), nullptr);
    rt::List<rt::String*>* tokens = table->GetTokens();
    // Duplicates stay in the list: three entries give three tokens, although only two are
    // distinct.
    ASSERT_EQ(tokens->get_Count(), 3);
    EXPECT_EQ(rt::StringToUtf8(tokens->get_Item(1)), "[gem]");
    EXPECT_EQ(table->GetTokens(), tokens); // built once
    EXPECT_EQ(table->m_entries->get_Item(0)->m_sizeScale, 1.0f);
}

TEST(SpriteFlash, FlashesForOneSecondAndRepeatsAfterItsInterval)
{
    SharedLookupTable* table = MakeTable({Plain("star", 32, 32)});
    FrameTime frames;
    auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
    ASSERT_TRUE(TE::Object::op_Implicit(material));
    rt::Object* meshRenderer = rt::ClassGetTypeObject(rt::ClassFromName("TorvoEngine", "MeshRenderer"));
    ASSERT_NE(meshRenderer, nullptr);
    // The renderer goes on before the sprite, so it is already there when activation runs Awake.
    auto* root = MakeInactive<ScreenRelativeSprite>("Root", {meshRenderer});
    root->m_spriteId = S("star");
    root->get_gameObject()->SetActive(true);
    ASSERT_EQ(root->m_cachedWidth, 32);
    EXPECT_EQ(table->get_Count(), 1);
    // The material has to be in place before Add, because the flash starts there and later puts
    // back what it found.
    root->get_Renderer()->set_sharedMaterial(material);

    SpriteFlash::Add(nullptr); // nothing for no object
    // Add attaches the component and starts the first flash at once, without waiting for an
    // Update.
    SpriteFlash::Add(root->get_gameObject());
    auto* flash = root->get_gameObject()->GetComponent<SpriteFlash>();
    ASSERT_NE(flash, nullptr);
    ASSERT_TRUE(flash->m_initialised);
    EXPECT_TRUE(flash->m_running);
    TE::Material* variant = flash->m_flashMaterials->Data()[0];
    EXPECT_NE(variant, material);
    EXPECT_EQ(root->get_Renderer()->get_sharedMaterial(), variant);

    flash->m_useFixedStep = false;
    flash->m_repeat = true;
    for (int i = 0; i < 9; ++i)
    {
        // The clock moves before Update, so each call sees the new frame's time. Nine steps make
        // 0.9 s, still inside the one-second flash.
        frames.Step(0.1);
        flash->Update();
    }
    EXPECT_TRUE(flash->m_running);
    // Slightly more than 0.1, so that rounding in the sum of ten steps cannot leave the total just
    // below 1 s.
    frames.Step(0.1000001);
    flash->Update();
    EXPECT_FALSE(flash->m_running);
    EXPECT_EQ(root->get_Renderer()->get_sharedMaterial(), material); // restored
    // Real time: 3 s after the end it flashes again, with the same variant.
    frames.Step(2.9);
    flash->Update();
    EXPECT_FALSE(flash->m_running);
    // 2.9 + 0.2 makes 3.1 s since the end, past the 3 s wait.
    frames.Step(0.2);
    flash->Update();
    EXPECT_TRUE(flash->m_running);
    EXPECT_EQ(flash->m_flashMaterials->Data()[0], variant);

    // A sprite without a renderer stops the flash with the null-reference error, not a crash.
    auto* bare = MakeInactive<ScreenRelativeSprite>("Bare");
    // MakeInactive adds only a mesh filter unless told otherwise, so this object has no renderer.
    bare->m_spriteId = S("star");
    bare->get_gameObject()->SetActive(true);
    EXPECT_THROW(SpriteFlash::Add(bare->get_gameObject()), rt::ManagedException);
}
} // namespace

namespace
{
using namespace sprites_test;

TEST(MaterialSwapTable, GroupsAndLookupsOverThePairs)
{
    TexturedMaterials materials;
    auto MaterialOn = [&](TE::Texture* texture) { return materials.Make(texture); };
    auto* atlasA = rt::NewObject<TE::Texture2D>(4, 4);
    auto* atlasB = rt::NewObject<TE::Texture2D>(4, 4);
    // The first materials carry no texture, so the grouping below can only come from the second
    // ones.
    TE::Material* firsts[3] = {MaterialOn(nullptr), MaterialOn(nullptr), MaterialOn(nullptr)};
    TE::Material* seconds[3] = {MaterialOn(atlasA), MaterialOn(atlasB), MaterialOn(atlasA)};
    auto* table = rt::NewObject<TE::GameObject>(S("Swaps"))->AddComponent<MaterialSwapTable>();
    EXPECT_EQ(table->FindSecond(firsts[0]), nullptr); // no pairs at all
    table->m_pairs = rt::NewObject<rt::List<MaterialSwapTable::Pair*>>();
    for (int i = 0; i < 3; ++i)
    {
        auto* pair = rt::NewObject<MaterialSwapTable::Pair>();
        pair->m_first = firsts[i];
        pair->m_second = seconds[i];
        table->m_pairs->Add(pair);
    }
    // Pairs 0 and 2 share atlasA and pair 1 has atlasB, which gives the groups {first 0, first 2}
    // and {first 1}.
    rt::List<MaterialSwapTable::TextureGroup*>* groups = table->GetTextureGroups();
    ASSERT_EQ(groups->get_Count(), 2); // one per distinct main texture of the second materials, in order
    EXPECT_EQ(groups->get_Item(0)->m_texture, atlasA);
    ASSERT_EQ(groups->get_Item(0)->m_firsts->get_Count(), 2);
    EXPECT_EQ(groups->get_Item(0)->m_firsts->get_Item(1), firsts[2]);
    EXPECT_EQ(groups->get_Item(1)->m_firsts->get_Item(0), firsts[1]);
    EXPECT_EQ(table->FindSecond(firsts[1]), seconds[1]);
    // A material that is already the second of a pair is answered with itself; one found in no
    // pair gives null.
    EXPECT_EQ(table->FindSecond(seconds[2]), seconds[2]);
    EXPECT_EQ(table->FindSecond(MaterialOn(nullptr)), nullptr);
    EXPECT_TRUE(table->ContainsFirst(firsts[0]));
    EXPECT_FALSE(table->ContainsFirst(seconds[0]));
    EXPECT_TRUE(table->ContainsSecond(seconds[1]));
}

TEST(ResourceIndexer, VariantsAreCachedPerMaterialAndKind)
{
    ResourceIndexer* indexer = ResourceIndexer::get_Instance();
    ASSERT_NE(indexer, nullptr);
    EXPECT_TRUE(ResourceIndexer::HasInstance());
    TE::Material* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
    // The variant is a separate material, kept per source material and kind: the same pair returns
    // the same object, another kind a different one, and a null material gives null.
    TE::Material* flash = indexer->GetMaterialVariant(material, 5);
    ASSERT_NE(flash, nullptr);
    EXPECT_NE(flash, material);
    EXPECT_EQ(indexer->GetMaterialVariant(material, 5), flash);
    EXPECT_NE(indexer->GetMaterialVariant(material, 3), flash);
    EXPECT_EQ(indexer->GetMaterialVariant(nullptr, 5), nullptr);
    EXPECT_EQ(ResourceIndexer::get_Instance(), indexer);
}
} // namespace
