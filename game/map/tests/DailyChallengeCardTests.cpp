// The daily challenge card: one download for two presses while loading; a timeout after 15 s of real
// time, the retry 5 s later, and a late answer that still shows the preview; a completed challenge shown
// with its marker, the completed property at 1 and no model; downloaded files that are missing, empty,
// no image, past 16384 pixels a side or past 8 MiB give the failed state with one log line and are never
// decoded; a stale card never removes its successor of the slot, and an answer for it goes nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/audio/InternetReachability.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/map/DailyChallengeCard.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/testsupport/KeptCorpus.h"

namespace
{
namespace TE = TorvoEngine;
using TorvoEngine::icall::Id;

// The asset service: keeps every load until the test answers it.
class HeldAssets : public game::Assets
{
public:
    // One held request. The callbacks stay here after use, so a test can answer late, out of order
    // or more than once.
    struct Load
    {
        Names names;
        LoadSuccess success;
        Failure failure;
    };
    std::vector<Load> loads;
    // Metadata requests get no answer at all; the card tests need only file loads.
    void loadMetadataAsync(const Names&, MetadataSuccess, Failure) override {}
    // Records the request and returns without calling back, so a card stays in its loading state
    // until the test calls Answer or a callback itself.
    void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress) override
    {
        loads.push_back({names, std::move(onSuccess), std::move(onFailure)});
    }
    void pump() override {}
};

// Written by the replaced engine bodies that SetUp installs and cleared there for each test:
// decodes asked for, material floats by property id, and textures set on a material.
int g_decoded = 0;
std::map<int32_t, float> g_floats;
int g_textures = 0;
// Only its address matters: it gives textures and materials a non-null native pointer with no
// engine object behind it.
int g_fakeNative = 0;

// Just the start of a PNG, 33 bytes: signature and IHDR chunk with the checksum left at zero. That
// is enough for a check that reads the size, and it allows sizes for which no real image could be
// built here.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first: 16385 becomes 0, 0, 0x40, 0x01.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

// The bitwise CRC-32 that PNG chunks carry, needed because PreviewPng builds a complete file.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // Subtracting the low bit from 0 gives all ones when the bit is set and 0 otherwise, so
        // the polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data; hence the joined
// buffer.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, Crc32(typed.data(), typed.size()));
}

// A preview as the asset server holds one: an RGBA PNG of a gradient with the level's stripe, its image
// data in stored (uncompressed) deflate blocks.
std::vector<uint8_t> PreviewPng(uint32_t width, uint32_t height, uint8_t tint)
{
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y)
    {
        // Each PNG row starts with its filter type; 0 means the bytes follow unfiltered. A 48 by
        // 27 image thus has 27 * (1 + 48 * 4) = 5211 raw bytes.
        raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x)
        {
            // Diagonal bands six pixels wide, in which the green channel alternates between the
            // tint and 40.
            const bool stripe = (x + y) / 6 % 2 == 0;
            raw.insert(raw.end(), {static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(stripe ? tint : 40),
                                   static_cast<uint8_t>(y * 255 / height), 255});
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block has a 16-bit length, so at most 65535 bytes go into one. The test for 0 lets
    // an empty image still write its final block; the break then ends the loop, as the position
    // would never move.
    for (size_t at = 0; at < raw.size() || at == 0;)
    {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length and its complement go low byte first, unlike the PNG fields: 5211 is 0x145B
        // and is written as 5B 14 A4 EB.
        z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                           static_cast<uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last)
            break;
    }
    // The Adler-32 checksum that closes a zlib stream. It runs over the raw bytes, not the blocks,
    // and is stored high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// Runs cards against a held asset service and replaced engine bodies, with three challenges in
