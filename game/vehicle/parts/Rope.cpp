/*
 * Builds, simulates, cuts and draws a rope as a chain of node bodies held together by computed
 * forces. Create fills m_nodes, then OnAssembledBody sets up the line and joins the chain to a
 * following rope; while m_nodes is empty, assembly, physics and drawing all return early.
 * FixedUpdate damps the nodes, applies the link forces and, on an uncut rope, hands over to
 * ApplyStretch, which either pulls the end nodes inward or calls Cut. Cut sets m_isCut and
 * m_cutIndex once, and the link loop, the side test and the drawing then split the nodes at that
 * index. The law functions keep no state, so their numbers can be checked without a rope.
 */
#include "game/vehicle/parts/Rope.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

RopeNode* RopeNode::Make(GameObject* gameObject, Rigidbody* body, HingeJoint* joint)
{
    auto* node = rt::New<RopeNode>();
    node->gameObject = gameObject;
    node->body = body;
    node->joint = joint;
    return node;
}

void Rope::Ctor()
{
    // Both lists exist from construction on, so the other methods test the node count and not for
    // a null list: a count of 0 means Create has not built this rope.
    m_nodes = rt::NewObject<rt::List<RopeNode*>>();
    m_curvePoints = rt::NewObject<rt::List<Vector3>>();
    BasePart::Ctor();
    m_partType = vehicle::kTypeRope;
}

// --- the rope's laws ---

Vector3 Rope::EvaluateCurve(rt::List<Vector3>* points, float t)
{
    // A Catmull-Rom spline that passes through every point. With 8 points and t = 0.5, n * t =
    // 3.5, so i = 3 and u = 0.5, and points 2 to 5 get the weights -0.0625, 0.5625, 0.5625 and
    // -0.0625.
    const int32_t n = points->get_Count() - 1;
    const int32_t i = static_cast<int32_t>(std::floor(static_cast<float>(n) * t));
    // Clamping repeats the end points where a neighbour is lacking. At t = 1, i equals n and u is
    // 0, so the result is exactly the last point.
    const Vector3 p0 = points->get_Item(std::clamp(i - 1, 0, n));
    const Vector3 p1 = points->get_Item(std::clamp(i, 0, n));
    const Vector3 p2 = points->get_Item(std::clamp(i + 1, 0, n));
    const Vector3 p3 = points->get_Item(std::clamp(i + 2, 0, n));
    const float u = static_cast<float>(n) * t - static_cast<float>(i);
    const float u2 = u * u, u3 = u2 * u;
    return (p0 * (-u3 + 2.0f * u2 - u) + p1 * (3.0f * u3 - 5.0f * u2 + 2.0f) +
            p2 * (-3.0f * u3 + 4.0f * u2 + u) + p3 * (u3 - u2)) *
           0.5f;
}

float Rope::Sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

float Rope::NormalizedSigmoid(float x)
{
    // The constants stretch the sigmoid's range between x = 0 and x = 1 to nearly 0 to 1:
    // Sigmoid(-4) is about 0.01799 and Sigmoid(4) about 0.98201. Beyond 1 the result slightly
    // exceeds 1, about 1.019 at most, so Tension still has to clamp.
    return (Sigmoid((x - 0.5f) * 8.0f) - 0.01798f) / 0.9641f;
}

float Rope::LinkForce(float length)
{
    if (length > kLinkLength)
    {
        const float x = length - kLinkLength;
        // The power makes the pull rise steeply from the first bit of stretch: a link of 0.6 has x
        // = 0.1 and g of about 0.178, a pull of about 12.4. Both branches give 1 at x = 1, so the
        // force does not jump there. The clamp caps the pull at 140, reached at a length of about
        // 1.91.
        const float g = x < 1.0f ? std::pow(x, 0.75f) : x * x;
        return kPullStrength * std::clamp(g, 0.0f, 2.0f);
    }
    // The result is negative here, which FixedUpdate turns into a push apart: a length of 0.3
    // gives -5. Between 0.4 and 0.5 the link is slack and gets no force.
    if (length < kLinkShortest)
        return kPushStrength * (length - kLinkShortest);
    return 0.0f;
}

