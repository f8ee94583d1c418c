// The in-level option selector of the option level mode: toggling it plays its opening animation (and
// the linked object's), slides its moving objects up five units or back, and shows which of three
// options is chosen. The choice comes as UI command 40, 41 or 42 and is kept in the progress store under
// a key of the current mode. Without the level manager's mode flag (in a level that has a level manager)
// the panel does nothing.
#pragma once

#include "game/core/Events.h"
#include "game/level/PanelPropBase.h"
#include "platform/runtime/Coroutine.h"

struct LevelManager;

namespace TorvoEngine
{
struct AnimationState;
struct Transform;
} // namespace TorvoEngine

struct OptionSelectorPanel : PanelPropBase
{
    static constexpr float kSlideHeight = 5.0f;
    static constexpr int32_t kFirstOptionCommand = 40;
    static constexpr const char* kSpecialModeKeyFormat = "option_choice_race_";
    static constexpr const char* kKeyFormat = "option_choice_";
    static constexpr const char* kMarkerFormat = "Option"; // + 1..3
    static constexpr const char* kMarkerChild = "Marker";
    static constexpr const char* kPointerChild = "Pointer";
    static constexpr const char* kOpenClip = "PanelOpen";
    static constexpr const char* kLinkedClip = "LinkedOpen";

    static inline LevelManager* s_levelManager = nullptr;

    float m_moveSpeed;
    rt::List<TorvoEngine::GameObject*>* m_movingObjects;
    TorvoEngine::GameObject* m_linkedObject;
    bool m_isOpen;
    bool m_wasAnimating;
    bool m_isMoving;
    rt::List<TorvoEngine::Vector3>* m_closedPositions;
    rt::List<TorvoEngine::Vector3>* m_openPositions;
    rt::List<TorvoEngine::Transform*>* m_optionMarkers;
    int32_t m_optionCount;
    bool m_toggleRequested;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void Toggle();
    bool get_IsOpen() { return m_isOpen; }
    void ShowMovingObjects() { SetMovingObjectsActive(true); }
    void OnUiEvent(UICommandEvent event);
    static void SetHierarchyEnabled(TorvoEngine::GameObject* object, bool enabled);
    void SetMovingObjectsActive(bool active);
    static void SetAnimationDirection(rt::Array<TorvoEngine::AnimationState*>* states, bool reverse);
    rt::Iterator MoveTo(TorvoEngine::Transform* target, TorvoEngine::Vector3 position);
    static LevelManager* GetLevelManager();
    // Whether the panel works: no level manager, or one with the mode flag set.
    static bool IsActiveMode();
    static rt::String* GetChoiceKey();
    static void RegisterClass(rt::Image* image);

private:
    bool OwnAnimationPlaying();
    void ShowMarker(int32_t option);
};
