/*
 * Evaluates cubic Bezier curves through a list of nodes and moves objects along them. The path
 * works in its own local space, and callers pass an offset to place the curve in the world. A
 * follower starts at parameter 0, then in each frame advances its parameter until the target is
 * far enough away and takes one step towards it. The follower reads the path and its loop flag
 * from the path component, whose cached transform must be set before the follower starts. The last
 * function describes these types to the runtime.
 */
#include "game/scenery/BezierPath.h"

#include <cmath>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/scenery/PathMesh.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::Vector3;

void BezierPathNode::Ctor()
{
    handleMode0 = 1;
    handleMode1 = 1;
}

void BezierPathNode::SetHandleMode(int32_t index, int32_t value)
{
    // An index other than 0 or 1 is ignored.
    if (index == 0)
        handleMode0 = value;
    else if (index == 1)
        handleMode1 = value;
}

void BezierPath::Ctor()
{
    nodes = rt::NewList<BezierPathNode*>();
}

int32_t BezierPath::get_Count()
{
    // A missing list counts as an empty path, so GetNode, Evaluate and Flatten need no null check
    // of their own.
    return nodes != nullptr ? nodes->get_Count() : 0;
}

BezierPathNode* BezierPath::GetNode(int32_t index)
{
    if (index < 0 || index >= get_Count())
        return nullptr;
    return nodes->get_Item(index);
}

void BezierPath::AddNode(Vector3 position, Vector3 tangent)
{
    // The arriving tangent mirrors the leaving one, so the curve runs through the node without a
    // corner: (1, 0, 0) out gives (-1, 0, 0) in.
    AddNode(position, tangent, -tangent);
}

BezierPathNode* BezierPath::AddNode(Vector3 position, Vector3 outTangent, Vector3 inTangent)
{
    auto* node = rt::NewObject<BezierPathNode>();
    node->position = position;
    node->outTangent = outTangent;
    node->inTangent = inTangent;
    // Unlike get_Count, adding needs the list that Ctor creates.
    TorvoEngine::Deref(nodes)->Add(node);
    return node;
}

void BezierPath::RemoveAt(int32_t index)
{
    TorvoEngine::Deref(nodes)->RemoveAt(index);
}

Vector3 BezierPath::Evaluate(bool loop, float t)
{
    return Evaluate(loop, t, Vector3::get_zero());
}

// Each segment gets an equal share of t whatever its length, so equal steps of t are not equal
// distances. The offset is added last and only shifts the curve.
Vector3 BezierPath::Evaluate(bool loop, float t, Vector3 offset)
{
    const int32_t n = get_Count();
    // One node makes no segment. The result is then plain zero, without the offset.
    if (n < 2)
        return Vector3::get_zero();
    t = TorvoEngine::Mathf::Clamp01(t);
    // A loop has one extra segment, from the last node back to the first: four nodes give 4
    // segments when looped and 3 when open.
    const int32_t segs = loop ? n : n - 1;
    // The whole part of x picks the segment and the fraction is the place within it. With four
    // nodes, open, t = 0.5 gives x = 1.5: halfway between nodes 1 and 2.
    const float x = t / (1.0f / static_cast<float>(segs));
    int32_t i;
    float s;
    // At the end of the path the fraction of x would wrap to 0 and throw the point back to the
    // start of the last segment, so the end is set directly.
    if (TorvoEngine::Mathf::Approximately(t, 1.0f))
    {
        i = loop ? n - 1 : n - 2;
        s = 1.0f;
    }
    else
    {
        // The clamp keeps the index on a real segment if rounding lifts x up to the segment count.
        i = TorvoEngine::Mathf::Clamp(TorvoEngine::Mathf::FloorToInt(x), 0, loop ? n - 1 : n - 2);
        s = std::fmod(x, 1.0f);
    }
    // Only a loop reaches the wrap to node 0, since i stops at n - 2 on an open path.
    const int32_t j = i + 1 == n ? 0 : i + 1;
    BezierPathNode* a = nodes->get_Item(i);
    BezierPathNode* b = nodes->get_Item(j);
    const Vector3 p0 = a->position;
    const Vector3 c0 = p0 + a->outTangent;
    const Vector3 p1 = b->position;
    const Vector3 c1 = p1 + b->inTangent;
    const float u = 1.0f - s;
    // The four weights sum to 1. At s = 0 only p0 counts, at s = 1 only p1, and at s = 0.5 they
    // are 0.125, 0.375, 0.375 and 0.125.
    return p0 * (u * u * u) + c0 * (3.0f * u * u * s) + c1 * (3.0f * u * s * s) + p1 * (s * s * s) + offset;
}

