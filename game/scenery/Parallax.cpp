/*
 * Shifts tagged layers sideways in proportion to the travel of the object that carries
 * ParallaxBackground. Start collects the sets and stores each layer's starting x in an anchor
 * component. LateUpdate then sums the travel in m_offset and works out each layer's x from anchor,
 * offset and factor, not from its previous x. Foreground objects are also shifted vertically, and
 * destroyed layers are dropped as they are met. DriftingLayer takes no part in this and moves at
 * its own speed.
 */
#include "game/scenery/Parallax.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/scenery/SceneryConstants.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::GameObject;
using TorvoEngine::Vector3;
namespace TE = TorvoEngine;

namespace
{
using Set = rt::Array<GameObject*>;

Set* FindSet(const char* tag)
{
    return game::FindAllTagged(tag);
}

// Keeps the starting x on the object itself, so a set can be compacted without a second list to
// keep in step. Place relies on this component being there.
void Anchor(GameObject* object)
{
    auto* anchor = TE::Deref(object)->AddComponent<ParallaxLayerAnchor>();
    anchor->m_baseX = object->get_transform()->get_position().x;
}

void AnchorAll(Set* set)
{
    for (int32_t i = 0; i < set->Length(); ++i)
        Anchor((*set)[i]);
}

// The set without its destroyed objects (the same array when none is gone).
Set* WithoutDead(Set* set)
{
    // Survivors are counted first because the new array needs its length up front; a pass without
    // losses allocates nothing.
    int32_t alive = 0;
    for (int32_t i = 0; i < set->Length(); ++i)
        alive += TE::Object::op_Implicit((*set)[i]) ? 1 : 0;
    if (alive == set->Length())
        return set;
    Set* kept = rt::NewArray<GameObject*>(alive);
    for (int32_t i = 0, k = 0; i < set->Length(); ++i)
        if (TE::Object::op_Implicit((*set)[i]))
            (*kept)[k++] = (*set)[i];
    return kept;
}

// Changes x only. With a base x of 10, an offset of 50 and a factor of 0.7 the object goes to 45,
// however often this is repeated.
void Place(GameObject* object, float offset, float factor)
{
    TE::Transform* transform = object->get_transform();
    const Vector3 p = transform->get_position();
    const float baseX = TE::Deref(object->GetComponent<ParallaxLayerAnchor>())->m_baseX;
    transform->set_position(Vector3{baseX + offset * factor, p.y, p.z});
}

// Places the live objects of the set and drops the destroyed ones from it.
void PlaceSet(Set*& set, float offset, float factor)
{
    set = WithoutDead(set);
    for (int32_t i = 0; i < set->Length(); ++i)
        Place((*set)[i], offset, factor);
}
} // namespace

void ParallaxBackground::Ctor()
{
    MonoBehaviour::Ctor();
    // Made here and not in Start, so AddCustomLayer has a list to add to before the start has run.
    m_customLayers = rt::NewList<ParallaxCustomLayer>();
}

void ParallaxBackground::Start()
{
    using namespace game::scenery;
    // Every set is found before any is kept: a tag the project does not define raises, and a background
    // whose start raised stays unstarted (its late update does nothing) rather than half set up.
    Set* a = FindSet(kParallaxTagA);
    Set* b = FindSet(kParallaxTagB);
    Set* c = FindSet(kParallaxTagC);
    Set* d = FindSet(kParallaxTagD);
    Set* far = FindSet(kParallaxTagFar);
    Set* foreground = FindSet(kParallaxTagForeground);
    m_setB = b;
    m_setC = c;
    m_setD = d;
    m_farSet = far;
    m_foregroundSet = foreground;
    m_setA = a; // last: the late update starts working once it is set
    for (Set* set : {m_foregroundSet, m_setB, m_setC, m_setA, m_setD, m_farSet})
        AnchorAll(set);
    for (int32_t i = 0; i < m_customLayers->get_Count(); ++i)
        Anchor(m_customLayers->get_Item(i).layer);
    // The first foreground object sets the height LateUpdate compares with. With an empty set the
    // value does not matter, since that loop has no objects.
    if (m_foregroundSet->Length() > 0)
        m_referenceHeight = TE::Deref((*m_foregroundSet)[0])->get_transform()->get_position().y;
    m_lastPosition = get_transform()->get_position();
}

