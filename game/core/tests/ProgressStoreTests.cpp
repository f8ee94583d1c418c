// The progress store: strict typed reads, the clamped add, the exact file bytes (plain and
// enciphered), the durable save with its previous copy, and loading damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/SaveCipher.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace fs = std::filesystem;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string StoreException(auto&& body)
{
    try
    {
        body();
    }
    catch (const rt::ManagedException& e)
    {
        return rt::ClassGetName(e.GetClass());
    }
    return "";
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// An enciphered store file of the given XML (pass phrase "phrase").
std::string Enciphered(const std::string& xml)
{
    auto* cipher = rt::NewObject<SaveCipher>(S("phrase"));
    auto* plain = rt::NewArray<uint8_t>(static_cast<int32_t>(xml.size()));
    std::memcpy(plain->Data(), xml.data(), xml.size());
    rt::Array<uint8_t>* text = cipher->Encrypt(plain);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(text);
    return std::string(reinterpret_cast<char*>(digest->Data()), 20) +
           std::string(reinterpret_cast<char*>(text->Data()), text->Length());
}

class ProgressStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/progress-store-XXXXXX";
        m_dir = mkdtemp(pattern);
        gametest::LogLines().clear();
        rt::CultureSetCurrent("invariant");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        rt::CultureSetCurrent("invariant");
    }
    fs::path File(const std::string& suffix = "") const { return m_dir / ("progress.dat" + suffix); }
    // The names in the store's folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    SecureKeyValueStore* Store(bool encrypted, const char* phrase = "phrase") const
    {
        return rt::NewObject<SecureKeyValueStore>(S(File().string()), encrypted, S(phrase));
    }

    fs::path m_dir;
};

TEST_F(ProgressStore, ReadsAreStrictAndDefaultWhenAbsent)
{
    SecureKeyValueStore* store = Store(false);
    EXPECT_EQ(store->GetInt(S("a"), 7), 7);
    store->SetFloat(S("f"), 1.5f);
    EXPECT_EQ(StoreException([&] { store->GetInt(S("f"), 0); }), "InvalidCastException");
    EXPECT_EQ(StoreException([&] { store->GetBool(S("f"), false); }), "InvalidCastException");
    EXPECT_EQ(StoreException([&] { store->GetString(S("f"), nullptr); }), "InvalidCastException");
    EXPECT_FLOAT_EQ(store->GetFloat(S("f"), 0), 1.5f);
    store->SetString(S("s"), nullptr);
    EXPECT_TRUE(store->HasKey(S("s")));
    EXPECT_EQ(store->GetString(S("s"), S("default")), nullptr);
    // Storing another type under a key replaces the value and its type.
    store->SetInt(S("f"), 3);
    EXPECT_EQ(store->GetInt(S("f"), 0), 3);
}

TEST_F(ProgressStore, ClampedAddClampsTheSum)
{
    const struct
    {
        int start; // -1: absent
        int delta, min, max, expected;
    } cases[] = {{-1, 5, 0, 3, 3}, {-1, 5, 10, 20, 10}, {2, 5, 0, 10, 7}, {8, -20, 0, 10, 0},
                 {2147483600, 100, 0, 2147483647, 2147483647}};
    for (const auto& c : cases)
    {
        SecureKeyValueStore* store = Store(false);
        if (c.start >= 0)
            store->SetInt(S("k"), c.start);
        EXPECT_EQ(store->AddClamped(S("k"), c.delta, c.min, c.max), c.expected);
        EXPECT_EQ(store->GetInt(S("k"), -1), c.expected);
        EXPECT_TRUE(store->get_IsDirty());
    }
}

