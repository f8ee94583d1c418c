// Dark levels: a darkness mask over the level whose light holes come from the light props attached to
// the vehicle and to some level objects, and the player's night-vision view, which swaps the view
// object's material, shows an overlay and gives the mask its other setting. One per level, reached
// through its instance; the level manager hands it itself with SetUp.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
}
struct LevelManager;
struct PropController;

// The level's darkness: a cover with a hole for every light prop that is on. Rebuild gathers the holes
// (each light's position and radius) again; the setting is the look the cover takes (night vision
// gives it one while on and another while off).
struct DarknessMask : GameBehaviour
{
    TorvoEngine::Object* m_setting;
    rt::List<PropController*>* m_lights;
    int32_t m_rebuilds;

    void Ctor();
    void SetSetting(TorvoEngine::Object* value) { m_setting = value; }
    TorvoEngine::Object* get_Setting() { return m_setting; }
    // The holes: every live light prop of the scene that is on.
    void Rebuild();
    int32_t get_LightCount();

    static void RegisterClass(rt::Image* image);
};

struct NightVision : GameBehaviour
{
    TorvoEngine::Material* m_materialOff;
    TorvoEngine::Material* m_materialOn;
    TorvoEngine::Object* m_maskValueOff;
    TorvoEngine::Object* m_maskValueOn;
    bool m_resumeOnStart;
    bool m_ready;
    bool m_isOn;
    DarknessMask* m_mask;
    TorvoEngine::GameObject* m_lightPrefab;
    LevelManager* m_levelController;
    PropController* m_vehicleLight;
    TorvoEngine::GameObject* m_viewObject;
    TorvoEngine::GameObject* m_overlay;

    static inline NightVision* s_instance = nullptr;

    // The prefabs in the resources: the overlay, the view object, the light prop and the mask.
    static constexpr const char* kOverlayPath = "Prefabs/NightVision/Overlay";
    static constexpr const char* kViewObjectPath = "Prefabs/NightVision/ViewObject";
    static constexpr const char* kLightPath = "Prefabs/NightVision/LightProp";
    static constexpr const char* kMaskPath = "Prefabs/NightVision/DarknessMask";
    static constexpr const char* kVehicleLightName = "VehicleLight";
    // The child of the vehicle's part of type 45 that carries a light of its own.
    static constexpr const char* kLampChildName = "Lamp";
    static constexpr int32_t kKeyPartType = 10;
    static constexpr int32_t kLampPartType = 45;
    static constexpr const char* kToggleAchievement = "achievement_night_vision";
    // Lights given to level objects as a run starts: goals, carrier targets and pressure switches get
    // the large one, collectibles the small one.
    static constexpr float kLargeObjectLight = 4.0f;
    static constexpr float kSmallObjectLight = 2.0f;
    static constexpr int32_t kStartState = 1;
    static constexpr int32_t kRunState = 6;

    static NightVision* get_Instance() { return s_instance; }
    void Awake();
    void OnDestroy();
    void SetUp(LevelManager* level);
    void Toggle();
    // Deferred: the mask is rebuilt at the end of the frame (the lights switched this frame have moved
    // by then); otherwise at once.
    void RefreshMask(bool deferred);
    rt::Iterator DeferredRefreshRoutine();
    void OnGameStateChanged(GameStateChangedEvent event);
    bool get_IsOn() { return m_isOn; }

    static void RegisterClass(rt::Image* image);

private:
    // A light from the light prefab under the object (local position zero), its two flags set, off.
    PropController* AttachLight(TorvoEngine::Transform* parent, float radius);
    template <class T> void LightEvery(float radius);
};

void RegisterNightVisionClasses(rt::Image* image);
