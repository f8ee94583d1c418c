/*
 * Turns the cake race's questions and uploads into calls on the current backend client or on the
 * race's cloud scripts, and counts the server's time onward between answers. Managed handlers are
 * wrapped in a holder that the client's callbacks capture, so they stay reachable until the answer
 * comes. The two script questions go through a ScriptRelay, which adapts the script service's
 * answer to the caller's handler and reads the shared s_raceFallback flag. ServerClock stands
 * apart: Receive stores a server time beside the local clock readings, and the getters add the
 * time elapsed since then.
 */
#include "game/services/BackendIntegration.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace backend_integration
{
using backend_services::ErrorTo;
using backend_services::Hold;

// Copies through c_str(), so a text with an embedded NUL ends there.
rt::String* Text(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// A null list gives an empty vector and null keys are skipped, so the result can be shorter than
// the list.
std::vector<std::string> Names(rt::List<rt::String*>* keys)
{
    std::vector<std::string> out;
    for (int32_t i = 0; keys != nullptr && i < keys->get_Count(); ++i)
        if (rt::String* key = keys->get_Item(i); key != nullptr)
            out.push_back(rt::StringToUtf8(key));
    return out;
}

// The answers of the race's state script (its first text is the season id) and of its numbers script
// (the run, or a failed lookup), handed to the caller's text handler.
struct ScriptRelay : rt::Object
{
    ScriptTextAnswer* m_handler;

    // Adapts the two-text answer to a one-text handler by dropping the second text. After a failed
    // script run the first text is empty and the handler still receives it.
    void OnState(rt::String* first, rt::String*)
    {
        if (m_handler != nullptr)
            m_handler->Invoke(first);
    }
    void OnNumbers(rt::String* text)
    {
        // RunNumbersScript sets the flag before it invokes this delegate, so it is up to date
        // here. The hub's mark is set before the handler runs, so that the handler can already
        // read it; this method never clears it.
        if (CloudScriptService::s_raceFallback)
            CakeRaceHub::s_opponentLookupFailed = true;
        if (m_handler != nullptr)
            m_handler->Invoke(text);
    }
    static ScriptRelay* For(ScriptTextAnswer* handler)
    {
        // A new relay for each call keeps the handlers of overlapping calls apart.
        auto* relay = rt::New<ScriptRelay>();
        relay->m_handler = handler;
        return relay;
    }
};

// The client, or null after telling the error handler (code 0: no backend).
template <class Error> backend::GameBackend* ClientOr(Error* onError)
{
    // Tests only that a client exists, not that the player is logged in. The error handler is
    // invoked right here, before the calling method returns.
    backend::GameBackend* client = backend::CurrentBackend();
    if (client == nullptr && onError != nullptr)
        onError->Invoke(0);
    return client;
}
} // namespace backend_integration

bool BackendIntegration::get_IsLoggedIn()
{
    return backend_services::LoggedIn();
}

void BackendIntegration::RaiseLoggedIn()
{
    if (s_loggedIn != nullptr)
        s_loggedIn->Invoke();
}

void BackendIntegration::GetTitleData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult,
                                      TitleDataError* onError)
{
    GameBackendSession::ReadTitleData(keys, onResult, onError);
}

void BackendIntegration::GetSeasonId(ScriptTextAnswer* handler)
{
    using backend_integration::ScriptRelay;
    if (!get_IsLoggedIn())
        return;
    CloudScriptService::RunStateScript(
        rt::NewDelegate<ScriptPairAnswer, &ScriptRelay::OnState>(ScriptRelay::For(handler)));
}

void BackendIntegration::GetOpponentRecord(int32_t weekday, int32_t playerLevel, int32_t winBalance,
                                           ScriptTextAnswer* handler)
{
    using backend_integration::ScriptRelay;
    if (!get_IsLoggedIn())
        return;
    // RunNumbersScript only ever raises this flag, so without the reset an earlier failure would
    // make OnNumbers mark this lookup as failed too. The flag is static, shared by all lookups.
    CloudScriptService::s_raceFallback = false;
    CloudScriptService::RunNumbersScript(
        weekday, playerLevel, winBalance,
        rt::NewDelegate<ScriptTextAnswer, &ScriptRelay::OnNumbers>(ScriptRelay::For(handler)));
}

