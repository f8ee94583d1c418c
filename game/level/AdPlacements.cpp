/*
 * Connects the game to the ad service: it names the placements, registers them, and passes the
 * service's reports on to the game. StaticCtor makes the ids and subscribes Initialise and Reset
 * to the online services' events. Initialise installs the handlers, the content slots and the
 * state map, and ShowAd and HideAd refuse ids that are not in that map. Reports come back through
 * OnAdStateReported and OnAdResultReported, which send an event first and then tell AdState and
 * RewardedVideoRequest. Content for the self-drawn placements goes to AdContentSlot::OnContent,
 * which turns the bytes into a texture. All state but the slots' own is static.
 */
#include "game/level/AdPlacements.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/level/AdState.h"
#include "game/level/BannerAdController.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace ad_placements
{
// Given to both the read and the write of the view counts, which have to name the same store.
constexpr int32_t kLocalStore = 1;
constexpr const char* kViewEvent = "ad_viewed";
constexpr const char* kExpandEvent = "ad_expanded";
constexpr const char* kReadyEvent = "ad_ready";
constexpr const char* kIdKey = "placement";
constexpr const char* kCountKey = "count";

// The placements' fixed texts, 1 to 13. The rewarded one is the rewarded-video requests' placement, so
// the requests, the offers and the dialog all ask for the same video.
const char* const kIds[AdPlacements::kPlacementCount] = {
    "interstitial_start", "interstitial_menu", RewardedVideoRequest::kRewardPlacement,
    "interstitial_level", "crosspromo_a", "crosspromo_b", "interstitial_shop", "interstitial_result",
    "interstitial_retry", "banner", "interstitial_exit", "crosspromo_c", "crosspromo_d"};
// The self-drawn placements, by content slot.
constexpr int32_t kSlotPlacements[AdPlacements::kSlotCount] = {5, 6, 12, 13};
// The placements whose shown view restarts the interstitial pause.
constexpr int32_t kInterstitials[] = {8, 9, 1, 2, 4};

// A null string becomes an empty one, so an id that PlacementId could not give reaches the service
// as empty text.
std::string Utf8(rt::String* text)
{
    return text == nullptr ? std::string() : rt::StringToUtf8(text);
}

// Null when there is no BuildConfig, and also when its data is not set, so callers test the result
// before reading an option.
BuildConfigData* Options()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TE::Object::RtIsNull(config))
        return nullptr;
    return config->m_data;
}

bool Is(rt::String* id, int32_t number)
{
    return rt::StringEquals(id, AdPlacements::PlacementId(number));
}

// Copies the bytes, so the managed array does not depend on the service's vector, which is only
// lent for the call.
rt::Array<uint8_t>* ManagedBytes(const std::vector<uint8_t>& bytes)
{
    auto* array = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        array->Data()[i] = bytes[i];
    return array;
}
} // namespace ad_placements

void AdPlacements::StaticCtor()
{
    namespace ap = ad_placements;
    s_placementIds = rt::NewArray<rt::String*>(kPlacementCount);
    std::set<std::string> seen;
    for (int32_t i = 0; i < kPlacementCount; ++i)
    {
        s_placementIds->Data()[i] = rt::StringNew(ap::kIds[i]);
        // The state map adds its ids: two equal ones would break the registration at its end.
        if (!seen.insert(ap::kIds[i]).second)
            rt::RaiseInvalidOperationException("ad placement id %d repeats \"%s\"", i + 1, ap::kIds[i]);
    }
    // Set before the subscriptions and the direct Initialise call: Initialise calls EnsureStatics,
    // which would otherwise enter this method again without end.
    s_staticsReady = true;
    OnlineServicesManager::add_ServicesReady(rt::NewDelegate<GameAction, &AdPlacements::Initialise>());
    OnlineServicesManager::add_SessionStarting(rt::NewDelegate<ServicesNotification, &AdPlacements::Reset>());
    // With this flag already set, initialisation does not wait for the event. If the event still
    // comes later, Initialise returns at its s_initialised test.
    if (OnlineServicesManager::get_IsSecondaryFlag())
        Initialise();
}

// Called at the start of the methods that need the ids, so they work whether or not the runtime
// has run the static constructor yet.
void AdPlacements::EnsureStatics()
{
    if (!s_staticsReady)
        StaticCtor();
}

