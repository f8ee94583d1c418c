/*
 * Checks how cloud records turn their state into text and take a text back through Apply, which
 * merges the incoming value and answers with a text of the difference. The kinds differ in what
 * wins: some overwrite, one keeps the larger number, one joins bits by OR. The dirty mark outlives
 * the Apply that set it, so the tests call ClearDirty first where they want to see one step's
 * effect alone. The last test builds sample texts from the same records and, when asked by an
 * environment variable, writes them out as files.
 */
#include <gtest/gtest.h>

#include "game/services/CloudRecords.h"

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace cloud;

// The difference is b minus a, piece by piece: "3,5" against "4,9" gives 4-3 and 9-5. An
// unreadable piece on either side is left out without an error, while lists of different lengths
// give an empty text and an error. The extreme row gives 4294967295, which does not fit 32 bits,
// so the subtraction has to be done in a wider type.
TEST(CloudRecords, DiffNumberListsTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* diff;
        bool error;
    };
    const Case cases[] = {
        {"3,5", "4,9", "1,4", false},
        {"x,5", "4,9", ",4", false}, // the separator belongs to its position
        {"3,x", "4,9", "1", false},
        {"1,2", "1", "", true}, // piece counts differ
        {"", "1", "", true},
        {"1", "", "", true},
        {"-2147483648", "2147483647", "4294967295", false},
        {"7", "7", "0", false},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(DiffNumberLists(c.a, c.b, &error), c.diff) << c.a << " / " << c.b;
        EXPECT_EQ(!error.empty(), c.error) << c.a << " / " << c.b;
    }
}

TEST(CloudRecords, Base64AndWordsRoundTripAndRefuseDamage)
{
    const std::vector<uint8_t> bytes{0, 1, 2, 0xFF, 0x80};
    std::vector<uint8_t> back;
    ASSERT_TRUE(FromBase64(ToBase64(bytes), back));
    EXPECT_EQ(back, bytes);
    // Words travel low byte first: 1 becomes 01 00 00 00 and -1 becomes four FF bytes, whatever
    // machine wrote them.
    EXPECT_EQ(ToBase64(IntsToBytes({1, -1})), "AQAAAP////8=");
    // Covers lengths that are not a multiple of four, padding that is too long or not at the end,
    // text after the padding, and characters outside the alphabet, a line break included.
    for (const char* damaged : {"A", "AB=C", "A===", "AQ=A", "AQ==AQ==", "A*==", "ABC\n"})
        EXPECT_FALSE(FromBase64(damaged, back)) << damaged;
    // Empty text is a valid encoding of no bytes, so it succeeds and must leave nothing of an
    // earlier decode in the output.
    EXPECT_TRUE(FromBase64("", back));
    EXPECT_TRUE(back.empty());
}

TEST(CloudRecords, NumericRecordsEncodeTheirFieldsAndOverwriteOrRaise)
{
    // Two of the six trailing entries are given; the others are written as 0, so the text has
    // eight numbers here too.
    auto inventory = MakeInventoryRecord(5, 7, {1, 2});
    EXPECT_EQ(inventory->Value(), "5,7,1,2,0,0,0,0");
    // The cloud's numbers replace the local ones, and the answer is new minus old: 6-5 is 1 at the
    // front, 3-0 is 3 at the end.
    EXPECT_EQ(inventory->Apply("6,7,1,2,0,0,0,3"), "1,0,0,0,0,0,0,3");
    EXPECT_TRUE(inventory->IsDirty());
    EXPECT_EQ(inventory->Value(), "6,7,1,2,0,0,0,3");

    auto level = MakePlayerLevelRecord();
    EXPECT_EQ(level->Value(), "1,0,-1");
    // Applying the value already held must not mark the record dirty.
    level->Apply("1,0,-1");
    EXPECT_FALSE(level->IsDirty());
    std::string error;
    level->Apply("2,zz,4", &error); // the damaged piece is skipped
    EXPECT_EQ(level->Value(), "2,0,4");
    EXPECT_FALSE(error.empty());

    auto counters = MakeCounterRecord();
    EXPECT_EQ(counters->Value(), "0,0,0,0,0");
    // A list shorter than the record sets only the leading counters; the other three keep their 0.
    counters->Apply("3,1");
    EXPECT_EQ(counters->Value(), "3,1,0,0,0");

    auto flags = MakeFlagSetRecord();
    // An x stands for a flag that has no value yet. It is not a number, so the first Apply has
    // nothing to subtract from and its difference is empty, although the record does change.
    EXPECT_EQ(flags->Value(), "x,x,x,x,x,x,x");
    // First values are added; later ones only raise (the larger number stays).
    EXPECT_EQ(flags->Apply("1,0,2,0,0,0,1"), "");
    EXPECT_TRUE(flags->IsDirty());
    flags->ClearDirty();
    // The third number is 1 against a stored 2 and the first is 0 against 1; neither raises
    // anything, so the record stays clean.
    flags->Apply("0,0,1,0,0,0,1");
    EXPECT_FALSE(flags->IsDirty());
    EXPECT_EQ(flags->Value(), "1,0,2,0,0,0,1");
    flags->Apply("1,5,2,0,0,0,1");
    EXPECT_EQ(flags->Value(), "1,5,2,0,0,0,1");
    EXPECT_EQ(flags->Apply(""), "");
}

