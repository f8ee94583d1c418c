/*
 * Gives scripts a social service (sign-in, friends, achievements, scores) backed by Game Center.
 * Calls go from the data classes or SocialFacade to the active ISocialBackend, by default a
 * GameCenterPlatform made on first use. The platform stores the script's callback in a static slot
 * for that kind of request and starts the native call. The native side later fills the static
 * caches entry by entry and calls a wrapper, which hands the result to the stored callback.
 * Leaderboard loads also get a GcLeaderboard object each, kept in nativeBoards until it completes.
 * Most requests first check that the player is signed in and answer at once with an empty or false
 * result if not.
 */
#include "engine/scripting/api/platform/GameCenter.h"

#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/platform/SocialLiterals.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine::SocialPlatforms
{
using icall::Call;
using icall::Id;
namespace lit = literals;

namespace
{
// A null string becomes an empty one, so the ToString methods below work on objects whose fields
// were never filled.
std::string Text(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

// The formatting is left to the runtime's DateTime; Text adds the null guard.
std::string DateText(const rt::DateTime& d)
{
    return Text(d.ToString());
}

// Puts the separator between parts and not after the last: four parts give three separators. An
// empty part still holds its place, so the position of each field in the text does not shift.
rt::String* Join(std::initializer_list<std::string> parts)
{
    std::string out;
    // A flag is used instead of testing whether out is empty: if the first part is an empty
    // string, out is still empty at the second part, and such a test would drop a separator.
    bool first = true;
    for (const std::string& p : parts)
    {
        if (!first)
            out += lit::kFieldSeparator;
        out += p;
        first = false;
    }
    // The length is passed along, so the text does not depend on a terminating zero.
    return rt::StringNewWithLength(out.data(), out.size());
}

// Capitalised words, not the lower-case spelling C++ streams use.
std::string Flag(bool b)
{
    return b ? "True" : "False";
}

// Counts from the start of 1970: 0 gives 1 January 1970 at midnight and 86400 gives 2 January. A
// negative count gives a date before 1970. The 32-bit count ends in January 2038.
rt::DateTime FromEpochSeconds(int32_t seconds)
{
    return rt::DateTime::Create(1970, 1, 1, 0, 0, 0, 0).AddSeconds(static_cast<double>(seconds));
}

// Wraps a C string in a runtime string for the script log. It is used for the fixed messages of
// this backend.
void LogPlain(const char* text)
{
    Debug::Log(rt::StringNew(text));
}
} // namespace

// --- data classes --------------------------------------------------------------------------------------

void SocialUserProfile::Ctor()
{
    userName = rt::StringNew(lit::kDefaultUserName);
    // This placeholder id has a second job: LocalUser compares against it to find out whether the
    // native player's details have been copied in yet.
    userId = rt::StringNew(lit::kDefaultUserID);
    isFriend = false;
    presence = 3;
    // A blank texture, so image is not null on a fresh profile. Each profile made this way
    // allocates its own.
    image = rt::NewObject<Texture2D>(32, 32);
}

void SocialUserProfile::Ctor(rt::String* name, rt::String* id, bool friendFlag, int32_t state,
                             Texture2D* picture)
{
    // The references are stored as given, so the profile shares its strings and texture with
    // whoever passed them in.
    userName = name;
    userId = id;
    isFriend = friendFlag;
    presence = state;
    image = picture;
}

rt::String* SocialUserProfile::ToString()
{
    // The id comes before the name here, the reverse of the constructor's parameter order.
    return Join({Text(userId), Text(userName), Flag(isFriend), std::to_string(presence)});
}

void SocialLocalUser::Ctor()
{
    // The base part runs first and sets the placeholder name, id and image. The qualified name is
    // required, because a plain Ctor() would call this function again.
    SocialUserProfile::Ctor();
    // An empty array and not null, so a script can read the length before any friends were loaded.
    friends = rt::NewArray<SocialUserProfile*>(0);
    authenticated = false;
    underage = false;
}

void SocialLocalUser::Authenticate(BoolCallback* callback)
{
    // Passes itself along for backends that want it. GameCenterPlatform ignores the argument and
    // updates its own static local user, so the result shows up on SocialFacade's local user.
    SocialFacade::get_Active()->Authenticate(this, callback);
}

void SocialLocalUser::LoadFriends(BoolCallback* callback)
{
    // As with Authenticate, GameCenterPlatform does not look at the user passed; it puts the
    // loaded friends on its own static local user.
    SocialFacade::get_Active()->LoadFriends(this, callback);
}

void SocialAchievement::Ctor(rt::String* achievementID, double percent, bool done, bool isHidden,
                             rt::DateTime date)
{
    // The full constructor, which the two shorter ones end in and which
    // GcAchievementData::ToAchievement calls directly.
    id = achievementID;
    percentCompleted = percent;
    completed = done;
    hidden = isHidden;
    lastReportedDate = date;
}

void SocialAchievement::Ctor(rt::String* achievementID, double percent)
{
    // Completed is false whatever the percentage, so an achievement built here with 100.0 still
    // says it is not completed. The earliest possible date marks one that was never reported.
    Ctor(achievementID, percent, false, false, rt::DateTime::get_MinValue());
}

void SocialAchievement::Ctor()
{
    // Goes through the two-argument form, so the defaults for completed, hidden and date are
    // written in one place.
    Ctor(rt::StringNew(lit::kDefaultAchievementID), 0.0);
}

rt::String* SocialAchievement::ToString()
{
    // The percentage is printed with six decimals by std::to_string: 50 appears as 50.000000.
    return Join({Text(id), std::to_string(percentCompleted), Flag(completed), Flag(hidden),
                 DateText(lastReportedDate)});
}

void SocialAchievementDescription::Ctor(rt::String* identifier, rt::String* caption, Texture2D* picture,
                                        rt::String* achieved, rt::String* unachieved, bool isHidden,
                                        int32_t pointValue)
{
    // The achieved and unachieved texts are neighbours of the same type, so a swapped call would
    // compile and show the wrong text to the player.
    id = identifier;
    title = caption;
    image = picture;
    achievedDescription = achieved;
    unachievedDescription = unachieved;
    hidden = isHidden;
    points = pointValue;
}

rt::String* SocialAchievementDescription::ToString()
{
    // The points come before the hidden flag here, the other way round from the constructor. The
    // image has no text form and is left out.
    return Join({Text(id), Text(title), Text(achievedDescription), Text(unachievedDescription),
                 std::to_string(points), Flag(hidden)});
}

void SocialScore::Ctor(rt::String* board, int64_t scoreValue)
{
    // Used for scores made on this side: the time is that of the call, and the rank is -1, which
    // cannot be mistaken for a real place on a board.
    Ctor(board, scoreValue, rt::StringNew(lit::kDefaultUserID), rt::DateTime::get_Now(), rt::StringNew(""),
         -1);
}

void SocialScore::Ctor(rt::String* board, int64_t scoreValue, rt::String* user, rt::DateTime when,
                       rt::String* formatted, int32_t scoreRank)
{
    // References are stored without a copy. When SocialLeaderboard::Ctor makes its local score,
    // the score and the board hold the same id string.
    leaderboardId = board;
    value = scoreValue;
    userId = user;
    date = when;
    formattedValue = formatted;
    rank = scoreRank;
}

void SocialScore::ReportScore(BoolCallback* callback)
{
    // Only the value and the board id are sent. The user, date, formatted text and rank of this
    // object play no part in the report.
    SocialFacade::get_Active()->ReportScore(value, leaderboardId, callback);
}

rt::String* SocialScore::ToString()
{
    // The rank comes first and the formatted text is left out; value is printed as the raw number.
    return Join(
        {std::to_string(rank), std::to_string(value), Text(leaderboardId), Text(userId), DateText(date)});
}

void SocialLeaderboard::Ctor()
{
    // Has to be set before localUserScore is made below, because that score takes its board id
    // from this field.
    id = rt::StringNew(lit::kDefaultBoardID);
    // The second number is a count and not an end: starting at 1 with a count of 10 asks for
    // places 1 to 10. Starting at 11 with a count of 10 would ask for 11 to 20.
    range = ScoreRange{1, 10};
    userScope = static_cast<int32_t>(UserScope::Global);
    timeScope = static_cast<int32_t>(TimeScope::AllTime);
    loading = false;
    localUserScore = rt::NewObject<SocialScore>(id, int64_t{0});
    maxRange = 0;
    scores = rt::NewArray<SocialScore*>(0);
    title = rt::StringNew(lit::kDefaultBoardID);
    // An empty list means no user filter. GameCenterPlatform::LoadScores then loads by range and
    // scope and not by user.
    userIds = rt::NewArray<rt::String*>(0);
}

void SocialLeaderboard::LoadScores(BoolCallback* callback)
{
    // The board passes itself, because the loaded scores, title and range are written back into
    // this same object before the callback runs.
    SocialFacade::get_Active()->LoadScores(this, callback);
}

bool SocialLeaderboard::get_loading()
{
    // Asks the backend and does not read the loading field, which ToString prints. The two can
    // therefore differ while a load is running.
    return SocialFacade::get_Active()->GetLoading(this);
}

rt::String* SocialLeaderboard::ToString()
{
    // The range is printed as start, separator, count. The two arrays appear as their lengths, and
    // a null array counts as 0.
    return Join({Text(id), Text(title), Flag(loading),
                 std::to_string(range.start) + lit::kScoreRangeSeparator + std::to_string(range.count),
                 std::to_string(maxRange), std::to_string(scores != nullptr ? scores->Length() : 0),
                 std::to_string(userScope), std::to_string(timeScope),
                 std::to_string(userIds != nullptr ? userIds->Length() : 0)});
}

// --- the backend interface -------------------------------------------------------------------------------

SocialLocalUser* ISocialBackend::get_localUser()
{
    // The wrappers in this section look up the real method through a slot that
    // RegisterGameCenterClasses hands to abstractMethod. Registration must therefore come before
    // the first call, and each signature here must agree with the one given there.
    return rt::Dispatch<SocialLocalUser*()>(this, s_GetLocalUser);
}
void ISocialBackend::ReportProgress(rt::String* id, double progress, BoolCallback* callback)
{
    rt::Dispatch<void(rt::String*, double, BoolCallback*)>(this, s_ReportProgress, id, progress, callback);
}
void ISocialBackend::LoadAchievementDescriptions(AchievementDescriptionsCallback* callback)
{
    rt::Dispatch<void(AchievementDescriptionsCallback*)>(this, s_LoadAchievementDescriptions, callback);
}
void ISocialBackend::LoadAchievements(AchievementsCallback* callback)
{
    rt::Dispatch<void(AchievementsCallback*)>(this, s_LoadAchievements, callback);
}
void ISocialBackend::ReportScore(int64_t score, rt::String* board, BoolCallback* callback)
{
    rt::Dispatch<void(int64_t, rt::String*, BoolCallback*)>(this, s_ReportScore, score, board, callback);
}
SocialLeaderboard* ISocialBackend::CreateLeaderboard()
{
    return rt::Dispatch<SocialLeaderboard*()>(this, s_CreateLeaderboard);
}
void ISocialBackend::ShowAchievementsUI()
{
    rt::Dispatch<void()>(this, s_ShowAchievementsUI);
}
void ISocialBackend::ShowLeaderboardUI()
{
    rt::Dispatch<void()>(this, s_ShowLeaderboardUI);
}
void ISocialBackend::Authenticate(SocialLocalUser* user, BoolCallback* callback)
{
    rt::Dispatch<void(SocialLocalUser*, BoolCallback*)>(this, s_Authenticate, user, callback);
}
void ISocialBackend::ShowSpecificLeaderboardUI(rt::String* board, int32_t scope)
{
    // The scope travels as a plain integer, so the interface does not depend on the TimeScope
    // enum.
    rt::Dispatch<void(rt::String*, int32_t)>(this, s_ShowSpecificLeaderboardUI, board, scope);
}
void ISocialBackend::LoadScores(SocialLeaderboard* board, BoolCallback* callback)
{
    // Two script methods share the name LoadScores. This one takes a board object and uses
    // s_LoadLeaderboardScores; the one taking a board id uses s_LoadScores. Mixing up the slots
    // would call a method with the wrong argument types.
    rt::Dispatch<void(SocialLeaderboard*, BoolCallback*)>(this, s_LoadLeaderboardScores, board, callback);
}
void ISocialBackend::LoadFriends(SocialLocalUser* user, BoolCallback* callback)
{
    rt::Dispatch<void(SocialLocalUser*, BoolCallback*)>(this, s_LoadFriends, user, callback);
}
void ISocialBackend::LoadScores(rt::String* board, ScoresCallback* callback)
{
    rt::Dispatch<void(rt::String*, ScoresCallback*)>(this, s_LoadScores, board, callback);
}
void ISocialBackend::LoadUsers(rt::Array<rt::String*>* ids, UserProfilesCallback* callback)
{
    rt::Dispatch<void(rt::Array<rt::String*>*, UserProfilesCallback*)>(this, s_LoadUsers, ids, callback);
}
SocialAchievement* ISocialBackend::CreateAchievement()
{
    return rt::Dispatch<SocialAchievement*()>(this, s_CreateAchievement);
}
bool ISocialBackend::GetLoading(SocialLeaderboard* board)
{
    return rt::Dispatch<bool(SocialLeaderboard*)>(this, s_GetLoading, board);
}
} // namespace TorvoEngine::SocialPlatforms

namespace TorvoEngine
{
using SocialPlatforms::ISocialBackend;

ISocialBackend* SocialFacade::get_Active()
{
    // The default backend is made on first use, and a backend already in place is kept. All the
    // forwarding members below come through here, so none of them needs its own null test.
    if (s_Active == nullptr)
        s_Active = rt::NewObject<SocialPlatforms::GameCenter::GameCenterPlatform>();
    return s_Active;
}
SocialPlatforms::SocialLocalUser* SocialFacade::get_localUser()
{
    // The active backend is looked up on each call, so after a change of backend the next call
    // already goes to the new one.
    return get_Active()->get_localUser();
}
void SocialFacade::ReportProgress(rt::String* id, double progress, SocialPlatforms::BoolCallback* callback)
{
    // The sign-in check, and any answer given when it fails, belong to the backend; the facade
    // just forwards.
    get_Active()->ReportProgress(id, progress, callback);
}
void SocialFacade::LoadAchievementDescriptions(SocialPlatforms::AchievementDescriptionsCallback* callback)
{
    get_Active()->LoadAchievementDescriptions(callback);
}
void SocialFacade::LoadAchievements(SocialPlatforms::AchievementsCallback* callback)
{
    get_Active()->LoadAchievements(callback);
}
void SocialFacade::ReportScore(int64_t score, rt::String* board, SocialPlatforms::BoolCallback* callback)
{
    get_Active()->ReportScore(score, board, callback);
}
SocialPlatforms::SocialLeaderboard* SocialFacade::CreateLeaderboard()
{
    // The board has to come from the active backend, since that same backend later receives it in
    // LoadScores and may insist on its own type, as GameCenterPlatform does.
    return get_Active()->CreateLeaderboard();
}
void SocialFacade::ShowAchievementsUI()
{
    get_Active()->ShowAchievementsUI();
}
void SocialFacade::ShowLeaderboardUI()
{
    get_Active()->ShowLeaderboardUI();
}
} // namespace TorvoEngine

namespace TorvoEngine::SocialPlatforms::GameCenter
{
using icall::Call;
using icall::Id;
namespace lit = literals;

// --- records ----------------------------------------------------------------------------------------------

SocialAchievement* GcAchievementData::ToAchievement() const
{
    // The native flags are integers, and any non-zero value counts as true. The id string is
    // shared with the new object.
    return rt::NewObject<SocialAchievement>(m_Id, m_Percent, m_Done != 0, m_Hidden != 0,
                                            FromEpochSeconds(m_ReportedAt));
}

SocialAchievementDescription* GcAchievementDescriptionData::ToAchievementDescription() const
{
    // m_LockedText becomes the unachieved description, the text for a player who has not earned
    // the achievement yet.
    return rt::NewObject<SocialAchievementDescription>(m_Id, m_Caption, m_Image, m_AchievedText, m_LockedText,
                                                       m_Hidden != 0, m_Points);
}

SocialScore* GcScoreData::ToScore() const
{
    // The low word is unsigned: a top bit set there is part of a positive value.
    const int64_t value =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32) |
                             static_cast<uint64_t>(static_cast<uint32_t>(m_ValueLow)));
    // The two halves were joined as unsigned numbers. High 1 and low -2147483648 give 4294967296 +
    // 2147483648 = 6442450944; sign-extending the low half would have spoiled the upper bits. High
    // -1 and low -1 still give -1, so negative scores survive. The arguments follow the
    // constructor's order: player, date, text, rank.
    return rt::NewObject<SocialScore>(m_Board, value, m_Player, FromEpochSeconds(m_Date), m_Formatted,
                                      m_Rank);
}

