// The level's analytics reports and vehicle achievements. Every report first asks the build
// configuration whether analytics is on and does nothing when it is off; each event gets a parameter
// map of its own, since the analytics component keeps the map it is handed. The event names and keys
// are in LevelReportTexts.h.
#include <set>
#include <string>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelReportTexts.h"
#include "game/level/ScreenHost.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/AchievementManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
rt::String* ReportText(const char* text)
{
    return rt::StringNew(text);
}

rt::String* ReportDecimal(int32_t value)
{
    return rt::StringNew(std::to_string(value).c_str());
}

// The instance test comes first, so a missing build configuration counts as analytics off and
// get_Instance is not reached.
bool ReportsEnabled()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled();
}

// Gives empty text both without a session and when the session answers null, so a mode taken from
// here is never null.
rt::String* ReportModeIdentifier()
{
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : nullptr;
    return mode != nullptr ? mode : rt::StringEmpty();
}

rt::String* ReportLevelName()
{
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    return level != nullptr ? level : rt::StringEmpty();
}

// Starts a new map that already holds the mode. Callers add their own keys to it; the offer and
// dessert reports start from an empty map instead.
AnalyticsParameters* ReportParameters(rt::String* mode)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(game::kReportModeKey), mode);
    return parameters;
}

void SendReport(const char* event, AnalyticsParameters* parameters)
{
    AnalyticsEvents::LogEvent(ReportText(event), parameters);
}

// The shared values of the analytics component that the time reports carry along.
void CopySharedReportValues(AnalyticsParameters* parameters)
{
    AnalyticsParameters* shared = AnalyticsEvents::s_sharedParameters;
    // Without shared parameters the time report still goes out, with just its own values.
    if (shared == nullptr)
        return;
    for (const char* key : game::kReportSharedKeys)
    {
        // Cleared for each key, so a failed lookup cannot carry over the previous key's value. A
        // key that is absent or null is left out of the report rather than sent as empty text.
        rt::String* value = nullptr;
        if (shared->TryGetValue(ReportText(key), &value) && value != nullptr)
            parameters->set_Item(ReportText(key), value);
    }
}

// The offer report: the item, four fixed values (the kind differs for the special offer) and the mode.
void SendOfferReport(rt::String* item, const char* kind)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(game::kOfferItemKey), item);
    parameters->set_Item(ReportText(game::kOfferPlacementKey), ReportText(game::kOfferPlacementValue));
    parameters->set_Item(ReportText(game::kOfferActionKey), ReportText(game::kOfferActionValue));
    parameters->set_Item(ReportText(game::kOfferKindKey), ReportText(kind));
    parameters->set_Item(ReportText(game::kOfferStoreKey), ReportText(game::kOfferStoreValue));
    parameters->set_Item(ReportText(game::kReportModeKey), ReportModeIdentifier());
    SendReport(game::kOfferEvent, parameters);
}
} // namespace

// Counts the entries of the parts list of the vehicle being built, including entries that the
// category loop in ReportVehicleAchievements would skip. Without a vehicle or a list the count is
// 0.
int32_t LevelManager::GetBuiltPartCount()
{
    Contraption* proto = get_ContraptionProto();
    return TE::Object::op_Implicit(proto) && proto->get_Parts() != nullptr ? proto->get_Parts()->get_Count()
                                                                           : 0;
}

void LevelManager::ReportLevelSummary()
{
    if (!ReportsEnabled())
        return;
    AnalyticsParameters* parameters = ReportParameters(ReportModeIdentifier());
    parameters->set_Item(ReportText(game::kReportProgressKey), GetProgressStateText());
    parameters->set_Item(ReportText(game::kReportEditionKey), ReportText(game::kReportEditionText));
    parameters->set_Item(ReportText(game::kReportTotalStarsKey),
                         ReportDecimal(GameProgress::GetTotalStars()));
    SendReport(game::kLevelSummaryEvent, parameters);
}

