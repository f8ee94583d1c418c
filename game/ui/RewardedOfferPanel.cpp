/*
 * Carries the panel from Start to the granted reward, and holds the two LevelManager methods for
 * the offer cooldown. Start reads the item count, then Initialise hands the panel's handlers to a
 * PropStateSwitch. From then on the controller's callbacks pick the look, and the look decides
 * whether a press reaches the controller's Show. The item count is shared by these steps: below 1,
 * an available offer shows as unavailable and a grant adds nothing. The callbacks in m_onGranted,
 * m_onAvailable and m_onRefreshed are used once and cleared.
 */
#include "game/ui/RewardedOfferPanel.h"

#include "game/ui/AnimatedCounter.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/PropStateSwitch.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/ChildLayouts.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace rewarded_offer_panel
{
void Show(TE::GameObject* o, bool on)
{
    // A look without a live object is skipped, so a panel may leave some of its three looks unset.
    if (TE::Object::op_Implicit(o))
        o->SetActive(on);
}
} // namespace rewarded_offer_panel

using ROP = RewardedOfferPanel;

void LevelManager::StartOfferCooldown()
{
    // The constant holds unless the configuration has the key; a configured value is read as whole
    // seconds.
    float seconds = kOfferCooldown;
    rt::String* section = rt::StringNew(kOfferCooldownSection);
    rt::String* key = rt::StringNew(kOfferCooldownKey);
    if (GameConfiguration::HasValue(section, key))
        seconds = static_cast<float>(GameConfiguration::GetValue<int32_t>(section, key));
    // Storing the end time means nothing has to count down. A cooldown of 60 started at 100 gives
    // 160: IsOfferCoolingDown is true at 159.9 and false from 160 on. A new start overwrites the
    // earlier end.
    s_nextOfferTime = TE::Time::get_realtimeSinceStartup() + seconds;
}

bool LevelManager::IsOfferCoolingDown()
{
    return TE::Time::get_realtimeSinceStartup() < s_nextOfferTime;
}

void ROP::Ctor()
{
    GameBehaviour::Ctor();
    m_labels = nullptr;
    m_countFormat = rt::StringNew(kDefaultFormat);
    m_loadingLook = m_unavailableLook = m_offerLook = nullptr;
    m_onGranted = m_onUnavailable = m_onRefreshed = nullptr;
    m_onAvailable = nullptr;
    m_controller = nullptr;
    m_available = m_loading = m_initialised = false;
    m_look = 0;
    m_itemCount = 0;
    m_effectCount = 0;
    m_effectInterval = 0.0f;
}

void ROP::Start()
{
    SetLook(0);
    // Without a labels array the count is not read and stays 0, so even an available offer shows
    // look 2.
    if (m_labels != nullptr)
    {
        m_itemCount = GameConfiguration::GetValue<int32_t>(rt::StringNew(kSection), rt::StringNew(kCountKey));
        std::string text = m_countFormat == nullptr ? "{0}" : rt::StringToUtf8(m_countFormat);
        // The first {0} is replaced: "+{0}" with 5 items gives "+5". A format without the
        // placeholder is shown unchanged, and a null format gives the bare number.
        if (const size_t at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, std::to_string(m_itemCount));
        TextMeshHelper::SetTextOnAll(m_labels, rt::StringNew(text.c_str()), false);
    }
    // Comes last because OnOfferAvailable compares the item count, which must be read before the
    // controller can report.
    Initialise();
}

void ROP::Initialise()
{
    // A second pass would replace the controller without disposing of the first, whose handlers
    // still point at this panel.
    if (m_initialised)
        return;
    m_controller = rt::NewObject<PropStateSwitch>(rt::StringNew(kPlacement));
    // Available, unavailable, loading, (nothing), refreshed, granted, (nothing).
    m_controller->SetCallbacks(rt::NewDelegate<GameAction, &ROP::OnOfferAvailable>(this),
                               rt::NewDelegate<GameAction, &ROP::OnOfferUnavailable>(this),
                               rt::NewDelegate<GameAction, &ROP::OnOfferLoading>(this),
                               rt::NewDelegate<GameAction, &ROP::OnNothing>(this),
                               rt::NewDelegate<GameAction, &ROP::OnOfferRefreshed>(this),
                               rt::NewDelegate<GameAction, &ROP::OnRewardGranted>(this),
                               rt::NewDelegate<GameAction, &ROP::OnNothing>(this));
    // m_controller is already assigned here, so a handler that runs during this call can use it.
    m_controller->UpdateState();
    m_initialised = true;
}

void ROP::OnPressed()
{
    // The look is tested, not m_available: an available offer with no items has look 2, and a
    // press on it does nothing.
    if (m_look == 1 && m_controller != nullptr)
        m_controller->Show();
}

void ROP::OnDestroy()
{
    // The controller holds delegates bound to this panel, so it is disposed of together with it.
    if (m_controller != nullptr)
        m_controller->Dispose();
}

void ROP::SetLook(int32_t look)
{
    using rewarded_offer_panel::Show;
    m_look = look;
    // A value outside 0 to 2 is still stored, which blocks OnPressed, but the objects keep their
    // current visibility.
    if (look < 0 || look > 2)
        return;
    Show(m_loadingLook, look == 0);
    Show(m_offerLook, look == 1);
    Show(m_unavailableLook, look == 2);
}

