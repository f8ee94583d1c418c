// The progress's cloud copy over a scripted storage: what waits for a session, the retry of a write the
// server did not take, the writes that are skipped, and the answers that come after the copy is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/SecureKeyValueStore.h"
#include "game/services/CloudProgressMerge.h"
#include "game/services/CloudSave.h"
#include "platform/runtime/ClassBuilder.h"
#include "game/services/CloudStorage.h"

namespace cloud_save_tests
{
// Keeps every call; the test answers them.
class ScriptedStorage final : public game::Storage
{
public:
    struct Write
    {
        std::string key, value;
        Saved onSaved;
        Failed onFailed;
        Conflict onConflict;
    };
    struct Read
    {
        std::string key;
        Loaded onLoaded;
        Failed onFailed;
    };
    void set(const std::string& key, const std::string& value, Saved onSaved, Failed onFailed,
             Conflict onConflict) override
    {
        writes.push_back({key, value, std::move(onSaved), std::move(onFailed), std::move(onConflict)});
    }
    void get(const std::string& key, Loaded onLoaded, Failed onFailed) override
    {
        reads.push_back({key, std::move(onLoaded), std::move(onFailed)});
    }
    std::vector<Write> writes;
    std::vector<Read> reads;
};

struct Fixture
{
    ScriptedStorage storage;
    std::string progress = "level 1";
    std::vector<std::string> log;
    std::unique_ptr<services_sdk::CloudSave> save = std::make_unique<services_sdk::CloudSave>(
        storage, [this] { return progress; }, [this](const std::string& line) { log.push_back(line); });
};

TEST(CloudSave, EncodesTheFileAsBase64)
{
    struct Case
    {
        std::string bytes, text;
    };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{std::string("\0\xff\x7f", 3), "AP9/"}})
        EXPECT_EQ(c.text, services_sdk::CloudSave::Encode(c.bytes)) << c.text;
}

// Saves before the session opens wait for it; the session reads the cloud's copy, and only its answer
// lets the save go up.
TEST(CloudSave, ASaveWaitsForTheSessionThenGoesUp)
{
    Fixture f;
    f.save->ProgressSaved();
    f.save->Update(60.0f);
    EXPECT_TRUE(f.storage.writes.empty());
    f.save->SessionOpened();
    ASSERT_EQ(1u, f.storage.reads.size());
    EXPECT_EQ("progress", f.storage.reads[0].key);
    f.save->ProgressSaved();
    EXPECT_TRUE(f.storage.writes.empty());
    f.storage.reads[0].onFailed("progress", 1);
    ASSERT_EQ(1u, f.storage.writes.size());
    EXPECT_EQ("progress", f.storage.writes[0].key);
    EXPECT_EQ(services_sdk::CloudSave::Encode("level 1"), f.storage.writes[0].value);
    f.storage.writes[0].onSaved("progress");
    ASSERT_EQ(1u, f.log.size());
    EXPECT_EQ("cloud save stored: " + services_sdk::CloudSave::Described(f.storage.writes[0].value),
              f.log[0]);
}

// A write the server did not take is tried again after the retry time, not before, and the first write
// that goes through after it is told; a save made meanwhile goes with it rather than beside it.
TEST(CloudSave, AFailedWriteIsSentAgainAfterTheRetryTime)
{
    Fixture f;
    f.save->SessionOpened();
    f.storage.reads[0].onFailed("progress", 1);
    f.save->ProgressSaved();
    ASSERT_EQ(1u, f.storage.writes.size());
    f.storage.writes[0].onFailed("progress", 3);
    EXPECT_EQ("cloud save not stored (error 3): trying again in 10 s", f.log.back());
    f.progress = "level 2";
    f.save->ProgressSaved();
    f.save->Update(services_sdk::CloudSave::kRetrySeconds - 1.0f);
    EXPECT_EQ(1u, f.storage.writes.size());
    f.save->Update(1.5f);
    ASSERT_EQ(2u, f.storage.writes.size());
    EXPECT_EQ(services_sdk::CloudSave::Encode("level 2"), f.storage.writes[1].value);
    f.storage.writes[1].onSaved("progress");
    EXPECT_EQ("cloud save stored: " + services_sdk::CloudSave::Described(f.storage.writes[1].value),
              f.log.back());
}