void LevelManager::ReportRunStart()
{
    if (!ReportsEnabled())
        return;
    rt::String* mode = ReportModeIdentifier();
    // The level name is appended to the prefix, so a level named "Level_3" gives
    // "first_play_Level_3". Without a level name the key is the prefix alone.
    rt::String* firstPlayKey =
        rt::StringNew((game::kFirstPlayPrefix + rt::StringToUtf8(ReportLevelName())).c_str());
    // The flag is tested and set only while reports are on, so the first play means the first run
    // started with analytics on. That run sends two events, this one and the run event below;
    // later runs send just the run event.
    if (GameProgress::GetInt(firstPlayKey, 0, 1, nullptr) == 0)
    {
        GameProgress::SetInt(firstPlayKey, 1, 1);
        SendReport(game::kLevelFirstPlayEvent, ReportParameters(mode));
    }
    Contraption* proto = get_ContraptionProto();
    BuildModeController* build = get_BuildModeController();
    // A missing vehicle or build controller does not stop the run event: the part and edit counts
    // become 0 and the vehicle text becomes empty.
    rt::String* summary = TE::Object::op_Implicit(proto) ? proto->GetSummaryText() : nullptr;
    AnalyticsParameters* parameters = ReportParameters(mode);
    parameters->set_Item(ReportText(game::kReportPartCountKey), ReportDecimal(GetBuiltPartCount()));
    parameters->set_Item(ReportText(game::kReportEditCountKey),
                         ReportDecimal(TE::Object::op_Implicit(build) ? build->get_ChangeCount() : 0));
    parameters->set_Item(ReportText(game::kReportVehicleKey),
                         summary != nullptr ? summary : rt::StringEmpty());
    SendReport(game::kLevelRunEvent, parameters);
}

// The mode text goes into the map as handed in, without the replacement of null by empty text that
// ReportModeIdentifier makes.
void LevelManager::ReportEvent(rt::String* eventName, rt::String* modeText)
{
    if (!ReportsEnabled())
        return;
    AnalyticsEvents::LogEvent(eventName, ReportParameters(modeText));
}

// Adds the level's timer value as it stands at the moment of the call, so the caller has to report
// before changing the timer.
void LevelManager::ReportEventWithTime(rt::String* eventName, rt::String* modeText)
{
    if (!ReportsEnabled())
        return;
    AnalyticsParameters* parameters = ReportParameters(modeText);
    parameters->set_Item(ReportText(game::kReportTimeKey), rt::SingleToString(m_timerValue, nullptr, true));
    AnalyticsEvents::LogEvent(eventName, parameters);
}

void LevelManager::ReportEventWithValue(rt::String* eventName, rt::String* modeText, rt::String* key,
                                        rt::String* value)
{
    if (!ReportsEnabled())
        return;
    AnalyticsParameters* parameters = ReportParameters(modeText);
    // A null key leaves the extra parameter out and the event still goes out with its mode. A null
    // value under a real key is sent as empty text.
    if (key != nullptr)
        parameters->set_Item(key, value != nullptr ? value : rt::StringEmpty());
    AnalyticsEvents::LogEvent(eventName, parameters);
}

void LevelManager::ReportPartCount()
{
    if (!ReportsEnabled())
        return;
    AnalyticsParameters* parameters = ReportParameters(ReportModeIdentifier());
    parameters->set_Item(ReportText(game::kReportPartCountKey), ReportDecimal(GetBuiltPartCount()));
    SendReport(game::kLevelPartCountEvent, parameters);
}

// Needs no check of its own, since ReportEventWithTime asks whether reports are on before it sends
// anything.
void LevelManager::ReportTime()
{
    ReportEventWithTime(ReportText(game::kLevelTimeEvent), ReportModeIdentifier());
}