void ROP::OnOfferAvailable()
{
    m_available = true;
    m_loading = false;
    if (ProgressBoolCallback* once = m_onAvailable; once != nullptr)
    {
        // Cleared before the call, so that a callback which registers a successor does not have it
        // wiped afterwards.
        m_onAvailable = nullptr;
        once->Invoke(true);
    }
    // m_available stays true with a count below 1; just the look says unavailable.
    SetLook(m_itemCount < 1 ? 2 : 1);
}

void ROP::OnOfferUnavailable()
{
    m_available = false;
    m_loading = false;
    if (m_onUnavailable != nullptr)
        m_onUnavailable->Invoke();
    // The waiting callback is dropped without being told false. This runs after m_onUnavailable,
    // so one registered from there is dropped too. m_onUnavailable itself is kept for the next
    // report.
    m_onAvailable = nullptr;
    SetLook(2);
}

void ROP::OnOfferLoading()
{
    m_available = false;
    m_loading = true;
    SetLook(0);
}

void ROP::OnOfferRefreshed()
{
    // The state is updated before the waiting callback runs, so the callback comes after any look
    // change made during the update.
    if (m_controller != nullptr)
        m_controller->UpdateState();
    if (GameAction* once = m_onRefreshed; once != nullptr)
    {
        m_onRefreshed = nullptr;
        once->Invoke();
    }
}

void ROP::OnRewardGranted()
{
    m_available = false;
    if (GameAction* once = m_onGranted; once != nullptr)
    {
        m_onGranted = nullptr;
        once->Invoke();
    }
    // m_onGranted has run by now even for an empty grant. Stopping here leaves the panel visible
    // and starts no cooldown, and it keeps the division below away from zero.
    if (m_itemCount < 1)
        return;
    GameProgress::AddToStoredCount(m_itemCount);
    if (AnalyticsReporter::IsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(rt::StringNew("event"), rt::StringNew(kGrantedEvent));
        parameters->set_Item(rt::StringNew("count"), rt::StringNew(std::to_string(m_itemCount).c_str()));
        AnalyticsEvents::LogEvent(rt::StringNew("LevelEvent"), parameters);
    }
    // Hidden before the parent grid is laid out, so that the layout already finds this panel
    // inactive.
    get_gameObject()->SetActive(false);
    if (TE::Transform* parent = get_transform()->get_parent(); TE::Object::op_Implicit(parent))
        if (auto* grid = parent->get_gameObject()->GetComponent<layout::GridLayout>();
            TE::Object::op_Implicit(grid))
            grid->Layout();
    m_effectCount = m_itemCount;
    // With 4 items the interval is 0.25 seconds, with 1 item a full second.
    m_effectInterval = 1.0f / static_cast<float>(m_itemCount);
    // The granted items fly from the panel into the currency display, spread over a second.
    if (CurrencyCounter* effects = CurrencyCounter::get_Instance(); effects != nullptr)
        effects->SpawnBurstChecked(get_gameObject(), m_effectCount, 0.0f, m_effectInterval);
    LevelManager::StartOfferCooldown();
}

void ROP::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Run-time state stays out of serialization; the public labels, format and looks are the part
    // a scene can set.
    constexpr uint32_t Pr = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<ROP, GameBehaviour>(image, game::kGameNamespace, "RewardedOfferPanel",
                                         rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ROP, m_labels, Pub)
        .TORVO_RT_FIELD(ROP, m_countFormat, Pub)
        .TORVO_RT_FIELD(ROP, m_loadingLook, Pub)
        .TORVO_RT_FIELD(ROP, m_unavailableLook, Pub)
        .TORVO_RT_FIELD(ROP, m_offerLook, Pub)
        .TORVO_RT_FIELD(ROP, m_onGranted, Pr)
        .TORVO_RT_FIELD(ROP, m_onUnavailable, Pr)
        .TORVO_RT_FIELD(ROP, m_onAvailable, Pr)
        .TORVO_RT_FIELD(ROP, m_onRefreshed, Pr)
        .TORVO_RT_FIELD(ROP, m_controller, Pr)
        .TORVO_RT_FIELD(ROP, m_available, Pr)
        .TORVO_RT_FIELD(ROP, m_loading, Pr)
        .TORVO_RT_FIELD(ROP, m_look, Pr)
        .TORVO_RT_FIELD(ROP, m_itemCount, Pr)
        .TORVO_RT_FIELD(ROP, m_initialised, Pr)
        .TORVO_RT_FIELD(ROP, m_effectCount, Pr)
        .TORVO_RT_FIELD(ROP, m_effectInterval, Pr)
        .constructor<&ROP::Ctor>()
        .TORVO_RT_METHOD(ROP, Start)
        .TORVO_RT_METHOD(ROP, Initialise)
        .TORVO_RT_METHOD(ROP, OnPressed)
        .TORVO_RT_METHOD(ROP, OnDestroy)
        .TORVO_RT_METHOD(ROP, SetLook)
        .TORVO_RT_METHOD(ROP, OnOfferAvailable)
        .TORVO_RT_METHOD(ROP, OnOfferUnavailable)
        .TORVO_RT_METHOD(ROP, OnRewardGranted)
        .TORVO_RT_METHOD(ROP, OnOfferLoading)
        .TORVO_RT_METHOD(ROP, OnNothing)
        .TORVO_RT_METHOD(ROP, OnOfferRefreshed);
}