// One write at a time: a save while one is on its way goes up when it is answered; a progress the cloud
// holds already is not sent again, and later writes are counted, not told.
TEST(CloudSave, OneWriteAtATimeAndNoneOfTheSameProgress)
{
    Fixture f;
    f.save->SessionOpened();
    f.storage.reads[0].onFailed("progress", 1);
    f.save->ProgressSaved();
    f.progress = "level 2";
    f.save->ProgressSaved();
    ASSERT_EQ(1u, f.storage.writes.size());
    f.storage.writes[0].onSaved("progress");
    ASSERT_EQ(2u, f.storage.writes.size());
    EXPECT_EQ(services_sdk::CloudSave::Encode("level 2"), f.storage.writes[1].value);
    f.storage.writes[1].onSaved("progress");
    f.save->ProgressSaved();
    EXPECT_EQ(2u, f.storage.writes.size());
    EXPECT_EQ(1u, f.log.size());
    f.save.reset();
    EXPECT_EQ("cloud save at the end: 2 written, the last " +
                  services_sdk::CloudSave::Described(services_sdk::CloudSave::Encode("level 2")),
              f.log.back());
}

// The cloud's copy read back is told and counts as stored; answers after the copy is gone do nothing.
TEST(CloudSave, TheCopyReadBackAndLateAnswers)
{
    Fixture f;
    f.save->SessionOpened();
    f.storage.reads[0].onLoaded("progress", services_sdk::CloudSave::Encode("level 1"));
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ("cloud save read: " +
                  services_sdk::CloudSave::Described(services_sdk::CloudSave::Encode("level 1")),
              f.log[0]);
    f.save->ProgressSaved();
    EXPECT_TRUE(f.storage.writes.empty());
    f.progress = "level 3";
    f.save->ProgressSaved();
    ASSERT_EQ(1u, f.storage.writes.size());
    const size_t lines = f.log.size();
    f.save.reset();
    f.storage.writes[0].onSaved("progress");
    f.storage.writes[0].onFailed("progress", 3);
    EXPECT_EQ(lines, f.log.size());
}

TEST(CloudSave, DecodesWhatItEncodesAndRefusesOtherTexts)
{
    for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("foob"), std::string("\0\xff\x7f\x80", 4)})
    {
        std::string back;
        ASSERT_TRUE(services_sdk::CloudSave::Decode(services_sdk::CloudSave::Encode(bytes), back));
        EXPECT_EQ(bytes, back);
    }
    for (const char* text : {"Zg=", "Zg==Zg==", "Z===", "Zm9v\n", "Zm*v", "=Zm9"})
    {
        std::string back;
        EXPECT_FALSE(services_sdk::CloudSave::Decode(text, back)) << text;
    }
}

// A progress that merges by a rule the test sets, and counts what it was asked.
class FakeProgress final : public services_sdk::CloudSave::Progress
{
public:
    std::string file = "mine";
    std::string base;
    std::vector<std::pair<std::string, std::string>> merges; // (cloud, base)
    bool refuse = false;
    std::string Read() override { return file; }
    bool Merge(const std::string& cloud, const std::string& agreed, std::string& outcome) override
    {
        merges.emplace_back(cloud, agreed);
        if (refuse)
        {
            outcome = "XmlException: no root";
            return false;
        }
        file = file + "+" + cloud;
        outcome = "1 from the cloud";
        return true;
    }
    std::string ReadBase() override { return base; }
    void WriteBase(const std::string& value) override { base = value; }
};

