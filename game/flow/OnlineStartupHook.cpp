/*
 * Runs two independent tasks at startup. One waits for the sign-in and then for the screen overlay
 * before it makes an inactive copy of the prefab; the other is a coroutine that waits for the
 * cloud store and may then switch off two build options. In the first, each stage goes on at once
 * if its condition already holds and otherwise subscribes to an event.
 */
#include "game/flow/OnlineStartupHook.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void OnlineStartupHook::Ctor()
{
    MonoBehaviour::Ctor();
    m_prefab = nullptr;
}

void OnlineStartupHook::Start()
{
    TE::Debug::Log(rt::StringNew("OnlineStartupHook: start"));
    StartCoroutine(ApplyStoredOptions());
    // With the flag already set the next stage runs directly, since waiting for an event that has
    // already been raised could last forever.
    if (OnlineServicesManager::get_IsSecondaryFlag())
        OnSignedIn();
    else
        OnlineServicesManager::add_SignedIn(
            rt::NewDelegate<ServicesNotification, &OnlineStartupHook::OnSignedIn>(this));
}

void OnlineStartupHook::OnSignedIn()
{
    // Taken back first, so a second sign-in does not spawn another copy. On the direct path from
    // Start no subscription was made and the removal finds nothing.
    OnlineServicesManager::remove_SignedIn(
        rt::NewDelegate<ServicesNotification, &OnlineStartupHook::OnSignedIn>(this));
    GameStateAccess* holder = GameStateAccess::get_Instance();
    // A missing holder is treated like one without an overlay: the spawn waits for the event.
    if (holder != nullptr && holder->get_HasOverlay())
        SpawnPrefab();
    else
        GameStateAccess::add_OverlayReady(
            rt::NewDelegate<OverlayReadyHandler, &OnlineStartupHook::OnOverlayReady>(this));
}

void OnlineStartupHook::OnOverlayReady(rt::Object*)
{
    SpawnPrefab();
}

void OnlineStartupHook::SpawnPrefab()
{
    if (!TE::Object::op_Implicit(m_prefab))
        return;
    // The cast gives null when the copy is not a GameObject, and the test below then leaves it as
    // it is.
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_prefab));
    if (TE::Object::op_Implicit(copy))
        copy->SetActive(false);
}

rt::Iterator OnlineStartupHook::ApplyStoredOptions()
{
    // Yields once per step until the store is ready, so GetStoredFlag below is not asked too
    // early.
    while (!GameProgress::get_IsCloudStoreReady())
        co_yield nullptr;
    BuildConfig* config = BuildConfig::get_Instance();
    // All conditions must hold, and their order matters: config is tested before get_Option11 is
    // called on it, and the stored flag is read last.
    if (DeviceInfo::get_ActivePlatform() == 0 && !TE::Object::RtIsNull(config) && config->get_Option11() &&
        GameProgress::GetStoredFlag())
        config->DisableOptions2And11();
}

void OnlineStartupHook::RegisterClass(rt::Image* image)
{
    using H = OnlineStartupHook;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "OnlineStartupHook",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_prefab, rt::FieldAttr::Public)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, OnSignedIn)
        .TORVO_RT_METHOD(H, SpawnPrefab)
        .TORVO_RT_METHOD(H, OnOverlayReady)
        .TORVO_RT_METHOD(H, ApplyStoredOptions);
}
