/*
 * Builds the parameter tables for the game's resource, balance, collection and object reports and
 * hands them to AnalyticsEvents::LogEvent. The class has no state: each report reads the build
 * flag, the session and the player's progress at the moment of the call. Coin gains, item gains
 * and item flows pass through ReportEvent, which sends the event and then the balances. The level,
 * collection-count and object reports go to LogEvent directly, with no balances after them.
 */
#include "game/services/AnalyticsReporter.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/parts/CollectibleProgress.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
rt::String* ReportText(const char* text)
{
    return rt::StringNew(text);
}
} // namespace

// Asks whether the configuration exists before fetching it. LogEvent tests the flag again, but
// testing here first saves building tables and reading progress for nothing.
bool AnalyticsReporter::IsEnabled()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled();
}

// The tables hold only texts, so numbers travel in decimal form with their sign: -5 becomes "-5".
rt::String* AnalyticsReporter::Amount(int32_t amount)
{
    return rt::StringNew(std::to_string(amount).c_str());
}

// Needs a table that is not null, and leaves the test of the build flag to its callers. Mode 3
// gives mode = "Mode3" and an empty mode_id; mode 4 adds the session's identifier; without a
// session the result is "Mode0" and an empty mode_id.
void AnalyticsReporter::AddMode(AnalyticsParameters* parameters)
{
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    const int32_t mode = session != nullptr ? session->get_Mode() : 0;
    parameters->set_Item(ReportText(kModeKey), rt::StringNew(("Mode" + std::to_string(mode)).c_str()));
    parameters->set_Item(ReportText(kModeIdKey),
                         mode == 4 && session != nullptr ? session->GetModeIdentifier() : ReportText(""));
}

// The balances are read after the event has gone out, so they include the gain only if the caller
// has already booked it in the progress.
void AnalyticsReporter::ReportEvent(AnalyticsParameters* parameters)
{
    if (!IsEnabled())
        return;
    AnalyticsEvents::LogEvent(ReportText(kGainedEvent), parameters);
    ReportBalances();
}

// Works like ReportEvent under the spent event's name; the caller supplies all parameters, and the
// balances follow.
void AnalyticsReporter::ReportSimpleEvent(AnalyticsParameters* parameters)
{
    if (!IsEnabled())
        return;
    AnalyticsEvents::LogEvent(ReportText(kSpentEvent), parameters);
    ReportBalances();
}

// The event name comes from the caller, and its table holds a single pair: a value of 12 is sent
// as "amount::12##".
void AnalyticsReporter::ReportLevelEvent(rt::String* name, int32_t value)
{
    if (!IsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(kAmountKey), Amount(value));
    AnalyticsEvents::LogEvent(name, parameters);
}

void AnalyticsReporter::ReportCoinGain(rt::String* item, int32_t amount)
{
    if (!IsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(kCurrencyKey), ReportText(kCoins));
    parameters->set_Item(ReportText(kFlowKey), ReportText(kGainFlow));
    parameters->set_Item(ReportText(kAmountKey), Amount(amount));
    // A null item becomes an empty text, so the pair stays in the event with its key.
    parameters->set_Item(ReportText(kItemKey), item != nullptr ? item : ReportText(""));
    AddMode(parameters);
    // No timed coin boost runs in this game yet: the plain text.
    parameters->set_Item(ReportText(kBoostKey), ReportText(kBoostOff));
    ReportEvent(parameters);
}

// The name goes under the currency key and the type under the item key, the reverse of what the
// key names suggest.
void AnalyticsReporter::ReportItemGained(rt::String* name, rt::String* type, int32_t amount)
{
    if (!IsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(kCurrencyKey), name != nullptr ? name : ReportText(""));
    parameters->set_Item(ReportText(kFlowKey), ReportText(kItemFlow));
    parameters->set_Item(ReportText(kAmountKey), Amount(amount));
    parameters->set_Item(ReportText(kItemKey), type != nullptr ? type : ReportText(""));
    AddMode(parameters);
    ReportEvent(parameters);
}