SocialUserProfile* GcUserProfileData::ToUserProfile() const
{
    // Only the value 1 marks a friend, a stricter test than the non-zero tests in the achievement
    // records. The presence is the same constant 3 that a default profile has, because the record
    // carries no presence.
    return rt::NewObject<SocialUserProfile>(displayName, playerId, friendFlag == 1, 3, image);
}

// --- GcLeaderboard -----------------------------------------------------------------------------------------

void GcLeaderboard::Finalize()
{
    // Runs on the collector's behalf, where no caller could handle an exception, so anything
    // Dispose throws is swallowed here.
    try
    {
        Dispose();
    }
    catch (...)
    {
    }
}

void GcLeaderboard::SetScores(rt::Array<GcScoreData>* records)
{
    // Without a script board there is nowhere to put the result, so the records are dropped
    // without an error. The other setters below do the same.
    if (m_GenericLeaderboard == nullptr)
        return;
    // A null array counts as no records and gives the board an empty array, so scripts do not find
    // null in scores after a load.
    const int32_t n = records != nullptr ? records->Length() : 0;
    auto* converted = rt::NewArray<SocialScore*>(n);
    for (int32_t i = 0; i < n; ++i)
        (*converted)[i] = (*records)[i].ToScore();
    // Assigned after the loop, so a script that reads the board meanwhile sees the old array or
    // the finished one, never one half filled.
    m_GenericLeaderboard->scores = converted;
}

