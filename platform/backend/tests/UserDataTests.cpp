/*
 * Exercises stored user data, the record-merging cloud script and the state file of a GameBackend.
 * As calls are answered only when the client is pumped, several can be queued and then answered by
 * one Pump, in the order they were made. LogIn comes first in each test, since data calls need a
 * current account. The merge cases run from one table, and the last test writes state with one
 * client and reads it back with another.
 */
#include <gtest/gtest.h>

#include "platform/backend/BackendJson.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{
using backend::GameBackend;
using backend::Json;
namespace names = backend::names;

// Passes no callbacks, so a refused login goes unreported here and shows only in the checks that
// follow it.
void LogIn(GameBackend& client, const std::string& customId)
{
    backend::LoginRequest request;
    request.titleId = "T1";
    request.customId = customId;
    client.Login(request, nullptr, nullptr);
    client.Pump();
}

TEST(BackendUserData, TheVersionCountsWritesAndReadsAnswerWhatChangedSince)
{
    GameBackend client;
    LogIn(client, "device-1");
    std::vector<int32_t> versions;
    auto version = [&](int32_t v) { versions.push_back(v); };
    // The version counts calls, not keys: writing a and b together gives 1, and writing c gives 2.
    client.UpdateUserData({{"a", "1"}, {"b", "2"}}, 0, version, nullptr);
    client.UpdateUserData({{"c", "3"}}, 1, version, nullptr);
    client.Pump();
    EXPECT_EQ(versions, (std::vector<int32_t>{1, 2}));

    std::map<std::string, backend::UserDataRecord> read;
    int32_t current = -1;
    auto answer = [&](const std::map<std::string, backend::UserDataRecord>& data, int32_t v)
    {
        read = data;
        current = v;
    };
    // An empty key list asks for all keys, and 1 is the version the caller already has. Only c was
    // written after version 1, so it comes back alone, with the current version 2.
    client.GetUserData({}, 1, answer, nullptr);
    client.Pump();
    EXPECT_EQ(current, 2);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read["c"].value, "3");
    EXPECT_EQ(read["c"].permission, 1);
    // From version 0 both named keys count as changed; b is left out because it was not asked for.
    client.GetUserData({"a", "c"}, 0, answer, nullptr);
    client.Pump();
    EXPECT_EQ(read.size(), 2u);

    // Eleven keys or a permission other than 0 and 1 are refused.
    std::map<std::string, std::string> eleven;
    for (int i = 0; i < 11; ++i)
        eleven["k" + std::to_string(i)] = "v";
    int code = 0;
    client.UpdateUserData(eleven, 0, version, [&](int c, const std::string&) { code = c; });
    client.Pump();
    EXPECT_EQ(code, names::kErrorInvalidParams);
    // Reset so that the error of the eleven-key call cannot satisfy the next check, which is about
    // permission 2.
    code = 0;
    client.UpdateUserData({{"a", "1"}}, 2, version, [&](int c, const std::string&) { code = c; });
    client.Pump();
    EXPECT_EQ(code, names::kErrorInvalidParams);
}

// Builds the script's parameter as JSON text through Json, using the shared key names, so quoting
// is left to Dump.
std::string MergeParameter(const std::string& key, const std::string& diff, const std::string& kind)
{
    Json parameter = Json::MakeObject();
    parameter.Set(names::kMergeParamKey, key);
    parameter.Set(names::kMergeParamDiff, diff);
    parameter.Set(names::kMergeParamKind, kind);
    return parameter.Dump();
}

