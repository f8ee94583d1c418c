// The level book's pages: the spreads around the current pair laid out under the pages child (the entry
// left, its companion right, the neighbours a spread width away, the rest hidden); page turns slide the
// pages over their time and end on the next or the previous pair, refused while one runs, at the last
// pair, at the forward limit or at the first pair; the current pair is stored and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/ui/LevelBook.h"

namespace level_book_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The test engine keeps no local positions: the tests' own table.
std::map<gametest::NativeObject*, TE::Vector3> g_local;

class LevelBookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = gametest::FreshProgressFolder();
        g_local.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { *v = g_local[gametest::NativeOf(t->get_gameObject())]; });
        gametest::Create<GameProgress>()->Awake();
        gametest::Engine().deltaTime = 0.1f;
        m_book = gametest::Create<LevelBook>();
        m_book->Ctor();
        m_pages = rt::NewObject<TE::GameObject>(rt::StringNew(LevelBook::kPagesChild));
        m_pages->get_transform()->SetParent(m_book->get_transform(), false);
        for (int i = 0; i < 8; ++i)
        {
            m_entries.push_back(
                rt::NewObject<TE::GameObject>(rt::StringNew(("Entry" + std::to_string(i)).c_str())));
            m_book->m_entries->Add(m_entries.back());
        }
    }
    void TearDown() override
    {
        GameProgress::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::filesystem::remove_all(m_folder);
    }
    bool Shown(int i) { return gametest::NativeOf(m_entries[i])->active; }
    float X(int i) { return m_entries[i]->get_transform()->get_localPosition().x; }
    float PagesX() { return m_pages->get_transform()->get_localPosition().x; }
    int Turn()
    {
        int frames = 0;
        while (m_book->get_IsTurning() && frames < 20)
        {
            m_book->Update();
            ++frames;
        }
        return frames;
    }

    std::filesystem::path m_folder;
    LevelBook* m_book = nullptr;
    TE::GameObject* m_pages = nullptr;
    std::vector<TE::GameObject*> m_entries;
};

TEST_F(LevelBookTest, ThePagesShowTheSpreadsAroundTheCurrentPair)
{
    m_book->Start();
    m_book->m_currentIndex = 3; // the second pair, through its companion
    m_book->BuildPages();
    EXPECT_EQ(m_book->m_pageCount, 3);
    EXPECT_TRUE(gametest::NativeOf(m_pages)->active);
    const std::vector<bool> shown = {true, true, true, true, true, true, false, false};
    const std::vector<float> at = {-12.5f, -7.5f, -2.5f, 2.5f, 7.5f, 12.5f};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Shown(i), shown[i]) << i;
        if (shown[i])
        {
            EXPECT_EQ(m_entries[i]->get_transform()->get_parent(), m_pages->get_transform()) << i;
            EXPECT_FLOAT_EQ(X(i), at[i]) << i;
        }
    }
    m_book->m_currentIndex = 0;
    m_book->BuildPages();
    EXPECT_EQ(m_book->m_pageCount, 2) << "no spread before the first";
    EXPECT_FALSE(Shown(4));
}

TEST_F(LevelBookTest, APageTurnSlidesThePagesAndEndsOnTheNextOrPreviousPair)
{
    m_book->m_progressKey = rt::StringNew("book_page");
    m_book->Start();
    ASSERT_TRUE(m_book->TurnForward());
    EXPECT_FALSE(m_book->TurnForward()) << "one turn at a time";
    m_book->Update();
    m_book->Update();
    EXPECT_FLOAT_EQ(PagesX(), -5.0f) << "half a spread after half the turn";
    EXPECT_EQ(m_book->m_currentIndex, 0);
    EXPECT_EQ(Turn(), 2);
    EXPECT_EQ(m_book->m_currentIndex, 2);
    EXPECT_FLOAT_EQ(PagesX(), 0.0f);
    EXPECT_FLOAT_EQ(X(2), -2.5f);
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("book_page"), -1, 1, nullptr), 2);

    ASSERT_TRUE(m_book->TurnBack());
    m_book->Update();
    EXPECT_FLOAT_EQ(PagesX(), 2.5f);
    Turn();
    EXPECT_EQ(m_book->m_currentIndex, 0);
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("book_page"), -1, 1, nullptr), 0);

    const struct
    {
        int32_t current, limit;
        bool forward, back;
    } cases[] = {
        {0, 8, true, false}, // the first pair: no way back
        {6, 8, false, true}, // the last pair
        {2, 2, false, true}, // at the forward limit
        {4, 6, true, true},
    };
    for (const auto& c : cases)
    {
        m_book->m_currentIndex = c.current;
        m_book->m_forwardLimit = c.limit;
        EXPECT_EQ(m_book->TurnForward(), c.forward) << c.current << " limit " << c.limit;
        m_book->m_turning = 0;
        EXPECT_EQ(m_book->TurnBack(), c.back) << c.current;
        m_book->m_turning = 0;
    }
}

TEST_F(LevelBookTest, TheBookOpensAtItsStoredPair)
{
    const struct
    {
        int32_t stored, opens;
    } cases[] = {{4, 4}, {5, 4}, {30, 7}, {-3, 0}};
    for (const auto& c : cases)
    {
        GameProgress::SetInt(rt::StringNew("book_page"), c.stored, 1);
        m_book->m_progressKey = rt::StringNew("book_page");
        m_book->Prepare();
        EXPECT_EQ(m_book->m_currentIndex, c.opens) << c.stored;
    }
    m_book->m_progressKey = nullptr;
    m_book->m_currentIndex = 0;
    m_book->Prepare();
    EXPECT_EQ(m_book->m_currentIndex, 0) << "without a key the book keeps its pair";
}
} // namespace level_book_tests
