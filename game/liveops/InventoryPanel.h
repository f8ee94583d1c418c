// The dessert screen's inventory: a row of dessert slots the player presses and drags out of; and the
// character's mouth, which eats a thrown dessert that touches it.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct DessertManager;
struct DessertSlot;
namespace TorvoEngine
{
struct Camera;
struct Collider;
} // namespace TorvoEngine

// A row of slots laid out left to right from the panel's origin. A press on a slot shows its drag copy
// and makes the character watch; the copy follows the finger; the release puts the copy back and hands
// the slot and the release point to the owner (out of the panel's band: a thrown dessert).
struct InventoryPanel : TorvoEngine::MonoBehaviour
{
    DessertManager* m_owner;
    rt::List<DessertSlot*>* m_items;
    float m_spacing;               // distance between slot centres
    float m_itemScale;             // uniform scale an added slot gets
    float m_hitRadius;             // a press within this distance of a slot's centre takes it
    float m_bandHeight;            // a release farther than this above or below the row leaves the panel
    TorvoEngine::Camera* m_camera; // the camera the panel is seen through (the main camera when unset)
    DessertSlot* m_pressed;
    int32_t m_fingerId; // the touch that holds the slot; -1 the mouse

    void Ctor();
    void Init(DessertManager* owner);
    // Scales the slot, ties it to the panel, lists it and lays the row out again.
    void AddItem(DessertSlot* slot);
    // Unties, unlists and destroys the slot and lays the row out again.
    void RemoveItem(DessertSlot* slot);
    // Every slot lets go of a drag in progress (its copy hidden and back home); nothing is handed over.
    void ResetAll();
    void Layout();
    // The slot under the point (world, at the slots' depth), null when none.
    DessertSlot* SlotAt(TorvoEngine::Vector3 world);
    // True when the point lies outside the panel's band.
    bool IsOutside(TorvoEngine::Vector3 world);
    // The pointer's screen position turned into the panel's plane.
    TorvoEngine::Vector3 ToWorld(TorvoEngine::Vector3 screen);
    // One pointer step: press, drag and release at a screen point (the frame's touch or mouse).
    void Press(TorvoEngine::Vector3 screen);
    void Drag(TorvoEngine::Vector3 screen);
    void Release(TorvoEngine::Vector3 screen);
    void Update();
    int32_t get_Count() { return m_items != nullptr ? m_items->get_Count() : 0; }
    static void RegisterClass(rt::Image* image);
};

// The character's mouth: a trigger that makes a thrown dessert entering it be eaten.
struct MouthTrigger : TorvoEngine::MonoBehaviour
{
    int32_t m_eaten; // desserts it passed on

    static constexpr const char* kMouthTag = "Mouth";

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnTriggerEnter(TorvoEngine::Collider* other);
    static void RegisterClass(rt::Image* image);
};
