// Shapes: the Bullet shape of each geometry, a shape's geometry, flags, filter data and local pose
// changes on its actor, and the geometry holder.
#include "platform/physics3d/src/KitShapes.h"
#include "platform/physics3d/src/KitScene.h"

namespace physx
{
namespace kit
{
// Builds a Bullet collision shape from a geometry and keeps a live shape's flags, pose and
// geometry in step with its actor and its trigger object. A null result from the builder means a
// refused geometry, and setGeometry then leaves the shape as it was. A trigger shape owns a
// separate collision object, whose one-child compound points at the same Bullet shape the
// ShapeImpl holds, so a swap has to reach both. Edits to geometry, flags or local pose raise the
// actor's shape version. The holder at the end stores one geometry by type and hands it back by
// that type.
btCollisionShape* MakeBulletShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        // Zero extents pass, so a flat box is legal; the finite test also catches NaN, which the
        // comparisons would let through.
        if (!he.isFinite() || he.x < 0 || he.y < 0 || he.z < 0)
            return nullptr;
        btBoxShape* box = new btBoxShape(btVector3(he.x, he.y, he.z));
        // The margin lies inside the box; a box thinner than it keeps a margin of its own size.
        const float smallest = std::min(he.x, std::min(he.y, he.z));
        // With a margin of 0.04, half extents (1, 0.01, 1) bring it down to 0.01, and a zero
        // extent gives 1e-6 rather than a zero margin.
        if (smallest < box->getMargin())
            box->setMargin(std::max(smallest, 1e-6f));
        return box;
    }
    case PxGeometryType::eSPHERE:
    {
        PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
        if (!std::isfinite(r) || r < 0)
            return nullptr;
        return new btSphereShape(r);
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
        if (!std::isfinite(c.radius) || !std::isfinite(c.halfHeight) || c.radius < 0 || c.halfHeight < 0)
            return nullptr;
        // Bullet takes the full distance between the cap centres: radius 0.5 and half height 1
        // give height 2 and an overall length of 3 along x.
        return new btCapsuleShapeX(c.radius, 2 * c.halfHeight);
    }
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
        return MakeMeshShape(geometry);
    case PxGeometryType::eHEIGHTFIELD:
        return MakeHeightFieldShape(static_cast<const PxHeightFieldGeometry&>(geometry));
    default:
        return nullptr;
    }
}

void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Type)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type of a shape cannot change");
        return;
    }
    // The replacement is built before any member changes, so a refusal needs no rollback.
    btCollisionShape* made = MakeBulletShape(geometry);
    if (made == nullptr)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setGeometry: invalid geometry");
        return;
    }
    btCollisionShape* old = m_Shape;
    made->setUserPointer(this);
    m_Shape = made;
    m_Geometry.storeAny(geometry);
    ++m_Actor->m_ShapeVersion;
    HoldMesh();
    SceneImpl* scene = m_Actor->m_Scene;
    if (m_TriggerCompound != nullptr)
    {
        // The compound keeps a plain pointer to its child and does not own it, so removal frees
        // nothing.
        m_TriggerCompound->removeChildShapeByIndex(0);
        m_TriggerCompound->addChildShape(btTransform::getIdentity(), m_Shape);
        // Adding a child only widens the compound's bounds; without this a smaller geometry would
        // keep the larger box.
        m_TriggerCompound->recalculateLocalAabb();
        if (scene != nullptr && m_TriggerObject->getBroadphaseHandle() != nullptr)
        {
            // Cached pair algorithms may still refer to the old child, so they are dropped before
            // the bounds are refreshed for the new size.
            scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_TriggerObject->getBroadphaseHandle(), scene->m_World->getDispatcher());
            scene->m_World->updateSingleAabb(m_TriggerObject);
        }
    }
    m_Actor->DropShapeObject(old);
    if (m_Actor->m_Dynamic && (m_Actor->m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) != 0)
        m_Actor->UpdateCcd();
    // Deleted last, once the trigger compound and the actor have let go of it.
    delete old;
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data)
{
    m_SimFilter = data;
}

