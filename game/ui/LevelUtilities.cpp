/*
 * Holds small independent components for level objects: they build a collision mesh from an
 * outline, draw editor gizmos, reveal a pair of renderers, swap a placeholder for the real level
 * and pass a prop's contacts on as messages. They share the helpers at the top but no state with
 * each other. Several reach the running game through GameSession and do without it when no session
 * exists. RegisterLevelUtilityClasses at the end registers them together.
 */
#include "game/ui/LevelUtilities.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/level/PropController.h"
#include "game/render/level/LevelReference.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainGeometry.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool UtilLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Copies the values into a new runtime array of the same length; an empty vector gives an empty
// array, not null.
template <class T> rt::Array<T>* UtilToArray(const std::vector<T>& values)
{
    auto* array = rt::NewArray<T>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// A missing child and a child without a renderer both come back as plain null, so callers can
// store the result and compare it directly.
TE::Renderer* UtilChildRenderer(TE::Transform* parent, const char* name)
{
    TE::Transform* child = parent->FindChild(rt::StringNew(name));
    if (!UtilLive(child))
        return nullptr;
    TE::Renderer* renderer = child->get_gameObject()->GetComponent<TE::Renderer>();
    return UtilLive(renderer) ? renderer : nullptr;
}

void UtilShowWith(TE::Renderer* renderer, TE::Material* material)
{
    if (!UtilLive(renderer) || !UtilLive(material))
        return;
    // The material goes on before the renderer is enabled, so it does not appear with its previous
    // one. Without a material the renderer stays as it was.
    renderer->set_sharedMaterial(material);
    renderer->set_enabled(true);
}
} // namespace

// --- outline collider --------------------------------------------------------------------------------

void OutlineCollider::Start()
{
    // Works once, from the terrain builder on the same object. If the fill mesh does not exist yet
    // at this point, no collider is made and nothing here tries again.
    auto* terrain = get_gameObject()->GetComponent<TerrainMeshBuilder>();
    if (!UtilLive(terrain) || terrain->get_FillMesh() == nullptr)
        return;
    BuildColliderFrom(get_gameObject(), terrain->get_FillMesh()->BuildOutline());
}

// The form registered for callers that hold a runtime list. It copies the points and passes them
// on; a null list becomes an empty outline, for which nothing is built.
void OutlineCollider::BuildCollider(TE::GameObject* object, rt::List<TE::Vector2>* outline)
{
    std::vector<TE::Vector2> points;
    if (outline != nullptr)
        for (int32_t i = 0; i < outline->get_Count(); ++i)
            points.push_back(outline->get_Item(i));
    BuildColliderFrom(object, points);
}

void OutlineCollider::BuildColliderFrom(TE::GameObject* object, const std::vector<TE::Vector2>& outline)
{
    // A band needs at least one segment; a single point would give a degenerate mesh.
    if (!UtilLive(object) || outline.size() < 2)
        return;
    const TerrainBand band = BuildColliderBand(outline, TerrainSettings::kColliderDepth);
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_vertices(UtilToArray(band.vertices));
    // The indices refer to the vertices, so the vertices are set first.
    mesh->set_triangles(UtilToArray(band.indices));

    // Looked up by name so that a repeated call reuses the child and replaces its mesh instead of
    // adding a second collider object.
    TE::Transform* child = object->get_transform()->FindChild(rt::StringNew(terrain::kColliderChildName));
    if (!UtilLive(child))
    {
        auto* made = rt::NewObject<TE::GameObject>(rt::StringNew(terrain::kColliderChildName));
        child = made->get_transform();
        child->set_parent(object->get_transform());
    }
    TE::GameObject* holder = child->get_gameObject();
    auto* collider = holder->GetComponent<TE::MeshCollider>();
    if (!UtilLive(collider))
        collider = holder->AddComponent<TE::MeshCollider>();
    collider->set_sharedMesh(mesh);
    // The identity pose makes the child's space the same as the object's, so the outline points
    // count in the object's own coordinates. It is set for a reused child too, whatever pose it
    // had.
    child->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    child->set_localRotation(TE::Quaternion::get_identity());
    child->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    // Only the child goes to the collider layer; the object carrying the terrain keeps its own.
    holder->set_layer(TE::LayerMask::NameToLayer(rt::StringNew(terrain::kTerrainColliderLayerName)));
}

