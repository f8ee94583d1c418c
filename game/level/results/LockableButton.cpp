/*
 * Switches a level button between its locked, unlocked and hidden looks, and builds its number
 * from one prefab per decimal digit. ShowLocked, ShowUnlocked and HideAll go through
 * SetVisualShown, which toggles components and leaves the active state of the game objects alone.
 * SetContent destroys the digits it made last time and lays out a new row. The row hangs under the
 * normal visual unless a content root is set, so by default hiding that visual hides the row too.
 */
#include "game/level/results/LockableButton.h"

#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LockableButton::Ctor()
{
    GameBehaviour::Ctor();
    // SetContent uses both lists without a null check, so they must exist from construction on.
    m_digitPrefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    m_contentDigits = rt::NewObject<rt::List<TE::GameObject*>>();
    m_digitSpacing = 0.5f;
}

bool LockableButton::HasLockVisual()
{
    return TE::Object::op_Implicit(m_lockVisual);
}

void LockableButton::SetVisualShown(TE::GameObject* visual, bool shown)
{
    if (!TE::Object::op_Implicit(visual))
        return;
    if (rt::Array<TE::Renderer*>* renderers = visual->GetComponentsInChildren<TE::Renderer>(true))
        for (TE::Renderer* renderer : *renderers)
            if (TE::Object::op_Implicit(renderer))
                renderer->set_enabled(shown);
    if (rt::Array<TE::Collider*>* colliders = visual->GetComponentsInChildren<TE::Collider>(true))
        for (TE::Collider* collider : *colliders)
            if (TE::Object::op_Implicit(collider))
                collider->set_enabled(shown);
}

void LockableButton::HideAll()
{
    SetVisualShown(m_normalVisual, false);
    if (HasLockVisual())
        SetVisualShown(m_lockVisual, false);
}

void LockableButton::ShowLocked()
{
    // Without a lock visual the second call does nothing, so such a button shows neither visual
    // while locked.
    SetVisualShown(m_normalVisual, false);
    SetVisualShown(m_lockVisual, true);
}

void LockableButton::ShowUnlocked()
{
    if (HasLockVisual())
        SetVisualShown(m_lockVisual, false);
    SetVisualShown(m_normalVisual, true);
}

void LockableButton::SetContent(int32_t value)
{
    // Clearing the list only drops the references, so the old digit objects are destroyed first;
    // entries that are already gone are skipped.
    for (int32_t i = 0; i < m_contentDigits->get_Count(); ++i)
        if (TE::GameObject* old = m_contentDigits->get_Item(i); TE::Object::op_Implicit(old))
            TE::Object::Destroy(old);
    m_contentDigits->Clear();
    m_content = value;
    TE::GameObject* root = TE::Object::op_Implicit(m_contentRoot) ? m_contentRoot : m_normalVisual;
    TE::Transform* parent = TE::Object::op_Implicit(root) ? root->get_transform() : get_transform();
    // Widening before taking the absolute value keeps the lowest int32_t valid: -2147483648
    // becomes 2147483648. The sign is dropped, so -12 shows as 12.
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
    // Even 0 gives one digit, so the size minus one cannot wrap. Three digits at a spacing of 0.5
    // stand at -0.5, 0 and 0.5.
    const float left = -0.5f * m_digitSpacing * static_cast<float>(digits.size() - 1);
    for (size_t i = 0; i < digits.size(); ++i)
    {
        const int32_t digit = digits[i] - '0';
        TE::GameObject* prefab =
            digit < m_digitPrefabs->get_Count() ? m_digitPrefabs->get_Item(digit) : nullptr;
        if (!TE::Object::op_Implicit(prefab))
        {
            TE::Debug::Log(
                rt::StringNew(("lockable button " + rt::StringToUtf8(get_gameObject()->get_name()) +
                               ": no prefab for the digit " + std::to_string(digit))
                                  .c_str()));
            // The position comes from the index, so a skipped digit leaves its gap: 105 without a
            // prefab for 0 still shows 1 and 5 two spacings apart.
            continue;
        }
        auto* instance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
        TE::Transform* t = TE::Deref(instance)->get_transform();
        // The parent is set first because the local position below is relative to it.
        t->set_parent(parent);
        t->set_localPosition(TE::Vector3{left + m_digitSpacing * static_cast<float>(i), 0.0f, 0.0f});
        m_contentDigits->Add(instance);
    }
}

void LockableButton::RegisterClass(rt::Image* image)
{
    using B = LockableButton;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "LockableButton",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_normalVisual, P)
        .TORVO_RT_FIELD(B, m_lockVisual, P)
        .TORVO_RT_FIELD(B, m_digitPrefabs, P)
        .TORVO_RT_FIELD(B, m_contentRoot, P)
        .TORVO_RT_FIELD(B, m_digitSpacing, P)
        .TORVO_RT_FIELD(B, m_contentDigits, H)
        .TORVO_RT_FIELD(B, m_content, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, HasLockVisual)
        .TORVO_RT_METHOD(B, HideAll)
        .TORVO_RT_METHOD(B, SetContent)
        .TORVO_RT_METHOD(B, ShowLocked)
        .TORVO_RT_METHOD(B, ShowUnlocked);
}
