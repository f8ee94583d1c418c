// Which optional features are available now: one check per feature identifier (1 to 42), the last
// answer of each, and listeners per identifier that hear each change. Watched features are polled
// once per frame. FeatureToggle shows or hides its object for one feature.
#pragma once

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/GameBehaviour.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

struct LevelManager;

struct FeatureChangedHandler : rt::TypedDelegate<void(int32_t, bool)>
{
};

struct FeatureAvailability : Singleton<FeatureAvailability>
{
    static constexpr int32_t kFeatureCount = 43;
    static constexpr const char* kLevelKeySuffix = "_feature";
    static constexpr const char* kFlagKey = "featureFlag";
    static constexpr const char* kSecondFlagKey = "featureFlag2";
    static constexpr const char* kPrefixedFlagName = "feature";
    static constexpr const char* kCountKey = "featureCount";

    LevelManager* m_levelManager;
    int32_t m_featureCount;
    rt::Array<bool>* m_states;
    rt::Array<FeatureChangedHandler*>* m_listeners;
    // Values read when the checks are built.
    bool m_capturedOption07;
    rt::String* m_levelKey;
    bool m_capturedFlag;
    bool m_capturedRecording;
    bool m_capturedPlatformZero;
    bool m_capturedOption04;
    bool m_capturedOption05;
    bool m_capturedOption06;
    bool m_capturedPrefixedFlag;

    void Awake();
    void OnDestroy();
    void Update();
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);

    void Register(FeatureChangedHandler* listener, int32_t featureId);
    void Unregister(FeatureChangedHandler* listener, int32_t featureId);
    bool Evaluate(int32_t featureId);
    // Reads the captured values again and finds the level manager when it is missing.
    void ComputeFeatures();

    static void RegisterClass(rt::Image* image);

private:
    void EnsureArrays();
    void FindLevelManager();
};

struct FeatureToggle : GameBehaviour
{
    int32_t m_featureId;
    bool m_invert;
    bool m_setActive;

    void Start();
    void OnDestroy();
    void Refresh();
    void OnFeatureChanged(int32_t featureId, bool available);
    void Apply(bool visible);
    // Shows or hides the owner's object: its renderer and collider, the renderers of its direct children
    // (when it has no renderer of its own or one of the two changed), then its active flag when
    // setActive. The group toggle applies its visibility the same way.
    static void ApplyVisibility(GameBehaviour* owner, bool visible, bool setActive);

    static void RegisterClass(rt::Image* image);
};