void OutlineCollider::RegisterClass(rt::Image* image)
{
    using O = OutlineCollider;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "OutlineCollider",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, BuildCollider, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

// --- point gizmos ------------------------------------------------------------------------------------

void PointGizmos::Ctor()
{
    MonoBehaviour::Ctor();
    // Both lists exist from the start, but they are public fields and may be replaced, which is
    // why the drawing code still tests them for null.
    m_points = rt::NewObject<rt::List<TE::Vector3>>();
    m_markedPoints = rt::NewObject<rt::List<TE::Vector3>>();
}

void PointGizmos::OnDrawGizmos()
{
    if (m_points != nullptr)
        for (int32_t i = 0; i < m_points->get_Count(); ++i)
            TE::Gizmos::DrawWireSphere(m_points->get_Item(i), kPointRadius);
    if (m_markedPoints != nullptr)
        for (int32_t i = 0; i < m_markedPoints->get_Count(); ++i)
        {
            // The marked points are drawn after the plain ones because the colour stays set: in
            // the opposite order the plain points would turn red as well.
            TE::Gizmos::set_color(TE::Color{1.0f, 0.0f, 0.0f, 1.0f});
            TE::Gizmos::DrawWireSphere(m_markedPoints->get_Item(i), kMarkedRadius);
        }
}

void PointGizmos::RegisterClass(rt::Image* image)
{
    using P = PointGizmos;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PointGizmos",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_points, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_markedPoints, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnDrawGizmos);
}

// --- two-renderer reveal -----------------------------------------------------------------------------

void TwoRendererReveal::Awake()
{
    TE::Transform* own = get_transform();
    // Finds the children by name and keeps the results for Reveal, which therefore needs Awake to
    // have run. Either one may be null.
    m_firstRenderer = UtilChildRenderer(own, kFirstChild);
    m_secondRenderer = UtilChildRenderer(own, kSecondChild);
    // Both renderers stay hidden until Reveal; a child that was not found is skipped.
    for (TE::Renderer* renderer : {m_firstRenderer, m_secondRenderer})
        if (renderer != nullptr)
            renderer->set_enabled(false);
}

// The two halves are independent: a missing renderer or material on one side does not keep the
// other from being shown.
void TwoRendererReveal::Reveal()
{
    UtilShowWith(m_firstRenderer, m_firstMaterial);
    UtilShowWith(m_secondRenderer, m_secondMaterial);
}

void TwoRendererReveal::RegisterClass(rt::Image* image)
{
    using R = TwoRendererReveal;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "TwoRendererReveal",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_firstMaterial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_secondMaterial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_firstRenderer, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(R, m_secondRenderer,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Reveal);
}

// --- editor icon, level placeholder, pending-mode trigger -------------------------------------------

void GizmoIcon::OnDrawGizmos()
{
    // Kept in a local because the internal call takes the position by address.
    TE::Vector3 at = get_transform()->get_position();
    TE::icall::Call<TE::icall::Id::Gizmos_INTERNAL_CALL_DrawIcon>(&at, rt::StringNew(kIconName), false);
}

void GizmoIcon::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GizmoIcon, TE::MonoBehaviour>(image, game::kGameNamespace, "GizmoIcon",
                                                   rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&GizmoIcon::Ctor>()
        .TORVO_RT_METHOD(GizmoIcon, OnDrawGizmos);
}

void LevelPlaceholder::Start()
{
    // The session is asked for only after checking that it exists; without one there is simply no
    // level to create.
    LevelComponent* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->LoadLevelPrefab() : nullptr;
    if (UtilLive(level))
        TE::Object::Instantiate(level->get_gameObject());
    // Runs whether or not a level was created, so the placeholder never outlives its one use.
    TE::Object::Destroy(get_gameObject());
}

void LevelPlaceholder::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelPlaceholder, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelPlaceholder",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&LevelPlaceholder::Ctor>()
        .TORVO_RT_METHOD(LevelPlaceholder, Start);
}

void PendingModeTrigger::Apply()
{
    // Without a session there is no pending mode to apply, and the call does nothing.
    if (GameSession::IsInstantiated())
        GameSession::get_Instance()->ApplyPendingMode();
}

void PendingModeTrigger::RegisterClass(rt::Image* image)
{
    using P = PendingModeTrigger;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PendingModeTrigger",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, Apply);
}

void LevelItemMarker::ReportCollected()
{
    // Item numbers start at 1 here, and 0 means that no item is assigned.
    if (m_itemIndex == 0 || !GameSession::IsInstantiated())
        return;
    // The loader counts from 0, so item 3 asks for flag 2. The notice goes out only when that flag
    // is already set for the session's current sub index.
    if (LevelDataLoader::IsLevelItemFlagged(GameSession::get_Instance()->get_SubIndex(), m_itemIndex - 1))
        EventManager::Send<IntFlagPair>(IntFlagPair{kCollectedNotice, true});
}