void ShapeImpl::setFlag(PxShapeFlag::Enum flag, bool value)
{
    PxU32 flags = value ? (m_Flags | flag) : (m_Flags & ~PxU32(flag));
    // Checked on a local copy, so a refused change leaves the flags alone. Turning a simulation
    // shape into a trigger takes two calls, clearing the simulation flag first.
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxShape::setFlag: shapes cannot simultaneously be trigger shapes and simulation shapes.");
        return;
    }
    bool wasTrigger = IsTrigger();
    m_Flags = flags;
    ++m_Actor->m_ShapeVersion;
    SceneImpl* scene = m_Actor->m_Scene;
    // Other flags stop at the stored value and the version; these two decide which Bullet objects
    // stand for the shape.
    if (IsTrigger() != wasTrigger || flag == PxShapeFlag::eSIMULATION_SHAPE)
    {
        if (scene != nullptr)
            scene->ForgetShape(this);
        if (m_TriggerObject != nullptr)
        {
            // The world holds a raw pointer, so the object leaves it before being deleted.
            if (scene != nullptr)
                scene->m_World->removeCollisionObject(m_TriggerObject);
            delete m_TriggerObject;
            delete m_TriggerCompound;
            m_TriggerObject = nullptr;
            m_TriggerCompound = nullptr;
        }
        if (IsTrigger())
        {
            m_TriggerCompound = new btCompoundShape(false, 1);
            m_TriggerCompound->addChildShape(btTransform::getIdentity(), m_Shape);
            m_TriggerObject = new btCollisionObject();
            m_TriggerObject->setCollisionShape(m_TriggerCompound);
            // Overlaps are still detected, but nothing is pushed by the trigger.
            m_TriggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                               btCollisionObject::CF_KINEMATIC_OBJECT);
            m_TriggerObject->setActivationState(DISABLE_DEACTIVATION);
            // Bullet stores only the address, so the link is a member that lives as long as the
            // shape.
            m_TriggerLink = {m_Actor, this};
            m_TriggerObject->setUserPointer(&m_TriggerLink);
            // Posed before it enters the scene, so it does not start at the identity transform.
            m_Actor->PoseTriggers();
            if (scene != nullptr)
                scene->AddObject(m_TriggerObject, false);
        }
        m_Actor->MarkCompoundDirty();
    }
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    if (!pose.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxShape::setLocalPose: invalid pose");
        return;
    }
    m_LocalPose = pose;
    ++m_Actor->m_ShapeVersion;
    // The compound is only marked for a later rebuild, while the trigger objects move at once.
    m_Actor->MarkCompoundDirty();
    m_Actor->PoseTriggers();
}

PxRigidActor* ShapeImpl::getActor() const
{
    return m_Actor->m_Self;
}

void ShapeImpl::release()
{
    // Done while the shape is still intact; nothing here touches the shape after RemoveShape.
    if (m_TriggerObject != nullptr && m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->m_World->removeCollisionObject(m_TriggerObject);
    m_Actor->RemoveShape(this);
}
} // namespace kit

void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    mType = geometry.getType();
    switch (mType)
    {
    case PxGeometryType::eBOX:
        mBox = static_cast<const PxBoxGeometry&>(geometry);
        break;
    case PxGeometryType::eSPHERE:
        mSphere = static_cast<const PxSphereGeometry&>(geometry);
        break;
    case PxGeometryType::eCAPSULE:
        mCapsule = static_cast<const PxCapsuleGeometry&>(geometry);
        break;
    case PxGeometryType::eCONVEXMESH:
        mConvex = static_cast<const PxConvexMeshGeometry&>(geometry);
        break;
    case PxGeometryType::eTRIANGLEMESH:
        mTriangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
        break;
    case PxGeometryType::eHEIGHTFIELD:
        mHeightField = static_cast<const PxHeightFieldGeometry&>(geometry);
        break;
    default:
        // An unsupported type also discards the type held before, though the old geometry's member
        // is not cleared.
        mType = PxGeometryType::eINVALID;
        break;
    }
}

const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
    case PxGeometryType::eSPHERE:
        return mSphere;
    case PxGeometryType::eCAPSULE:
        return mCapsule;
    case PxGeometryType::eCONVEXMESH:
        return mConvex;
    case PxGeometryType::eTRIANGLEMESH:
        return mTriangles;
    case PxGeometryType::eHEIGHTFIELD:
        return mHeightField;
    // Serves boxes and the invalid type alike, so the reference alone does not show that a
    // geometry was stored.
    default:
        return mBox;
    }
}
} // namespace physx
