// The rope (part type 30): a short elastic link between two neighbouring parts. While building it shows
// its building visual; assembled, it becomes eight small bodies (nodes) in a zig-zag over its cell whose
// end nodes are hinged to the two end parts. No joints hold the nodes together: each physics step the
// rope pulls stretched links together, pushes squashed ones apart, damps the nodes and pulls both ends
// toward the middle with a tension that grows with the summed link length. A press cuts it (at the
// touched node, or at node 4), and a link stretched too far cuts it by itself; once cut, each half
// belongs to the part on its side. One line renderer draws it as a smooth curve, two after the cut.
#pragma once

#include <utility>

#include "engine/scripting/api/math/Quaternion.h"
#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct HingeJoint;
struct LineRenderer;
struct Material;
struct Rigidbody;
} // namespace TorvoEngine

// One node of a rope: its game object (an instance of the node prefab), its rigid body and a joint of
// its own (always empty: the nodes are held by forces).
struct RopeNode : rt::Object
{
    TorvoEngine::GameObject* gameObject;
    TorvoEngine::Rigidbody* body;
    TorvoEngine::HingeJoint* joint;

    static RopeNode* Make(TorvoEngine::GameObject* gameObject, TorvoEngine::Rigidbody* body,
                          TorvoEngine::HingeJoint* joint);
};

struct Rope : BasePart
{
    TorvoEngine::GameObject* m_nodePrefab;
    TorvoEngine::Material* m_ropeMaterial;
    TorvoEngine::GameObject* m_buildVisual;
    BasePart* m_startPart;
    BasePart* m_endPart;
    rt::List<RopeNode*>* m_nodes;
    TorvoEngine::LineRenderer* m_line;
    TorvoEngine::LineRenderer* m_secondLine;
    bool m_isCut;
    int32_t m_cutIndex;
    rt::List<TorvoEngine::Vector3>* m_curvePoints;
    float m_lastTension;

    static constexpr int32_t kNodeCount = 8;
    static constexpr float kNodeSpacing = 0.5f;
    static constexpr float kZigZagAngle = 74.4f;
    static constexpr int32_t kCurveVertices = 20;
    static constexpr float kLineWidth = 0.2f;
    // The line's colour as the line renderer takes it.
    static constexpr TorvoEngine::Color kLineColor{255.0f, 60.0f, 90.0f, 1.0f};
    // The texture tiles this many times over the whole rope's links.
    static constexpr float kTextureTiles = 20.0f;
    // A link pulls above its length and pushes below its shortest length.
    static constexpr float kLinkLength = 0.5f;
    static constexpr float kLinkShortest = 0.4f;
    static constexpr float kPullStrength = 70.0f;
    static constexpr float kPushStrength = 50.0f;
    // The links at the ends tear above the first length, the inner links above the second.
    static constexpr float kEndLinkBreak = 1.75f;
    static constexpr float kInnerLinkBreak = 1.25f;
    // The rest length per node over the link length, the tension's cap and its force scale.
    static constexpr float kSlack = 1.18f;
    static constexpr float kMaxTension = 0.4f;
    static constexpr float kTensionForce = 750.0f;
    static constexpr float kMaxEndForce = 300.0f;
    // A falling tension pulls with this share of itself.
    static constexpr float kFallingTension = 0.7f;
    // The node a press off the rope (or from a button) cuts before.
    static constexpr int32_t kDefaultCut = 4;
    // The following rope's first node is put back on this rope's last node beyond this distance.
    static constexpr float kChainGap = 0.1f;
    static constexpr const char* kSecondLineName = "RopeSecondLine";

    void Ctor();

    // --- overrides of the part base ---
    // The base set-up, then the building visual shown.
    void InitializeComponentBody();
    // The running copy: the line set up and the chain connected, once every rope has its nodes.
    void OnAssembledBody();
    bool IsWithinReachBody(TorvoEngine::Vector3 point) { return FindCutIndex(point) != -1; }
    // Cuts at the node nearest the point (with the flag), else at node 4; nothing once cut.
    void HandlePressBody(bool atPoint, TorvoEngine::Vector3 point);

    // --- own operations ---
    // Builds the eight nodes from the start part's side and hinges the end nodes to the two parts.
    void Create(BasePart* start, BasePart* end);
    // Records the two ends without building nodes (a rope of the building grid).
    void SetEnds(BasePart* start, BasePart* end)
    {
        m_startPart = start;
        m_endPart = end;
    }
    void SetupLine();
    void ConnectChain();
    void FixedUpdate();
    // The rolling sound of the part base, then the lines redrawn.
    void Update();
    void UpdateLines();
    // Cuts the rope before node k; the vehicle recomputes which components stay on the driver.
    void Cut(int32_t k);
    bool get_IsCut() { return m_isCut; }
    int32_t get_CutIndex() { return m_cutIndex; }
    bool IsOnStartSide(TorvoEngine::Component* collider);
    BasePart* get_StartPart() { return m_startPart; }
    BasePart* get_EndPart() { return m_endPart; }
    TorvoEngine::GameObject* get_FirstNode();
    TorvoEngine::GameObject* get_LastNode();
    TorvoEngine::Vector3 GetMiddlePosition();
    // The node a press at the point cuts before: the nearest within the interaction radius, kept off
    // the two end links (2 to count - 2); -1 without one.
    int32_t FindCutIndex(TorvoEngine::Vector3 point);
    TorvoEngine::Rigidbody* NodeBody(int32_t i);
    int32_t NodeCount() { return m_nodes->get_Count(); }

    // --- the rope's laws ---
    static TorvoEngine::Vector3 EvaluateCurve(rt::List<TorvoEngine::Vector3>* points, float t);
    static float Sigmoid(float x);
    static float NormalizedSigmoid(float x);
    // The force along the link's direction that node j of a link of length L gets (node j + 1 gets
    // the opposite): a pull above 0.5, a push below 0.4.
    static float LinkForce(float length);
    // The length above which link (k - 1, k) of a rope of `count` nodes tears.
    static float BreakLength(int32_t k, int32_t count);
    // The tension of a summed link length over the rest length, 0 to 0.4.
    static float Tension(float sum, float rest);
    // The pull on each end node from this step's and the previous step's tension.
    static float EndForce(float tension, float previous);
    // The drag of every node for the faster of the two end nodes' speeds.
    static float NodeDrag(float topSpeed);
    // The two halves' texture scales along the rope after a cut before node k.
    static std::pair<float, float> CutTextureScales(int32_t k, int32_t count);
    static float RestLength(int32_t count) { return static_cast<float>(count) * kNodeSpacing * kSlack; }

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Quaternion NodeRotation(float angle);
    TorvoEngine::HingeJoint* CreateLinkJoint(TorvoEngine::GameObject* owner, TorvoEngine::Rigidbody* body);
    static void ConnectJoint(TorvoEngine::HingeJoint* joint, TorvoEngine::Rigidbody* body);
    void ApplyStretch();
    void CreateSecondLine();
    void RedrawSegment(TorvoEngine::LineRenderer* line, int32_t from, int32_t to);
    Rope* FollowingRope();
    Rope* PrecedingRope();
};

void RegisterRopeClasses(rt::Image* image);
