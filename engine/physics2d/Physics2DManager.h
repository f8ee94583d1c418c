#pragma once
// The 2D physics world of the process and its manager.
//
// Physics2DWorld holds one Box2D world with its static ground body, the contact listener and the
// contact filter. Physics2DManager (behind IPhysics2D) keeps the registered rigid bodies in 64 lists by
// hierarchy depth, the registered joints, the interpolated bodies and the ignored collider pairs; once
// per fixed step it advances the world, writes the poses back parents first, tests joints for breaking
// and has the listener send the collision and trigger messages.
//
// Stock Box2D pairs fixtures only when one body is dynamic. Trigger pairs of kinematic and static
// bodies are found by the world after each step (SensorPairs2D) and reach the listener as begin and
// end events, so scripts see them exactly as the pairs Box2D finds itself.
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <sparsehash/dense_hash_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;
struct b2Manifold;
class Rigidbody2D;
class Collider2D;
class Joint2D;
class GameObject;
struct Ray;
typedef struct ScriptingObject* ScriptingObjectPtr;

// One hit of a 2D query (the script-side record has the same layout with the collider as a script
// reference).
struct RaycastHit2D
{
    Vector2f centroid = Vector2f(0, 0); // where the cast shape's origin is at the hit
    Vector2f point = Vector2f(0, 0);
    Vector2f normal = Vector2f(0, 0); // away from the hit collider
    float distance = 0;
    float fraction = 0;
    Collider2D* collider = nullptr;
};

// A particle's move, swept as a circle by BatchCircleCast.
struct ParticleSegment2D
{
    int32_t index = 0;
    Vector3f start = Vector3f(0, 0, 0);
    Vector3f end = Vector3f(0, 0, 0);
    float radius = 0;
};

struct ParticleContact2D
{
    int32_t index = 0;
    Vector3f position = Vector3f(0, 0, 0); // pushed out along the normal by Box2D's polygon skin
    Vector3f normal = Vector3f(0, 0, 0);
    int32_t colliderID = 0;
    int32_t bodyID = 0; // the attached Rigidbody2D, or the collider itself without one
};

struct ParticleRecord2D
{
    int32_t index = 0;
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float radius = 0;
    uint8_t collided = 0;
};

// A node of an intrusive doubly linked list; the list owns a sentinel node.
template <class T> struct ListNode2D
{
    ListNode2D* prev = nullptr;
    ListNode2D* next = nullptr;
    T* owner = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

template <class T> class List2D
{
public:
    List2D() { m_Root.prev = m_Root.next = &m_Root; }
    List2D(const List2D&) = delete;
    List2D& operator=(const List2D&) = delete;
    ~List2D() { Clear(); }
    bool Empty() const { return m_Root.next == &m_Root; }
    void PushBack(ListNode2D<T>& node)
    {
        Remove(node);
        node.prev = m_Root.prev;
        node.next = &m_Root;
        m_Root.prev->next = &node;
        m_Root.prev = &node;
    }
    static void Remove(ListNode2D<T>& node)
    {
        if (!node.IsLinked())
            return;
        node.prev->next = node.next;
        node.next->prev = node.prev;
        node.prev = node.next = nullptr;
    }
    void Clear()
    {
        while (!Empty())
            Remove(*m_Root.next);
    }
    ListNode2D<T>* Begin() { return m_Root.next; }
    ListNode2D<T>* End() { return &m_Root; }

private:
    ListNode2D<T> m_Root;
};

struct Pose2D
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
};

// A pair of colliders, the one with the lower instance ID first.
struct ColliderPair2D
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
    bool operator==(const ColliderPair2D& o) const { return first == o.first && second == o.second; }
};
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b);
// The pair hash over the two instance IDs.
uint32_t HashColliderPair2D(int32_t firstID, int32_t secondID);
struct ColliderPairHasher2D
{
    size_t operator()(const ColliderPair2D& pair) const;
};

