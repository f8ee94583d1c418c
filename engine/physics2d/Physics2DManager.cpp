/*
 * Runs 2D physics on top of Box2D. A world holder owns the b2World, its ground body, the contact
 * listener and the sensor pairs, and two player loop hooks drive the manager's fixed step and its
 * interpolation. A step advances the world, writes body poses to the transforms, breaks overloaded
 * joints and then sends the contact messages. Box2D callbacks only update a table keyed by
 * collider pair; the messages wait for DispatchCallbacks, when the world is no longer stepping.
 * The module must exist before the world is created, because the holder picks up its manager at
 * that point.
 */
#include "engine/physics2d/Physics2DManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
// The one world holder, set by Physics2DWorld::Create and cleared by Destroy. It is null outside
// that span, so its users test it first.
Physics2DWorld* s_World = nullptr;

constexpr int32_t kCollider2DClassID = 53;
constexpr int32_t kRigidbody2DClassID = 50;

// Player loop slots take plain functions, so the hook reaches the manager through s_World.
void Physics2DStepHook()
{
    if (s_World != nullptr && s_World->GetManager() != nullptr)
        s_World->GetManager()->Step();
}

void Physics2DInterpolateHook()
{
    if (s_World != nullptr && s_World->GetManager() != nullptr)
        s_World->GetManager()->InterpolateBodies();
}

// Deliberately empty: it fills the graphics initialisation entry when the module registers its
// callbacks.
void NoGraphicsStep2D() {}

// The fixture's user data holds the address of its collider. A fixture without one gives null, and
// the listener and filter then leave the pair alone.
Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer) : nullptr;
}

bool IsFinite2D(float v)
{
    return std::isfinite(v);
}

