// The atlas table read from its two tab-separated texts: lines of 14 or 15 fields with the name field
// trimmed by one character at each end, UV lines of 5 invariant-culture fields, and lines that do not
// read left out with one log line naming them while the rest of the table reads.
#include <gtest/gtest.h>

#include <string>

#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;

SharedLookupTable* TableOf(const char* sprites, const char* uvs)
{
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Table"));
    auto* table = go->AddComponent<SharedLookupTable>();
    table->SetTables(rt::StringNew(sprites), rt::StringNew(uvs));
    return table;
}

SpriteAtlasData* Get(SharedLookupTable* table, const char* id)
{
    return table->TryGet(rt::StringNew(id));
}

TEST(SharedLookupTable, ReadsBothLineFormsAndTheirUVs)
{
    SharedLookupTable* table = TableOf(
        // 15 fields; 14 fields (border 0); doubled tabs are dropped; other lengths are skipped.
        "btn\t\"Button\"\tmenu\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\n"
        "icon\t[Ic]\thud\t-1\t-2\t0\t0\t0\t0\t0\t0\t32\t16\t0\n"
        "gap\t\t'G'\t\tx\t0\t0\t0\t0\t0\t0\t0\t0\t8\t8\t0\t\t3\n"
        "short\t'S'\tx\t1\t2\n"
        "long\t'L'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n",
        "btn\t0.5\t0.25\t0.125\t0.0625\n"
        "icon\t1e-3\t2\t-0.5\t1\n"
        "icon\t9\t9\t9\t9\t9\n"  // 6 fields: skipped
        "nobody\t1\t1\t1\t1\n"); // no such entry
    EXPECT_EQ(table->get_Count(), 3);
    SpriteAtlasData* btn = Get(table, "btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(rt::StringToUtf8(btn->m_name), "Button");
    EXPECT_EQ(rt::StringToUtf8(btn->m_label), "menu");
    const int32_t numbers[] = {btn->m_posX,    btn->m_posY,    btn->m_frameWidth, btn->m_frameHeight,
                               btn->m_offsetX, btn->m_offsetY, btn->m_pivotX,     btn->m_pivotY,
                               btn->m_width,   btn->m_height,  btn->m_extra,      btn->m_border};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(btn->m_uvRect.x, 0.5f);
    EXPECT_EQ(btn->m_uvRect.height, 0.0625f);
    EXPECT_EQ(btn->m_reference, nullptr);
    EXPECT_EQ(rt::StringToUtf8(btn->m_note), "");

    SpriteAtlasData* icon = Get(table, "icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(rt::StringToUtf8(icon->m_name), "Ic");
    EXPECT_EQ(icon->m_posX, -1);
    EXPECT_EQ(icon->m_border, 0);
    EXPECT_FLOAT_EQ(icon->m_uvRect.x, 0.001f);
    EXPECT_EQ(icon->m_uvRect.width, -0.5f);

    SpriteAtlasData* gap = Get(table, "gap");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->m_border, 3);
    EXPECT_EQ(gap->m_uvRect.width, 0.0f); // no UV line: all zero
    EXPECT_EQ(Get(table, "short"), nullptr);
    EXPECT_EQ(Get(table, "long"), nullptr);
    EXPECT_EQ(Get(table, "nobody"), nullptr);
    EXPECT_EQ(table->TryGet(nullptr), nullptr);
}

TEST(SharedLookupTable, LinesThatDoNotReadAreSkippedWithOneLogLineEach)
{
    ConsoleLines log;
    SharedLookupTable* table = TableOf("ok1\t'A'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n"
                                       "bad\t'B'\tx\t0\tzero\t0\t0\t0\t0\t0\t0\t4\t4\t0\n"
                                       "tiny\tT\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n"
                                       "huge\t'H'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t99999999999\t4\t0\n"
                                       "ok1\t'again'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t8\t8\t0\n"
                                       "ok2\t'C'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t6\t6\t0\n",
                                       "ok1\tnot-a-number\t0\t1\t1\n"
                                       "ok2\t0.5.5\t0\t1\t1\n"
                                       "ok2\t0.5\t0\t1\t1\n");
    EXPECT_EQ(table->get_Count(), 2);
    EXPECT_EQ(Get(table, "ok1")->m_width, 4); // the first line of an id holds
    EXPECT_EQ(Get(table, "ok2")->m_uvRect.x, 0.5f);
    EXPECT_EQ(Get(table, "ok1")->m_uvRect.width, 0.0f);
    for (const char* line : {"sprite table line 2 ", "sprite table line 3 ", "sprite table line 4 ",
                             "sprite table line 5 ", "UV table line 1 ", "UV table line 2 "})
        EXPECT_EQ(log.Count(line), 1u) << line;
    EXPECT_EQ(log.Count("table line"), 6u);
}

TEST(SharedLookupTable, GivenTablesReplaceTheReadOnes)
{
    SharedLookupTable* table = TableOf("a\t'A'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n", "");
    ASSERT_NE(Get(table, "a"), nullptr);
    table->SetTables(rt::StringNew("b\t'B'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\r\n"), nullptr);
    EXPECT_EQ(Get(table, "a"), nullptr);
    ASSERT_NE(Get(table, "b"), nullptr); // a carriage return before the line feed still reads
    EXPECT_EQ(Get(table, "b")->m_extra, 0);
}
} // namespace