float Rope::BreakLength(int32_t k, int32_t count)
{
    // The two links at each end: the first one and the last two.
    return k == 1 || k == count - 2 || k == count - 1 ? kEndLinkBreak : kInnerLinkBreak;
}

float Rope::Tension(float sum, float rest)
{
    // Stretch is measured as a share of the rest length and eased by the sigmoid: a sum 20% over
    // rest gives x = 0.5 and a tension of about 0.2, and from 40% on it stays at about the cap of
    // 0.4.
    return std::clamp(NormalizedSigmoid((sum / rest - 1.0f) / kMaxTension) * kMaxTension, 0.0f, kMaxTension);
}

float Rope::EndForce(float tension, float previous)
{
    // Pulling less while the tension falls takes energy out of the rebound, so the ends swing
    // less. A tension of 0.2 pulls with 150 while rising or steady, but with 105 while falling.
    const float t = tension < previous ? kFallingTension * tension : tension;
    return std::clamp(t * kTensionForce, 0.0f, kMaxEndForce);
}

float Rope::NodeDrag(float topSpeed)
{
    // Drag is highest at rest and fades with speed: 6.5 at speed 0, 1.7 at speed 1, and close to
    // 0.5 when fast. A resting rope settles while a fast one is hardly held back.
    return 6.0f / (4.0f * topSpeed * topSpeed + 1.0f) + 0.5f;
}

std::pair<float, float> Rope::CutTextureScales(int32_t k, int32_t count)
{
    // The link between nodes k - 1 and k is gone, so the halves keep k - 1 and count - k - 1
    // links. Scaling by links keeps the texture density of the whole rope: with 8 nodes, k = 2
    // gives about 2.86 and 14.29 tiles, k = 4 about 8.57 on both.
    const float links = static_cast<float>(count - 1);
    return {static_cast<float>(k - 1) * kTextureTiles / links,
            static_cast<float>(count - k - 1) * kTextureTiles / links};
}

// --- building ---

void Rope::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    if (IsLive(m_buildVisual))
        m_buildVisual->SetActive(true);
}

// Any rotation other than 0 gets the same quarter turn, so the chain's steps then run along minus
// y instead of plus x, with the zig-zag angle added on top.
Quaternion Rope::NodeRotation(float angle)
{
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    Quaternion q = Quaternion::AngleAxis(angle, forward);
    if (m_rotation != 0)
        q = q * Quaternion::AngleAxis(-90.0f, forward);
    return q;
}

HingeJoint* Rope::CreateLinkJoint(GameObject* owner, Rigidbody* body)
{
    auto* joint = Deref(owner)->AddComponent<HingeJoint>();
    Deref(joint)->set_connectedBody(body);
    joint->set_axis(Vector3{0.0f, 0.0f, 1.0f});
    // The hinge itself must not give way under load: a rope parts through Cut, which also updates
    // the counts, the lines and the vehicle.
    joint->set_breakForce(std::numeric_limits<float>::infinity());
    joint->set_breakTorque(std::numeric_limits<float>::infinity());
    joint->set_enablePreprocessing(false);
    ConnectJoint(joint, body);
    return joint;
}

void Rope::ConnectJoint(HingeJoint* joint, Rigidbody* body)
{
    joint->set_connectedBody(body);
    // The anchor is taken from the positions at the moment of the call, so both objects must
    // already stand where they are to be joined. Without a body the anchor is left alone until a
    // later call supplies one.
    if (body != nullptr)
        joint->set_anchor(body->get_position() - joint->get_transform()->get_position());
}