// slots 0 to 2. Time moves only through Run and downloads end only through Answer or a direct
// callback, so each test sets the order of events itself.
class DailyChallengeCardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        g_decoded = 0;
        g_floats.clear();
        g_textures = 0;
        // The process id keeps test processes that run at the same time out of each other's files.
        m_dir = std::filesystem::temp_directory_path() / ("challenge_card_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // Every shader property gets id 7, so the tests find the completed property at g_floats[7]
        // without knowing its name.
        gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 7; });
        gametest::ReplaceBody<Id::Material_SetFloat>([](TE::Material*, int32_t id, float v) { g_floats[id] = v; });
        gametest::ReplaceBody<Id::Material_SetTexture>([](TE::Material*, int32_t, TE::Texture*) { ++g_textures; });
        gametest::ReplaceBody<Id::Texture2D_Internal_Create>(
            [](TE::Texture2D* t, int32_t, int32_t, int32_t, bool, bool, void*) { t->m_NativePtr = &g_fakeNative; });
        // Counts the call and reports success, which lets a bare PngHeader pass as a loaded
        // preview. A count of 0 shows that the decoder was never reached.
        gametest::ReplaceBody<Id::Texture2D_LoadImage>([](TE::Texture2D*, rt::Array<uint8_t>*, bool) -> bool
                                                       { return ++g_decoded > 0; });
        // These statics outlive a test; cleared, they cannot hand a card or runner of an earlier
        // test to this one.
        Singleton<InternetReachability>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        DailyChallengeCard::s_cards = nullptr;
        DailyChallengeCard::s_materials = nullptr;
        OnlineServicesManager::s_isStarted = true;
        OnlineServicesManager::s_assets = &m_assets;
        m_daily = gametest::Create<DailyChallenge>();
        m_daily->m_initialized = true;
        m_daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
        for (int32_t i = 0; i < 3; ++i)
            m_daily->m_challenges->Data()[i] = ChallengeInfo::Make(rt::StringNew("E0L0"), 0, 5 * i);
        Singleton<DailyChallenge>::s_instance = m_daily;
        gametest::Engine().realtime = 100.0f;
    }
    void TearDown() override
    {
        DailyChallengeCard::s_cards = nullptr;
        DailyChallengeCard::s_materials = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        OnlineServicesManager::s_isStarted = false;
        // The service is a member of the fixture, so the static pointer must be cleared before the
        // fixture goes away.
        OnlineServicesManager::s_assets = nullptr;
        m_store.Close();
        // The replaced bodies are shared by the whole test program; other tests need the real ones
        // back.
        gametest::PutBackBodies();
        GameTime::s_frameRealDelta = 0.0f;
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot fail the
        // test.
        std::filesystem::remove_all(m_dir, ignored);
    }
    // A card of the slot with its indicators and a preview material.
    DailyChallengeCard* Card(int32_t slot)
    {
        auto* card = gametest::Create<DailyChallengeCard>();
        card->m_slot = slot;
        card->m_loadingIndicator = Object("loading");
        card->m_retryIndicator = Object("retry");
        card->m_completedMarker = Object("completed");
        card->m_readyObject = Object("ready");
        card->m_previewQuad = Object("quad");
        // Awake comes after the slot is set, and before the material is stored: SetUp cleared the
        // material table, and Awake is what makes it again.
        card->Awake();
        auto* material = static_cast<TE::Material*>(rt::ObjectNew(rt::ClassOf<TE::Material>()));
        material->m_NativePtr = &g_fakeNative;
        DailyChallengeCard::s_materials->set_Item(slot, material);
        return card;
    }
    static TE::GameObject* Object(const char* name) { return rt::NewObject<TE::GameObject>(rt::StringNew(name)); }
    // A press answered online at once: the download is asked.
    void PressOnline(DailyChallengeCard* card)
    {
        // The test gives the connection answer itself, so no real reachability check has to
        // finish.
        card->Press();
        card->OnConnectionChecked(true);
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Names the file under the first name the card asked for. A load index that was never asked
    // for throws and fails the test.
    void Answer(size_t load, const std::string& path)
    {
        const HeldAssets::Load& l = m_assets.loads.at(load);
        l.success({{l.names.at(0), path}});
    }
    // Steps the coroutines over `seconds` of real time in 0.5 s frames.
    void Run(float seconds)
    {
        // The frame delta, the game clock and the real time all move by the same 0.5 s before the
        // coroutines step. That value is exact in a float, so Run(14.5f) makes exactly 29 steps.
        gametest::Engine().deltaTime = 0.5f;
        GameTime::s_frameRealDelta = 0.5f; // the game clock's real frame time, as its Update sets it
        for (float t = 0.0f; t < seconds; t += 0.5f)
        {
            gametest::Engine().realtime += 0.5f;
            gametest::StepCoroutines();
        }
    }
    gametest::LiveOpsProgress m_store;
    HeldAssets m_assets;
    DailyChallenge* m_daily = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(DailyChallengeCardTest, TwoPressesWhileLoadingAskOneDownloadOfTheSlotsPreview)
{
    DailyChallengeCard* card = Card(1);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kIdle);
    PressOnline(card);
    // The second press and its connection answer arrive while the first download is still open;
    // they must add no load.
    card->Press();
    card->OnConnectionChecked(true);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoading);
    ASSERT_EQ(m_assets.loads.size(), 1u);
    EXPECT_EQ(m_assets.loads[0].names, std::vector<std::string>({"challenge_1_5_0"}));
    EXPECT_TRUE(card->m_loadingIndicator->get_activeSelf());
    Answer(0, File("ok.png", PngHeader(64, 32)));
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoaded);
    EXPECT_TRUE(card->get_IsLoaded());
    EXPECT_EQ(g_decoded, 1);
    EXPECT_EQ(g_textures, 1);
    EXPECT_TRUE(card->m_previewQuad->get_activeSelf());
    EXPECT_FALSE(card->m_completedMarker->get_activeSelf());
    // For a challenge not completed the property is written as 0; the completed case expects 1.
    EXPECT_FLOAT_EQ(g_floats[7], 0.0f);
}

