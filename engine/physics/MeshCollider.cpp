/*
 * Turns the mesh assigned to a collider into a physics shape, either convex or concave triangle.
 * Setters, loading and transform changes lead to Create, which takes a cooked mesh and a scale
 * from GetKitMesh and hands them to CreateShapeFromMesh. GetKitMesh also sets m_UsesSharedMesh,
 * which tells its callers whether the result belongs to the Mesh or is a private copy they must
 * release. ScaleChanged swaps mesh and scale inside the existing shape instead of rebuilding it.
 */
#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCooking.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

using namespace physx;

namespace
{
constexpr const char* kConcaveTrigger = "Triggers on concave MeshColliders are not supported";
constexpr const char* kConcaveTriggerShape =
    "Non-convex MeshCollider cannot be used as a trigger in Torvo 5.\nIf you want to use this mesh as a trigger "
    "you have to make the MeshCollider convex.";
constexpr const char* kConcaveDynamic =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Torvo 5.\nIf you want to use "
    "a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr const char* kNotReadable = "This MeshCollider requires the mesh to be marked as readable in order to be "
                                     "usable with the given transform.";
constexpr const char* kScaleFailed =
    "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";

// A mesh can have vertices but no indices; GetKitMesh uses this to return null for it before any
// cooking.
bool HasPrimitives(const Mesh& mesh)
{
    const SharedMeshData& data = mesh.GetSharedData();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        if (data.m_SubMeshes[s].indexCount > 0)
            return true;
    return false;
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode)
{
    // Create links this node into the mesh's user list, and the back pointer leads from there to
    // the collider.
    m_MeshUser.object = this;
}

MeshCollider::~MeshCollider()
{
    // The message is a member that the manager's queue links to, so it must leave the queue before
    // its memory goes.
    m_PendingMessage.RemoveFromList();
}

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
TORVO_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

bool MeshCollider::IsActiveAndEnabled() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && GetEnabled();
}