void ParallaxBackground::LateUpdate()
{
    if (m_setA == nullptr)
        return; // not started
    const Vector3 p = get_transform()->get_position();
    const float dx = p.x - m_lastPosition.x;
    m_offset += dx;
    if (dx != 0.0f)
    {
        PlaceSet(m_foregroundSet, m_offset, kFactorForeground);
        PlaceSet(m_setA, m_offset, kFactorA);
        PlaceSet(m_setB, m_offset, kFactorB);
        PlaceSet(m_setC, m_offset, kFactorC);
        PlaceSet(m_setD, m_offset, kFactorD);
        PlaceSet(m_farSet, m_offset, kFactorFar);
        for (int32_t i = 0; i < m_customLayers->get_Count();)
        {
            const ParallaxCustomLayer layer = m_customLayers->get_Item(i);
            if (!TE::Object::op_Implicit(layer.layer))
            {
                // RemoveAt moves the later entries down, so i already points at the next layer and
                // must not advance.
                m_customLayers->RemoveAt(i);
                continue;
            }
            Place(layer.layer, m_offset, layer.factor);
            ++i;
        }
    }
    const float dy = p.y - m_lastPosition.y;
    // A rise of 5 lowers a foreground object at or below the reference height by 1 (5 * 0.2), and
    // a fall of 5 lifts it by 1. Unlike x, this builds on the object's current y.
    if (dy != 0.0f)
    {
        // Needed here as well, because PlaceSet has not run in a frame with vertical movement
        // only.
        m_foregroundSet = WithoutDead(m_foregroundSet);
        for (int32_t i = 0; i < m_foregroundSet->Length(); ++i)
        {
            TE::Transform* transform = (*m_foregroundSet)[i]->get_transform();
            Vector3 position = transform->get_position();
            if (position.y <= m_referenceHeight)
                position = position - Vector3::get_up() * dy * kForegroundSink;
            transform->set_position(position);
        }
    }
    // Read again instead of reusing p: if the placements above moved this object too, that shift
    // is not counted as travel next frame.
    m_lastPosition = get_transform()->get_position();
}

void ParallaxBackground::AddCustomLayer(ParallaxCustomLayer layer)
{
    m_customLayers->Add(layer);
    Anchor(layer.layer);
}

void DriftingLayer::Ctor()
{
    MonoBehaviour::Ctor();
    m_speed = 10.0f;
    m_range = 100.0f;
}

void DriftingLayer::Update()
{
    TE::Transform* transform = get_transform();
    Vector3 p = transform->get_localPosition() + Vector3::get_right() * m_speed * TE::Time::get_deltaTime();
    // The wrap compares the object's local x with the parent's world x.
    TE::Transform* parent = transform->get_parent();
    const float parentX = TE::Object::op_Implicit(parent) ? parent->get_position().x : 0.0f;
    // The sign mirrors both tests for leftward drift. With the parent at x 0 and a range of 100, a
    // speed of 10 wraps from just past 100 to -100, and a speed of -10 from just past -100 to 100.
    // The second test is strict, so the new position does not wrap straight back.
    float s = m_speed >= 0.0f ? 1.0f : -1.0f;
    if (p.x * s > parentX + m_range)
        p.x = -(m_range * s);
    s = m_speed >= 0.0f ? 1.0f : -1.0f;
    if (p.x * s < parentX - m_range)
        p.x = m_range * s;
    transform->set_localPosition(Vector3{p.x, p.y, p.z});
}

// The background's state is registered as private, the drift speed and range as public.
// ParallaxCustomLayer is registered without a base class.
void RegisterParallaxClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<ParallaxCustomLayer>(image, ns, "ParallaxCustomLayer", S)
        .TORVO_RT_FIELD(ParallaxCustomLayer, layer, P)
        .TORVO_RT_FIELD(ParallaxCustomLayer, factor, P);
    rt::ClassBuilder<ParallaxLayerAnchor, TE::MonoBehaviour>(image, ns, "ParallaxLayerAnchor", S)
        .TORVO_RT_FIELD(ParallaxLayerAnchor, m_baseX, Pr)
        .constructor<&ParallaxLayerAnchor::Ctor>();
    using B = ParallaxBackground;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "ParallaxBackground", S)
        .TORVO_RT_FIELD(B, m_setA, Pr)
        .TORVO_RT_FIELD(B, m_setB, Pr)
        .TORVO_RT_FIELD(B, m_setC, Pr)
        .TORVO_RT_FIELD(B, m_setD, Pr)
        .TORVO_RT_FIELD(B, m_foregroundSet, Pr)
        .TORVO_RT_FIELD(B, m_farSet, Pr)
        .TORVO_RT_FIELD(B, m_referenceHeight, Pr)
        .TORVO_RT_FIELD(B, m_customLayers, Pr)
        .TORVO_RT_FIELD(B, m_offset, Pr)
        .TORVO_RT_FIELD(B, m_lastPosition, Pr)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(B, LateUpdate, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(B, AddCustomLayer);
    using D = DriftingLayer;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, ns, "DriftingLayer", S)
        .TORVO_RT_FIELD(D, m_speed, P)
        .TORVO_RT_FIELD(D, m_range, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Update, rt::MethodAttr::Private);
}
