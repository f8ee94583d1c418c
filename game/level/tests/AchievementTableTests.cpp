// The achievement table's progress file: a fresh table writes one zero record per defined key behind
// the digest of its cipher text; records read back equal, keys no longer defined are kept; a short file,
// a changed byte anywhere (digest or cipher text) and unparsable XML are rejected, leaving exactly the
// defined keys' zero records, written again; a V that is no number reads as 0 and an A that is no
// boolean as false; thresholds truncate towards zero and saturate, and an unknown key is an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SaveCipher.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/KeyedDataTable.h"
#include "platform/runtime/lib/Xml.h"

namespace achievement_table_tests
{
namespace fs = std::filesystem;
using TorvoEngine::icall::Id;

bool g_debugBuild = false;

// The engine's debug-build flag as the test sets it, with the body it replaces put back afterwards.
struct DebugBuildFlag
{
    const void* previous = rt::LookupInternalCall(TorvoEngine::icall::Traits<Id::Debug_get_isDebugBuild>::kName);
    DebugBuildFlag()
    {
        TorvoEngine::icall::Register<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
        ClearSlots();
    }
    ~DebugBuildFlag()
    {
        if (previous != nullptr)
            rt::RegisterInternalCall(TorvoEngine::icall::Traits<Id::Debug_get_isDebugBuild>::kName, previous);
        ClearSlots();
    }
    static void ClearSlots()
    {
        for (auto& slot : TorvoEngine::icall::g_slots)
            slot.store(nullptr);
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The plain document of a file as the table enciphers it.
std::string Plain(KeyedDataTable* table, const std::string& file)
{
    auto* data = rt::NewArray<uint8_t>(static_cast<int32_t>(file.size()));
    std::memcpy(data->Data(), file.data(), file.size());
    rt::Array<uint8_t>* plain = table->Decipher(data);
    return std::string(reinterpret_cast<const char*>(plain->Data()), static_cast<size_t>(plain->Length()));
}

// The file of a plain document, enciphered and guarded as the table writes it.
std::string Guarded(KeyedDataTable* table, const std::string& xml)
{
    auto* plain = rt::NewArray<uint8_t>(static_cast<int32_t>(xml.size()));
    std::memcpy(plain->Data(), xml.data(), xml.size());
    rt::Array<uint8_t>* text = table->m_cipher->Encrypt(plain);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(text);
    return std::string(reinterpret_cast<char*>(digest->Data()), 20) +
           std::string(reinterpret_cast<char*>(text->Data()), static_cast<size_t>(text->Length()));
}

class AchievementTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/achievement-table-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        Singleton<KeyedDataTable>::s_instance = nullptr;
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path File() const { return m_dir / KeyedDataTable::kFileName; }
    // A table of the definitions "first" (threshold 10, debug 2.9) and "second" (3, 1), opened on the
    // folder's file.
    KeyedDataTable* Open()
    {
        auto* table = gametest::Create<KeyedDataTable>();
        for (auto [key, threshold, debug] : {std::tuple{"first", 10.0, 2.9}, std::tuple{"second", 3.0, 1.0}})
        {
            auto* d = rt::NewObject<AchievementDefinition>();
            d->m_key = S(key);
            d->m_iconName = S(key);
            d->m_threshold = threshold;
            d->m_debugThreshold = debug;
            table->m_definitions->Add(d);
        }
        table->Open(S(File().string().c_str()));
        return table;
    }
    // The table holds exactly the zero records of the two defined keys.
    static void ExpectZeroRecords(KeyedDataTable* table, const char* what)
    {
        EXPECT_EQ(table->get_RecordCount(), 2) << what;
        for (const char* key : {"first", "second"})
        {
            AchievementRecord* r = table->GetOrDefault(S(key));
            EXPECT_EQ(r->m_percent, 0.0) << what << ": " << key;
            EXPECT_FALSE(r->m_completed) << what << ": " << key;
            EXPECT_FALSE(r->m_announced) << what << ": " << key;
        }
    }

    fs::path m_dir;
};

TEST_F(AchievementTable, AFreshTableWritesTheZeroRecordsBehindTheDigestOfTheirCipherText)
{
    KeyedDataTable* table = Open();
    ExpectZeroRecords(table, "fresh");
    const std::string file = ReadBytes(File());
    ASSERT_GT(file.size(), 20u);
    auto* rest = rt::NewArray<uint8_t>(static_cast<int32_t>(file.size() - 20));
    std::memcpy(rest->Data(), file.data() + 20, file.size() - 20);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(rest);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digest->Data()), 20), file.substr(0, 20));
    // The plain document: the declaration, the store's root, one I element per record with K, V, A, B in
    // that order, indented by two spaces.
    const std::string plain = Plain(table, file);
    EXPECT_NE(plain.find("<?xml"), std::string::npos) << plain;
    EXPECT_NE(plain.find(std::string("<") + game::kStoreRoot + ">\n  <I K=\"first\" V=\"0\" A=\"False\" B=\"False\" />"),
              std::string::npos)
        << plain;
    EXPECT_NE(plain.find("\n  <I K=\"second\" V=\"0\" A=\"False\" B=\"False\" />"), std::string::npos) << plain;
}