// Shared sender of the three lettered time events, which differ in their event name alone. Unlike
// ReportTime, it also carries the shared analytics values that are present.
void LevelManager::ReportSharedTime(const char* eventName)
{
    if (!ReportsEnabled())
        return;
    AnalyticsParameters* parameters = ReportParameters(ReportModeIdentifier());
    CopySharedReportValues(parameters);
    parameters->set_Item(ReportText(game::kReportTimeKey), rt::SingleToString(m_timerValue, nullptr, true));
    SendReport(eventName, parameters);
}

void LevelManager::ReportTimeA()
{
    ReportSharedTime(game::kLevelTimeEventA);
}

void LevelManager::ReportTimeB()
{
    ReportSharedTime(game::kLevelTimeEventB);
}

void LevelManager::ReportTimeC()
{
    ReportSharedTime(game::kLevelTimeEventC);
}

// Does not ask whether reports are on: callers must have done so. The count is read from progress
// here, so it is the stored count at the moment of the call, and a caller that changes the counter
// has to choose its order accordingly.
void LevelManager::ReportCounterUse(const char* eventName, int32_t counter)
{
    AnalyticsParameters* parameters = ReportParameters(ReportModeIdentifier());
    parameters->set_Item(ReportText(game::kReportProgressKey), GetProgressStateText());
    parameters->set_Item(ReportText(game::kReportCounterKey),
                         ReportDecimal(GameProgress::GetCounter(counter)));
    SendReport(eventName, parameters);
}

// Sends two events in order: the use with the counter's stored count, then an offer for the item
// whose code is given. The other counter reports follow the same pattern.
void LevelManager::ReportCounter1Use()
{
    if (!ReportsEnabled())
        return;
    ReportCounterUse(game::kGlueUseEvent, 1);
    ReportItemOffer(44);
}

void LevelManager::ReportCounter2Use()
{
    if (!ReportsEnabled())
        return;
    ReportCounterUse(game::kCoreComponentUseEvent, 2);
    ReportItemOffer(45);
}

void LevelManager::ReportCounter3Use()
{
    if (!ReportsEnabled())
        return;
    ReportCounterUse(game::kBoostUseEvent, 3);
    ReportItemOffer(46);
}

// The number in the method's name is not the counter's index: this one reads counter 0. The flag
// chooses which offer follows the use event, the special one or the item with counter A's code;
// exactly one of the two is called.
void LevelManager::ReportCounter4Use(bool special)
{
    if (!ReportsEnabled())
        return;
    ReportCounterUse(game::kCounterAUseEvent, 0);
    if (special)
        ReportSpecialOffer();
    else
        ReportItemOffer(game::kCounterAOfferCode);
}

void LevelManager::ReportCounter5Use()
{
    if (!ReportsEnabled())
        return;
    // Reads counter 4, although the method is numbered 5; methods 1 to 3 use their own number as
    // the index.
    ReportCounterUse(game::kCoreAttachmentUseEvent, 4);
    ReportItemOffer(47);
}

void LevelManager::ReportItemOffer(int32_t itemCode)
{
    // Repeats the analytics check because it can also be called directly, not just after a counter
    // report. The screen host is needed to turn the item code into a name, so without one no offer
    // is sent.
    if (!ReportsEnabled() || !ScreenHost::IsInstantiated())
        return;
    SendOfferReport(ScreenHost::get_Instance()->GetItemName(itemCode), game::kOfferKindValue);
}

// Goes out under the same two conditions as an item offer, but with a fixed item text and its own
// kind value.
void LevelManager::ReportSpecialOffer()
{
    if (!ReportsEnabled() || !ScreenHost::IsInstantiated())
        return;
    SendOfferReport(ReportText(game::kSpecialOfferItem), game::kOfferSpecialKindValue);
}

void LevelManager::NoteGluedPart()
{
    // The notice is counted whether or not analytics is on; the switch affects just the report
    // that follows.
    ++m_gluedNoticeCount;
    ReportCounter1Use();
}

void LevelManager::NotePowerOutput()
{
    ++m_powerNoticeCount;
    ReportCounter3Use();
}

