/*
 * Keeps a single bar of entries that can be shown, enabled, temporarily overridden and laid out
 * under two groups. Requests go through ObjectRegistry, which either applies them to the live
 * entry or, during an override, stores them for the release. An applied change moves the entry and
 * sends messages, which RegistryEntryVisibility on the same object passes on to the activation
 * manager. In the other direction the manager calls a binding's Notify, which leads back to
 * ActivateEntry. The two state tables are filled in Awake and must exist before any entry is
 * queried or changed.
 */
#include "game/ui/screens/TopBar.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// False for a null reference and also for an engine object that was destroyed while a reference to
// it remained.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace

// --- the entry ---

void RegistryEntry::Ctor()
{
    GameBehaviour::Ctor();
    // An entry counts as shown until told otherwise; the bar's Awake reads this flag for the saved
    // state and then hides the entry.
    m_shown = true;
}

// The flags are stored first, so a receiver of the messages below reads the new state from the
// entry.
void RegistryEntry::Apply(bool shown, bool enabled)
{
    m_shown = shown;
    m_enabled = enabled;
    TE::Transform* t = get_transform();
    // A hidden entry is moved up by kHiddenRise, not deactivated, so it stays in the layout and
    // still receives messages. The x set by the layout is kept.
    t->set_localPosition(TE::Vector3{t->get_localPosition().x, shown ? 0.0f : kHiddenRise, 0.0f});
    // The content and the collider follow the enabled flag alone; a hidden entry may still be
    // enabled.
    if (Alive(m_content))
        m_content->SetActive(enabled);
    if (auto* collider = rt::As<TE::Collider>(get_CachedCollider()); Alive(collider))
        collider->set_enabled(enabled);
    TE::GameObject* self = get_gameObject();
    // Two messages go out on each call, changed or not: Apply(true, false) sends OnEntryShown and
    // then OnEntryDisabled. An object without a receiver is accepted silently.
    self->SendMessage(rt::StringNew(shown ? "OnEntryShown" : "OnEntryHidden"), self,
                      TE::SendMessageOptions::DontRequireReceiver);
    self->SendMessage(rt::StringNew(enabled ? "OnEntryEnabled" : "OnEntryDisabled"), self,
                      TE::SendMessageOptions::DontRequireReceiver);
}

// Leaves y alone, because y carries the hidden or shown state set by Apply.
void RegistryEntry::SetX(float x)
{
    TE::Transform* t = get_transform();
    const TE::Vector3 p = t->get_localPosition();
    t->set_localPosition(TE::Vector3{x, p.y, p.z});
}

void RegistryEntry::OnDrawGizmos()
{
    TE::Gizmos::set_color(TE::Color{1, 1, 1, 1});
    // The extents may differ, so the box is shifted by half their difference: with left 1 and
    // right 3 the centre moves 1 to the right and the width is 4, covering -1 to 3 around the
    // entry.
    const TE::Vector3 centre =
        get_transform()->get_position() + TE::Vector3::get_right() * ((m_rightExtent - m_leftExtent) * 0.5f);
    TE::Gizmos::DrawWireCube(centre, TE::Vector3{m_leftExtent + m_rightExtent, 2.0f, 0.0f});
}

RegistryEntryState* RegistryEntryState::Make(bool shown, bool enabled)
{
    auto* state = rt::NewObject<RegistryEntryState>();
    state->m_shown = shown;
    state->m_enabled = enabled;
    return state;
}

// --- the bar ---

namespace game
{
// Creates the bar on first use from the game data's prefab. The result is null when there is no
// game data or no prefab, so callers have to allow for that.
ObjectRegistry* ObjectRegistry::get_Instance()
{
    if (Alive(s_instance))
        return s_instance;
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr || !Alive(data->m_topBarPrefab))
        return nullptr;
    // The new bar's Awake makes it the instance.
    TE::Object::Instantiate(data->m_topBarPrefab);
    // Tested again because the instance is set by the new object's Awake, not by the Instantiate
    // call's result.
    return Alive(s_instance) ? s_instance : nullptr;
}