TEST_F(AchievementTable, RecordsReadBackEqualAndKeysNoLongerDefinedAreKept)
{
    KeyedDataTable* table = Open();
    table->SetRecord(S("first"), 62.5, false, false);
    table->SetRecord(S("retired"), 100.0, true, true);
    KeyedDataTable* again = Open();
    EXPECT_EQ(again->get_RecordCount(), 3);
    AchievementRecord* first = again->GetOrDefault(S("first"));
    EXPECT_EQ(first->m_percent, 62.5);
    EXPECT_FALSE(first->m_completed);
    AchievementRecord* retired = again->GetOrDefault(S("retired"));
    EXPECT_EQ(retired->m_percent, 100.0);
    EXPECT_TRUE(retired->m_completed);
    EXPECT_TRUE(retired->m_announced);
    // Written back with the rest at the next save.
    again->SetRecord(S("second"), 10.0, false, false);
    EXPECT_EQ(Open()->GetOrDefault(S("retired"))->m_percent, 100.0);
    // A record read is a copy: a later write does not change it.
    AchievementRecord* read = again->GetOrDefault(S("second"));
    again->SetRecord(S("second"), 20.0, false, false);
    EXPECT_EQ(read->m_percent, 10.0);
}

TEST_F(AchievementTable, ADamagedFileIsRejectedAndReplacedByTheDefinedKeysZeroRecords)
{
    struct Case
    {
        const char* what;
        std::string (*damage)(const std::string& file);
    };
    const Case cases[] = {
        {"19 bytes", [](const std::string& f) { return f.substr(0, 19); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"a digest byte changed", [](const std::string& f) { std::string d = f; d[0] ^= 0x01; return d; }},
        {"the last digest byte changed", [](const std::string& f) { std::string d = f; d[19] ^= 0x80; return d; }},
        {"the first byte after the digest changed", [](const std::string& f) { std::string d = f; d[20] ^= 0x01; return d; }},
        {"the last byte changed", [](const std::string& f) { std::string d = f; d.back() ^= 0x40; return d; }},
        {"a byte cut off the end", [](const std::string& f) { return f.substr(0, f.size() - 1); }},
    };
    for (const Case& c : cases)
    {
        {
            KeyedDataTable* table = Open();
            table->SetRecord(S("first"), 50.0, false, false);
            table->SetRecord(S("retired"), 100.0, true, false);
        }
        WriteBytes(File(), c.damage(ReadBytes(File())));
        KeyedDataTable* table = Open();
        ExpectZeroRecords(table, c.what);
        EXPECT_EQ(table->GetOrDefault(S("retired"))->m_percent, 0.0) << c.what;
        // The file was written again and now reads as it is.
        KeyedDataTable* again = Open();
        EXPECT_TRUE(again->Load()) << c.what;
        ExpectZeroRecords(again, c.what);
    }
}

TEST_F(AchievementTable, AGuardedButUnparsableDocumentKeepsNothingItRead)
{
    KeyedDataTable* table = Open();
    struct Case
    {
        const char* what;
        const char* xml;
    };
    for (const Case c : {
             Case{"not XML", "no document"},
             Case{"an unclosed root", "<?xml version=\"1.0\"?><store><I K=\"first\" V=\"9\" A=\"True\" B=\"False\" />"},
             Case{"a record without its key after a good one",
                  "<?xml version=\"1.0\"?><store><I K=\"retired\" V=\"9\" A=\"True\" B=\"False\" /><I V=\"1\" /></store>"},
             Case{"another root", "<?xml version=\"1.0\"?><other><I K=\"first\" V=\"9\" A=\"True\" B=\"False\" /></other>"},
         })
    {
        WriteBytes(File(), Guarded(table, c.xml));
        KeyedDataTable* opened = Open();
        ExpectZeroRecords(opened, c.what);
        EXPECT_EQ(opened->GetOrDefault(S("retired"))->m_percent, 0.0) << c.what;
    }
}

TEST_F(AchievementTable, AValueThatIsNoNumberReadsAsZeroAndAFlagThatIsNoBooleanAsFalse)
{
    KeyedDataTable* table = Open();
    WriteBytes(File(), Guarded(table, "<?xml version=\"1.0\"?><store>"
                                      "<I K=\"first\" V=\"lots\" A=\"True\" B=\"True\" />"
                                      "<I K=\"second\" V=\"40\" A=\"yes\" B=\"1\" />"
                                      "<I K=\"bare\" /></store>"));
    KeyedDataTable* opened = Open();
    ASSERT_EQ(opened->get_RecordCount(), 3) << "a valid file adds no defined key";
    AchievementRecord* first = opened->GetOrDefault(S("first"));
    EXPECT_EQ(first->m_percent, 0.0);
    EXPECT_TRUE(first->m_completed);
    EXPECT_TRUE(first->m_announced);
    AchievementRecord* second = opened->GetOrDefault(S("second"));
    EXPECT_EQ(second->m_percent, 40.0);
    EXPECT_FALSE(second->m_completed);
    EXPECT_FALSE(second->m_announced);
    AchievementRecord* bare = opened->GetOrDefault(S("bare"));
    EXPECT_EQ(bare->m_percent, 0.0);
    EXPECT_FALSE(bare->m_completed);
}

TEST_F(AchievementTable, AValidFileWithoutADefinedKeyLeavesItUnrecorded)
{
    KeyedDataTable* table = Open();
    WriteBytes(File(), Guarded(table, "<?xml version=\"1.0\"?><store><I K=\"first\" V=\"5\" A=\"False\" B=\"False\" /></store>"));
    KeyedDataTable* opened = Open();
    EXPECT_EQ(opened->get_RecordCount(), 1);
    EXPECT_EQ(opened->GetOrDefault(S("second"))->m_percent, 0.0) << "reads as the zero record";
}

TEST_F(AchievementTable, ThresholdsTruncateTowardsZeroAndSaturate)
{
    struct Case
    {
        double value;
        int32_t expected;
    };
    for (const Case c : {Case{2.9, 2}, Case{-2.9, -2}, Case{10.0, 10}, Case{3e9, std::numeric_limits<int32_t>::max()},
                         Case{-3e9, std::numeric_limits<int32_t>::min()},
                         Case{std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
                         Case{std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(KeyedDataTable::TruncateThreshold(c.value), c.expected) << c.value;
    DebugBuildFlag flag;
    KeyedDataTable* table = Open();
    g_debugBuild = false;
    EXPECT_EQ(table->GetThreshold(S("first")), 10) << "the release count outside a debug build";
    g_debugBuild = true;
    EXPECT_EQ(table->GetThreshold(S("first")), 2) << "the debug count 2.9, truncated";
    g_debugBuild = false;
    bool raised = false;
    try
    {
        table->GetThreshold(S("undefined"));
    }
    catch (const rt::ManagedException& e)
    {
        raised = std::string(rt::ClassGetName(e.GetClass())) == "KeyNotFoundException" &&
                 e.Message().find("undefined") != std::string::npos;
    }
    EXPECT_TRUE(raised);
}
// The starting corpus of fuzz_game_achievement_file: files the table writes (first byte 0: the file as
// it is) and their plain documents (first byte 1: enciphered and guarded by the target). Written into
// TORVO_WRITE_GAME_ACHIEVEMENT_CORPUS when it names a folder, otherwise into a scratch folder; each file
// seed reads back whole.
TEST_F(AchievementTable, Corpus)
{
    const char* named = std::getenv("TORVO_WRITE_GAME_ACHIEVEMENT_CORPUS");
    const fs::path out = named && *named ? fs::path(named) : m_dir / "corpus";
    fs::create_directories(out);
    int index = 0;
    for (int extra : {0, 1, 5})
    {
        KeyedDataTable* table = Open();
        for (int i = 0; i < extra; ++i)
            table->SetRecord(S(("key" + std::to_string(i)).c_str()), 12.5 * i, i % 2 == 0, i % 3 == 0);
        const std::string file = ReadBytes(File());
        WriteBytes(out / ("achievements-" + std::to_string(index++)), std::string(1, '\0') + file);
        WriteBytes(out / ("achievements-" + std::to_string(index++)), std::string(1, '\1') + Plain(table, file));
        KeyedDataTable* back = Open();
        EXPECT_TRUE(back->Load());
        EXPECT_EQ(back->get_RecordCount(), 2 + extra);
        fs::remove(File());
    }
}
} // namespace achievement_table_tests