// Rotation about z by an angle in radians, built from the half angle: pi/2 gives z and w of about
// 0.7071 each.
Quaternionf ZRotation(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// A collider counts as live when it is enabled and its game object is active in the hierarchy;
// null is not live. EndFixturePair uses this to choose between an exit message and silence.
bool ColliderLive(Collider2D* collider)
{
    GameObject* go = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return collider != nullptr && collider->GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Pairs

ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b)
{
    // The lower instance ID goes first, so (a, b) and (b, a) make the same key: IDs 12 and -4 put
    // the collider with -4 in first. A null collider counts as ID 0.
    ColliderPair2D pair;
    const int32_t ia = a != nullptr ? a->GetInstanceID() : 0;
    const int32_t ib = b != nullptr ? b->GetInstanceID() : 0;
    if (ia <= ib)
    {
        pair.first = a;
        pair.second = b;
    }
    else
    {
        pair.first = b;
        pair.second = a;
    }
    return pair;
}

// Works on unsigned values, so overflow wraps in a defined way and negative IDs are fine. The
// result depends on the order of the arguments, so callers must pass them in key order.
uint32_t HashColliderPair2D(int32_t firstID, int32_t secondID)
{
    const uint32_t a = static_cast<uint32_t>(firstID);
    const uint32_t b = static_cast<uint32_t>(secondID);
    uint32_t h = (a + 0x7ED55D16u) + (a << 12);
    h = (h ^ b) ^ 0xC761C23Cu ^ (h >> 19);
    h = (h + 0x165667B1u) + (h << 5);
    h = (h + 0xD3A2646Cu) ^ (h << 9);
    return h;
}

size_t ColliderPairHasher2D::operator()(const ColliderPair2D& pair) const
{
    // The empty and deleted keys carry no collider: hash their pointer bits instead.
    const uintptr_t first = reinterpret_cast<uintptr_t>(pair.first);
    // These two keys must not be dereferenced, so they are caught before the instance IDs are
    // read.
    if (first == 0 || first == ~uintptr_t(0))
        return static_cast<size_t>(first);
    // Hashing reads both colliders, and a growing table hashes its entries again. A pair must
    // therefore leave the tables while its colliders still exist.
    return HashColliderPair2D(pair.first->GetInstanceID(), pair.second->GetInstanceID());
}

namespace
{
ColliderPair2D EmptyPairKey()
{
    return ColliderPair2D();
}
ColliderPair2D DeletedPairKey()
{
    ColliderPair2D p;
    // An address with all bits set belongs to no collider and differs from the empty key, as the
    // table requires of its two markers.
    p.first = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    p.second = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    return p;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Listener

CollisionListener2D::CollisionListener2D()
{
    // A dense hash table needs its empty key before the first insert or lookup and its deleted key
    // before the first erase.
    m_ContactTable.set_empty_key(EmptyPairKey());
    m_ContactTable.set_deleted_key(DeletedPairKey());
}

CollisionListener2D::~CollisionListener2D() = default;

// Drops records and queued callbacks without sending any exit message.
void CollisionListener2D::ClearTables()
{
    m_ContactTable.clear();
    m_PendingCallbacks.clear();
    // Clearing alone would keep the capacity, so the vector is also asked to give its memory back.
    m_PendingCallbacks.shrink_to_fit();
}

// The order of the two colliders does not matter. The result points into the table and may be
// invalid after the next insert, so it should be used at once and not stored.
const ContactRecord2D* CollisionListener2D::FindRecord(Collider2D* a, Collider2D* b) const
{
    auto it = m_ContactTable.find(MakeColliderPair2D(a, b));
    return it != m_ContactTable.end() ? &it->second : nullptr;
}

// Takes the pairs that Box2D itself tracks. SensorPairs2D::Update calls BeginFixturePair directly
// for trigger pairs that have no b2Contact.
void CollisionListener2D::BeginContact(b2Contact* contact)
{
    BeginFixturePair(contact->GetFixtureA(), contact->GetFixtureB(), contact->IsEnabled());
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    EndFixturePair(contact->GetFixtureA(), contact->GetFixtureB());
}

// Counts touching fixture pairs per collider pair, so colliders made of several fixtures still
// give a single Enter. The first touch creates the record and later ones only raise touchCount:
// after three touches, three ends are needed before the pair counts as parted.
void CollisionListener2D::BeginFixturePair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled)
{
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    const ColliderPair2D key = MakeColliderPair2D(colliderA, colliderB);
    auto it = m_ContactTable.find(key);
    int32_t newState = 1;
    bool keepEnterSent = false;
    if (it != m_ContactTable.end())
    {
        ContactRecord2D& record = it->second;
        if (record.state == 1 || record.state == 4)
        {
            record.touchCount += 1;
            record.enabled = enabled;
            return;
        }
        // A pair in state 5 that touches again goes on as state 4 with its enterSent value, so
        // scripts get Stay and not a second Enter.
        if (record.state == 5)
        {
            newState = 4;
            keepEnterSent = true;
        }
    }
    // A new pair and one found in state 0, 2 or 3 arrive here with newState 1 and are treated as
    // freshly begun.
    ContactRecord2D& record = m_ContactTable[key];
    // Must be read before the next line resets the record, which would lose the value.
    const bool enterSent = keepEnterSent ? record.enterSent : false;
    record = ContactRecord2D();
    // A and B follow the fixture order of this touch, not the order of the key. PreSolve compares
    // against colliderA for that reason.
    record.rigidbodyA = colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(false);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.touchCount = 1;
    // One sensor is enough to make the pair a trigger pair, which later selects the trigger
    // messages.
    record.isTrigger = fixtureA->IsSensor() || fixtureB->IsSensor();
    record.enabled = enabled;
    record.state = newState;
    record.enterSent = enterSent;
}

void CollisionListener2D::EndFixturePair(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // The pair may already have been dropped by ForgetCollider or ForgetRigidbody, and there is
    // then nothing to end.
    auto it = m_ContactTable.find(MakeColliderPair2D(colliderA, colliderB));
    if (it == m_ContactTable.end())
        return;
    ContactRecord2D& record = it->second;
    // Only the last fixture pair to part ends the contact; until then the record keeps its state.
    record.touchCount -= 1;
    if (record.touchCount > 0)
        return;
    // An exit is due only while both colliders are live. If one was disabled or its object
    // deactivated, the record goes to state 0 and is dropped silently.
    if (ColliderLive(colliderA) && ColliderLive(colliderB))
    {
        // State 3 marks a contact that ended before its Enter was sent, so DispatchCallbacks sends
        // both messages. A pair whose Enter has gone out takes state 2 and gets the Exit alone.
        if (record.state != 0 && record.state != 5)
            record.state = record.enterSent ? 2 : 3;
    }
    else
        record.state = 0;
}

// Refreshes the geometry of the record before Box2D solves the contact. With several touching
// fixture pairs each call overwrites the one before, so the record ends up with the values of the
// last.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    auto it = m_ContactTable.find(MakeColliderPair2D(colliderA, colliderB));
    if (it == m_ContactTable.end())
        return;
    ContactRecord2D& record = it->second;
    record.enabled = contact->IsEnabled();
    // Only contacts that are still going on take new points; a record marked as ended keeps what
    // it had.
    if (record.state != 1 && record.state != 4 && record.state != 5)
        return;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // The record keeps its own A and B: a contact whose fixtures come in the other order is turned round.
    const bool swapped = colliderA != record.colliderA;
    record.pointCount = contact->GetManifold()->pointCount;
    // Box2D's normal points from the contact's fixture A to its fixture B. If the record has them
    // the other way round, (0.6, 0.8) is stored as (-0.6, -0.8); the points themselves need no
    // change.
    const float sign = swapped ? -1.0f : 1.0f;
    record.normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    // Both slots are copied regardless of the count; pointCount tells readers how many of them
    // hold contact points.
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    // Velocity of B minus velocity of A at the first point; a side without a rigid body moves with
    // the ground body.
    auto pointVelocity = [&](Rigidbody2D* rigidbody, const b2Vec2& p)
    {
        const b2Body* body = rigidbody != nullptr && rigidbody->GetBody() != nullptr
                                 ? rigidbody->GetBody()
                                 : (s_World != nullptr ? s_World->GetGroundBody() : nullptr);
        if (body == nullptr)
            return b2Vec2(0, 0);
        const b2Vec2 c = body->GetWorldCenter();
        // Linear velocity plus spin about the centre of mass: a linear velocity of (1, 0), a spin
        // of 2 rad/s and an offset of (0, 3) give (1, 0) + (-6, 0) = (-5, 0).
        return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), p - c);
    };
    const b2Vec2 p = world.points[0];
    // The bodies come from the record and not from the contact, so no sign change is needed for
    // swapped fixtures.
    const b2Vec2 rel = pointVelocity(record.rigidbodyB, p) - pointVelocity(record.rigidbodyA, p);
    record.relativeVelocity = Vector2f(rel.x, rel.y);
}

// Moves the collider's table entries to the given state, except those in state 0, which stay
// dropped.
void CollisionListener2D::SetColliderState(Collider2D* collider, int32_t state)
{
    for (auto& entry : m_ContactTable)
        if (entry.second.state != 0 && (entry.first.first == collider || entry.first.second == collider))
            entry.second.state = state;
    // Callbacks already queued for this collider are cancelled whatever the new state is, since
    // DispatchCallbacks skips entries in state 0.
    for (ContactRecord2D& pending : m_PendingCallbacks)
        if (pending.colliderA == collider || pending.colliderB == collider)
            pending.state = 0;
}

