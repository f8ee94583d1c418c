// Fixed texts and numbers of the game's menu components: analytics names, setting keys and the
// names of the objects they look for.
#pragma once

#include <cstdint>

namespace game
{
// The return-visit report: the user setting with the day of the last report, the days a report waits,
// the events and their parameter keys, the start event of the native client and the milestones
// (period counts, each reported once under prefix + count + suffix).
inline constexpr const char* kReturnVisitDayKey = "lastVisitReportDay";
inline constexpr int32_t kReturnVisitPeriodDays = 24;
inline constexpr const char* kReturnVisitEvent = "return_visit";
inline constexpr const char* kReturnVisitBuildEvent = "return_visit_build";
inline constexpr const char* kFirstVisitEvent = "first_visit";
inline constexpr const char* kPeriodsParameter = "periods";
inline constexpr const char* kBuildParameter = "build";
inline constexpr const char* kCounterParameter = "counter";
inline constexpr const char* kAnalyticsStartedEvent = "analytics_started";
inline constexpr int32_t kReturnVisitMilestones[] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
inline constexpr const char* kMilestonePrefix = "return_after_";
inline constexpr const char* kMilestoneSuffix = "_periods";
} // namespace game

namespace game
{
// The message an item of a drag-scroll list gets when it was tapped.
inline constexpr const char* kScrollItemClickMessage = "OnItemClicked";
} // namespace game

namespace game
{
// The store: the press component an owned product's button loses.
inline constexpr const char* kPressComponentName = "PressButton";
// The text form of a product parameter record: "name (second) #number: parameters", the parameters as
// "[key=value, ...]", or "none" without a map.
inline constexpr const char* kParameterOpen = "[";
inline constexpr const char* kParameterClose = "]";
inline constexpr const char* kParameterSeparator = ", ";
inline constexpr const char* kParameterNone = "none";
} // namespace game

namespace game
{
// The scene in which hiding the quit popup leaves the game state held.
inline constexpr const char* kQuitPopupHoldScene = "Home";
// The social login's read permissions.
inline constexpr const char* kLoginPermissions[] = {"public_profile", "email", "user_friends"};
// The account dialog's badge report: its event and the parameter with the play count.
inline constexpr const char* kAccountBadgeEvent = "account_badge_shown";
inline constexpr const char* kAccountBadgeParameter = "plays";
} // namespace game

namespace game
{
// The stored counter's hint: its two targets (found by name), the rise below each target where the
// pointer starts, and its progress keys (the phase reached and the first-step flag).
inline constexpr const char* kCounterHintTargetA = "CounterButton";
inline constexpr const char* kCounterHintTargetB = "CounterUseButton";
inline constexpr float kCounterHintRiseA = 21.0f;
inline constexpr float kCounterHintRiseB = 12.0f;
inline constexpr const char* kCounterHintPhaseKey = "counterHintPhase";
inline constexpr const char* kCounterHintFirstStepKey = "counterHintFirstStep";
} // namespace game

namespace game
{
// The swipe carousel: the child holding the item instances, the back event and the notice flag.
inline constexpr const char* kCarouselContainerName = "Items";
inline constexpr const char* kCarouselBackEvent = "carousel_back";
inline constexpr const char* kCarouselNoticeKey = "carouselNoticePending";
} // namespace game

namespace game
{
// The paged selection view: the child holding the item instances, the page-dot row and its dots'
// names, the suffix of the remembered page's setting, the back event and the notice flag.
inline constexpr const char* kPagedContainerName = "Items";
inline constexpr const char* kPageDotsName = "PageDots";
inline constexpr const char* kPageDotPrefix = "PageDot";
inline constexpr const char* kSavedPageSuffix = "_page";
inline constexpr const char* kPagedBackEvent = "selection_back";
inline constexpr const char* kPagedNoticeKey = "selectionNoticePending";
} // namespace game