void GcLeaderboard::SetLocalScore(GcScoreData record)
{
    // The player's own score is kept apart from the scores array; it may lie outside the range
    // that was asked for.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->localUserScore = record.ToScore();
}

void GcLeaderboard::SetMaxRange(uint32_t value)
{
    // Comes from the native side as an unsigned 32-bit number and is stored without a range test.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->maxRange = value;
}

void GcLeaderboard::SetTitle(rt::String* value)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->title = value;
}

void GcLeaderboard::LoadCompleted(int32_t result)
{
    // Taken out and cleared before anything else, so the callback runs at most once: a second
    // completion of the same request finds null.
    BoolCallback* callback = m_Callback;
    m_Callback = nullptr;
    // Leaving the list first means GetLoading no longer finds this request when the callback asks
    // about the board.
    if (GameCenterPlatform::nativeBoards != nullptr)
        GameCenterPlatform::nativeBoards->Remove(this);
    // The native part is released before the script is called, so an exception thrown by the
    // callback cannot prevent the release.
    Dispose();
    // Last, when the cleanup is complete, so the callback is free to start another load of the
    // same board. Any non-zero result means success.
    if (callback != nullptr)
        callback->Invoke(result != 0);
}

void GcLeaderboard::Internal_LoadScores(rt::String* category, int32_t from, int32_t count, int32_t userScope,
                                        int32_t timeScope)
{
    // Loads by position: from is the first place and count the number of places, taken from the
    // board's range. The results come back through the setters above, followed by LoadCompleted.
    Call<Id::GcLeaderboard_Internal_LoadScores>(this, category, from, count, userScope, timeScope);
}

void GcLeaderboard::Internal_LoadScoresWithUsers(rt::String* category, int32_t timeScope,
                                                 rt::Array<rt::String*>* userIDs)
{
    // Loads the scores of the listed users. It takes no range and no user scope, so those settings
    // of the board have no effect on this path.
    Call<Id::GcLeaderboard_Internal_LoadScoresWithUsers>(this, category, timeScope, userIDs);
}

bool GcLeaderboard::Loading()
{
    // The native side knows whether this request is still running; GameCenterPlatform::GetLoading
    // ends up here once it has found the request.
    return Call<Id::GcLeaderboard_Loading>(this);
}

void GcLeaderboard::Dispose()
{
    // Reached both from LoadCompleted and from Finalize, so one object can pass through twice. The
    // native slot has to accept an object that was already released.
    Call<Id::GcLeaderboard_Dispose>(this);
}

