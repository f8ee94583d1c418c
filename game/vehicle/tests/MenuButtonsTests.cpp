// The menus' small behaviours on the game's test engine: the new-items badge before and after the first
// press, leaving the level marking every item seen, the placeholder copier, and that other key codes
// and event values do nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/ui/MenuButtons.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace menu_button_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Texts recorded for each native object. The map outlives a single test and its keys are addresses
// that may be used again, so SetUp empties it.
std::map<gametest::NativeObject*, std::string> g_texts;

class MenuButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "p.dat").string().c_str()), false, rt::StringNew("k"));
        // Each clone is a bare object named Badge, whatever prefab was passed; the tests look at
        // m_badgeShown, not at the clone.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object*) -> TE::Object* { return rt::NewObject<TE::GameObject>(rt::StringNew("Badge")); });
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject, "");
        // Local positions are written as world positions, so a parent's own place has no effect in
        // these tests.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { t->set_position(*v); });
        g_texts.clear();
        m_catalog = gametest::Create<ItemCatalog>();
        Singleton<ItemCatalog>::s_instance = m_catalog;
        // Only the ids matter: the entries are null, and the number owned of each item is read
        // from the progress store under the same id.
        for (const char* id : {"hat", "wheel"})
            m_catalog->m_catalog->set_Item(rt::StringNew(id), nullptr);
        // The event is static. Starting and ending with null keeps handlers of one test from being
        // called in another.
        InputListenerHub::s_event2 = nullptr;
    }
    void TearDown() override
    {
        InputListenerHub::s_event2 = nullptr;
        Singleton<ItemCatalog>::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Returns a button that has not been refreshed, so the caller can set the counts first and
    // decide when the badge is worked out.
    NewItemsButton* Button()
    {
        auto* button = gametest::Create<NewItemsButton>();
        button->m_badgePrefab = rt::NewObject<TE::GameObject>(rt::StringNew("BadgePrefab"));
        return button;
    }
    static void Count(const char* id, int32_t n) { GameProgress::SetInt(rt::StringNew(id), n, 1); }

    std::filesystem::path m_dir;
    ItemCatalog* m_catalog = nullptr;
};

TEST_F(MenuButtonsTest, TheBadgeShowsBeforeTheFirstPressThenOnlyForUnseenItems)
{
    // Before the first press the badge shows even though 0 counted equals 0 seen. After it, the
    // badge shows when the two numbers differ: 2 + 1 = 3 against 0 or 5 shows it, 3 against 3 does
    // not. The row with 5 proves that the test is for inequality, not for more items than seen.
    const struct
    {
        const char* name;
        bool visited;
        int32_t hats, wheels, seen;
        bool badge;
    } cases[] = {
        {"never pressed, nothing counted", false, 0, 0, 0, true},
        {"pressed, nothing counted", true, 0, 0, 0, false},
        {"pressed, counted and unseen", true, 2, 1, 0, true},
        {"pressed, all seen", true, 2, 1, 3, false},
        {"pressed, seen count differs", true, 2, 1, 5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameProgress::SetBool(rt::StringNew(NewItemsButton::kVisitedKey), c.visited, 1);
        Count("hat", c.hats);
        Count("wheel", c.wheels);
        NewItemsButton::SetSeenCount(c.seen);
        // A new button for each row, so that m_badgeShown can't be left over from the row before.
        NewItemsButton* button = Button();
        button->Refresh();
        EXPECT_EQ(button->m_badgeShown, c.badge);
        EXPECT_EQ(NewItemsButton::TotalItemCount(), c.hats + c.wheels);
    }
}

TEST_F(MenuButtonsTest, LeavingMarksEveryItemSeenAndOnlyEscapeLeaves)
{
    // Without the visited flag the badge would show whatever the counts, and the checks below
    // would prove nothing.
    GameProgress::SetBool(rt::StringNew(NewItemsButton::kVisitedKey), true, 1);
    Count("hat", 4);
    auto* handler = gametest::Create<MenuBackHandler>();
    // OnEnable adds the handler to the event, which SetUp left null, so it must run before the
    // first Invoke.
    handler->OnEnable();
    InputListenerHub::s_event2->Invoke(13);
    EXPECT_EQ(NewItemsButton::GetSeenCount(), 0) << "another key does nothing";
    // Escape stores the present total, 4 hats and no wheels, as the seen count. The other key went
    // first, while the count was still 0, so a wrong write would show.
    InputListenerHub::s_event2->Invoke(MenuBackHandler::kEscapeKey);
    EXPECT_EQ(NewItemsButton::GetSeenCount(), 4);
    NewItemsButton* button = Button();
    button->Refresh();
    EXPECT_FALSE(button->m_badgeShown) << "everything seen: no badge";
    button->OnEvent(45);
    // The total is now 5 against 4 seen, so a refresh would show the badge. Event 45 must leave it
    // hidden until 46 arrives.
    Count("wheel", 1);
    button->OnEvent(45);
    EXPECT_FALSE(button->m_badgeShown) << "only event 46 refreshes";
    button->OnEvent(NewItemsButton::kRefreshEvent);
    EXPECT_TRUE(button->m_badgeShown);
    handler->OnDisable();
    // Removing the only handler leaves the event null, which also shows that the button did not
    // subscribe to it.
    EXPECT_EQ(InputListenerHub::s_event2, nullptr);
}

TEST_F(MenuButtonsTest, ThePlaceholderIsFilledFromTheNamedTextBelowTheSource)
{
    auto* source = gametest::Create<TE::TextMesh>();
    auto* holder = gametest::Create<TE::TextMesh>();
    // The named text sits two levels down, below a row, so the copier must search the whole
    // subtree and not just the direct children.
    gametest::Place(holder, "Row", source);
    auto* value = gametest::Create<TE::TextMesh>();
    gametest::Place(value, PlaceholderTextCopier::kSourceName, holder);
    value->set_text(rt::StringNew("42"));
    auto* target = gametest::Create<TE::TextMesh>();
    // The marker appears twice because every occurrence must be replaced, not only the first.
    target->set_text(rt::StringNew("Level {0} of {0}"));
    auto* copier = gametest::Create<PlaceholderTextCopier>();
    copier->Apply(source->get_gameObject(), target->get_gameObject());
    EXPECT_EQ(rt::StringToUtf8(target->get_text()), "Level 42 of 42");
    // Apply overwrote the target, marker included, so a new text is set; without a marker it must
    // come back unchanged.
    target->set_text(rt::StringNew("no marker"));
    copier->Apply(source->get_gameObject(), target->get_gameObject());
    EXPECT_EQ(rt::StringToUtf8(target->get_text()), "no marker");
}
} // namespace menu_button_tests
