#pragma once
// The names the game and the game-backend client share: the client's calls (hooks and the call log use
// them), the backend scripts with their parameter and answer members, the value kinds of a difference
// report, and the error codes the client answers with. Both sides read them from here only.
namespace backend::names
{
// Calls.
inline constexpr char kLoginWithCustomId[] = "LoginWithCustomId";
inline constexpr char kLoginWithSocialToken[] = "LoginWithSocialToken";
inline constexpr char kLinkSocialAccount[] = "LinkSocialAccount";
inline constexpr char kUpdateDisplayName[] = "UpdateDisplayName";
inline constexpr char kUpdateUserData[] = "UpdateUserData";
inline constexpr char kGetUserData[] = "GetUserData";
inline constexpr char kExecuteCloudScript[] = "ExecuteCloudScript";
inline constexpr char kUpdateStatistics[] = "UpdatePlayerStatistics";
inline constexpr char kGetStatistics[] = "GetPlayerStatistics";
inline constexpr char kGetLeaderboard[] = "GetLeaderboard";
inline constexpr char kGetLeaderboardAroundPlayer[] = "GetLeaderboardAroundPlayer";
inline constexpr char kGetPlayerData[] = "GetPlayerData";
inline constexpr char kGetTitleData[] = "GetTitleData";

// The record-merge script: parameters {key, diff, kind}; answer {key, value, code}. Code 0 with a key and
// a value is the merged value; code 1 asks for the whole value (nothing stored yet, or the stored value's
// shape does not take the difference); code 2 names a difference that does not decode.
inline constexpr char kMergeRecordFunction[] = "mergeRecord";
inline constexpr char kMergeParamKey[] = "key";
inline constexpr char kMergeParamDiff[] = "diff";
inline constexpr char kMergeParamKind[] = "kind";
inline constexpr char kMergeAnswerKey[] = "key";
inline constexpr char kMergeAnswerValue[] = "value";
inline constexpr char kMergeAnswerCode[] = "code";
inline constexpr int kMergeOk = 0;
inline constexpr int kMergeSendWhole = 1;
inline constexpr int kMergeBadDiff = 2;

// The value kinds a difference report names.
inline constexpr char kKindNumberList[] = "NumberList";
inline constexpr char kKindBitArray[] = "BitArray";
inline constexpr char kKindLevelBitSets[] = "LevelBitSets";

// The cake race's two scripts: the numbers script takes {first, second, third} (three ints) and
// answers {race: {value}}; the state script takes nothing and answers {first, second}. Their answers
// come from the title data's texts under "script.<function>" (a JSON object), or an empty object.
inline constexpr char kRaceNumbersFunction[] = "raceNumbers";
inline constexpr char kRaceStateFunction[] = "raceState";
inline constexpr char kNumbersAnswerRace[] = "race";
inline constexpr char kNumbersAnswerValue[] = "value";
inline constexpr char kStateAnswerFirst[] = "first";
inline constexpr char kStateAnswerSecond[] = "second";
inline constexpr char kScriptAnswerPrefix[] = "script.";

// Error codes.
inline constexpr int kErrorInvalidParams = 1000;
inline constexpr int kErrorAccountNotFound = 1001;
inline constexpr int kErrorInvalidTitle = 1002;
inline constexpr int kErrorInvalidSocialToken = 1003;
inline constexpr int kErrorInvalidDisplayName = 1004;
inline constexpr int kErrorUnknownPlayer = 1005;
// The session is gone (expired or replaced): the game logs in again.
inline constexpr int kErrorSessionExpired = 1011;
// The call needs a logged-in player and none is.
inline constexpr int kErrorNotLoggedIn = 1012;
inline constexpr int kErrorLinkedToAnotherAccount = 1013;
inline constexpr int kErrorUnknownFunction = 1020;
} // namespace backend::names
