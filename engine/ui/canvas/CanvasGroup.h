#pragma once
// The canvas group: placed on any game object of a canvas tree to fade, disable or make click-through
// everything below it. The engine combines only the groups' alpha (a canvas multiplies the alphas of the
// enabled groups on its way up); the interactable and blocks-raycasts flags are stored for the UI
// library. Every change of a group, and of the hierarchy around it, is announced to the objects below
// with "OnCanvasGroupChanged".
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    TORVO_DECLARE_CLASS(CanvasGroup, Behaviour, 225)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    CanvasGroup(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void AddToManager() override { NotifyChanged(); }
    void RemoveFromManager() override { NotifyChanged(); }

    float GetAlpha() const { return m_Alpha; }
    // Stores the alpha kept in 0..1 (a value that is not a number gives 0) and announces the change,
    // also when the kept value equals the old one; the current value itself changes nothing.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // Sends "OnCanvasGroupChanged" to the game object and its descendants while it is active.
    void NotifyChanged();

    // Loader and test support: the stored flags as data would give them.
    void SetFlagsInternal(bool interactable, bool blocksRaycasts, bool ignoreParentGroups)
    {
        m_Interactable = interactable;
        m_BlocksRaycasts = blocksRaycasts;
        m_IgnoreParentGroups = ignoreParentGroups;
    }
    void SetAlphaInternal(float alpha) { m_Alpha = alpha; }

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the alphas of the enabled groups from start up to (not including) stop, or to the top
// when stop is null; a group that ignores its parents ends the walk without the inherited value.
float AccumulateGroupAlpha(Transform* start, Transform* stop, float inherited);

// Registers the canvas group class and its message handlers.
void RegisterCanvasGroupClass();
} // namespace UI
