// The item catalog: parsing the data file, lookups by identifier and by item code, the entry's
// text, and the enciphered data-file reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/core/SaveCipher.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/ScreenHost.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"

namespace
{
namespace fs = std::filesystem;

// Each test gets its own temporary data directory, a new ItemCatalog and a load callback that
// counts its calls. Catalog text arrives either as an enciphered file that Awake reads or directly
// through OnDataLoaded, and the tests then query the entries. The file reader is also run alone on
// good, damaged and absent files.
rt::String* T(const char* text)
{
    return rt::StringNew(text);
}
// The delegate is bound to a plain function with no fixture to write to, so the count is global
// and SetUp zeroes it.
int g_loaded = 0;
void OnLoaded()
{
    ++g_loaded;
}

// The rows mix a repeated id, null contents, a missing id, and values written as 12.0, 1 and "3".
// The entry without an id comes before "coin", so finding "coin" proves it is skipped without
// ending the parse.
constexpr const char* kCatalog = R"({"items":[
  {"id":"pack","name":"Pack {0}","value":12.0,"category":"Bundle","contents":{"Coins":"50","Gems":"x","Rocks":"2"}},
  {"id":"pack","name":"Second","value":1,"category":"None","contents":null},
  {"name":"no id"},
  {"id":"coin","name":"Coin","value":"3","category":"Unknown","contents":{}}]})";

class ItemCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/item-catalog-XXXXXX";
        m_dir = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = m_dir.string();
        Singleton<ItemCatalog>::s_instance = nullptr;
        Singleton<ScreenHost>::s_instance = nullptr;
        // Dropping earlier subscribers keeps OnLoaded from being counted more than once per load.
        ItemCatalog::s_loaded = nullptr;
        g_loaded = 0;
        m_catalog = gametest::Create<ItemCatalog>();
        ItemCatalog::add_Loaded(rt::NewDelegate<ItemCatalogLoaded, &OnLoaded>());
    }
    void TearDown() override
    {
        gametest::ResetEngine();
        // With an error code remove_all reports failure without throwing, so a failed cleanup does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // The enciphered data-file form of `text` at `file`.
    void WriteDataFile(const char* file, const std::string& text, int cut = 0)
    {
        auto* cipher = rt::NewObject<SaveCipher>(T(game::kCatalogPassPhrase));
        rt::Array<uint8_t>* body = cipher->Encrypt(rt::Encoding::get_UTF8NoBom()->GetBytes(T(text.c_str())));
        // The digest covers the enciphered bytes, not the plain text, and is written as the file's
        // first 20 bytes.
        rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(body);
        std::ofstream out(m_dir / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(digest->Data()), 20);
        // The cut is made after hashing, so any non-zero value leaves a body that no longer
        // matches its digest.
        out.write(reinterpret_cast<const char*>(body->Data()), body->Length() - cut);
    }
    fs::path m_dir;
    ItemCatalog* m_catalog = nullptr;
};