namespace
{
// Any other mode leaves the vector as it is.
void FlattenVector(Vector3& v, int32_t mode)
{
    if (mode == 0)
        v.z = 0.0f;
    else if (mode == 1)
        v.y = 0.0f;
    else if (mode == 2)
        v.x = 0.0f;
}
} // namespace

// The tangents are flattened with the positions, because a control point off the plane would pull
// the curve out of it.
void BezierPath::Flatten(int32_t mode)
{
    for (int32_t k = 0; k < get_Count(); ++k)
    {
        BezierPathNode* node = nodes->get_Item(k);
        FlattenVector(node->position, mode);
        FlattenVector(node->outTangent, mode);
        FlattenVector(node->inTangent, mode);
    }
}

void BezierPathComponent::Ctor()
{
    MonoBehaviour::Ctor();
    segments = 10;
}

void BezierPathComponent::Awake()
{
    // PathFollower::Start reads this through get_cachedTransform, so it has to be set by then.
    cachedTransform = get_transform();
}

void BezierPathComponent::RebuildMesh()
{
    auto* builder = get_gameObject()->GetComponent<PathMeshBuilder>();
    if (TorvoEngine::Object::op_Implicit(builder))
        builder->Build();
}

void PathFollower::Ctor()
{
    MonoBehaviour::Ctor();
    step = 0.01f;
}

void PathFollower::Start()
{
    cachedTransform = get_transform();
    // Without a path the object stays where it is.
    if (!TorvoEngine::Object::op_Implicit(pathComponent))
        return;
    // Parameter 0 yields the first node. Only the position of the path object is applied, so its
    // rotation and scale do not affect the curve.
    target = TorvoEngine::Deref(pathComponent->path)
                 ->Evaluate(pathComponent->loop, 0.0f,
                            TorvoEngine::Deref(pathComponent->get_cachedTransform())->get_position());
    cachedTransform->set_position(target);
}

void PathFollower::Update()
{
    if (!TorvoEngine::Object::op_Implicit(pathComponent))
        return;
    TorvoEngine::Transform* own = TorvoEngine::Deref(cachedTransform);
    Vector3 position = own->get_position();
    // Seek a target farther than one step; stop when the parameter does not move (a zero frame time)
    // and after a bounded number of targets, so that the frame always ends.
    for (int32_t sought = 0; Vector3::Distance(position, target) <= step && sought < kMaxTargetsPerFrame;
         ++sought)
    {
        const float previous = t;
        t += TorvoEngine::Time::get_deltaTime();
        // The excess over 1 is dropped: 0.99 plus 0.02 restarts at 0, not 0.01. On an open path
        // the object then heads straight from the end back to the first node.
        if (t > 1.0f)
            t = 0.0f;
        if (t == previous)
            break;
        // The path's position is read again for each new target, so a moved path affects later
        // targets but not the one already chosen.
        target = TorvoEngine::Deref(pathComponent->path)
                     ->Evaluate(pathComponent->loop, t, pathComponent->get_transform()->get_position());
    }
    // The move is at most one step and does not overshoot a nearer target.
    own->set_position(Vector3::MoveTowards(position, target, step));
}

