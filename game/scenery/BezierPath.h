// Cubic Bezier paths through nodes with tangent handles, the component that holds one on a game
// object, and a follower that moves its object along such a path.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Transform;
}

struct BezierPathNode : rt::Object
{
    TorvoEngine::Vector3 position;   // relative to the path's origin
    TorvoEngine::Vector3 outTangent; // node to the first control point of the leaving segment
    TorvoEngine::Vector3 inTangent;  // node to the second control point of the arriving segment
    int32_t handleMode0;
    int32_t handleMode1;

    void Ctor();
    TorvoEngine::Vector3 get_position() { return position; }
    void set_position(TorvoEngine::Vector3 v) { position = v; }
    TorvoEngine::Vector3 get_outTangent() { return outTangent; }
    void set_outTangent(TorvoEngine::Vector3 v) { outTangent = v; }
    TorvoEngine::Vector3 get_inTangent() { return inTangent; }
    void set_inTangent(TorvoEngine::Vector3 v) { inTangent = v; }
    int32_t get_handleMode0() { return handleMode0; }
    void set_handleMode0(int32_t v) { handleMode0 = v; }
    int32_t get_handleMode1() { return handleMode1; }
    void set_handleMode1(int32_t v) { handleMode1 = v; }
    void SetHandleMode(int32_t index, int32_t value);
};

// The same three vectors as a value.
struct BezierPathPoint
{
    TorvoEngine::Vector3 position;
    TorvoEngine::Vector3 outTangent;
    TorvoEngine::Vector3 inTangent;
};

struct BezierPath : rt::Object
{
    rt::List<BezierPathNode*>* nodes;

    void Ctor();
    int32_t get_Count();
    BezierPathNode* GetNode(int32_t index);
    void AddNode(TorvoEngine::Vector3 position, TorvoEngine::Vector3 tangent);
    BezierPathNode* AddNode(TorvoEngine::Vector3 position, TorvoEngine::Vector3 outTangent,
                            TorvoEngine::Vector3 inTangent);
    void RemoveAt(int32_t index);
    TorvoEngine::Vector3 Evaluate(bool loop, float t);
    TorvoEngine::Vector3 Evaluate(bool loop, float t, TorvoEngine::Vector3 offset);
    // Projects every node onto a coordinate plane: 0 drops z, 1 drops y, 2 drops x.
    void Flatten(int32_t mode);
};

struct BezierPathComponent : TorvoEngine::MonoBehaviour
{
    int32_t segments; // samples used when the path becomes a mesh
    bool loop;        // the last node connects back to the first
    BezierPath* path;
    TorvoEngine::Transform* cachedTransform;

    void Ctor();
    void Awake();
    BezierPath* get_path() { return path; }
    void set_path(BezierPath* value) { path = value; }
    TorvoEngine::Transform* get_cachedTransform() { return cachedTransform; }
    // Rebuilds the path's meshes through the path-mesh builder on the same object, when there is one.
    void RebuildMesh();
};

struct PathFollower : TorvoEngine::MonoBehaviour
{
    // Most targets sought in one frame: a paused game or a path that lies entirely within `step` of
    // the object never yields a target farther than `step`.
    static constexpr int32_t kMaxTargetsPerFrame = 1000;

    BezierPathComponent* pathComponent;
    float step; // distance moved per frame
    float t;    // path parameter of the current target
    TorvoEngine::Transform* cachedTransform;
    TorvoEngine::Vector3 target;

    void Ctor();
    void Start();
    void Update();
    void OnDrawGizmos();
};

void RegisterBezierPathClasses(rt::Image* image);