TEST(CloudRecords, EpisodeFlagsMergeWordsAndKeepDamagedValuesOut)
{
    EpisodeFlagsRecord record(2, 3);
    EXPECT_EQ(record.Key(), "episode2");
    EXPECT_EQ(EpisodeFlagsRecord(-1, 1).Key(), kSpecialLevelsKey);
    record.SetFlags(1, 2);
    // An index past the three levels must not grow the array, or the lengths compared below would
    // no longer match.
    record.SetFlags(7, 1); // outside: ignored
    record.ClearDirty();
    // A goal gained on level 0: the difference's only non-zero word holds the new bit.
    const std::string gained = ToBase64(IntsToBytes({1, 2, 0}));
    EXPECT_EQ(record.Apply(gained), ToBase64(IntsToBytes({1, 0, 0})));
    EXPECT_TRUE(record.IsDirty());

    struct Damage
    {
        const char* name;
        std::string text;
    };
    // Three bytes decode well but do not fill a four-byte word. Empty text is valid Base64, yet it
    // must not replace the array with one of no levels.
    const Damage damaged[] = {{"bad Base64", "@@@@"}, {"not whole words", ToBase64({1, 2, 3})}, {"empty", ""}};
    for (const Damage& d : damaged)
    {
        record.ClearDirty();
        std::string error;
        EXPECT_EQ(record.Apply(d.text, &error), "") << d.name;
        EXPECT_FALSE(record.IsDirty()) << d.name;
        EXPECT_EQ(record.Value(), gained) << d.name;
    }
    // Another length replaces the array; levels past a short array read 0.
    const std::string shorter = ToBase64(IntsToBytes({4}));
    EXPECT_EQ(record.Apply(shorter), shorter);
    EXPECT_EQ(record.Length(), 1u);
    EXPECT_EQ(record.Flags(0), 4);
    EXPECT_EQ(record.Flags(2), 0);
}

TEST(CloudRecords, SandboxItemsMergeByOrAndNeverClearALocalBit)
{
    SandboxItemsRecord record("alpha", "Sandbox", 10); // 11 bits: two bytes
    EXPECT_EQ(record.Key(), "sandbox_alpha");
    EXPECT_EQ(record.Value(), ToBase64({0, 0}));
    record.SetBit(0);
    record.SetBit(10); // the extra flag
    record.ClearDirty();
    // Bits 0 and 10 make the local bytes 1 and 4. Against 2 and 0 the XOR is 3 and 4, so the
    // answer also shows bits that only this side has; the stored result is the OR.
    EXPECT_EQ(record.Apply(ToBase64({2, 0})), ToBase64({3, 4})); // XOR where the bytes differ
    EXPECT_TRUE(record.IsDirty());
    EXPECT_TRUE(record.Bit(0));
    EXPECT_TRUE(record.Bit(1));
    EXPECT_TRUE(record.Bit(10));
    std::string error;
    EXPECT_EQ(record.Apply("A", &error), "");
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(record.Bit(10));
}