// --- GameCenterPlatform
// --------------------------------------------------------------------------------------

void GameCenterPlatform::StaticCtor()
{
    descriptionCache = rt::NewArray<SocialAchievementDescription*>(0);
    friendCache = rt::NewArray<SocialUserProfile*>(0);
    userCache = rt::NewArray<SocialUserProfile*>(0);
    // Made last, because EnsureStatics reads a non-null nativeBoards as proof that the three
    // caches above exist too.
    nativeBoards = rt::NewObject<rt::List<GcLeaderboard*>>();
}

namespace
{
// Needed by members that use nativeBoards, as they may run before the runtime has called the
// static constructor. Once the list exists nothing happens, since a second run would throw away
// the caches and the list of running requests.
void EnsureStatics()
{
    if (GameCenterPlatform::nativeBoards == nullptr)
        GameCenterPlatform::StaticCtor();
}

// Used to answer a script at once when the player is not signed in. A null callback raises here,
// whereas the wrappers called by the native side skip a null one. Passing no callback is therefore
// accepted only when the request really goes out.
template <class D, class... A> void Fire(D* callback, A... args)
{
    if (callback == nullptr)
        rt::RaiseNullReferenceException();
    callback->Invoke(args...);
}
} // namespace

bool GameCenterPlatform::Internal_Authenticated()
{
    // The Internal_ getters from here to Internal_UserImage ask the native side afresh each time.
    // PopulateLocalUser copies their answers into localUser, which is what scripts see.
    return Call<Id::GameCenterPlatform_Internal_Authenticated>();
}
rt::String* GameCenterPlatform::Internal_UserName()
{
    return Call<Id::GameCenterPlatform_Internal_UserName>();
}
rt::String* GameCenterPlatform::Internal_UserID()
{
    return Call<Id::GameCenterPlatform_Internal_UserID>();
}
bool GameCenterPlatform::Internal_Underage()
{
    return Call<Id::GameCenterPlatform_Internal_Underage>();
}
Texture2D* GameCenterPlatform::Internal_UserImage()
{
    return Call<Id::GameCenterPlatform_Internal_UserImage>();
}

SocialLocalUser* GameCenterPlatform::get_localUser()
{
    // The interface method is an instance member, but the user is static, so all platform objects
    // share one local user.
    return LocalUser();
}

SocialLocalUser* GameCenterPlatform::LocalUser()
{
    // Made on first request with the placeholder id, so callers get an object even before sign-in.
    if (localUser == nullptr)
        localUser = rt::NewObject<SocialLocalUser>();
    // Catches a player who was signed in without Authenticate being called from a script. The
    // details are copied while the id is still the placeholder; once a real id is there, this path
    // leaves the user alone and a new sign-in answer refreshes it.
    if (Internal_Authenticated() && rt::StringToUtf8(localUser->userId) == lit::kDefaultUserID)
        PopulateLocalUser();
    return localUser;
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Tested here as well because AuthenticateCallbackWrapper can arrive before any script has
    // asked for the local user.
    if (localUser == nullptr)
        localUser = rt::NewObject<SocialLocalUser>();
    // The existing object is updated in place, so scripts that already hold it see the new values.
    // The friends array is not touched here.
    localUser->authenticated = Internal_Authenticated();
    localUser->userName = Internal_UserName();
    localUser->userId = Internal_UserID();
    localUser->underage = Internal_Underage();
    localUser->image = Internal_UserImage();
}

bool GameCenterPlatform::VerifyAuthentication()
{
    // Goes through LocalUser and not the field, so the user exists and has had its chance to be
    // filled in before the flag is read.
    SocialLocalUser* user = LocalUser();
    if (!user->authenticated)
    {
        // Logged on each refused request, so the script log explains the empty or false answer
        // that follows.
        LogPlain(lit::kNotAuthenticated);
        return false;
    }
    return true;
}

void GameCenterPlatform::Authenticate(SocialLocalUser*, BoolCallback* callback)
{
    // Stored first: the native side may answer during the call.
    authenticateCallback = callback;
    // The answer arrives in AuthenticateCallbackWrapper. The static slot has room for one
    // callback, so a second call made before the answer replaces the first one's.
    Call<Id::GameCenterPlatform_Internal_Authenticate>();
}

void GameCenterPlatform::LoadFriends(SocialLocalUser*, BoolCallback* callback)
{
    // Stored before the native call for the same reason as in Authenticate. There is no sign-in
    // check on this path; the native side answers through TriggerFriendsCallbackWrapper.
    friendsCallback = callback;
    Call<Id::GameCenterPlatform_Internal_LoadFriends>();
}

void GameCenterPlatform::LoadAchievementDescriptions(AchievementDescriptionsCallback* callback)
{
    if (!VerifyAuthentication())
    {
        // Answers during the call itself, on the caller's stack, so a script must be ready for its
        // callback before this returns. The stored callback of an earlier request is left as it
        // was.
        Fire(callback, rt::NewArray<SocialAchievementDescription*>(0));
        return;
    }
    // The descriptions arrive in steps: ClearAchievementDescriptions sets the size, the setters
    // fill the slots, and TriggerAchievementDescriptionCallback delivers the array.
    descriptionsCallback = callback;
    Call<Id::GameCenterPlatform_Internal_LoadAchievementDescriptions>();
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Fire(callback, rt::NewArray<SocialAchievement*>(0));
        return;
    }
    // Unlike the descriptions, achievements come back in a single array, passed to
    // AchievementCallbackWrapper, so there is no cache for them.
    achievementsCallback = callback;
    Call<Id::GameCenterPlatform_Internal_LoadAchievements>();
}

void GameCenterPlatform::ReportProgress(rt::String* id, double progress, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        // False is the whole answer; a script cannot tell a missing sign-in from a failed report
        // except through the log.
        Fire(callback, false);
        return;
    }
    progressCallback = callback;
    // The percentage is passed on as given, without limiting it to 0 to 100.
    Call<Id::GameCenterPlatform_Internal_ReportProgress>(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, rt::String* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Fire(callback, false);
        return;
    }
    scoreCallback = callback;
    // The score goes across as a full 64-bit number here, whereas GcScoreData brings it back in
    // two 32-bit halves.
    Call<Id::GameCenterPlatform_Internal_ReportScore>(score, board);
}

void GameCenterPlatform::LoadScoresOfBoard(rt::String* board, ScoresCallback* callback)
{
    // The form that takes a board id. It has its own C++ name, and registration publishes it to
    // scripts as LoadScores next to the form that takes a board object.
    if (!VerifyAuthentication())
    {
        Fire(callback, rt::NewArray<SocialScore*>(0));
        return;
    }
    scoresCallback = callback;
    Call<Id::GameCenterPlatform_Internal_LoadScores>(board);
}

