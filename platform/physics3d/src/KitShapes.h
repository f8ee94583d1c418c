// The kit's shape: its geometry as a Bullet shape, its flags, filter data and local pose on its actor.
#pragma once

#include "platform/physics3d/src/KitMeshes.h"

namespace physx::kit
{
// Owns its Bullet shape, which the destructor deletes, and one counted reference on the mesh its
// geometry names. The actor and the material are plain pointers that are neither counted nor freed
// here.
class ShapeImpl final : public PxShape
{
public:
    // The shape passed in must not be null, since the body uses it at once. Neither m_Geometry nor
    // m_Mesh is filled here: the geometry has to be stored first and HoldMesh called after it,
    // because HoldMesh reads the mesh out of m_Geometry.
    ShapeImpl(ActorImpl* actor, btCollisionShape* shape, PxGeometryType::Enum type, MaterialImpl* material,
              const PxTransform& localPose)
        : m_Actor(actor), m_Shape(shape), m_Type(type), m_Material(material), m_LocalPose(localPose),
          m_Creation(++s_CreationCounter)
    {
        // Leads from a bare Bullet shape back to this object; a Bullet shape that replaces this
        // one needs the same pointer.
        m_Shape->setUserPointer(this);
        s_LiveObjects++;
    }
    ~ShapeImpl() override
    {
        // The Bullet shape goes before the mesh reference: scaled triangle meshes and height
        // fields point into data the mesh object holds, and the release may free that data.
        delete m_Shape;
        if (m_Mesh != nullptr)
            m_Mesh->release();
        s_LiveObjects--;
    }
    // Takes a reference of the geometry's mesh and drops the one held before.
    void HoldMesh()
    {
        PxBase* mesh = MeshOf(m_Geometry.any());
        // Acquire before release. When old and new mesh are the same and this shape has the last
        // reference, the count goes 1, 2, 1; the other order would reach 0 and free a mesh still
        // in use. For a geometry without a mesh both steps work on null and do nothing.
        AcquireMesh(mesh);
        if (m_Mesh != nullptr)
            m_Mesh->release();
        m_Mesh = mesh;
    }
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const override
    {
        // The type is checked before the holder is read as a convex mesh; on a mismatch the
        // caller's output stays untouched. The other typed getters follow the same rule.
        if (m_Type != PxGeometryType::eCONVEXMESH)
            return false;
        out = m_Geometry.convexMesh();
        return true;
    }
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eTRIANGLEMESH)
            return false;
        out = m_Geometry.triangleMesh();
        return true;
    }
    bool getHeightFieldGeometry(PxHeightFieldGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eHEIGHTFIELD)
            return false;
        out = m_Geometry.heightField();
        return true;
    }
    // Kept apart from m_Geometry so that HoldMesh can still release the old mesh after the
    // geometry has been overwritten. Null for boxes, spheres and capsules.
    PxBase* m_Mesh = nullptr;
    PxGeometryType::Enum getGeometryType() const override { return m_Type; }
    bool getBoxGeometry(PxBoxGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eBOX)
            return false;
        out = m_Geometry.box();
        return true;
    }
    bool getSphereGeometry(PxSphereGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eSPHERE)
            return false;
        out = m_Geometry.sphere();
        return true;
    }
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override
    {
        if (m_Type != PxGeometryType::eCAPSULE)
            return false;
        out = m_Geometry.capsule();
        return true;
    }
    PxGeometryHolder getGeometry() const override { return m_Geometry; }
    void setGeometry(const PxGeometry& geometry) override;
    void setRestOffset(PxReal offset) override
    {
        // Negative offsets are accepted here, unlike in setContactOffset; only NaN and infinities
        // are refused, and the old value then stays.
        if (!std::isfinite(offset))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setRestOffset: invalid float");
            return;
        }
        m_RestOffset = offset;
    }
    PxReal getRestOffset() const override { return m_RestOffset; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override;
    PxU32 getFlags() const override { return m_Flags; }
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setContactOffset(PxReal offset) override
    {
        // Zero is refused along with negative values, so the stored offset is always positive and
        // finite.
        if (!std::isfinite(offset) || offset <= 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setContactOffset: invalid float");
            return;
        }
        m_ContactOffset = offset;
    }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void setMaterials(PxMaterial* const* materials, PxU32 count) override
    {
        if (materials == nullptr || count == 0 || materials[0] == nullptr)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxShape::setMaterials: null material");
            return;
        }
        // Only the first entry is kept, whatever the count; one material serves the whole shape.
        m_Material = static_cast<MaterialImpl*>(materials[0]);
    }
    PxMaterial* getMaterial() const override { return m_Material; }
    PxRigidActor* getActor() const override;
    void release() override;

    bool IsTrigger() const { return (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    bool IsSimulating() const
    {
        // True for triggers as well, so code that wants solid shapes only has to test IsTrigger
        // too.
        return (m_Flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
    }
    bool IsQueryShape() const { return (m_Flags & PxShapeFlag::eSCENE_QUERY_SHAPE) != 0; }

    ActorImpl* m_Actor;
    btCollisionShape* m_Shape;
    PxGeometryType::Enum m_Type;
    MaterialImpl* m_Material;
    PxTransform m_LocalPose;
    PxFilterData m_SimFilter, m_QueryFilter;
    PxU32 m_Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0;
    PxGeometryHolder m_Geometry;
    // Taken from a counter that only goes up, so a filter cache key built from it cannot be
    // confused with a later shape allocated at the same address.
    uint64_t m_Creation;
    // Whether a pair of this shape may be in its scene's filter cache: forgetting a shape that never
    // went through the filter skips the walk over the whole cache.
    bool m_FilterCached = false;
    // Compared with the scene's stamp of the same name, so that one overlap query reports the
    // shape once.
    uint64_t m_QueryStamp = 0;
    // A trigger shape's own object and its one-child compound.
    btCollisionObject* m_TriggerObject = nullptr;
    btCompoundShape* m_TriggerCompound = nullptr;
    ObjectLink m_TriggerLink{nullptr, nullptr};
};

btCollisionShape* MakeBulletShape(const PxGeometry& geometry);
} // namespace physx::kit