// The exact plain file: mark, declaration, two-space indent, key then value, line breaks and
// markup in values as references, a null value left out, floats in the current culture.
TEST_F(ProgressStore, PlainFileBytesAreExact)
{
    rt::CultureSetCurrent("de-DE");
    SecureKeyValueStore* store = Store(false);
    store->SetInt(S("coins"), -45);
    store->SetFloat(S("speed"), 1.5f);
    store->SetFloat(S("third"), 1.0f / 3.0f);
    store->SetBool(S("muted"), true);
    store->SetString(S("name"), S("a<b\nc"));
    store->SetString(S("nothing"), nullptr);
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(store->get_IsDirty());
    EXPECT_EQ(ReadBytes(File()), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<store>\n"
                                 "  <int key=\"coins\" value=\"-45\" />\n"
                                 "  <float key=\"speed\" value=\"1,5\" />\n"
                                 "  <float key=\"third\" value=\"0,3333333\" />\n"
                                 "  <bool key=\"muted\" value=\"True\" />\n"
                                 "  <string key=\"name\" value=\"a&lt;b&#xA;c\" />\n"
                                 "</store>");
    EXPECT_EQ(Names(), std::vector<std::string>{"progress.dat"}) << "no previous copy, no temporary";

    SecureKeyValueStore* back = Store(false);
    back->Load();
    EXPECT_TRUE(back->get_IsDirty());
    EXPECT_EQ(back->get_Count(), 5);
    EXPECT_EQ(rt::StringToUtf8(back->GetString(S("name"), nullptr)), "a<b\nc");
    EXPECT_FLOAT_EQ(back->GetFloat(S("speed"), 0), 1.5f);
    EXPECT_TRUE(back->GetBool(S("muted"), false));
    EXPECT_FALSE(back->HasKey(S("nothing")));
    EXPECT_TRUE(gametest::LogLines().empty());
}

TEST_F(ProgressStore, ReaderSkipsBadEntriesAndOtherTypes)
{
    WriteBytes(File(), "<?xml version=\"1.0\"?>\n<store>\n"
                       "  <int key=\"a\" value=\"x1\" />\n"
                       "  <bool key=\"b\" value=\"tRuE\" />\n"
                       "  <Int64 key=\"c\" value=\"5\" />\n"
                       "  <int key=\"d\" value=\"1\" />\n"
                       "  <int key=\"d\" value=\"2\" />\n"
                       "</store>");
    SecureKeyValueStore* store = Store(false);
    store->Load();
    EXPECT_EQ(store->get_Count(), 2);
    EXPECT_TRUE(store->GetBool(S("b"), false));
    EXPECT_EQ(store->GetInt(S("d"), 0), 2);

    // A value of another type is written under its own type name and dropped by the next load.
    store->SetValue(S("wide"), rt::BoxValue<int64_t>(9));
    ASSERT_TRUE(store->Save());
    EXPECT_NE(ReadBytes(File()).find("<Int64 key=\"wide\" value=\"9\" />"), std::string::npos);
    SecureKeyValueStore* back = Store(false);
    back->Load();
    EXPECT_FALSE(back->HasKey(S("wide")));

    // Text that XML cannot carry (read from a damaged file, or set by the game) stays out of the
    // file instead of failing every save.
    back->SetString(S("bad\x01key"), S("v"));
    back->SetString(S("badvalue"), S("\x02"));
    gametest::LogLines().clear();
    EXPECT_TRUE(back->Save());
    EXPECT_EQ(gametest::LogLines().size(), 1u);
    SecureKeyValueStore* again = Store(false);
    again->Load();
    EXPECT_FALSE(again->HasKey(S("badvalue")));
    EXPECT_TRUE(again->HasKey(S("d")));
}

// The store of coins 45, speed 1.5, muted True and name "a<b\nc", enciphered with pass phrase
// "test-phrase" and salt 00 01 .. 0C.
const char* const kGoldenStore =
    "81ef10681ebf6f7907ddeac6c49d5938ac5416fa571e4751bfeb94dd576d5fa93f210835d06f21d673d02a9eda86b4f3"
    "88d3c900443f0a083f1b880bc790a005883632f92c64bc87d0b2507ff49c75888c25b4ae4dc70c8fabce3f76342d09f2"
    "60db1dd8d0591bb1974deb7bf78b08f9fee1f4c042b79d9f0a5990263d20528174f99f67c828f51f8892473d66049eac"
    "051755f90b0c4aec2de872dfb7b4bde2a557f1c198606d90a4df074920157bdc75ba206cd3086a98be44abc74b10fc3f"
    "4719cbeac14781ac06b33683e16018228726c6e1ad47418650b09108adb33149d872ed48c5b712426bcf24a533ebac46"
    "fdbf883b";