void ObjectRegistry::Awake()
{
    // A second bar destroys itself and leaves before touching the instance or building tables; the
    // first one stays in charge.
    if (Alive(s_instance) && s_instance != this)
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    s_instance = this;
    // The bar survives scene changes, so its entries and overrides carry over to the next scene.
    TE::Object::DontDestroyOnLoad(get_gameObject());
    TE::Transform* own = get_transform();
    m_leftGroup = own->Find(rt::StringNew(kLeftGroupName));
    m_rightGroup = own->Find(rt::StringNew(kRightGroupName));
    static constexpr int32_t kKeyOrder[kEntryCount] = {2, 1, 0, 3};
    // Filled before the saved states, because GetEntryShown and GetEntryEnabled look here first.
    // Each index needs a key, as get_Item raises for a missing one.
    m_overridden = rt::NewObject<rt::Dictionary<int32_t, bool>>();
    for (int32_t key : kKeyOrder)
        m_overridden->Add(key, false);
    m_savedStates = rt::NewObject<rt::Dictionary<int32_t, RegistryEntryState*>>();
    // Without an override yet, these getters read the live entries; a missing entry is saved as
    // hidden and disabled.
    for (int32_t key : kKeyOrder)
        m_savedStates->Add(key, RegistryEntryState::Make(GetEntryShown(key), GetEntryEnabled(key)));
    // Every entry starts hidden but enabled. No override is in force, so the calls reach the
    // entries, and the states saved above keep the earlier values.
    for (int32_t i = 0; i < kEntryCount; ++i)
        ActivateEntry(i, false, true);
}

void ObjectRegistry::OnDestroy()
{
    // A duplicate destroyed in Awake also arrives here, and the comparison keeps it from clearing
    // the real instance.
    if (s_instance == this)
        s_instance = nullptr;
}

// Gives null for a missing array, an index out of range and an empty or destroyed slot, so callers
// need one test. An index without a key in the tables raises earlier, in the override lookup.
RegistryEntry* ObjectRegistry::LiveEntry(int32_t index)
{
    if (m_entries == nullptr || index < 0 || index >= m_entries->Length())
        return nullptr;
    RegistryEntry* entry = (*m_entries)[index];
    return Alive(entry) ? entry : nullptr;
}

void ObjectRegistry::ActivateEntry(int32_t index, bool shown, bool enabled)
{
    // During an override the request is remembered but not displayed; ReleaseEntry applies the
    // latest one.
    if (rt::NullCheck(m_overridden)->get_Item(index))
    {
        RegistryEntryState* saved = m_savedStates->get_Item(index);
        saved->m_shown = shown;
        saved->m_enabled = enabled;
        return;
    }
    if (RegistryEntry* entry = LiveEntry(index))
        entry->Apply(shown, enabled);
}

bool ObjectRegistry::GetEntryShown(int32_t index)
{
    // During an override this reports the state waiting for the release, not the one on screen.
    if (rt::NullCheck(m_overridden)->get_Item(index))
        return m_savedStates->get_Item(index)->m_shown;
    RegistryEntry* entry = LiveEntry(index);
    return entry != nullptr && entry->get_Shown();
}

bool ObjectRegistry::GetEntryEnabled(int32_t index)
{
    if (rt::NullCheck(m_overridden)->get_Item(index))
        return m_savedStates->get_Item(index)->m_enabled;
    RegistryEntry* entry = LiveEntry(index);
    return entry != nullptr && entry->get_Enabled();
}

