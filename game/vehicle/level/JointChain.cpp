/*
 * Stretches a row of jointed links between this object and an end anchor, with a connector piece
 * across each gap, and puts the row back when it has broken. Build does the main work: it fits the
 * number of links to the distance, joins each to the one before, restores saved break forces and
 * ends by listening to the event relays below the object. Reset goes the other way, storing the
 * break forces and deleting links and connectors, so a Build after it recreates the row with the
 * same strengths. Game state changes decide when relays are tracked again and when a broken row is
 * restored. The first relay to fire may report an achievement and play a sound, then ends the
 * tracking.
 */
#include "game/vehicle/level/JointChain.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/level/JointChainLink.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
constexpr float kDegrees = 180.0f / 3.14159265f;

std::string Numbered(const char* name, int32_t index)
{
    return std::string(name) + std::to_string(index);
}

// The right axis of a transform: its rotation applied to x.
Vector3 RightOf(Transform* t)
{
    return t->get_rotation() * Vector3{1.0f, 0.0f, 0.0f};
}
} // namespace

void JointChain::Ctor()
{
    m_linkLength = 1.0f;
    m_linkGap = 0.2f;
    // Starts empty, not null, because Build asks for its count even when nothing has been captured
    // yet.
    m_savedBreakForces = rt::NewObject<rt::List<float>>();
}

void JointChain::Awake()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &JointChain::OnGameStateChanged>(this));
    // While level data is loading, Awake only subscribes and leaves the row as it stands.
    if (!LevelDataLoader::get_IsLoading())
        Build();
}

// Pairs with the subscription in Awake, so that no state change is delivered to a destroyed chain.
void JointChain::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &JointChain::OnGameStateChanged>(this));
}

