// The settings store: typed reads with the caller's default, setters that reach the file at once,
// deletions that wait for the next save, the component that opens the store when it wakes, and a
// damaged settings file that gives the defaults until the next write replaces it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/ui/UserSettings.h"

namespace
{
namespace fs = std::filesystem;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

class UserSettingsTest : public testing::Test
{
protected:
    void SetUp() override { m_dir = gametest::FreshProgressFolder(); }
    void TearDown() override
    {
        UserSettings::s_store = nullptr;
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        gametest::ResetEngine();
    }
    // A new process: the store of a component that wakes on the same folder.
    static void Restart()
    {
        UserSettings::s_store = nullptr;
        gametest::Create<UserSettings>()->Awake();
    }
    fs::path File() const { return m_dir.string() + UserSettings::kFileName; }
    fs::path m_dir;
};

TEST_F(UserSettingsTest, AKeyNeverWrittenAnswersEachDefault)
{
    Restart();
    EXPECT_FALSE(UserSettings::HasKey(S("volume")));
    EXPECT_EQ(UserSettings::GetInt(S("volume"), 7), 7);
    EXPECT_EQ(UserSettings::GetFloat(S("volume"), 0.25f), 0.25f);
    EXPECT_EQ(rt::StringToUtf8(UserSettings::GetString(S("volume"), S("loud"))), "loud");
    EXPECT_TRUE(UserSettings::GetBool(S("volume"), true));
    EXPECT_FALSE(fs::exists(File())) << "reads write nothing";
}

// Each setter is on disk when it returns: a restart reads every kind back.
TEST_F(UserSettingsTest, EverySetterSavesAtOnce)
{
    Restart();
    UserSettings::SetInt(S("page"), -3);
    UserSettings::SetFloat(S("music"), 0.5f);
    UserSettings::SetString(S("name"), S("Torvo"));
    UserSettings::SetBool(S("muted"), true);
    ASSERT_TRUE(fs::exists(File()));
    Restart();
    EXPECT_EQ(UserSettings::GetInt(S("page"), 0), -3);
    EXPECT_EQ(UserSettings::GetFloat(S("music"), 1.0f), 0.5f);
    EXPECT_EQ(rt::StringToUtf8(UserSettings::GetString(S("name"), nullptr)), "Torvo");
    EXPECT_TRUE(UserSettings::GetBool(S("muted"), false));
    EXPECT_TRUE(UserSettings::HasKey(S("muted")));
}

// Deletions stay in memory until the next save or setter.
TEST_F(UserSettingsTest, DeletionsReachTheFileWithTheNextSave)
{
    const struct
    {
        const char* name;
        void (*after)();
        bool back;
    } cases[] = {
        {"no save: the value comes back", [] {}, true},
        {"Save", [] { EXPECT_TRUE(UserSettings::Save()); }, false},
        {"a later setter", [] { UserSettings::SetInt(S("other"), 1); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        UserSettings::SetBool(S("muted"), true);
        UserSettings::DeleteKey(S("muted"));
        EXPECT_FALSE(UserSettings::HasKey(S("muted")));
        c.after();
        Restart();
        EXPECT_EQ(UserSettings::HasKey(S("muted")), c.back);
        UserSettings::DeleteAll();
        UserSettings::Save();
    }
    // DeleteAll likewise; Load rereads the file.
    UserSettings::SetInt(S("a"), 1);
    UserSettings::DeleteAll();
    EXPECT_FALSE(UserSettings::HasKey(S("a")));
    UserSettings::Load();
    EXPECT_EQ(UserSettings::GetInt(S("a"), 0), 1);
}

// A setter replaces a value of another kind; a read of the old kind then fails with the invalid cast.
TEST_F(UserSettingsTest, AValueOfAnotherKindIsReplacedAndItsOldReadFails)
{
    Restart();
    UserSettings::SetString(S("k"), S("text"));
    UserSettings::SetInt(S("k"), 4);
    EXPECT_EQ(UserSettings::GetInt(S("k"), 0), 4);
    try
    {
        UserSettings::GetString(S("k"), nullptr);
        ADD_FAILURE() << "no raise";
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_EQ(std::string(rt::ClassGetName(e.GetClass())), "InvalidCastException");
    }
}

// The component that wakes opens a fresh store on the file and keeps its object across scene loads;
// settings written before any component woke are on the same file.
TEST_F(UserSettingsTest, TheComponentOpensTheStoreWhenItWakesAndSurvivesSceneLoads)
{
    UserSettings::s_store = nullptr;
    UserSettings::SetInt(S("early"), 9);
    SecureKeyValueStore* early = UserSettings::s_store;
    auto* settings = gametest::Create<UserSettings>();
    settings->Awake();
    EXPECT_NE(UserSettings::s_store, early) << "a fresh store";
    EXPECT_EQ(UserSettings::GetInt(S("early"), 0), 9);
    EXPECT_EQ(rt::StringToUtf8(UserSettings::s_store->get_FilePath()), File().string());
    EXPECT_TRUE(gametest::NativeOf(settings->get_gameObject())->persistent);
}

// A damaged settings file: the store's other copies, else the defaults; the next write replaces it.
TEST_F(UserSettingsTest, ADamagedFileGivesTheDefaultsUntilTheNextWriteReplacesIt)
{
    std::ofstream(File()) << "<settings><int key=\"a\" value=";
    Restart();
    EXPECT_EQ(UserSettings::GetInt(S("a"), -1), -1);
    UserSettings::SetInt(S("b"), 2);
    Restart();
    EXPECT_EQ(UserSettings::GetInt(S("b"), 0), 2);
}
} // namespace