// One record per pair of colliders that touch (states 0 dropped, 1 entered, 2 exited, 3 entered and
// exited in one step, 4 staying, 5 suspended).
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchCount = 0;
    Vector2f normal = Vector2f(0, 0);
    Vector2f points[2] = {Vector2f(0, 0), Vector2f(0, 0)};
    float separations[2] = {0, 0};
    Vector2f relativeVelocity = Vector2f(0, 0);
    int32_t state = 0;
    bool flipped = false;
    bool isTrigger = false;
    bool enterSent = false;
    bool enabled = true;
};

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The same events for a fixture pair the world found itself (trigger pairs without a dynamic body).
    void BeginFixturePair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled);
    void EndFixturePair(b2Fixture* fixtureA, b2Fixture* fixtureB);

    void DispatchCallbacks();
    void SetColliderState(Collider2D* collider, int32_t state);
    void ForgetCollider(Collider2D* collider);
    void ForgetRigidbody(Rigidbody2D* rigidbody);
    void ClearTables();

    const ContactRecord2D* FindRecord(Collider2D* a, Collider2D* b) const;
    // A new script Collision2D from the receiving side the record's flipped flag names (the A side when
    // set): the other side's body and collider, the contact points, and the normal and relative velocity
    // turned toward the receiver. Null when the script class is missing.
    static ScriptingObjectPtr MakeCollision2D(const ContactRecord2D& record);
    size_t GetRecordCount() const { return m_ContactTable.size(); }

private:
    typedef google::dense_hash_map<ColliderPair2D, ContactRecord2D, ColliderPairHasher2D> ContactTable2D;
    ContactTable2D m_ContactTable;
    std::vector<ContactRecord2D> m_PendingCallbacks;
};

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    // The decision without the wake rule (also used for the trigger pairs the world finds itself).
    static bool PairAccepted(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

// Trigger pairs without a dynamic body: after each step every sensor fixture on a kinematic or static
// body is tested against the fixtures around it; the result is compared with the previous step.
class SensorPairs2D
{
public:
    void Update(b2World& world, CollisionListener2D& listener);
    // Ends every pair of the fixture (before it is destroyed).
    void ForgetFixture(b2Fixture* fixture, CollisionListener2D& listener);
    void Clear()
    {
        m_Pairs.clear();
        m_Lookup.clear();
    }
    size_t GetPairCount() const { return m_Pairs.size(); }

private:
    struct Pair
    {
        b2Fixture* a;
        b2Fixture* b;
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    struct PairHash
    {
        size_t operator()(const Pair& p) const;
    };
    std::vector<Pair> m_Pairs; // in the order they were found
    std::unordered_set<Pair, PairHash> m_Lookup;
    std::vector<Pair> m_Scratch;
    std::unordered_set<Pair, PairHash> m_ScratchLookup;
};

// The 2D physics module interface.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    virtual void Step() = 0;
    virtual void InterpolateBodies() = 0;
    // The script-side record of a collision message's argument.
    virtual ScriptingObjectPtr ConvertContactToScript(ContactRecord2D* record) = 0;
    // The camera's 2D ray test: the collider whose depth the ray reaches first.
    virtual bool RaycastNearest(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    // The attached Rigidbody2D's game object, else the collider's; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // Particles against the 2D world: one circle cast per segment, at most one contact per segment and
    // at most limit contacts in all; contacts is resized to the number written.
    virtual int32_t BatchCircleCast(const std::vector<ParticleSegment2D>& segments,
                                    std::vector<ParticleContact2D>& contacts, int32_t layerMask,
                                    int32_t limit) = 0;
    // The first Collider2D of each loaded object's game object, appended to colliders.
    virtual int32_t CollectColliders(const int32_t* instanceIDs, int32_t count,
                                     std::vector<Collider2D*>& colliders) = 0;
    // Marks each particle that starts inside or crosses one of the colliders (no filtering).
    virtual void TestParticlesAgainstColliders(std::vector<ParticleRecord2D>& particles,
                                               const std::vector<Collider2D*>& colliders) = 0;
};

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void Step() override;
    void InterpolateBodies() override;
    ScriptingObjectPtr ConvertContactToScript(ContactRecord2D* record) override;
    bool RaycastNearest(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    int32_t BatchCircleCast(const std::vector<ParticleSegment2D>& segments, std::vector<ParticleContact2D>& contacts,
                            int32_t layerMask, int32_t limit) override;
    int32_t CollectColliders(const int32_t* instanceIDs, int32_t count, std::vector<Collider2D*>& colliders) override;
    void TestParticlesAgainstColliders(std::vector<ParticleRecord2D>& particles,
                                       const std::vector<Collider2D*>& colliders) override;

    // The queries of the 2D world. Each answers the hits written into hits (cleared first), nearest
    // first, at most limit of them; an infinite distance is cast as 100000 units with fractions scaled
    // to distances.
    int32_t Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                    float minDepth, float maxDepth, bool forceStartCheck, std::vector<RaycastHit2D>& hits,
                    int32_t limit);
    int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, float radius, float distance,
                       int32_t layerMask, float minDepth, float maxDepth, std::vector<RaycastHit2D>& hits,
                       int32_t limit);
    // The colliders containing the point, by ascending depth.
    int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                         std::vector<Collider2D*>& colliders);
    // A 3D ray against the colliders, each in the plane z = its depth, in the order the ray meets them.
    int32_t GetRayIntersectionAll(const Ray& ray, float distance, int32_t layerMask,
                                  std::vector<RaycastHit2D>& hits);
    int32_t GetRayIntersection(const Ray& ray, int32_t layerMask, std::vector<RaycastHit2D>& hits, int32_t limit,
                               float distance);

    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    void AddJoint(Joint2D& joint);
    void RemoveJoint(Joint2D& joint);
    void SetColliderTransformMessages(bool enabled);
    bool GetColliderMessagesEnabled() const { return m_ColliderMessagesEnabled; }

    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool IsCollisionIgnored(Collider2D* a, Collider2D* b) const;
    void RemoveIgnoredPairs(Collider2D* collider);
    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }

    // The depth list a body sits in (-1 when in none); for tests.
    int32_t FindDepthList(const Rigidbody2D& body);
    size_t GetInterpolationListSize();

