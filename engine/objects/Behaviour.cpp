/*
 * Keeps a behaviour's manager membership in step with its enabled flag and its game object's
 * active state. Loading and SetEnabled go through UpdateEnabledState, which compares the wanted
 * state with m_IsAdded and calls the subclass's AddToManager or RemoveFromManager on a change;
 * Deactivate leaves the managers directly.
 */
#include "engine/objects/Behaviour.h"

#include "engine/objects/ActivationVersion.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Behaviour, "Behaviour")

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaFlagTreatAsBoolean | kMetaFlagHidden);
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActiveInHierarchy());
}

BehaviourPassCallAnswer Behaviour::PreparePassCall(BehaviourPass, BehaviourPassCall&)
{
    return BehaviourPassCallAnswer::kNone;
}

void Behaviour::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    if (m_IsAdded)
    {
        // m_Enabled stays as it was, so a later UpdateEnabledState(true) rejoins an enabled
        // behaviour.
        m_IsAdded = false;
        ActivationVersion::NoteChanged();
        RemoveFromManager();
    }
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool enabled = m_Enabled != 0;
    if (active)
    {
        // Already in the wanted state: a second UpdateEnabledState(true) on an enabled behaviour
        // stops here and does not join twice.
        if (m_IsAdded == enabled)
            return;
        m_IsAdded = enabled;
        ActivationVersion::NoteChanged();
        if (enabled)
            AddToManager();
        else
            RemoveFromManager();
    }
    else if (m_IsAdded)
    {
        m_IsAdded = false;
        ActivationVersion::NoteChanged();
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    // Only the flag is compared: after SetEnabledInternal(true), SetEnabled(true) returns here
    // without joining, and UpdateEnabledState has to do it.
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActiveInHierarchy());
}

void RegisterBehaviourClassCallbacks()
{
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClassInfoStatic,
                           &BehaviourClassInitialize, nullptr, &BehaviourClassCleanup);
}