namespace
{
using namespace sprites_test;

// The edge lines of the two tables, one case each: what the lookup of `id` answers afterwards.
struct EdgeCase
{
    const char* what;
    std::string sprites;
    const char* uvs; // null: no second table at all
    const char* id;
    bool found;
    int32_t width; // the entry's ninth number
    float uvWidth; // its UV rectangle's width
};

constexpr const char* kRow = "\t'A'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n";

TEST(SharedLookupTable, EdgeLinesOfBothTablesAsCases)
{
    // The row's name put in front of it: std::string("a") + kRow, operator+ on a temporary, makes GCC 12
    // warn falsely (-Warray-bounds) about copying the short-string buffer of a result too long for it.
    const std::string a = "a" + std::string(kRow);
    const EdgeCase cases[] = {
        {"13 fields: a short row is left out", "a\t'A'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\n", "", "a", false, 0,
         0},
        {"a short row beside a good one", "s\t'S'\tx\t1\n" + a, "", "a", true, 4, 0},
        {"an empty third column: the numbers shift one column left",
         "a\t'A'\t\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\n", "", "a", true, 10, 0},
        {"a short UV row changes nothing", a, "a\t1\t1\t1\n", "a", true, 4, 0},
        {"a duplicate name: the first line holds and takes the UVs",
         a + "a\t'B'\tx\t0\t0\t0\t0\t0\t0\t0\t0\t9\t9\t0\n", "a\t0\t0\t2\t2\n", "a", true, 4, 2},
        {"a duplicate UV line: the later one holds", a, "a\t0\t0\t2\t2\na\t0\t0\t3\t3\n", "a", true, 4, 3},
        {"no second table: the sprites read with zero UVs", a, nullptr, "a", true, 4, 0},
        {"an empty first table", "", "a\t0\t0\t2\t2\n", "a", false, 0, 0},
        {"a two-character name gives the empty name", "a\t''\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n", "", "a",
         true, 4, 0},
    };
    for (const EdgeCase& c : cases)
    {
        ConsoleLines log;
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Table"));
        auto* table = go->AddComponent<SharedLookupTable>();
        table->SetTables(rt::StringNew(c.sprites.c_str()), c.uvs != nullptr ? rt::StringNew(c.uvs) : nullptr);
        SpriteAtlasData* entry = table->TryGet(rt::StringNew(c.id));
        ASSERT_EQ(entry != nullptr, c.found) << c.what;
        if (entry == nullptr)
            continue;
        EXPECT_EQ(entry->m_width, c.width) << c.what;
        EXPECT_EQ(entry->m_uvRect.width, c.uvWidth) << c.what;
    }
}
} // namespace