// Has to run while the collider still exists, because a leftover key would be read through its
// pointer the next time the table hashes it.
void CollisionListener2D::ForgetCollider(Collider2D* collider)
{
    // Erasing in a dense hash table only marks the slot as deleted, so the iterator can still be
    // advanced. A table that moves its entries on erase would need another loop.
    for (auto it = m_ContactTable.begin(); it != m_ContactTable.end(); ++it)
        if (it->first.first == collider || it->first.second == collider)
            m_ContactTable.erase(it);
    // Entries are marked and not removed, because DispatchCallbacks may be walking this array by
    // index while a callback leads here.
    for (ContactRecord2D& pending : m_PendingCallbacks)
        if (pending.colliderA == collider || pending.colliderB == collider)
            pending.state = 0;
}

// The keys hold colliders only, so the bodies are searched for in the record values.
void CollisionListener2D::ForgetRigidbody(Rigidbody2D* rigidbody)
{
    for (auto it = m_ContactTable.begin(); it != m_ContactTable.end(); ++it)
        if (it->second.rigidbodyA == rigidbody || it->second.rigidbodyB == rigidbody)
            m_ContactTable.erase(it);
    for (ContactRecord2D& pending : m_PendingCallbacks)
        if (pending.rigidbodyA == rigidbody || pending.rigidbodyB == rigidbody)
            pending.state = 0;
}

// Works in two passes so that script callbacks, which can change the contact table, never run
// while it is being walked. The first pass copies due records into the pending array and moves the
// table on; the second sends from the copies. State 1 sends Enter, 2 sends Exit and 4 sends Stay,
// while 3 sends Enter and Exit and 5 sends Exit.
void CollisionListener2D::DispatchCallbacks()
{
    // First pass: the table's records become the callbacks of this step.
    for (auto it = m_ContactTable.begin(); it != m_ContactTable.end(); ++it)
    {
        ContactRecord2D& record = it->second;
        switch (record.state)
        {
        case 0:
            m_ContactTable.erase(it);
            break;
        case 2:
            m_PendingCallbacks.push_back(record);
            m_ContactTable.erase(it);
            break;
        case 3:
        {
            // The contact began and ended since the last dispatch, so scripts get Enter first and
            // then Exit from two copies of the same record.
            ContactRecord2D enter = record;
            enter.state = 1;
            m_PendingCallbacks.push_back(enter);
            record.state = 2;
            m_PendingCallbacks.push_back(record);
            m_ContactTable.erase(it);
            break;
        }
        case 5:
            // The copy is queued as state 2, the value that the second pass sends as Exit.
            record.state = 2;
            m_PendingCallbacks.push_back(record);
            m_ContactTable.erase(it);
            break;
        case 1:
            // enterSent is set before the copy and the state is changed after it, so the queued
            // copy still says Enter while the table entry reports Stay from the next step on.
            record.enterSent = true;
            m_PendingCallbacks.push_back(record);
            record.state = 4;
            break;
        case 4:
        {
            record.enterSent = true;
            // Stay is sent only while at least one side has an awake body. Two sleeping bodies, or
            // a sleeping one on a collider without a body, stay silent but keep their record.
            const bool awakeA = record.rigidbodyA != nullptr && !record.rigidbodyA->IsSleeping();
            const bool awakeB = record.rigidbodyB != nullptr && !record.rigidbodyB->IsSleeping();
            if (awakeA || awakeB)
                m_PendingCallbacks.push_back(record);
            break;
        }
        default:
            break;
        }
    }

    // Second pass: the sends. The array does not grow during it (no step runs inside a callback), so
    // indices stay valid while callbacks change the states of pending entries.
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool stopOnChange = settings != nullptr && settings->m_ChangeStopsCallbacks;
    const size_t count = m_PendingCallbacks.size();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t state = m_PendingCallbacks[i].state;
        if (state == 0)
            continue;
        const bool trigger = m_PendingCallbacks[i].isTrigger;
        // States 1 and 2 pick Enter and Exit, and whatever else is left in the queue is sent as
        // Stay.
        const EngineMessage& message = trigger ? (state == 1   ? kOnTriggerEnter2D
                                                  : state == 2 ? kOnTriggerExit2D
                                                               : kOnTriggerStay2D)
                                               : (state == 1   ? kOnCollisionEnter2D
                                                  : state == 2 ? kOnCollisionExit2D
                                                               : kOnCollisionStay2D);
        // The slots are A's body, A's collider, B's body and B's collider. A collider gets its own
        // slot only when it sits on another game object than its body, so one object is not sent
        // the same message twice.
        Torvo::Component* receivers[4] = {nullptr, nullptr, nullptr, nullptr};
        const ContactRecord2D& r = m_PendingCallbacks[i];
        receivers[0] = r.rigidbodyA;
        if (r.rigidbodyA == nullptr || r.colliderA->GetGameObjectPtr() != r.rigidbodyA->GetGameObjectPtr())
            receivers[1] = r.colliderA;
        receivers[2] = r.rigidbodyB;
        if (r.rigidbodyB == nullptr || r.colliderB->GetGameObjectPtr() != r.rigidbodyB->GetGameObjectPtr())
            receivers[3] = r.colliderB;
        bool first = true;
        for (int side = 0; side < 4; ++side)
        {
            Torvo::Component* receiver = receivers[side];
            if (receiver == nullptr)
                continue;
            // An earlier receiver may have changed this entry, for example by disabling a
            // collider. With the setting on, state 0 or 5 then stops the remaining sends; the
            // first receiver is not subject to this test.
            if (!first && stopOnChange)
            {
                const int32_t now = m_PendingCallbacks[i].state;
                if (now == 0 || now == 5)
                    break;
            }
            first = false;
            ContactRecord2D& pending = m_PendingCallbacks[i];
            MessageData data;
            // Trigger messages carry the other side's collider: receivers 0 and 1 belong to A and
            // get colliderB.
            if (trigger)
                data = MessageData::ObjectOfClass(side < 2 ? pending.colliderB : pending.colliderA,
                                                  kCollider2DClassID);
            else
            {
                // Both sides share one record, so the viewpoint is set anew for each send. The
                // message carries the address of the pending entry, which MakeCollision2D reads
                // when the script object is built.
                pending.flipped = side < 2;
                data = MessageData::Record(kMessageParamCollision2D, &pending);
            }
            if (receiver->GetGameObjectPtr() != nullptr)
                receiver->SendMessage(message, data);
        }
    }
    m_PendingCallbacks.clear();
    m_PendingCallbacks.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------------