rt::String* BackendIntegration::LeagueStatisticName(int32_t league, bool previousSeason)
{
    // Leagues outside 1 to 6 are clamped, so 0 reads league 1's name and 9 reads league 6's; the
    // index never leaves that range.
    const int32_t index = league < 1 ? 1 : (league > 6 ? 6 : league);
    const std::string base = CakeRaceHub::kStatisticNames[index];
    const bool even = CakeRaceHub::StoredSeasonId() % 2 == 0;
    // A season keeps its name when it becomes the previous one. In season 7 (odd) the current
    // board is the "_alt" name; in season 8 (even) the previous board is again "_alt", while the
    // current one takes the plain name.
    if ((previousSeason && even) || (!previousSeason && !even))
    {
        char name[96];
        std::snprintf(name, sizeof name, kAlternateFormat, base.c_str());
        return rt::StringNew(name);
    }
    return backend_integration::Text(base);
}

void BackendIntegration::GetLeagueBoardAroundPlayer(int32_t league, EntriesAnswer* onResult,
                                                    BackendError* onError, bool previousSeason,
                                                    int32_t maxEntries)
{
    backend::GameBackend* client = backend_integration::ClientOr(onError);
    if (client == nullptr)
        return;
    auto held = backend_integration::Hold(onResult);
    // The board's name is worked out at the call, so a change of the stored season while the query
    // is under way does not change which board is answered.
    client->QueryAroundPlayer(
        rt::StringToUtf8(LeagueStatisticName(league, previousSeason)), maxEntries,
        [held](const std::vector<backend::LeaderboardEntry>& entries)
        {
            if (auto* answer = held->Get<EntriesAnswer>())
                answer->Invoke(backend_services::ToEntries(entries));
        },
        backend_integration::ErrorTo(onError));
}

void BackendIntegration::GetPlayerStatistics(rt::String* statistic, StatisticAnswer* onResult,
                                             BackendError* onError)
{
    backend::GameBackend* client = backend_integration::ClientOr(onError);
    // A null statistic ends the call without either handler running; a missing client has already
    // been reported by ClientOr.
    if (client == nullptr || statistic == nullptr)
        return;
    auto held = backend_integration::Hold(onResult);
    client->GetStatistics(
        {rt::StringToUtf8(statistic)},
        [held](const std::vector<backend::StatisticValue>& values)
        {
            // One name was asked for, so the first value is the answer. A missing value arrives as
            // 0, which the handler cannot tell from a stored 0.
            if (auto* answer = held->Get<StatisticAnswer>())
                answer->Invoke(values.empty() ? 0 : values.front().value);
        },
        backend_integration::ErrorTo(onError));
}

void BackendIntegration::GetUserData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult,
                                     TitleDataError* onError)
{
    backend::GameBackend* client = backend_integration::ClientOr(onError);
    if (client == nullptr)
        return;
    auto answer = backend_integration::Hold(onResult);
    // This handler is a TitleDataError, not the BackendError that ErrorTo takes, so it is held and
    // invoked separately.
    auto error = backend_integration::Hold(onError);
    client->GetUserData(
        backend_integration::Names(keys), 0,
        [answer](const std::map<std::string, backend::UserDataRecord>& records, int32_t)
        {
            auto* callback = answer->Get<TitleDataAnswer>();
            if (callback == nullptr)
                return;
            auto* values = rt::NewDictionary<rt::String*, rt::String*>();
            for (const auto& [key, record] : records)
                values->set_Item(backend_integration::Text(key), backend_integration::Text(record.value));
            callback->Invoke(values);
        },
        [error](int code, const std::string&)
        {
            if (auto* callback = error->Get<TitleDataError>())
                callback->Invoke(code);
        });
}

void BackendIntegration::UpdateUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t visibility)
{
    // The login test also covers the existence of a client, which is why CurrentBackend() is used
    // below without a null check.
    if (!get_IsLoggedIn() || data == nullptr)
        return;
    std::map<std::string, std::string> entries;
    // Pairs with a null key are left out, but a null value is sent as an empty text under its key.
    for (auto pair : *data)
        if (pair.Key != nullptr)
            entries[rt::StringToUtf8(pair.Key)] =
                pair.Value != nullptr ? rt::StringToUtf8(pair.Value) : std::string();
    backend::CurrentBackend()->UpdateUserData(entries, visibility, nullptr, nullptr);
}

void BackendIntegration::SubmitStatistic(rt::String* statistic, int32_t value)
{
    if (!get_IsLoggedIn() || statistic == nullptr)
        return;
    backend::CurrentBackend()->UpdateStatistics(
        {backend::StatisticValue{rt::StringToUtf8(statistic), value, 0}}, nullptr, nullptr);
}

