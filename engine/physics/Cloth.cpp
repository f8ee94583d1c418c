/*
 * Builds a PhysX cloth from a skinned mesh and exchanges vertices with it around the simulation
 * step. Initialize welds the mesh into particles, cooks the fabric and adds the cloth to the
 * scene. After that the caller alternates UpdateFromSkin, which turns skinned vertices into
 * constraints, with ReadBackSimulation, which writes simulated vertices into the same buffers.
 * Vertices and particles are different index spaces joined by m_Remap; coefficients, constraints
 * and normals are per particle. Setters store their value even without a kit cloth, and
 * ApplyAllSettings passes the stored values on once one exists.
 */
#include "engine/physics/Cloth.h"

#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/JointMath.h"
#include "engine/physics/MeshCooking.h"
#include "engine/physics/PhysicsManager.h"
#include "platform/physics3d/PxPhysicsAPI.h"

using namespace physx;

namespace
{
// An error with no object, at the source line of the rule that replaced the value.
void ReportClothRange(const char* message, int32_t line)
{
    ReportLogEntry(message, 0, "", line, kLogModeError, 0, 0);
}

constexpr const char* kAtLeastZero = "value must be greater than or equal to 0";
constexpr const char* kAboveZero = "value must be greater than 0";
constexpr const char* kAtMostOne = "value must be smaller than or equal to 1";
constexpr const char* kAtLeastOne = "value must be greater than or equal to 1";

// [0, 1] with the lines of the two messages. NaN is replaced by 0 with the first one.
float ClampUnit(float value, int32_t lowLine, int32_t highLine)
{
    // NaN fails both range comparisons, so without the isnan test it would fall through to the
    // last return and reach the kit.
    if (value < 0 || std::isnan(value))
    {
        ReportClothRange(kAtLeastZero, lowLine);
        return 0;
    }
    if (value > 1)
    {
        ReportClothRange(kAtMostOne, highLine);
        return 1;
    }
    return value;
}

float ClampNonNegative(float value, int32_t line)
{
    if (value < 0 || std::isnan(value))
    {
        ReportClothRange(kAtLeastZero, line);
        return 0;
    }
    return value;
}
} // namespace

Cloth::~Cloth()
{
    ReleaseKitCloth();
}

// The cloth goes before the fabric it was made from. Both pointers end up null, so a second call
// does nothing; triangles, coefficients and the other per-particle data stay.
void Cloth::ReleaseKitCloth()
{
    if (m_Cloth != nullptr)
        m_Cloth->release();
    m_Cloth = nullptr;
    if (m_Fabric != nullptr)
        m_Fabric->release();
    m_Fabric = nullptr;
}

