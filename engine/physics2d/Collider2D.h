#pragma once
// The 2D colliders: the base Collider2D (class 53) that owns the Box2D fixtures and keeps them on the
// body of the nearest Rigidbody2D (or the world's ground body), and the box (61) and circle (58)
// colliders. Every polygon passes ValidatePolygonShape before it reaches b2PolygonShape::Set, so Box2D's
// own checks never fire on degenerate input.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/PPtr.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;
struct MessageData;

class Collider2D : public Behaviour
{
    TORVO_DECLARE_CLASS(Collider2D, Behaviour, 53)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Collider2D(MemoryLabel label, CreationRegistration mode);
    ~Collider2D() override;

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the shapes and hands them to CreateFixtures.
    virtual void Create(const Rigidbody2D* ignoreBody) = 0;

    void Recreate(bool suspendContacts, const Rigidbody2D* ignoreBody);
    void DestroyFixtures(bool suspendContacts);
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    b2Body* GetAttachedBody() const;
    void RefilterContacts();
    bool OverlapPoint(const Vector2f& point) const;
    void SetIsTrigger(bool trigger);
    void SetOffset(const Vector2f& offset);
    void SetDensity(float density);
    b2Body* CalculateShapeTransform(const Rigidbody2D* ignoreBody, Matrix4x4f& shapeTransform) const;
    void CreateFixtures(const Matrix4x4f& shapeTransform, b2FixtureDef& definition, b2Body* body,
                        const std::vector<const b2Shape*>* shapes);
    void GetFrictionAndBounciness(float& friction, float& bounciness) const;
    void TransformChanged(MessageData& data);
    void LayersChanged(MessageData& data);

    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The density the fixtures stand for (Box2D gets 0; the rigid body's mass rule reads this).
    float GetFixtureDensity() const { return m_FixtureDensity; }

    float m_Density = 1.0f;
    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    Vector2f m_Offset = Vector2f(0, 0);

protected:
    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_ShapeTransform;
    Vector3f m_BodyScale = Vector3f(0, 0, 0);
    float m_FixtureDensity = 1.0f;
};

class BoxCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(BoxCollider2D, Collider2D, 61)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
    ~BoxCollider2D() override {}

    void CheckConsistency() override;
    void Reset() override;
    void Create(const Rigidbody2D* ignoreBody) override;
    // A new box fits the game object's renderer (FitToRendererBounds).
    void ApplyDefaults() override { FitToRendererBounds(); }
    void FitToRendererBounds();
    void SetSize(const Vector2f& size);
    // The handler of "OnSetPolygon2D": the box around every point of every path.
    void SetPolygonPaths(const std::vector<std::vector<Vector2f>>& paths);

    Vector2f m_Size = Vector2f(1, 1);
};

class CircleCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(CircleCollider2D, Collider2D, 58)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    CircleCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
    ~CircleCollider2D() override {}

    void CheckConsistency() override;
    void Reset() override;
    void Create(const Rigidbody2D* ignoreBody) override;
    // A new circle fits the game object's renderer (FitToRendererBounds).
    void ApplyDefaults() override { FitToRendererBounds(); }
    void FitToRendererBounds();
    void SetRadius(float radius);

    float m_Radius = 0.5f;
};

// True only when Box2D can build a convex polygon of positive area from the points (3 to 8 of them).
bool ValidatePolygonShape(const Vector2f* points, int32_t count);

void RegisterCollider2DClassCallbacks();