void GameCenterPlatform::LoadScores(SocialLeaderboard* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Fire(callback, false);
        return;
    }
    leaderboardCallback = callback;
    // A script may pass its own kind of object, so the type is checked as a cast would check it.
    // Null passes a cast and is therefore let through to the explicit test below.
    if (board != nullptr && !rt::ObjectIsInstance(board, rt::ClassOf<SocialLeaderboard>()))
        rt::RaiseInvalidCastException(rt::ObjectGetClass(board), rt::ClassOf<SocialLeaderboard>());
    // Must come before nativeBoards is used below.
    EnsureStatics();
    // Ties the native load to the script's board: the request's setters write into that board, and
    // GetLoading finds the request through it.
    auto* request = rt::NewObject<GcLeaderboard>(board);
    // The callback belongs to this load: a second load started meanwhile keeps its own.
    request->m_Callback = callback;
    // Added before the load starts, because LoadCompleted takes the request out again and may run
    // during the native call. The list also keeps the request reachable; otherwise the collector
    // could finalize it, and so release its native part, in the middle of a load.
    nativeBoards->Add(request);
    if (board == nullptr)
        rt::RaiseNullReferenceException();
    // A user filter wins over the range. With two ids in userIds the load goes by user and the
    // range is ignored; with an empty or null list a fresh board asks for 10 places from place 1.
    if (board->userIds != nullptr && board->userIds->Length() > 0)
        request->Internal_LoadScoresWithUsers(board->id, board->timeScope, board->userIds);
    else
        request->Internal_LoadScores(board->id, board->range.start, board->range.count, board->userScope,
                                     board->timeScope);
}

bool GameCenterPlatform::GetLoading(SocialLeaderboard* board)
{
    // A player who is not signed in gets false, plus the log line from VerifyAuthentication.
    if (!VerifyAuthentication())
        return false;
    // The same cast rule as in LoadScores: another type raises, null goes on to the search.
    if (board != nullptr && !rt::ObjectIsInstance(board, rt::ClassOf<SocialLeaderboard>()))
        rt::RaiseInvalidCastException(rt::ObjectGetClass(board), rt::ClassOf<SocialLeaderboard>());
    EnsureStatics();
    // Walks the running requests in the order they were added. If one board is being loaded twice,
    // the older request gives the answer. Finished requests have already left the list, so a board
    // that is not found is not loading.
    for (int32_t i = 0; i < nativeBoards->get_Count(); ++i)
    {
        GcLeaderboard* entry = nativeBoards->get_Item(i);
        if (entry->Contains(board))
            return entry->Loading();
    }
    return false;
}

void GameCenterPlatform::LoadUsers(rt::Array<rt::String*>* ids, UserProfilesCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Fire(callback, rt::NewArray<SocialUserProfile*>(0));
        return;
    }
    // The profiles are collected in userCache and delivered by TriggerUsersCallbackWrapper.
    usersCallback = callback;
    Call<Id::GameCenterPlatform_Internal_LoadUsers>(ids);
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // The calls that show native screens neither check the sign-in here nor report back; what
    // appears for a signed-out player is left to the native side.
    Call<Id::GameCenterPlatform_Internal_ShowAchievementsUI>();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    Call<Id::GameCenterPlatform_Internal_ShowLeaderboardUI>();
}

void GameCenterPlatform::ShowSpecificLeaderboardUI(rt::String* board, int32_t scope)
{
    // Shares its native slot with the static ShowLeaderboardUI below. This one serves the
    // interface and already has the scope as an integer.
    Call<Id::GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(board, scope);
}

void GameCenterPlatform::ShowLeaderboardUI(rt::String* board, TimeScope scope)
{
    // The static form for scripts that know they use Game Center, with the scope as an enum. The
    // cast gives the native slot the same integer as the interface method does.
    Call<Id::GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(board, static_cast<int32_t>(scope));
}

SocialLeaderboard* GameCenterPlatform::CreateLeaderboard()
{
    // A plain SocialLeaderboard, the exact type that the checks in LoadScores and GetLoading
    // accept.
    return rt::NewObject<SocialLeaderboard>();
}

SocialAchievement* GameCenterPlatform::CreateAchievement()
{
    return rt::NewObject<SocialAchievement>();
}

void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    // The answer comes through TriggerResetAchievementCallback. No sign-in check is made first.
    resetCallback = callback;
    Call<Id::GameCenterPlatform_Internal_ResetAllAchievements>();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
{
    Call<Id::GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(value);
}

// --- called by the native side
// -------------------------------------------------------------------------------

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // First, so the callback already finds the new name, id and sign-in state on the local user.
    // It runs after a failed sign-in too, which sets authenticated to what the native side now
    // says.
    PopulateLocalUser();
    if (BoolCallback* callback = authenticateCallback)
    {
        // Cleared before the call and not after: a callback that calls Authenticate again stores a
        // new callback here, and clearing afterwards would wipe it out.
        authenticateCallback = nullptr;
        // Only 1 means success; any other number, such as 2, reaches the script as false.
        callback->Invoke(result == 1);
    }
}

void GameCenterPlatform::SafeClearArray(rt::Array<SocialUserProfile*>*& cache, int32_t size)
{
    // The cache is passed by reference, so a new array replaces the static field itself. An array
    // of the right length is kept along with its entries until the setters overwrite them: length
    // 3 with size 3 keeps it, while size 5 gives five null slots. A negative size gives an empty
    // array.
    if (cache == nullptr || cache->Length() != size)
        cache = rt::NewArray<SocialUserProfile*>(size < 0 ? 0 : size);
}

void GameCenterPlatform::SafeSetUserImage(rt::Array<SocialUserProfile*>* cache, Texture2D* texture,
                                          int32_t index)
{
    if (cache == nullptr)
        rt::RaiseNullReferenceException();
    // An index outside the cache is logged and ignored, so one bad picture does not stop the rest.
    // For a cache of 3 the accepted indexes are 0 to 2.
    if (index < 0 || index >= cache->Length())
    {
        LogPlain(lit::kImageIndexOutOfRange);
        LogPlain(lit::kImageIndexCacheSize);
        return;
    }
    SocialUserProfile* profile = (*cache)[index];
    // The slot is null until its profile was stored, so the profile has to arrive before its
    // picture.
    if (profile == nullptr)
        rt::RaiseNullReferenceException();
    profile->image = texture;
}

namespace
{
// Shared by SetFriends and SetUser, which differ only in the cache they fill. Each call makes a
// new profile object, so storing to the same index twice replaces the profile and any picture set
// on it in between.
void StoreProfile(rt::Array<SocialUserProfile*>* cache, const GcUserProfileData& data, int32_t index)
{
    if (cache == nullptr)
        rt::RaiseNullReferenceException();
    // The array never grows here: the size must have been announced through ClearFriends or
    // ClearUsers, and an index past it is logged and dropped.
    if (index < 0 || index >= cache->Length())
    {
        Debug::Log(rt::StringNew(lit::kProfileIndexOutOfRange));
        return;
    }
    (*cache)[index] = data.ToUserProfile();
}
} // namespace