TEST(BackendUserData, TheRecordMergeScriptTable)
{
    // `code` is 0 for a merged record, 1 when the script wants the whole value and 2 for a
    // difference it cannot read. `merged` is null for 1 and 2, where nothing is written.
    struct Case
    {
        const char* name;
        const char* stored; // null: nothing stored
        const char* diff;
        const char* kind;
        int code;
        const char* merged;
    };
    // Number lists add piece by piece: "3,5,7" with "1,-2,0" gives 3+1, 5-2 and 7+0, so "4,3,7".
    // An empty piece adds nothing, so "3,5" with ",4" gives "3,9". A difference with more pieces
    // than the stored list is not merged, while bit arrays and level bit sets may grow.
    const Case cases[] = {
        {"numbers add by position", "3,5,7", "1,-2,0", names::kKindNumberList, 0, "4,3,7"},
        {"an empty piece keeps its position", "3,5", ",4", names::kKindNumberList, 0, "3,9"},
        {"a shorter difference keeps the rest", "3,5", "1", names::kKindNumberList, 0, "4,5"},
        {"a longer difference asks for the whole value", "3", "1,1", names::kKindNumberList, 1, nullptr},
        {"a damaged difference", "3,5", "1,x", names::kKindNumberList, 2, nullptr},
        {"nothing stored asks for the whole value", nullptr, "1,1", names::kKindNumberList, 1, nullptr},
        {"bit arrays OR the XOR bytes", "AQAAAA==", "AgAAAA==", names::kKindBitArray, 0, "AwAAAA=="},
        {"a longer bit array grows the stored one", "AQ==", "AAI=", names::kKindBitArray, 0, "AQI="},
        {"bad Base64", "AQ==", "A*==", names::kKindBitArray, 2, nullptr},
        {"level bit sets OR per piece", "AQ==,Ag==", "Ag==,AQ==,BA==", names::kKindLevelBitSets, 0, "Aw==,Aw==,BA=="},
    };
    for (const Case& c : cases)
    {
        // A new client per case keeps one case's stored record from being merged into the next.
        GameBackend client;
        LogIn(client, "device-1");
        // A null `stored` leaves the record absent, which is not the same case as a record holding
        // empty text.
        if (c.stored != nullptr)
            client.SeedUserData(client.PlayerId(), "rec", c.stored);
        backend::ScriptResult result;
        client.ExecuteCloudScript(names::kMergeRecordFunction, MergeParameter("rec", c.diff, c.kind),
                                  [&](const backend::ScriptResult& r) { result = r; }, nullptr);
        client.Pump();
        Json answer;
        // ASSERT_TRUE ends the whole test at the first answer that does not parse; the checks
        // after it report a mismatch and go on to the next case.
        ASSERT_TRUE(Json::Parse(result.functionResult, answer)) << c.name;
        EXPECT_EQ(answer.Find(names::kMergeAnswerCode)->AsInt(), c.code) << c.name;
        EXPECT_EQ(answer.Text(names::kMergeAnswerKey), "rec") << c.name;
        // Null is turned into empty text because a std::string must not be compared with a null
        // pointer.
        EXPECT_EQ(answer.Text(names::kMergeAnswerValue), c.merged ? c.merged : "") << c.name;
        const auto& data = client.CurrentAccount()->userData;
        // Checks the account itself and not just the answer: a merge is stored, and codes 1 and 2
        // leave the earlier value in place.
        if (c.merged != nullptr)
            EXPECT_EQ(data.at("rec").value, c.merged) << c.name;
        else if (c.stored != nullptr)
            EXPECT_EQ(data.at("rec").value, c.stored) << c.name;
    }
}

TEST(BackendUserData, UnknownScriptsAndDamagedParametersFail)
{
    GameBackend client;
    LogIn(client, "device-1");
    std::vector<int> codes;
    auto failed = [&](int c, const std::string&) { codes.push_back(c); };
    // The first call names a script that does not exist; the second names a real one but its JSON
    // is cut off. The order of `codes` also shows that answers come in call order.
    client.ExecuteCloudScript("noSuchScript", "", nullptr, failed);
    client.ExecuteCloudScript(names::kMergeRecordFunction, "{\"key\":", nullptr, failed);
    client.Pump();
    EXPECT_EQ(codes, (std::vector<int>{names::kErrorUnknownFunction, names::kErrorInvalidParams}));
}

TEST(BackendUserData, TheStateFileKeepsAccountsTitleDataAndBoards)
{
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("backend-state-" + std::to_string(::getpid()) + ".json")).string();
    {
        GameBackend client;
        client.SetTitleId("T1");
        client.SetTitleData("season", "7");
        // No save is called in this test; the client writes the file itself once this path is set.
        client.SetAutoSaveFile(path);
        LogIn(client, "device-1");
        client.UpdateUserData({{"a", "1,2"}}, 1, nullptr, nullptr);
        client.UpdateStatistics({{"overall", 40, 0}}, nullptr, nullptr);
        client.Pump();
    }
    GameBackend again;
    std::string reason;
    ASSERT_TRUE(again.LoadStateFile(path, &reason)) << reason;
    EXPECT_EQ(again.TitleId(), "T1");
    const GameBackend::Account* account = again.FindAccountByCustomId("device-1");
    ASSERT_NE(account, nullptr);
    // One UpdateUserData call was made before the save, so the version read back is 1.
    EXPECT_EQ(account->dataVersion, 1);
    EXPECT_EQ(account->userData.at("a").value, "1,2");
    EXPECT_EQ(account->userData.at("a").permission, 1);
    EXPECT_EQ(account->statistics.at("overall").value, 40);
    std::vector<backend::LeaderboardEntry> page;
    again.QueryLeaderboard("overall", 0, 10, [&](const auto& entries) { page = entries; }, nullptr);
    again.Pump();
    // Updating the statistic alone put the player on the "overall" board, and that entry came back
    // from the file.
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].playerId, account->playerId);

    // Damaged text leaves the state as it was.
    for (const char* damaged : {"", "{", "[1,2]", "{\"accounts\":[{]}", "nul"})
    {
        // "[1,2]" parses but is refused for not being an object; the other texts fail in the
        // parser. The account check after each shows that a refused load clears nothing.
        EXPECT_FALSE(again.LoadStateText(damaged, &reason)) << damaged;
        EXPECT_NE(again.FindAccountByCustomId("device-1"), nullptr) << damaged;
    }
    std::remove(path.c_str());
}
} // namespace