// Must call LogEvent directly: ReportEvent ends by calling this method, so going through it would
// never stop.
void AnalyticsReporter::ReportBalances()
{
    if (!IsEnabled())
        return;
    // The stocks go out in the order D, B, C, E, A; the last count is every custom part collected (the
    // cached total).
    const std::pair<const char*, int32_t> counts[] = {
        {"coins", GameProgress::GetBalance()},        {"powerup4", GameProgress::GetCounterD()},
        {"powerup2", GameProgress::GetCounterB()},    {"powerup3", GameProgress::GetCounterC()},
        {"powerup5", GameProgress::GetCounterE()},    {"powerup1", GameProgress::GetCounterA()},
        {"second", GameProgress::GetSecondBalance()}, {"stars", GameProgress::GetTotalStars()},
        {"collected", CollectibleProgress::CountCollected(false, 0)},
    };
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    // The keys must differ from each other, since set_Item replaces the value of a key already
    // present and a count would be lost.
    for (const auto& [key, value] : counts)
        parameters->set_Item(ReportText(key), Amount(value));
    AnalyticsEvents::LogEvent(ReportText(kBalancesEvent), parameters);
}

// Sent through ReportEvent, so it carries the gained event's name whatever the sign of the amount;
// the flow and label pairs tell it apart.
void AnalyticsReporter::ReportItemFlow(rt::String* item, int32_t amount)
{
    if (!IsEnabled())
        return;
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    const int32_t mode = session != nullptr ? session->get_Mode() : 0;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(kFlowKey), ReportText(kItemFlowKind));
    parameters->set_Item(ReportText(kItemFlowLabelKey), ReportText(kItemFlowLabel));
    parameters->set_Item(ReportText(kAmountKey), Amount(amount));
    parameters->set_Item(ReportText(kItemKey), item != nullptr ? item : ReportText(""));
    parameters->set_Item(ReportText(kModeKey), rt::StringNew(("Mode" + std::to_string(mode)).c_str()));
    // AddMode is not used here because it leaves the identifier empty outside mode 4, while this
    // report sends "none".
    parameters->set_Item(ReportText(kModeIdKey),
                         mode == 4 && session != nullptr ? session->GetModeIdentifier() : ReportText(kNoLevel));
    ReportEvent(parameters);
}

void AnalyticsReporter::ReportCollectionCounts()
{
    if (!IsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    for (int32_t category = 1; category <= 3; ++category)
    {
        const int32_t size = CollectibleProgress::GetTotal(category);
        const int32_t collected = CollectibleProgress::CountCollected(true, category);
        // The size is part of the key: with 5 of 12 parts collected in category 1, the pair is
        // common_of_12 = "5". The prefix keeps the keys apart when two categories have the same
        // size, and a changed size gives a new key.
        parameters->set_Item(rt::StringNew((std::string(kCategoryPrefixes[category - 1]) + std::to_string(size)).c_str()),
                             Amount(collected));
    }
    AnalyticsEvents::LogEvent(ReportText(kCollectionEvent), parameters);
}

void AnalyticsReporter::ReportObjectEvent(TorvoEngine::Object* object, rt::String* value)
{
    if (!IsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    // The name is read only if op_Implicit accepts the object; otherwise the pair is sent with an
    // empty name.
    parameters->set_Item(ReportText(kObjectKey),
                         TorvoEngine::Object::op_Implicit(object) ? object->get_name() : ReportText(""));
    parameters->set_Item(ReportText(kValueKey), value != nullptr ? value : ReportText(""));
    AnalyticsEvents::LogEvent(ReportText(kObjectEvent), parameters);
}

// The caller fills the table; as with the gained event, the balances that follow show the progress
// as it stands at that moment.
void AnalyticsReporter::ReportCollection(AnalyticsParameters* parameters)
{
    if (!IsEnabled())
        return;
    AnalyticsEvents::LogEvent(ReportText(kCollectionReportEvent), parameters);
    ReportBalances();
}

// Only the reports are registered; IsEnabled, Amount and AddMode remain helpers for C++ code.
void AnalyticsReporter::RegisterClass(rt::Image* image)
{
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using A = AnalyticsReporter;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "AnalyticsReporter", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(A, ReportEvent, S)
        .TORVO_RT_METHOD(A, ReportSimpleEvent, S)
        .TORVO_RT_METHOD(A, ReportCoinGain, S)
        .TORVO_RT_METHOD(A, ReportLevelEvent, S)
        .TORVO_RT_METHOD(A, ReportCollection, S)
        .TORVO_RT_METHOD(A, ReportItemGained, S)
        .TORVO_RT_METHOD(A, ReportBalances, S)
        .TORVO_RT_METHOD(A, ReportItemFlow, S)
        .TORVO_RT_METHOD(A, ReportCollectionCounts, S)
        .TORVO_RT_METHOD(A, ReportObjectEvent, S);
}