// Numbers count from 1 while the array counts from 0: 1 reads entry 0 and 13 reads entry 12.
// Numbers outside that range, such as 0 or 14, give null.
rt::String* AdPlacements::PlacementId(int32_t number)
{
    EnsureStatics();
    if (number < 1 || number > kPlacementCount)
        return nullptr;
    return s_placementIds->Data()[number - 1];
}

// Gives the area as fractions of the screen. The margins, 320 on the left and 20 on the right, are
// in units of a screen 768 high. For 1024 by 768, s is 1, x is 0.3125, width is about 0.668,
// height about 0.501 and y about 0.2495, which is 684 by 384.75 pixels. Both arguments must be
// above zero, since both are divided by.
AdPlacements::Rect AdPlacements::BannerRect(float w, float h)
{
    const float s = h / 768.0f;
    Rect rect;
    rect.x = 320.0f * s / w;
    rect.width = 1.0f - rect.x - 20.0f * s / w;
    // The factor w / h turns a fraction of the width into a fraction of the height. On a 16:9
    // screen it cancels 0.5625, so both fractions are equal.
    rect.height = rect.width * (w / h) * 0.5625f; // a 16:9 area
    rect.y = (1.0f - rect.height) * 0.5f;
    return rect;
}

void AdPlacements::LayOutBanner()
{
    game::Ads* ads = OnlineServicesManager::get_Ads();
    float w = static_cast<float>(TE::Screen::get_width());
    float h = static_cast<float>(TE::Screen::get_height());
    const int32_t generation = TE::iOS::Device::get_generation();
    // For these two generations a fixed size replaces the reported one. It gives x of about 0.234,
    // and width and height of about 0.751 each.
    if (generation == 22 || generation == 26)
    {
        w = 2208.0f;
        h = 1242.0f;
    }
    // Keeps BannerRect from dividing by zero. The previous layout then stays in place.
    if (w <= 0.0f || h <= 0.0f)
        return;
    const Rect rect = BannerRect(w, h);
    // Only the service's part depends on the service being there. The banner controller gets the
    // same rectangle either way.
    if (ads != nullptr)
        ads->setPlacementRectNormalized(ad_placements::Utf8(get_BannerPlacementId()), rect.x, rect.y, rect.width,
                                        rect.height);
    BannerAdController::SetBannerRect(rect.x, rect.y, rect.width, rect.height);
}

// Does nothing when already done or when there is no service yet, so it can be called again later.
// After Reset it builds new slots and a new state map, so a slot pointer or callback from before
// no longer belongs to the current set.
void AdPlacements::Initialise()
{
    namespace ap = ad_placements;
    EnsureStatics();
    if (s_initialised)
        return;
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (ads == nullptr)
        return;
    ads->startSession();
    ads->setHandler([](const std::string& id, int32_t kind)
                    { OnAdStateReported(rt::StringNew(id.c_str()), kind); });
    ads->setResultHandler([](const std::string& id, int32_t code, const std::string& payload)
                          {
                              // An empty payload is passed on as null, so receivers have one form
                              // of "no payload" to test for.
                              OnAdResultReported(rt::StringNew(id.c_str()),
                                                 code, payload.empty() ? nullptr : rt::StringNew(payload.c_str()));
                          });
    // The slots are filled before their placements are added, because the renderer callback finds
    // its slot through this array.
    s_contentSlots = rt::NewArray<AdContentSlot*>(kSlotCount);
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        rt::String* id = PlacementId(ap::kSlotPlacements[slot]);
        s_contentSlots->Data()[slot] = rt::NewObject<AdContentSlot>(id);
        ads->addPlacementWithRenderer(
            ap::Utf8(id),
            [slot](const std::string& placement, const std::string& contentType, const std::vector<uint8_t>& data)
            {
                // The callback keeps the index and not the slot, so after a second Initialise it
                // reaches the slot that is current then. The result tells the service whether the
                // content was taken.
                AdContentSlot* target = GetSlot(slot);
                return target != nullptr && target->OnContent(rt::StringNew(placement.c_str()),
                                                              rt::StringNew(contentType.c_str()),
                                                              ap::ManagedBytes(data));
            });
    }
    for (int32_t number : {8, 9, 11, 1})
        ads->addPlacement(ap::Utf8(PlacementId(number)));
    AdState::SetUpFullScreenAd(ads);
    BuildConfigData* options = ap::Options();
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // options is only non-null when config exists, so the first test also guards the call on
    // config. Without build data the placement is added.
    if (options == nullptr || !config->IsText3Matching())
        ads->addPlacement(ap::Utf8(PlacementId(4)));
    // Option 2 of the build is its analytics switch.
    if (options != nullptr && options->m_analyticsEnabled)
        ads->addPlacement(ap::Utf8(PlacementId(7)));
    if (options != nullptr && options->m_option11)
        ads->addPlacement(ap::Utf8(PlacementId(2)));
    LayOutBanner();
    // The map has an entry for each number but 10. It also holds placements that the options above
    // left out, so a key in it means a known id and not one added to the service.
    s_placementStates = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    for (int32_t number : {1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 11})
        s_placementStates->Add(PlacementId(number), kUnknownState);
    // Set last, so an exception on the way leaves the flag clear and the next call starts over.
    s_initialised = true;
}