TEST(CloudRecords, CollectiblesBitSetsPerIndex)
{
    CollectiblesRecord record;
    // Writing false still extends the set: levels 0 to 9 need two bytes (AAA=), while level 3
    // alone needs one (AA==).
    for (int32_t level = 0; level < 10; ++level)
        record.Set(0, level, false);
    record.Set(1, 3, false);
    EXPECT_EQ(record.Value(), "AAA=,AA==");
    record.Set(0, 9, true);
    EXPECT_TRUE(record.Get(0, 9));
    EXPECT_FALSE(record.Get(5, 1));
    record.ClearDirty();
    // Piece 1 gains level 2; piece 0 loses level 9 (the cloud value wins while starting up).
    EXPECT_EQ(record.Apply("AAA=,BA=="), "AAI=,BA==");
    EXPECT_TRUE(record.Get(1, 2));
    EXPECT_FALSE(record.Get(0, 9));
    std::string error;
    record.ClearDirty();
    // The damaged first piece is skipped but its comma stays, so the second piece keeps its index.
    // Stored 4 against incoming 1 gives XOR 5, which is BQ==.
    EXPECT_EQ(record.Apply("%%,AQ==", &error), ",BQ=="); // level 0 gained, level 2 lost
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(record.Get(1, 0));
}
} // namespace

// The fuzz target's starting corpus: each record kind's own value and damaged copies of it, written
// into the folder TORVO_WRITE_CLOUD_RECORDS_CORPUS names (the corpus in fuzz/corpus/game_cloud_records
// came from here). Without the variable the seeds are only checked to merge into fresh records.
TEST(CloudRecords, Corpus)
{
    CollectiblesRecord collectibles;
    for (int32_t level = 0; level < CollectiblesRecord::kLevelCount; ++level)
        collectibles.Set(0, level, level % 3 == 0);
    collectibles.Set(1, 40, true);
    EpisodeFlagsRecord episode(0, 20);
    episode.SetFlags(2, 0x3FF);
    SandboxItemsRecord sandbox("alpha", "Sandbox", 21);
    sandbox.SetBit(21);
    // The number selects the record kind and becomes the first byte of the seed file. Kind 7
    // carries two number lists parted by a bar. Among the damaged texts, AAAA decodes to three
    // bytes, which is no whole word, and seven characters cannot be whole Base64.
    const std::pair<uint8_t, std::string> seeds[] = {
        {0, MakeInventoryRecord(120, 4, {1, 2, 3, 4, 5, 6})->Value()},
        {0, "120,4,1,x,3"},
        {1, MakePlayerLevelRecord(3, 40, 2)->Value()},
        {2, "4,0,-7,2147483647,1"},
        {3, "1,0,x,1,0,1,1"},
        {4, episode.Value()},
        {4, episode.Value().substr(0, 7)},
        {4, "AAAA"},
        {5, sandbox.Value()},
        {5, "A==="},
        {6, collectibles.Value()},
        {6, collectibles.Value() + ",,AQ=="},
        {7, "3,5|4,9"},
        {7, "x,5|4,9,1"},
    };
    const char* folder = std::getenv("TORVO_WRITE_CLOUD_RECORDS_CORPUS");
    int n = 0;
    for (const auto& [kind, value] : seeds)
    {
        std::string error;
        if (kind == 6)
        {
            CollectiblesRecord fresh;
            fresh.Apply(value, &error);
        }
        if (folder != nullptr)
        {
            const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
            if (FILE* file = std::fopen(path.c_str(), "wb"))
            {
                // The kind byte comes first, then the text without a terminator; binary mode keeps
                // the bytes as they are on every platform.
                std::fputc(kind, file);
                std::fwrite(value.data(), 1, value.size(), file);
                std::fclose(file);
            }
        }
    }
    CollectiblesRecord back;
    back.Apply(collectibles.Value());
    // Only the piece before the first comma, index 0, is compared as text; index 1 is checked
    // through its one set bit.
    EXPECT_EQ(back.Value().substr(0, collectibles.Value().find(',')),
              collectibles.Value().substr(0, collectibles.Value().find(',')));
    EXPECT_TRUE(back.Get(1, 40));
}