TEST_F(DailyChallengeCardTest, ATimeoutRetriesFiveSecondsLaterAndALateAnswerStillShowsThePreview)
{
    DailyChallengeCard* card = Card(0);
    PressOnline(card);
    Run(14.5f);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoading);
    // Now 15.5 s in, past the 15 s limit. The load count is still 1, since a timeout alone asks
    // for nothing.
    Run(1.0f);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kTimedOut);
    EXPECT_EQ(m_assets.loads.size(), 1u);
    Run(5.5f);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoading) << "asked again 5 s later";
    ASSERT_EQ(m_assets.loads.size(), 2u);
    // Answers the first, timed-out request while the second is still open; the card takes
    // whichever preview arrives.
    Answer(0, File("late.png", PngHeader(8, 8)));
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoaded);
}

TEST_F(DailyChallengeCardTest, AnInactiveTimedOutCardDoesNotRetry)
{
    DailyChallengeCard* card = Card(0);
    PressOnline(card);
    // Deactivated after the download was asked. The timeout is still reached, but 30 s, well past
    // 15 + 5, bring no second load.
    card->get_gameObject()->SetActive(false);
    Run(30.0f);
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kTimedOut);
    EXPECT_EQ(m_assets.loads.size(), 1u);
}

TEST_F(DailyChallengeCardTest, ACompletedChallengeShowsItsMarkerThePropertyAtOneAndNoModel)
{
    // Set before the card exists, so the card sees a completed challenge from its start.
    m_daily->m_challenges->Data()[2].completed = true;
    DailyChallengeCard* card = Card(2);
    PressOnline(card);
    Answer(0, File("done.png", PngHeader(8, 8)));
    EXPECT_EQ(card->get_State(), DailyChallengeCard::kLoaded);
    EXPECT_TRUE(card->m_completedMarker->get_activeSelf());
    EXPECT_FLOAT_EQ(g_floats[7], 1.0f);
    EXPECT_EQ(card->m_model, nullptr);
}

