#pragma once
// platform/gamekit: a local stand-in of the game centre service. It is absent until installed (as the
// framework would be missing); installed, it has one local player who is signed in or not, the service's
// leaderboards with their scores, and the player's achievements. Every completion runs on the service's
// worker thread, after the asking call has returned; tests make the next completion of an operation fail,
// wait or run twice.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ak
{
class ViewController;
}

namespace gk
{
// Whether the framework is installed (false until a test or the platform installs it).
bool IsInstalled();
void SetInstalled(bool installed);

struct Score
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    int64_t date = 0; // whole seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int64_t rank = 0;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // whole seconds since 1970
    bool showsCompletionBanner = false;
    bool completed() const { return percentComplete >= 100.0; }
};

// An error text; empty for success.
using Error = std::string;

struct LocalPlayerInfo
{
    bool authenticated = false;
    std::string alias;
    std::string playerID;
    bool underage = false;
};

// The local player as the service sees it now.
LocalPlayerInfo LocalPlayer();
// Signs in: the completion answers whether a sign-in view would be shown (never headless) and an error.
void Authenticate(std::function<void(const Error& error)> completion);

// The local player's authenticate handler. The service runs it on the main thread (a turn of the main run
// loop after its worker decided the run), possibly several times: with a sign-in view the game must present
// (the handler runs again when the player is done with it), or with none when the service is done for now;
// the error then tells why a sign-in failed.
using AuthenticateHandler =
    std::function<void(const std::shared_ptr<ak::ViewController>& signInView, const Error& error)>;
// Installs the handler, replacing the one before (the service keeps it after its owner is gone), and starts
// a sign-in: one run follows, with the sign-in view when the player is not signed in and a view is set
// (SetSignInViewForTests), else with none and, when not signed in, an error.
void SetAuthenticateHandler(AuthenticateHandler handler);

// The identity-verification signature of the signed-in player: the public key's URL, the signature and the
// salt bytes and the timestamp (milliseconds since 1970); or an error. The completion runs once.
using IdentityVerificationCompletion =
    std::function<void(const std::string& publicKeyUrl, const std::vector<uint8_t>& signature,
                       const std::vector<uint8_t>& salt, uint64_t timestamp, const Error& error)>;
void GenerateIdentityVerificationSignature(IdentityVerificationCompletion completion);

void ReportScore(const Score& score, std::function<void(const Error&)> completion);
void LoadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion);
void ReportAchievement(const Achievement& achievement, std::function<void(const Error&)> completion);
void ResetAchievements(std::function<void(const Error&)> completion);

enum TimeScope : int32_t
{
    kTimeScopeToday = 0,
    kTimeScopeWeek = 1,
    kTimeScopeAllTime = 2
};

// A leaderboard query and what its last load brought.
struct Leaderboard
{
    std::string identifier;
    int32_t timeScope = kTimeScopeAllTime;
    int32_t playerScope = 0; // 0 global, 1 friends
    int64_t rangeFrom = 1;
    int64_t rangeLength = 25;
    std::vector<std::string> playerIDs; // empty: every player
    // Filled by a load.
    std::string title;
    uint32_t maxRange = 0;
    std::optional<Score> localPlayerScore;
};
// Loads the scores of the query, ranked by value (highest first), inside the range.
void LoadScores(
    const Leaderboard& query,
    std::function<void(const std::vector<Score>&, const Leaderboard& loaded, const Error&)> completion);
// Resolves player identifiers (the newer players call): the known ones, in order.
void LoadPlayers(const std::vector<std::string>& ids,
                 std::function<void(const std::vector<std::string>& found, const Error&)> completion);

// Another player as the service knows them.
struct PlayerProfile
{
    std::string playerID;
    std::string alias;
    bool isFriend = false; // a friend of the local player
};
// The local player's friends, in the service's order; signed in only.
void LoadFriends(std::function<void(const std::vector<PlayerProfile>&, const Error&)> completion);
// The known players among the identifiers, in the order asked.
void LoadPlayerProfiles(const std::vector<std::string>& ids,
                        std::function<void(const std::vector<PlayerProfile>&, const Error&)> completion);

// A player's photo or an achievement's image: width x height RGBA pixels, rows from the top.
struct Photo
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};
enum PhotoSize : int32_t
{
    kPhotoSizeSmall = 0,
    kPhotoSizeNormal = 1
};
// Loads the photo of a player (the local player or another) at the size. A player without a photo ends
// with an error and none.
void LoadPhoto(const std::string& playerID, PhotoSize size,
               std::function<void(const std::optional<Photo>&, const Error&)> completion);

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};
// The game's achievement descriptions; signed in only.
void LoadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion);
// Loads the image of the achievement with the identifier. An achievement without an image ends with an
// error and none.
void LoadAchievementImage(const std::string& identifier,
                          std::function<void(const std::optional<Photo>&, const Error&)> completion);

// Test hooks.
void SetPlayersForTests(const std::vector<PlayerProfile>& players);
void SetAchievementDescriptionsForTests(const std::vector<AchievementDescription>& descriptions);
void SetLocalPlayerForTests(const LocalPlayerInfo& player);
// The photo a player's photo loads give (the same at every size); a player without one fails.
void SetPhotoForTests(const std::string& playerID, const Photo& photo);
// The image an achievement's image loads give; an achievement without one fails.
void SetAchievementImageForTests(const std::string& identifier, const Photo& image);
void SetLeaderboardTitleForTests(const std::string& identifier, const std::string& title);
// The view the sign-in run of SetAuthenticateHandler passes while the player is not signed in (null: none).
void SetSignInViewForTests(std::shared_ptr<ak::ViewController> view);
// Queues one more run of the installed authenticate handler (late or repeated runs, as the service may do);
// like every run it reaches the handler on the main run loop.
void RunAuthenticateHandlerForTests(std::shared_ptr<ak::ViewController> signInView, const Error& error);
// Whether an authenticate handler is installed.
bool HasAuthenticateHandlerForTests();
// The values the next identity-verification signatures carry (else: a fixed key URL, fresh random
// signature and salt bytes, the current time).
struct IdentityVerification
{
    std::string publicKeyUrl;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> salt;
    uint64_t timestamp = 0;
};
void SetIdentityVerificationForTests(const IdentityVerification& values);
// The next completion of the operation ("authenticate" (also the sign-in run of SetAuthenticateHandler),
// "generateIdentityVerificationSignature", "reportScore", "loadAchievements",
// "reportAchievement", "resetAchievements", "loadScores", "loadPlayers", "loadFriends", "loadPlayerProfiles",
// "loadAchievementDescriptions", "loadAchievementImage", "loadPhoto") fails with the error, waits the
// given milliseconds first, or runs twice.
void FailNext(const std::string& operation, const Error& error);
void DelayNext(const std::string& operation, int milliseconds);
void RepeatNext(const std::string& operation);
// Runs the action on the worker just before the next completion of the operation (a test holds the
// service there).
void BeforeNext(const std::string& operation, std::function<void()> action);
// Waits until every queued completion has run.
void WaitForCompletions();
// What the service holds.
std::vector<Score> ScoresForTests(const std::string& leaderboard);
std::vector<Achievement> AchievementsForTests();
// Forgets players, photos, achievement images, scores, achievements and hooks (the worker keeps running).
void ResetForTests();
} // namespace gk
