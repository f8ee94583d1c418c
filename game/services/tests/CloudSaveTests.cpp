// The progress's cloud copy over a scripted storage: what waits for a session, the retry of a write the
// server did not take, the writes that are skipped, and the answers that come after the copy is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/services/CloudSave.h"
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

// Saves before the session opens wait for it; the session reads the cloud's copy, then sends the save.
TEST(CloudSave, ASaveWaitsForTheSessionThenGoesUp)
{
    Fixture f;
    f.save->ProgressSaved();
    f.save->Update(60.0f);
    EXPECT_TRUE(f.storage.writes.empty());
    f.save->SessionOpened();
    ASSERT_EQ(1u, f.storage.reads.size());
    EXPECT_EQ("progress", f.storage.reads[0].key);
    ASSERT_EQ(1u, f.storage.writes.size());
    EXPECT_EQ("progress", f.storage.writes[0].key);
    EXPECT_EQ(services_sdk::CloudSave::Encode("level 1"), f.storage.writes[0].value);
    // A conflict keeps this device's progress.
    EXPECT_EQ("mine", f.storage.writes[0].onConflict("progress", "mine", "theirs"));
    f.storage.reads[0].onFailed("progress", 1);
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
    EXPECT_EQ("cloud save read: " +
                  services_sdk::CloudSave::Described(services_sdk::CloudSave::Encode("level 1")),
              f.log.back());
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
} // namespace cloud_save_tests