// Clears the flag alone. Slots and states stay readable until the next Initialise replaces them.
void AdPlacements::Reset()
{
    s_initialised = false;
}

// Asks the service directly and not the state map, so it also answers for ids the map does not
// hold.
bool AdPlacements::IsAdReady(rt::String* id)
{
    EnsureStatics();
    game::Ads* ads = OnlineServicesManager::get_Ads();
    return ads != nullptr && ads->getState(ad_placements::Utf8(id)) == game::Ads::kReady;
}

// False before the first Initialise and for an id outside the map. Otherwise the service's answer
// is returned as it is.
bool AdPlacements::ShowAd(rt::String* id)
{
    EnsureStatics();
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (ads == nullptr || s_placementStates == nullptr || id == nullptr || !s_placementStates->ContainsKey(id))
        return false;
    return ads->show(ad_placements::Utf8(id));
}

void AdPlacements::HideAd(rt::String* id)
{
    EnsureStatics();
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (ads != nullptr && s_placementStates != nullptr && id != nullptr && s_placementStates->ContainsKey(id))
        ads->hide(ad_placements::Utf8(id));
}

// The map supplies the ids, but the state of each is read from the service, so a report that has
// not arrived yet does not matter. Placement 10 has no entry and is not looked at.
bool AdPlacements::IsAnyAdShowing()
{
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (ads == nullptr || s_placementStates == nullptr)
        return false;
    auto* ids = s_placementStates->KeysToList();
    for (int32_t i = 0; i < ids->get_Count(); ++i)
        if (ads->getState(ad_placements::Utf8(ids->get_Item(i))) == game::Ads::kShowing)
            return true;
    return false;
}

namespace ad_placements
{
void Click(int32_t number)
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->handleClick(Utf8(AdPlacements::PlacementId(number)));
}
} // namespace ad_placements

// One wrapper for each self-drawn placement, with the same numbers as kSlotPlacements. A change to
// that list has to be made here as well.
void AdPlacements::ClickPlacement05() { ad_placements::Click(5); }
void AdPlacements::ClickPlacement06() { ad_placements::Click(6); }
void AdPlacements::ClickPlacement12() { ad_placements::Click(12); }
void AdPlacements::ClickPlacement13() { ad_placements::Click(13); }

// Takes the slot index and not the placement number: index 0 is placement 5 and index 2 is
// placement 12. Gives null before the first Initialise.
AdContentSlot* AdPlacements::GetSlot(int32_t index)
{
    if (s_contentSlots == nullptr || index < 0 || index >= kSlotCount)
        return nullptr;
    return s_contentSlots->Data()[index];
}

// Null can mean that there is no such slot or that no image has arrived for it yet.
TE::Texture2D* AdPlacements::GetContentTexture(int32_t index)
{
    AdContentSlot* slot = GetSlot(index);
    return slot == nullptr ? nullptr : slot->m_texture;
}

// The limit is a time since startup held in a static field, so it applies to the current run
// alone.
bool AdPlacements::IsInterstitialAllowed()
{
    return TE::Time::get_realtimeSinceStartup() >= s_nextInterstitialTime;
}

// A configured whole number of seconds takes the place of the default. With 90 configured and 200
// seconds since startup, the next interstitial is allowed from 290.
void AdPlacements::RestartInterstitialCooldown()
{
    rt::String* section = rt::StringNew(kConfigSection);
    rt::String* key = rt::StringNew(kIntervalKey);
    float interval = kDefaultInterstitialInterval;
    if (GameConfiguration::HasValue(section, key))
        interval = static_cast<float>(GameConfiguration::GetValue<int32_t>(section, key));
    s_nextInterstitialTime = TE::Time::get_realtimeSinceStartup() + interval;
}