// The golden file was made outside the program from the exact plain text:
//   openssl enc -aes-256-cbc -K <key> -iv <iv> -in plain.xml -out cipher.bin
//   (openssl dgst -sha1 -binary cipher.bin; cat cipher.bin) | xxd -p
TEST_F(ProgressStore, GoldenEncipheredFileDecodesAndIsReproduced)
{
    auto* salt = rt::NewArray<uint8_t>(13);
    for (int i = 0; i < 13; ++i)
        salt->Data()[i] = static_cast<uint8_t>(i);
    SaveCipher::set_Salt(salt);
    const std::string golden = FromHex(kGoldenStore);
    WriteBytes(File(), golden);
    SecureKeyValueStore* store = Store(true, "test-phrase");
    store->Load();
    EXPECT_EQ(store->get_Count(), 4);
    EXPECT_EQ(store->GetInt(S("coins"), 0), 45);
    EXPECT_FLOAT_EQ(store->GetFloat(S("speed"), 0), 1.5f);
    EXPECT_TRUE(store->GetBool(S("muted"), false));
    EXPECT_EQ(rt::StringToUtf8(store->GetString(S("name"), nullptr)), "a<b\nc");
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadBytes(File()), golden);
    // Unchanged, it saves to identical bytes again.
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadBytes(File()), golden);
    EXPECT_EQ(ReadBytes(File(".prev")), golden);
    SaveCipher::set_Salt(nullptr);
}

TEST_F(ProgressStore, SaveKeepsThePreviousVersionAndFailsSoftly)
{
    SecureKeyValueStore* store = Store(true);
    store->SetInt(S("n"), 1);
    ASSERT_TRUE(store->Save());
    const std::string first = ReadBytes(File());
    store->SetInt(S("n"), 2);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadBytes(File(".prev")), first);
    EXPECT_EQ(Names(), (std::vector<std::string>{"progress.dat", "progress.dat.prev"})) << "no temporary";
    // Both names are one file's content only through the save: the previous copy is a link to
    // the old file, never the new one.
    EXPECT_NE(ReadBytes(File()), first);

    store->CreateBackup();
    EXPECT_EQ(ReadBytes(File(".bak")), ReadBytes(File()));

    // A folder that does not exist: false, one log line, still dirty, nothing thrown.
    store->set_FilePath(S((m_dir / "missing" / "progress.dat").string()));
    store->SetInt(S("n"), 3);
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->get_IsDirty());
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("missing/progress.dat"), std::string::npos);
}

// Saves go through a temporary of their own: what another writer of the store has at "<file>.tmp"
// (the one name every save once shared) is neither taken for this save's bytes nor moved onto the
// store, and the backup copy goes the same way.
TEST_F(ProgressStore, SavesLeaveAnotherWritersTemporaryAlone)
{
    const std::string other = "another player's half-written save";
    WriteBytes(File(".tmp"), other);
    WriteBytes(File(".bak.tmp"), other);
    SecureKeyValueStore* store = Store(true);
    store->SetInt(S("n"), 1);
    ASSERT_TRUE(store->Save());
    store->CreateBackup();
    store->SetInt(S("n"), 2);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadBytes(File(".tmp")), other);
    EXPECT_EQ(ReadBytes(File(".bak.tmp")), other);
    EXPECT_EQ(Names(), (std::vector<std::string>{"progress.dat", "progress.dat.bak", "progress.dat.bak.tmp",
                                                 "progress.dat.prev", "progress.dat.tmp"}));
    SecureKeyValueStore* back = Store(true);
    back->Load();
    EXPECT_EQ(back->GetInt(S("n"), 0), 2);
    EXPECT_TRUE(gametest::LogLines().empty());
}

