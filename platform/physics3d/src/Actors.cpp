// A rigid actor's Bullet side: building its object, its compound of shapes, its pose, continuous
// collision, and creating and removing its shapes.
#include "platform/physics3d/src/KitActors.h"
#include "platform/physics3d/src/KitJoints.h"

namespace physx
{
namespace kit
{
namespace
{
// Bullet keeps a body's constraint references private and offers no way to size them. An explicit
// instantiation may name a private member, so this one hands out a pointer to that member.
template <class Tag, typename Tag::Type Member> struct MemberOpener
{
    // A friend defined inside the template has no other declaration in the namespace, so a call
    // finds it only through the type of its Tag argument. It exists once the template is
    // instantiated with that Tag.
    friend typename Tag::Type Opened(Tag) { return Member; }
};

struct ConstraintRefsOf
{
    using Type = btAlignedObjectArray<btTypedConstraint*> btRigidBody::*;
    // Redeclares the function that the instantiation below defines, so a call passing a
    // ConstraintRefsOf can find it and knows its return type.
    friend Type Opened(ConstraintRefsOf);
};

template struct MemberOpener<ConstraintRefsOf, &btRigidBody::m_constraintRefs>;
} // namespace

// Grows both arrays up front, so that adding up to `more` further entries to either one does not
// reallocate. An array that already has room is left alone.
void KitBody::ReserveLinks(int more)
{
    btAlignedObjectArray<btTypedConstraint*>& refs = this->*Opened(ConstraintRefsOf{});
    if (refs.size() + more > refs.capacity())
        refs.reserve(refs.size() + more);
    if (m_objectsWithoutCollisionCheck.size() + more > m_objectsWithoutCollisionCheck.capacity())
        m_objectsWithoutCollisionCheck.reserve(m_objectsWithoutCollisionCheck.size() + more);
}

// Leaves the compound empty: shapes come later through CreateShape and enter it in
// RebuildCompound. A dynamic body starts with mass 1 and inertia (1, 1, 1), because Bullet treats
// a body of mass 0 as static.
void ActorImpl::Build(const PxTransform& pose)
{
    m_Compound = new btCompoundShape(true, 0);
    if (m_Dynamic)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, m_Compound, btVector3(1, 1, 1));
        info.m_linearDamping = 0; // damping is applied by the scene, v /= 1 + dt * d
        info.m_angularDamping = 0;
        info.m_friction = 0.5f;
        btRigidBody* body = new KitBody(info);
        // The threshold is an energy per unit mass, v * v / 2, while Bullet compares speeds. A
        // threshold of 0.02 gives sqrt(0.04) = 0.2, used for both linear and angular speed.
        btScalar v = std::sqrt(2 * m_SleepThreshold);
        body->setSleepingThresholds(v, v);
        m_Object = body;
    }
    else
    {
        m_Object = new btCollisionObject();
        m_Object->setCollisionShape(m_Compound);
    }
    // The custom material flag makes Bullet call its global contact-added callback for this
    // object's new contact points. The flags are OR-ed in to keep those the constructor set.
    m_Object->setCollisionFlags(m_Object->getCollisionFlags() |
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                                (m_Dynamic ? 0 : btCollisionObject::CF_STATIC_OBJECT));
    m_Object->setUserPointer(&m_Link);
    m_Object->setWorldTransform(ToBt(pose.isFinite() ? pose : PxTransform()));
    m_PoseVersion = NextPoseVersion();
}

// Bullet objects do not own their collision shapes, so each object is deleted before the compound
// it points to. Nothing here takes an object out of a world; that has to be done beforehand.
ActorImpl::~ActorImpl()
{
    for (ShapeImpl* s : m_Shapes)
    {
        delete s->m_TriggerObject;
        delete s->m_TriggerCompound;
        delete s;
    }
    delete m_Object;
    delete m_Compound;
    s_LiveObjects--;
}

void ActorImpl::MarkCompoundDirty()
{
    // The flag keeps an actor from being queued twice. Without a scene only the flag is set, and
    // further calls return here until it is cleared.
    if (m_CompoundDirty)
        return;
    m_CompoundDirty = true;
    if (m_Scene != nullptr)
    {
        std::lock_guard<std::mutex> lock(m_Scene->m_DirtyMutex);
        m_Scene->m_DirtyActors.push_back(this);
        // The count mirrors the queue's size, and the release store lets a reader check for work
        // without taking the mutex.
        m_Scene->m_DirtyCount.store(m_Scene->m_DirtyActors.size(), std::memory_order_release);
    }
}

// Clears the references that the compound and the object hold to a shape, so that the caller can
// delete it afterwards.
void ActorImpl::DropShapeObject(btCollisionShape* shape)
{
    // Bullet fills a removed child's slot with the last child. Counting down, that child has
    // already been checked: removing index 1 of 3 moves child 2 into slot 1, and the loop goes on
    // to 0.
    for (int i = m_Compound->getNumChildShapes() - 1; i >= 0; --i)
        if (m_Compound->getChildShape(i) == shape)
            m_Compound->removeChildShapeByIndex(i);
    if (m_Object->getCollisionShape() == shape)
    {
        m_Object->setCollisionShape(m_Compound);
        if (m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr && PairsMayHoldAlgorithms())
            m_Scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_Object->getBroadphaseHandle(), m_Scene->m_World->getDispatcher());
    }
    MarkCompoundDirty();
}

