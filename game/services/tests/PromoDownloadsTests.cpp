// The cross-promotion drawer's downloads: the atlas description in its two layouts (frame names, pivots,
// uv rectangles, damaged descriptions), the chunked bitmap font (the tag, skipped chunks, the two
// versions, signed fields, damaged files, measuring) and the disk cache's file names, texts and purge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/DelayedCallManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/services/PromoAtlas.h"
#include "game/services/PromoFont.h"
#include "game/services/RemoteFileCache.h"
#include "game/services/tests/PromoFontBytes.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace TE = TorvoEngine;
using namespace promo_test;

// Shortens the calls that take managed strings. The text passes through c_str(), so it ends at the
// first zero byte; the texts used here hold none.
rt::String* S(const std::string& s)
{
    return rt::StringNew(s.c_str());
}

// The end of a frame: objects given to Destroy go.
void EndFrame()
{
    // Destroy is deferred: a destroyed object still counts as alive until this update runs the
    // queue. A check that a texture is gone must therefore come after this call.
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
}

// One description and the result expected of it. Rows with reads false list no frames, and the
// loop compares the count for those rows too, so a failed read must leave the output list empty
// even when earlier frames were good.
struct AtlasCase
{
    const char* what;
    std::string json;
    bool reads;
    // The frames read, in order: name, x, y, w, h, pivot x, pivot y.
    std::vector<promo::AtlasFrameRecord> frames;
};

TEST(PromoAtlas, DescriptionsOfBothLayoutsAndTheirDamageAsCases)
{
    // Both prefixes stop just after the opening bracket of the frames array, so each row adds its
    // frames and the closing brackets itself. The last row strips that bracket to put a 7 in the
    // array's place.
    const std::string flat = R"({"meta":{"format":"promo-sheet"},"frames":[)";
    const std::string pivot = R"({"meta":{"format":"x-promo-pivot-2"},"frames":[)";
    // Worked values: in the flat layout a 33 by 32 frame has its pivot at 16, 16, because halves
    // are cut to whole numbers. In the pivot layout 10.5 becomes 11, 10.4 becomes 10 and -2.5
    // becomes -2, since a half goes up and not away from zero. A frame without a pivot falls back
    // to the centre, so 9 by 5 gives 4, 2. The repeated name arises only after shortening: "a.png"
    // and "dir/a.jpg" both become "a".
    const AtlasCase cases[] = {
        {"the flat layout drops the folder and the extension and pivots at the centre",
         flat + R"({"filename":"icons/icon.png","frame":{"x":64,"y":0,"w":33,"h":32,"rotated":false}}]})",
         true,
         {{"icon", 64, 0, 33, 32, 16, 16}}},
        {"the pivot layout keeps the name; reals round half up, whole numbers stay",
         pivot +
             R"({"filename":"icons/icon.png","frame":{"x":1,"y":2,"w":3,"h":4},"pivot":{"x":10.5,"y":10.4}},)" +
             R"({"filename":"b","frame":{"x":0,"y":0,"w":8,"h":6},"pivot":{"x":7,"y":-2.5}},)" +
             R"({"filename":"c","frame":{"x":0,"y":0,"w":9,"h":5}}]})",
         true,
         {{"icons/icon.png", 1, 2, 3, 4, 11, 10}, {"b", 0, 0, 8, 6, 7, -2}, {"c", 0, 0, 9, 5, 4, 2}}},
        {"the second pivot format text", R"({"meta":{"format":"promo-tree"},"frames":[]})", true, {}},
        {"an unknown format reads without frames", R"({"meta":{"format":"other"},"frames":7})", true, {}},
        {"a repeated name",
         flat + R"({"filename":"a.png","frame":{"x":0,"y":0,"w":1,"h":1,"rotated":true}},)" +
             R"({"filename":"dir/a.jpg","frame":{"x":0,"y":0,"w":1,"h":1,"rotated":true}}]})",
         false,
         {}},
        {"not JSON", "{meta", false, {}},
        {"a root that is not an object", "[1,2]", false, {}},
        {"no description object", R"({"frames":[]})", false, {}},
        {"a format that is not a text", R"({"meta":{"format":3},"frames":[]})", false, {}},
        {"a flat frame without its fifth member",
         flat + R"({"filename":"a","frame":{"x":0,"y":0,"w":1,"h":1}}]})",
         false,
         {}},
        {"a rectangle member that is a text",
         pivot + R"({"filename":"a","frame":{"x":"0","y":0,"w":1,"h":1}}]})",
         false,
         {}},
        {"a rectangle member with a fraction",
         pivot + R"({"filename":"a","frame":{"x":0.5,"y":0,"w":1,"h":1}}]})",
         false,
         {}},
        {"a name that is not a text",
         pivot + R"({"filename":null,"frame":{"x":0,"y":0,"w":1,"h":1}}]})",
         false,
         {}},
        {"frames that are not an array", pivot.substr(0, pivot.size() - 1) + R"(7})", false, {}},
    };
    for (const AtlasCase& c : cases)
    {
        std::vector<promo::AtlasFrameRecord> frames;
        std::string error;
        const bool reads = promo::ReadAtlasDescription(S(c.json), &frames, &error);
        // An assertion and not an expectation, because the frame checks below mean nothing once
        // the outcome is wrong. The reader's own message is printed with the row's name.
        ASSERT_EQ(reads, c.reads) << c.what << ": " << error;
        // The error text and the return value must agree: a message on failure, an empty text on
        // success.
        EXPECT_EQ(reads, error.empty()) << c.what;
        // Stops before the loop below could index past the end of the shorter list.
        ASSERT_EQ(frames.size(), c.frames.size()) << c.what;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const promo::AtlasFrameRecord& a = frames[i];
            const promo::AtlasFrameRecord& e = c.frames[i];
            EXPECT_EQ(a.name, e.name) << c.what;
            // The six numbers are compared as one list, so a mismatch prints the whole rectangle
            // and pivot.
            EXPECT_EQ(std::vector<int32_t>({a.x, a.y, a.width, a.height, a.pivotX, a.pivotY}),
                      std::vector<int32_t>({e.x, e.y, e.width, e.height, e.pivotX, e.pivotY}))
                << c.what << " " << e.name;
        }
    }
}

