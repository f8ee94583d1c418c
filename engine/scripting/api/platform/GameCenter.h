// The social service of scripts: TorvoEngine.SocialFacade forwards to one backend, on this platform
// TorvoEngine.SocialPlatforms.GameCenter.GameCenterPlatform over the native game centre layer. The native
// side answers by calling static methods of GameCenterPlatform (and the Set methods of a GcLeaderboard) by
// name; they turn native records into script objects and call the callbacks stored before the native call.
#pragma once

#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Time.h"

namespace TorvoEngine
{
// A forward declaration is enough because this header handles textures only through pointers; code
// that reaches into one needs the full definition.
struct Texture2D;
}

namespace TorvoEngine::SocialPlatforms
{
// The callback types below mention these classes before they are defined, which works because
// their arrays hold pointers to them.
struct SocialUserProfile;
struct SocialAchievement;
struct SocialAchievementDescription;
struct SocialScore;

// The callbacks of the social operations.
struct BoolCallback : rt::TypedDelegate<void(bool)>
{
};
struct AchievementDescriptionsCallback : rt::TypedDelegate<void(rt::Array<SocialAchievementDescription*>*)>
{
};
struct AchievementsCallback : rt::TypedDelegate<void(rt::Array<SocialAchievement*>*)>
{
};
struct ScoresCallback : rt::TypedDelegate<void(rt::Array<SocialScore*>*)>
{
};
struct UserProfilesCallback : rt::TypedDelegate<void(rt::Array<SocialUserProfile*>*)>
{
};

// 0 all players, 1 friends only; 0 today, 1 this week, 2 all time (passed to the service unchanged).
enum class UserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1
};
enum class TimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2
};

// The part of a leaderboard to fetch, given as a start and a length rather than as two ends.
struct ScoreRange
{
    int32_t start;
    int32_t count;
    // The second argument is a count, not a last position: Make(11, 10) stores start 11 and count
    // 10. Neither number is checked, so zero and negative values are kept as given.
    static ScoreRange Make(int32_t fromValue, int32_t valueCount)
    {
        return ScoreRange{fromValue, valueCount};
    }
};
// Two 4-byte integers with no padding give 8 bytes. A field added to the struct stops the build
// here instead of silently changing its layout.
static_assert(sizeof(ScoreRange) == 8);

// A player as scripts see it. GcUserProfileData::ToUserProfile produces one from a native record,
// and the friend and user caches of GameCenterPlatform hold them.
struct SocialUserProfile : rt::Object
{
    rt::String* userName;
    rt::String* userId;
    bool isFriend;
    int32_t presence;
    // Can be replaced after the profile exists: SetFriendImage and SetUserImage deliver a texture
    // separately from the profile's other data.
    Texture2D* image;

    // The default names, not a friend, presence 3 and a new 32 by 32 texture.
    void Ctor();
    void Ctor(rt::String* name, rt::String* id, bool friendFlag, int32_t state, Texture2D* picture);
    rt::String* ToString();
};

// The signed-in player. Name, id and picture come from the inherited profile fields; this type
// adds the friend list and the sign-in state.
struct SocialLocalUser : SocialUserProfile
{
    rt::Array<SocialUserProfile*>* friends;
    // Separate from the native answer of Internal_Authenticated, so it is a stored copy of the
    // sign-in state and not a live query.
    bool authenticated;
    bool underage;

    void Ctor();
    // Signs in through the active backend.
    void Authenticate(BoolCallback* callback);
    void LoadFriends(BoolCallback* callback);
};

// The player's progress on one achievement. Its title, texts and points are kept apart, in
// SocialAchievementDescription, and the two are matched through id.
struct SocialAchievement : rt::Object
{
    // Stored next to percentCompleted and not computed from it; the native record likewise carries
    // the two as separate values.
    bool completed;
    bool hidden;
    rt::DateTime lastReportedDate;
    rt::String* id;
    double percentCompleted;

    void Ctor(rt::String* achievementID, double percent, bool done, bool isHidden, rt::DateTime date);
    void Ctor(rt::String* achievementID, double percent);
    void Ctor();
    rt::String* ToString();
};

// The fixed side of an achievement: what it is called, how it looks and what it is worth, with no
// progress of a player in it.
struct SocialAchievementDescription : rt::Object
{
    rt::String* title;
    Texture2D* image;
    // Two texts are kept, one for each state, so a script can choose between them by the completed
    // flag of the matching SocialAchievement.
    rt::String* achievedDescription;
    rt::String* unachievedDescription;
    bool hidden;
    int32_t points;
    rt::String* id;