// Filter

bool ContactFilter2D::PairAccepted(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies that cannot be pushed need no contact, so the pair is refused early unless a
    // trigger is involved. The function is also called by SensorPairs2D::Update, which puts
    // trigger pairs under the same layer, enabled and ignore rules as Box2D's own contacts.
    const bool dynamicA = fixtureA->GetBody()->GetType() == b2_dynamicBody;
    const bool dynamicB = fixtureB->GetBody()->GetType() == b2_dynamicBody;
    if (!dynamicA && !dynamicB && !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return false;
    if (!colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    GameObject* goA = colliderA->GetGameObjectPtr();
    GameObject* goB = colliderB->GetGameObjectPtr();
    // Without settings or without both game objects the layer test is left out and does not refuse
    // the pair.
    if (settings != nullptr && goA != nullptr && goB != nullptr &&
        settings->GetIgnoreLayerCollision(static_cast<int>(goA->GetLayer()),
                                          static_cast<int>(goB->GetLayer())))
        return false;
    const Physics2DManager* manager = GetPhysics2DManager();
    // With no manager there is no list of ignored pairs, so the pair is accepted.
    return manager == nullptr || !manager->IsCollisionIgnored(colliderA, colliderB);
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    if (!PairAccepted(fixtureA, fixtureB))
        return false;
    // A new pair wakes both bodies unless a trigger on a body that can move takes part.
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    const bool movingSensor = (fixtureA->IsSensor() && bodyA->GetType() != b2_staticBody) ||
                              (fixtureB->IsSensor() && bodyB->GetType() != b2_staticBody);
    if (!movingSensor)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Trigger pairs without a dynamic body

size_t SensorPairs2D::PairHash::operator()(const Pair& p) const
{
    // The pair is hashed in order, so (a, b) and (b, a) are different entries; Update looks for
    // the turned pair explicitly.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p.a);
    const uintptr_t b = reinterpret_cast<uintptr_t>(p.b);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6)));
}

namespace
{
// Collects the fixtures whose boxes meet the queried area. The tests are left until the query is
// over, and found must be set before it starts.
struct SensorQuery2D : b2QueryCallback
{
    b2Fixture* sensor = nullptr;
    std::vector<b2Fixture*>* found = nullptr;
    bool ReportFixture(b2Fixture* fixture) override
    {
        found->push_back(fixture);
        // Returning true tells Box2D to go on with the query.
        return true;
    }
};
} // namespace

// Finds trigger overlaps for which Box2D makes no contact because neither body is dynamic. Each
// call builds the full set of overlapping pairs, compares it with the set of the previous call and
// reports only the differences, so a lasting overlap gives one begin and one end.
void SensorPairs2D::Update(b2World& world, CollisionListener2D& listener)
{
    // After the swap at the end, the scratch buffers hold the pairs of the call before last, so
    // they are emptied first.
    m_Scratch.clear();
    m_ScratchLookup.clear();
    std::vector<b2Fixture*> found;
    SensorQuery2D query;
    query.found = &found;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* sensor = body->GetFixtureList(); sensor != nullptr; sensor = sensor->GetNext())
        {
            if (!sensor->IsSensor())
                continue;
            const b2Shape* sensorShape = sensor->GetShape();
            for (int32 child = 0; child < sensorShape->GetChildCount(); ++child)
            {
                found.clear();
                // The query compares bounding boxes only, so its results are candidates;
                // b2TestOverlap decides further down.
                world.QueryAABB(&query, sensor->GetAABB(child));
                for (b2Fixture* other : found)
                {
                    b2Body* otherBody = other->GetBody();
                    // Pairs with a dynamic body are Box2D's own; static pairs never touch.
                    if (otherBody == body || otherBody->GetType() == b2_dynamicBody ||
                        !otherBody->IsEnabled())
                        continue;
                    if (body->GetType() == b2_staticBody && otherBody->GetType() == b2_staticBody)
                        continue;
                    // Two triggers meet twice in this walk; keep one order.
                    Pair pair{sensor, other};
                    // Take triggers S and T: walking S stores (S, T). When T is walked it finds S,
                    // and the stored (S, T) makes it skip (T, S).
                    if (other->IsSensor() && m_ScratchLookup.count(Pair{other, sensor}) != 0)
                        continue;
                    // A fixture with several child shapes can turn up more than once, so a pair
                    // already accepted is not added again.
                    if (m_ScratchLookup.count(pair) != 0)
                        continue;
                    if (!ContactFilter2D::PairAccepted(sensor, other))
                        continue;
                    bool overlap = false;
                    // One overlapping child is enough, so the loop stops at the first.
                    for (int32 otherChild = 0; otherChild < other->GetShape()->GetChildCount() && !overlap;
                         ++otherChild)
                        overlap = b2TestOverlap(sensorShape, child, other->GetShape(), otherChild,
                                                body->GetTransform(), otherBody->GetTransform());
                    if (!overlap)
                        continue;
                    m_Scratch.push_back(pair);
                    m_ScratchLookup.insert(pair);
                }
            }
        }
    }
    // Ends first (in the previous order), then begins (in the order found).
    for (const Pair& old : m_Pairs)
        if (m_ScratchLookup.count(old) == 0)
            listener.EndFixturePair(old.a, old.b);
    // There is no b2Contact to ask, so these pairs begin as enabled.
    for (const Pair& now : m_Scratch)
        if (m_Lookup.count(now) == 0)
            listener.BeginFixturePair(now.a, now.b, true);
    // The pairs found now become the previous set for the next call, and the old containers are
    // reused as scratch.
    m_Pairs.swap(m_Scratch);
    m_Lookup.swap(m_ScratchLookup);
}