// The stored state is updated first, so a listener of the event already finds the new value. The
// event is sent for ids outside the map too.
void AdPlacements::OnAdStateReported(rt::String* id, int32_t kind)
{
    namespace ap = ad_placements;
    EnsureStatics();
    if (s_placementStates != nullptr && id != nullptr && s_placementStates->ContainsKey(id))
        s_placementStates->set_Item(id, kind);
    auto* event = rt::NewObject<AdStateEvent>();
    event->placementId = id;
    event->state = kind;
    EventManager::Send<AdStateEvent>(event);
    // The level's offers and the rewarded-video requests hear of a ready video and of one showing.
    if (kind == game::Ads::kReady)
    {
        AdState::SendPlacementReady(id);
        RewardedVideoRequest::RaiseState(id, 3);
    }
    else if (kind == game::Ads::kShowing)
        RewardedVideoRequest::RaiseState(id, 5);
    // An unknown state has been announced by now, but it is neither counted nor logged.
    if (kind == kUnknownState)
        return;
    // The service may report before the player's progress is open: the view is then not counted (the
    // report comes from the service's own call, where an error would end the service's work instead).
    const bool counted = GameProgress::s_store != nullptr;
    rt::String* countKey = rt::StringNew((ap::Utf8(id) + kViewCountSuffix).c_str());
    // Read for the other kinds as well, so that a ready or expanded event carries the number of
    // views so far.
    int32_t count = counted ? GameProgress::GetInt(countKey, 0, ap::kLocalStore, nullptr) : 0;
    const char* name = "";
    if (kind == game::Ads::kShowing)
    {
        for (int32_t number : ap::kInterstitials)
            if (ap::Is(id, number))
                RestartInterstitialCooldown();
        // Raised even when the store is closed. The event then reports 1 and nothing is saved.
        ++count;
        if (counted)
            GameProgress::SetInt(countKey, count, ap::kLocalStore);
        name = ap::kViewEvent;
    }
    else if (kind == game::Ads::kExpanded)
        name = ap::kExpandEvent;
    else if (kind == game::Ads::kReady)
        name = ap::kReadyEvent;
    // The test for logging comes after the counting, so views are counted with analytics off too.
    // Kinds other than showing, expanded and ready leave the name empty and log nothing.
    BuildConfigData* options = ap::Options();
    if (options == nullptr || !options->m_analyticsEnabled || name[0] == '\0')
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(rt::StringNew(ap::kIdKey), id);
    // Long enough for any 32-bit value: the longest, -2147483648, needs 11 characters and the
    // closing zero.
    char countText[16];
    std::snprintf(countText, sizeof countText, "%d", count);
    parameters->set_Item(rt::StringNew(ap::kCountKey), rt::StringNew(countText));
    AnalyticsEvents::LogEvent(rt::StringNew(name), parameters);
}

// The event carries the payload as the object it is, while AdState gets it as a string, or null if
// it is of another type. Codes other than the three tested at the end raise no request state.
void AdPlacements::OnAdResultReported(rt::String* id, int32_t code, rt::Object* payload)
{
    auto* event = rt::NewObject<AdStateDetailEvent>();
    event->first = id;
    event->state = code;
    event->second = payload;
    EventManager::Send<AdStateDetailEvent>(event);
    // The level's offers and the rewarded-video requests hear how the view ended: completed with its
    // reward (6), skipped (4, closed early) or failed (8); a later confirmation changes nothing.
    AdState::SendVideoFinished(id, code, rt::As<rt::String>(payload));
    if (code == game::Ads::kRewarded)
        RewardedVideoRequest::RaiseState(id, 6);
    else if (code == game::Ads::kNotRewarded)
        RewardedVideoRequest::RaiseState(id, 4);
    else if (code == game::Ads::kFailed)
        RewardedVideoRequest::RaiseState(id, 8);
}

