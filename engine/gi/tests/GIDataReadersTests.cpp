// The GI data files: relative paths and variant names, the paging stream (a read across a page boundary
// goes to the file, a repeat read inside a page does not), and the readers over files that are good,
// truncated, of the wrong magic or version, or that lie about their lengths (refused before anything is
// allocated, counted in the kit allocator).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "engine/gi/GIDataReaders.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/TorvoGeoStream.h"

namespace
{
// The two digits of each byte are equal and the bytes ascend, so a swapped byte shows in the file
// name. The first byte also names the subfolder "00" that SetUp creates.
const uint8_t kHash[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                           0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// The sinks and the console hook are plain functions with no context argument, so what they catch
// is kept at file level. Kit errors are stored one per entry so that tests can count them.
std::vector<std::string> g_Kit;
std::string g_Info;
void KeepInfo(const char* message)
{
    g_Info += message;
}
std::string g_Console;
void KeepKit(const char* message)
{
    g_Kit.push_back(message);
}
bool KeepConsole(LogType, const char* format, va_list args)
{
    // A message longer than 2047 characters is cut here, still terminated.
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    g_Console += text;
    return false;
}

// Builds a file image in memory, value by value. Put appends the bytes as they lie in memory, so
// there is no padding between values and the byte order is the host's.
struct Bytes
{
    std::vector<uint8_t> data;
    template <class T> Bytes& Put(T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), p, p + sizeof value);
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        data.resize(data.size() + n);
        return *this;
    }
    // Writes an 8-byte block header (type, a zero, length) and then the given number of zero
    // bytes. The length and the bytes present are separate so that a test can lie: Block(3, 100,
    // 10) claims 100 bytes and holds 10.
    Bytes& Block(uint16_t type, int32_t length, size_t present)
    {
        Put(type).Put(uint16_t(0)).Put(length);
        return Zeros(present);
    }
};

// The start that the block files share. Version and header size depend on the kind: 16 and 16 for
// "iws", 37 and 48 for "rsc". The header bytes stay zero, as these tests do not look at them.
Bytes Container(uint32_t version, size_t header)
{
    Bytes b;
    b.Put(Enlighten::kDataMagic).Put(version).Zeros(header);
    return b;
}

// Gives each test its own folder, a new file system and a counting allocator, and catches the
// kit's and the engine's messages. Objects a test loads must be released before its body ends, or
// the count in TearDown fails it.
class GIDataFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Destroy();
        FileSystem::Create();
        // The process ID and the test name keep runs that go on at the same time out of each
        // other's files.
        m_Folder = (std::filesystem::temp_directory_path() /
                    ("gi_readers_" + std::to_string(::getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name()))
                       .string();
        std::filesystem::create_directories(m_Folder + "/00");
        Geo::SetAllocator(&m_Allocator);
        Geo::SetErrorSink(&KeepKit);
        Geo::SetInfoSink(&KeepInfo);
        SetConsoleHook(&KeepConsole);
        g_Kit.clear();
        g_Console.clear();
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        Geo::SetErrorSink(nullptr);
        Geo::SetInfoSink(nullptr);
        // The allocator is a member of the fixture, so the kit must let go of it before the
        // fixture is destroyed.
        Geo::SetAllocator(nullptr);
        EXPECT_EQ(m_Allocator.GetLiveAllocationCount(), 0);
        std::filesystem::remove_all(m_Folder);
        FileSystem::Destroy();
    }
    void WriteFile(const std::string& extension, const Bytes& bytes)
    {
        const std::string path = m_Folder + "/" + gi::GetGIDataRelativePath(kHash, extension);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data.data(), 1, bytes.data.size(), f);
        std::fclose(f);
    }
    // Writes each file to the folder and, with TORVO_GI_BLOCKS_CORPUS set, to the fuzz target's corpus
    // too (named prefix + extension, kind byte first).
    void WriteFilesAndCorpus(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                             const std::string& prefix)
    {
        const char* corpus = std::getenv("TORVO_GI_BLOCKS_CORPUS");
        // The index in this list is the kind byte written ahead of the file's bytes, so "vis" gets
        // 1. Reordering the list would change what existing corpus files mean to their reader.
        const char* const kinds[] = {"iws.neo", "vis", "caw", "rsc.neo", "ecm", "rpc.neo", "pos", "rgb"};
        for (const auto& [extension, bytes] : files)
        {
            Bytes b;
            b.data = bytes;
            WriteFile(extension, b);
            // Without a corpus folder the loop does not run at all, and only the test's own file
            // is written.
            for (uint8_t kind = 0; corpus && kind < 8; ++kind)
            {
                if (extension != kinds[kind])
                    continue;
                FILE* f = std::fopen((std::string(corpus) + "/" + prefix + extension).c_str(), "wb");
                ASSERT_NE(f, nullptr);
                std::fputc(kind, f);
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    std::string m_Folder;
    Geo::AnsiAllocator m_Allocator;
};
} // namespace

TEST(GIDataPaths, RelativePathsAndVariantNames)
{
    EXPECT_EQ(gi::GetGIDataRelativePath(kHash, "iws.neo"), "00/00112233445566778899aabbccddeeff.iws.neo");
    EXPECT_EQ(gi::GetGIDataRelativePath(kHash, "vis"), "00/00112233445566778899aabbccddeeff.vis");
    // The other 14 bytes are zero. Comparing the first 7 characters is enough to show that 0x0a
    // keeps its leading zero and its lower-case digit, in the folder as in the file name.
    const uint8_t other[16] = {0x0a, 0x1b};
    EXPECT_EQ(gi::GetGIDataRelativePath(other, "ecm").substr(0, 7), "0a/0a1b");
    const struct
    {
        // Index -1 yields "neo" just as 5 does, which is why the tests below write ".neo" files
        // and load them with -1. Indices outside the named ones, on either side, yield "nil".
        int32_t index;
        const char* name;
    } variants[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "nil"}, {4, "nil"}, {5, "neo"}, {-1, "neo"}, {9, "nil"},
                    {-2, "nil"}};
    for (const auto& v : variants)
        EXPECT_STREQ(gi::GetVariantName(v.index), v.name) << v.index;
}