// Covers the atlas as an owner: after Load the texture belongs to it, both when the description
// reads and when it does not, and destroying the atlas takes the texture along.
TEST(PromoAtlas, FramesMeetTheirTextureAndAFailedLoadLeavesNoTextureOrMaterial)
{
    auto* texture = rt::NewObject<TE::Texture2D>(128, 64);
    auto* atlas = rt::NewObject<PromoAtlas>();
    ASSERT_TRUE(atlas->Load(S(R"({"meta":{"format":"promo-pivot"},"frames":[)"
                              R"({"filename":"icon","frame":{"x":64,"y":0,"w":32,"h":32}}]})"),
                            texture));
    const PromoFrame f = atlas->GetFrame(S("icon"));
    // The rectangle is divided by the 128 by 64 texture: 64/128 = 0.5, (64+32)/128 = 0.75 and
    // 32/64 = 0.5, with v counted from the frame's y without a flip. These fractions are exact in
    // binary, so floats can be compared for equality.
    EXPECT_EQ(std::vector<float>({f.uMin, f.vMin, f.uMax, f.vMax}),
              std::vector<float>({0.5f, 0.0f, 0.75f, 0.5f}));
    EXPECT_EQ(std::vector<float>({f.x, f.y, f.width, f.height, f.pivotX, f.pivotY}),
              std::vector<float>({64, 0, 32, 32, 16, 16}));
    // An unknown name gives a frame of zeros and no exception, unlike a character without a glyph
    // in PromoFont::MeasureText.
    const PromoFrame none = atlas->GetFrame(S("nothing"));
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.uMax, 0.0f);
    EXPECT_TRUE(TE::Object::op_Implicit(atlas->get_Material()));
    EXPECT_EQ(atlas->m_texture, texture);

    auto* damagedTexture = rt::NewObject<TE::Texture2D>(4, 4);
    auto* damaged = rt::NewObject<PromoAtlas>();
    EXPECT_FALSE(damaged->Load(S("not json"), damagedTexture));
    EXPECT_EQ(damaged->get_Material(), nullptr);
    // Load has already given the texture to Destroy, but it goes at the end of the frame, so the
    // check below needs this step.
    EndFrame();
    EXPECT_FALSE(TE::Object::op_Implicit(damagedTexture));
    atlas->Destroy();
    EndFrame();
    EXPECT_FALSE(TE::Object::op_Implicit(texture));
}

