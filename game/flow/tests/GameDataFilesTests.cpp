// The hashed names of layout files.
#include <gtest/gtest.h>

#include "game/flow/GameDataFiles.h"
#include "platform/runtime/Runtime.h"

namespace
{
// Twenty of the digest's forty hex digits are kept, upper-cased and given the suffix, so
// 49e2b87d2991394def9b becomes 49E2B87D2991394DEF9B.layout. The expected names are literals
// because a layout is found again only by its name: a change to the hash would leave earlier saves
// unreachable.
TEST(GameDataFiles, HashedNamesAreTheDigestsFirstTenBytes)
{
    // printf 'layout-slot-3' | openssl dgst -sha1 -> 49e2b87d2991394def9b64f30fb18c9504977398
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"layout-slot-3", "49E2B87D2991394DEF9B.layout"},
        {"Layout_1", "F3F49BA1D85366F3422B.layout"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew(c.name))), c.file) << c.name;
        // The same text arrives in a second, newly made string, so the name must depend on the
        // characters alone and not on the string object or on state left by the first call.
        EXPECT_EQ(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew(c.name))), c.file) << "stable";
    }
    EXPECT_NE(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew("Layout_2"))),
              "F3F49BA1D85366F3422B.layout");
}
} // namespace

// Layout and ghost files in a fresh persistent folder.
#include <filesystem>
#include <fstream>

#include "game/core/tests/GameTestNative.h"
#include "game/flow/FlowConstants.h"
#include "game/vehicle/GhostPlayer.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"
#include <iterator>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Gives each test an empty folder as the engine's persistent data path and an empty log. Engine
// state and log lines are shared between tests, so both are set up afresh each time.
class GameDataFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/game-data-files-XXXXXX";
        m_dir = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = m_dir.string();
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        gametest::ResetEngine();
        // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
        // can't fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Turns each unit into one string so that two datasets compare by content and order, not by
    // pointer. A unit at x 1, y 2 with partType 6, customPartIndex 0, rot 3 and flipped set gives
    // "1,2,6,0,3,f".
    static std::vector<std::string> Units(ContraptionDataset* d)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < d->get_Units()->get_Count(); ++i)
        {
            ContraptionDatasetUnit* u = d->get_Units()->get_Item(i);
            out.push_back(std::to_string(u->x) + "," + std::to_string(u->y) + "," +
                          std::to_string(u->partType) + "," + std::to_string(u->customPartIndex) + "," +
                          std::to_string(u->rot) + "," + (u->flipped ? "f" : "-"));
        }
        return out;
    }
    // Counts regular files at every depth, so the layout folder itself adds nothing but what lies
    // in it does.
    static size_t Files(const fs::path& dir)
    {
        size_t n = 0;
        for (auto& e : fs::recursive_directory_iterator(dir))
            n += e.is_regular_file();
        return n;
    }
    fs::path m_dir;
};

TEST_F(GameDataFilesTest, ALayoutRoundTripsUnderItsHashedName)
{
    auto* layout = rt::NewObject<ContraptionDataset>();
    layout->AddUnit(1, 2, 6, 0, 3, true);
    layout->AddUnit(0, 0, 10, 2, 0, false);
    GameDataFiles::SaveLayout(rt::StringNew("layout-slot-3"), layout);
    // The name is spelled out instead of computed, so a save under a different name fails here
    // even if loading would still find it.
    const fs::path file = m_dir / game::kLayoutFolder / "49E2B87D2991394DEF9B.layout";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Files(m_dir), 1u) << "no temporary file is left";
    EXPECT_EQ(fs::file_size(file) % 16, 0u) << "cipher text only";
    EXPECT_EQ(Units(GameDataFiles::LoadLayout(rt::StringNew("layout-slot-3"))), Units(layout));
    // Saving again replaces the file whole.
    layout->AddUnit(2, 2, 5, 0, 0, false);
    GameDataFiles::SaveLayout(rt::StringNew("layout-slot-3"), layout);
    EXPECT_EQ(Units(GameDataFiles::LoadLayout(rt::StringNew("layout-slot-3"))).size(), 3u);
    EXPECT_TRUE(gametest::LogLines().empty());
}

