#pragma once
// The engine's game centre layer over platform/gamekit: sign-in, scores, achievements and leaderboards.
// The service completes on its worker thread; every result reaches the script side on the main thread:
// results that carry data on the next run-loop turn (or at once when asked on the main thread), completion
// signals through GameCenterCallbackQueue, one per frame at the end of the player loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A score as the script side's score record holds it.
struct GcScoreRecord
{
    std::string leaderboardID;
    int32_t valueLow = 0;
    int32_t valueHigh = 0;
    int32_t date = 0; // whole seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

struct GcAchievementRecord
{
    std::string identifier;
    double percentCompleted = 0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0;
};

// A player as the script side's profile record holds them.
struct GcProfileRecord
{
    std::string displayName;
    std::string playerID;
    int32_t friendFlag = 0; // 1: a friend
};

struct GcDescriptionRecord
{
    std::string identifier;
    std::string caption;
    std::string achievedText;
    std::string lockedText;
    int32_t hidden = 0;
    int32_t points = 0;
};

// A player's photo or an achievement's image as the service gave it: width x height RGBA pixels, rows from
// the top.
struct GcPhotoRecord
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    bool Valid() const
    {
        return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
    }
};

namespace TorvoEngine
{
struct Texture2D;
}

// Completion signals: {static method of GameCenterPlatform, argument}; -1000 is a call without argument.
class GameCenterCallbackQueue
{
public:
    static constexpr int32_t kNoArgument = -1000;
    static void Push(const char* method, int32_t argument = kNoArgument);
    // An entry that runs the action in its frame instead of a static method.
    static void PushAction(std::function<void()> action);
    // Takes the front entry under the lock and calls it outside, so that a callback may queue another
    // (which runs in a later frame). Answers whether an entry ran.
    static bool RunOne();
    static size_t Count();
    static void ClearForTests();
};
// The player loop's end-of-frame step.
void GameCenterRunOneCallback();

class NativeLeaderboard;

// Where results go: the script side's GameCenterPlatform and GcLeaderboard, or a test's recorder.
// Called on the main thread only.
class GameCenterDelivery
{
public:
    virtual ~GameCenterDelivery() = default;
    // A static method of GameCenterPlatform with an int (kNoArgument: none).
    virtual void Call(const char* method, int32_t argument) = 0;
    virtual void Scores(const char* method, const std::vector<GcScoreRecord>& scores) = 0;
    virtual void Achievements(const char* method, const std::vector<GcAchievementRecord>& achievements) = 0;
    // A loaded leaderboard's instance methods SetScores, SetLocalScore, SetMaxRange and SetTitle.
    virtual void LeaderboardLoaded(void* owner, const std::vector<GcScoreRecord>& scores,
                                   const GcScoreRecord* localScore, uint32_t maxRange,
                                   const std::string& title) = 0;
    // A list of players: `clear` (ClearFriends or ClearUsers) with the count, then `set` (SetFriends or
    // SetUser) for each index with a placeholder image.
    virtual void Profiles(const char* clear, const char* set, const std::vector<GcProfileRecord>& profiles)
    {
        (void)set;
        Call(clear, static_cast<int32_t>(profiles.size()));
    }
    // A player's photo for index i of the last list: `method` (SetFriendImage or SetUserImage) with the
    // image made from it, or with the placeholder when the photo failed (null).
    virtual void ProfileImage(const char* method, const GcPhotoRecord* photo, int32_t index)
    {
        (void)method;
        (void)photo;
        (void)index;
    }
    // The signed-in local player's photo (null: it failed), cached as the user image.
    virtual void LocalPlayerImage(const GcPhotoRecord* photo) { (void)photo; }
    // ClearAchievementDescriptions with the count, then SetAchievementDescription for each index (without
    // an image).
    virtual void Descriptions(const std::vector<GcDescriptionRecord>& descriptions)
    {
        Call("ClearAchievementDescriptions", static_cast<int32_t>(descriptions.size()));
    }
    // An achievement's image for index i of the last descriptions: SetAchievementDescriptionImage with the
    // image made from it (a failed image is not delivered).
    virtual void DescriptionImage(const GcPhotoRecord& image, int32_t index)
    {
        (void)image;
        (void)index;
    }
    // The end of one leaderboard load (after LeaderboardLoaded when it succeeded), for that load's
    // owner only; by default the static LeaderboardCallbackWrapper.
    virtual void LeaderboardCompleted(void* owner, bool loaded)
    {
        (void)owner;
        Call("LeaderboardCallbackWrapper", loaded ? 1 : 0);
    }
};
// Null restores the script side's delivery.
void SetGameCenterDelivery(std::shared_ptr<GameCenterDelivery> delivery);

namespace GameCenter
{
void Authenticate();
bool IsAuthenticated();
std::string UserName();
std::string UserID();
bool IsUnderage();
// Signed in with an image cached: that image; otherwise a new blank image, which becomes the cached one.
TorvoEngine::Texture2D* UserImage();
void LoadAchievements();
// The local player's friends: the list on the next run-loop turn, then each friend's photo as it arrives,
// then, once every photo of the list has arrived, TriggerFriendsCallbackWrapper through the queue (at once
// with 0 when nobody is signed in).
void LoadFriends();
// The players with these identifiers and their photos alike, then TriggerUsersCallbackWrapper.
void LoadUsers(const std::vector<std::string>& ids);
// The achievement descriptions on the next run-loop turn, then each one's image as it arrives (a failed
// image leaves its description without one), then, once every image of the list has arrived,
// TriggerAchievementDescriptionCallback through the queue. A failed load queues ClearAchievementDescriptions
// with 0 and the trigger. Only the latest load reaches the script side: a load asked for before an earlier
// one has ended supersedes it, and the earlier one's descriptions, images and trigger are dropped.
void LoadAchievementDescriptions();
void ReportProgress(const std::string& identifier, double progress);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool value);
void ReportScore(int64_t value, const std::string& leaderboardID);
// One category, time scope all time, range (1, 1); the scores reach ScoreLoaderCallbackWrapper.
void LoadScores(const std::string& category);
// The game centre screen on the application's root controller, opened on the achievements or the
// leaderboards; the player's focus goes away until it is done.
void ShowAchievementsUI();
void ShowLeaderboardUI();
// Clears the achievement cache and the cached user image (tests).
void ResetForTests();
} // namespace GameCenter

// The record behind a script GcLeaderboard.
class NativeLeaderboard
{
public:
    explicit NativeLeaderboard(void* owner);
    // A leaderboard for these players: when the service resolves them later, the configuration and load
    // asked for meanwhile apply to the leaderboard that arrives.
    NativeLeaderboard(void* owner, const std::vector<std::string>& playerIDs);
    ~NativeLeaderboard();
    void Load(const std::string& identifier, int32_t timeScope, int32_t playerScope, int64_t from,
              int64_t count);
    bool Loading() const;

    // Shared with the loads in flight.
    struct State;

private:
    std::shared_ptr<State> m_State;
};
