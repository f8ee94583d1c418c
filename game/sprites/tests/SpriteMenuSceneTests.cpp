// A menu scene of atlas sprites made from the atlas maker's tables and run through the player loop with
// a virtual clock of 1/64 s frames: the reference-screen quad and its world size, the border inset, the
// looping frame animation's mesh changes at 0.1, 0.3 and 0.6 s, the sprite text's measure, and a sliced
// badge that widens with its column count, through 60 frames.
#include <gtest/gtest.h>

#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SlicedSpriteMesh.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/SpriteText.h"
#include "game/sprites/tests/SpriteTestSupport.h"
#include "tools/atlasmaker/AtlasMaker.h"

namespace
{
using namespace sprites_test;

const char* kNumbersMenu = "backdrop 768 384 #203050 frame\n"
                           "button 64 64 #e0a020 checker border=2\n"
                           "hero-0 40 40 #30c030 disc\n"
                           "hero-1 44 40 #30c060 disc\n"
                           "hero-2 48 40 #30c090 disc\n"
                           "glyph-A 48 48 #ffffff glyph:A\n"
                           "glyph-B 48 48 #ffffff glyph:B\n"
                           "badge 96 48 #c03030 frame\n";

template <class T> T* PlaceSprite(const char* name, const char* spriteId, float x, float y)
{
    auto* sprite = MakeInactive<T>(name);
    sprite->m_spriteId = S(spriteId);
    sprite->get_transform()->set_position(TE::Vector3{x, y, 0.0f});
    return sprite;
}

TEST(SpriteMenuScene, AtlasSpritesAnimationAndTextThroughThePlayerLoop)
{
    std::vector<atlasmaker::SpriteSpec> specs;
    atlasmaker::Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription(kNumbersMenu, specs, &error)) << error;
    ASSERT_TRUE(atlasmaker::Build(specs, atlas, &error)) << error;
    auto* table = rt::NewObject<TE::GameObject>(S("AtlasTable"))->AddComponent<SharedLookupTable>();
    table->SetTables(S(atlas.spriteTable.c_str()), S(atlas.uvTable.c_str()));
    table->SetAsPersistentInstance();
    FrameTime frames;

    auto* backdrop = PlaceSprite<ScreenRelativeSprite>("Backdrop", "backdrop", 0, 0);
    auto* button = PlaceSprite<ScreenRelativeSprite>("Button", "button", -6, -3);
    auto* hero = PlaceSprite<ScreenRelativeSprite>("Hero", "hero-0", 4, -2);
    auto* animator = hero->get_gameObject()->AddComponent<SpriteAnimation>();
    auto* walk = rt::NewObject<SpriteAnimation::Animation>(S("walk"));
    walk->m_loop = true;
    const float durations[] = {0.1f, 0.2f, 0.3f};
    for (int32_t i = 0; i < 3; ++i)
        walk->m_frames->Add(rt::NewObject<SpriteAnimation::Frame>(S(("hero-" + std::to_string(i)).c_str()),
                                                                  durations[i], TE::Rect{0, 0, 1, 1}));
    animator->m_animations->Add(walk);
    animator->m_playOnEnable = true;
    animator->m_defaultAnimation = S("walk");

    auto* fontObject = rt::NewObject<TE::GameObject>(S("Font"));
    auto* font = fontObject->AddComponent<SpriteFont>();
    for (const char* c : {"A", "B"})
    {
        auto* character = rt::NewObject<SpriteFont::Character>();
        character->m_text = S(c);
        character->m_spriteId = S((std::string("glyph-") + c).c_str());
        font->m_characters->Add(character);
    }
    auto* title = MakeInactive<SpriteText>("Title");
    title->m_font = font;
    title->m_text = S("AB");
    title->m_spacing = 4;
    title->m_horizontalAnchor = 1;
    auto* badgeSprite = PlaceSprite<PassiveSprite>("Badge", "badge", 6, 3);
    auto* badge = badgeSprite->get_gameObject()->AddComponent<SlicedSpriteMesh>();

    for (TE::Component* c : std::initializer_list<TE::Component*>{backdrop, button, hero, title, badgeSprite})
        c->get_gameObject()->SetActive(true); // Awake, OnEnable
    // The reference-screen entry: (-10, -5) to (10, 5), 20 × 10 units.
    const auto quad = Vertices(backdrop->get_Mesh());
    EXPECT_NEAR(quad[0].x, -10.0f, 1e-5f);
    EXPECT_NEAR(quad[0].y, -5.0f, 1e-5f);
    EXPECT_NEAR(quad[2].x, 10.0f, 1e-5f);
    EXPECT_NEAR(quad[2].y, 5.0f, 1e-5f);
    EXPECT_EQ(backdrop->GetWorldSize().x, 20.0f);
    EXPECT_EQ(backdrop->GetWorldSize().y, 10.0f);
    // Border 2 on the 64-pixel button: UVs inset by 2/64 of the rectangle's width.
    SpriteAtlasData* buttonEntry = table->TryGet(S("button"));
    EXPECT_FLOAT_EQ(UVs(button->get_Mesh())[0].x - buttonEntry->m_uvRect.x,
                    buttonEntry->m_uvRect.width * 2 / 64);
    // "AB": two 48-pixel characters with spacing 4.
    EXPECT_NEAR(title->Measure().x, 2.708f, 0.001f);
    ASSERT_NE(animator->m_current, nullptr);

    // Sixty frames of 1/64 s through the player loop: the animation's meshes change on the first frames
    // at or past 0.1, 0.3 and 0.6 s; the badge takes a column per frame until it has 7.
    // The badge's Start finds no atlas-table prefab among the resources: one logged error, and its mesh
    // waits for an entry.
    ConsoleLines log;
    std::vector<int> changes;
    TE::Mesh* shown = hero->get_Mesh();
    for (int frame = 1; frame <= 60; ++frame)
    {
        frames.clock.now += 1.0 / 64.0;
        PlayerLoop();
        if (hero->get_Mesh() != shown)
            changes.push_back(frame);
        shown = hero->get_Mesh();
        if (frame == 2)
            badge->Rebuild(table->TryGet(S("badge")));
        if (frame >= 3 && badge->get_Columns() < 7)
            badge->SetColumns(badge->get_Columns() + 1);
    }
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    // 0.109375, 0.3125 and 0.609375 s, where the loop restarts with its time at 0; then again 7 and 20
    // frames later.
    EXPECT_EQ(changes, (std::vector<int>{7, 20, 39, 46, 59}));
    EXPECT_EQ(animator->m_time, 21.0f / 64.0f);
    EXPECT_EQ(animator->m_frameIndex, 2);
    EXPECT_EQ(hero->get_Mesh(), walk->m_frames->get_Item(2)->m_mesh);
    EXPECT_EQ(hero->m_cachedWidth, 40);     // playback only swaps meshes: the sprite still sizes its own id
    EXPECT_EQ(badge->m_builtWidth, 32 * 5); // no entry was stored for the column changes
    EXPECT_EQ(Vertices(badge->get_gameObject()->GetComponent<TE::MeshFilter>()->get_sharedMesh()).size(),
              60u);
}
} // namespace