    void Ctor(rt::String* identifier, rt::String* caption, Texture2D* picture, rt::String* achieved,
              rt::String* unachieved, bool isHidden, int32_t pointValue);
    rt::String* ToString();
};

// One entry of a board. The number itself is in value, while formattedValue is the text for
// display and can be absent.
struct SocialScore : rt::Object
{
    rt::DateTime date;
    rt::String* formattedValue;
    rt::String* userId;
    int32_t rank;
    rt::String* leaderboardId;
    // 64 bits wide, so the native record has to deliver it in two 32-bit halves, m_ValueLow and
    // m_ValueHigh.
    int64_t value;

    // Now (local time), no formatted text, the default user, rank -1.
    void Ctor(rt::String* board, int64_t scoreValue);
    void Ctor(rt::String* board, int64_t scoreValue, rt::String* user, rt::DateTime when,
              rt::String* formatted, int32_t scoreRank);
    void ReportScore(BoolCallback* callback);
    rt::String* ToString();
};

// Both a query and its result: id, range, the scopes and userIds say what to load, and scores,
// localUserScore, maxRange and title receive what came back.
struct SocialLeaderboard : rt::Object
{
    bool loading;
    SocialScore* localUserScore;
    uint32_t maxRange;
    rt::Array<SocialScore*>* scores;
    rt::String* title;
    rt::Array<rt::String*>* userIds;
    rt::String* id;
    // Held as a plain integer, not as UserScope, so a value outside the enum can be stored; 1
    // corresponds to UserScope::FriendsOnly. The same goes for timeScope and TimeScope.
    int32_t userScope;
    ScoreRange range;
    int32_t timeScope;

    void Ctor();
    // Keeps the caller's array itself and makes no copy, so later changes to its elements show up
    // in the filter. Passing null removes an earlier filter.
    void SetUserFilter(rt::Array<rt::String*>* ids) { userIds = ids; }
    void LoadScores(BoolCallback* callback);
    bool get_loading();
    rt::String* ToString();
};

// The backend the facade calls.
struct ISocialBackend : rt::Object
{
    // These slots start out null and belong to the type, not to an object, so all backends share
    // one set. LoadScores has two overloads and therefore needs two slots, s_LoadLeaderboardScores
    // and s_LoadScores.
    static inline rt::Method* s_GetLocalUser = nullptr;
    static inline rt::Method* s_ReportProgress = nullptr;
    static inline rt::Method* s_LoadAchievementDescriptions = nullptr;
    static inline rt::Method* s_LoadAchievements = nullptr;
    static inline rt::Method* s_ReportScore = nullptr;
    static inline rt::Method* s_CreateLeaderboard = nullptr;
    static inline rt::Method* s_ShowAchievementsUI = nullptr;
    static inline rt::Method* s_ShowLeaderboardUI = nullptr;
    static inline rt::Method* s_Authenticate = nullptr;
    static inline rt::Method* s_ShowSpecificLeaderboardUI = nullptr;
    static inline rt::Method* s_LoadLeaderboardScores = nullptr;
    static inline rt::Method* s_LoadFriends = nullptr;
    static inline rt::Method* s_LoadScores = nullptr;
    static inline rt::Method* s_LoadUsers = nullptr;
    static inline rt::Method* s_CreateAchievement = nullptr;
    static inline rt::Method* s_GetLoading = nullptr;

    // The operations are declared without virtual, and GameCenterPlatform declares its own under
    // mostly the same names. A call through an ISocialBackend pointer therefore binds to the
    // functions here, and C++ alone does not carry it on to the derived class.
    SocialLocalUser* get_localUser();
    void ReportProgress(rt::String* id, double progress, BoolCallback* callback);
    void LoadAchievementDescriptions(AchievementDescriptionsCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportScore(int64_t score, rt::String* board, BoolCallback* callback);
    SocialLeaderboard* CreateLeaderboard();
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void Authenticate(SocialLocalUser* user, BoolCallback* callback);
    void ShowSpecificLeaderboardUI(rt::String* board, int32_t scope);
    void LoadScores(SocialLeaderboard* board, BoolCallback* callback);
    void LoadFriends(SocialLocalUser* user, BoolCallback* callback);
    void LoadScores(rt::String* board, ScoresCallback* callback);
    void LoadUsers(rt::Array<rt::String*>* ids, UserProfilesCallback* callback);
    SocialAchievement* CreateAchievement();
    bool GetLoading(SocialLeaderboard* board);
};
} // namespace TorvoEngine::SocialPlatforms

namespace TorvoEngine
{
// The static facade of scripts' social calls.
struct SocialFacade : rt::Object
{
    // Null until a backend is set or get_Active creates the default one, so readers should go
    // through get_Active and not use the field directly.
    static inline SocialPlatforms::ISocialBackend* s_Active = nullptr;