// Can run again on an existing row: links already there are reused, while the connectors are
// always made anew. Without a link prefab or an end anchor it stops before changing anything but
// the two looked-up transforms.
void JointChain::Build()
{
    Transform* own = get_transform();
    m_linksRoot = own->FindChild(rt::StringNew(kLinksRoot));
    m_endAnchor = own->FindChild(rt::StringNew(kEndAnchor));
    if (!Object::op_Implicit(m_linkPrefab) || !Object::op_Implicit(m_endAnchor))
        return;
    // Measured before anything moves, since the count here and the angle of the row further down
    // both depend on it.
    const Vector3 span = m_endAnchor->get_position() - own->get_position();
    const float step = m_linkLength + m_linkGap;
    // Only whole links count. With length 1 and gap 0.2 a step is 1.2, so a distance of 5 gives 4
    // links (4.17 rounded down); a distance below 1.2 gives none.
    const int32_t n = Mathf::FloorToInt(span.get_magnitude() / step);
    Transform* root = Deref(m_linksRoot);
    m_links = rt::NewObject<rt::List<Transform*>>();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        m_links->Add(root->GetChild(i));
    // Links beyond the span go from the end; missing ones are appended, named by their index.
    for (int32_t extra = m_links->get_Count() - n; extra > 0; --extra)
    {
        const int32_t last = m_links->get_Count() - 1;
        // Removal has to be immediate: the loop over the root's children further down pairs them
        // with break forces by index and must not meet a dropped link.
        Object::DestroyImmediate(m_links->get_Item(last)->get_gameObject());
        m_links->RemoveAt(last);
    }
    // The cap bounds the links added in one call, so the row may end up shorter than n. The steps
    // below therefore go by the real count.
    for (int32_t added = 0; m_links->get_Count() < n && added < kMaxAddedLinks; ++added)
    {
        auto* link = rt::Cast<GameObject>(Object::Instantiate(static_cast<Object*>(m_linkPrefab)));
        Transform* t = Deref(link)->get_transform();
        t->set_parent(root);
        link->set_name(rt::StringNew(Numbered(kLinkName, m_links->get_Count()).c_str()));
        m_links->Add(t);
    }
    const int32_t count = m_links->get_Count();
    for (int32_t j = 0; j < count; ++j)
    {
        Transform* t = m_links->get_Item(j);
        // Links are laid along the root's own x axis, with centres at half steps: 0.6, 1.8, 3.0
        // and 4.2 for a step of 1.2. The direction comes later, when the whole root is turned.
        t->set_localPosition(Vector3{1.0f, 0.0f, 0.0f} * ((static_cast<float>(j) + 0.5f) * step));
        t->set_localRotation(Quaternion::get_identity());
        Joint* joint = Deref(t->GetComponent<Joint>());
        // Each link hangs on the body of the one before it. The first has no predecessor, so its
        // connected body is left as it is.
        if (j > 0)
            if (Joint* previous = m_links->get_Item(j - 1)->GetComponent<Joint>(); Object::op_Implicit(previous))
                joint->set_connectedBody(m_links->get_Item(j - 1)->GetComponent<Rigidbody>());
        joint->set_autoConfigureConnectedAnchor(true);
    }
    // The old pieces go together with their container; otherwise each further Build would leave
    // another set behind.
    if (Transform* old = own->FindChild(rt::StringNew(kConnectorRoot)); Object::op_Implicit(old))
        Object::DestroyImmediate(old->get_gameObject());
    auto* container = rt::NewObject<GameObject>(rt::StringNew(kConnectorRoot));
    container->get_transform()->set_parent(own);
    container->get_transform()->set_localPosition(Vector3{});
    if (m_connectors == nullptr)
        m_connectors = rt::NewObject<rt::List<GameObject*>>();
    m_connectors->Clear();
    // There is one piece more than there are links, as the gaps before the first and after the
    // last link count too: 4 links take 5 pieces. Without a prefab the list stays empty and the
    // container has no children.
    for (int32_t m = 0; m <= count && Object::op_Implicit(m_connectorPrefab); ++m)
    {
        auto* piece = rt::Cast<GameObject>(Object::Instantiate(static_cast<Object*>(m_connectorPrefab)));
        Deref(piece)->set_name(rt::StringNew(Numbered(kConnectorName, m).c_str()));
        piece->get_transform()->set_parent(container->get_transform());
        piece->get_transform()->set_position(m < count ? m_links->get_Item(m)->get_position()
                                                       : m_endAnchor->get_position());
        m_connectors->Add(piece);
    }
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        Joint* joint = root->GetChild(i)->GetComponent<Joint>();
        // Forces are matched by child index. Links past the end of the saved list, as when the row
        // has grown since the capture, keep the force they have.
        if (!Object::op_Implicit(joint) || i >= m_savedBreakForces->get_Count())
            continue;
        const float force = m_savedBreakForces->get_Item(i);
        joint->set_breakForce(force);
        // One link below the limit is enough to mark the chain, which keeps OnGameStateChanged
        // from restoring it on some of the state changes.
        if (force < kWeakLink)
            m_hasWeakLink = true;
    }
    if (count > 0)
        Deref(m_endAnchor->GetComponent<Joint>())
            ->set_connectedBody(m_links->get_Item(count - 1)->GetComponent<Rigidbody>());
    // Swings the finished row towards the end anchor: a span of (3, 3) gives 45 degrees.
    root->set_localEulerAngles(Vector3{0.0f, 0.0f, std::atan2(span.y, span.x) * kDegrees});
    if (count > 0)
    {
        Transform* last = m_links->get_Item(count - 1);
        // The anchor is pulled to the end of the whole links, taking up the rounded-off rest. With
        // 4 links of length 1 and gap 0.2 it lands at 4.2 + 0.7 = 4.9 along the row, which again
        // yields 4 links on the next Build. It must follow the turn of the root, as it reads the
        // last link's world pose.
        m_endAnchor->set_position(last->get_position() + RightOf(last) * (m_linkLength * 0.5f + m_linkGap));
    }
    // The angle of the row came from world positions but was set as a local one, so it is right
    // only once this object has no rotation of its own. Root and anchor are children and turn
    // along together.
    own->set_rotation(Quaternion::get_identity());
    if (Application::get_isPlaying())
    {
        auto initialise = [](Transform* t, bool anchor)
        {
            // A link component already present is kept, so a repeated Build does not stack a
            // second one.
            JointChainLink* link = t->GetComponent<JointChainLink>();
            if (!Object::op_Implicit(link))
            {
                // A plain prop on the prefab gives way to the link.
                if (BreakableProp* prop = t->GetComponent<BreakableProp>(); Object::op_Implicit(prop))
                    Object::DestroyImmediate(prop);
                link = t->get_gameObject()->AddComponent<JointChainLink>();
            }
            link->InitializeLink(anchor);
        };
        for (int32_t j = 0; j < count; ++j)
            initialise(m_links->get_Item(j), false);
        // The end anchor is initialised like a link but with the flag set, because its joint can
        // break too and RestoreIfBroken resets it with the others.
        initialise(m_endAnchor, true);
    }
    TrackNotifiers();
}

