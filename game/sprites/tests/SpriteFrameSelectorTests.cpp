// The frame selector: a frame chosen by name is shown on the sprite beside it and told to the applied
// callback; an unknown name falls back to the first frame; a held selector only records; frames the
// atlas lacks are left out with a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;

// Sends a list of requests through one selector and compares the returned entry, the selector's
// current name, the sprite's id and width, and the names passed to the callback. The callback is a
// plain function, so it records into this global, which is cleared before each request. The cases
// run in order on the same objects, so each starts from what the one before left. The second test
// uses a selector with no sprite beside it and no frame the atlas knows.
std::vector<std::string> g_applied;
void Applied(rt::String* name)
{
    g_applied.push_back(rt::StringToUtf8(name));
}

TEST(SpriteFrameSelector, ShowsTheNamedFrameFallsBackToTheFirstAndOnlyRecordsWhileHeld)
{
    MakeTable({Plain("open", 10, 10), Plain("half", 20, 20), Plain("shut", 30, 30)});
    struct Case
    {
        const char* asked;
        bool hold;
        const char* current;
        // While held this lags behind current: the fourth case asks for "shut" and gets its entry,
        // but the sprite keeps "open" at 10 pixels from the case before.
        const char* shown; // the sprite's id afterwards
        int32_t width;     // its quad's width in pixels
        bool told;
    } cases[] = {
        {"half", false, "half", "half", 20, true},
        {"shut", false, "shut", "shut", 30, true},
        {"nothing", false, "open", "open", 10, true},
        {"shut", true, "shut", "open", 10, false},
        {"half", false, "half", "half", 20, true},
    };
    auto* sprite = MakeInactive<ScreenRelativeSprite>("Eye");
    sprite->m_spriteId = S("open");
    auto* selector = sprite->get_gameObject()->AddComponent<SpriteFrameSelector>();
    // "missing" has no atlas line, so four ids resolve to three entries.
    for (const char* id : {"open", "missing", "half", "shut"})
        selector->m_frameIds->Add(S(id));
    selector->set_Applied(rt::NewDelegate<SpriteFrameApplied, &Applied>());
    sprite->get_gameObject()->SetActive(true);
    // Recording starts after activation, so the one warning counted at the end shows that the
    // frames resolve on the first request and not when the object wakes.
    ConsoleLines console;
    for (const Case& c : cases)
    {
        g_applied.clear();
        // Set before the request, since the hold decides whether FindSprite touches the sprite and
        // calls back.
        selector->set_Hold(c.hold);
        SpriteAtlasData* entry = selector->FindSprite(S(c.asked));
        ASSERT_NE(entry, nullptr) << c.asked;
        EXPECT_EQ(rt::StringToUtf8(entry->m_id), c.current) << c.asked;
        EXPECT_EQ(rt::StringToUtf8(selector->get_CurrentName()), c.current) << c.asked;
        EXPECT_EQ(rt::StringToUtf8(sprite->m_spriteId), c.shown) << c.asked;
        EXPECT_EQ(sprite->m_cachedWidth, c.width) << c.asked;
        EXPECT_EQ(g_applied, c.told ? std::vector<std::string>{c.current} : std::vector<std::string>{})
            << c.asked;
    }
    EXPECT_EQ(selector->m_entries->get_Count(), 3) << "the frame the atlas lacks is left out";
    EXPECT_EQ(console.Count("The atlas has no frame missing"), 1u) << "said once, when the frames resolved";
    TE::Object::DestroyImmediate(sprite->get_gameObject());
}

TEST(SpriteFrameSelector, FramesResolveOnFirstUseAndNoFrameAnswersNull)
{
    MakeTable({Plain("open", 10, 10)});
    auto* go = rt::NewObject<TE::GameObject>(S("Empty"));
    auto* selector = go->AddComponent<SpriteFrameSelector>();
    EXPECT_FALSE(selector->m_initialised);
    {
        ConsoleLines console;
        selector->m_frameIds->Add(S("gone"));
        // The only id fails to resolve, so there is no first frame to fall back to and the answer
        // is null.
        EXPECT_EQ(selector->FindSprite(S("gone")), nullptr);
        EXPECT_EQ(console.Count("The atlas has no frame gone"), 1u);
    }
    // Resolving counts as done even when it yields no frames.
    EXPECT_TRUE(selector->m_initialised);
    EXPECT_EQ(selector->get_CurrentName(), nullptr);
    TE::Object::DestroyImmediate(go);
}
} // namespace
