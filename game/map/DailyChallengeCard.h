// One challenge slot of the daily-challenge dialog: downloads the slot's level preview through the asset
// service, shows it on the preview quad with a model of the slot's challenge type, marks a completed
// challenge, and handles offline, loading (state 1), failure (2), loaded (3) and a timeout after 15 s of
// real time (4, loaded again 5 s later while the card stays active). The asset service's answers find the
// card through a static map by slot and hold only the slot and the card's serial, so an answer for a
// card that is gone, or for an earlier card of the slot, does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct GameObject;
struct Material;
struct Transform;
} // namespace TorvoEngine

// The checks a downloaded preview passes before it is decoded: at most kMaxBytes, a PNG or JPEG header,
// and at most kMaxSide pixels a side as the header states it.
struct PreviewImageCheck
{
    static constexpr int64_t kMaxBytes = 8 * 1024 * 1024;
    static constexpr int32_t kMaxSide = 16384;
    // Empty when the bytes may be decoded, else why not.
    static std::string Check(const uint8_t* data, size_t size);
    // The header's width and height; false when the bytes are no PNG or JPEG header.
    static bool HeaderSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height);
};

struct DailyChallengeCard : GameBehaviour
{
    static constexpr int32_t kIdle = 0, kLoading = 1, kFailed = 2, kLoaded = 3, kTimedOut = 4;
    static constexpr float kTimeoutSeconds = 15.0f;
    static constexpr float kRetrySeconds = 5.0f;
    static constexpr const char* kCompletedProperty = "_Completed";
    static constexpr const char* kModelChild = "Model";
    static constexpr const char* kModelSortingLayer = "Dialog";

    static inline rt::Dictionary<int32_t, DailyChallengeCard*>* s_cards = nullptr;
    static inline rt::Dictionary<int32_t, TorvoEngine::Material*>* s_materials = nullptr;
    static inline int32_t s_nextSerial = 0;

    GameAction* m_loadedEvent;
    GameAction* m_loadingStartedEvent;
    TorvoEngine::GameObject* m_hiddenObject;
    TorvoEngine::GameObject* m_loadingIndicator;
    TorvoEngine::GameObject* m_previewQuad;
    TorvoEngine::GameObject* m_retryIndicator;
    TorvoEngine::Transform* m_modelParent;
    TorvoEngine::GameObject* m_completedMarker;
    TorvoEngine::GameObject* m_readyObject;
    int32_t m_slot;
    bool m_loading;
    bool m_loaded;
    bool m_servicesAwaited;
    rt::String* m_assetKey;
    TorvoEngine::GameObject* m_model;
    int32_t m_state;
    int32_t m_serial; // this card's number: the asset service's answers carry it
    int32_t m_loads;  // downloads asked (read by tests and the sample's log)
    GameAction* m_waitHandler;
    GameAction* m_loadHandler;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Press();
    void SetState(int32_t state);
    void ShowOffline();
    void OnConnectionChecked(bool online);
    void WaitForServices();
    void LoadPreview();
    void OnTimeout();
    rt::Iterator Retry();
    void BuildPreview(bool completed);
    bool get_IsLoaded() { return m_loaded; }
    int32_t get_State() { return m_state; }
    void add_Loaded(GameAction* handler) { rt::EventAdd(m_loadedEvent, handler); }
    void remove_Loaded(GameAction* handler) { rt::EventRemove(m_loadedEvent, handler); }
    void add_LoadingStarted(GameAction* handler) { rt::EventAdd(m_loadingStartedEvent, handler); }
    void remove_LoadingStarted(GameAction* handler) { rt::EventRemove(m_loadingStartedEvent, handler); }

    // The live card of the slot when it is the card with this serial (null otherwise).
    static DailyChallengeCard* Find(int32_t slot, int32_t serial);
    static void OnLoadSucceeded(int32_t slot, int32_t serial, const std::map<std::string, std::string>& paths);
    static void OnLoadFailed(int32_t slot, int32_t serial);
    static void OnPreviewLoaded(DailyChallengeCard* card, const std::map<std::string, std::string>& paths);
    static void OnPreviewFailed(DailyChallengeCard* card);

    static void RegisterClass(rt::Image* image);
};