void LevelManager::NotePowerUpTaken()
{
    // Counted before the vehicle is looked up, so the total also includes calls made when there is
    // no vehicle to report on.
    ++m_powerUpTakenCount;
    // The mode tells this for the core component and then for the core attachment, each while that
    // power-up is still on the vehicle being built: the one still on is the one being taken.
    Contraption* proto = get_ContraptionProto();
    if (!TE::Object::op_Implicit(proto))
        return;
    // The order of the two tests matters. With both power-ups on, the first call reports counter
    // 2; once the core component is off, the next call reaches the second test and reports counter
    // 5. With neither on, nothing is reported.
    if (proto->get_CoreComponentEnabled())
        ReportCounter2Use();
    else if (proto->get_CoreAttachmentEnabled())
        ReportCounter5Use();
}

void LevelManager::ReportVehicleAchievements()
{
    // Achievements depend on the achievement manager alone, not on the analytics switch that
    // guards the reports.
    if (!AchievementManager::IsInstantiated())
        return;
    AchievementManager* achievements = AchievementManager::get_Instance();
    // The part count is reported before the vehicle is checked, so without a vehicle it is still
    // reported, as 0, and just the categories are left out.
    achievements->ReportProgressIfTracked(ReportText(game::kPartCountAchievement),
                                          AchievementCount::Make(GetBuiltPartCount())->AtLeast(), 100.0);
    Contraption* proto = get_ContraptionProto();
    if (!TE::Object::op_Implicit(proto) || proto->get_Parts() == nullptr)
        return;
    // One set of part types for each category tag, in the order of kVehicleCategoryTags. Sets make
    // repeated parts count once: two wheels of type 3 and one of type 7 give a wheel count of 2.
    std::set<int32_t> categories[4];
    rt::List<BasePart*>* parts = proto->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        // Parts without features carry no tag and cannot add to a category.
        if (!TE::Object::op_Implicit(part) || part->m_features == nullptr ||
            part->m_features->get_Count() == 0)
            continue;
        // A part may enter several sets when it carries several tags. The cheap set lookup goes
        // first, so the tag is not searched again for a type already counted; a type counts as
        // soon as one part of it has the tag.
        for (int32_t c = 0; c < 4; ++c)
            if (categories[c].count(part->m_partType) == 0 &&
                part->HasFeature(ReportText(game::kVehicleCategoryTags[c])))
                categories[c].insert(part->m_partType);
    }
    // The index ties each set to the achievement key at the same place, so the tag and achievement
    // arrays must keep the same order and length. A category with no types is not reported at all,
    // rather than reported as 0.
    for (int32_t c = 0; c < 4; ++c)
        if (!categories[c].empty())
            achievements->ReportProgressIfTracked(
                ReportText(game::kVehicleCategoryAchievements[c]),
                AchievementCount::Make(static_cast<int32_t>(categories[c].size()))->AtLeast(), 100.0);
}

void LevelManager::ReportDessertItem(rt::String* dessertName)
{
    if (!ReportsEnabled())
        return;
    // Built from an empty map, so this event carries no mode. The count is fixed at 1: a caller
    // with several desserts has to call once for each.
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ReportText(game::kItemNameKey), dessertName);
    parameters->set_Item(ReportText(game::kItemSourceKey), ReportText(game::kItemSourceDessert));
    parameters->set_Item(ReportText(game::kItemCountKey), ReportDecimal(1));
    SendReport(game::kItemGainedEvent, parameters);
}

void LevelManager::ReportDessertAchievement()
{
    // The flag is static, so it is shared by all level controllers: after one successful report,
    // later calls return here without reading the stock.
    if (!AchievementManager::IsInstantiated() || s_completionReported)
        return;
    // The flag is set only when the manager answers true, so an unsuccessful report is tried again
    // at the next call. Above() is used here, where the vehicle counts use AtLeast(), because the
    // stock has to exceed the threshold and not just equal it.
    if (AchievementManager::get_Instance()->ReportProgressIfTracked(
            ReportText(game::kDessertAchievement), AchievementCount::Make(GameProgress::GetItemsInStock())->Above(),
            100.0))
        s_completionReported = true;
}