// One font file and what must be read from it. Failed rows expect no glyphs, an empty name and
// spacing 0, so the reader must not hand out what it read before the damage, such as the name
// "Badge" in the truncated file.
struct FontCase
{
    const char* what;
    Bytes file;
    bool loads;
    int32_t glyphs;
    std::string name;
    int32_t spacing;
};

TEST(PromoFont, FontFilesAsCases)
{
    // In each glyph the character comes first; the last three values are width, height and height
    // above the baseline.
    const std::vector<Glyph> two = {{'a', 0, 0, 10, 12, 9}, {'b', 10, 0, 12, 12, 12}};
    Bytes truncated = FontFile({{"FONT", FontBody(1, "Badge", 2, two)}});
    // The bytes are cut off after the file is built, so the size stored for the chunk now promises
    // three bytes more than are left.
    truncated.data.resize(truncated.data.size() - 3);
    // The chunk's size fits, but it counts three glyphs and holds two: the third is not read from the
    // chunk after it.
    Bytes shortChunk = FontBody(1, "", 0, two);
    // Index 9 is where this body keeps its glyph count. It follows from the layout FontBody
    // writes, so a change there must move this index too.
    shortChunk.data[9] = 3;
    Bytes negative;
    // The size -8 equals the chunk's own tag and size fields taken backwards. A reader that simply
    // added it would go from offset 16 back to offset 8, meet the same chunk again and loop for
    // ever.
    negative.Tag("QUOV").U32(0).Tag("JUNK").U32(-8).Raw("12345678");
    Bytes oversized;
    oversized.Tag("QUOV").U32(0).Tag("JUNK").U32(100).Raw("1234");
    // A body starts with its 16-bit version, and 3 is neither of the two that are read. The text
    // after it must be passed over by the chunk size without being interpreted.
    Bytes unknownVersion;
    unknownVersion.U16(3).Raw("rest of a body of a later version");
    // A missing tag and a damaged file are different outcomes: four or more bytes with another tag
    // load as a font without glyphs, while an empty file fails. In the version 2 row 0x10041 keeps
    // 0x41, the letter A. Order does not matter but repeats do: b, a loads, while b, a, c, b
    // fails, so comparing each character with its neighbour would not be enough.
    const FontCase cases[] = {
        {"a file without the tag loads without glyphs", Bytes{}.Raw("PNG!but not a font"), true, 0, "", 0},
        {"an empty file ends inside the tag", Bytes{}, false, 0, "", 0},
        {"version 1", FontFile({{"FONT", FontBody(1, "Badge", 2, two)}}), true, 2, "Badge", 2},
        {"another chunk first is skipped by its size",
         FontFile({{"INFO", Bytes{}.Raw("0123456789")}, {"FONT", FontBody(1, "Badge", 2, two)}}), true, 2,
         "Badge", 2},
        {"version 2 keeps the low 16 bits of the code",
         FontFile({{"FONT", FontBody(2, "", -1, {{0x10041, 0, 0, 4, 4, 2}})}}), true, 1, "", -1},
        {"a chunk of an unknown version is skipped whole",
         FontFile({{"FONT", unknownVersion}, {"FONT", FontBody(1, "Later", 1, two)}}), true, 2, "Later", 1},
        {"a file cut inside a glyph record", truncated, false, 0, "", 0},
        {"a chunk that ends inside a glyph record",
         FontFile({{"FONT", shortChunk}, {"INFO", Bytes{}.Raw("0123456789abcdef")}}), false, 0, "", 0},
        {"a negative chunk size", negative, false, 0, "", 0},
        {"a chunk size past the end", oversized, false, 0, "", 0},
        {"a repeated character", FontFile({{"FONT", FontBody(1, "", 0, {two[0], two[0]})}}), false, 0, "", 0},
        {"characters out of order", FontFile({{"FONT", FontBody(1, "", 0, {two[1], two[0]})}}), true, 2, "",
         0},
        {"a character repeated after one out of order",
         FontFile({{"FONT", FontBody(1, "", 0, {two[1], two[0], {'c', 0, 0, 1, 1, 1}, two[1]})}}), false, 0,
         "", 0},
    };
    for (const FontCase& c : cases)
    {
        promo::FontFileRecord font;
        std::string error;
        const bool loads = promo::ReadFontFile(c.file.data.data(), c.file.data.size(), &font, &error);
        ASSERT_EQ(loads, c.loads) << c.what << ": " << error;
        EXPECT_EQ(static_cast<int32_t>(font.glyphs.size()), c.glyphs) << c.what;
        EXPECT_EQ(font.name, c.name) << c.what;
        EXPECT_EQ(font.spacing, c.spacing) << c.what;
    }
}