// Forces a state on an entry until ReleaseEntry. Suppose entry 1 is hidden and enabled:
// OverrideEntry(1, true, true, true) saves hidden and enabled and shows the entry,
// ActivateEntry(1, false, false) then changes just the saved state, and the release applies hidden
// and disabled.
void ObjectRegistry::OverrideEntry(int32_t index, bool shown, bool enabled, bool keepCurrent)
{
    // The first override holds; a second one is ignored until the entry is released.
    if (rt::NullCheck(m_overridden)->get_Item(index))
        return;
    RegistryEntryState* saved = m_savedStates->get_Item(index);
    // With keepCurrent the release returns to the state before the override. Without it the forced
    // values are saved, so the release changes nothing unless a request came in between.
    const bool savedShown = keepCurrent ? GetEntryShown(index) : shown;
    const bool savedEnabled = keepCurrent ? GetEntryEnabled(index) : enabled;
    saved->m_shown = savedShown;
    saved->m_enabled = savedEnabled;
    // Has to run before the flag is set; afterwards ActivateEntry would write to the saved state
    // and the entry would not change.
    ActivateEntry(index, shown, enabled);
    m_overridden->set_Item(index, true);
}

void ObjectRegistry::ReleaseEntry(int32_t index)
{
    if (!rt::NullCheck(m_overridden)->get_Item(index))
        return;
    // Cleared first for the same reason: with the flag still set, ActivateEntry would store the
    // state instead of applying it.
    m_overridden->set_Item(index, false);
    RegistryEntryState* saved = m_savedStates->get_Item(index);
    ActivateEntry(index, saved->m_shown, saved->m_enabled);
}

void ObjectRegistry::LayoutEntries()
{
    // Puts the bar on the top edge of the view. The orthographic size is half the view's height,
    // so a camera at height 10 with size 5 gives a bar at 15, one unit forward of the camera.
    if (TE::Camera* camera = get_MainCamera(); Alive(camera))
        get_transform()->set_position(camera->get_transform()->get_position() +
                                      TE::Vector3::get_up() * camera->get_orthographicSize() +
                                      TE::Vector3::get_forward() * 1.0f);
    // Picks the children that take part in the layout. Inactive ones and those without an entry
    // are skipped and leave no gap, while entries hidden by Apply are still active and keep their
    // place.
    auto entryOf = [](TE::Transform* child) -> RegistryEntry*
    {
        if (!child->get_gameObject()->get_activeInHierarchy())
            return nullptr;
        auto* entry = child->get_gameObject()->GetComponent<RegistryEntry>();
        return Alive(entry) ? entry : nullptr;
    };
    if (Alive(m_leftGroup))
    {
        // Fills the group rightwards from 0, with x as the next free edge. For left and right
        // extents (1, 1) and (0.5, 1.5), the first entry goes to 1 and the edge to 2, the second
        // to 2.5 and the edge to 4.
        float x = 0.0f;
        for (int32_t i = 0; i < m_leftGroup->get_childCount(); ++i)
            if (RegistryEntry* entry = entryOf(m_leftGroup->GetChild(i)))
            {
                entry->SetX(x + entry->get_LeftExtent());
                x += entry->get_LeftExtent() + entry->get_RightExtent();
            }
    }
    if (Alive(m_rightGroup))
    {
        float x = 0.0f;
        // Runs from the last child back and fills leftwards from 0, so the last child sits at the
        // right edge and the order on screen matches the child order. With extents of 1, the
        // entries land at -1, -3 and so on.
        for (int32_t i = m_rightGroup->get_childCount() - 1; i >= 0; --i)
            if (RegistryEntry* entry = entryOf(m_rightGroup->GetChild(i)))
            {
                entry->SetX(x - entry->get_RightExtent());
                x -= entry->get_RightExtent() + entry->get_LeftExtent();
            }
    }
}
} // namespace game

// --- the bindings ---

void VisibilityBinding::Ctor()
{
    m_showStates = rt::NewObject<rt::List<int32_t>>();
    m_hideStates = rt::NewObject<rt::List<int32_t>>();
}

// Builds a new list on each call, so changes to the result do not reach the binding's own keys; a
// null list gives an empty one.
rt::List<ActivationCondition>* VisibilityBinding::AsConditions(rt::List<int32_t>* keys)
{
    auto* conditions = rt::NewObject<rt::List<ActivationCondition>>();
    for (int32_t i = 0; keys != nullptr && i < keys->get_Count(); ++i)
        conditions->Add(static_cast<ActivationCondition>(keys->get_Item(i)));
    return conditions;
}