TEST_F(ItemCatalogTest, ParsesEntriesAndAnswersByIdAndCode)
{
    WriteDataFile(game::kCatalogFileName, kCatalog);
    m_catalog->Awake();
    ASSERT_TRUE(m_catalog->IsLoaded());
    EXPECT_EQ(g_loaded, 1);
    EXPECT_EQ(m_catalog->GetEntryValue(T("pack")), 12) << "the first of two equal ids wins";
    EXPECT_EQ(m_catalog->GetEntryValue(T("coin")), 3);
    EXPECT_EQ(m_catalog->GetEntryValue(T("none")), -1);
    EXPECT_EQ(m_catalog->GetContents(T("none")), nullptr);
    EXPECT_EQ(m_catalog->GetContentAmount(T("pack"), T("Coins")), 50);
    // An amount that is not a number ("x") gives the same -1 as a kind the entry does not have.
    EXPECT_EQ(m_catalog->GetContentAmount(T("pack"), T("Gems")), -1);
    EXPECT_EQ(m_catalog->GetContentAmount(T("pack"), T("Hints")), -1);

    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    // The id is the part after the separator, so code 1 leads to "pack" and its value 12.
    host->m_itemNames->set_Item(1, T("shop:pack"));
    host->m_itemNames->set_Item(2, T("coin"));
    EXPECT_EQ(m_catalog->GetValueByCode(1), 12);
    EXPECT_EQ(m_catalog->GetValueByCode(2), 3) << "no separator: the whole text";
    EXPECT_EQ(m_catalog->GetValueByCode(9), -1);
    EXPECT_EQ(rt::StringToUtf8(m_catalog->GetNameByCode(1)), "Pack {0}");
    EXPECT_EQ(rt::StringToUtf8(m_catalog->GetNameByCode(9)), "");
    // The count takes every contents pair, Coins, Gems and Rocks, while the list below keeps only
    // Coins: Gems has no valid amount and Rocks is not a known kind.
    EXPECT_EQ(m_catalog->CountContentsByCode(1), 3);
    auto* list = m_catalog->GetContentsListByCode(1);
    ASSERT_EQ(list->Length(), 1) << "unknown kinds and unparsable amounts are left out";
    EXPECT_EQ(list->Data()[0].Key, 0);
    EXPECT_EQ(list->Data()[0].Value, 50);
}

TEST_F(ItemCatalogTest, EntryTextKeepsBracesAndAMalformedEntryStopsTheParse)
{
    // Passing the text in directly leaves out the file, the cipher and the digest.
    m_catalog->OnDataLoaded(T(kCatalog));
    ItemCatalogEntry* e = nullptr;
    ASSERT_TRUE(m_catalog->m_catalog->TryGetValue(T("pack"), &e));
    // The name's own "{0}" must come out unchanged, so it may not be treated as a format pattern.
    // The value 12.0 prints as 12.
    EXPECT_EQ(rt::StringToUtf8(e->ToString()), "Item pack | Pack {0} | Bundle | 12");
    EXPECT_EQ(e->m_category, 2);

    // The first parse set both, so they are cleared to show that a failed parse neither marks the
    // catalog loaded nor calls the callback.
    m_catalog->m_isLoaded = false;
    g_loaded = 0;
    EXPECT_THROW(
        m_catalog->OnDataLoaded(
            T(R"({"items":[{"id":"a","name":"A","value":1,"category":"None","contents":{}},{"id":"b"}]})")),
        rt::ManagedException);
    EXPECT_EQ(m_catalog->GetEntryValue(T("a")), 1) << "entries before the bad one stay";
    EXPECT_FALSE(m_catalog->IsLoaded());
    EXPECT_EQ(g_loaded, 0);
    // A root that is not an object does not throw, but the entries from the earlier parse are
    // gone.
    m_catalog->OnDataLoaded(T("[1,2]"));
    EXPECT_EQ(m_catalog->GetEntryValue(T("a")), -1);
}

TEST_F(ItemCatalogTest, TheEncipheredReaderChecksTheDigest)
{
    auto* reader = rt::NewObject<EncryptedTextReader>();
    WriteDataFile("ok.dat", "hello");
    EXPECT_EQ(rt::StringToUtf8(reader->ReadAllText(T((m_dir / "ok.dat").c_str()))), "hello");
    // One byte is missing from the end, so the digest check fails and the result is empty text,
    // not an exception.
    WriteDataFile("cut.dat", "hello", 1);
    EXPECT_EQ(rt::StringToUtf8(reader->ReadAllText(T((m_dir / "cut.dat").c_str()))), "");
    EXPECT_EQ(rt::StringToUtf8(reader->ReadAllText(T((m_dir / "none.dat").c_str()))), "");
    {
        // The inner scope closes the stream, so the bytes are on disk before the read. At 19 bytes
        // the file is one short of a whole digest.
        std::ofstream out(m_dir / "short.dat", std::ios::binary);
        out << std::string(19, 'x');
    }
    EXPECT_EQ(rt::StringToUtf8(reader->ReadAllText(T((m_dir / "short.dat").c_str()))), "");
    m_catalog->Awake(); // no data file: the failure path leaves the catalog empty
    EXPECT_FALSE(m_catalog->IsLoaded());
}
} // namespace
