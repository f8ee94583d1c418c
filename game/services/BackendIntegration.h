// The game's face of its online backend, as far as the cake race asks it: the login state, title data
// by key, the current season id, an opponent's run for a track of the week, the player's league board
// position, and the uploads (user data, statistics, league scores). No backend client is linked on this
// machine, so every question is answered at once from what the process holds: the fixtures a test or a
// sample installs (`SetTitleData`, `s_seasonId`, `s_opponentRecord`, `s_boardPosition`), and every
// upload is kept where the next question (and a test) reads it back.
#pragma once

#include "game/services/ServerClock.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct BackendIntegration : rt::Object
{
    static inline bool s_loggedIn = false;
    static inline rt::Dictionary<rt::String*, rt::String*>* s_titleData = nullptr;
    // The season id text the server function answers; null: the request fails.
    static inline rt::String* s_seasonId = nullptr;
    // The opponent run's JSON text; null or empty: no opponent.
    static inline rt::String* s_opponentRecord = nullptr;
    // The player's position (0-based) on last season's board, and its value; -1: no entry.
    static inline int32_t s_boardPosition = -1;
    static inline int32_t s_boardValue = 0;
    static inline rt::Dictionary<rt::String*, rt::String*>* s_userData = nullptr;
    static inline rt::Dictionary<rt::String*, int32_t>* s_statistics = nullptr;
    static inline int32_t s_lastLeagueScore = -1;
    static inline int32_t s_lastLeague = 0;
    // The arguments of the last opponent request.
    static inline int32_t s_opponentWeekday = -1;

    static bool get_IsLoggedIn() { return s_loggedIn; }
    static void SetTitleData(rt::String* key, rt::String* value);
    // The title data's text under the key: false when the key is missing (the request's error).
    static bool GetTitleData(rt::String* key, rt::String** value);
    static rt::String* GetSeasonId() { return s_seasonId; }
    // The opponent run for the weekday's track at this level and win balance; the empty text for none.
    static rt::String* GetOpponentRecord(int32_t weekday, int32_t playerLevel, int32_t winBalance);
    static bool GetLeagueBoardAroundPlayer(int32_t league, int32_t* position, int32_t* value);
    static void UpdateUserData(rt::String* key, rt::String* value);
    static rt::String* GetUserData(rt::String* key);
    // Adds the amount to the player's statistic of that name.
    static void SubmitStatistic(rt::String* name, int32_t amount);
    static int32_t GetStatistic(rt::String* name);
    static void SubmitLeagueScore(int32_t league, int32_t value);
    // Forgets every fixture and upload.
    static void Reset();

    static void RegisterClass(rt::Image* image);
};