// Run this once per rope and before assembly: nodes are appended to m_nodes without clearing it.
void Rope::Create(BasePart* start, BasePart* end)
{
    SetEnds(start, end);
    Transform* own = get_transform();
    const Vector3 centre = own->get_position();
    const Vector3 right = own->get_right();
    const Vector3 s = centre - right * 0.5f;
    const Vector3 e = centre + right * 0.5f;
    // An end that is itself a rope gets no hinge here, since the earlier rope of the pair makes
    // that joint in ConnectChain. A null end gets none either.
    const bool startHinged = start != nullptr && !IsLive(start->GetComponent<Rope>());
    const bool endHinged = end != nullptr && !IsLive(end->GetComponent<Rope>());

    Quaternion q = NodeRotation(-kZigZagAngle);
    // The start part's hinge is made before any node exists, so it waits in pending until the
    // first pass of the loop gives it node 0 and, with it, its anchor.
    HingeJoint* pending = startHinged ? CreateLinkJoint(start->get_gameObject(), nullptr) : nullptr;
    Vector3 p = s;
    for (int32_t j = 0; j < kNodeCount; ++j)
    {
        const bool last = j == kNodeCount - 1;
        // Seven steps of 0.5 at 74.4 degrees advance only about 0.94 of the 1.0 between s and e,
        // so a hinged last node is placed on the end point directly.
        if (last && endHinged)
            p = e;
        GameObject* go = rt::Cast<GameObject>(Object::Instantiate(m_nodePrefab, p, q));
        auto* body = Deref(go)->GetComponent<Rigidbody>();
        if (pending != nullptr)
        {
            ConnectJoint(pending, body);
            pending = nullptr;
        }
        m_nodes->Add(RopeNode::Make(go, body, nullptr));
        if (last && endHinged)
            pending = CreateLinkJoint(end->get_gameObject(), body);
        // The step uses the rotation of the node just made; only then does the angle flip for the
        // next one, which gives the zig-zag.
        p = p + (q * Vector3::get_right()) * kNodeSpacing;
        q = NodeRotation(j % 2 == 1 ? -kZigZagAngle : kZigZagAngle);
        go->get_transform()->set_parent(own);
    }
    Component* renderer = get_CachedRenderer();
    if (IsLive(renderer))
        rt::Cast<Renderer>(renderer)->set_enabled(false);
}

void Rope::OnAssembledBody()
{
    if (m_nodes->get_Count() == 0)
        return;
    SetupLine();
    ConnectChain();
}

void Rope::SetupLine()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // A kinematic body is not moved by forces or gravity, so the part's own body stays out of the
    // simulation and the nodes alone carry the motion.
    if (IsLive(body))
        body->set_isKinematic(true);
    m_line = GetComponent<LineRenderer>();
    if (!IsLive(m_line))
        m_line = get_gameObject()->AddComponent<LineRenderer>();
    Deref(m_line)->set_useWorldSpace(true);
    m_line->SetWidth(kLineWidth, kLineWidth);
    m_line->SetColors(kLineColor, kLineColor);
    m_line->set_sharedMaterial(m_ropeMaterial);
}

Rope* Rope::FollowingRope()
{
    if (!IsLive(m_endPart))
        return nullptr;
    Rope* next = m_endPart->GetComponent<Rope>();
    return IsLive(next) && next->m_nodes->get_Count() > 0 ? next : nullptr;
}

Rope* Rope::PrecedingRope()
{
    if (!IsLive(m_startPart))
        return nullptr;
    Rope* previous = m_startPart->GetComponent<Rope>();
    return IsLive(previous) && previous->m_nodes->get_Count() > 0 ? previous : nullptr;
}

void Rope::ConnectChain()
{
    if (Rope* next = FollowingRope())
    {
        GameObject* last = get_LastNode();
        // The last node moves onto the next rope's first node before the joint is made, so that
        // the anchor comes out at about zero and the two ropes meet in one point.
        last->get_transform()->set_position(next->get_FirstNode()->get_transform()->get_position());
        CreateLinkJoint(last, next->NodeBody(0));
    }
    // Counts this rope as active; Cut takes the same 1 off again.
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), 1);
    if (IsLive(m_buildVisual))
        m_buildVisual->SetActive(false);
}

GameObject* Rope::get_FirstNode()
{
    return m_nodes->get_Item(0)->gameObject;
}

GameObject* Rope::get_LastNode()
{
    return m_nodes->get_Item(m_nodes->get_Count() - 1)->gameObject;
}

Rigidbody* Rope::NodeBody(int32_t i)
{
    return m_nodes->get_Item(i)->body;
}

Vector3 Rope::GetMiddlePosition()
{
    return m_nodes->get_Item(m_nodes->get_Count() / 2)->gameObject->get_transform()->get_position();
}