void LevelItemMarker::RegisterClass(rt::Image* image)
{
    using L = LevelItemMarker;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelItemMarker",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_itemIndex, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, ReportCollected);
}

void PropMessageRelay::Awake()
{
    // Cached for the reach test, which runs per contact and looks the transform up again if this
    // reference is no longer usable.
    m_transform = get_transform();
}

void PropMessageRelay::Start()
{
    // Switches on a prop that is meant to start by itself; one that is already active is left
    // alone, so its state is not set twice.
    if (UtilLive(m_prop) && !m_prop->get_IsActive() && m_prop->m_autoOn)
        m_prop->SetActiveState(true);
}

bool PropMessageRelay::Relays()
{
    // The object test has to stay first, because the other terms read through m_prop.
    // OnContactInReach also relies on it before using the prop's size and direction.
    return UtilLive(m_prop) && !m_prop->m_relayMuted && m_prop->m_relayContacts && m_prop->get_IsActive();
}

void PropMessageRelay::Send(TE::Collider* other)
{
    rt::Frame frame;
    // The message goes to the object that touched the prop, not to the prop. Objects without a
    // handler for it are expected, so a missing receiver is not an error.
    other->get_gameObject()->SendMessage(rt::StringNew(kRelayMessage), nullptr,
                                         TE::SendMessageOptions::DontRequireReceiver);
}

// Relays on the prop's state alone; distance and direction play no part here, unlike in
// OnContactInReach.
void PropMessageRelay::OnContact(TE::Collider* other)
{
    if (UtilLive(other) && Relays())
        Send(other);
}

// Relays only if the other object is close to this one or lies within the prop's cone. Both tests
// use x and y and ignore depth.
void PropMessageRelay::OnContactInReach(TE::Collider* other)
{
    if (!UtilLive(other) || !Relays())
        return;
    rt::Frame frame;
    TE::Transform* self = UtilLive(m_transform) ? m_transform : get_transform();
    const TE::Vector3 from = self->get_position();
    const TE::Vector3 to = other->get_transform()->get_position();
    // The cone opens along the prop's up direction, while the offset is measured from the relay's
    // own position.
    const TE::Vector3 up = m_prop->get_transform()->get_up();
    const TE::Vector2 offset{to.x - from.x, to.y - from.y};
    const float length = offset.get_magnitude();
    const float upLength = std::sqrt(up.x * up.x + up.y * up.y);
    // Close contacts count in every direction. With size 1 and margin 0.5, an object 1.2 away is
    // in reach even behind the prop.
    bool inReach = length <= m_prop->m_size + m_prop->m_margin;
    // Both lengths are divisors below, so zero has to be excluded; the up direction has no length
    // in the plane when it points straight along z.
    if (!inReach && length > 0.0f && upLength > 0.0f)
    {
        // Rounding can push the quotient just past 1, where acos gives NaN and the comparison
        // fails, so an object exactly along the axis would be missed without the clamp.
        const float cosine =
            std::clamp((offset.x * up.x + offset.y * up.y) / (length * upLength), -1.0f, 1.0f);
        // The factor turns radians into degrees, and the cone angle is the full opening, so half
        // of it is compared. With a cone of 60 and up at (0, 1), an offset of (1, 2) lies about
        // 26.6 degrees off and is in reach, while (2, 2) at 45 is not. The cone has no distance
        // limit of its own.
        inReach = std::acos(cosine) * 57.29578f < m_prop->m_coneAngle * 0.5f;
    }
    if (inReach)
        Send(other);
}

void PropMessageRelay::RegisterClass(rt::Image* image)
{
    using R = PropMessageRelay;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "PropMessageRelay",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_prop, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_transform, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_Prop)
        .TORVO_RT_METHOD(R, set_Prop)
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnTriggerEnter)
        .TORVO_RT_METHOD(R, OnTriggerStay)
        .TORVO_RT_METHOD(R, OnContact)
        .TORVO_RT_METHOD(R, OnContactInReach);
}

// Called from LayerUtil::RegisterClass. A component added to this file needs its own line here to
// be registered with the others.
void RegisterLevelUtilityClasses(rt::Image* image)
{
    PropMessageRelay::RegisterClass(image);
    LevelItemMarker::RegisterClass(image);
    GizmoIcon::RegisterClass(image);
    LevelPlaceholder::RegisterClass(image);
    PendingModeTrigger::RegisterClass(image);
    OutlineCollider::RegisterClass(image);
    PointGizmos::RegisterClass(image);
    TwoRendererReveal::RegisterClass(image);
}