void VisibilityBinding::Notify(bool value)
{
    // The callback is set in RegistryEntryVisibility::Start, so a notification before that has no
    // effect.
    if (m_changed != nullptr)
        m_changed->Invoke(value);
}

void RegistryEntryVisibility::Ctor()
{
    MonoBehaviour::Ctor();
    m_shownBinding = rt::NewObject<VisibilityBinding>();
    m_enabledBinding = rt::NewObject<VisibilityBinding>();
}

namespace
{
// The interface is attached to the class at registration, through implements, and the cast goes by
// way of rt::Object.
IConditionalActivation* AsListener(VisibilityBinding* binding)
{
    return static_cast<IConditionalActivation*>(static_cast<rt::Object*>(binding));
}
// May create the bar as a side effect, and raises the null error when none can be made.
game::ObjectRegistry* Bar()
{
    return TE::Deref(game::ObjectRegistry::get_Instance());
}
} // namespace

void RegistryEntryVisibility::Start()
{
    // Both callbacks are in place before the bindings are registered, so a notification from the
    // manager finds its target.
    m_shownBinding->m_changed =
        rt::NewDelegate<VisibilityBindingChanged, &RegistryEntryVisibility::SetShown>(this);
    m_enabledBinding->m_changed =
        rt::NewDelegate<VisibilityBindingChanged, &RegistryEntryVisibility::SetEnabled>(this);
    ConditionalActivationManager* board = TE::Deref(ConditionalActivationManager::get_Instance());
    // Each binding is registered with the entry's present state, read from the bar, so Awake must
    // have built the tables by then; get_Instance sees to that when it creates the bar.
    board->Register(AsListener(m_shownBinding), Bar()->GetEntryShown(m_entryIndex));
    board->Register(AsListener(m_enabledBinding), Bar()->GetEntryEnabled(m_entryIndex));
}

void RegistryEntryVisibility::OnDestroy()
{
    // Without a manager there is nothing to unregister from, and get_Instance is not called.
    if (!ConditionalActivationManager::IsInstantiated())
        return;
    ConditionalActivationManager* board = ConditionalActivationManager::get_Instance();
    board->Unregister(AsListener(m_shownBinding));
    board->Unregister(AsListener(m_enabledBinding));
}

void RegistryEntryVisibility::SetShown(bool shown)
{
    // Changes one half of the state and passes the other back as it was. During an override both
    // the read and the write use the saved state, so the pair stays consistent.
    Bar()->ActivateEntry(m_entryIndex, shown, Bar()->GetEntryEnabled(m_entryIndex));
}

void RegistryEntryVisibility::SetEnabled(bool enabled)
{
    Bar()->ActivateEntry(m_entryIndex, Bar()->GetEntryShown(m_entryIndex), enabled);
}

// Called by name from RegistryEntry::Apply. It hands the new state to the manager, so changes made
// directly on the bar, such as an override, are reported too.
void RegistryEntryVisibility::OnEntryShown()
{
    if (ConditionalActivationManager::IsInstantiated())
        ConditionalActivationManager::get_Instance()->SetStoredState(AsListener(m_shownBinding), true);
}

void RegistryEntryVisibility::OnEntryHidden()
{
    if (ConditionalActivationManager::IsInstantiated())
        ConditionalActivationManager::get_Instance()->SetStoredState(AsListener(m_shownBinding), false);
}

// The enabled flag takes the same route but through its own binding, so the two stored states do
// not mix.
void RegistryEntryVisibility::OnEntryEnabled()
{
    if (ConditionalActivationManager::IsInstantiated())
        ConditionalActivationManager::get_Instance()->SetStoredState(AsListener(m_enabledBinding), true);
}

void RegistryEntryVisibility::OnEntryDisabled()
{
    if (ConditionalActivationManager::IsInstantiated())
        ConditionalActivationManager::get_Instance()->SetStoredState(AsListener(m_enabledBinding), false);
}

// --- registration ---