// --- the physics step ---

void Rope::FixedUpdate()
{
    const int32_t count = m_nodes->get_Count();
    if (count == 0)
        return;
    const float topSpeed = std::max(NodeBody(0)->get_velocity().get_magnitude(),
                                    NodeBody(count - 1)->get_velocity().get_magnitude());
    // Two chained ropes can drift apart at their joint under load. Beyond 0.1 the following rope's
    // first node is put back, so a correction travels down the chain from rope to rope.
    if (Rope* next = FollowingRope())
    {
        Rigidbody* last = NodeBody(count - 1);
        Rigidbody* first = next->NodeBody(0);
        if (Vector3::Distance(last->get_position(), first->get_position()) > kChainGap)
            first->set_position(last->get_position());
    }
    const float drag = NodeDrag(topSpeed);
    for (int32_t k = 0; k < count; ++k)
    {
        const Vector3 v = NodeBody(k)->get_velocity();
        // An end node stands in for its own lacking neighbour. What counts is motion relative to
        // the neighbours: a node at speed 10 between two resting ones has m = 10 and a braking
        // force of 2, but in a rope moving evenly at 10 it has m = 2 and a force of only 0.08.
        const Vector3 previous = NodeBody(k == 0 ? k : k - 1)->get_velocity();
        const Vector3 next = NodeBody(k == count - 1 ? k : k + 1)->get_velocity();
        const float m = (v - previous * 0.4f - next * 0.4f).get_magnitude();
        NodeBody(k)->AddForce(v.get_normalized() * (-0.02f * m * m), ForceMode::Force);
        NodeBody(k)->set_drag(drag);
    }
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        // The cut link gets no force, so the halves move independently, while the links within
        // each half go on pulling and pushing.
        if (m_isCut && j + 1 == m_cutIndex)
            continue;
        const Vector3 d = m_nodes->get_Item(j + 1)->gameObject->get_transform()->get_position() -
                          m_nodes->get_Item(j)->gameObject->get_transform()->get_position();
        const float length = d.get_magnitude();
        const float f = LinkForce(length);
        if (f == 0.0f)
            continue;
        const Vector3 n = d / length;
        NodeBody(j)->AddForce(n * f, ForceMode::Force);
        NodeBody(j + 1)->AddForce(n * -f, ForceMode::Force);
    }
    if (!m_isCut)
        ApplyStretch();
}

void Rope::ApplyStretch()
{
    const int32_t count = m_nodes->get_Count();
    float sum = 0.0f;
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        const int32_t k = j + 1;
        Rigidbody* a = NodeBody(j);
        Rigidbody* b = NodeBody(k);
        if (!IsLive(a) || !IsLive(b))
            continue;
        const float d = Vector3::Distance(a->get_position(), b->get_position());
        // Links are checked from the start side and the first one too long is cut, with no end
        // pull in that step. With 8 nodes, k = 1, 6 and 7 tear above 1.75 and k = 2 to 5 above
        // 1.25.
        if (d > BreakLength(k, count))
        {
            Cut(k);
            return;
        }
        sum += d;
    }
    // For 8 nodes the rest length is 4.72, so the 7 links must average more than about 0.67 before
    // the ends are pulled, well past the 0.5 at which single links start to pull.
    const float rest = RestLength(count);
    const float tension = Tension(sum, rest);
    const float previous = m_lastTension;
    // Stored before the slack return, so a rope that goes slack leaves a tension near 0 behind and
    // its next stretch counts as rising, with the full pull.
    m_lastTension = tension;
    if (sum <= rest)
        return;
    const float f = EndForce(tension, previous);
    if (IsLive(m_startPart))
    {
        const Vector3 p0 = NodeBody(0)->get_position();
        NodeBody(0)->AddForceAtPosition((NodeBody(1)->get_position() - p0).get_normalized() * f, p0,
                                        ForceMode::Force);
    }
    if (IsLive(m_endPart))
    {
        const Vector3 pl = NodeBody(count - 1)->get_position();
        NodeBody(count - 1)->AddForceAtPosition(
            (NodeBody(count - 2)->get_position() - pl).get_normalized() * f, pl, ForceMode::Force);
    }
}