void ActorImpl::RebuildCompound()
{
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    for (ShapeImpl* s : m_Shapes)
        if (!s->IsTrigger() && (s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE))
            m_Compound->addChildShape(InMassFrame(ToBt(s->m_LocalPose)), s->m_Shape);
    // Adding a child only extends the compound's box and removal by index does not shrink it, so
    // without this the bounds of removed shapes would linger.
    m_Compound->recalculateLocalAabb();
    // One simulation shape in the body's own frame collides as itself: Bullet's direct pair
    // algorithms are much cheaper than its compound ones. The compound stays for mass and inertia.
    btCollisionShape* wanted = m_Compound;
    // The comparison is exact and made after InMassFrame, so any remaining offset or rotation
    // keeps the compound, as do zero or several children.
    if (m_Compound->getNumChildShapes() == 1 &&
        m_Compound->getChildTransform(0) == btTransform::getIdentity())
        wanted = m_Compound->getChildShape(0);
    const bool inWorld = m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr;
    if (m_Object->getCollisionShape() != wanted)
    {
        m_Object->setCollisionShape(wanted);
        // The pair algorithms made for the old shape go with it (a body that has not been through a
        // step since it entered the broadphase has none).
        if (inWorld && PairsMayHoldAlgorithms())
            m_Scene->m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                m_Object->getBroadphaseHandle(), m_Scene->m_World->getDispatcher());
    }
    // Needed even when the collision shape is the same pointer, since the compound's children may
    // have changed its bounds.
    if (inWorld)
        m_Scene->m_World->updateSingleAabb(m_Object);
}

void ActorImpl::SetPose(const PxTransform& pose)
{
    m_PoseVersion = NextPoseVersion();
    m_Object->setWorldTransform(BodyPoseOf(ToBt(pose)));
    // Keeps Bullet's interpolation from starting at the place the body was moved away from.
    if (m_Dynamic)
        static_cast<btRigidBody*>(m_Object)->setInterpolationWorldTransform(m_Object->getWorldTransform());
    PoseTriggers();
    // While the scene is simulating, only the transforms change here and the broadphase boxes are
    // left untouched.
    if (m_Scene == nullptr || m_Scene->m_Simulating)
        return;
    if (m_Object->getBroadphaseHandle() != nullptr)
        m_Scene->m_World->updateSingleAabb(m_Object);
    for (ShapeImpl* s : m_Shapes)
        if (s->m_TriggerObject != nullptr && s->m_TriggerObject->getBroadphaseHandle() != nullptr)
            m_Scene->m_World->updateSingleAabb(s->m_TriggerObject);
}

// Sizes the swept sphere from the thinnest extent of the non-trigger shapes. With extents (0.5,
// 0.2, 1), minAxis() is 1, smallest is 0.2, and radius and motion threshold both become 0.1.
void ActorImpl::UpdateCcd()
{
    if (!m_Dynamic)
        return;
    btRigidBody* body = static_cast<btRigidBody*>(m_Object);
    if ((m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) == 0 || m_Shapes.empty())
    {
        // A motion threshold of 0 turns Bullet's continuous collision off for the body.
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
        return;
    }
    float smallest = std::numeric_limits<float>::max();
    for (ShapeImpl* s : m_Shapes)
    {
        if (s->IsTrigger())
            continue;
        btVector3 centre, extents;
        if (AnalyticBounds(s->m_Geometry.any(), btTransform::getIdentity(), centre, extents))
            smallest = std::min(smallest, extents.minAxis() == 0   ? extents.x()
                                          : extents.minAxis() == 1 ? extents.y()
                                                                   : extents.z());
    }
    // No shape gave bounds, for example because all are triggers; 0 then disables continuous
    // collision instead of setting a huge radius.
    if (smallest == std::numeric_limits<float>::max())
        smallest = 0;
    body->setCcdSweptSphereRadius(smallest * 0.5f);
    body->setCcdMotionThreshold(smallest * 0.5f);
}

// The checks come before the ShapeImpl is allocated, so a failed call returns null with the actor
// unchanged. A new shape joins the compound only at the next RebuildCompound.
PxShape* ActorImpl::CreateShape(const PxGeometry& geometry, const PxMaterial& material,
                                const PxTransform& localPose)
{
    if (!localPose.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::createShape: invalid local pose");
        return nullptr;
    }
    // A height field has no mass to move with: only static actors carry one.
    if (geometry.getType() == PxGeometryType::eHEIGHTFIELD && m_Dynamic)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::createShape: a height field belongs to a static actor");
        return nullptr;
    }
    btCollisionShape* shape = MakeBulletShape(geometry);
    if (shape == nullptr)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::createShape: invalid geometry");
        return nullptr;
    }
    ShapeImpl* s =
        new ShapeImpl(this, shape, geometry.getType(),
                      const_cast<MaterialImpl*>(static_cast<const MaterialImpl*>(&material)), localPose);
    s->m_Geometry.storeAny(geometry);
    s->HoldMesh();
    m_Shapes.push_back(s);
    ++m_ShapeVersion;
    MarkCompoundDirty();
    // The new shape may be thinner than the others. This has to follow storeAny, because UpdateCcd
    // reads the stored geometry.
    if (m_Dynamic && (m_DynFlags & PxRigidBodyFlag::eENABLE_CCD) != 0)
        UpdateCcd();
    return s;
}

// The order matters: the scene, the list and the Bullet objects let go of the shape before
// anything is deleted. The shape must belong to this actor, as erasing the end iterator is
// undefined.
void ActorImpl::RemoveShape(ShapeImpl* shape)
{
    if (m_Scene != nullptr)
        m_Scene->ForgetShape(shape);
    m_Shapes.erase(std::find(m_Shapes.begin(), m_Shapes.end(), shape));
    ++m_ShapeVersion;
    DropShapeObject(shape->m_Shape);
    delete shape->m_TriggerObject;
    delete shape->m_TriggerCompound;
    delete shape;
}
} // namespace kit
} // namespace physx