void PathFollower::OnDrawGizmos()
{
    // The target is only set once Start has run, so the line is drawn in play mode alone.
    if (TorvoEngine::Application::get_isPlaying())
    {
        TorvoEngine::Gizmos::set_color(TorvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
        TorvoEngine::Gizmos::DrawLine(get_transform()->get_position(), target);
    }
}

void RegisterBezierPathClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    {
        using N = BezierPathNode;
        rt::ClassBuilder<N>(image, ns, "BezierPathNode", S)
            .TORVO_RT_FIELD(N, position, P)
            .TORVO_RT_FIELD(N, outTangent, P)
            .TORVO_RT_FIELD(N, inTangent, P)
            .TORVO_RT_FIELD(N, handleMode0, P)
            .TORVO_RT_FIELD(N, handleMode1, P)
            .constructor<&N::Ctor>()
            .TORVO_RT_METHOD(N, get_position)
            .TORVO_RT_METHOD(N, set_position)
            .TORVO_RT_METHOD(N, get_outTangent)
            .TORVO_RT_METHOD(N, set_outTangent)
            .TORVO_RT_METHOD(N, get_inTangent)
            .TORVO_RT_METHOD(N, set_inTangent)
            .TORVO_RT_METHOD(N, get_handleMode0)
            .TORVO_RT_METHOD(N, set_handleMode0)
            .TORVO_RT_METHOD(N, get_handleMode1)
            .TORVO_RT_METHOD(N, set_handleMode1)
            .TORVO_RT_METHOD(N, SetHandleMode);
    }
    rt::ClassBuilder<BezierPathPoint>(image, ns, "BezierPathPoint", S)
        .TORVO_RT_FIELD(BezierPathPoint, position, P)
        .TORVO_RT_FIELD(BezierPathPoint, outTangent, P)
        .TORVO_RT_FIELD(BezierPathPoint, inTangent, P);
    {
        using B = BezierPath;
        using Add2 = void (B::*)(Vector3, Vector3);
        using Add3 = BezierPathNode* (B::*)(Vector3, Vector3, Vector3);
        using Eval2 = Vector3 (B::*)(bool, float);
        using Eval3 = Vector3 (B::*)(bool, float, Vector3);
        // AddNode and Evaluate each have two overloads, so the casts state which one an entry
        // means.
        rt::ClassBuilder<B>(image, ns, "BezierPath", S)
            .TORVO_RT_FIELD(B, nodes, P)
            .constructor<&B::Ctor>()
            .TORVO_RT_METHOD(B, get_Count)
            .TORVO_RT_METHOD(B, GetNode)
            .TORVO_RT_OVERLOAD(B, AddNode, (Add2))
            .TORVO_RT_OVERLOAD(B, AddNode, (Add3))
            .TORVO_RT_METHOD(B, RemoveAt)
            .TORVO_RT_OVERLOAD(B, Evaluate, (Eval2))
            .TORVO_RT_OVERLOAD(B, Evaluate, (Eval3))
            .TORVO_RT_METHOD(B, Flatten);
    }
    {
        using C = BezierPathComponent;
        // Awake and cachedTransform are private to the runtime, although the C++ struct leaves
        // them public.
        rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, ns, "BezierPathComponent", S)
            .TORVO_RT_FIELD(C, segments, P)
            .TORVO_RT_FIELD(C, loop, P)
            .TORVO_RT_FIELD(C, path, P)
            .TORVO_RT_FIELD(C, cachedTransform, rt::FieldAttr::Private)
            .constructor<&C::Ctor>()
            .TORVO_RT_METHOD(C, Awake, rt::MethodAttr::Private)
            .TORVO_RT_METHOD(C, get_path)
            .TORVO_RT_METHOD(C, set_path)
            .TORVO_RT_METHOD(C, get_cachedTransform)
            .TORVO_RT_METHOD(C, RebuildMesh);
    }
    {
        using F = PathFollower;
        rt::ClassBuilder<F, TorvoEngine::MonoBehaviour>(image, ns, "PathFollower", S)
            .TORVO_RT_FIELD(F, pathComponent, P)
            .TORVO_RT_FIELD(F, step, P)
            .TORVO_RT_FIELD(F, t, P)
            .TORVO_RT_FIELD(F, cachedTransform, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(F, target, rt::FieldAttr::Private)
            .constructor<&F::Ctor>()
            .TORVO_RT_METHOD(F, Start, rt::MethodAttr::Private)
            .TORVO_RT_METHOD(F, Update, rt::MethodAttr::Private)
            .TORVO_RT_METHOD(F, OnDrawGizmos, rt::MethodAttr::Private);
    }
}