void RegistryEntry::RegisterClass(rt::Image* image)
{
    using E = RegistryEntry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<E, GameBehaviour>(image, game::kGameNamespace, "RegistryEntry",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_content, P)
        .TORVO_RT_FIELD(E, m_leftExtent, P)
        .TORVO_RT_FIELD(E, m_rightExtent, P)
        .TORVO_RT_FIELD(E, m_shown, P)
        .TORVO_RT_FIELD(E, m_enabled, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Apply)
        .TORVO_RT_METHOD(E, SetX)
        .TORVO_RT_METHOD(E, GetWidth)
        .TORVO_RT_METHOD(E, get_LeftExtent)
        .TORVO_RT_METHOD(E, get_RightExtent)
        .TORVO_RT_METHOD(E, get_Shown)
        .TORVO_RT_METHOD(E, get_Enabled)
        .TORVO_RT_METHOD(E, set_Enabled)
        .TORVO_RT_METHOD(E, OnDrawGizmos);
    rt::ClassBuilder<RegistryEntryState, rt::Object>(image, game::kGameNamespace, "RegistryEntryState",
                                                     rt::TypeAttr::Public)
        .TORVO_RT_FIELD(RegistryEntryState, m_shown, P)
        .TORVO_RT_FIELD(RegistryEntryState, m_enabled, P)
        .constructor<&RegistryEntryState::Ctor>();
}

void game::ObjectRegistry::RegisterClass(rt::Image* image)
{
    using R = game::ObjectRegistry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "ObjectRegistry",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_entries, P)
        .TORVO_RT_FIELD(R, m_leftGroup, H)
        .TORVO_RT_FIELD(R, m_rightGroup, H)
        .TORVO_RT_FIELD(R, m_overridden, H)
        .TORVO_RT_FIELD(R, m_savedStates, H)
        .TORVO_RT_STATIC_FIELD(R, s_instance, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_Instance, S)
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, OnDestroy)
        .TORVO_RT_METHOD(R, ActivateEntry)
        .TORVO_RT_METHOD(R, GetEntryShown)
        .TORVO_RT_METHOD(R, GetEntryEnabled)
        .TORVO_RT_METHOD(R, OverrideEntry)
        .TORVO_RT_METHOD(R, ReleaseEntry)
        .TORVO_RT_METHOD(R, LayoutEntries);
}

void VisibilityBinding::RegisterClass(rt::Image* image)
{
    using B = VisibilityBinding;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    // The delegate type is registered ahead of the class that has a field of it. That field is not
    // serialized; Start builds the callback anew for each object.
    rt::RegisterDelegate<VisibilityBindingChanged>(image, game::kGameNamespace, "VisibilityBindingChanged");
    // The manager's three listener operations are the binding's show list, hide list and Notify.
    rt::ClassBuilder<B, rt::Object>(image, game::kGameNamespace, "VisibilityBinding",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .implements<IConditionalActivation>()
        .TORVO_RT_FIELD(B, m_changed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_showStates, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_hideStates, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .method<&B::GetShowStates>("GetEnablingConditions", V)
        .method<&B::GetHideStates>("GetDisablingConditions", V)
        .method<&B::Notify>("SetActiveState", V);
}

void RegistryEntryVisibility::RegisterClass(rt::Image* image)
{
    using V = RegistryEntryVisibility;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The four OnEntry names must match the texts sent by RegistryEntry::Apply. Those messages
    // need no receiver, so a changed name would raise no error and the manager would just stop
    // hearing of changes.
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "RegistryEntryVisibility",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(V, m_shownBinding, P)
        .TORVO_RT_FIELD(V, m_enabledBinding, P)
        .TORVO_RT_FIELD(V, m_entryIndex, P)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, OnDestroy)
        .TORVO_RT_METHOD(V, SetShown)
        .TORVO_RT_METHOD(V, SetEnabled)
        .TORVO_RT_METHOD(V, OnEntryShown)
        .TORVO_RT_METHOD(V, OnEntryHidden)
        .TORVO_RT_METHOD(V, OnEntryEnabled)
        .TORVO_RT_METHOD(V, OnEntryDisabled);
}