    // Creates a GameCenterPlatform on first use and keeps it.
    static SocialPlatforms::ISocialBackend* get_Active();
    // Swaps only the pointer. Callbacks and caches held in static members of GameCenterPlatform
    // stay as they are.
    static void set_Active(SocialPlatforms::ISocialBackend* value) { s_Active = value; }
    static SocialPlatforms::SocialLocalUser* get_localUser();
    static void ReportProgress(rt::String* id, double progress, SocialPlatforms::BoolCallback* callback);
    static void LoadAchievementDescriptions(SocialPlatforms::AchievementDescriptionsCallback* callback);
    static void LoadAchievements(SocialPlatforms::AchievementsCallback* callback);
    static void ReportScore(int64_t score, rt::String* board, SocialPlatforms::BoolCallback* callback);
    static SocialPlatforms::SocialLeaderboard* CreateLeaderboard();
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
};
} // namespace TorvoEngine

namespace TorvoEngine::SocialPlatforms::GameCenter
{
// Native records, filled by the native side.
struct GcAchievementData
{
    rt::String* m_Id;
    double m_Percent;
    // The flags are 4-byte integers here and become bool in the script object, which keeps the
    // record's layout independent of the size of a bool.
    int32_t m_Done;
    int32_t m_Hidden;
    int32_t m_ReportedAt; // whole seconds since 1970
    SocialAchievement* ToAchievement() const;
};
// With 8-byte pointers the fields take 8 + 8 + 4 + 4 + 4 = 28 bytes, padded to 32 for the 8-byte
// alignment. The native side fills this memory directly, so order and types of the fields must not
// change on one side alone.
static_assert(sizeof(GcAchievementData) == 32);

struct GcAchievementDescriptionData
{
    rt::String* m_Id;
    rt::String* m_Caption;
    // Travels with the record, but SetAchievementDescriptionImage can also supply the picture
    // later, by index.
    Texture2D* m_Image;
    rt::String* m_AchievedText;
    rt::String* m_LockedText;
    int32_t m_Hidden;
    int32_t m_Points;
    SocialAchievementDescription* ToAchievementDescription() const;
};

struct GcScoreData
{
    rt::String* m_Board;
    // The low 32 bits of the score, to be taken as unsigned when the halves are joined. A score of
    // 3,000,000,000 arrives as low -1294967296 and high 0; a score of 5,000,000,000 as low
    // 705032704 and high 1.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date; // whole seconds since 1970
    rt::String* m_Formatted;
    rt::String* m_Player;
    int32_t m_Rank;
    SocialScore* ToScore() const;
};
// The pointer and three integers end at byte 20, 4 bytes of padding align m_Formatted at 24, and
// m_Rank ends at 44, which rounds up to 48.
static_assert(sizeof(GcScoreData) == 48);

struct GcUserProfileData
{
    rt::String* displayName;
    rt::String* playerId;
    int32_t friendFlag; // 1: a friend
    Texture2D* image;
    SocialUserProfile* ToUserProfile() const;
};

// One leaderboard load: the native request, the leaderboard it serves and the caller's own callback, so
// that loads in turn each reach their own caller.
struct GcLeaderboard : rt::Object
{
    // An untyped pointer to the native request. It belongs to this entry, so two entries must not
    // share one.
    void* nativeHandle;
    SocialLeaderboard* m_GenericLeaderboard;
    BoolCallback* m_Callback;