// Takes content only if it is for this slot's placement, is not empty and has a type that starts
// with the expected prefix. The null tests stand before the uses of data and contentType. Every
// path tells the listener the outcome, and the return value matches it.
bool AdContentSlot::OnContent(rt::String* placement, rt::String* contentType, rt::Array<uint8_t>* data)
{
    const bool image = rt::StringEquals(placement, m_placementId) && data != nullptr && data->Length() > 0 &&
                       contentType != nullptr &&
                       rt::StringToUtf8(contentType).rfind(AdPlacements::kContentTypePrefix, 0) == 0;
    if (image)
    {
        // The 1 by 1 size is only a start: LoadImage gives the texture the size of the decoded
        // picture.
        auto* texture = rt::NewObject<TE::Texture2D>(1, 1);
        if (texture->LoadImage(data))
        {
            // Each creative makes a texture: the one it replaces is freed.
            if (TE::Object::op_Implicit(m_texture))
                TE::Object::Destroy(m_texture);
            // The old texture is replaced only after the new one has decoded, and before the
            // listener is called, so a listener that reads the slot gets the new picture.
            m_texture = texture;
            if (m_onContent != nullptr)
                m_onContent->Invoke(true);
            return true;
        }
        // A texture that failed to decode is freed here. The slot keeps the picture it had.
        TE::Object::Destroy(texture);
    }
    if (m_onContent != nullptr)
        m_onContent->Invoke(false);
    return false;
}

// EnsureStatics and not StaticCtor is registered as the static constructor. Its flag lets the
// runtime's call and the calls from C++ share one run, so the service events are not subscribed to
// twice.
void AdPlacements::RegisterClass(rt::Image* image)
{
    using A = AdPlacements;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<AdContentCallback>(image, game::kGameNamespace, "AdContentCallback");
    rt::ClassBuilder<AdContentSlot>(image, game::kGameNamespace, "AdContentSlot", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(AdContentSlot, m_placementId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(AdContentSlot, m_texture, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(AdContentSlot, m_onContent, rt::FieldAttr::Public)
        .constructor<&AdContentSlot::Ctor>()
        .TORVO_RT_METHOD(AdContentSlot, OnContent);
    rt::ClassBuilder<A>(image, game::kGameNamespace, "AdPlacements", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(A, s_contentSlots, P)
        .TORVO_RT_STATIC_FIELD(A, s_placementIds, P)
        .TORVO_RT_STATIC_FIELD(A, s_initialised, P)
        .TORVO_RT_STATIC_FIELD(A, s_placementStates, P)
        .TORVO_RT_STATIC_FIELD(A, s_nextInterstitialTime, P)
        .staticConstructor(&A::EnsureStatics)
        .TORVO_RT_METHOD(A, Initialise, St)
        .TORVO_RT_METHOD(A, Reset, St)
        .TORVO_RT_METHOD(A, get_IsInitialised, St)
        .TORVO_RT_METHOD(A, get_PlacementId01, St)
        .TORVO_RT_METHOD(A, get_PlacementId02, St)
        .TORVO_RT_METHOD(A, get_RewardPlacementId, St)
        .TORVO_RT_METHOD(A, get_PlacementId04, St)
        .TORVO_RT_METHOD(A, get_PlacementId05, St)
        .TORVO_RT_METHOD(A, get_PlacementId06, St)
        .TORVO_RT_METHOD(A, get_PlacementId07, St)
        .TORVO_RT_METHOD(A, get_PlacementId08, St)
        .TORVO_RT_METHOD(A, get_PlacementId09, St)
        .TORVO_RT_METHOD(A, get_BannerPlacementId, St)
        .TORVO_RT_METHOD(A, get_PlacementId11, St)
        .TORVO_RT_METHOD(A, get_PlacementId12, St)
        .TORVO_RT_METHOD(A, get_PlacementId13, St)
        .TORVO_RT_METHOD(A, IsAdReady, St)
        .TORVO_RT_METHOD(A, ShowAd, St)
        .TORVO_RT_METHOD(A, HideAd, St)
        .TORVO_RT_METHOD(A, IsAnyAdShowing, St)
        .TORVO_RT_METHOD(A, ClickPlacement05, St)
        .TORVO_RT_METHOD(A, ClickPlacement06, St)
        .TORVO_RT_METHOD(A, ClickPlacement12, St)
        .TORVO_RT_METHOD(A, ClickPlacement13, St)
        .TORVO_RT_METHOD(A, GetContentTexture0, St)
        .TORVO_RT_METHOD(A, GetContentTexture1, St)
        .TORVO_RT_METHOD(A, GetContentTexture2, St)
        .TORVO_RT_METHOD(A, GetContentTexture3, St)
        .TORVO_RT_METHOD(A, get_ContentSlot1, St)
        .TORVO_RT_METHOD(A, get_ContentSlot2, St)
        .TORVO_RT_METHOD(A, get_ContentSlot3, St)
        .TORVO_RT_METHOD(A, OnAdStateReported, St)
        .TORVO_RT_METHOD(A, OnAdResultReported, St);
}
