/*
 * Drives one prop from the answers of a PropStateSwitch. Awake hides the prop and waits until the
 * configuration is ready; OnConfigurationReady then reads the reward type and hands the switch its
 * callbacks. From there the switch calls back into Show, Hide, HideAndWait, GrantReward and
 * ShowPrompt, and Recheck asks it to evaluate its state again. m_stateSwitch stays null until the
 * configuration has arrived, so code that can run earlier tests it first.
 */
#include "game/flow/RewardedOfferProp.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/OfferPrompt.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/OnlineRewardObject.h"
#include "game/level/PropStateSwitch.h"
#include "game/liveops/RewardReveal.h"
#include "game/liveops/RewardVisualSpawner.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LayerUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void RewardedOfferProp::Ctor()
{
    m_rewardType = kDefaultRewardType;
    MonoBehaviour::Ctor();
}

void RewardedOfferProp::Awake()
{
    // Passing true also collects renderers on inactive children. The reward visual is spawned
    // later and is therefore in neither array; SetShown handles it separately.
    m_renderers = get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
    m_colliders = get_gameObject()->GetComponentsInChildren<TE::Collider>(true);
    // Hidden first, because the configuration may arrive much later and the prop must not be seen
    // or touched before the switch has decided.
    SetShown(false);
    if (GameConfiguration::get_IsReady())
    {
        OnConfigurationReady();
        return;
    }
    // The delegate is kept in a field so that the same object can be taken off the event again,
    // either when it fires or in OnDestroy.
    m_readyHandler = rt::NewDelegate<GameAction, &RewardedOfferProp::OnConfigurationReady>(this);
    GameConfiguration::add_Ready(m_readyHandler);
}

void RewardedOfferProp::OnConfigurationReady()
{
    // Null when Awake called this method directly, as nothing was subscribed then.
    if (m_readyHandler != nullptr)
        GameConfiguration::remove_Ready(m_readyHandler);
    m_readyHandler = nullptr;
    rt::String* text = GameConfiguration::GetValue<rt::String*>(rt::StringNew(kConfigSection),
                                                                rt::StringNew(kRewardTypeKey));
    // The default is written again on failure, so the result doesn't depend on what the parser
    // left in m_rewardType.
    if (!game::ParseRewardType(text, &m_rewardType))
        m_rewardType = kDefaultRewardType;
    m_stateSwitch = rt::NewObject<PropStateSwitch>(rt::StringNew(kPlacement));
    using P = RewardedOfferProp;
    // The callbacks are told apart only by position: most share the GameAction type, so a swapped
    // pair would still compile. Recheck fills two of the places.
    m_stateSwitch->SetCallbacks(
        rt::NewDelegate<GameAction, &P::Show>(this), rt::NewDelegate<GameAction, &P::Hide>(this),
        rt::NewDelegate<GameAction, &P::HideAndWait>(this), rt::NewDelegate<GameAction, &P::Recheck>(this),
        rt::NewDelegate<GameAction, &P::Recheck>(this), rt::NewDelegate<GameAction, &P::GrantReward>(this),
        rt::NewDelegate<GameAction, &P::ShowPrompt>(this));
    // Must come after SetCallbacks, since this first evaluation is what may show the prop.
    m_stateSwitch->UpdateState();
}

void RewardedOfferProp::SetShown(bool on)
{
    // Entries whose object has since been destroyed are skipped. The null test on the array lets
    // the loop run zero times before Awake has filled it.
    for (int32_t i = 0; m_renderers != nullptr && i < m_renderers->Length(); ++i)
        if (TE::Renderer* renderer = (*m_renderers)[i]; TE::Object::op_Implicit(renderer))
            renderer->set_enabled(on);
    for (int32_t i = 0; m_colliders != nullptr && i < m_colliders->Length(); ++i)
        if (TE::Collider* collider = (*m_colliders)[i]; TE::Object::op_Implicit(collider))
            collider->set_enabled(on);
    if (TE::Object::op_Implicit(m_rewardVisual))
        m_rewardVisual->SetActive(on);
}