// Ends the sensor pairs of a fixture that is going away. It must be called while the fixture and
// its user data are intact, because EndFixturePair reads the collider from them.
void SensorPairs2D::ForgetFixture(b2Fixture* fixture, CollisionListener2D& listener)
{
    if (m_Pairs.empty())
        return;
    // Pairs that stay are moved forward over those removed: with four pairs and a match at index
    // 1, those at 2 and 3 move to 1 and 2 and the list is cut to three. The order is kept, which
    // Update relies on when it reports ends in the previous order.
    size_t kept = 0;
    for (size_t i = 0; i < m_Pairs.size(); ++i)
    {
        const Pair p = m_Pairs[i];
        if (p.a == fixture || p.b == fixture)
        {
            m_Lookup.erase(p);
            listener.EndFixturePair(p.a, p.b);
        }
        else
            m_Pairs[kept++] = p;
    }
    m_Pairs.resize(kept);
}

// ---------------------------------------------------------------------------------------------
// World holder

Physics2DWorld* GetPhysics2DWorld()
{
    return s_World;
}

Physics2DManager* GetPhysics2DManager()
{
    // The module slot is typed by interface, so this cast depends on a Physics2DManager being
    // installed there.
    return static_cast<Physics2DManager*>(GetPhysics2DModule());
}

void Physics2DWorld::Create()
{
    // A second call keeps the existing world.
    if (s_World != nullptr)
        return;
    s_World = new Physics2DWorld();
    // The pointer is taken once, so a module installed later would not reach this world.
    s_World->m_Manager = GetPhysics2DModule();
    // The world starts with a fixed gravity of 9.81 downwards; ResetIfEmpty takes the value from
    // the settings when it builds a new one.
    s_World->CreateWorld(Vector2f(0.0f, -9.81f));
    SetPlayerLoopHook(kPhysics2DStepSlot, &Physics2DStepHook);
    SetPlayerLoopHook(kPhysics2DInterpolateSlot, &Physics2DInterpolateHook);
}

void Physics2DWorld::Destroy()
{
    if (s_World == nullptr)
        return;
    // The hooks go first, so the player loop cannot enter a world that is being taken down.
    SetPlayerLoopHook(kPhysics2DStepSlot, nullptr);
    SetPlayerLoopHook(kPhysics2DInterpolateSlot, nullptr);
    s_World->DestroyWorld();
    s_World->m_Manager = nullptr;
    s_World->m_Listener.ClearTables();
    delete s_World;
    s_World = nullptr;
}

void Physics2DWorld::CreateWorld(const Vector2f& gravity)
{
    m_World = new b2World(b2Vec2(gravity.x, gravity.y));
    // The listener and the filter are members of the holder, so they outlive the b2World that
    // points to them.
    m_World->SetContactListener(&m_Listener);
    m_World->SetContactFilter(&m_Filter);
    // A default body definition is static and sits at the origin. PreSolve uses this body for the
    // velocity of sides without a rigid body.
    b2BodyDef ground;
    m_GroundBody = m_World->CreateBody(&ground);
}

void Physics2DWorld::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    // The sensor pairs point at fixtures of this world, so they are dropped before those fixtures
    // go.
    m_SensorPairs.Clear();
    if (m_GroundBody != nullptr)
        m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    // Bodies still in the world go with it without ending contacts through the listener.
    m_World->SetContactListener(nullptr);
    delete m_World;
    m_World = nullptr;
}

// Replaces the b2World with a new one once nothing uses it. A body count of 1 is the ground body
// alone.
void Physics2DWorld::ResetIfEmpty()
{
    if (m_World == nullptr || m_World->GetBodyCount() > 1 || m_World->GetJointCount() != 0)
        return;
    // Fixtures or joints on the ground body mean the world is still in use even though no other
    // body exists.
    if (m_GroundBody == nullptr || m_GroundBody->GetFixtureList() != nullptr ||
        m_GroundBody->GetJointList() != nullptr)
        return;
    DestroyWorld();
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    CreateWorld(settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f));
}

// ---------------------------------------------------------------------------------------------
// Manager