TEST_F(DailyChallengeCardTest, BadDownloadedFilesGiveTheFailedStateWithOneLineAndAreNeverDecoded)
{
    // A JPEG frame header gives the height before the width: 0x4001 is 16385 high, one past the
    // limit, and 0x0010 is 16 wide.
    std::vector<uint8_t> jpegHuge = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0x40, 0x01, 0x00, 0x10};
    const std::string big = (m_dir / "big.png").string();
    {
        std::vector<uint8_t> header = PngHeader(8, 8);
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    // Stretches a file with a good 8 by 8 header to one byte past the limit, so its size is the
    // only thing that can fail it.
    std::filesystem::resize_file(big, PreviewImageCheck::kMaxBytes + 1);
    struct Case
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", (m_dir / "absent.png").string()},
        {"empty", File("empty.png", {})},
        {"no image", File("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})},
        {"too wide", File("wide.png", PngHeader(16385, 8))},
        {"zero high", File("flat.png", PngHeader(8, 0))},
        {"jpeg too high", File("tall.jpg", jpegHuge)},
        {"past 8 MiB", big},
        {"a folder", m_dir.string()},
    };
    // Runs on across the cases, as each new card asks for one load of its own and the service
    // keeps them all.
    size_t load = 0;
    for (const Case& c : cases)
    {
        DailyChallengeCard* card = Card(0);
        PressOnline(card);
        // Cleared after the press, so the single line expected below comes from handling the
        // answer.
        gametest::LogLines().clear();
        Answer(load++, c.path);
        EXPECT_EQ(card->get_State(), DailyChallengeCard::kFailed) << c.name;
        EXPECT_TRUE(card->m_retryIndicator->get_activeSelf()) << c.name;
        EXPECT_EQ(gametest::LogLines().size(), 1u) << c.name;
    }
    // All eight files were refused before the decoder was called.
    EXPECT_EQ(g_decoded, 0);
    // A failure waits for a press: nothing is asked again by itself.
    Run(30.0f);
    EXPECT_EQ(m_assets.loads.size(), load);
}

TEST_F(DailyChallengeCardTest, AnEntryOutsideTheTablesShowsTheFailedLookWithoutAsking)
{
    // Each pair is outside in one number only: the episode above or below its range, or the level
    // above it.
    struct Case
    {
        int32_t episode, level;
    } cases[] = {{6, 0}, {-1, 3}, {0, 49}};
    for (const Case& c : cases)
    {
        m_daily->m_challenges->Data()[0].episodeIndex = c.episode;
        m_daily->m_challenges->Data()[0].levelIndex = c.level;
        DailyChallengeCard* card = Card(0);
        // Cleared before the press here, because the failure comes during the press itself and not
        // from a later answer.
        gametest::LogLines().clear();
        PressOnline(card);
        EXPECT_EQ(card->get_State(), DailyChallengeCard::kFailed) << c.episode << " " << c.level;
        EXPECT_EQ(gametest::LogLines().size(), 1u) << c.episode << " " << c.level;
    }
    EXPECT_TRUE(m_assets.loads.empty());
}

TEST_F(DailyChallengeCardTest, AStaleCardNeverRemovesItsSuccessorAndItsAnswerGoesNowhere)
{
    DailyChallengeCard* first = Card(1);
    PressOnline(first);
    // The second card takes over slot 1 while the first still exists, so the first one's OnDestroy
    // finds its successor registered and must leave it there.
    DailyChallengeCard* second = Card(1);
    first->OnDestroy();
    gametest::Destroy(first);
    DailyChallengeCard* registered = nullptr;
    ASSERT_TRUE(DailyChallengeCard::s_cards->TryGetValue(1, &registered));
    EXPECT_EQ(registered, second);
    // The held callback outlives its card. Called now, it must neither decode the file nor touch
    // the new card of the same slot.
    Answer(0, File("old.png", PngHeader(8, 8)));
    EXPECT_EQ(second->get_State(), DailyChallengeCard::kIdle) << "the first card's answer is not the second's";
    EXPECT_EQ(g_decoded, 0);
    // The failure path of the same request is tried too, as it could reach the successor just as
    // well.
    m_assets.loads[0].failure({"x"}, {});
    EXPECT_EQ(second->get_State(), DailyChallengeCard::kIdle);
    // The registered card does remove itself, which leaves the slot empty.
    second->OnDestroy();
    EXPECT_FALSE(DailyChallengeCard::s_cards->ContainsKey(1));
}

TEST(PreviewImageCheck, HeadersOfPngAndJpegAndTheirLimits)
{
    // The limit itself is allowed: 16384 passes on both sides, and 16385 on one side is refused.
    const std::vector<uint8_t> ok = PngHeader(16384, 16384);
    EXPECT_EQ(PreviewImageCheck::Check(ok.data(), ok.size()), "");
    const std::vector<uint8_t> tall = PngHeader(1, 16385);
    EXPECT_NE(PreviewImageCheck::Check(tall.data(), tall.size()), "");
    // Read as a signed 32-bit number this width would be -1 and slip under a plain upper limit.
    const std::vector<uint8_t> huge = PngHeader(0xFFFFFFFFu, 1);
    EXPECT_NE(PreviewImageCheck::Check(huge.data(), huge.size()), "");
    // Twenty bytes end right after the width, so the height is missing.
    const std::vector<uint8_t> truncated(ok.begin(), ok.begin() + 20);
    EXPECT_NE(PreviewImageCheck::Check(truncated.data(), truncated.size()), "");
    // A JPEG's first frame header after an application segment.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC2, 0, 11, 8, 0x00, 0x20, 0x00, 0x40};
    int64_t width = 0, height = 0;
    // The application segment's length of 4 includes its own two bytes, so the next marker starts
    // right behind it. The frame header there gives height 0x20 = 32 first, then width 0x40 = 64.
    ASSERT_TRUE(PreviewImageCheck::HeaderSize(jpeg.data(), jpeg.size(), &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    // The scan marker comes before any frame header, so there is no size to report.
    const std::vector<uint8_t> noFrame = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
    EXPECT_FALSE(PreviewImageCheck::HeaderSize(noFrame.data(), noFrame.size(), &width, &height));
    // A length of 0 is less than the two bytes the length field itself takes; the header is
    // refused although a frame marker follows.
    const std::vector<uint8_t> badLength = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0xFF, 0xC0};
    EXPECT_FALSE(PreviewImageCheck::HeaderSize(badLength.data(), badLength.size(), &width, &height));
}
// The previews are downloaded bytes: the card's preview, a copy cut in its data, an empty file, an
// error page saved under the preview's name and a header past the side limit join the image decoding's
// fuzz corpus.
TEST(DailyChallengeCardPreviews, ImageDecodeCorpus)
{
    const std::filesystem::path kept = KeptCorpusFolder(__FILE__, 3, "image_decode");
    const std::vector<uint8_t> card = PreviewPng(48, 27, 200);
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", kept, "preview_card.png", card);
    // The whole file is 5279 bytes and the cut leaves 2639, so the header is complete and the
    // image data breaks off inside its chunk.
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", kept, "preview_card_truncated.png",
                    std::vector<uint8_t>(card.begin(), card.begin() + static_cast<std::ptrdiff_t>(card.size() / 2)));
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", kept, "preview_empty.png", {});
    const std::string page = "<html><body>503 Service Unavailable</body></html>\n";
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", kept, "preview_not_an_image.png",
                    std::vector<uint8_t>(page.begin(), page.end()));
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", kept, "preview_too_wide.png", PngHeader(16385, 1));
    // Shows that the uncut entry is a preview the card would accept, so the corpus also holds a
    // good case.
    EXPECT_EQ(PreviewImageCheck::Check(card.data(), card.size()), "");
}
} // namespace