void RewardedOfferProp::Show()
{
    SetShown(true);
    // Each Show replaces the visual, so repeated calls don't pile up copies on the prop.
    if (TE::Object::op_Implicit(m_rewardVisual))
        TE::Object::Destroy(m_rewardVisual);
    m_rewardVisual = RewardVisualSpawner::Spawn(m_rewardType, m_visualSource, TE::Vector3{},
                                                TE::Vector3{1.0f, 1.0f, 1.0f}, TE::Quaternion{0, 0, 0, 1});
    // The new visual takes the prop's own layer.
    LayerUtil::SetLayerRecursive(m_rewardVisual, get_gameObject()->get_layer(), true);
}

void RewardedOfferProp::HideAndWait()
{
    SetShown(false);
    StartCoroutine(WaitAndRecheck());
}

rt::Iterator RewardedOfferProp::WaitAndRecheck()
{
    // Counts down by frame time: at 0.02 seconds a frame, the 10 seconds take about 500 frames.
    // The yield comes before the subtraction, so the frame that starts the wait isn't counted.
    float left = kWaitSeconds;
    while (left > 0.0f)
    {
        co_yield nullptr;
        left -= TE::Time::get_deltaTime();
    }
    Recheck();
}

void RewardedOfferProp::Recheck()
{
    if (m_stateSwitch != nullptr)
        m_stateSwitch->UpdateState();
}

void RewardedOfferProp::GrantReward()
{
    RewardReveal::Show(m_rewardType, 1, GameBehaviour::get_MainCamera(), nullptr);
    // Evaluates the state at once, without the wait that HideAndWait puts in between.
    Recheck();
}

void RewardedOfferProp::ShowPrompt()
{
    // The prompt is built on first use and reused afterwards; one that was destroyed meanwhile is
    // built anew.
    if (!TE::Object::op_Implicit(m_prompt))
    {
        TE::Vector3 at = TE::Deref(GameBehaviour::get_MainCamera())->get_transform()->get_position();
        // Moves along the world z axis, whatever way the camera faces: a camera at z = -10 puts
        // the prompt at z = -7. The position is a copy, so the camera itself stays put.
        at.z += kPromptDistance;
        auto* instance =
            rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_promptPrefab, at, TE::Quaternion{0, 0, 0, 1}));
        m_prompt = TE::Deref(instance)->GetComponent<OfferPrompt>();
        TE::Deref(m_prompt)->Setup(rt::StringNew(kPromptText));
    }
    m_prompt->Show();
}

void RewardedOfferProp::OnDestroy()
{
    // A prop gone before the configuration arrived must not be called by it later.
    if (m_readyHandler != nullptr)
        GameConfiguration::remove_Ready(m_readyHandler);
    m_readyHandler = nullptr;
    // Null if the prop goes before the configuration was ready.
    if (m_stateSwitch != nullptr)
        m_stateSwitch->Dispose();
}

void RewardedOfferProp::RegisterClass(rt::Image* image)
{
    using P = RewardedOfferProp;
    constexpr uint32_t F = rt::FieldAttr::Private;
    // Marks state that is built at run time. Only m_visualSource and m_promptPrefab are registered
    // without NotSerialized, as they are inputs that no method here assigns.
    constexpr uint32_t H = F | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "RewardedOfferProp",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_visualSource, F)
        .TORVO_RT_FIELD(P, m_promptPrefab, F)
        .TORVO_RT_FIELD(P, m_prompt, H)
        .TORVO_RT_FIELD(P, m_stateSwitch, H)
        .TORVO_RT_FIELD(P, m_renderers, H)
        .TORVO_RT_FIELD(P, m_colliders, H)
        .TORVO_RT_FIELD(P, m_rewardType, H)
        .TORVO_RT_FIELD(P, m_rewardVisual, H)
        .TORVO_RT_FIELD(P, m_readyHandler, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, OnConfigurationReady)
        .TORVO_RT_METHOD(P, SetShown)
        .TORVO_RT_METHOD(P, Show)
        .TORVO_RT_METHOD(P, Hide)
        .TORVO_RT_METHOD(P, HideAndWait)
        .TORVO_RT_METHOD(P, Recheck)
        .TORVO_RT_METHOD(P, GrantReward)
        .TORVO_RT_METHOD(P, ShowPrompt);
}