void GameCenterPlatform::ClearFriends(int32_t size)
{
    // First step of a friends delivery. SetFriends, SetFriendImage and finally
    // TriggerFriendsCallbackWrapper follow.
    SafeClearArray(friendCache, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    StoreProfile(friendCache, data, index);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    // Works on the profile already in the slot, so it has to come after SetFriends for the same
    // index.
    SafeSetUserImage(friendCache, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    // The friends are put on the local user before the callback runs, because the callback
    // receives just a success flag and the script reads the list from the user.
    if (friendCache != nullptr)
    {
        if (localUser == nullptr)
            localUser = rt::NewObject<SocialLocalUser>();
        // The array is shared and not copied, so the local user and the cache see the same
        // entries.
        localUser->friends = friendCache;
    }
    // The callback stays stored after the call, unlike the one for sign-in. A null one is skipped,
    // since a script may load friends without asking for an answer.
    if (friendsCallback != nullptr)
        friendsCallback->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    // First step of a users delivery, with the same order of calls as for friends but a cache of
    // its own, so the two can run side by side.
    SafeClearArray(userCache, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    StoreProfile(userCache, data, index);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(userCache, texture, index);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    // The script receives the cache array itself. There is no success flag; the array is the whole
    // answer.
    if (usersCallback != nullptr)
        usersCallback->Invoke(userCache);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    // The same rule as SafeClearArray, written out again because the element type differs: a
    // matching length keeps the array, and a negative size gives an empty one.
    if (descriptionCache == nullptr || descriptionCache->Length() != size)
        descriptionCache = rt::NewArray<SocialAchievementDescription*>(size < 0 ? 0 : size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    // A missing cache raises here, while SetAchievementDescriptionImage below treats it like a bad
    // index and just logs.
    if (descriptionCache == nullptr)
        rt::RaiseNullReferenceException();
    if (index < 0 || index >= descriptionCache->Length())
    {
        LogPlain(lit::kDescriptionImageOutOfRange);
        return;
    }
    (*descriptionCache)[index] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    if (descriptionCache == nullptr || index < 0 || index >= descriptionCache->Length())
    {
        LogPlain(lit::kDescriptionImageOutOfRange);
        return;
    }
    // Null when no description was stored at this index yet, so SetAchievementDescription must
    // come first.
    SocialAchievementDescription* description = (*descriptionCache)[index];
    if (description == nullptr)
        rt::RaiseNullReferenceException();
    description->image = texture;
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    // With nobody waiting or no cache there is nothing to deliver, and the empty-list message is
    // not logged either.
    if (descriptionsCallback == nullptr || descriptionCache == nullptr)
        return;
    if (descriptionCache->Length() == 0)
        LogPlain(lit::kNoDescriptions);
    // An empty array is still delivered after the log line, so a waiting script always gets its
    // answer.
    descriptionsCallback->Invoke(descriptionCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(rt::Array<GcAchievementData>* records)
{
    // Tested before the conversion, so no objects are made when nobody is waiting for them.
    if (achievementsCallback == nullptr)
        return;
    // A null array and an empty one are treated alike: the message is logged and the callback gets
    // an empty array, not null.
    const int32_t n = records != nullptr ? records->Length() : 0;
    if (n == 0)
        LogPlain(lit::kNoAchievements);
    // A new array for each answer, so scripts may keep it; a later answer does not change it.
    auto* converted = rt::NewArray<SocialAchievement*>(n);
    for (int32_t i = 0; i < n; ++i)
        (*converted)[i] = (*records)[i].ToAchievement();
    achievementsCallback->Invoke(converted);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(rt::Array<GcScoreData>* records)
{
    if (scoresCallback == nullptr)
        return;
    // Null counts as no records, as for achievements, but an empty result is not logged here.
    const int32_t n = records != nullptr ? records->Length() : 0;
    auto* converted = rt::NewArray<SocialScore*>(n);
    for (int32_t i = 0; i < n; ++i)
        (*converted)[i] = (*records)[i].ToScore();
    scoresCallback->Invoke(converted);
}

void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    // This wrapper and the three after it pass the flag on and leave the callback stored, so the
    // slot keeps it until the next request of that kind replaces it. A null callback is skipped.
    if (progressCallback != nullptr)
        progressCallback->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    if (scoreCallback != nullptr)
        scoreCallback->Invoke(success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    if (leaderboardCallback != nullptr)
        leaderboardCallback->Invoke(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (resetCallback != nullptr)
        resetCallback->Invoke(result);
}

void ResetGameCenterPlatformForTests()
{
    using P = GameCenterPlatform;
    // All of this state is static and would otherwise leak from one test into the next, including
    // callbacks that belong to a finished test.
    P::authenticateCallback = P::friendsCallback = P::progressCallback = P::scoreCallback = nullptr;
    P::leaderboardCallback = P::resetCallback = nullptr;
    P::descriptionsCallback = nullptr;
    P::achievementsCallback = nullptr;
    P::scoresCallback = nullptr;
    P::usersCallback = nullptr;
    P::localUser = nullptr;
    // Called directly because EnsureStatics would do nothing while nativeBoards exists. It
    // replaces the caches and the list with empty ones.
    P::StaticCtor();
    // Makes the next use of the facade build a new platform object, and drops a backend that a
    // test put in place.
    SocialFacade::s_Active = nullptr;
}

// --- registration
// ----------------------------------------------------------------------------------------------

void RegisterGameCenterClasses(rt::Image* image)
{
    using namespace rt;
    // S marks static members scripts may call, PS the private static entry points for the native
    // side, and V the public virtual methods that fill the interface or replace ToString.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr const char* ns = "TorvoEngine.SocialPlatforms";
    constexpr const char* gc = "TorvoEngine.SocialPlatforms.GameCenter";

    // The callback types are registered ahead of the classes whose fields and methods refer to
    // them.
    RegisterDelegate<BoolCallback>(image, ns, "BoolCallback");
    RegisterDelegate<AchievementDescriptionsCallback>(image, ns, "AchievementDescriptionsCallback");
    RegisterDelegate<AchievementsCallback>(image, ns, "AchievementsCallback");
    RegisterDelegate<ScoresCallback>(image, ns, "ScoresCallback");
    RegisterDelegate<UserProfilesCallback>(image, ns, "UserProfilesCallback");
    ClassBuilder<UserScope>(image, ns, "UserScope")
        .value("Global", UserScope::Global)
        .value("FriendsOnly", UserScope::FriendsOnly);
    ClassBuilder<TimeScope>(image, ns, "TimeScope")
        .value("Today", TimeScope::Today)
        .value("Week", TimeScope::Week)
        .value("AllTime", TimeScope::AllTime);
    ClassBuilder<ScoreRange>(image, ns, "ScoreRange")
        .TORVO_RT_FIELD(ScoreRange, start)
        .TORVO_RT_FIELD(ScoreRange, count);

    using UP = SocialUserProfile;
    // Only the constructor without arguments is registered, and the cast picks it from the two
    // overloads. The longer one is used by ToUserProfile on the C++ side.
    ClassBuilder<UP>(image, ns, "SocialUserProfile")
        .TORVO_RT_FIELD(UP, userName, FieldAttr::Private)
        .TORVO_RT_FIELD(UP, userId, FieldAttr::Private)
        .TORVO_RT_FIELD(UP, isFriend, FieldAttr::Private)
        .TORVO_RT_FIELD(UP, presence, FieldAttr::Private)
        .TORVO_RT_FIELD(UP, image, FieldAttr::Private)
        .constructor<static_cast<void (UP::*)()>(&UP::Ctor)>()
        .TORVO_RT_OVERLOAD(UP, ToString, (rt::String* (UP::*)()), V);
    using LU = SocialLocalUser;
    // Registered after its parent. It lists its own fields only and has no ToString of its own, so
    // it prints like a plain profile.
    ClassBuilder<LU, UP>(image, ns, "SocialLocalUser")
        .TORVO_RT_FIELD(LU, friends, FieldAttr::Private)
        .TORVO_RT_FIELD(LU, authenticated, FieldAttr::Private)
        .TORVO_RT_FIELD(LU, underage, FieldAttr::Private)
        .constructor<static_cast<void (LU::*)()>(&LU::Ctor)>()
        .TORVO_RT_METHOD(LU, Authenticate)
        .TORVO_RT_METHOD(LU, LoadFriends);
    using A = SocialAchievement;
    ClassBuilder<A>(image, ns, "SocialAchievement")
        .TORVO_RT_FIELD(A, completed, FieldAttr::Private)
        .TORVO_RT_FIELD(A, hidden, FieldAttr::Private)
        .TORVO_RT_FIELD(A, lastReportedDate, FieldAttr::Private)
        .TORVO_RT_FIELD(A, id)
        .TORVO_RT_FIELD(A, percentCompleted)
        .constructor<static_cast<void (A::*)()>(&A::Ctor)>()
        .TORVO_RT_OVERLOAD(A, ToString, (rt::String* (A::*)()), V);
    using AD = SocialAchievementDescription;
    ClassBuilder<AD>(image, ns, "SocialAchievementDescription")
        .TORVO_RT_FIELD(AD, title, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, image, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, achievedDescription, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, unachievedDescription, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, hidden, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, points, FieldAttr::Private)
        .TORVO_RT_FIELD(AD, id)
        .TORVO_RT_OVERLOAD(AD, ToString, (rt::String* (AD::*)()), V);
    using SC = SocialScore;
    // No constructor is listed: scripts receive scores from a load or from a board, while C++ code
    // makes them.
    ClassBuilder<SC>(image, ns, "SocialScore")
        .TORVO_RT_FIELD(SC, date, FieldAttr::Private)
        .TORVO_RT_FIELD(SC, formattedValue, FieldAttr::Private)
        .TORVO_RT_FIELD(SC, userId, FieldAttr::Private)
        .TORVO_RT_FIELD(SC, rank, FieldAttr::Private)
        .TORVO_RT_FIELD(SC, leaderboardId)
        .TORVO_RT_FIELD(SC, value)
        .TORVO_RT_METHOD(SC, ReportScore)
        .TORVO_RT_OVERLOAD(SC, ToString, (rt::String* (SC::*)()), V);
    using LB = SocialLeaderboard;
    ClassBuilder<LB>(image, ns, "SocialLeaderboard")
        .TORVO_RT_FIELD(LB, loading, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, localUserScore, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, maxRange, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, scores, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, title, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, userIds, FieldAttr::Private)
        .TORVO_RT_FIELD(LB, id)
        .TORVO_RT_FIELD(LB, userScope)
        .TORVO_RT_FIELD(LB, range)
        .TORVO_RT_FIELD(LB, timeScope)
        .constructor<&LB::Ctor>()
        .TORVO_RT_METHOD(LB, SetUserFilter)
        .TORVO_RT_METHOD(LB, LoadScores)
        .TORVO_RT_METHOD(LB, get_loading)
        .TORVO_RT_OVERLOAD(LB, ToString, (rt::String* (LB::*)()), V);

    using IB = ISocialBackend;
    // Each entry ties a method name and signature to the static slot the wrappers dispatch
    // through. LoadScores appears twice with different signatures, and each must point to its own
    // slot: the board object to s_LoadLeaderboardScores, the id to s_LoadScores.
    ClassBuilder<IB>(image, ns, "ISocialBackend", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<SocialLocalUser*()>("get_localUser", &IB::s_GetLocalUser)
        .abstractMethod<void(rt::String*, double, BoolCallback*)>("ReportProgress", &IB::s_ReportProgress)
        .abstractMethod<void(AchievementDescriptionsCallback*)>("LoadAchievementDescriptions",
                                                                &IB::s_LoadAchievementDescriptions)
        .abstractMethod<void(AchievementsCallback*)>("LoadAchievements", &IB::s_LoadAchievements)
        .abstractMethod<void(int64_t, rt::String*, BoolCallback*)>("ReportScore", &IB::s_ReportScore)
        .abstractMethod<SocialLeaderboard*()>("CreateLeaderboard", &IB::s_CreateLeaderboard)
        .abstractMethod<void()>("ShowAchievementsUI", &IB::s_ShowAchievementsUI)
        .abstractMethod<void()>("ShowLeaderboardUI", &IB::s_ShowLeaderboardUI)
        .abstractMethod<void(SocialLocalUser*, BoolCallback*)>("Authenticate", &IB::s_Authenticate)
        .abstractMethod<void(rt::String*, int32_t)>("ShowSpecificLeaderboardUI",
                                                    &IB::s_ShowSpecificLeaderboardUI)
        .abstractMethod<void(SocialLeaderboard*, BoolCallback*)>("LoadScores", &IB::s_LoadLeaderboardScores)
        .abstractMethod<void(SocialLocalUser*, BoolCallback*)>("LoadFriends", &IB::s_LoadFriends)
        .abstractMethod<void(rt::String*, ScoresCallback*)>("LoadScores", &IB::s_LoadScores)
        .abstractMethod<void(rt::Array<rt::String*>*, UserProfilesCallback*)>("LoadUsers", &IB::s_LoadUsers)
        .abstractMethod<SocialAchievement*()>("CreateAchievement", &IB::s_CreateAchievement)
        .abstractMethod<bool(SocialLeaderboard*)>("GetLoading", &IB::s_GetLoading);

    // The facade sits in the parent namespace, so the name is written out here and ns is not used.
    ClassBuilder<SocialFacade>(image, "TorvoEngine", "SocialFacade", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(SocialFacade, s_Active, FieldAttr::Private)
        .TORVO_RT_METHOD(SocialFacade, get_Active, S)
        .TORVO_RT_METHOD(SocialFacade, set_Active, S)
        .TORVO_RT_METHOD(SocialFacade, get_localUser, S)
        .TORVO_RT_METHOD(SocialFacade, ReportProgress, S)
        .TORVO_RT_METHOD(SocialFacade, LoadAchievementDescriptions, S)
        .TORVO_RT_METHOD(SocialFacade, LoadAchievements, S)
        .TORVO_RT_METHOD(SocialFacade, ReportScore, S)
        .TORVO_RT_METHOD(SocialFacade, CreateLeaderboard, S)
        .TORVO_RT_METHOD(SocialFacade, ShowAchievementsUI, S)
        .TORVO_RT_METHOD(SocialFacade, ShowLeaderboardUI, S);

    // The records are listed field by field in a fixed order. They are what the native side fills,
    // so a change to one of them has to be made on both sides.
    ClassBuilder<GcAchievementData>(image, gc, "GcAchievementData")
        .TORVO_RT_FIELD(GcAchievementData, m_Id)
        .TORVO_RT_FIELD(GcAchievementData, m_Percent)
        .TORVO_RT_FIELD(GcAchievementData, m_Done)
        .TORVO_RT_FIELD(GcAchievementData, m_Hidden)
        .TORVO_RT_FIELD(GcAchievementData, m_ReportedAt);
    ClassBuilder<GcAchievementDescriptionData>(image, gc, "GcAchievementDescriptionData")
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_Id)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_Caption)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_Image)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_AchievedText)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_LockedText)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_Hidden)
        .TORVO_RT_FIELD(GcAchievementDescriptionData, m_Points);
    ClassBuilder<GcScoreData>(image, gc, "GcScoreData")
        .TORVO_RT_FIELD(GcScoreData, m_Board)
        .TORVO_RT_FIELD(GcScoreData, m_ValueLow)
        .TORVO_RT_FIELD(GcScoreData, m_ValueHigh)
        .TORVO_RT_FIELD(GcScoreData, m_Date)
        .TORVO_RT_FIELD(GcScoreData, m_Formatted)
        .TORVO_RT_FIELD(GcScoreData, m_Player)
        .TORVO_RT_FIELD(GcScoreData, m_Rank);
    ClassBuilder<GcUserProfileData>(image, gc, "GcUserProfileData")
        .TORVO_RT_FIELD(GcUserProfileData, displayName)
        .TORVO_RT_FIELD(GcUserProfileData, playerId)
        .TORVO_RT_FIELD(GcUserProfileData, friendFlag)
        .TORVO_RT_FIELD(GcUserProfileData, image);

    using GL = GcLeaderboard;
    // The finalizer is registered so that a request dropped without completing still releases its
    // native part.
    ClassBuilder<GL>(image, gc, "GcLeaderboard")
        .TORVO_RT_FIELD(GL, nativeHandle, FieldAttr::Private)
        .TORVO_RT_FIELD(GL, m_GenericLeaderboard, FieldAttr::Private)
        .TORVO_RT_FIELD(GL, m_Callback, FieldAttr::Private)
        .constructor<&GL::Ctor>()
        .finalizer<&GL::Finalize>()
        .TORVO_RT_METHOD(GL, Contains)
        .TORVO_RT_METHOD(GL, SetScores)
        .TORVO_RT_METHOD(GL, SetLocalScore)
        .TORVO_RT_METHOD(GL, SetMaxRange)
        .TORVO_RT_METHOD(GL, SetTitle)
        .TORVO_RT_METHOD(GL, LoadCompleted)
        .TORVO_RT_METHOD(GL, Internal_LoadScores, MethodAttr::Private)
        .TORVO_RT_METHOD(GL, Internal_LoadScoresWithUsers, MethodAttr::Private)
        .TORVO_RT_METHOD(GL, Loading)
        .TORVO_RT_METHOD(GL, Dispose);

    using P = GameCenterPlatform;
    // The methods marked V cover all the entries of ISocialBackend. LoadScoresOfBoard is
    // registered by hand because its script name differs from its C++ name; without that line the
    // interface's LoadScores by board id would have no implementation here. ShowLeaderboardUI is
    // listed twice, once as the interface method and once as the static form with a board and
    // scope.
    ClassBuilder<P>(image, gc, "GameCenterPlatform")
        .implements<ISocialBackend>()
        .TORVO_RT_STATIC_FIELD(P, authenticateCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, friendsCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, descriptionsCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, achievementsCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, progressCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, scoreCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, scoresCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, leaderboardCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, usersCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, descriptionCache, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, friendCache, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, userCache, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, resetCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, localUser, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, nativeBoards, FieldAttr::Private)
        .staticConstructor(&P::StaticCtor)
        .TORVO_RT_METHOD(P, get_localUser, V)
        .TORVO_RT_METHOD(P, ReportProgress, V)
        .TORVO_RT_METHOD(P, LoadAchievementDescriptions, V)
        .TORVO_RT_METHOD(P, LoadAchievements, V)
        .TORVO_RT_METHOD(P, ReportScore, V)
        .TORVO_RT_METHOD(P, CreateLeaderboard, V)
        .TORVO_RT_OVERLOAD(P, ShowAchievementsUI, (void (P::*)()), V)
        .TORVO_RT_OVERLOAD(P, ShowLeaderboardUI, (void (P::*)()), V)
        .TORVO_RT_METHOD(P, Authenticate, V)
        .TORVO_RT_METHOD(P, ShowSpecificLeaderboardUI, V)
        .TORVO_RT_METHOD(P, LoadScores, V)
        .TORVO_RT_METHOD(P, LoadFriends, V)
        .method<&P::LoadScoresOfBoard>("LoadScores", V)
        .TORVO_RT_METHOD(P, LoadUsers, V)
        .TORVO_RT_METHOD(P, CreateAchievement, V)
        .TORVO_RT_METHOD(P, GetLoading, V)
        .TORVO_RT_METHOD(P, ResetAllAchievements, S)
        .TORVO_RT_METHOD(P, ShowDefaultAchievementCompletionBanner, S)
        .TORVO_RT_OVERLOAD(P, ShowLeaderboardUI, (void (*)(rt::String*, TimeScope)), S)
        .TORVO_RT_METHOD(P, AuthenticateCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ClearFriends, PS)
        .TORVO_RT_METHOD(P, SetFriends, PS)
        .TORVO_RT_METHOD(P, SetFriendImage, PS)
        .TORVO_RT_METHOD(P, TriggerFriendsCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ClearUsers, PS)
        .TORVO_RT_METHOD(P, SetUser, PS)
        .TORVO_RT_METHOD(P, SetUserImage, PS)
        .TORVO_RT_METHOD(P, TriggerUsersCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ClearAchievementDescriptions, PS)
        .TORVO_RT_METHOD(P, SetAchievementDescription, PS)
        .TORVO_RT_METHOD(P, SetAchievementDescriptionImage, PS)
        .TORVO_RT_METHOD(P, TriggerAchievementDescriptionCallback, PS)
        .TORVO_RT_METHOD(P, AchievementCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ScoreLoaderCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ProgressCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, ScoreCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, LeaderboardCallbackWrapper, PS)
        .TORVO_RT_METHOD(P, TriggerResetAchievementCallback, PS)
        .TORVO_RT_METHOD(P, PopulateLocalUser, PS)
        .TORVO_RT_METHOD(P, SafeSetUserImage, PS);
}
} // namespace TorvoEngine::SocialPlatforms::GameCenter