Physics2DManager::Physics2DManager()
{
    // The ignored pairs use the same key type and markers as the contact table and need them set
    // before first use for the same reason.
    m_IgnoredPairs.set_empty_key(EmptyPairKey());
    m_IgnoredPairs.set_deleted_key(DeletedPairKey());
    dynamic_array<int32_t, alignof(int32_t)> classes(kMemTempAlloc);
    // Collected once here so that SetColliderTransformMessages can switch the message for each
    // collider class without searching again.
    Object::FindAllDerivedClasses(kCollider2DClassID, classes, true);
    m_ColliderClassIDs.assign(classes.begin(), classes.end());
}

Physics2DManager::~Physics2DManager()
{
    // The list nodes live inside the bodies and joints, which may outlive the manager, so the
    // lists are cleared before their heads go.
    for (List2D<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
    m_InterpolationList.Clear();
    m_Joints.Clear();
}

ScriptingObjectPtr Physics2DManager::ConvertContactToScript(ContactRecord2D* record)
{
    return record != nullptr ? CollisionListener2D::MakeCollision2D(*record) : nullptr;
}

// Files the body under the depth of its transform. Step walks the lists from depth 0 up, so a
// parent's transform is written before those of its children.
void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    int32_t depth = 0;
    if (GameObject* go = body.GetGameObjectPtr())
        if (Transform* t = go->GetTransform())
            depth = t->GetDepth();
    // Bodies deeper than the last list share it, and a body without a game object or transform
    // goes to list 0.
    depth = std::clamp(depth, 0, kDepthListCount - 1);
    body.m_DepthLink.owner = &body;
    m_DepthLists[depth].PushBack(body.m_DepthLink);
    // The interpolation list is not touched here; the next Step rebuilds it in depth order.
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    // Both links live in the body, so it must leave both lists before it goes; waiting for the
    // rebuild in Step would leave the interpolation list pointing at it.
    List2D<Rigidbody2D>::Remove(body.m_DepthLink);
    List2D<Rigidbody2D>::Remove(body.m_InterpolationLink);
    m_InterpolationListDirty = true;
}

void Physics2DManager::AddJoint(Joint2D& joint)
{
    // Walks over the list get from a node to its joint through owner, so it is set before the node
    // is linked.
    joint.m_JointLink.owner = &joint;
    m_Joints.PushBack(joint.m_JointLink);
}

void Physics2DManager::RemoveJoint(Joint2D& joint)
{
    List2D<Joint2D>::Remove(joint.m_JointLink);
}

int32_t Physics2DManager::FindDepthList(const Rigidbody2D& body)
{
    for (int32_t d = 0; d < kDepthListCount; ++d)
        for (ListNode2D<Rigidbody2D>* n = m_DepthLists[d].Begin(); n != m_DepthLists[d].End(); n = n->next)
            if (n->owner == &body)
                return d;
    // The value -1 means the body is in none of the lists.
    return -1;
}

size_t Physics2DManager::GetInterpolationListSize()
{
    size_t n = 0;
    for (ListNode2D<Rigidbody2D>* i = m_InterpolationList.Begin(); i != m_InterpolationList.End();
         i = i->next)
        ++n;
    return n;
}

// Turns the transform-changed message on or off for the collider classes. Step and
// InterpolateBodies turn it off while they write poses, so colliders do not react to movement that
// came from the simulation itself.
void Physics2DManager::SetColliderTransformMessages(bool enabled)
{
    MessageRegistry* registry = GetMessageRegistry();
    // A negative message ID means there is nothing to switch yet; the wanted state is still noted
    // below.
    if (registry != nullptr && kOnTransformChanged.messageID >= 0)
        for (int32_t classID : m_ColliderClassIDs)
            registry->SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_ColliderMessagesEnabled = enabled;
}

// Stores or removes the pair under its ordered key, so either argument order reaches the same
// entry. Null colliders and a collider paired with itself are left out.
void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const ColliderPair2D key = MakeColliderPair2D(a, b);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else
    {
        auto it = m_IgnoredPairs.find(key);
        // The pair was not ignored, so nothing changes and the contacts need no new filtering.
        if (it == m_IgnoredPairs.end())
            return;
        m_IgnoredPairs.erase(it);
    }
    // Contacts that already exist were filtered under the old rule, so both colliders ask for
    // theirs to be filtered again.
    a->RefilterContacts();
    b->RefilterContacts();
}

bool Physics2DManager::IsCollisionIgnored(Collider2D* a, Collider2D* b) const
{
    // The filter asks this for pair after pair, so an empty table is answered without hashing.
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.find(MakeColliderPair2D(a, b)) != m_IgnoredPairs.end();
}

// To be called before a collider is destroyed, since its pairs are hashed through the collider
// pointer. Erasing during the walk works as in CollisionListener2D::ForgetCollider.
void Physics2DManager::RemoveIgnoredPairs(Collider2D* collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end(); ++it)
        if (it->first.first == collider || it->first.second == collider)
            m_IgnoredPairs.erase(it);
}

