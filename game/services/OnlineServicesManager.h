// The game's side of the online services, as far as the game flow needs it: whether the services
// have finished starting, their ready and failed notifications, the asset-download service (absent
// when the game runs without one) and the per-frame pump in which the services deliver their answers.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"

namespace hxn
{
class Assets;
}

struct OnlineServicesManager : TorvoEngine::MonoBehaviour
{
    static inline GameAction* s_servicesReady = nullptr;
    static inline GameAction* s_servicesFailed = nullptr;
    static inline bool s_isStarted = false;
    // Native: owned by whoever set it up (the start-up or a test); null = no asset service.
    static inline hxn::Assets* s_assets = nullptr;

    static bool get_IsSecondaryFlag() { return s_isStarted; }
    static hxn::Assets* get_Assets() { return s_assets; }
    static void SetAssets(hxn::Assets* assets) { s_assets = assets; }
    static void add_ServicesReady(GameAction* handler) { rt::EventAdd(s_servicesReady, handler); }
    static void remove_ServicesReady(GameAction* handler) { rt::EventRemove(s_servicesReady, handler); }
    static void add_ServicesFailed(GameAction* handler) { rt::EventAdd(s_servicesFailed, handler); }
    static void remove_ServicesFailed(GameAction* handler) { rt::EventRemove(s_servicesFailed, handler); }
    // The services' start-up ended: marks them started and raises the ready notification.
    static void NotifyReady();
    static void NotifyFailed();
    // Delivers the answers the services have due (every frame, on the main thread).
    static void PumpServices();

    // A scene's services object: when no asset service was set up and the streaming assets hold a
    // server folder, it serves that folder through the asset service on this machine (downloads into
    // the asset download folder) for as long as it lives; its start ends the services' start-up.
    void Awake();
    void Start() { NotifyReady(); }
    void Update() { PumpServices(); }
    void OnDestroy();

    static void RegisterClass(rt::Image* image);

    // The service this object made (native, deleted with the object).
    void* m_ownedAssets;
};