struct MergingFixture
{
    ScriptedStorage storage;
    FakeProgress* progress = new FakeProgress();
    std::vector<std::string> log;
    std::unique_ptr<services_sdk::CloudSave> save = std::make_unique<services_sdk::CloudSave>(
        storage, std::unique_ptr<services_sdk::CloudSave::Progress>(progress),
        [this](const std::string& line) { log.push_back(line); });
    bool Logged(const std::string& start) const
    {
        for (const std::string& line : log)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

// The session's cloud copy is merged into this device's progress before anything goes up; the merge then
// goes up and becomes the base the next merge starts from.
TEST(CloudSave, TheCloudCopyIsMergedBeforeTheProgressGoesUp)
{
    MergingFixture f;
    f.progress->base = "old";
    f.save->ProgressSaved();
    f.save->SessionOpened();
    EXPECT_TRUE(f.storage.writes.empty());
    f.storage.reads[0].onLoaded("progress", services_sdk::CloudSave::Encode("theirs"));
    ASSERT_EQ(1u, f.progress->merges.size());
    EXPECT_EQ("theirs", f.progress->merges[0].first);
    EXPECT_EQ("old", f.progress->merges[0].second);
    EXPECT_TRUE(f.Logged("cloud save applied: 1 from the cloud"));
    EXPECT_EQ("theirs", f.progress->base);
    ASSERT_EQ(1u, f.storage.writes.size());
    EXPECT_EQ(services_sdk::CloudSave::Encode("mine+theirs"), f.storage.writes[0].value);
    f.storage.writes[0].onSaved("progress");
    EXPECT_EQ("mine+theirs", f.progress->base);
}

// The copy this device agreed on last brings nothing; when it holds this device's progress, nothing
// goes up either.
TEST(CloudSave, TheAgreedCopyIsNotMergedAgain)
{
    MergingFixture f;
    f.progress->base = "mine";
    f.save->SessionOpened();
    f.storage.reads[0].onLoaded("progress", services_sdk::CloudSave::Encode("mine"));
    EXPECT_TRUE(f.progress->merges.empty());
    EXPECT_TRUE(f.storage.writes.empty());
}

// A copy that is not Base64, or whose bytes are no progress file of this player, is refused with a line
// and changes nothing here; this device's progress replaces it in the cloud.
TEST(CloudSave, ADamagedCloudCopyIsRefusedAndReplaced)
{
    struct Case
    {
        std::string value;
        bool refuseFile;
        std::string line;
    };
    for (const Case& c : {Case{"not base64!", false, "cloud save refused: damaged (not a Base64 text)"},
                          Case{"", false, "cloud save refused: damaged (not a Base64 text)"},
                          Case{services_sdk::CloudSave::Encode("garbage"), true,
                               "cloud save refused: damaged (XmlException: no root)"}})
    {
        MergingFixture f;
        f.progress->refuse = c.refuseFile;
        f.progress->base = "agreed";
        f.save->SessionOpened();
        f.storage.reads[0].onLoaded("progress", c.value);
        EXPECT_TRUE(f.Logged(c.line)) << c.line;
        EXPECT_EQ("mine", f.progress->file);
        EXPECT_EQ("agreed", f.progress->base);
        ASSERT_EQ(1u, f.storage.writes.size()) << c.line;
        EXPECT_EQ(services_sdk::CloudSave::Encode("mine"), f.storage.writes[0].value);
    }
}

// A write refused as a conflict merges the copy another write left in the cloud and sends the merge; a
// damaged copy met there is replaced by this device's progress.
TEST(CloudSave, AConflictMergesTheNewerCopy)
{
    MergingFixture f;
    f.save->SessionOpened();
    f.storage.reads[0].onFailed("progress", 3);
    f.save->ProgressSaved();
    ASSERT_EQ(1u, f.storage.writes.size());
    const std::string local = f.storage.writes[0].value;
    const std::string written =
        f.storage.writes[0].onConflict("progress", local, services_sdk::CloudSave::Encode("other"));
    EXPECT_EQ(services_sdk::CloudSave::Encode("mine+other"), written);
    f.storage.writes[0].onSaved("progress");
    EXPECT_EQ("mine+other", f.progress->base);
    f.save->ProgressSaved();
    EXPECT_EQ(1u, f.storage.writes.size()) << "the merge the cloud holds is not sent again";
    EXPECT_EQ(local, f.storage.writes[0].onConflict("progress", local, "@@@@"));
}

// A session that opens while the one before is still reading (a login as another player) reads again
// once that answer is in; the first answer, the other player's, is not merged.
TEST(CloudSave, ASessionOpenedDuringTheReadReadsAgain)
{
    MergingFixture f;
    f.save->SessionOpened();
    f.save->SessionOpened();
    ASSERT_EQ(1u, f.storage.reads.size());
    f.storage.reads[0].onLoaded("progress", services_sdk::CloudSave::Encode("the first player's"));
    EXPECT_TRUE(f.progress->merges.empty());
    EXPECT_TRUE(f.storage.writes.empty());
    ASSERT_EQ(2u, f.storage.reads.size());
    f.storage.reads[1].onLoaded("progress", services_sdk::CloudSave::Encode("theirs"));
    ASSERT_EQ(1u, f.progress->merges.size());
    EXPECT_EQ("theirs", f.progress->merges[0].first);
    ASSERT_EQ(1u, f.storage.writes.size());
    EXPECT_EQ(services_sdk::CloudSave::Encode("mine+theirs"), f.storage.writes[0].value);
}

namespace
{
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

SecureKeyValueStore* Store()
{
    return rt::NewObject<SecureKeyValueStore>(nullptr, true, S("pass phrase"));
}
} // namespace

// The entry-by-entry merge against the base: one side's change wins, both sides' changes keep the
// progress of both (larger number, true over false, this device's text and decimal), and nothing the
// cloud lacks is removed. Every cloud copy goes through the file's bytes, as it travels.
TEST(CloudProgressMerge, TakesTheCloudsChangesAndKeepsThisDevices)
{
    SecureKeyValueStore* local = Store();
    SecureKeyValueStore* cloud = Store();
    SecureKeyValueStore* base = Store();
    // key: base, local, cloud, result (ints unless named otherwise)
    struct Int
    {
        const char* key;
        int base, local, cloud, result;
    };
    const Int ints[] = {
        {"onlyCloudChanged", 1, 1, 5, 5}, {"onlyLocalChanged", 1, 7, 1, 7}, {"bothRaised", 1, 4, 9, 9},
        {"bothSpent", 100, 80, 60, 80},   {"same", 3, 3, 3, 3},
    };
    for (const Int& i : ints)
    {
        base->SetInt(S(i.key), i.base);
        local->SetInt(S(i.key), i.local);
        cloud->SetInt(S(i.key), i.cloud);
    }
    cloud->SetInt(S("newInCloud"), 2);
    local->SetInt(S("onlyHere"), 4);
    base->SetBool(S("flag"), false);
    local->SetBool(S("flag"), true);
    cloud->SetBool(S("flag"), false);
    local->SetBool(S("cloudFlag"), false);
    cloud->SetBool(S("cloudFlag"), true);
    local->SetString(S("name"), S("here"));
    cloud->SetString(S("name"), S("there"));
    local->SetFloat(S("best"), 12.5f);
    cloud->SetFloat(S("best"), 11.0f);
    SecureKeyValueStore* cloudCopy = local->ParsedCopy(cloud->BuildFileContent());
    SecureKeyValueStore* baseCopy = local->ParsedCopy(base->BuildFileContent());
    const services_sdk::ProgressMerge merge = services_sdk::MergeProgress(local, cloudCopy, baseCopy);
    for (const Int& i : ints)
        EXPECT_EQ(i.result, local->GetInt(S(i.key), -1)) << i.key;
    EXPECT_EQ(2, local->GetInt(S("newInCloud"), -1));
    EXPECT_EQ(4, local->GetInt(S("onlyHere"), -1));
    EXPECT_TRUE(local->GetBool(S("flag"), false));
    EXPECT_TRUE(local->GetBool(S("cloudFlag"), false));
    EXPECT_EQ("here", rt::StringToUtf8(local->GetString(S("name"), nullptr)));
    EXPECT_EQ(12.5f, local->GetFloat(S("best"), 0));
    EXPECT_EQ(2, merge.taken);  // onlyCloudChanged, newInCloud
    EXPECT_EQ(2, merge.merged); // bothRaised, cloudFlag
    EXPECT_TRUE(merge.Changed());
    // Without a base every difference is merged; the same copy merged again changes nothing.
    const services_sdk::ProgressMerge again = services_sdk::MergeProgress(local, cloudCopy, nullptr);
    EXPECT_FALSE(again.Changed());
}

// A cloud copy of another pass phrase, or bytes that are no store file, do not read; the store read from
// them is not made, and the live store stays as it was.
TEST(CloudProgressMerge, ACopyThatDoesNotReadRaises)
{
    SecureKeyValueStore* local = Store();
    local->SetInt(S("coins"), 5);
    SecureKeyValueStore* stranger = rt::NewObject<SecureKeyValueStore>(nullptr, true, S("another phrase"));
    stranger->SetInt(S("coins"), 500);
    auto* garbage = rt::NewArray<uint8_t>(40);
    for (rt::Array<uint8_t>* bytes : {stranger->BuildFileContent(), garbage, rt::NewArray<uint8_t>(0)})
    {
        EXPECT_THROW(local->ParsedCopy(bytes), rt::ManagedException);
        EXPECT_EQ(5, local->GetInt(S("coins"), -1));
    }
}
} // namespace cloud_save_tests