TEST(PromoFont, GlyphsMeasureAndBuildTheirMeshAndADamagedFileDestroysItsTexture)
{
    // Widths 10 and 12, spacing 2: "ab" is 24 wide; heights above the baseline 9 and 12, FFFF as -1.
    const std::vector<Glyph> glyphs = {
        {'a', 0, 0, 10, 12, 9}, {'b', 10, 0, 12, 12, 12}, {'c', 0, 0, 3, 2, 0xFFFF}};
    const Bytes file = FontFile({{"FONT", FontBody(1, "Badge", 2, glyphs)}});
    auto* texture = rt::NewObject<TE::Texture2D>(32, 16);
    auto* font = rt::NewObject<PromoFont>();
    ASSERT_TRUE(font->Load(rt::ByteArray(file.data.data(), file.data.size()), texture));
    EXPECT_EQ(font->get_GlyphCount(), 3);
    // Spacing goes between glyphs and not after the last: "ab" is 10 + 2 + 12 = 24, while "a"
    // alone stays 10 and not 12.
    EXPECT_EQ(font->MeasureText(S("ab")), 24);
    EXPECT_EQ(font->MeasureText(S("a")), 10);
    EXPECT_EQ(font->MeasureText(S("")), 0);
    // The largest height above the baseline, from b. Reading 0xFFFF as unsigned would make c's
    // 65535 win here.
    EXPECT_EQ(font->m_ascent, 12);
    // The largest of height minus height above the baseline: a gives 12 - 9 = 3, b gives 0 and c
    // gives 3.
    EXPECT_EQ(font->m_descent, 3) << "c: 2 - (-1)";
    EXPECT_EQ(font->Remaining(), 0) << "the data is used up";
    TE::Mesh* mesh = font->BuildTextMesh(S("ab"), 100.0f, 50.0f, -0.7f);
    ASSERT_TRUE(TE::Object::op_Implicit(mesh));
    EXPECT_THROW(font->MeasureText(S("az")), rt::ManagedException) << "z has no glyph";
    EXPECT_EQ(font->m_texture, texture);

    auto* damagedTexture = rt::NewObject<TE::Texture2D>(4, 4);
    auto* damaged = rt::NewObject<PromoFont>();
    // Works on a copy, cut by a single byte. Even that must fail the load, and the font then
    // destroys the texture it was given, as the atlas does.
    Bytes truncated = file;
    truncated.data.resize(truncated.data.size() - 1);
    EXPECT_FALSE(damaged->Load(rt::ByteArray(truncated.data.data(), truncated.data.size()), damagedTexture));
    EXPECT_EQ(damaged->get_Material(), nullptr);
    EndFrame();
    EXPECT_FALSE(TE::Object::op_Implicit(damagedTexture));
    // PromoFont packs four letters into a number itself, while the plain reader has a constant.
    // Both must use the same byte order or they would disagree about which files are fonts.
    EXPECT_EQ(PromoFont::MakeTag('Q', 'U', 'O', 'V'), static_cast<int32_t>(promo::kFileTag));
    font->Destroy();
    EndFrame();
    EXPECT_FALSE(TE::Object::op_Implicit(texture));
}

