#pragma once
// The 3D colliders: the abstract Collider (class 56) that owns one kit shape and places it on the
// actor of the nearest active Rigidbody at or above its game object (or on a static actor of its own),
// and the box (65), sphere (135) and capsule (136) colliders with their geometry from the fields and
// the lossy scale.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/Component.h"
#include "engine/objects/PPtr.h"
#include "engine/physics/PhysicsManager.h"

class Matrix3x3f;
class Rigidbody;
class Transform;
struct MessageData;

// World bounds as centre and extents.
struct ColliderBounds
{
    Vector3f center{0, 0, 0};
    Vector3f extents{0, 0, 0};
};

class Collider : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Collider, Torvo::Component, 56)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // Change-mask bit of a collider property (set by the collider's own setters).
    static constexpr uint32_t kPropertyChanged = 0x80000000u;

    Collider(MemoryLabel label, CreationRegistration mode);
    // Leaves the ignore list of every collider it ignores, so none keeps its address.
    ~Collider() override;

    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    void Deactivate(int32_t deactivationMode) override;
    void WantedMessageFlagsChanged(uint32_t mask) override { SupportedMessagesDidChange(mask); }
    void SupportedMessagesDidChange(uint32_t mask);

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual ColliderBounds GetBounds() const;
    // Builds the geometry and hands it to CreateShape (cleaning up an existing shape first).
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const;
    virtual void TransformChanged(uint32_t changeMask);
    virtual void UpdateStaticActorPose();

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    Rigidbody* GetRigidbody() const;
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    void ReCreate();
    void CreateIfNeeded();
    void UpdateRigidbodyMass();
    bool CalculateShapeLocalMatrix(const Transform& bodyTransform, Matrix4x4f& out) const;
    float GetContactOffset() const { return m_ContactOffset; }

    physx::PxShape* GetShape() const { return m_Shape; }
    // The creation number of the current shape (numbers grow with every shape made).
    uint64_t GetShapeNumber() const { return m_ShapeNumber; }
    // Nothing for this collider itself; otherwise inserts or erases other.
    void SetIgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoring(const Collider* other) const;
    const std::vector<Collider*>& GetIgnoreList() const { return m_IgnoreList; }

    // Message handlers.
    void OnTransformChangedMessage(MessageData& data);
    void LayerChanged(MessageData& data);
    void ForceRecreate(MessageData& data);

    // The contact-report flags of word 0 for a supported-message mask.
    static uint32_t ReportFlags(uint32_t mask);

protected:
    void CreateShape(const physx::PxGeometry& geometry, const Rigidbody* ignore);
    void SetupShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int32_t mode,
                    bool disableCollisions);
    // The pose matrix of the Transform's point local, world space, without scale.
    static void PoseMatrix(const Transform& transform, const Vector3f& local, const Quaternionf& axis,
                           Matrix4x4f& out);
    void SetStaticActorPose(const Matrix4x4f& world);
    void SetShapeLocalPose(const Matrix4x4f& local);
    physx::PxMaterial* ChooseKitMaterial() const;
    uint32_t ShapeFlags(const physx::PxRigidActor& actor) const;
    void WriteFilterData(int32_t mode, bool disableCollisions, bool dynamic);

    PPtr<PhysicMaterial> m_Material;
    physx::PxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    std::vector<Collider*> m_IgnoreList;
    float m_ContactOffset = 0;
    uint64_t m_ShapeNumber = 0;
};

class BoxCollider : public Collider
{
    TORVO_DECLARE_CLASS(BoxCollider, Collider, 65)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
    ~BoxCollider() override;
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    // A new component fits the game object's renderer (FitToRendererBounds).
    void ApplyDefaults() override { FitToRendererBounds(); }
    void FitToRendererBounds();
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(uint32_t changeMask) override;
    void UpdateStaticActorPose() override;

    void SetSize(const Vector3f& size);
    Vector3f GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    Vector3f GetCenter() const { return m_Center; }
    Vector3f ComputeHalfExtents();

    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};

private:
    QueuedPhysicsMessage m_NegativeScaleMessage;
    QueuedPhysicsMessage m_StaticBatchMessage;
};

class SphereCollider : public Collider
{
    TORVO_DECLARE_CLASS(SphereCollider, Collider, 135)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SphereCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
    ~SphereCollider() override {}
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void ApplyDefaults() override { FitToRendererBounds(); }
    void FitToRendererBounds();
    ColliderBounds GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(uint32_t changeMask) override;
    void UpdateStaticActorPose() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    Vector3f GetCenter() const { return m_Center; }
    float ComputeRadius() const;

    float m_Radius = 0.5f;
    Vector3f m_Center{0, 0, 0};
};

class CapsuleCollider : public Collider
{
    TORVO_DECLARE_CLASS(CapsuleCollider, Collider, 136)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    CapsuleCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
    ~CapsuleCollider() override {}
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void ApplyDefaults() override { FitToRendererBounds(); }
    void FitToRendererBounds();
    ColliderBounds GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(uint32_t changeMask) override;
    void UpdateStaticActorPose() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    // Stores any value; every computation treats a value outside 0..2 as 0 (X).
    void SetDirection(int32_t direction);
    int32_t GetDirection() const { return m_Direction; }
    void SetCenter(const Vector3f& center);
    Vector3f GetCenter() const { return m_Center; }
    // (radius, cylinder length)
    void ComputeDimensions(float& radius, float& cylinderLength) const;
    Quaternionf GetAxisRotation() const;
    int32_t GetEffectiveDirection() const { return m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0; }

    float m_Radius = 0.5f;
    float m_Height = 1;
    int32_t m_Direction = 1;
    Vector3f m_Center{0, 0, 0};
};

// The mesh collider: the convex hull of a mesh's vertices (convex mode) or its triangles (concave
// mode). It uses the mesh's shared cooked mesh with a mesh scale under a plain axis-aligned scale,
// and cooks a private copy with the scale baked in otherwise (skewed or mirrored chains).
class MeshCollider : public Collider
{
    TORVO_DECLARE_CLASS(MeshCollider, Collider, 64)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(MemoryLabel label, CreationRegistration mode);
    ~MeshCollider() override;
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t changeMask) override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    bool UsesSharedMesh() const { return m_UsesSharedMesh; }
    // A skewed or mirrored scale that a mesh scale cannot express.
    static bool NeedsBakedScale(uint32_t kind, const Matrix3x3f& scale);

    // Message handlers.
    void OnDidModifyMesh(MessageData& data);
    void OnDidModifyMeshDelete(MessageData& data);

    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;

private:
    // The kit mesh for the current transform and its mesh scale, or null.
    physx::PxBase* GetKitMesh(physx::PxVec3& scale);
    void CreateShapeFromMesh(physx::PxBase* kitMesh, const Rigidbody* ignore, const physx::PxVec3& scale);
    bool IsActiveAndEnabled() const;

    bool m_UsesSharedMesh = false;
    int32_t m_BuiltMeshId = 0;
    physx::PxBase* m_PrivateMesh = nullptr; // our reference of a private copy
    MeshUserNode m_MeshUser;
    QueuedPhysicsMessage m_PendingMessage;
    bool m_MeshDirty = true;
};

// Registers the collider classes with their message handlers.
void RegisterColliderClassCallbacks();