TEST_F(GIDataFiles, TheStreamReadsAlignedPagesAndGoesStraightToTheFileAcrossABoundary)
{
    Bytes b;
    // The file is 12388 bytes long, so its fourth page holds only 100. As 7 is odd, the pattern
    // repeats only after 256 bytes, and a read that is off by one byte shows.
    for (int i = 0; i < 3 * 4096 + 100; ++i)
        b.Put(uint8_t(i * 7));
    WriteFile("vis", b);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath((m_Folder + "/" + gi::GetGIDataRelativePath(kHash, "vis")).c_str(), kFileOpenRead));
    gi::TorvoGeoStream stream(file);
    uint8_t two[2];
    stream.Seek(4095);
    EXPECT_EQ(stream.Read(two, 1, 2), 2u);
    EXPECT_EQ(stream.GetFileReadCount(), 1) << "one direct read across the boundary";
    EXPECT_EQ(two[0], uint8_t(4095 * 7));
    EXPECT_EQ(two[1], uint8_t(4096 * 7));
    std::vector<uint8_t> page(4096);
    // Offset 8192 is page-aligned and the request is exactly one page, so it is still served by
    // way of the page buffer and leaves the page there for the next read.
    stream.Seek(8192);
    EXPECT_EQ(stream.Read(page.data(), 4096, 1), 1u);
    EXPECT_EQ(stream.GetFileReadCount(), 2);
    // The same bytes are now asked for as 4096 elements of one byte: the result counts elements,
    // so it is 4096 here and 1 above.
    stream.Seek(8192);
    EXPECT_EQ(stream.Read(page.data(), 1, 4096), 4096u);
    EXPECT_EQ(stream.GetFileReadCount(), 2) << "the repeat is served from the page";
    EXPECT_EQ(page[5], uint8_t((8192 + 5) * 7));
    EXPECT_EQ(stream.Tell(), 12288);
    // Position 12378 leaves 10 bytes. The page at 12288 comes back with 100 bytes and cannot hold
    // all 20, so the stream turns to a direct read, which delivers 10 and marks the stream as not
    // ok.
    stream.Seek(3 * 4096 + 90);
    EXPECT_EQ(stream.Read(page.data(), 1, 20), 10u) << "the whole elements delivered before the end";
    EXPECT_EQ(stream.Tell(), 3 * 4096 + 90) << "a short read does not move the position";
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    file.Close();
}

