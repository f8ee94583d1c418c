#include "game/services/BackendIntegration.h"

#include <ctime>

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace backend_integration
{
template <class V> rt::Dictionary<rt::String*, V>* Table(rt::Dictionary<rt::String*, V>*& table)
{
    if (table == nullptr)
        table = rt::NewObject<rt::Dictionary<rt::String*, V>>();
    return table;
}
} // namespace backend_integration

void BackendIntegration::SetTitleData(rt::String* key, rt::String* value)
{
    backend_integration::Table(s_titleData)->set_Item(key, value);
}

bool BackendIntegration::GetTitleData(rt::String* key, rt::String** value)
{
    *value = nullptr;
    return key != nullptr && s_titleData != nullptr && s_titleData->TryGetValue(key, value);
}

rt::String* BackendIntegration::GetOpponentRecord(int32_t weekday, int32_t, int32_t)
{
    s_opponentWeekday = weekday;
    return s_opponentRecord == nullptr ? rt::StringNew("") : s_opponentRecord;
}

bool BackendIntegration::GetLeagueBoardAroundPlayer(int32_t, int32_t* position, int32_t* value)
{
    *position = s_boardPosition;
    *value = s_boardValue;
    return s_boardPosition >= 0;
}

void BackendIntegration::UpdateUserData(rt::String* key, rt::String* value)
{
    if (key != nullptr)
        backend_integration::Table(s_userData)->set_Item(key, value);
}

rt::String* BackendIntegration::GetUserData(rt::String* key)
{
    rt::String* value = nullptr;
    if (key != nullptr && s_userData != nullptr && s_userData->TryGetValue(key, &value))
        return value;
    return nullptr;
}

void BackendIntegration::SubmitStatistic(rt::String* name, int32_t amount)
{
    if (name == nullptr)
        return;
    auto* table = backend_integration::Table(s_statistics);
    int32_t value = 0;
    table->TryGetValue(name, &value);
    table->set_Item(name, value + amount);
}

int32_t BackendIntegration::GetStatistic(rt::String* name)
{
    int32_t value = 0;
    if (name != nullptr && s_statistics != nullptr)
        s_statistics->TryGetValue(name, &value);
    return value;
}

void BackendIntegration::SubmitLeagueScore(int32_t league, int32_t value)
{
    s_lastLeague = league;
    s_lastLeagueScore = value;
}

void BackendIntegration::Reset()
{
    s_loggedIn = false;
    s_titleData = nullptr;
    s_seasonId = nullptr;
    s_opponentRecord = nullptr;
    s_boardPosition = -1;
    s_boardValue = 0;
    s_userData = nullptr;
    s_statistics = nullptr;
    s_lastLeagueScore = -1;
    s_lastLeague = 0;
    s_opponentWeekday = -1;
}

void ServerClock::Receive(int64_t serverSeconds)
{
    s_received = true;
    s_serverSeconds = serverSeconds;
    s_receivedAt = TorvoEngine::Time::get_realtimeSinceStartup();
}

int64_t ServerClock::GetServerTime()
{
    if (!s_received)
        return kDefaultDate;
    const double elapsed = TorvoEngine::Time::get_realtimeSinceStartup() - s_receivedAt;
    return s_serverSeconds + static_cast<int64_t>(elapsed > 0.0 ? elapsed : 0.0);
}

int64_t ServerClock::GetUnixTime()
{
    return s_received ? GetServerTime() + s_offset : 0;
}

void ServerClock::Reset()
{
    s_received = false;
    s_serverSeconds = 0;
    s_receivedAt = 0.0;
    s_offset = 0;
}

int32_t ServerClock::DayOfWeek(int64_t seconds)
{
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
    return parts.tm_year + 1900;
}

void BackendIntegration::RegisterClass(rt::Image* image)
{
    using B = BackendIntegration;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B>(image, game::kGameNamespace, "BackendIntegration", rt::TypeAttr::Public)
        .method<&B::get_IsLoggedIn>("get_IsLoggedIn", St)
        .method<&B::GetSeasonId>("GetSeasonId", St)
        .method<&B::GetOpponentRecord>("GetOpponentRecord", St)
        .method<&B::UpdateUserData>("UpdateUserData", St)
        .method<&B::SubmitStatistic>("SubmitStatistic", St);
}

void ServerClock::RegisterClass(rt::Image* image)
{
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<ServerClock>(image, game::kGameNamespace, "ServerClock", rt::TypeAttr::Public)
        .method<&ServerClock::GetServerTime>("GetServerTime", St)
        .method<&ServerClock::GetUnixTime>("GetUnixTime", St);
}