// --- cutting ---

int32_t Rope::FindCutIndex(Vector3 point)
{
    const int32_t count = m_nodes->get_Count();
    float best = 1000.0f;
    int32_t result = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3 p = m_nodes->get_Item(i)->gameObject->get_transform()->get_position();
        // Node depth is dropped but the point's is not, so the point must lie at z = 0 for the
        // distance to be the one seen in the plane.
        const float d = Vector3::Distance(Vector3{p.x, p.y, 0.0f}, point);
        if (d < best && d <= m_interactionRadius)
        {
            // Presses near the ends move inward so that each half keeps at least two nodes and can
            // be drawn: with 8 nodes, touching node 0 cuts at 2 and touching node 7 cuts at 6. At
            // equal distances the lower node wins.
            result = std::clamp(i, 2, count - 2);
            best = d;
        }
    }
    return result;
}

void Rope::HandlePressBody(bool atPoint, Vector3 point)
{
    if (m_isCut)
        return;
    int32_t k = kDefaultCut;
    if (atPoint)
    {
        k = FindCutIndex(point);
        if (k == -1)
            k = kDefaultCut;
    }
    Cut(k);
}

void Rope::Cut(int32_t k)
{
    // Both a press and ApplyStretch lead here; this guard keeps the active count from dropping
    // twice and a second line from being made again.
    if (m_isCut)
        return;
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), -1);
    m_isCut = true;
    m_cutIndex = k;
    CreateSecondLine();
    const auto scales = CutTextureScales(k, m_nodes->get_Count());
    // A rope drawn without a material has no texture to tile.
    if (Material* first = Deref(m_line)->get_material(); first != nullptr)
        first->set_mainTextureScale(Vector2{scales.first, 1.0f});
    if (Material* second = Deref(m_secondLine)->get_material(); second != nullptr)
        second->set_mainTextureScale(Vector2{scales.second, 1.0f});
    // This comes last, when m_isCut and m_cutIndex already describe the halves, so that a query
    // such as IsOnStartSide made during the recomputation sees the cut.
    if (IsLive(m_contraption))
        m_contraption->UpdateCoreComponents();
}

void Rope::CreateSecondLine()
{
    auto* go = rt::NewObject<GameObject>(rt::StringNew(kSecondLineName));
    go->get_transform()->set_parent(get_transform());
    m_secondLine = go->AddComponent<LineRenderer>();
    Deref(m_secondLine)->set_useWorldSpace(true);
    m_secondLine->SetWidth(kLineWidth, kLineWidth);
    m_secondLine->SetColors(kLineColor, kLineColor);
    m_secondLine->set_sharedMaterial(m_ropeMaterial);
}

bool Rope::IsOnStartSide(Component* collider)
{
    // An uncut rope answers true for anything, even null. After a cut only the objects of nodes 0
    // to m_cutIndex - 1 count; the far half and objects that are not nodes give false.
    if (!m_isCut)
        return true;
    if (!IsLive(collider))
        return false;
    GameObject* owner = collider->get_gameObject();
    for (int32_t i = 0; i < m_cutIndex && i < m_nodes->get_Count(); ++i)
        if (m_nodes->get_Item(i)->gameObject == owner)
            return true;
    return false;
}

// --- drawing ---

void Rope::Update()
{
    BasePart::Update();
    if (m_nodes->get_Count() > 0 && IsLive(m_line))
        UpdateLines();
}

void Rope::UpdateLines()
{
    const int32_t count = m_nodes->get_Count();
    if (!m_isCut)
    {
        RedrawSegment(m_line, 0, count);
        return;
    }
    // A cut at 4 draws nodes 0 to 3 with the first line and 4 to 7 with the second, leaving the
    // gap between nodes 3 and 4 open.
    RedrawSegment(m_line, 0, m_cutIndex);
    RedrawSegment(m_secondLine, m_cutIndex, count);
}