void MeshCollider::CleanupBeforeDestroy()
{
    m_MeshUser.Unlink();
    m_PendingMessage.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

void MeshCollider::AfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes m_Convex directly, so the geometry type of the existing shape is what
        // shows that the flag changed.
        const bool shapeConvex = m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH;
        if (m_Convex != shapeConvex)
            SetConvex(m_Convex);
        // SetConvex may have rebuilt and ended without a shape. If it succeeded, m_BuiltMeshId
        // already matches and this call does not build a second time.
        if (m_Shape != nullptr)
            SetSharedMesh(m_Mesh);
    }
    Super::AfterLoad(awakeMode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_Convex = false;
    GameObject* go = GetGameObjectPtr();
    MeshFilter* filter = go != nullptr ? go->QueryComponent<MeshFilter>() : nullptr;
    if (filter != nullptr && m_Mesh.IsNull())
    {
        m_Mesh.SetInstanceID(filter->GetSharedMeshInstanceID());
        if (!m_Mesh.IsNull() && go->IsActiveInHierarchy())
            Create(nullptr);
    }
    // Set after Create, which clears it on success, so the next assignment while active rebuilds
    // even for the same mesh.
    m_MeshDirty = true;
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        TORVO_ERROR_OBJ(kConcaveTrigger, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetConvex(bool convex)
{
    // Mirror of the check in SetIsTrigger: a trigger must stop being one before it can become
    // concave.
    if (!convex && GetIsTrigger())
    {
        TORVO_ERROR_OBJ(kConcaveTrigger, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (IsActiveAndEnabled())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if ((m_Mesh.GetInstanceID() != m_BuiltMeshId || m_MeshDirty) && IsActiveAndEnabled())
        Create(nullptr);
}

// The kit scales along the mesh axes, so a skewed or mirrored non-uniform scale must go into the
// vertices. A diagonal of (2, 1, 3) with off-diagonal entries of 0.005 needs no baking; an
// off-diagonal entry of 0.5 or a diagonal entry of -1 does. The negated comparison makes an
// off-diagonal NaN count as skew.
bool MeshCollider::NeedsBakedScale(uint32_t kind, const Matrix3x3f& s)
{
    if ((kind & kTransformNonUniformScale) == 0)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const float v = s.Get(r, c);
            if (r != c && !(std::fabs(v) <= 0.01f))
                return true;
            if (r == c && v < 0)
                return true;
        }
    return false;
}

PxBase* MeshCollider::GetKitMesh(PxVec3& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || !HasPrimitives(*mesh))
        return nullptr;
    Transform& t = *GetGameObject().GetTransform();
    const uint32_t kind = static_cast<uint32_t>(t.GetTransformType()) &
                          (kTransformUniformScale | kTransformNonUniformScale | kTransformOddNegativeScale);
    const Matrix3x3f s = t.GetWorldScaleMatrix();
    // Stale shared collision data forces a private copy too, even under a plain scale.
    if (NeedsBakedScale(kind, s) || mesh->IsSharedCollisionDataStale())
    {
        if (!mesh->IsReadable())
        {
            TORVO_ERROR_OBJ(kNotReadable, GetInstanceID());
            return nullptr;
        }
        m_UsesSharedMesh = false;
        // The matrix is baked into the vertices, so the shape must not scale them again.
        scale = PxVec3(1, 1, 1);
        const Matrix4x4f bake(s);
        return CreateCollisionMeshFromMesh(*mesh, m_Convex, &bake, kind);
    }
    m_UsesSharedMesh = true;
    scale = PxVec3(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2));
    return static_cast<PxBase*>(m_Convex ? mesh->GetSharedConvexMesh() : mesh->GetSharedTriangleMesh());
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    // Recorded before the build can fail: assigning the same mesh again does not retry unless
    // m_MeshDirty is set, while a transform change does.
    m_BuiltMeshId = m_Mesh.GetInstanceID();
    PxVec3 scale;
    PxBase* kitMesh = GetKitMesh(scale);
    if (kitMesh == nullptr)
        return;
    // A refused build leaves no shape but keeps the node linked, and Cleanup is skipped then, so
    // the old link is dropped here.
    m_MeshUser.Unlink();
    m_Mesh->AddObjectUser(m_MeshUser);
    CreateShapeFromMesh(kitMesh, ignore, scale);
    m_MeshDirty = false;
}

void MeshCollider::CreateShapeFromMesh(PxBase* kitMesh, const Rigidbody* ignore, const PxVec3& scale)
{
    m_PendingMessage.RemoveFromList();
    const PxMeshScale meshScale(scale, PxQuat());
    const char* refused = nullptr;
    if (m_Convex)
        CreateShape(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(kitMesh), meshScale), ignore);
    else
    {
        // A concave mesh is accepted without a body or with a kinematic one. The trigger test
        // repeats the setters' rule because loaded values bypass them.
        Rigidbody* body = FindNewAttachedRigidbody(ignore);
        if (body == nullptr || body->GetIsKinematic())
        {
            if (!GetIsTrigger())
                CreateShape(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(kitMesh), meshScale, 0), ignore);
            else
                refused = kConcaveTriggerShape;
        }
        else
            refused = kConcaveDynamic;
    }
    if (refused != nullptr)
    {
        m_PendingMessage.message = refused;
        m_PendingMessage.collider = this;
        m_PendingMessage.isWarning = false;
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->QueueMessage(m_PendingMessage);
    }
    // A private copy is ours: kept while a shape uses it, released at once when none was made.
    if (!m_UsesSharedMesh)
    {
        // Tested by the shape and not by `refused`, so a shape that could not be made also
        // releases the copy.
        if (m_Shape != nullptr)
            m_PrivateMesh = kitMesh;
        else
            kitMesh->release();
    }
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PxVec3 scale;
    PxBase* kitMesh = GetKitMesh(scale);
    if (kitMesh == nullptr)
    {
        // The shape keeps its previous mesh and scale.
        ReportLogEntry(kScaleFailed, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    if (m_Convex)
    {
        PxConvexMeshGeometry g;
        // Reading the current geometry first preserves its other fields; only mesh and scale are
        // replaced.
        if (m_Shape->getConvexMeshGeometry(g))
        {
            g.convexMesh = static_cast<PxConvexMesh*>(kitMesh);
            g.scale.scale = scale;
            m_Shape->setGeometry(g);
            Rigidbody::ShapesEdited();
        }
    }
    else
    {
        PxTriangleMeshGeometry g;
        if (m_Shape->getTriangleMeshGeometry(g))
        {
            g.triangleMesh = static_cast<PxTriangleMesh*>(kitMesh);
            g.scale.scale = scale;
            m_Shape->setGeometry(g);
            Rigidbody::ShapesEdited();
        }
    }
    // The shape holds the new mesh now; the private copy it replaced goes.
    if (m_PrivateMesh != nullptr)
        m_PrivateMesh->release();
    // GetKitMesh has just updated the flag: going from a skewed to a plain scale leaves null here,
    // and the shared mesh stays with the Mesh.
    m_PrivateMesh = m_UsesSharedMesh ? nullptr : kitMesh;
}

void MeshCollider::Cleanup()
{
    m_MeshUser.Unlink();
    m_PendingMessage.RemoveFromList();
    // The shape goes before the private mesh it refers to.
    Collider::Cleanup();
    if (m_PrivateMesh != nullptr)
        m_PrivateMesh->release();
    m_PrivateMesh = nullptr;
    m_MeshDirty = false;
}

// The retry includes a concave collider refused for its body, whose message is withdrawn and
// queued afresh if it is refused again.
void MeshCollider::TransformChanged(uint32_t changeMask)
{
    if (m_Shape == nullptr)
    {
        // A collider whose build failed retries on every transform change.
        if (IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    Collider::TransformChanged(changeMask);
}

void MeshCollider::OnDidModifyMesh(MessageData&)
{
    // The existing shape stays as it is; assigning the same mesh again while active then rebuilds
    // it.
    m_MeshDirty = true;
}

void MeshCollider::OnDidModifyMeshDelete(MessageData&)
{
    // Drops the shape, the user link and any private copy without building anew.
    Cleanup();
}

void RegisterMeshColliderMessages()
{
    RegisterMessageCallback(MeshCollider::kClassID, kOnDidModifyMesh,
                            &MemberMessageHandler<MeshCollider, &MeshCollider::OnDidModifyMesh>, 0);
    RegisterMessageCallback(MeshCollider::kClassID, kOnDidModifyMeshDelete,
                            &MemberMessageHandler<MeshCollider, &MeshCollider::OnDidModifyMeshDelete>, Mesh::kClassID);
}