void JointChain::Reset()
{
    // The root may not have been looked up yet if Build has not run.
    if (!Object::op_Implicit(m_linksRoot))
        m_linksRoot = get_transform()->FindChild(rt::StringNew(kLinksRoot));
    Deref(m_linksRoot)->set_rotation(Quaternion::get_identity());
    CaptureAndClear();
}

// Break forces must be read before the links are destroyed; the next Build hands them out again by
// index.
void JointChain::CaptureAndClear()
{
    Transform* root = Deref(m_linksRoot);
    m_savedBreakForces = rt::NewObject<rt::List<float>>();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        if (Joint* joint = root->GetChild(i)->GetComponent<Joint>(); Object::op_Implicit(joint))
            m_savedBreakForces->Add(joint->get_breakForce());
    // Runs backwards because each immediate destruction shortens the child list, and a forward
    // loop would skip every second link.
    for (int32_t i = root->get_childCount() - 1; i >= 0; --i)
        Object::DestroyImmediate(root->GetChild(i)->get_gameObject());
    if (Transform* container = get_transform()->FindChild(rt::StringNew(kConnectorRoot)); Object::op_Implicit(container))
        Object::DestroyImmediate(container->get_gameObject());
}

// Fits each piece to the gap between the facing ends of its two neighbours; the chain's own
// position and the end anchor stand in at the two ends of the row.
void JointChain::UpdateConnectors()
{
    if (m_links == nullptr || m_connectors == nullptr || !Object::op_Implicit(m_endAnchor))
        return;
    const int32_t count = m_links->get_Count();
    const float half = m_linkLength * 0.5f;
    for (int32_t g = 0; g <= count && g < m_connectors->get_Count(); ++g)
    {
        GameObject* piece = m_connectors->get_Item(g);
        // Comes before any link is read: after CaptureAndClear both lists still hold destroyed
        // objects, and the dead pieces end the pass here.
        if (!Object::op_Implicit(piece))
            continue;
        Vector3 start, end;
        if (g == 0)
            start = get_transform()->get_position();
        else
        {
            Transform* previous = m_links->get_Item(g - 1);
            start = previous->get_position() + RightOf(previous) * half;
        }
        if (g == count)
            end = m_endAnchor->get_position();
        else
        {
            Transform* next = m_links->get_Item(g);
            end = next->get_position() - RightOf(next) * half;
        }
        const Vector3 b = end - start;
        const float length = b.get_magnitude();
        Transform* t = piece->get_transform();
        // The small z offset keeps the piece out of the plane of the links.
        t->set_position(start + Vector3{0.0f, 0.0f, 0.01f});
        t->set_rotation(Quaternion::Euler(Vector3{0.0f, 0.0f, std::atan2(b.y, b.x) * kDegrees}));
        // A gap of 1 or more hides the piece.
        t->set_localScale(length < 1.0f ? Vector3{1.0f - length, 1.0f, 1.0f} : Vector3{0.01f, 0.01f, 0.01f});
    }
}

void JointChain::OnGameStateChanged(GameStateChangedEvent event)
{
    const int32_t s = event.state, p = event.previousState;
    if (s == 6 && p == 1)
        TrackNotifiers();
    if (s == 3 && p == 2)
        RestoreIfBroken();
    // Unlike the change from 2 to 3, which restores any broken chain, these changes leave a chain
    // with a weak link as it is.
    if ((s == 14 || s == 1) && (p == 9 || p == 6) && !m_hasWeakLink)
        RestoreIfBroken();
}

void JointChain::RestoreIfBroken()
{
    if (m_links == nullptr)
        return;
    // A broken joint disappears from its object, so counting the joints left shows whether the row
    // is whole. An intact row has one per link plus the anchor's: 5 for 4 links.
    int32_t joined = 0;
    for (int32_t i = 0; i < m_links->get_Count(); ++i)
        if (Object::op_Implicit(m_links->get_Item(i)) && Object::op_Implicit(m_links->get_Item(i)->GetComponent<Joint>()))
            ++joined;
    if (Object::op_Implicit(m_endAnchor) && Object::op_Implicit(m_endAnchor->GetComponent<Joint>()))
        ++joined;
    if (joined == m_links->get_Count() + 1)
        return;
    // One missing joint resets the whole row, not just the broken link, since neighbours hang on
    // each other.
    for (int32_t i = 0; i < m_links->get_Count(); ++i)
        if (Object::op_Implicit(m_links->get_Item(i)))
            if (JointChainLink* link = m_links->get_Item(i)->GetComponent<JointChainLink>(); Object::op_Implicit(link))
                link->StartReset();
    if (Object::op_Implicit(m_endAnchor))
        if (JointChainLink* link = m_endAnchor->GetComponent<JointChainLink>(); Object::op_Implicit(link))
            link->StartReset();
}