// Writes the font fuzz target's starting corpus when TORVO_WRITE_PROMO_FONT_CORPUS names a folder.
TEST(PromoFont, WritesTheFuzzCorpusWhenAsked)
{
    const char* folder = std::getenv("TORVO_WRITE_PROMO_FONT_CORPUS");
    // Without the variable the test passes and writes nothing, so ordinary runs leave no files
    // behind.
    if (folder == nullptr)
        return;
    Bytes truncated = FontFile({{"FONT", FontBody(1, "Digits", 1, DigitGlyphs())}});
    truncated.data.resize(truncated.data.size() - 5);
    const std::pair<const char*, Bytes> files[] = {
        {"v1", FontFile({{"FONT", FontBody(1, "Digits", 1, DigitGlyphs())}})},
        {"v2", FontFile({{"FONT", FontBody(2, "Digits", 1, DigitGlyphs())}})},
        {"other_chunk",
         FontFile({{"INFO", Bytes{}.Raw("made by the tests")}, {"FONT", FontBody(1, "", 0, DigitGlyphs())}})},
        {"truncated", truncated},
    };
    for (const auto& [name, bytes] : files)
    {
        // The stream creates the file but not its folder, so the named folder must exist
        // beforehand. Binary mode keeps the bytes from newline translation on platforms that do
        // it.
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data.data()),
                  static_cast<std::streamsize>(bytes.data.size()));
    }
}