// The value is ranged and stored before the kit cloth is looked at, so a setting made early is
// kept and takes effect when a cloth is built or attached.
void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampUnit(value, 694, 695);
    if (m_Cloth == nullptr)
        return;
    // The config is read first and written back whole, so only the stiffness changes and the phase
    // keeps its other limits.
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (!(value > 0)) // 0, negative and NaN
    {
        ReportClothRange(kAboveZero, 708);
        value = 0;
    }
    else if (value > 1)
    {
        ReportClothRange(kAtMostOne, 709);
        value = 1;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // One setting covers both thread directions; bending has its own setter and is left alone
    // here.
    for (PxClothFabricPhaseType::Enum phase :
         {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(phase);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(phase, config);
    }
}

// Tethers pull particles towards fixed ones, so the stiffness is 1 only when the setting is on and
// some particle is fixed. The stored flag keeps the wish either way, and a later build evaluates
// it again.
void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(
            PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampUnit(value, 737, 738);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

// No range applies here: the value is stored and passed on as given.
void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(m_InertiaScale);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampUnit(value, 793, 794);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampNonNegative(value, 804);
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    // Equal weights of one third put each virtual particle at the centre of its triangle.
    const PxVec3 weight(0.33333334f, 0.33333334f, 0.33333334f);
    if (!m_UseVirtualParticles)
    {
        // A count of zero removes the virtual particles the cloth had; the weight table is still
        // handed over.
        m_Cloth->setVirtualParticles(0, nullptr, 1, &weight);
        return;
    }
    // One virtual particle per triangle: its three particle indices and weight index 0.
    const size_t triangles = m_Triangles.size() / 3;
    // Four entries per triangle. Triangle 2, for instance, reads m_Triangles 6 to 8 and fills
    // indices 8 to 11.
    std::vector<PxU32> indices(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        indices[t * 4 + 0] = m_Triangles[t * 3 + 0];
        indices[t * 4 + 1] = m_Triangles[t * 3 + 1];
        indices[t * 4 + 2] = m_Triangles[t * 3 + 2];
        indices[t * 4 + 3] = 0;
    }
    m_Cloth->setVirtualParticles(static_cast<PxU32>(triangles), indices.data(), 1, &weight);
}

void Cloth::SetSolverFrequency(float value)
{
    if (value < 1 || std::isnan(value))
    {
        ReportClothRange(kAtLeastOne, 845);
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampNonNegative(value, 855);
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Nothing is passed to the kit. Besides the read-back, UpdateFromSkin looks at the value to decide
// whether a cloth without distance limits still needs motion constraints.
void Cloth::SetSkinBlend(float value)
{
    m_SkinBlend = value; // read when the simulation is read back
}

// m_Triangles and m_HasFixedParticles must already describe the current kit cloth, because the
// virtual particle and tether setters read them.
void Cloth::ApplyAllSettings()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
    SetSkinBlend(m_SkinBlend);
}

// Attaching the cloth already held returns at once, so the other two arguments are then ignored.
// Otherwise the old cloth and fabric are released, m_Fabric stays null, and the output buffers are
// forgotten so that no read-back writes through pointers of an earlier update.
void Cloth::AttachKitCloth(PxCloth* cloth, std::vector<uint16_t> triangles, bool hasFixedParticles)
{
    if (cloth == m_Cloth)
        return;
    ReleaseKitCloth();
    m_Cloth = cloth;
    m_Triangles = std::move(triangles);
    m_HasFixedParticles = hasFixedParticles;
    m_OutputPositions = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    if (m_Cloth != nullptr)
        ApplyAllSettings();
}

namespace
{
// A kit pose holds rotation and position only. The root's scale therefore has to go into the
// particle positions and constraint radii instead.
PxTransform RootPose(const Transform& root)
{
    return PxTransform(joint_math::ToKit(root.GetPosition()), joint_math::ToKit(root.GetRotation()));
}
// Radii are single numbers, so a non-uniform scale is averaged: (1, 2, 3) gives 2.
float MeanScale(const Transform& root)
{
    const Vector3f s = root.GetWorldScale();
    return (s.x + s.y + s.z) / 3;
}
// The stride counts bytes, which lets positions and normals sit interleaved in one vertex buffer:
// index 3 with stride 24 lies 72 bytes in.
Vector3f& At(Vector3f* base, uint32_t stride, size_t index)
{
    return *reinterpret_cast<Vector3f*>(reinterpret_cast<uint8_t*>(base) + index * stride);
}
} // namespace

// The struct is copied, but the mesh and bone it points to are not owned. No rebuild happens here:
// UpdateFromSkin notices a different mesh, while a changed root bone alone is simply used from the
// next update on.
void Cloth::SetRenderer(const ClothRenderer* renderer)
{
    m_HasRenderer = renderer != nullptr;
    m_Renderer = renderer != nullptr ? *renderer : ClothRenderer{};
}

// The sum of the face normals around each particle, normalised; (0, 0, 0) where it has no length.
void Cloth::ComputeParticleNormals()
{
    m_Normals.assign(m_Positions.size(), Vector3f(0, 0, 0));
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger triangles weigh more in a particle's normal.
        const Vector3f n = Cross(m_Positions[b] - m_Positions[a], m_Positions[c] - m_Positions[a]);
        m_Normals[a] += n;
        m_Normals[b] += n;
        m_Normals[c] += n;
    }
    for (Vector3f& n : m_Normals)
    {
        const float length = Magnitude(n);
        // The threshold avoids dividing by a length near zero, as for a particle in no triangle or
        // one whose face normals cancel out.
        n = length > 1e-5f ? n / length : Vector3f(0, 0, 0);
    }
}

void Cloth::Initialize()
{
    // Taken before the reset below, since they decide whether the stored coefficients still fit
    // the mesh.
    const int32_t oldMeshID = m_MeshID;
    const uint32_t oldVertexCount = m_VertexCount;
    ReleaseKitCloth();
    // With the counts at zero and the kit cloth gone, an early return leaves a state in which
    // updates and read-backs do nothing.
    m_ParticleCount = 0;
    m_VertexCount = 0;
    if (!m_HasRenderer)
    {
        ReportLogEntry("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", __LINE__, kLogModeError);
        return;
    }
    // Skinned mesh renderers keep no cloth link yet: the renderer is not told which cloth drives it.
    Mesh* mesh = m_Renderer.mesh;
    Transform* root = m_Renderer.rootBone;
    if (mesh == nullptr || root == nullptr)
        return;
    m_InitialRootPosition = root->GetPosition();
    // Coefficients are dropped when the previous mesh still exists and is another one, or when the
    // vertex count differs. On a first build the old count is 0, so coefficients set beforehand
    // survive.
    Mesh* lastMesh = dynamic_instanceID_cast<Mesh>(Object::IDToPointer(oldMeshID));
    if ((lastMesh != nullptr && lastMesh != mesh) ||
        (oldVertexCount != 0 && oldVertexCount != mesh->GetVertexCount()))
        m_Coefficients.clear();
    m_MeshID = mesh->GetInstanceID();

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(*mesh, positions, triangles, remap))
    {
        ReportLogEntry("Cannot initialize Cloth: Unable to extract collision mesh", __LINE__, kLogModeError);
        return;
    }
    m_Positions.assign(positions.begin(), positions.end());
    m_Remap.assign(remap.begin(), remap.end());
    m_Triangles.assign(triangles.begin(), triangles.end());
    m_ParticleCount = static_cast<uint32_t>(m_Positions.size());
    m_VertexCount = static_cast<uint32_t>(m_Remap.size());
    // Degenerate triangles go, each replaced by the current last one.
    for (size_t t = 0; t + 2 < m_Triangles.size();)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a != b && b != c && a != c)
        {
            t += 3;
            continue;
        }
        // The index does not advance after a replacement, because the triangle moved in has not
        // been tested. With (0,1,2), (3,3,4), (5,6,7) the second becomes (5,6,7), the list shrinks
        // to two, and that slot is checked again. A degenerate last triangle is copied onto itself
        // and cut off.
        const size_t last = m_Triangles.size() - 3;
        for (size_t k = 0; k < 3; ++k)
            m_Triangles[t + k] = m_Triangles[last + k];
        m_Triangles.resize(last);
    }
    ComputeParticleNormals();

    PxPhysics* physics = GetPxPhysics();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PxScene* scene = manager != nullptr ? manager->GetClothScene() : nullptr;
    if (physics == nullptr || scene == nullptr)
        return;
    const PxVec3 gravity = scene->getGravity();
    // Missing coefficients are filled with the default, whose maximum distance of FLT_MAX makes
    // the particle free; surplus ones are cut.
    m_Coefficients.resize(m_ParticleCount);
    m_HasFixedParticles = false;
    const Matrix3x3f scale = root->GetWorldScaleMatrix();
    std::vector<PxClothParticle> particles(m_ParticleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        // An inverse weight of 0 pins a particle in the kit. Any maximum distance not above 0
        // therefore leaves it to follow its target only.
        const bool free = m_Coefficients[i].maxDistance > 0;
        particles[i] = PxClothParticle(joint_math::ToKit(scale.MultiplyVector3(m_Positions[i])), free ? 1.0f : 0.0f);
        m_HasFixedParticles |= !free;
        anyFree |= free;
    }
    // This also catches a mesh without particles, so particles[0] below always exists.
    if (!anyFree)
    {
        ReportLogEntry("All cloth particles are fixed so the Cloth component is not initialized", __LINE__,
                       kLogModeLog);
        return;
    }
    PxClothMeshDesc desc;
    desc.points.data = &particles[0].pos;
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = m_ParticleCount;
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.count = m_ParticleCount;
    desc.triangles.data = m_Triangles.data();
    desc.triangles.stride = 6;
    desc.triangles.count = static_cast<PxU32>(m_Triangles.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    // The fabric cooker sorts threads into vertical and horizontal by the gravity direction, so
    // gravity is turned into the root's space, where the points lie.
    const Vector3f localGravity = RotateVectorByQuat(Inverse(root->GetRotation()), joint_math::FromKit(gravity));
    m_Fabric = PxClothFabricCreate(*physics, desc, joint_math::ToKit(localGravity), true);
    if (m_Fabric == nullptr)
    {
        ReportLogEntry("Cannot initialize Cloth: Could not create PhysX PxClothFabric", __LINE__, kLogModeError);
        return;
    }
    m_Cloth = physics->createCloth(PxTransform(), *m_Fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
    {
        // Frees the fabric created just above, which would otherwise stay behind without a cloth.
        ReleaseKitCloth();
        return;
    }
    ComputeCollisionSpheres(*root);
    m_Cloth->userData = this;
    scene->addActor(*m_Cloth);
    // Buffers from an update before this build may belong to another mesh; until the next update
    // the read-back has no target.
    m_OutputPositions = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    // The kit cloth starts at the identity pose: the first update puts it on the skin at the root's
    // pose, rather than letting it fall from the origin to there.
    m_Teleport = true;
    const PxBounds3 bounds = m_Cloth->getWorldBounds(1);
    m_BoundsCenter = (joint_math::FromKit(bounds.minimum) + joint_math::FromKit(bounds.maximum)) * 0.5f;
    m_BoundsExtents = (joint_math::FromKit(bounds.maximum) - joint_math::FromKit(bounds.minimum)) * 0.5f;
    // Comes last, as the settings need the new cloth, its triangles and the fixed-particle flag.
    ApplyAllSettings();
}

void Cloth::ComputeCollisionSpheres(Transform& root)
{
    m_Spheres.clear();
    m_CapsuleIndices.clear();
    const Matrix4x4f toRoot = root.GetWorldToLocalMatrix();
    std::vector<int32_t> listed; // the distinct sphere colliders, in order of first mention
    // Gives each ID one sphere index, however often it is mentioned. Pairs (10,20), (20,30),
    // (30,30) list 10, 20, 30 as 0, 1, 2 and form the capsules 0-1 and 1-2; the last pair adds no
    // capsule.
    const auto indexOf = [&listed](int32_t id)
    {
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == id)
                return static_cast<uint32_t>(i);
        listed.push_back(id);
        return static_cast<uint32_t>(listed.size() - 1);
    };
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const auto& [first, second] : m_SpherePairs)
    {
        const uint32_t a = indexOf(first), b = indexOf(second);
        if (first != second && Object::IDToPointer(first) != nullptr && Object::IDToPointer(second) != nullptr)
            pairs.emplace_back(a, b);
    }
    // One sphere is pushed per listed ID, even if the object is gone, because the pair indices
    // count positions in this list.
    for (int32_t id : listed)
    {
        PxClothCollisionSphere sphere;
        if (SphereCollider* c = dynamic_instanceID_cast<SphereCollider>(Object::IDToPointer(id)))
            if (Transform* t = c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->GetTransform() : nullptr)
            {
                sphere.pos = joint_math::ToKit(toRoot.MultiplyPoint3(t->TransformPoint(c->GetCenter())));
                sphere.radius = c->ComputeRadius();
            }
        m_Spheres.push_back(sphere);
    }
    for (const auto& [a, b] : pairs)
        m_CapsuleIndices.insert(m_CapsuleIndices.end(), {a, b});
    for (int32_t id : m_Capsules)
    {
        CapsuleCollider* c = dynamic_instanceID_cast<CapsuleCollider>(Object::IDToPointer(id));
        Transform* t = c != nullptr && c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->GetTransform() : nullptr;
        if (t == nullptr)
            continue;
        float radius, cylinder;
        c->ComputeDimensions(radius, cylinder);
        const Vector3f centre = t->TransformPoint(c->GetCenter());
        // The capsule's axis is x before its axis rotation. The cylinder length is already scaled,
        // so the half axis is only rotated.
        const Vector3f axis = RotateVectorByQuat(t->GetRotation() * c->GetAxisRotation(), Vector3f(cylinder / 2, 0, 0));
        const uint32_t first = static_cast<uint32_t>(m_Spheres.size());
        for (const Vector3f& end : {centre + axis, centre - axis})
        {
            PxClothCollisionSphere sphere;
            sphere.pos = joint_math::ToKit(toRoot.MultiplyPoint3(end));
            sphere.radius = radius;
            m_Spheres.push_back(sphere);
        }
        m_CapsuleIndices.insert(m_CapsuleIndices.end(), {first, first + 1});
    }
    if (m_Cloth == nullptr)
        return;
    // Spheres go in first, since the capsules refer to them by index.
    m_Cloth->setCollisionSpheres(m_Spheres.data(), static_cast<PxU32>(m_Spheres.size()));
    for (size_t i = 0; i + 1 < m_CapsuleIndices.size(); i += 2)
        m_Cloth->addCollisionCapsule(m_CapsuleIndices[i], m_CapsuleIndices[i + 1]);
}