    // Sets the board alone; m_Callback and nativeHandle have to be filled in separately before the
    // load can answer.
    void Ctor(SocialLeaderboard* board) { m_GenericLeaderboard = board; }
    void Finalize();
    // Compares identity, not content: two leaderboard objects with the same id are different
    // boards to this test.
    bool Contains(SocialLeaderboard* board) { return m_GenericLeaderboard == board; }
    void SetScores(rt::Array<GcScoreData>* records);
    void SetLocalScore(GcScoreData record);
    void SetMaxRange(uint32_t value);
    void SetTitle(rt::String* value);
    // The load's end (1 loaded, 0 failed): calls this load's callback, then the entry leaves the
    // platform's list and its native request is released.
    void LoadCompleted(int32_t result);
    // Asks by position and scope. The range arrives as two integers, matching start and count of
    // ScoreRange.
    void Internal_LoadScores(rt::String* category, int32_t from, int32_t count, int32_t userScope,
                             int32_t timeScope);
    // Asks for named players instead, which is why it takes neither a range nor a user scope.
    void Internal_LoadScoresWithUsers(rt::String* category, int32_t timeScope,
                                      rt::Array<rt::String*>* userIDs);
    bool Loading();
    void Dispose();
};

// The backend over the native layer. Its working state is static, because the native side calls
// static methods that receive no object; several instances would share the same callbacks, caches
// and local user.
struct GameCenterPlatform : ISocialBackend
{
    // Each of these callback slots holds one callback at a time. The matching wrapper gets no
    // caller identity from the native side, so the slot is its only link back to the script.
    static inline BoolCallback* authenticateCallback = nullptr;
    static inline BoolCallback* friendsCallback = nullptr;
    static inline AchievementDescriptionsCallback* descriptionsCallback = nullptr;
    static inline AchievementsCallback* achievementsCallback = nullptr;
    static inline BoolCallback* progressCallback = nullptr;
    static inline BoolCallback* scoreCallback = nullptr;
    static inline ScoresCallback* scoresCallback = nullptr;
    static inline BoolCallback* leaderboardCallback = nullptr;
    static inline UserProfilesCallback* usersCallback = nullptr;
    // Filled entry by entry: the size is announced first, then entries and pictures arrive by
    // index, and the trigger call comes last. The friend and user caches follow the same pattern.
    static inline rt::Array<SocialAchievementDescription*>* descriptionCache = nullptr;
    static inline rt::Array<SocialUserProfile*>* friendCache = nullptr;
    static inline rt::Array<SocialUserProfile*>* userCache = nullptr;
    static inline BoolCallback* resetCallback = nullptr;
    static inline SocialLocalUser* localUser = nullptr;
    // The leaderboard loads still running, one entry for each; a finished load takes itself out.
    static inline rt::List<GcLeaderboard*>* nativeBoards = nullptr;

    static void StaticCtor();

    // The backend's operations.
    SocialLocalUser* get_localUser();
    void Authenticate(SocialLocalUser* user, BoolCallback* callback);
    void LoadFriends(SocialLocalUser* user, BoolCallback* callback);
    void LoadAchievementDescriptions(AchievementDescriptionsCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportProgress(rt::String* id, double progress, BoolCallback* callback);
    void ReportScore(int64_t score, rt::String* board, BoolCallback* callback);
    // Has a name of its own where the backend interface uses a LoadScores overload taking a board
    // id.
    void LoadScoresOfBoard(rt::String* board, ScoresCallback* callback);
    void LoadScores(SocialLeaderboard* board, BoolCallback* callback);
    bool GetLoading(SocialLeaderboard* board);
    void LoadUsers(rt::Array<rt::String*>* ids, UserProfilesCallback* callback);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void ShowSpecificLeaderboardUI(rt::String* board, int32_t scope);
    SocialLeaderboard* CreateLeaderboard();
    SocialAchievement* CreateAchievement();
    // Not part of ISocialBackend, so scripts reach it on this class directly and not through
    // SocialFacade.
    static void ResetAllAchievements(BoolCallback* callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    // Takes the typed TimeScope, while ShowSpecificLeaderboardUI takes the same choice as a plain
    // integer.
    static void ShowLeaderboardUI(rt::String* board, TimeScope scope);

    // Called by the native side by name.
    static void AuthenticateCallbackWrapper(int32_t result);
    // Must come before SetFriends and SetFriendImage, whose indexes refer to the array sized here.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    // Receives the whole result in one array of records, so unlike friends and descriptions it
    // needs no clear, set and trigger sequence.
    static void AchievementCallbackWrapper(rt::Array<GcAchievementData>* records);
    static void ScoreLoaderCallbackWrapper(rt::Array<GcScoreData>* records);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);

    // Sign-in check: logs and answers false when the local user is not signed in.
    static bool VerifyAuthentication();
    // The local user, created on first use and filled from the service once it is signed in.
    static SocialLocalUser* LocalUser();
    static void PopulateLocalUser();
    // Takes the cache pointer by reference so that it can put a new array in place, and thereby
    // serves both the friend and the user cache.
    static void SafeClearArray(rt::Array<SocialUserProfile*>*& cache, int32_t size);
    // Takes the pointer by value: it can change an entry of the array but cannot replace the
    // array.
    static void SafeSetUserImage(rt::Array<SocialUserProfile*>* cache, Texture2D* texture, int32_t index);

    // The native reads of the signed-in player.
    static bool Internal_Authenticated();
    static rt::String* Internal_UserName();
    static rt::String* Internal_UserID();
    static bool Internal_Underage();
    static Texture2D* Internal_UserImage();
};

void RegisterGameCenterClasses(rt::Image* image);
// Forgets the static state (tests).
void ResetGameCenterPlatformForTests();
} // namespace TorvoEngine::SocialPlatforms::GameCenter