TEST_F(GIDataFiles, GoodFilesReadAndSkippedBlocksAreNotRead)
{
    // rsc: block 1, block 2, and a 1 MB third block the reader skips.
    Bytes rsc = Container(37, 48);
    // The third block's megabyte is really in the file, so its length is true and the file is
    // good; the reader keeps the length and leaves the data null.
    rsc.Block(1, 8, 8).Block(2, 0, 0).Block(3, 1 << 20, 1 << 20);
    WriteFile("rsc.neo", rsc);
    Enlighten::RadSystemCore* core = nullptr;
    ASSERT_TRUE(gi::LoadRadSystemCore(core, m_Folder, kHash, -1, false));
    EXPECT_NE(core->blocks[0].data, nullptr);
    EXPECT_EQ(core->blocks[1].data, nullptr) << "length 0: no buffer, reading goes on";
    EXPECT_EQ(core->blocks[2].data, nullptr);
    EXPECT_EQ(core->blocks[2].length, 1 << 20);
    // Objects of the kit's types go back through ReleaseDataObject, while positions and chart maps
    // are deleted and visibility data has a release function of its own.
    Enlighten::ReleaseDataObject(core);

    Bytes pos;
    // A count of 0 with nothing behind it is a valid empty set, not a truncated file.
    pos.Put(uint32_t(0));
    WriteFile("pos", pos);
    gi::ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(gi::LoadProbeSetPositions(positions, m_Folder, kHash, -1, false));
    EXPECT_EQ(positions->GetCount(), 0u);
    delete positions;

    Bytes ecm;
    // One side of 0 makes 0 texels whatever the other side is, and the map loads with an empty
    // list.
    ecm.Put(int32_t(0)).Put(int32_t(5));
    WriteFile("ecm", ecm);
    gi::GIChartMap* map = nullptr;
    ASSERT_TRUE(gi::LoadChartMap(map, m_Folder, kHash, -1, false));
    EXPECT_TRUE(map->texels.empty());
    delete map;
    EXPECT_TRUE(g_Kit.empty());
}

