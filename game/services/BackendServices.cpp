/*
 * Carries the race's statistics, leaderboard and cloud-script calls to the current backend client
 * and turns its answers into managed objects. Each call wraps its managed callback with Hold, and
 * the lambdas given to the client share that holder and look the callback up when the answer
 * arrives. Track statistics first get their name from the parity of the stored season. Script
 * answers are JSON texts that two parsing methods reduce to plain strings; a numbers run without a
 * usable value also raises the static s_raceFallback, which the caller has to clear before the
 * next run.
 */
#include "game/services/BackendServices.h"

#include <cstdio>
#include <memory>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GenericRecords.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/services/GameBackendSession.h"
#include "platform/backend/BackendJson.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
namespace names = backend::names;

// Both script runs call this on a successful result before they parse the answer.
void WriteScriptLogs(const backend::ScriptResult& result);

namespace
{
rt::String* Text(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

} // namespace

namespace backend_services
{
std::shared_ptr<Held> Hold(rt::Object* object)
{
    // Held cannot be copied, while the client's callbacks are copyable function objects. Sharing
    // one Held lets each copy of a lambda, and a success and failure pair, use the same GC handle,
    // which is freed once when the last of them is destroyed.
    return std::make_shared<Held>(object);
}

backend::GameBackend::Failure ErrorTo(BackendError* onError)
{
    auto held = Hold(onError);
    // Only the code reaches the managed handler; the client's message text is dropped. With a null
    // handler the failure passes silently.
    return [held](int code, const std::string&)
    {
        if (auto* error = held->Get<BackendError>())
            error->Invoke(code);
    };
}

rt::List<BackendEntry*>* ToEntries(const std::vector<backend::LeaderboardEntry>& entries)
{
    // The entries keep the client's order, and values and positions are copied unchanged. No
    // entries give an empty list, not null.
    auto* list = rt::NewList<BackendEntry*>();
    for (const backend::LeaderboardEntry& e : entries)
    {
        auto* entry = rt::New<BackendEntry>();
        entry->m_playerId = Text(e.playerId);
        entry->m_displayName = Text(e.displayName);
        entry->m_value = e.value;
        entry->m_position = e.position;
        list->Add(entry);
    }
    return list;
}

bool LoggedIn()
{
    GameBackendSession* session = GameBackendSession::get_Instance();
    // The order matters: the session is tested for null before it is asked for its login state.
    // The last test lets callers that checked LoggedIn use CurrentBackend() without a null check
    // of their own.
    return !TE::Object::RtIsNull(session) && session->get_IsLoggedIn() && backend::CurrentBackend() != nullptr;
}
} // namespace backend_services

using backend_services::ErrorTo;
using backend_services::Hold;
using backend_services::LoggedIn;
using backend_services::ToEntries;

rt::String* LeaderboardService::StatisticMemberName(int32_t statistic)
{
    // The name is what the backend stores the statistic under, so changing a spelling here would
    // point at a different statistic. 0 gives "overall", 4 gives "track4" and 9 gives "stat9".
    if (statistic == 0)
        return rt::StringNew("overall");
    if (statistic >= get_FirstTrack() && statistic <= get_LastTrack())
        return Text("track" + std::to_string(statistic));
    return Text("stat" + std::to_string(statistic));
}

int32_t LeaderboardService::PeriodNumber()
{
    return CakeRaceHub::StoredSeasonId();
}

rt::String* LeaderboardService::StatisticNameFor(int32_t statistic, bool other, int32_t period)
{
    rt::String* member = StatisticMemberName(statistic);
    // Only tracks alternate. The overall statistic and numbers outside 1 to 6 keep one name,
    // whatever `other` and the period are.
    if (statistic < get_FirstTrack() || statistic > get_LastTrack())
        return member;
    const bool even = period % 2 == 0;
    // `other` picks the period before or after, whose parity is the opposite. For track 3 in
    // period 5 the current name is "track3_alt" and the other is "track3"; in period 6 they swap,
    // so what period 5 wrote is now found under `other`.
    if ((other && even) || (!other && !even))
    {
        // Only track names get here, at most "track6_alt" with its ending, so 64 bytes are ample.
        char name[64];
        std::snprintf(name, sizeof name, kAlternateFormat, rt::StringToUtf8(member).c_str());
        return rt::StringNew(name);
    }
    return member;
}

rt::String* LeaderboardService::GetStatisticName(int32_t statistic, bool other)
{
    return StatisticNameFor(statistic, other, PeriodNumber());
}

void LeaderboardService::UpdateStatistic(int32_t statistic, int32_t value, BackendNotificationAnswer* onResult,
                                         BackendError* onError)
{
    backend::GameBackend* client = backend::CurrentBackend();
    // Without a client neither handler runs, not even the error one. The four statistic and
    // leaderboard calls here all behave this way, so a caller cannot count on an answer.
    if (client == nullptr)
        return;
    auto held = Hold(onResult);
    // The write goes to the current period's name (`other` is false), worked out at the call and
    // not when the answer comes.
    client->UpdateStatistics(
        {backend::StatisticValue{rt::StringToUtf8(GetStatisticName(statistic, false)), value, 0}},
        [held]
        {
            if (auto* done = held->Get<BackendNotificationAnswer>())
                done->Invoke();
        },
        ErrorTo(onError));
}

void LeaderboardService::GetStatistic(int32_t statistic, StatisticAnswer* onResult, BackendError* onError)
{
    backend::GameBackend* client = backend::CurrentBackend();
    if (client == nullptr)
        return;
    auto held = Hold(onResult);
    // Asked by the plain member name whatever the period.
    client->GetStatistics({rt::StringToUtf8(StatisticMemberName(statistic))},
                          [held](const std::vector<backend::StatisticValue>& values)
                          {
                              // A player without a value produces an empty list, which is answered
                              // as 0.
                              if (auto* answer = held->Get<StatisticAnswer>())
                                  answer->Invoke(values.empty() ? 0 : values.front().value);
                          },
                          ErrorTo(onError));
}

void LeaderboardService::GetLeaderboard(int32_t statistic, EntriesAnswer* onResult, BackendError* onError, bool other,
                                        int32_t startPosition, int32_t maxCount)
{
    backend::GameBackend* client = backend::CurrentBackend();
    if (client == nullptr)
        return;
    auto held = Hold(onResult);
    // Name, start position and count are fixed at the call. The count is passed on as given,
    // without a range check here.
    client->QueryLeaderboard(rt::StringToUtf8(GetStatisticName(statistic, other)), startPosition, maxCount,
                             [held](const std::vector<backend::LeaderboardEntry>& entries)
                             {
                                 if (auto* answer = held->Get<EntriesAnswer>())
                                     answer->Invoke(ToEntries(entries));
                             },
                             ErrorTo(onError));
}

void LeaderboardService::GetLeaderboardAroundPlayer(int32_t statistic, EntriesAnswer* onResult, BackendError* onError,
                                                    bool other, int32_t maxCount)
{
    backend::GameBackend* client = backend::CurrentBackend();
    if (client == nullptr)
        return;
    auto held = Hold(onResult);
    // Same naming as GetLeaderboard, but the client places the window around the player, so there
    // is no start position.
    client->QueryAroundPlayer(rt::StringToUtf8(GetStatisticName(statistic, other)), maxCount,
                              [held](const std::vector<backend::LeaderboardEntry>& entries)
                              {
                                  if (auto* answer = held->Get<EntriesAnswer>())
                                      answer->Invoke(ToEntries(entries));
                              },
                              ErrorTo(onError));
}

std::string CloudScriptService::NumbersAnswerText(const std::string& functionResult, bool* fallback)
{
    backend::Json result;
    *fallback = true;
    // The fallback flag was raised first, so each early return below reports a failure; it is
    // lowered only once the value has been found.
    if (!backend::Json::Parse(functionResult, result) || !result.IsObject())
        return {};
    // The value sits one level down, inside an inner object. If that member is missing or is not
    // an object, the answer counts as having no value.
    const backend::Json* race = result.Find(names::kNumbersAnswerRace);
    const backend::Json* value = race != nullptr && race->IsObject() ? race->Find(names::kNumbersAnswerValue) : nullptr;
    if (value == nullptr)
        return {};
    *fallback = false;
    // A string is returned as its own characters, without JSON quotes, while an object or number
    // is returned as its JSON text. An empty string still counts as a value, so the result is
    // empty with the fallback flag down.
    return value->IsString() ? value->AsString() : value->Dump();
}

void CloudScriptService::StateAnswerTexts(const std::string& functionResult, std::string* first, std::string* second)
{
    backend::Json result;
    // Both outputs are emptied before parsing, so unreadable JSON or a non-object leaves two empty
    // texts and nothing from an earlier use.
    first->clear();
    second->clear();
    if (!backend::Json::Parse(functionResult, result) || !result.IsObject())
        return;
    // Each text is read on its own: one missing member gives an empty text without affecting the
    // other.
    auto text = [](const backend::Json* value) -> std::string
    {
        if (value == nullptr)
            return {};
        return value->IsString() ? value->AsString() : value->Dump();
    };
    *first = text(result.Find(names::kStateAnswerFirst));
    *second = text(result.Find(names::kStateAnswerSecond));
}

void CloudScriptService::RunNumbersScript(int32_t a, int32_t b, int32_t c, ScriptTextAnswer* callback)
{
    // Logged out, the callback is not invoked at all.
    if (!LoggedIn())
        return;
    auto held = Hold(callback);
    // The three numbers travel in the order a, b, c; GetOpponentRecord passes weekday, player
    // level and win balance, so both ends must agree on it.
    backend::CurrentBackend()->ExecuteCloudScript(
        names::kRaceNumbersFunction, ServerCallParameter(rt::NewObject<ServerCallIntArgs>(a, b, c)),
        [held](const backend::ScriptResult& result)
        {
            WriteScriptLogs(result);
            TE::Debug::Log(Text("GameBackend: numbers answer " + result.functionResult));
            bool fallback = false;
            const std::string text = NumbersAnswerText(result.functionResult, &fallback);
            // The flag is only raised, never lowered, and this happens before the callback is
            // invoked because ScriptRelay::OnNumbers reads it there.
            if (fallback)
                s_raceFallback = true;
            if (auto* answer = held->Get<ScriptTextAnswer>())
                answer->Invoke(Text(text));
        },
        [held](int, const std::string&)
        {
            // A failed call ends like an answer without a value: flag raised, then an empty text.
            // The callback therefore runs on either outcome.
            s_raceFallback = true;
            if (auto* answer = held->Get<ScriptTextAnswer>())
                answer->Invoke(rt::StringEmpty());
        });
}

void CloudScriptService::RunStateScript(ScriptPairAnswer* callback)
{
    if (!LoggedIn())
        return;
    auto held = Hold(callback);
    // A failure is answered with two empty texts, so the callback sees no difference between a
    // failed run and an answer lacking both members. Unlike the numbers run, s_raceFallback is
    // left alone.
    backend::CurrentBackend()->ExecuteCloudScript(
        names::kRaceStateFunction, "",
        [held](const backend::ScriptResult& result)
        {
            WriteScriptLogs(result);
            std::string first, second;
            StateAnswerTexts(result.functionResult, &first, &second);
            if (auto* answer = held->Get<ScriptPairAnswer>())
                answer->Invoke(Text(first), Text(second));
        },
        [held](int, const std::string&)
        {
            if (auto* answer = held->Get<ScriptPairAnswer>())
                answer->Invoke(rt::StringEmpty(), rt::StringEmpty());
        });
}

void LeaderboardService::RegisterClass(rt::Image* image)
{
    using T = LeaderboardService;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // These delegate types are also used by BackendIntegration's methods, which does not register
    // them itself.
    rt::RegisterDelegate<StatisticAnswer>(image, game::kGameNamespace, "StatisticAnswer");
    rt::RegisterDelegate<EntriesAnswer>(image, game::kGameNamespace, "EntriesAnswer");
    rt::RegisterDelegate<BackendError>(image, game::kGameNamespace, "BackendError");
    rt::RegisterDelegate<BackendNotificationAnswer>(image, game::kGameNamespace, "BackendNotificationAnswer");
    rt::ClassBuilder<BackendEntry>(image, game::kGameNamespace, "BackendEntry", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(BackendEntry, m_playerId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(BackendEntry, m_displayName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(BackendEntry, m_value, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(BackendEntry, m_position, rt::FieldAttr::Public);
    // The static helpers carry the St flags; the calls that need a component instance are
    // registered without them.
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LeaderboardService", rt::TypeAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_FirstTrack, St)
        .TORVO_RT_METHOD(T, get_LastTrack, St)
        .TORVO_RT_METHOD(T, GetStatisticName, St)
        .TORVO_RT_METHOD(T, GetStatistic)
        .TORVO_RT_METHOD(T, GetLeaderboard)
        .TORVO_RT_METHOD(T, GetLeaderboardAroundPlayer);
}

void CloudScriptService::RegisterClass(rt::Image* image)
{
    using T = CloudScriptService;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<ScriptTextAnswer>(image, game::kGameNamespace, "ScriptTextAnswer");
    rt::RegisterDelegate<ScriptPairAnswer>(image, game::kGameNamespace, "ScriptPairAnswer");
    // Both script runs are static, so they can be called without the component instance.
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "CloudScriptService", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(T, s_raceFallback, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, RunNumbersScript, St)
        .TORVO_RT_METHOD(T, RunStateScript, St);
}