// Damaged main files: the previous copy loads (the backup when there is no previous copy), one
// log line names the file and the reason, the damaged file is kept aside, and the next save
// leaves a valid previous copy.
TEST_F(ProgressStore, DamagedFilesFallBackAndAreKeptAside)
{
    using Damage = std::function<std::string(const std::string& good)>;
    const Damage wrongRoot = [](const std::string&) { return Enciphered("<other><int key=\"n\" value=\"9\" /></other>"); };
    const Damage noValue = [](const std::string&) { return Enciphered("<store><int key=\"n\" /></store>"); };
    const struct
    {
        const char* name;
        Damage damage;
        const char* reason;
    } cases[] = {
        {"flipped cipher byte", [](std::string d) { d[30] ^= 1; return d; }, "digest"},
        {"flipped digest byte", [](std::string d) { d[3] ^= 0x80; return d; }, "digest"},
        {"19 bytes", [](const std::string& g) { return g.substr(0, 19); }, "too short"},
        {"wrong root", wrongRoot, "root"},
        {"int without value", noValue, "key or value"},
    };
    for (const bool withPrevious : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (withPrevious ? " (previous copy)" : " (backup copy)"));
            fs::remove_all(m_dir);
            fs::create_directories(m_dir);
            gametest::LogLines().clear();
            SecureKeyValueStore* writer = Store(true);
            writer->SetInt(S("n"), 1);
            ASSERT_TRUE(writer->Save());
            writer->CreateBackup();
            writer->SetInt(S("n"), 2);
            ASSERT_TRUE(writer->Save()); // main n=2, previous n=1, backup n=1
            if (withPrevious)
            {
                writer->SetInt(S("n"), 3);
                ASSERT_TRUE(writer->Save()); // main n=3, previous n=2
            }
            else
                fs::remove(File(".prev"));
            const std::string bytes = c.damage(ReadBytes(File()));
            WriteBytes(File(), bytes);

            SecureKeyValueStore* store = Store(true);
            store->Load();
            EXPECT_EQ(store->GetInt(S("n"), 0), withPrevious ? 2 : 1);
            ASSERT_EQ(gametest::LogLines().size(), 1u);
            const std::string& line = gametest::LogLines()[0];
            EXPECT_NE(line.find(File().string() + " is damaged"), std::string::npos) << line;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            EXPECT_NE(line.find("loaded " + File(withPrevious ? ".prev" : ".bak").string()), std::string::npos)
                << line;
            EXPECT_EQ(ReadBytes(File(".corrupt")), bytes);

            store->SetInt(S("n"), 4);
            ASSERT_TRUE(store->Save());
            SecureKeyValueStore* previous =
                rt::NewObject<SecureKeyValueStore>(S(File(".prev").string()), true, S("phrase"));
            gametest::LogLines().clear();
            previous->Load();
            EXPECT_EQ(previous->GetInt(S("n"), 0), withPrevious ? 2 : 1);
            EXPECT_TRUE(gametest::LogLines().empty());
        }
}

TEST_F(ProgressStore, MissingFilesLeaveTheStoreEmptyAndClean)
{
    SecureKeyValueStore* store = Store(true);
    store->Load();
    EXPECT_EQ(store->get_Count(), 0);
    EXPECT_FALSE(store->get_IsDirty());
    EXPECT_TRUE(gametest::LogLines().empty());
}
} // namespace