// The range test comes first and guards the array access, so an index below 0 or from kCount on
// answers false. Having exactly the required stars counts as reached.
bool LevelMilestones::IsReached(int32_t which)
{
    return which >= 0 && which < kCount && GameProgress::GetTotalStars() >= kStars[which];
}

rt::String* LevelMilestones::GetName(int32_t which)
{
    // An index outside the range gives empty text instead of reading past the names.
    return which >= 0 && which < kCount ? ReportText(kNames[which]) : rt::StringEmpty();
}

void LevelMilestones::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<LevelMilestones>(image, game::kGameNamespace, "LevelMilestones", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(LevelMilestones, IsReached, S)
        .TORVO_RT_METHOD(LevelMilestones, GetName, S);
}

// Reports each reached milestone once, using its name both as the event and as the key of its seen
// mark. While analytics is off nothing is marked, so milestones reached in that time are reported
// by a later call with analytics on.
void LevelManager::ReportMilestones()
{
    if (!ReportsEnabled())
        return;
    for (int32_t which = 0; which < LevelMilestones::kCount; ++which)
    {
        rt::String* name = LevelMilestones::GetName(which);
        // Each milestone is judged by itself and skipping one does not end the loop, so a jump in
        // stars that passes several reports all of them in one call.
        if (GameProgress::IsSeen(name) || !LevelMilestones::IsReached(which))
            continue;
        AnalyticsEvents::ReportAnalyticsEvent(name);
        // Marking follows the report under the same name; without the mark every later call would
        // send the event again.
        GameProgress::MarkSeen(name);
    }
}

// Adds the report methods to a class builder supplied by the caller. The builder's type is a
// template parameter, so each member template call needs the word "template" to parse. Methods
// without an instance are given the static flags, which must agree with their declarations.
template <class B> void LevelManager::RegisterReportMethods(B& builder)
{
    using L = LevelManager;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    builder.template TORVO_RT_METHOD(L, ReportLevelSummary)
        .template TORVO_RT_METHOD(L, ReportRunStart)
        .template TORVO_RT_METHOD(L, ReportEvent)
        .template TORVO_RT_METHOD(L, ReportEventWithTime)
        .template TORVO_RT_METHOD(L, ReportEventWithValue, S)
        .template TORVO_RT_METHOD(L, ReportPartCount)
        .template TORVO_RT_METHOD(L, ReportTime)
        .template TORVO_RT_METHOD(L, ReportTimeA)
        .template TORVO_RT_METHOD(L, ReportTimeB)
        .template TORVO_RT_METHOD(L, ReportTimeC)
        .template TORVO_RT_METHOD(L, ReportCounter1Use)
        .template TORVO_RT_METHOD(L, ReportCounter2Use)
        .template TORVO_RT_METHOD(L, ReportCounter3Use)
        .template TORVO_RT_METHOD(L, ReportCounter4Use)
        .template TORVO_RT_METHOD(L, ReportCounter5Use)
        .template TORVO_RT_METHOD(L, ReportItemOffer, S)
        .template TORVO_RT_METHOD(L, ReportSpecialOffer, S)
        .template TORVO_RT_METHOD(L, ReportVehicleAchievements)
        .template TORVO_RT_METHOD(L, ReportMilestones)
        .template TORVO_RT_METHOD(L, NoteGluedPart)
        .template TORVO_RT_METHOD(L, NotePowerOutput)
        .template TORVO_RT_METHOD(L, NotePowerUpTaken);
}

// The template's body is in a source file, so this instantiation provides the code for other
// source files that call it. A builder of another type would need its own line here.
template void LevelManager::RegisterReportMethods(rt::ClassBuilder<LevelManager, GameBehaviour>& builder);