// One fixed step. The order matters: previous poses are saved before the world moves, sensor pairs
// are compared after it, and transforms are up to date before joint and contact messages let
// scripts look at them.
void Physics2DManager::Step()
{
    Physics2DWorld* holder = s_World;
    if (holder == nullptr || holder->GetB2World() == nullptr)
        return;
    b2World* world = holder->GetB2World();
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;

    for (ListNode2D<Rigidbody2D>* n = m_InterpolationList.Begin(); n != m_InterpolationList.End();
         n = n->next)
    {
        Rigidbody2D* body = n->owner;
        if (!body->IsBodyActive())
            continue;
        // The pose before the step is the starting point for blending in InterpolateBodies; a body
        // with interpolation off must not keep an old one.
        if (body->m_Interpolate != 0)
            body->RememberPreviousPose();
        else
            body->ForgetPreviousPose();
    }

    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // At least one iteration is run: a setting of 0 becomes 1. Without settings the counts are 8
    // and 3.
    const int32_t velocityIterations = settings != nullptr ? std::max(1, settings->m_VelocityIterations) : 8;
    const int32_t positionIterations = settings != nullptr ? std::max(1, settings->m_PositionIterations) : 3;
    // Pairs asked for since the last step are searched now, so that they take part in this step.
    // The cast is needed because Box2D hands out its contact manager as const.
    if (holder->TakeNewContactsRequest())
        const_cast<b2ContactManager&>(world->GetContactManager()).FindNewContacts();
    world->Step(dt, velocityIterations, positionIterations);
    // Runs after the step to see the new poses, and before the dispatch so that its begins and
    // ends are sent in this same step.
    holder->GetSensorPairs().Update(*world, holder->GetListener());

    SetColliderTransformMessages(false);
    // When bodies were added or removed, the list is emptied here and filled again during the walk
    // below.
    if (m_InterpolationListDirty)
        m_InterpolationList.Clear();
    for (List2D<Rigidbody2D>& list : m_DepthLists)
    {
        ListNode2D<Rigidbody2D>* next = nullptr;
        for (ListNode2D<Rigidbody2D>* n = list.Begin(); n != list.End(); n = next)
        {
            // The next node is read first, so the walk can go on even if handling this body takes
            // it out of the list.
            next = n->next;
            Rigidbody2D* rigidbody = n->owner;
            if (!rigidbody->IsBodyActive())
                continue;
            // The moves are closed before the sleep test, so a body that has gone to sleep ends
            // its move as well.
            rigidbody->EndMovePosition();
            rigidbody->EndMoveRotation();
            if (m_InterpolationListDirty && rigidbody->m_Interpolate != 0)
            {
                rigidbody->m_InterpolationLink.owner = rigidbody;
                m_InterpolationList.PushBack(rigidbody->m_InterpolationLink);
            }
            // A sleeping body has not moved, so its transform stays as it is.
            if (rigidbody->IsSleeping())
                continue;
            b2Body* body = rigidbody->GetBody();
            // A position or angle that is NaN or infinite is reset before it can reach the
            // transform. The pose is read after this test for the same reason.
            if (!IsFinite2D(body->GetPosition().x) || !IsFinite2D(body->GetPosition().y) ||
                !IsFinite2D(body->GetAngle()))
                rigidbody->ResetInvalidPose();
            const b2Vec2 p = body->GetPosition();
            const float angle = body->GetAngle();
            Transform* transform = rigidbody->GetGameObject().GetTransform();
            Vector3f position;
            Quaternionf q;
            transform->GetPositionAndRotation(position, q);
            // q and -q are the same rotation. With w not negative, the twist below falls between
            // -pi and pi.
            if (q.w < 0)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            // Only the difference between the body angle and the present turn about z is applied,
            // which keeps a tilt about x or y. With a twist of 0.5 and a body angle of 0.7 the
            // transform is turned by 0.2 radians.
            const float twist = 2.0f * std::atan2(q.z, q.w);
            const Quaternionf rotation = ZRotation(angle - twist) * q;
            // The simulation has no depth, so z is kept from the transform.
            position = Vector3f(p.x, p.y, position.z);
            // The flag is up only around the write, which marks this transform change as the
            // body's own and not a script's.
            rigidbody->m_WritingTransform = true;
            transform->SetPositionAndRotation(position, rotation);
            rigidbody->m_WritingTransform = false;
            rigidbody->m_WrittenPose.position = position;
            rigidbody->m_WrittenPose.rotation = rotation;
            // InterpolateBodies starts from this pose, and it must stay apart from m_WrittenPose,
            // which interpolation overwrites between steps.
            rigidbody->m_SimulatedPose = rigidbody->m_WrittenPose;
        }
    }
    m_InterpolationListDirty = false;
    // Turned on again before any message is sent, so colliders notice transforms that scripts move
    // in their callbacks.
    SetColliderTransformMessages(true);

    // Joint breaking.
    ListNode2D<Joint2D>* nextJoint = nullptr;
    for (ListNode2D<Joint2D>* n = m_Joints.Begin(); n != m_Joints.End(); n = nextJoint)
    {
        nextJoint = n->next;
        Joint2D* joint = n->owner;
        bool breaks = false;
        // An infinite limit means the joint cannot break this way, so the reaction force is not
        // computed.
        if (joint->m_BreakForce != std::numeric_limits<float>::infinity())
        {
            const Vector2f force = joint->GetReactionForce(dt);
            // Compares the length of the force with the limit: a force of (3, 4) has length 5 and
            // breaks a joint with limit 4.9, but not one with limit 5.
            breaks = std::sqrt(force.x * force.x + force.y * force.y) > joint->m_BreakForce;
        }
        if (!breaks && joint->m_BreakTorque != std::numeric_limits<float>::infinity())
            breaks = joint->GetReactionTorque(dt) > joint->m_BreakTorque;
        if (!breaks)
            continue;
        // The handler may destroy the joint, so its ID is kept and the pointer is looked up again
        // after the message.
        const int32_t id = joint->GetInstanceID();
        SetDisallowImmediateDestroy(true);
        MessageData data = MessageData::ObjectOfClass(joint, Joint2D::kClassID);
        joint->SendMessage(kOnJointBreak2D, data);
        SetDisallowImmediateDestroy(false);
        Joint2D* still = dynamic_instanceID_cast<Joint2D>(Object::IDToPointer(id));
        // The walk may have lost its next link when a handler removed joints.
        if (still != nullptr && still->GetGameObjectPtr() != nullptr)
            DestroyObject(still);
    }

    // The earlier value is put back after the dispatch, so a caller that had already barred
    // immediate destruction keeps it barred.
    const bool disallowed = IsImmediateDestroyDisallowed();
    SetDisallowImmediateDestroy(true);
    holder->GetListener().DispatchCallbacks();
    SetDisallowImmediateDestroy(disallowed);
}