// Runs the input workspace reader over a table of bad files, then the other readers over lengths
// and counts that cannot be true, and last a file that does not exist. Failure has to leave the
// pointer null and no allocation behind.
TEST_F(GIDataFiles, BadFilesLoadNothingAndSayWhy)
{
    const std::string iwsPath = "00/00112233445566778899aabbccddeeff.iws.neo";
    struct Case
    {
        const char* what;
        Bytes file;
        const char* kitMessage; // null: none
    };
    Bytes truncated = Container(16, 16);
    // The first two blocks are whole, so the reader fails with part of its work done; the
    // allocation count below shows that this part is freed again.
    truncated.Block(1, 4, 4).Block(2, 4, 4).Block(3, 100, 10);
    // A version that differs by one is refused without a kit message, so only the console line
    // tells of it.
    Bytes wrongVersion = Container(15, 16);
    Bytes wrongMagic;
    wrongMagic.Put(uint32_t(0x12345678)).Put(uint32_t(16)).Zeros(16);
    Bytes lyingLength = Container(16, 16);
    // The largest int32 length, 2147483647, with 16 bytes behind it.
    lyingLength.Block(1, 0x7fffffff, 16);
    Bytes negativeLength = Container(16, 16);
    // A negative length would become huge if it were turned into an unsigned size, so it has to be
    // refused as it stands.
    negativeLength.Block(1, -5, 16);
    const Case cases[] = {
        {"cut short in its third block", truncated, "ReadInputWorkspace failed : corrupt data"},
        {"version 15", wrongVersion, nullptr},
        {"wrong magic", wrongMagic, "ReadInputWorkspace failed : invalid data format"},
        {"a block longer than the file", lyingLength, "ReadInputWorkspace failed : corrupt data"},
        {"a negative block length", negativeLength, "ReadInputWorkspace failed : corrupt data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_Kit.clear();
        g_Console.clear();
        WriteFile("iws.neo", c.file);
        // Starts as a non-null junk value, so the null check below proves that the loader itself
        // clears the pointer when it fails. The loader must not read or free what it finds there.
        Enlighten::InputWorkspace* workspace = reinterpret_cast<Enlighten::InputWorkspace*>(1);
        EXPECT_FALSE(gi::LoadInputWorkspace(workspace, m_Folder, kHash, -1, false));
        EXPECT_EQ(workspace, nullptr);
        if (c.kitMessage)
        {
            ASSERT_EQ(g_Kit.size(), 1u);
            EXPECT_EQ(g_Kit[0], c.kitMessage);
        }
        else
        {
            EXPECT_TRUE(g_Kit.empty());
        }
        EXPECT_NE(g_Console.find("Failed reading from: '" + iwsPath + "'."), std::string::npos) << g_Console;
        EXPECT_EQ(m_Allocator.GetLiveAllocationCount(), 0);
    }

    // Lengths that lie: refused before any allocation of that size.
    Bytes vis;
    // The claimed length is again the largest int32, with 8 bytes present.
    vis.Put(int32_t(0x7fffffff)).Zeros(8);
    WriteFile("vis", vis);
    gi::VisibilityData* visibility = nullptr;
    EXPECT_FALSE(gi::LoadVisibilityData(visibility, m_Folder, kHash, -1, false));
    Bytes visNegative;
    visNegative.Put(int32_t(-1));
    WriteFile("vis", visNegative);
    EXPECT_FALSE(gi::LoadVisibilityData(visibility, m_Folder, kHash, -1, false));
    gi::GIChartMap* map = nullptr;
    const int32_t sides[][2] = {{65536, 65536},            // 2^32 texels: a 32-bit product would be 0
                                {0x7fffffff, 0x7fffffff}}; // 2^62 texels: never allocated
    for (const auto& side : sides)
    {
        Bytes ecm;
        // If the product wrapped to 0, these 16 bytes would be more than enough and the load would
        // succeed; the refusal shows that the sides are multiplied in a wider type or bounded
        // first.
        ecm.Put(side[0]).Put(side[1]).Zeros(16);
        WriteFile("ecm", ecm);
        EXPECT_FALSE(gi::LoadChartMap(map, m_Folder, kHash, -1, false)) << side[0];
    }
    Bytes pos;
    // The largest count a uint32 can hold, with 32 bytes behind it.
    pos.Put(uint32_t(0xffffffffu)).Zeros(32);
    WriteFile("pos", pos);
    gi::ProbeSetPositions* positions = nullptr;
    EXPECT_FALSE(gi::LoadProbeSetPositions(positions, m_Folder, kHash, -1, false));
    EXPECT_EQ(visibility, nullptr);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(positions, nullptr);

    g_Console.clear();
    // No "rpc" file was written in this test, so it is the opening that fails, and the console
    // message differs from the one for a file that opens but cannot be read.
    Enlighten::RadProbeSetCore* missing = nullptr;
    EXPECT_FALSE(gi::LoadRadProbeSetCore(missing, m_Folder, kHash, -1, false));
    EXPECT_NE(g_Console.find("Failed opening GI file: '00/00112233445566778899aabbccddeeff.rpc.neo'."),
              std::string::npos)
        << g_Console;
    EXPECT_TRUE(gi::LoadRadProbeSetCore(missing, m_Folder, kHash, -1, true) == false);
}

// The fixture system's files load through every reader; with TORVO_GI_BLOCKS_CORPUS set they are written
// there (kind byte first) as the fuzz target's starting corpus.
TEST_F(GIDataFiles, TheFixtureFilesLoadAndSeedTheFuzzCorpus)
{
    const auto files = gi::WriteGIFixtureFiles();
    WriteFilesAndCorpus(files, "");
    // A fatal assertion inside the helper ends only the helper, so the test has to ask for it and
    // stop here.
    ASSERT_FALSE(HasFatalFailure());
    Enlighten::InputWorkspace* workspace = nullptr;
    gi::VisibilityData* visibility = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* albedo = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    gi::GIChartMap* map = nullptr;
    Enlighten::RadProbeSetCore* probes = nullptr;
    gi::ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(gi::LoadInputWorkspace(workspace, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadVisibilityData(visibility, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadClusterAlbedoWorkspaceMaterialData(albedo, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadRadSystemCore(core, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadChartMap(map, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadRadProbeSetCore(probes, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadProbeSetPositions(positions, m_Folder, kHash, -1, false));
    // The values from here on are those the fixture writer puts in, so a change there has to be
    // made here too.
    EXPECT_EQ(workspace->header[0], 0x42);
    EXPECT_EQ(workspace->blocks[0].length, 64);
    // Block data has to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(workspace->blocks[0].data) % 16, 0u);
    EXPECT_EQ(visibility->length, 16);
    EXPECT_EQ(static_cast<const float*>(visibility->data)[1], 0.5f);
    EXPECT_EQ(static_cast<const float*>(albedo->blocks[0].data)[0], 0.5f);
    EXPECT_EQ(core->blocks[1].length, 32);
    EXPECT_EQ(map->width, 2);
    EXPECT_EQ(map->height, 1);
    EXPECT_EQ(probes->blocks[1].length, 27 * 4);
    EXPECT_EQ(positions->GetCount(), 1u);
    EXPECT_EQ(positions->positions[3], 1.0f);
    // Cleared so that the comparison below sees only this load. The fixture's texture contains a
    // block the reader does not know: it is reported through the info sink and the load still
    // succeeds.
    g_Info.clear();
    Geo::GeoRGBXTexture* texture = nullptr;
    ASSERT_TRUE(gi::LoadRGBXTexture(texture, m_Folder, kHash, -1, false));
    EXPECT_EQ(texture->GetWidth(), 2);
    EXPECT_EQ(texture->GetHeight(), 1);
    EXPECT_EQ(texture->GetVersion(), 1u);
    EXPECT_EQ(texture->GetTexels()[1], 0xff808080u);
    EXPECT_EQ(g_Info, "Unknown block : NOTE\n");
    texture->Release();

    // The same texture with a body that claims more texels than it holds, and with another form type.
    std::vector<uint8_t> rgb = files.back().second;
    ASSERT_EQ(files.back().first, "rgb");
    // Width and height are the two 32-bit values that start 24 bytes before the end. Setting the
    // top byte of each to 0x40 turns 2 into 0x40000002 and 1 into 0x40000001. Bytes added at the
    // end by the writer would shift this offset.
    const size_t widthAt = rgb.size() - 24;
    rgb[widthAt + 3] = 0x40; // width and height about 2^30: 2^60 texels, never allocated
    rgb[widthAt + 7] = 0x40;
    Bytes lying;
    lying.data = rgb;
    WriteFile("rgb", lying);
    EXPECT_FALSE(gi::LoadRGBXTexture(texture, m_Folder, kHash, -1, false));
    rgb = files.back().second;
    // Byte 8 lies in the form type; the rest is the good file again, so the refusal comes from
    // this byte alone.
    rgb[8] = 'X';
    Bytes other;
    other.data = rgb;
    WriteFile("rgb", other);
    EXPECT_FALSE(gi::LoadRGBXTexture(texture, m_Folder, kHash, -1, false));
    // The list has not been cleared since SetUp, so one entry also shows that the lying texture
    // above was refused without a kit message.
    ASSERT_EQ(g_Kit.size(), 1u);
    EXPECT_EQ(g_Kit[0], "Stream is not a GeoRGBXTexture object");
    // Emptied so that the last check covers only the releases.
    g_Kit.clear();
    Enlighten::ReleaseDataObject(workspace);
    gi::ReleaseVisibilityData(visibility);
    Enlighten::ReleaseDataObject(albedo);
    Enlighten::ReleaseDataObject(core);
    delete map;
    Enlighten::ReleaseDataObject(probes);
    delete positions;
    EXPECT_TRUE(g_Kit.empty());
}

// The data builder's writer of a scene's GI system: a floor and a wall (1 x 1, the wall standing on the
// floor's far edge, facing it) with 2 x 2 points each load through the readers; each point sees the other
// surface's four points with reciprocal form factors (equal cell areas), the texels gather their own
// points, the charts name the surfaces and the albedo texture holds their colours. A surface behind a
// point adds nothing.
TEST_F(GIDataFiles, TheSceneWriterMakesALoadableSystem)
{
    // The floor keeps its default corner, edges and normal, and only its colour is set, to white.
    gi::GISurface floor;
    floor.albedo[0] = floor.albedo[1] = floor.albedo[2] = 1.0f;
    auto set = [](float (&v)[3], float x, float y, float z)
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    };
    gi::GISurface wall;
    // The wall spans x and y from 0 to 1 at z = 1, and its normal along -z points back over the
    // floor.
    wall.corner[2] = 1.0f;
    set(wall.edgeU, 1, 0, 0);
    set(wall.edgeV, 0, 1, 0);
    set(wall.normal, 0, 0, -1);
    wall.albedo[0] = 1.0f;
    wall.albedo[1] = wall.albedo[2] = 0.0f;
    uint8_t guid[16] = {0x51, 0x52};
    const gi::GISystemFiles system = gi::WriteGISystemFiles({floor, wall}, 2, guid);
    // Two charts of 2 x 2 texels side by side: 2 x 2 = 4 wide and 2 high.
    EXPECT_EQ(system.width, 4);
    EXPECT_EQ(system.height, 2);
    // With TORVO_GI_BLOCKS_CORPUS set these files join the fuzz target's corpus too (kind byte first).
    WriteFilesAndCorpus(system.files, "scene-");
    ASSERT_FALSE(HasFatalFailure());
    Enlighten::InputWorkspace* workspace = nullptr;
    gi::VisibilityData* visibility = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    gi::GIChartMap* map = nullptr;
    Geo::GeoRGBXTexture* texture = nullptr;
    ASSERT_TRUE(gi::LoadInputWorkspace(workspace, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadVisibilityData(visibility, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadRadSystemCore(core, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadChartMap(map, m_Folder, kHash, -1, false));
    ASSERT_TRUE(gi::LoadRGBXTexture(texture, m_Folder, kHash, -1, false));
    EXPECT_EQ(workspace->header[0], 0x51) << "the GUID starts the header";
    EXPECT_EQ(core->header[1], 0x52);
    // 8 points with 8 floats each make 256 bytes.
    EXPECT_EQ(workspace->blocks[0].length, int32_t(8 * 8 * sizeof(float)));
    // 8 points x 4 sources x (point, F).
    ASSERT_EQ(visibility->length, int32_t(8 * 4 * 2 * sizeof(float)));
    const auto* pairs = static_cast<const float*>(visibility->data);
    // Looks through the four pairs stored for one point. Point 5's third pair starts at float (5 x
    // 4 + 2) x 2 = 44, with the other point's index there and the form factor at 45. An unlisted
    // point gives -1, which cannot be mistaken for a factor of 0.
    auto formFactor = [&](int from, int to)
    {
        for (int k = 0; k < 4; ++k)
            if (pairs[(from * 4 + k) * 2] == float(to))
                return pairs[(from * 4 + k) * 2 + 1];
        return -1.0f;
    };
    // Points 0 to 3 belong to the floor and 4 to 7 to the wall, in the order the surfaces were
    // passed.
    for (int p = 0; p < 4; ++p)
        for (int q = 4; q < 8; ++q)
        {
            EXPECT_GT(formFactor(p, q), 0.0f) << p << " sees " << q;
            EXPECT_FLOAT_EQ(formFactor(p, q), formFactor(q, p)) << "reciprocal, " << p << " and " << q;
        }
    EXPECT_EQ(formFactor(0, 1), -1.0f) << "no form factor within a surface";
    // Texel (x, y): surface x / 2, its point (x % 2, y).
    const auto* gathers = static_cast<const float*>(core->blocks[1].data);
    // Texel (3, 1) is number 1 x 4 + 3 = 7, so its pair is at floats 14 and 15. It lies on surface
    // 3 / 2 = 1 at point (1, 1), which is point 4 + 2 + 1 = 7, taken with weight 1.
    EXPECT_EQ(gathers[(1 * 4 + 3) * 2], float(4 + 1 * 2 + 1));
    EXPECT_EQ(gathers[(1 * 4 + 3) * 2 + 1], 1.0f);
    // Chart numbers start at 1, so the floor is 1 and the wall 2, in both rows.
    EXPECT_EQ(map->texels, (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2}));
    EXPECT_EQ(texture->GetTexels()[0], 0xffffffffu);
    // Texel 2 is the wall's first. Red sits in the lowest byte and alpha in the highest, so the
    // colour (1, 0, 0) reads 0xff0000ff.
    EXPECT_EQ(texture->GetTexels()[2], 0xff0000ffu);
    texture->Release();
    Enlighten::ReleaseDataObject(workspace);
    gi::ReleaseVisibilityData(visibility);
    Enlighten::ReleaseDataObject(core);
    delete map;

    // The wall turned away (facing +z, its back to the floor): nothing passes either way.
    set(wall.normal, 0, 0, 1);
    // Only the normal has changed, so any difference in the result comes from the facing test.
    const gi::GISystemFiles away = gi::WriteGISystemFiles({floor, wall}, 2, guid);
    const std::vector<uint8_t>& vis = away.files[1].second;
    ASSERT_EQ(away.files[1].first, "vis");
    // The file starts with its 4-byte length, and each pair is a 4-byte point and a 4-byte factor.
    // The first factor is therefore at byte 8 and the next one 8 bytes on.
    for (size_t at = 4 + 4; at < vis.size(); at += 8)
    {
        float f = 0.0f;
        // Copied out because the file is a plain byte array, which must not be read through a
        // float pointer.
        std::memcpy(&f, &vis[at], 4);
        EXPECT_EQ(f, 0.0f);
    }
}
