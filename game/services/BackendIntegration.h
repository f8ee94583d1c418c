// The game's face of its online backend, as far as the cake race asks it: the login state and its
// notification, title data by key, the current season id and an opponent's run (the race's two backend
// scripts), the player's statistics and the league boards, and the uploads (user data, statistics, league
// scores). Everything goes to the game backend the backend session (GameBackendSession) is logged in to:
// every call returns at once and its handlers run later, on the main thread, when the session's pump
// delivers the client's answer. Logged out, the questions that need a player answer nothing.
// The league statistics alternate between two names by the parity of the race's stored season, so that
// the previous season's board stays readable while the current one fills.
#pragma once

#include "game/services/BackendServices.h"
#include "game/services/GameBackendSession.h"
#include "game/services/ServerClock.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct BackendLoggedIn : rt::TypedDelegate<void()>
{
};

struct BackendIntegration : rt::Object
{
    static constexpr const char* kAlternateFormat = "%s_alt";

    static inline BackendLoggedIn* s_loggedIn = nullptr;

    static bool get_IsLoggedIn();
    // Handlers told when a login of the backend session completes (added once, never removed).
    static void add_LoggedIn(BackendLoggedIn* handler) { rt::EventAdd(s_loggedIn, handler); }
    static void remove_LoggedIn(BackendLoggedIn* handler) { rt::EventRemove(s_loggedIn, handler); }
    static void RaiseLoggedIn();

    // The title data's texts of the keys that exist; the error's code when the backend fails (0 without
    // a backend).
    static void GetTitleData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult, TitleDataError* onError);
    // The current season id as a decimal text (the race's state script); nothing when logged out.
    static void GetSeasonId(ScriptTextAnswer* handler);
    // The opponent run for the weekday's track at this level and win balance (the race's numbers
    // script): a race record's JSON text, or the empty text. When the script fails or answers no run the
    // hub's opponent lookup is marked failed and the handler still runs. Nothing when logged out.
    static void GetOpponentRecord(int32_t weekday, int32_t playerLevel, int32_t winBalance,
                                  ScriptTextAnswer* handler);
    // Up to `maxEntries` entries of the league's board (last season's when asked) around the player.
    static void GetLeagueBoardAroundPlayer(int32_t league, EntriesAnswer* onResult, BackendError* onError,
                                           bool previousSeason, int32_t maxEntries);
    // The player's value of the statistic (0 when the player has none).
    static void GetPlayerStatistics(rt::String* statistic, StatisticAnswer* onResult, BackendError* onError);
    // The player's user data of the keys that hold values.
    static void GetUserData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult, TitleDataError* onError);
    // Writes the entries into the player's user data (visibility 0 private, 1 public); nothing logged out.
    static void UpdateUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t visibility);
    // Sets the player's statistic of that name.
    static void SubmitStatistic(rt::String* statistic, int32_t value);
    // Sets the player's value on the league's board of the current season.
    static void SubmitLeagueScore(int32_t league, int32_t value, BackendNotificationAnswer* onResult,
                                  BackendError* onError);
    // The board statistic of a league (1 to 6) this season or the previous one.
    static rt::String* LeagueStatisticName(int32_t league, bool previousSeason);

    static void RegisterClass(rt::Image* image);
};