void Cloth::UpdateFromSkin(Vector3f* positions, Vector3f* normals, uint32_t stride)
{
    // A renderer whose mesh is gone or another one builds anew (without a mesh that leaves no kit cloth).
    if (m_HasRenderer && (m_Renderer.mesh == nullptr || m_Renderer.mesh->GetInstanceID() != m_MeshID ||
                          m_Renderer.mesh->GetVertexCount() != m_VertexCount))
        Initialize();
    Transform* root = m_Renderer.rootBone;
    if (m_Cloth == nullptr || root == nullptr || positions == nullptr)
        return;
    const PxTransform pose = RootPose(*root);
    m_Cloth->setTargetPose(pose);
    const uint32_t vertices = std::min<uint32_t>(m_VertexCount, static_cast<uint32_t>(m_Remap.size()));
    // The player's world is always playing: only a teleport puts the particles on the skin.
    if (m_Teleport)
    {
        // The target pose alone would drag the cloth there over the next step. Here the particles,
        // the pose and the interpolation are all reset, so the jump creates no speed.
        m_Teleport = false;
        PxClothParticleData* data = m_Cloth->lockParticleData();
        if (data != nullptr)
        {
            // The particles are copied out to keep their inverse weights; only the positions are
            // replaced, and the lock is released before setParticles is called.
            std::vector<PxClothParticle> moved(data->particles, data->particles + m_ParticleCount);
            data->unlock();
            for (uint32_t v = 0; v < vertices; ++v)
                moved[m_Remap[v]].pos = joint_math::ToKit(At(positions, stride, v));
            // The same array serves as current and previous positions, which leaves the particles
            // with zero velocity.
            m_Cloth->setParticles(moved.data(), moved.data());
        }
        m_Cloth->setGlobalPose(pose);
        m_Cloth->clearInterpolation();
    }
    const float meanScale = MeanScale(*root);
    std::vector<PxClothParticleMotionConstraint> motion(m_ParticleCount);
    bool finite = false;
    for (uint32_t v = 0; v < vertices; ++v)
    {
        const uint16_t p = m_Remap[v];
        const float maxDistance = m_Coefficients[p].maxDistance;
        motion[p].pos = joint_math::ToKit(At(positions, stride, v));
        // FLT_MAX means unlimited and is passed through unscaled; multiplied by a scale above 1 it
        // would overflow to infinity.
        motion[p].radius = maxDistance < FLT_MAX ? maxDistance * meanScale : maxDistance;
        finite |= maxDistance < FLT_MAX;
    }
    // Kept for the read-back, which blends towards these positions after the step.
    m_SkinPositions.resize(m_ParticleCount);
    for (uint32_t p = 0; p < m_ParticleCount; ++p)
        m_SkinPositions[p] = joint_math::FromKit(motion[p].pos);
    if (finite)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_SkinBlend == 1)
    {
        if (m_Cloth->getNbMotionConstraints() != 0)
            m_Cloth->setMotionConstraints(nullptr);
    }
    else
    {
        // No particle is limited, but the read-back blends only while motion constraints exist, so
        // they are kept with unlimited radii.
        for (PxClothParticleMotionConstraint& c : motion)
            c.radius = FLT_MAX;
        m_Cloth->setMotionConstraints(motion.data());
    }
    if (normals != nullptr)
    {
        const float extents = Magnitude(m_Renderer.mesh->GetBounds().GetExtent());
        std::vector<PxClothParticleSeparationConstraint> separation(m_ParticleCount);
        bool used = false;
        for (uint32_t v = 0; v < vertices; ++v)
        {
            const uint16_t p = m_Remap[v];
            const ClothCoefficient& k = m_Coefficients[p];
            // The doubled distance is capped by the mesh's size. For an unlimited particle the
            // doubling overflows to infinity and the cap is taken.
            const float r = std::min(extents, 2 * k.maxDistance);
            // The sphere's centre lies this far behind the skin, so its surface ends
            // collisionSphereDistance behind it. At scale 1, with maxDistance 0.1,
            // collisionSphereDistance 0.05 and large extents, r is 0.2 and reach 0.25.
            const float reach = k.collisionSphereDistance + r;
            separation[p].pos = joint_math::ToKit(joint_math::FromKit(motion[p].pos) - At(normals, stride, v) * reach);
            separation[p].radius = r;
            // A collisionSphereDistance of FLT_MAX means no separation. If that holds for all
            // particles, the constraints are removed below.
            if (reach < FLT_MAX)
            {
                separation[p].radius = r * meanScale;
                used = true;
            }
        }
        if (used)
            m_Cloth->setSeparationConstraints(separation.data());
        else if (m_Cloth->getNbSeparationConstraints() != 0)
            m_Cloth->setSeparationConstraints(nullptr);
    }
    // The caller's buffers are not copied: they must stay valid until ReadBackSimulation has
    // written to them.
    m_OutputPositions = positions;
    m_OutputNormals = normals;
    m_OutputStride = stride;
    // Repeated on each update because colliders may have moved relative to the root.
    ComputeCollisionSpheres(*root);
}