// Listens only on platform 0 and only while the achievement is not yet completed. If the table is
// missing, the relays are tracked all the same.
void JointChain::TrackNotifiers()
{
    if (DeviceInfo::get_ActivePlatform() != 0)
        return;
    rt::String* key = rt::StringNew(kAchievementKey);
    if (KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance(); Object::op_Implicit(table) && table->GetOrDefault(key)->m_completed)
        return;
    rt::Array<EventRelay*>* relays = GetComponentsInChildren<EventRelay>();
    m_notifiers = rt::NewObject<rt::List<EventRelay*>>();
    for (int32_t i = 0; relays != nullptr && i < relays->Length(); ++i)
    {
        EventRelay* relay = (*relays)[i];
        m_notifiers->Add(relay);
        relay->add_Callback(rt::NewDelegate<EventRelay::Handler, &JointChain::OnNotifierFired>(this));
    }
}

void JointChain::OnNotifierFired(EventRelay*)
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    // Without a level manager the state counts as 0, so nothing is reported or played.
    const int32_t state = Object::op_Implicit(level) ? level->get_GameState() : 0;
    if (state == 6 || state == 5)
    {
        // The flag is shared by all chains, so once it is set no other chain reports again; the
        // sound does not depend on it.
        if (!s_achievementReported && DeviceInfo::get_ActivePlatform() == 0 && AchievementManager::IsInstantiated())
            AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kAchievementKey), 100.0f);
        s_achievementReported = true;
        auto* data = rt::As<GameData>(get_GameData());
        if (GameAudioManager::IsInstantiated() && data != nullptr)
            GameAudioManager::get_Instance()->SpawnAudioSourceAt(data->m_chainSound,
                                                                 get_transform()->get_position());
    }
    // Runs in every state, so a single firing, even one outside states 5 and 6, ends the tracking
    // until TrackNotifiers is called again.
    for (int32_t i = 0; m_notifiers != nullptr && i < m_notifiers->get_Count(); ++i)
        if (EventRelay* relay = m_notifiers->get_Item(i); Object::op_Implicit(relay))
            relay->remove_Callback(rt::NewDelegate<EventRelay::Handler, &JointChain::OnNotifierFired>(this));
}

void JointChain::RegisterClass(rt::Image* image)
{
    using S = JointChain;
    // Instance fields are registered as public; only the shared report flag is private.
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "JointChain",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_linkPrefab, F)
        .TORVO_RT_FIELD(S, m_connectorPrefab, F)
        .TORVO_RT_FIELD(S, m_linkLength, F)
        .TORVO_RT_FIELD(S, m_linkGap, F)
        .TORVO_RT_FIELD(S, m_linksRoot, F)
        .TORVO_RT_FIELD(S, m_endAnchor, F)
        .TORVO_RT_FIELD(S, m_links, F)
        .TORVO_RT_FIELD(S, m_connectors, F)
        .TORVO_RT_FIELD(S, m_notifiers, F)
        .TORVO_RT_FIELD(S, m_savedBreakForces, F)
        .TORVO_RT_FIELD(S, m_hasWeakLink, F)
        .TORVO_RT_STATIC_FIELD(S, s_achievementReported, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, Build)
        .TORVO_RT_METHOD(S, Rebuild)
        .TORVO_RT_METHOD(S, Reset)
        .TORVO_RT_METHOD(S, CaptureAndClear)
        .TORVO_RT_METHOD(S, UpdateConnectors)
        .TORVO_RT_METHOD(S, OnGameStateChanged)
        .TORVO_RT_METHOD(S, RestoreIfBroken)
        .TORVO_RT_METHOD(S, TrackNotifiers)
        .TORVO_RT_METHOD(S, OnNotifierFired);
}

void RegisterJointChainClasses(rt::Image* image)
{
    JointChain::RegisterClass(image);
}