private:
    typedef google::dense_hash_map<ColliderPair2D, char, ColliderPairHasher2D> IgnoredPairs2D;
    IgnoredPairs2D m_IgnoredPairs;
    List2D<Rigidbody2D> m_DepthLists[kDepthListCount];
    List2D<Joint2D> m_Joints;
    List2D<Rigidbody2D> m_InterpolationList;
    std::vector<int32_t> m_ColliderClassIDs;
    bool m_ColliderMessagesEnabled = true;
    bool m_InterpolationListDirty = true;
};

class Physics2DWorld
{
public:
    static void Create();
    static void Destroy();

    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    // After an unload of unused assets: a world that holds at most one body, no joint and a bare ground
    // body is made again with the settings' gravity.
    void ResetIfEmpty();

    b2World* GetB2World() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }
    IPhysics2D* GetManager() const { return m_Manager; }
    CollisionListener2D& GetListener() { return m_Listener; }
    SensorPairs2D& GetSensorPairs() { return m_SensorPairs; }

    void SetColliderContactsState(Collider2D* collider, int32_t state)
    {
        m_Listener.SetColliderState(collider, state);
    }
    void RemoveColliderContacts(Collider2D* collider) { m_Listener.ForgetCollider(collider); }
    void RemoveRigidbodyContacts(Rigidbody2D* rigidbody) { m_Listener.ForgetRigidbody(rigidbody); }
    // Refiltered fixtures: their pairs are looked for again before the next step, so a pair allowed
    // again touches in that step (Box2D alone would find it one step later).
    void RequestNewContacts() { m_NewContactsRequested = true; }
    bool TakeNewContactsRequest()
    {
        const bool requested = m_NewContactsRequested;
        m_NewContactsRequested = false;
        return requested;
    }
    // A fixture is going: its trigger pairs found by the world end now.
    void ForgetFixture(b2Fixture* fixture) { m_SensorPairs.ForgetFixture(fixture, m_Listener); }

private:
    IPhysics2D* m_Manager = nullptr;
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    CollisionListener2D m_Listener;
    ContactFilter2D m_Filter;
    SensorPairs2D m_SensorPairs;
    bool m_NewContactsRequested = false;
};

// The world holder, or null before the settings class initialises and after its clean-up.
Physics2DWorld* GetPhysics2DWorld();
// The manager behind the published IPhysics2D, or null.
Physics2DManager* GetPhysics2DManager();

// Module life cycle: the registrar adds the manager's creation to the engine's start-up callbacks and
// its destruction to the clean-up callbacks.
void RegisterPhysics2DModule();
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
// The player-loop slots of the 2D step (inside the fixed-step loop) and the 2D post-step.
constexpr int32_t kPhysics2DStepSlot = 15;
constexpr int32_t kPhysics2DInterpolateSlot = 18;