void BackendIntegration::SubmitLeagueScore(int32_t league, int32_t value, BackendNotificationAnswer* onResult,
                                           BackendError* onError)
{
    // Unlike SubmitStatistic, which returns silently, a logged-out call reports an error, and does
    // so before returning.
    if (!get_IsLoggedIn())
    {
        if (onError != nullptr)
            onError->Invoke(backend::names::kErrorNotLoggedIn);
        return;
    }
    auto held = backend_integration::Hold(onResult);
    backend::CurrentBackend()->UpdateStatistics(
        {backend::StatisticValue{rt::StringToUtf8(LeagueStatisticName(league, false)), value, 0}},
        [held]
        {
            if (auto* done = held->Get<BackendNotificationAnswer>())
                done->Invoke();
        },
        backend_integration::ErrorTo(onError));
}

void ServerClock::Receive(int64_t serverSeconds)
{
    s_received = true;
    s_serverSeconds = serverSeconds;
    // Both local clocks are read as the server's seconds are stored. The getters count onward from
    // these readings, so the fields must be changed together.
    s_receivedAt = TorvoEngine::Time::get_realtimeSinceStartup();
    s_receivedAtTicks = MachineTicksNow();
}

double ServerClock::ElapsedSince(double realtimeAt, int64_t machineTicksAt, double realtimeNow)
{
    double elapsed = realtimeNow - realtimeAt;
    // The clock that advanced less wins; ticks count 1e7 to the second. With 100 s of realtime and
    // 400,000,000 ticks gone by, the result is min(100, 40) = 40 s. Without a tick source realtime
    // alone decides.
    if (s_machineTicks != nullptr)
        elapsed = std::min(elapsed, static_cast<double>(s_machineTicks() - machineTicksAt) / 1e7);
    // A clock that went backwards gives a negative difference, cut to 0 so that the server time
    // never drops below the received value.
    return elapsed > 0.0 ? elapsed : 0.0;
}

int64_t ServerClock::GetServerTime()
{
    if (!s_received)
        return kDefaultDate;
    const double elapsed = ElapsedSince(s_receivedAt, s_receivedAtTicks, TorvoEngine::Time::get_realtimeSinceStartup());
    // The cast drops the fraction: 1000 received and 2.9 s elapsed give 1002.
    return s_serverSeconds + static_cast<int64_t>(elapsed);
}

int64_t ServerClock::GetUnixTime()
{
    // Before the first answer this is 0, whereas GetServerTime gives kDefaultDate. The offset is
    // applied only here, so the two getters differ by s_offset once a time has been received.
    return s_received ? GetServerTime() + s_offset : 0;
}

void ServerClock::Reset()
{
    s_received = false;
    s_serverSeconds = 0;
    s_receivedAt = 0.0;
    s_receivedAtTicks = 0;
    s_offset = 0;
}

int32_t ServerClock::DayOfWeek(int64_t seconds)
{
    // The day is taken in UTC, with Sunday as 0 and Saturday as 6: second 0, a Thursday, gives 4.
    const time_t t = static_cast<time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts.tm_wday;
}

int32_t ServerClock::Year(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    // tm_year counts from 1900, so second 0 has 70 there and gives 1970.
    return parts.tm_year + 1900;
}

void BackendIntegration::RegisterClass(rt::Image* image)
{
    using B = BackendIntegration;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Only the login delegate is registered here; the answer and error delegates declared in
    // BackendServices.h are registered by LeaderboardService and CloudScriptService.
    rt::RegisterDelegate<BackendLoggedIn>(image, game::kGameNamespace, "BackendLoggedIn");
    rt::ClassBuilder<B>(image, game::kGameNamespace, "BackendIntegration", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(B, s_loggedIn, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(B, get_IsLoggedIn, St)
        .TORVO_RT_METHOD(B, add_LoggedIn, St)
        .TORVO_RT_METHOD(B, remove_LoggedIn, St)
        .TORVO_RT_METHOD(B, GetTitleData, St)
        .TORVO_RT_METHOD(B, GetSeasonId, St)
        .TORVO_RT_METHOD(B, GetOpponentRecord, St)
        .TORVO_RT_METHOD(B, GetLeagueBoardAroundPlayer, St)
        .TORVO_RT_METHOD(B, GetPlayerStatistics, St)
        .TORVO_RT_METHOD(B, UpdateUserData, St)
        .TORVO_RT_METHOD(B, SubmitStatistic, St)
        .TORVO_RT_METHOD(B, SubmitLeagueScore, St);
    using R = backend_integration::ScriptRelay;
    // The relay's two methods are instance methods, so they are registered without the static
    // flags used above.
    rt::ClassBuilder<R>(image, game::kGameNamespace, "BackendScriptRelay", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_handler, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(R, OnState)
        .TORVO_RT_METHOD(R, OnNumbers);
}

void ServerClock::RegisterClass(rt::Image* image)
{
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<ServerClock>(image, game::kGameNamespace, "ServerClock", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ServerClock, GetServerTime, St)
        .TORVO_RT_METHOD(ServerClock, GetUnixTime, St);
}