// Runs between fixed steps and moves the transforms, not the bodies, so motion looks smooth when
// frames and steps do not line up. Nothing is done while no body interpolates.
void Physics2DManager::InterpolateBodies()
{
    if (m_InterpolationList.Empty())
        return;
    MessageRegistry* registry = GetMessageRegistry();
    SetColliderTransformMessages(false);
    // The rigid body class is silenced too, so these display poses are not taken for moves that
    // the simulation should follow.
    if (registry != nullptr && kOnTransformChanged.messageID >= 0)
        registry->SetMessageEnabled(kRigidbody2DClassID, kOnTransformChanged.messageID, false);
    const TimeManager* time = GetTimeManagerPtr();
    const float fixedDelta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Time since the last fixed step: at time 1.03 with fixed time 1.02 it is 0.01, and with a
    // step of 0.02 that makes t = 0.5.
    const float elapsed =
        time != nullptr ? static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime())
                        : 0.0f;
    // A step length of zero gives 1, which shows the latest simulated pose and avoids the
    // division.
    const float t = fixedDelta > 0 ? elapsed / fixedDelta : 1.0f;
    const float tc = std::min(t, 1.0f);
    for (ListNode2D<Rigidbody2D>* n = m_InterpolationList.Begin(); n != m_InterpolationList.End();
         n = n->next)
    {
        Rigidbody2D* rigidbody = n->owner;
        // A body without a saved pose has nothing to blend from, and a sleeping one already stands
        // where it should.
        if (!rigidbody->IsBodyActive() || rigidbody->m_Interpolate == 0 || !rigidbody->m_HasPreviousPose ||
            rigidbody->IsSleeping())
            continue;
        Vector3f position;
        Quaternionf rotation;
        const Pose2D& sim = rigidbody->m_SimulatedPose;
        const Pose2D& prev = rigidbody->m_PreviousPose;
        if (rigidbody->m_Interpolate == 1)
        {
            // Mode 1 blends from the previous pose to the simulated one with a factor kept within
            // 0 and 1: x going from 2 to 4 is shown at 3 when t is 0.5.
            const float m = t < 0 ? 0.0f : tc;
            position = sim.position * m + prev.position * (1.0f - m);
            rotation = Slerp(prev.rotation, sim.rotation, m);
        }
        else
        {
            // The other mode runs ahead of the simulation from the latest pose: x = 4 with a
            // velocity of 10 and 0.01 seconds elapsed gives 4.1.
            const Vector2f v = rigidbody->GetVelocity();
            position =
                Vector3f(sim.position.x + elapsed * v.x, sim.position.y + elapsed * v.y, sim.position.z);
            const float degrees = rigidbody->GetAngularVelocity();
            rotation = sim.rotation;
            // The angular velocity is in degrees per second and the factor turns it into radians:
            // 90 over 0.01 seconds is 0.9 degrees, about 0.0157 radians. A spin close to zero
            // leaves the rotation as simulated.
            if (std::fabs(degrees) > 1e-6f)
                rotation = ZRotation(elapsed * degrees * 0.017453292f) * sim.rotation;
        }
        Transform* transform = rigidbody->GetGameObject().GetTransform();
        // Depth is taken from the transform as it is now, so a z value set by a script since the
        // last step survives.
        position.z = transform->GetPosition().z;
        rigidbody->m_WritingTransform = true;
        transform->SetPositionAndRotation(position, rotation);
        rigidbody->m_WritingTransform = false;
        // Only the written pose is updated. The simulated pose must stay as the step left it,
        // since the next frame computes from it again.
        rigidbody->m_WrittenPose.position = position;
        rigidbody->m_WrittenPose.rotation = rotation;
    }
    if (registry != nullptr && kOnTransformChanged.messageID >= 0)
        registry->SetMessageEnabled(kRigidbody2DClassID, kOnTransformChanged.messageID, true);
    SetColliderTransformMessages(true);
}

// ---------------------------------------------------------------------------------------------
// Module

void CreatePhysics2DManager()
{
    // An installed module is kept, so calling this again does not replace a manager that the world
    // may already point to.
    if (GetPhysics2DModule() != nullptr)
        return;
    SetPhysics2DModule(new Physics2DManager());
}

void DestroyPhysics2DManager()
{
    IPhysics2D* module = GetPhysics2DModule();
    // The slot is emptied before the delete, so code that asks for the module during destruction
    // finds none.
    SetPhysics2DModule(nullptr);
    delete module;
}

void RegisterPhysics2DModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The three callbacks are registered together, so finding the first one means the others are
    // in place and repeated calls add nothing.
    if (!callbacks.initialize.IsRegistered(&CreatePhysics2DManager))
    {
        callbacks.initialize.Register(&CreatePhysics2DManager);
        callbacks.initializeGraphics.Register(&NoGraphicsStep2D);
        callbacks.cleanup.Register(&DestroyPhysics2DManager);
    }
}