namespace
{
// Seeds of the store fuzz target, made by the store's writer: a selector byte (0 plain, 1
// enciphered with "fuzz") followed by the file. Written into TORVO_WRITE_GAME_STORE_CORPUS when it
// names a folder, otherwise into a scratch folder; each seed must load back whole.
TEST_F(ProgressStore, Corpus)
{
    const char* named = std::getenv("TORVO_WRITE_GAME_STORE_CORPUS");
    const fs::path out = named && *named ? fs::path(named) : m_dir / "corpus";
    fs::create_directories(out);
    int index = 0;
    for (const bool encrypted : {false, true})
        for (int entries : {0, 1, 12})
        {
            auto* store = rt::NewObject<SecureKeyValueStore>(S(File().string()), encrypted, S("fuzz"));
            for (int i = 0; i < entries; ++i)
            {
                const std::string key = "key" + std::to_string(i);
                switch (i % 4)
                {
                case 0: store->SetInt(S(key), i * 1000 - 3); break;
                case 1: store->SetFloat(S(key), 0.25f * i); break;
                case 2: store->SetBool(S(key), i % 3 == 0); break;
                default: store->SetString(S(key), S("line\nbreak <&> \"" + key + "\"")); break;
                }
            }
            ASSERT_TRUE(store->Save());
            const std::string seed = std::string(1, encrypted ? '\1' : '\0') + ReadBytes(File());
            WriteBytes(out / ("store-" + std::to_string(index++)), seed);
            auto* back = rt::NewObject<SecureKeyValueStore>(S(File().string()), encrypted, S("fuzz"));
            back->Load();
            EXPECT_EQ(back->get_Count(), entries);
            fs::remove(File());
            fs::remove(File(".prev"));
        }
    EXPECT_TRUE(gametest::LogLines().empty());
}
} // namespace

#include <chrono>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
constexpr const char* kKillLoopVariable = "TORVO_STORE_KILL_LOOP_FILE";

// Run only as the child of the test below: saves the store in a loop until it is killed.
TEST(ProgressStoreChild, DISABLED_SavesInALoop)
{
    const char* path = std::getenv(kKillLoopVariable);
    if (path == nullptr)
        GTEST_FAIL() << "this is the child process of ProgressStore.KilledWhileSavingLeavesAWholeStore, "
                        "which starts it with " << kKillLoopVariable << " set";
    auto* store = rt::NewObject<SecureKeyValueStore>(S(path), true, S("phrase"));
    store->Load();
    for (int n = store->GetInt(S("n"), 0) + 1;; ++n)
    {
        store->SetInt(S("n"), n);
        store->SetString(S("pad"), S(std::string(static_cast<size_t>(1000 + n % 5000), 'x')));
        store->Save();
    }
}

// A child saving in a loop is killed at random moments; every later load reads a whole store.
TEST_F(ProgressStore, KilledWhileSavingLeavesAWholeStore)
{
    std::mt19937 random(53);
    int lastSeen = 0;
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        const std::string variable = std::string(kKillLoopVariable) + "=" + File().string();
        // The child runs its one test whatever runner started this one: gtest's shard and output
        // variables stay behind (a shard past the first would run nothing, an output file would be shared).
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "GTEST_", 6) != 0)
                env.push_back(*e);
        env.push_back(const_cast<char*>(variable.c_str()));
        env.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=ProgressStoreChild.DISABLED_SavesInALoop";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, filter, disabled, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string before = fs::exists(File()) ? ReadBytes(File()) : std::string();
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self, &actions, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Wait for the child's first save beyond what the last round left, then kill it soon after.
        int status = 0;
        for (int wait = 0; wait < 3000; ++wait)
        {
            if (fs::exists(File()) && ReadBytes(File()) != before)
                break;
            ASSERT_NE(waitpid(child, &status, WNOHANG), child) << "the child ended before saving";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 80)(random)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);

        gametest::LogLines().clear();
        SecureKeyValueStore* store = Store(true);
        store->Load();
        EXPECT_TRUE(gametest::LogLines().empty());
        EXPECT_EQ(store->get_Count(), 2);
        const int n = store->GetInt(S("n"), 0);
        EXPECT_GT(n, lastSeen);
        lastSeen = n;
    }
}
} // namespace
