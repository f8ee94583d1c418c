/*
 * Stores a canvas group's settings, tells the objects below about changes and computes the alpha
 * that a chain of groups gives. Loading, alpha writes and hierarchy messages all lead to
 * NotifyChanged, which sends one message down the subtree. No result is cached here:
 * AccumulateGroupAlpha walks up the transforms afresh each time, and
 * Canvas::GetInheritedGroupAlpha chains those walks from canvas to parent canvas.
 */
#include "engine/ui/canvas/CanvasGroup.h"

#include <cmath>

#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/ui/canvas/Canvas.h"

namespace UI
{
TORVO_IMPLEMENT_CLASS(CanvasGroup, "CanvasGroup")

namespace
{
float KeepAlpha(float alpha)
{
    // The negated test also catches NaN, for which every comparison is false, so both NaN and -0.5
    // give 0.
    if (!(alpha >= 0.0f))
        return 0.0f;
    return alpha > 1.0f ? 1.0f : alpha;
}

void OnHierarchyChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}
} // namespace

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Alpha, "m_Alpha", kMetaFlagSetting);
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

void CanvasGroup::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // The announcement is skipped only when bits 0x1 and 0x4 are both set; a mode with just one of
    // them still notifies.
    if ((awakeMode & 0x5) != 0x5)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer and SetAlphaInternal store the value unclamped, so the 0..1 range is restored here.
    m_Alpha = KeepAlpha(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Compared before clamping: with 1 stored, a call with 2 gets past this test, stores 1 and
    // announces again.
    if (alpha == m_Alpha)
        return;
    m_Alpha = KeepAlpha(alpha);
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->GetTransform())
    {
        MessageData data;
        transform->SendToSubtree(kOnCanvasGroupChanged, data);
    }
}

float AccumulateGroupAlpha(Transform* start, Transform* stop, float inherited)
{
    float result = 1.0f;
    for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        auto* group = static_cast<CanvasGroup*>(gameObject->QueryComponentExactClass(CanvasGroup::kClassID));
        if (group == nullptr || !group->GetEnabled())
            continue;
        // Enabled groups of 0.5 and 0.4 with 0.5 inherited give 0.1; if the second ignores its
        // parents, the result is 0.2.
        result *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return result;
    }
    return result * inherited;
}

float Canvas::GetInheritedGroupAlpha() const
{
    float inherited = 1.0f;
    Transform* stop = nullptr;
    if (m_ParentCanvas != nullptr)
    {
        // The parent's value already covers the groups from its own object upward, so this walk
        // stops short of that object; going further would count them twice.
        inherited = m_ParentCanvas->GetInheritedGroupAlpha();
        stop = m_ParentCanvas->GetGameObject().GetTransform();
    }
    GameObject* gameObject = GetGameObjectPtr();
    return AccumulateGroupAlpha(gameObject != nullptr ? gameObject->GetTransform() : nullptr, stop, inherited);
}

void RegisterCanvasGroupClass()
{
    RegisterClassCallbacks(
        CanvasGroup::kClassID, &CanvasGroup::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(CanvasGroup::kClassID, kOnTransformParentChanged, &OnHierarchyChangedMessage,
                                    0);
            RegisterMessageCallback(CanvasGroup::kClassID, kOnTransformChildrenChanged,
                                    &OnHierarchyChangedMessage, 0);
        },
        nullptr, nullptr);
}
} // namespace UI