void Cloth::ReadBackSimulation()
{
    if (m_Cloth == nullptr || m_OutputPositions == nullptr)
        return;
    PxClothParticleData* data = m_Cloth->lockParticleData();
    if (data == nullptr)
        return;
    // Blending takes the motion constraints' positions: the skinned ones of the last update.
    const bool blend = m_SkinBlend != 1 && m_Cloth->getNbMotionConstraints() != 0 &&
                       m_SkinPositions.size() == m_ParticleCount;
    for (uint32_t p = 0; p < m_ParticleCount; ++p)
    {
        // A blend of 1 is pure simulation and 0 pure skin: at 0.25, a simulated 4 and a skinned 0
        // give 1.
        const Vector3f simulated = joint_math::FromKit(data->particles[p].pos);
        m_Positions[p] = blend ? simulated * m_SkinBlend + m_SkinPositions[p] * (1 - m_SkinBlend) : simulated;
    }
    data->unlock();
    // Vertices welded into one particle all receive its position, so seams stay closed.
    for (size_t v = 0; v < m_Remap.size() && v < m_VertexCount; ++v)
        At(m_OutputPositions, m_OutputStride, v) = m_Positions[m_Remap[v]];
    if (m_OutputNormals != nullptr)
    {
        // Must follow the position loop, since the normals are computed from the m_Positions just
        // written.
        ComputeParticleNormals();
        for (size_t v = 0; v < m_Remap.size() && v < m_VertexCount; ++v)
            At(m_OutputNormals, m_OutputStride, v) = m_Normals[m_Remap[v]];
    }
    const PxBounds3 bounds = m_Cloth->getWorldBounds(1);
    m_BoundsCenter = (joint_math::FromKit(bounds.minimum) + joint_math::FromKit(bounds.maximum)) * 0.5f;
    m_BoundsExtents = (joint_math::FromKit(bounds.maximum) - joint_math::FromKit(bounds.minimum)) * 0.5f;
}
