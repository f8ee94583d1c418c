// The data records the event system hands to receivers: the root with the consumed flag, the record
// that knows its event system, the navigation record of move events and the per-pointer record that
// input modules keep from frame to frame; and RaycastResult, one hit of a raycaster.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Camera;
}

namespace guisystem
{
struct EventSystem;
struct Raycaster;

enum class NavDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

// One hit; the value with every field zero or null stands for no hit.
struct RaycastResult
{
    TorvoEngine::GameObject* m_GameObject;
    Raycaster* raycaster;
    float hitDistance;
    float hitIndex;
    int32_t graphicDepth;
    int32_t sortLayerId;
    int32_t sortOrder;
    TorvoEngine::Vector3 hitPoint;
    TorvoEngine::Vector3 hitNormal;
    TorvoEngine::Vector2 screenPoint;

    TorvoEngine::GameObject* get_gameObject() { return m_GameObject; }
    void set_gameObject(TorvoEngine::GameObject* value) { m_GameObject = value; }
    // Both the raycaster and the object still exist.
    bool IsValid();
    rt::String* ToString();
};

struct EventRecord : rt::Object
{
    bool consumed;

    void MarkUnused();
    void MarkUsed();
    bool IsUsed();

    void MarkUnusedBody() { consumed = false; }
    void MarkUsedBody() { consumed = true; }
    bool IsUsedBody() { return consumed; }
};

struct UIEventRecord : EventRecord
{
    EventSystem* owner;

    void Ctor(EventSystem* system) { owner = system; }
    EventSystem* get_owner() { return owner; }
    // Moves the selection as part of handling this event; the select and deselect events carry this
    // very record.
    void SetSelection(TorvoEngine::GameObject* obj);
};

struct MoveEventRecord : UIEventRecord
{
    TorvoEngine::Vector2 axisVector;
    NavDirection direction;

    void Ctor(EventSystem* system)
    {
        UIEventRecord::Ctor(system);
        direction = NavDirection::None;
    }
    TorvoEngine::Vector2 get_axisVector() { return axisVector; }
    void set_axisVector(TorvoEngine::Vector2 value) { axisVector = value; }
    NavDirection get_direction() { return direction; }
    void set_direction(NavDirection value) { direction = value; }
};

struct PointerEventRecord : UIEventRecord
{
    TorvoEngine::GameObject* pressTarget;
    rt::List<TorvoEngine::GameObject*>* hoverPath;
    TorvoEngine::GameObject* hoverTarget;
    TorvoEngine::GameObject* lastPressTarget;
    TorvoEngine::GameObject* rawPressTarget;
    TorvoEngine::GameObject* dragTarget;
    RaycastResult currentHit;
    RaycastResult pressHit;
    bool clickEligible;
    int32_t pointerNumber;
    TorvoEngine::Vector2 pointerPosition;
    TorvoEngine::Vector2 frameDelta;
    TorvoEngine::Vector2 pressPoint;
    float lastClickTime;
    int32_t clickStreak;
    TorvoEngine::Vector2 wheelDelta;
    bool applyDragThreshold;
    bool isDragging;
    PointerButton whichButton;

    void Ctor(EventSystem* system);

    TorvoEngine::GameObject* get_pressTarget() { return pressTarget; }
    // A different object (engine equality) moves the current one to lastPressTarget.
    void set_pressTarget(TorvoEngine::GameObject* value);
    bool IsMoving() { return frameDelta.x * frameDelta.x + frameDelta.y * frameDelta.y > 0.0f; }
    TorvoEngine::Camera* get_hoverCamera();
    TorvoEngine::Camera* get_pressCamera();
    rt::String* ToString();
};

void RegisterEventRecordClasses(rt::Image* image);
} // namespace guisystem