// Layouts and ghosts save through a temporary of their own: a file another writer has at the one
// name every save once shared ("<file>.tmp") keeps its bytes and never becomes the saved file.
TEST_F(GameDataFilesTest, SavesLeaveAnotherWritersTemporaryAlone)
{
    const std::string other = "another player's half-written save";
    const fs::path layoutFile = m_dir / game::kLayoutFolder / "49E2B87D2991394DEF9B.layout";
    // An output stream creates no folders, and no save has made the layout folder yet.
    fs::create_directories(layoutFile.parent_path());
    std::ofstream(layoutFile.string() + ".tmp", std::ios::binary) << other;
    std::ofstream(m_dir / "ghost_L1.xml.tmp", std::ios::binary) << other;
    auto* layout = rt::NewObject<ContraptionDataset>();
    layout->AddUnit(1, 2, 6, 0, 3, true);
    auto* ghost = rt::NewObject<GhostPlayer>();
    ghost->Add(1.5f, -2.25f, 0.0f);
    // The first round creates the files and the second replaces existing ones; neither way may
    // touch the planted temporaries.
    for (int round = 0; round < 2; ++round)
    {
        GameDataFiles::SaveLayout(rt::StringNew("layout-slot-3"), layout);
        GameDataFiles::SaveGhost(rt::StringNew("ghost_L1.xml"), ghost);
    }
    EXPECT_EQ(Units(GameDataFiles::LoadLayout(rt::StringNew("layout-slot-3"))), Units(layout));
    EXPECT_EQ(GameDataFiles::LoadGhost(rt::StringNew("ghost_L1.xml"))->Coords->get_Count(), 1);
    for (const fs::path& temporary : {fs::path(layoutFile.string() + ".tmp"), m_dir / "ghost_L1.xml.tmp"})
    {
        std::ifstream in(temporary, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other) << temporary;
    }
    EXPECT_EQ(Files(m_dir), 4u) << "the two files and the other writer's two temporaries, nothing else";
    EXPECT_TRUE(gametest::LogLines().empty());
}

TEST_F(GameDataFilesTest, MissingAndDamagedLayoutsLoadEmpty)
{
    // A layout that was never saved is an ordinary case: the result is an empty dataset, not null,
    // and nothing is logged.
    EXPECT_EQ(GameDataFiles::LoadLayout(rt::StringNew("never"))->get_Units()->get_Count(), 0);
    EXPECT_FALSE(fs::exists(m_dir / game::kLayoutFolder)) << "a load creates no folder";
    EXPECT_TRUE(gametest::LogLines().empty());

    auto* layout = rt::NewObject<ContraptionDataset>();
    layout->AddUnit(1, 1, 6, 0, 0, false);
    GameDataFiles::SaveLayout(rt::StringNew("cut"), layout);
    const fs::path file =
        m_dir / game::kLayoutFolder / rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew("cut")));
    // A saved layout is a multiple of 16 bytes long, so losing one byte leaves a remainder of 15
    // and the last block incomplete.
    fs::resize_file(file, fs::file_size(file) - 1);
    EXPECT_EQ(GameDataFiles::LoadLayout(rt::StringNew("cut"))->get_Units()->get_Count(), 0);
    // This must be an ASSERT, since the next check reads element 0.
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find(file.string()), std::string::npos) << gametest::LogLines()[0];
    EXPECT_TRUE(fs::exists(file)) << "the damaged file is kept";

    gametest::LogLines().clear();
    // A null asset also gives an empty dataset but, unlike a missing file, logs a line.
    EXPECT_EQ(GameDataFiles::LoadLayoutFromAsset(nullptr)->get_Units()->get_Count(), 0);
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