void Rope::RedrawSegment(LineRenderer* line, int32_t from, int32_t to)
{
    // One point list is shared by all segments, so each must be finished before the next begins.
    m_curvePoints->Clear();
    Rope* previous = from == 0 ? PrecedingRope() : nullptr;
    for (int32_t i = from; i < to; ++i)
    {
        // The first point comes from the preceding rope's last node, so the two drawn lines meet
        // even while the bodies are slightly apart.
        GameObject* node =
            i == 0 && previous != nullptr ? previous->get_LastNode() : m_nodes->get_Item(i)->gameObject;
        const Vector3 p = node->get_transform()->get_position();
        m_curvePoints->Add(Vector3{p.x, p.y, -1.0f});
    }
    // A link torn at k = 1 or k = 7 leaves a half of one node, which has no curve; zero vertices
    // also remove what the line showed before.
    if (m_curvePoints->get_Count() < 2)
    {
        Deref(line)->SetVertexCount(0);
        return;
    }
    Deref(line)->SetVertexCount(kCurveVertices);
    // Dividing by 19 makes t run from 0 to exactly 1, so the drawn line ends on the segment's
    // first and last points.
    for (int32_t v = 0; v < kCurveVertices; ++v)
        line->SetPosition(v, EvaluateCurve(m_curvePoints, static_cast<float>(v) / (kCurveVertices - 1)));
}

void Rope::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<RopeNode>(image, ns, "RopeNode", T)
        .TORVO_RT_FIELD(RopeNode, gameObject, P)
        .TORVO_RT_FIELD(RopeNode, body, P)
        .TORVO_RT_FIELD(RopeNode, joint, P);
    // The overrides are registered as virtual methods under names without the Body suffix, so the
    // runtime knows InitializeComponentBody as InitializeComponent.
    rt::ClassBuilder<Rope, BasePart>(image, ns, "Rope", T)
        .TORVO_RT_FIELD(Rope, m_nodePrefab, P)
        .TORVO_RT_FIELD(Rope, m_ropeMaterial, P)
        .TORVO_RT_FIELD(Rope, m_buildVisual, P)
        .TORVO_RT_FIELD(Rope, m_startPart, P)
        .TORVO_RT_FIELD(Rope, m_endPart, P)
        .TORVO_RT_FIELD(Rope, m_nodes, P)
        .TORVO_RT_FIELD(Rope, m_line, P)
        .TORVO_RT_FIELD(Rope, m_secondLine, P)
        .TORVO_RT_FIELD(Rope, m_isCut, P)
        .TORVO_RT_FIELD(Rope, m_cutIndex, P)
        .TORVO_RT_FIELD(Rope, m_curvePoints, P)
        .TORVO_RT_FIELD(Rope, m_lastTension, P)
        .constructor<&Rope::Ctor>()
        .method<&Rope::InitializeComponentBody>("InitializeComponent", V)
        .method<&Rope::OnAssembledBody>("OnAssembled", V)
        .method<&Rope::IsWithinReachBody>("IsWithinReach", V)
        .method<&Rope::HandlePressBody>("HandlePress", V)
        .TORVO_RT_METHOD(Rope, Create)
        .TORVO_RT_METHOD(Rope, SetupLine)
        .TORVO_RT_METHOD(Rope, ConnectChain)
        .TORVO_RT_METHOD(Rope, FixedUpdate)
        .TORVO_RT_METHOD(Rope, Update)
        .TORVO_RT_METHOD(Rope, UpdateLines)
        .TORVO_RT_METHOD(Rope, Cut)
        .TORVO_RT_METHOD(Rope, get_IsCut)
        .TORVO_RT_METHOD(Rope, IsOnStartSide)
        .TORVO_RT_METHOD(Rope, get_StartPart)
        .TORVO_RT_METHOD(Rope, get_EndPart)
        .TORVO_RT_METHOD(Rope, get_FirstNode)
        .TORVO_RT_METHOD(Rope, get_LastNode)
        .TORVO_RT_METHOD(Rope, GetMiddlePosition)
        .TORVO_RT_METHOD(Rope, FindCutIndex)
        .TORVO_RT_METHOD(Rope, EvaluateCurve, S)
        .TORVO_RT_METHOD(Rope, Sigmoid, S)
        .TORVO_RT_METHOD(Rope, NormalizedSigmoid, S);
}

void RegisterRopeClasses(rt::Image* image)
{
    Rope::RegisterClass(image);
}