TEST(RemoteFileCache, FileNamesStayFlatAndShort)
{
    // The names are Base64 with "-" for "+" and "_" for "/". The question marks are split over
    // several literals because two of them followed by ">" form a trigraph, which older C++ rules
    // turn into "}".
    struct Case
    {
        std::string url;
        std::string name;
    } cases[] = {
        {"http://a/", "aHR0cDovL2Ev"},
        // Base64 "/" and "+" would make a subfolder and an odd name.
        {"?"
         "?>",
         "Pz8-"},
        {"?"
         "?"
         "?",
         "Pz8_"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::StringToUtf8(RemoteFileCache::UrlToFileName(S(c.url))), c.name) << c.url;
    const std::string longUrl = "http://127.0.0.1:8080/promo/" + std::string(300, 'x') + ".png";
    const std::string name = rt::StringToUtf8(RemoteFileCache::UrlToFileName(S(longUrl)));
    // A long address is named by its hash: the five characters of "sha1-" and the 40 hex digits of
    // a SHA-1. Its 332 bytes would take 444 characters in Base64, more than common file systems
    // allow in a name.
    EXPECT_EQ(name.size(), 45u);
    EXPECT_EQ(name.rfind("sha1-", 0), 0u);
    // One more character at the end must change the name, which a name made by cutting the address
    // short would not do.
    EXPECT_NE(name, rt::StringToUtf8(RemoteFileCache::UrlToFileName(S(longUrl + "y"))));
    EXPECT_EQ(name.find('/'), std::string::npos);
}

TEST(RemoteFileCache, TextsAreKeptAndThePurgeDeletesWhatThisRunDidNotUse)
{
    // The cache gets no owner here, as these calls need no coroutine. Which names were used is
    // remembered by each cache object, so a new object over the same folder stands for a new run.
    auto* cache = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    const std::filesystem::path folder = rt::StringToUtf8(cache->get_Folder());
    // Clears what an earlier, interrupted test run may have left, and sets up the missing-folder
    // case below.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(rt::StringToUtf8(cache->ReadText(S("content.json"))), "") << "no folder yet";
    cache->Purge(); // a missing folder: nothing to do

    cache->WriteText(S("content.json"), S("{\"name\":\"Caf\xc3\xa9\"}"));
    EXPECT_TRUE(std::filesystem::exists(folder / "content.json"));
    // No side file ending in ".part" may remain once the text is in place.
    EXPECT_FALSE(std::filesystem::exists(folder / "content.json.part"));
    {
        // Written past the cache, so this name is not marked as used. The temporary stream closes
        // at the end of the statement, and the file is complete before the purge.
        std::ofstream(folder / "old-atlas") << "from an earlier content";
    }
    cache->Purge();
    EXPECT_TRUE(std::filesystem::exists(folder / "content.json")) << "written in this run";
    EXPECT_FALSE(std::filesystem::exists(folder / "old-atlas"));

    // A later run: reading the text marks it used, so it survives that run's purge.
    auto* later = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    {
        std::ofstream(folder / "stale") << "x";
    }
    EXPECT_EQ(rt::StringToUtf8(later->ReadText(S("content.json"))), "{\"name\":\"Caf\xc3\xa9\"}");
    later->Purge();
    EXPECT_TRUE(std::filesystem::exists(folder / "content.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "stale"));
    // The used names are forgotten after a purge.
    auto* third = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    // This object has neither read nor written anything, so even content.json, which survived two
    // purges, is deleted.
    third->Purge();
    EXPECT_FALSE(std::filesystem::exists(folder / "content.json"));
    std::filesystem::remove_all(folder);
}

// Runs a download to its end as the owner's coroutine would, frame by frame: each frame the player
// loop's web step marks the finished transfers, then the coroutine goes on.
void RunDownload(RemoteFileCache* cache, const std::string& url)
{
    rt::Iterator download = cache->Download(S(url));
    // Each MoveNext runs the download up to its next yield. The frame limit ends a transfer that
    // hangs after about ten seconds (2000 times 5 ms); the caller then notices through its checks
    // on the request.
    for (int32_t frame = 0; download.GetIterator()->MoveNext() && frame < 2000; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The hook is a function pointer that may be unset, hence the test before the call.
        // Without this step a finished transfer would not be marked as done.
        if (GetPlayerLoopServices().completeWebRequests != nullptr)
            GetPlayerLoopServices().completeWebRequests();
    }
}

// A missing array becomes an empty text, so a comparison fails with a readable message and not a
// crash. The length is passed on, which keeps zero bytes. The request itself must not be null.
std::string BytesOf(TE::WWW* request)
{
    rt::Array<uint8_t>* bytes = request->get_bytes();
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes->Data()), bytes->Length());
}

TEST(RemoteFileCache, ADownloadIsKeptForTheNextRunAndAFailedOneIsNot)
{
    auto* cache = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    const std::filesystem::path folder = rt::StringToUtf8(cache->get_Folder());
    const std::filesystem::path sources =
        std::filesystem::path(rt::StringToUtf8(TE::Application::get_temporaryCachePath())) / "promo-sources";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(sources);
    const std::filesystem::path source = sources / "atlas.json";
    {
        std::ofstream(source) << "first version";
    }
    const std::string url = "file://" + source.string();
    // Works out where the copy must land, using the same naming function as the cache.
    const std::filesystem::path cached = folder / rt::StringToUtf8(RemoteFileCache::UrlToFileName(S(url)));

    RunDownload(cache, url);
    ASSERT_NE(cache->get_Request(), nullptr);
    EXPECT_EQ(rt::StringToUtf8(cache->get_Request()->get_error()), "");
    EXPECT_EQ(BytesOf(cache->get_Request()), "first version");
    ASSERT_TRUE(std::filesystem::exists(cached));
    // "first version" has 13 characters, so the size shows that the whole body was stored.
    EXPECT_EQ(std::filesystem::file_size(cached), 13u);

    // The next run reads the kept copy, not the changed source.
    {
        std::ofstream(source) << "second version";
    }
    auto* later = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    RunDownload(later, url);
    EXPECT_EQ(BytesOf(later->get_Request()), "first version");
    // Purging right after the download shows that a file served from the kept copy counts as used,
    // just like one fetched from its source.
    later->Purge();
    EXPECT_TRUE(std::filesystem::exists(cached)) << "downloaded in this run";

    // An empty kept copy counts as none: the source is read again.
    {
        // Opening with trunc and writing nothing leaves a file of zero bytes, which exists but
        // holds no content.
        std::ofstream(cached, std::ios::trunc);
    }
    auto* third = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(nullptr));
    RunDownload(third, url);
    EXPECT_EQ(BytesOf(third->get_Request()), "second version");

    // A download that fails leaves nothing in the cache for a later run to take for the file.
    const std::string missing = "file://" + (sources / "no-such-file").string();
    // The same cache object is used again, so get_Request must now give the failed request and not
    // the one before it.
    RunDownload(third, missing);
    EXPECT_NE(rt::StringToUtf8(third->get_Request()->get_error()), "");
    EXPECT_FALSE(
        std::filesystem::exists(folder / rt::StringToUtf8(RemoteFileCache::UrlToFileName(S(missing)))));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(sources);
}
} // namespace