TEST_F(GameDataFilesTest, GhostsRoundTripAndNamesStayInTheFolder)
{
    auto* ghost = rt::NewObject<GhostPlayer>();
    ghost->Add(1.5f, -2.25f, 0.0f);
    // These values are compared exactly after loading, so the text form needs enough digits to
    // restore the same float; 0.1 has no exact binary form.
    ghost->Add(1234567.0f, 0.1f, 3.0f);
    // A leading dot and the slashes are escaped, while later dots stay: "../evil" becomes
    // "%2E.%2Fevil". The empty name becomes "%", as it would otherwise point at the folder itself.
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {{"ghost_L1.xml", "ghost_L1.xml"}, {"../evil", "%2E.%2Fevil"}, {"a/b", "a%2Fb"}, {"", "%"}};
    for (const auto& c : cases)
    {
        GameDataFiles::SaveGhost(rt::StringNew(c.name), ghost);
        EXPECT_TRUE(fs::exists(m_dir / c.file)) << c.name;
        GhostPlayer* back = GameDataFiles::LoadGhost(rt::StringNew(c.name));
        ASSERT_EQ(back->Coords->get_Count(), 2) << c.name;
        EXPECT_EQ(back->Coords->get_Item(0)->y, -2.25f);
        EXPECT_EQ(back->Coords->get_Item(1)->x, 1234567.0f);
        EXPECT_EQ(back->Coords->get_Item(1)->y, 0.1f);
    }
    // Four names give four files, so no two of them collide.
    EXPECT_EQ(Files(m_dir), 4u);
    EXPECT_FALSE(fs::exists(m_dir.parent_path() / "evil"));

    // The first Coord is well formed, yet the load must give zero: a damaged ghost is dropped
    // whole, not kept up to the error. The unnamed stream closes at the end of the statement,
    // before the load reads the file.
    std::ofstream(m_dir / "bad")
        << "<GhostPlayer><Coords><Coord x=\"1\" y=\"2\" z=\"3\"/><Coord x=\"a\"/></Coords>";
    EXPECT_EQ(GameDataFiles::LoadGhost(rt::StringNew("bad"))->Coords->get_Count(), 0);
    EXPECT_EQ(gametest::LogLines().size(), 1u) << "unclosed root";
    EXPECT_EQ(GameDataFiles::LoadGhost(rt::StringNew("none"))->Coords->get_Count(), 0);
}

// Ghost files go through the class library's serializer; the bytes stay those of the ghost's own
// XML form, so files written before read the same and an unchanged replay saves identical bytes.
TEST_F(GameDataFilesTest, GhostFilesKeepTheirBytesUnderTheSerializer)
{
    // Covers an empty ghost, a single point, and two points whose values are hard to print: a
    // repeating fraction, one beyond float precision and very small ones.
    const std::vector<std::vector<float>> ghosts = {
        {}, {1.5f, -2.25f, 0.0f}, {1.0f / 3.0f, 123456789.0f, -0.000125f, 1e-10f, 7.0f, 2.7182818f}};
    for (size_t g = 0; g < ghosts.size(); ++g)
    {
        SCOPED_TRACE(g);
        auto* ghost = rt::NewObject<GhostPlayer>();
        // Takes three floats per point; six values give i = 0 and 3. Writing i + 2 on the left
        // avoids size() - 2, which would wrap round for the empty list.
        for (size_t i = 0; i + 2 < ghosts[g].size(); i += 3)
            ghost->Add(ghosts[g][i], ghosts[g][i + 1], ghosts[g][i + 2]);
        GameDataFiles::SaveGhost(rt::StringNew("g.xml"), ghost);
        std::ifstream in(m_dir / "g.xml", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, rt::StringToUtf8(ghost->ToXml()));
        GhostPlayer* back = GameDataFiles::LoadGhost(rt::StringNew("g.xml"));
        ASSERT_EQ(back->Coords->get_Count(), ghost->Coords->get_Count());
        // Compares x by its printed text, the form in which two floats count as equal here.
        for (int32_t i = 0; i < back->Coords->get_Count(); ++i)
            EXPECT_EQ(rt::StringToUtf8(rt::SingleToString(back->Coords->get_Item(i)->x)),
                      rt::StringToUtf8(rt::SingleToString(ghost->Coords->get_Item(i)->x)));
    }
    EXPECT_TRUE(gametest::LogLines().empty());

    // A damaged file loads as an empty replay with one line naming the file and the reason.
    const char* damaged[] = {"<GhostPlayer><Coords><Coord x=\"1\" y=\"z\" /></Coords></GhostPlayer>",
                             "<Ghost />", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<GhostPlayer>\n  <Coo"};
    // The three cases are a coordinate that is no number, a wrong root element, and a file with a
    // byte order mark cut off inside a tag.
    for (const char* d : damaged)
    {
        SCOPED_TRACE(d);
        // Cleared on each pass so that the count of one belongs to this case alone.
        gametest::LogLines().clear();
        std::ofstream(m_dir / "d.xml", std::ios::binary | std::ios::trunc) << d;
        EXPECT_EQ(GameDataFiles::LoadGhost(rt::StringNew("d.xml"))->Coords->get_Count(), 0);
        ASSERT_EQ(gametest::LogLines().size(), 1u);
        EXPECT_NE(gametest::LogLines()[0].find("d.xml"), std::string::npos) << gametest::LogLines()[0];
        EXPECT_TRUE(fs::exists(m_dir / "d.xml"));
    }
}
} // namespace
