// The scene: pair filtering, the near callback and contact callbacks Bullet calls, adding and removing
// actors and cloths, stepping with simulate and fetchResults, and the contact and trigger reports.
#include "platform/physics3d/src/KitScene.h"
#include "platform/physics3d/src/KitCloth.h"

namespace physx
{
namespace kit
{
// Builds the compounds of the actors in the dirty list, then empties the list. It is const, so
// read paths can call it too; simulate runs it before the step starts.
void SceneImpl::FlushCompounds() const
{
    // The count mirrors the size of m_DirtyActors, so the common case of nothing to do costs one
    // atomic read and no lock. The acquire pairs with the release stores below and in removeActor:
    // a thread that reads zero also sees the work that came before the store.
    if (m_DirtyCount.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::mutex> lock(m_DirtyMutex);
    for (ActorImpl* a : m_DirtyActors)
        a->EnsureCompound();
    m_DirtyActors.clear();
    // Stored last, after the compounds are built and the list is empty. If zero were stored
    // earlier, another thread could leave at the test above while compounds are still being built.
    m_DirtyCount.store(0, std::memory_order_release);
}

// Builds the joints waiting in m_PendingJoints in one batch: take the list, sort it, count and
// reserve links on the bodies, then build each joint.
void SceneImpl::FlushJoints()
{
    if (m_PendingJoints.empty())
        return;
    // Built in creation order: the world's constraint order, which the solver follows, depends only
    // on which joints exist, not on the order their settings were touched in.
    std::vector<JointImpl*> pending;
    // The member list is emptied before anything is built, so a joint queued while BuildNow runs
    // lands in a fresh list and not in the one being walked.
    pending.swap(m_PendingJoints);
    std::sort(pending.begin(), pending.end(),
              [](JointImpl* x, JointImpl* y) { return x->m_Creation < y->m_Creation; });
    for (JointImpl* j : pending)
        j->m_PendingIn = nullptr;
    // Each constraint that disables collision between its bodies adds a link to both of them: the
    // bodies' link lists are sized once for the whole batch.
    for (int pass = 0; pass < 2; ++pass)
        for (JointImpl* j : pending)
        {
            // A joint that is broken or leaves collision enabled adds no link, so it is not
            // counted. Both passes use the same test and so visit the same joints.
            if ((j->m_Flags & (PxConstraintFlag::eBROKEN | PxConstraintFlag::eCOLLISION_ENABLED)) != 0)
                continue;
            for (PxRigidActor* actor : j->m_Actors)
            {
                ActorImpl* a = actor != nullptr ? ImplOf(*actor) : nullptr;
                // A side without an actor, a static actor, or an actor outside this scene takes no
                // part. The cast to KitBody below relies on the m_Dynamic test.
                if (a == nullptr || !a->m_Dynamic || a->m_Scene != this)
                    continue;
                // Pass 0 counts and pass 1 reserves. With three joints on one body the count
                // reaches 3; pass 1 reserves 3 at the first of them and zeroes the count, so the
                // other two skip the body. The zero also leaves the counter ready for the next
                // batch.
                if (pass == 0)
                    ++a->m_LinksToReserve;
                else if (a->m_LinksToReserve > 0)
                {
                    static_cast<KitBody*>(a->m_Object)->ReserveLinks(a->m_LinksToReserve);
                    a->m_LinksToReserve = 0;
                }
            }
        }
    for (JointImpl* j : pending)
        j->BuildNow();
}

namespace
{
// Kinematic-static and kinematic-kinematic pairs, and static-static pairs, never meet.
bool PairCanMeet(const ActorImpl* a, const ActorImpl* b)
{
    // Shapes of one actor, and its own trigger objects, do not collide with each other.
    if (a == b)
        return false;
    // A pair needs at least one side that is dynamic and not kinematic. Kinematic state is read at
    // each call, so the answer can change while both actors stay in the scene.
    bool aStill = !a->m_Dynamic || a->IsKinematic();
    bool bStill = !b->m_Dynamic || b->IsKinematic();
    return !(aStill && bStill);
}
} // namespace

// Decides by actor alone whether two overlapping proxies become a pair. Shape filtering comes
// later, in ChildPairCallback and KitNearCallback, because one proxy can stand for a compound of
// many shapes.
bool SceneImpl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const ObjectLink* l0 = static_cast<const ObjectLink*>(o0->getUserPointer());
    const ObjectLink* l1 = static_cast<const ObjectLink*>(o1->getUserPointer());
    // An object without a link does not belong to a kit actor; its pairs are let through.
    if (l0 == nullptr || l1 == nullptr)
        return true;
    // Two triggers meet too: the pair is reported once, the shape made first as its trigger.
    return PairCanMeet(l0->actor, l1->actor);
}

// Returns the filter decision for two shapes, running the user's shader at the first request and
// answering from the cache until ForgetFilterPairs drops the pair. ChildPairCallback,
// KitNearCallback and BuildReports all ask here, so collision and reports follow one decision.
SceneImpl::FilterResult SceneImpl::Filter(ShapeImpl* a, ShapeImpl* b)
{
    // The older shape goes first. Shapes created as 7 and 3 are looked up as (3, 7) whichever way
    // round they arrive, so a pair has one cache entry and the shader gets its arguments in a
    // fixed order.
    if (a->m_Creation > b->m_Creation)
        std::swap(a, b);
    if (const FilterResult* found = m_FilterCache.Find(a->m_Creation, b->m_Creation))
        return *found;
    Called(testhooks::kFilterShader);
    // Starts at zero, so a shader that leaves the flags alone asks for no notifications.
    PxPairFlags flags = 0;
    PxFilterFlags result = m_Shader(a->m_Actor->Attributes(a->IsTrigger()), a->m_SimFilter,
                                    b->m_Actor->Attributes(b->IsTrigger()), b->m_SimFilter, flags,
                                    m_ShaderData.empty() ? nullptr : m_ShaderData.data(),
                                    static_cast<PxU32>(m_ShaderData.size()));
    // Kill and suppress have the same effect here: the pair makes no contacts, and the answer
    // stays until the filtering of one of its shapes is forgotten.
    FilterResult r{(result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0, flags};
    m_FilterCache.Insert(a->m_Creation, b->m_Creation, r);
    // Marks both shapes as having cache entries. ForgetFilterPairs returns at once for an unmarked
    // shape, so a missing mark would leave stale results behind.
    a->m_FilterCached = true;
    b->m_FilterCached = true;
    return r;
}

namespace
{
// Bullet calls this for pairs of child shapes when a compound is involved; false skips the pair.
// Shapes that carry no kit shape, or whose actor is in no scene, are left to collide.
bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b)
{
    ShapeImpl* sa = static_cast<ShapeImpl*>(a->getUserPointer());
    ShapeImpl* sb = static_cast<ShapeImpl*>(b->getUserPointer());
    if (sa == nullptr || sb == nullptr || sa->m_Actor->m_Scene == nullptr)
        return true;
    if (!PairCanMeet(sa->m_Actor, sb->m_Actor))
        return false;
    return !sa->m_Actor->m_Scene->Filter(sa, sb).suppress;
}

// Pairs of two shapes that collide as themselves (no compound, so no child-pair callback) are
// filtered here, every step, from the cached result; a suppressed pair's points are dropped.
void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionShape* c0 =
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getCollisionShape();
    const btCollisionShape* c1 =
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getCollisionShape();
    // With a compound on either side the child shapes are what gets filtered, and
    // ChildPairCallback does that inside the compound's algorithm.
    if (!c0->isCompound() && !c1->isCompound())
    {
        ShapeImpl* s0 = static_cast<ShapeImpl*>(c0->getUserPointer());
        ShapeImpl* s1 = static_cast<ShapeImpl*>(c1->getUserPointer());
        if (s0 != nullptr && s1 != nullptr && s0->m_Actor->m_Scene != nullptr &&
            (!PairCanMeet(s0->m_Actor, s1->m_Actor) || s0->m_Actor->m_Scene->Filter(s0, s1).suppress))
        {
            // The algorithm and its manifolds outlive a step. Returning without clearing them
            // would leave the points of earlier steps for the solver and for BuildReports, so a
            // pair that becomes suppressed while touching would go on colliding.
            if (pair.m_algorithm != nullptr)
            {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i)
                    manifolds[i]->clearManifold();
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Materials combine per contact; the child shapes give the two materials.
// The kit shape of a contact side: the shape itself, or, for a triangle of a mesh, the mesh shape
// above it.
const ShapeImpl* ContactShape(const btCollisionObjectWrapper* w)
{
    // Bullet collides mesh triangles through a temporary triangle shape without a user pointer.
    // Walking up the wrappers reaches the first shape that has one; null means that no level has
    // any.
    for (; w != nullptr; w = w->m_parent)
        if (const void* p = w->getCollisionShape()->getUserPointer())
            return static_cast<const ShapeImpl*>(p);
    return nullptr;
}

// True for a triangle whose collision object has the mesh itself as its root shape. A mesh inside
// a compound gives false, since the object's shape is then the compound, and its contact normals
// are not adjusted.
bool IsTriangleMeshObject(const btCollisionObjectWrapper* w)
{
    const int type = w->getCollisionObject()->getCollisionShape()->getShapeType();
    return w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE &&
           (type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
}

// Materials combine per contact; the child shapes give the two materials. On a triangle mesh the
// contact normal of an inner edge is corrected from the mesh's edge information.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1)
{
    // The function wants the triangle's side first, so the wrappers, part and index are exchanged
    // when the mesh is the second object.
    if (IsTriangleMeshObject(w0))
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    else if (IsTriangleMeshObject(w1))
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    const ShapeImpl* s0 = ContactShape(w0);
    const ShapeImpl* s1 = ContactShape(w1);
    // Bullet has already filled in friction and restitution from the two objects, so leaving here
    // keeps those values.
    if (s0 == nullptr || s1 == nullptr || s0->m_Material == nullptr || s1->m_Material == nullptr)
        return false;
    const MaterialImpl* m0 = s0->m_Material;
    const MaterialImpl* m1 = s1->m_Material;
    // Bullet has one friction coefficient: the dynamic friction serves for static contact too.
    cp.m_combinedFriction = Combine(m0->m_FrictionMode, m1->m_FrictionMode, m0->m_Dynamic, m1->m_Dynamic);
    cp.m_combinedRestitution =
        Combine(m0->m_RestitutionMode, m1->m_RestitutionMode, m0->m_Restitution, m1->m_Restitution);
    return true;
}

std::once_flag s_GlobalsOnce;

// Installs the Bullet settings that are process-wide variables and not part of a world. Every
// scene's constructor calls this, and the once flag keeps scenes created on several threads from
// writing them at the same time.
void InstallGlobals()
{
    std::call_once(s_GlobalsOnce,
                   []
                   {
                       // Seconds a body has to stay below its sleeping thresholds before Bullet
                       // lets it fall asleep.
                       gDeactivationTime = 0.4f;
                       gContactAddedCallback = &ContactAdded;
                       gCompoundChildShapePairCallback = &ChildPairCallback;
                       gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
                   });
}
} // namespace

// Builds the Bullet world from its parts and prepares the step task. The scene owns the parts and
// deletes them in its destructor; the callback and the dispatcher come from the descriptor and are
// not deleted there.
SceneImpl::SceneImpl(const PxSceneDesc& desc)
    : m_Callback(desc.simulationEventCallback),
      m_Shader(desc.filterShader != nullptr ? desc.filterShader : &PxDefaultSimulationFilterShader),
      m_Dispatcher(desc.cpuDispatcher), m_Flags(desc.flags)
{
    InstallGlobals();
    // The shader's constant block is copied, so the caller's memory need not outlive this call.
    // Without data the vector stays empty and Filter passes null and size zero.
    if (desc.filterShaderData != nullptr && desc.filterShaderDataSize > 0)
        m_ShaderData.assign(static_cast<const char*>(desc.filterShaderData),
                            static_cast<const char*>(desc.filterShaderData) + desc.filterShaderDataSize);
    m_Config = new btDefaultCollisionConfiguration();
    m_CollisionDispatcher = new btCollisionDispatcher(m_Config);
    m_Broadphase = new btDbvtBroadphase();
    m_Solver = new btSequentialImpulseConstraintSolver();
    m_World = new btDiscreteDynamicsWorld(m_CollisionDispatcher, m_Broadphase, m_Solver, m_Config);
    // With this callback set, the pair cache asks it instead of comparing the filter groups and
    // masks of the proxies.
    m_World->getPairCache()->setOverlapFilterCallback(&m_OverlapFilter);
    m_CollisionDispatcher->setNearCallback(&KitNearCallback);
    m_World->setGravity(ToBt(desc.gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    m_TaskManager = new PxTaskManager(m_Dispatcher);
    m_StepTask.scene = this;
    s_LiveObjects++;
    s_LiveScenes++;
}

SceneImpl::~SceneImpl()
{
    // Waits for a running step, since it uses the world, the actors and the cloths freed below. It
    // also clears m_Simulating; otherwise removeActor would refuse each cloth and the loop over
    // m_Cloths would not end. The event callback can still be called from here.
    fetchResults(true, nullptr);
    while (!m_Actors.empty())
        removeActor(*m_Actors.back()->m_Self, false);
    while (!m_Cloths.empty())
        removeActor(*m_Cloths.back());
    // The world goes first because it holds pointers to the solver, broadphase and dispatcher, and
    // the dispatcher in turn uses the configuration.
    delete m_World;
    delete m_Solver;
    delete m_Broadphase;
    delete m_CollisionDispatcher;
    delete m_Config;
    delete m_TaskManager;
    s_LiveObjects--;
    s_LiveScenes--;
}

void SceneImpl::release()
{
    delete this;
}

void SceneImpl::AddObject(btCollisionObject* object, bool dynamic)
{
    // The flag selects the cast, so it may be true only for an object that is a btRigidBody. Other
    // objects get the static group and a mask of everything but static.
    if (dynamic)
        m_World->addRigidBody(static_cast<btRigidBody*>(object));
    else
        m_World->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Reports why an actor cannot be added now: it is in a scene already, or this scene is stepping.
bool SceneImpl::RefusesAdd(bool assigned) const
{
    if (assigned)
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxScene::addActor: Actor already assigned to a scene. Call will be ignored!");
        return true;
    }
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxScene::addActor: not allowed while simulation is running.");
        return true;
    }
    return false;
}

// Puts the actor's body and its trigger objects into the world, files it in m_Actors and rebuilds
// its joints. On refusal an error is reported and nothing is changed.
void SceneImpl::addActor(PxRigidActor& actor)
{
    Called(testhooks::kAddActor);
    ActorImpl* impl = ImplOf(actor);
    if (RefusesAdd(impl->m_Scene != nullptr))
        return;
    // The compound is finished before the object enters the world, so the broadphase proxy is
    // created with the bounds of the final shape.
    impl->EnsureCompound();
    impl->m_Scene = this;
    impl->m_ProxyStep = m_StepCount;
    if (impl->m_Dynamic)
    {
        // Static and kinematic objects are also collision objects with filter groups of static ones.
        btRigidBody* body = static_cast<btRigidBody*>(impl->m_Object);
        m_World->addRigidBody(body);
    }
    else
        AddObject(impl->m_Object, false);
    // Trigger objects are separate collision objects. They are moved to the actor's pose before
    // they are added, so their first bounds are in the right place.
    impl->PoseTriggers();
    for (ShapeImpl* s : impl->m_Shapes)
        if (s->m_TriggerObject != nullptr)
            AddObject(s->m_TriggerObject, false);
    // m_Actors stays sorted by creation number, so the loops over it run in the same order however
    // the actors were added. With 2, 5 and 9 present, actor 7 goes in before 9.
    auto at = std::lower_bound(m_Actors.begin(), m_Actors.end(), impl,
                               [](ActorImpl* x, ActorImpl* y) { return x->m_Creation < y->m_Creation; });
    m_Actors.insert(at, impl);
    // Comes after m_Scene is set, because joints are built according to the scene their actors are
    // in.
    RebuildJoints(*impl);
}

// Cloths do not enter the Bullet world; Step advances them itself, in the order they were added.
void SceneImpl::addActor(PxCloth& cloth)
{
    ClothImpl& impl = static_cast<ClothImpl&>(cloth);
    if (RefusesAdd(impl.m_Scene != nullptr))
        return;
    impl.m_Scene = this;
    m_Cloths.push_back(&impl);
}

void SceneImpl::removeActor(PxCloth& cloth)
{
    ClothImpl& impl = static_cast<ClothImpl&>(cloth);
    // A cloth from another scene, or from none, is ignored without an error.
    if (impl.m_Scene != this)
        return;
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxScene::removeActor: not allowed while simulation is running.");
        return;
    }
    m_Cloths.erase(std::find(m_Cloths.begin(), m_Cloths.end(), &impl));
    impl.m_Scene = nullptr;
}

// Copies from the first cloth on and returns how many were written, not how many exist: with five
// cloths and room for three it returns 3.
PxU32 SceneImpl::getCloths(PxCloth** buffer, PxU32 bufferSize) const
{
    PxU32 n = 0;
    for (; n < bufferSize && n < m_Cloths.size(); ++n)
        buffer[n] = m_Cloths[n];
    return n;
}

void SceneImpl::ForgetFilterPairs(ShapeImpl* shape)
{
    if (!shape->m_FilterCached)
        return;
    // Erases every cached pair this shape is part of. The partners keep their marks, which costs
    // them at most a search that finds nothing.
    m_FilterCache.EraseShape(shape->m_Creation);
    shape->m_FilterCached = false;
}

// Removes a shape from the filter cache and from both touch lists, which hold raw pointers to it.
// Current touches become lost touches that BuildReports delivers at the next fetch.
void SceneImpl::ForgetShape(ShapeImpl* shape)
{
    ForgetFilterPairs(shape);
    // Lost touches waiting for the next fetch forget the shape too; with both sides gone nothing is
    // left to report.
    for (TouchRecord& waiting : m_RemovedTouches)
        for (ShapeImpl*& side : waiting.shapes)
            if (side == shape)
                side = nullptr;
    m_RemovedTouches.erase(std::remove_if(m_RemovedTouches.begin(), m_RemovedTouches.end(),
                                          [](const TouchRecord& r)
                                          { return r.shapes[0] == nullptr && r.shapes[1] == nullptr; }),
                           m_RemovedTouches.end());
    size_t kept = 0;
    for (size_t i = 0; i < m_TouchingCount; ++i)
    {
        TouchRecord& rec = m_Touching[i];
        if (rec.shapes[0] == shape || rec.shapes[1] == shape)
        {
            // Reported lost at the next fetch; the removed side is null there.
            TouchRecord lost = rec;
            lost.points.clear();
            if (lost.shapes[0] == shape)
                lost.shapes[0] = nullptr;
            else
                lost.shapes[1] = nullptr;
            m_RemovedTouches.push_back(std::move(lost));
        }
        else
        {
            // Moves kept records forward in order, since BuildReports needs m_Touching sorted by
            // key. With touches A, B, C and B forgotten, C is swapped into slot 1 and the count
            // becomes 2; B's record stays in slot 2 as a spare whose storage is used again.
            if (kept != i)
                std::swap(m_Touching[kept], rec);
            ++kept;
        }
    }
    m_TouchingCount = kept;
}

// Undoes addActor: joints first, then the touches, filter results and trigger objects of each
// shape, then the body, and last the entries in the scene's lists.
void SceneImpl::removeActor(PxRigidActor& actor, bool)
{
    Called(testhooks::kRemoveActor);
    ActorImpl* impl = ImplOf(actor);
    if (impl->m_Scene != this)
    {
        KIT_ERROR(eINVALID_PARAMETER,
                  "PxScene::removeActor: Actor not assigned to scene. Call will be ignored!");
        return;
    }
    // Done while the body is still in the world, so no joint of this scene is left holding a body
    // that has gone.
    DetachJoints(*impl);
    for (ShapeImpl* s : impl->m_Shapes)
    {
        // A touch between two shapes that are both removed before the next fetch ends with two
        // null sides and is dropped without a report.
        ForgetShape(s);
        if (s->m_TriggerObject != nullptr)
            m_World->removeCollisionObject(s->m_TriggerObject);
    }
    if (impl->m_Dynamic)
        m_World->removeRigidBody(static_cast<btRigidBody*>(impl->m_Object));
    else
        m_World->removeCollisionObject(impl->m_Object);
    // Erasing keeps the creation order that addActor's binary search depends on.
    m_Actors.erase(std::find(m_Actors.begin(), m_Actors.end(), impl));
    {
        // A marked actor leaves the list and stays marked: it is rebuilt when read or added again.
        std::lock_guard<std::mutex> lock(m_DirtyMutex);
        m_DirtyActors.erase(std::remove(m_DirtyActors.begin(), m_DirtyActors.end(), impl),
                            m_DirtyActors.end());
        m_DirtyCount.store(m_DirtyActors.size(), std::memory_order_release);
    }
    impl->m_Scene = nullptr;
    // Runs with m_Scene already null, so the joints are set up again for an actor outside the
    // scene.
    RebuildJoints(*impl);
}

// Drops the cached filter results of the actor's shapes, so the shader is asked again when their
// pairs next come up.
void SceneImpl::resetFiltering(PxRigidActor& actor)
{
    Called(testhooks::kResetFiltering);
    ActorImpl* impl = ImplOf(actor);
    if (impl->m_Scene != this)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxScene::resetFiltering: Actor not assigned to scene.");
        return;
    }
    if (!m_FilterCache.Empty())
        for (ShapeImpl* s : impl->m_Shapes)
            ForgetFilterPairs(s);
    // The compound child-pair callback runs every step for overlapping children, so a forgotten
    // result is decided anew at the next step without touching the broadphase pairs.
    btCollisionObject* object = impl->m_Object;
    // Bullet skips pairs in which both bodies sleep, so the body is woken for the new decision to
    // take effect in the next step.
    if (impl->m_Dynamic)
        static_cast<btRigidBody*>(object)->activate(true);
}

// Counts anew at each call. Kinematic actors are included in nbDynamicBodies, while the active
// counts keep them apart from the other dynamic ones.
void SceneImpl::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (ActorImpl* a : m_Actors)
    {
        if (!a->m_Dynamic)
            stats.nbStaticBodies++;
        else
        {
            stats.nbDynamicBodies++;
            bool active = static_cast<btRigidBody*>(a->m_Object)->isActive();
            if (a->IsKinematic())
                stats.nbActiveKinematicBodies += active ? 1 : 0;
            else
                stats.nbActiveDynamicBodies += active ? 1 : 0;
        }
    }
}

// Starts one step and returns: brings pending compounds and joints up to date, applies per-actor
// settings on the calling thread, then hands the world to m_StepTask. The results are taken over
// by fetchResults, and until then a second call is refused.
void SceneImpl::simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool)
{
    Called(testhooks::kSimulate);
    // The finite test is needed as well, because a NaN passes the comparison with zero.
    if (!std::isfinite(dt) || dt <= 0)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxScene::simulate: The elapsed time must be positive!");
        return;
    }
    if (m_Simulating)
    {
        KIT_ERROR(eINVALID_OPERATION,
                  "PxScene::simulate: Simulation is still processing last simulate call.");
        return;
    }
    // Pending work is finished here, before the task starts, so the step does not meet half-built
    // compounds or joints.
    FlushCompounds();
    FlushJoints();
    ++m_StepCount;
    // Before the step, on the calling thread: damping, kinematic targets, solver counts, triggers.
    PxU32 iterations = 1;
    for (ActorImpl* a : m_Actors)
    {
        if (!a->m_Dynamic)
            continue;
        btRigidBody* body = static_cast<btRigidBody*>(a->m_Object);
        // Taken before damping is applied; BuildReports hands it out as the velocity before the
        // solver.
        a->m_StepStartVelocity = ToPx(body->getLinearVelocity());
        if (a->IsKinematic())
        {
            // A target serves for one step. Without a new one, the actor is not moved here at the
            // next simulate.
            if (a->m_HasTarget)
            {
                body->getMotionState();
                body->setWorldTransform(a->BodyPoseOf(ToBt(a->m_Target)));
                a->m_HasTarget = false;
            }
        }
        else
        {
            // v / 1 is v: bodies without damping keep their velocities untouched.
            if (a->m_LinearDamping != 0)
                body->setLinearVelocity(body->getLinearVelocity() / (1 + dt * a->m_LinearDamping));
            if (a->m_AngularDamping != 0)
                body->setAngularVelocity(body->getAngularVelocity() / (1 + dt * a->m_AngularDamping));
            const PxVec3 alpha = a->m_AngularAcceleration;
            // Added after damping, so this step's gain is not damped, and then cleared: an
            // acceleration acts for one step unless it is set again.
            if (alpha.x != 0 || alpha.y != 0 || alpha.z != 0)
            {
                body->setAngularVelocity(body->getAngularVelocity() + ToBt(alpha) * dt);
                a->m_AngularAcceleration = PxVec3(0, 0, 0);
            }
            // Bullet has one iteration count for the whole world, so the highest request wins.
            // Actors asking for 4 and 8 give 8 for everybody; with none asking it is 1.
            iterations = std::max(iterations, a->m_PositionIters);
        }
        // Static actors were skipped above, so this reaches the actors that can move and puts
        // their triggers in place for the coming step.
        a->PoseTriggers();
    }
    m_World->getSolverInfo().m_numIterations = static_cast<int>(iterations);
    for (JointImpl* j : m_Joints)
        j->PreStep();
    m_Dt = dt;
    m_Completion = completion;
    // The step holds a reference of the completion task until it has ended, so the caller's own
    // removeReference does not start it early.
    if (completion != nullptr)
        static_cast<PxLightCpuTask*>(completion)->addReference();
    m_Simulating = true;
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // Reset before the task is started. Otherwise fetchResults could see the true left by the
        // previous step and take over results while the new step runs.
        m_StepFinished = false;
    }
    m_StepTask.setContinuation(*m_TaskManager, nullptr);
    // Drops the reference that setContinuation gave the task, which submits it to the dispatcher.
    // The step may be running from here on, so all the state it reads is set above.
    m_StepTask.removeReference();
}

// Body of the step task: bodies first, then cloths, then the signal for fetchResults, and last the
// completion task.
void SceneImpl::Step()
{
    // With zero substeps allowed Bullet uses a variable time step: it advances once by m_Dt and
    // keeps no remainder for later.
    m_World->stepSimulation(m_Dt, 0, m_Dt);
    const btVector3 gravity = m_World->getGravity();
    for (ClothImpl* cloth : m_Cloths)
        cloth->Step(m_Dt, gravity);
    // Read before the finish is signalled. After that a waiting thread may fetch and call simulate
    // again, which overwrites m_Completion.
    PxBaseTask* completion = m_Completion;
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // Set under the mutex, so a thread in fetchResults cannot test the flag, miss the change
        // and then sleep through the notification.
        m_StepFinished = true;
    }
    m_StepDone.notify_all();
    // Dropping the step's reference starts the completion task once the caller has dropped its own.
    if (completion != nullptr)
        static_cast<PxLightCpuTask*>(completion)->removeReference();
}

// Ends the step begun by simulate: waits for it, updates pose versions and triggers, tests joints
// for breaking, then reports. Returns false if no step was started, or if it is still running and
// block is false; in that case m_Simulating stays set and the caller can ask again.
bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!m_Simulating)
        return false;
    Called(testhooks::kFetchResults);
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (!block && !m_StepFinished)
            return false;
        m_StepDone.wait(lock, [this] { return m_StepFinished; });
    }
    m_Simulating = false;
    const uint64_t stepped = NextPoseVersion();
    for (ActorImpl* a : m_Actors)
    {
        // All actors of the scene, static ones too, get the same new version number after a step.
        a->m_PoseVersion = stepped;
        // The step moved the bodies, so the trigger objects are brought after them once more.
        a->PoseTriggers();
    }
    m_Broken.clear();
    // Every joint is tested, also when there is no callback. Broken ones are collected first, so
    // onConstraintBreak runs after the walk over m_Joints is over.
    for (JointImpl* j : m_Joints)
        if (j->MeasureAndTestBreak())
            m_Broken.push_back(PxConstraintInfo{j->m_Self->getConstraint(), j->m_Self, j->m_Type});
    if (!m_Broken.empty() && m_Callback != nullptr)
        m_Callback->onConstraintBreak(m_Broken.data(), static_cast<PxU32>(m_Broken.size()));
    BuildReports();
    return true;
}

// Turns Bullet's manifolds into touch events in three stages: gather one record per run of points,
// sort and merge them so each shape pair has one record, then compare with the records of the
// previous fetch in m_Touching. The records of this fetch become m_Touching at the end.
void SceneImpl::BuildReports()
{
    // One record per run of points of one shape pair; child manifolds of a pair merge below.
    m_NowCount = 0;
    auto child = [](const btCollisionShape* shape, int index) -> ShapeImpl*
    {
        // A kit shape names itself, also a height field's, which is a compound of its own.
        if (!shape->isCompound() || shape->getUserPointer() != nullptr)
            return static_cast<ShapeImpl*>(shape->getUserPointer());
        const btCompoundShape* c = static_cast<const btCompoundShape*>(shape);
        if (c->getNumChildShapes() == 0)
            return nullptr;
        // Bullet gives a negative index where it has no child to name; such a point is put down to
        // the first child.
        if (index < 0 || index >= c->getNumChildShapes())
            index = 0;
        return static_cast<ShapeImpl*>(c->getChildShape(index)->getUserPointer());
    };
    int manifolds = m_CollisionDispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = m_CollisionDispatcher->getManifoldByIndexInternal(i);
        if (m->getBody0()->getUserPointer() == nullptr || m->getBody1()->getUserPointer() == nullptr)
            continue;
        const btCollisionShape* c0 = m->getBody0()->getCollisionShape();
        const btCollisionShape* c1 = m->getBody1()->getCollisionShape();
        TouchRecord* rec = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ShapeImpl* s0 = child(c0, pt.m_index0);
            ShapeImpl* s1 = child(c1, pt.m_index1);
            if (s0 == nullptr || s1 == nullptr)
                continue;
            // Bullet keeps points a little beyond touching. With contact offsets of 0.02 and 0.05,
            // a point at distance 0.03 counts and one at 0.06 does not; a pair with no counted
            // point gets no record.
            if (pt.getDistance() > std::max(s0->m_ContactOffset, s1->m_ContactOffset))
                continue;
            // Older shape first, as in Filter, so a pair has the same key in every manifold and
            // every step. Position and normal below are exchanged to match.
            bool swapped = s0->m_Creation > s1->m_Creation;
            ShapeImpl* a = swapped ? s1 : s0;
            ShapeImpl* b = swapped ? s0 : s1;
            PairKey key(a->m_Creation, b->m_Creation);
            // A new record starts whenever the pair changes within a manifold. Points of pairs P,
            // P, Q, P give three records, and the merge below joins the two of P.
            if (rec == nullptr || rec->key != key)
            {
                // Records past m_NowCount are spares from earlier steps, and the vector grows only
                // when they run out. Growing can move the records, so rec is set again straight
                // afterwards.
                if (m_NowCount == m_Now.size())
                    m_Now.emplace_back();
                rec = &m_Now[m_NowCount++];
                rec->key = key;
                rec->shapes[0] = a;
                rec->shapes[1] = b;
                rec->trigger = a->IsTrigger() || b->IsTrigger();
                // Normally answered from the cache that the collision callbacks filled; after a
                // reset the shader may be asked from here.
                rec->flags = Filter(a, b).pairFlags;
                rec->points.clear();
            }
            if (rec->trigger)
                continue;
            PxContactPairPoint out;
            out.position = ToPx(swapped ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            // The normal points from the second shape to the first.
            btVector3 n = swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            out.normal = ToPx(n);
            out.separation = pt.getDistance();
            out.impulse = ToPx(n * pt.getAppliedImpulse());
            rec->points.push_back(out);
        }
    }
    // Sorted by key (ties in manifold order, so merged points keep it), then runs of one key merged.
    // The order is found on indices and the records are swapped into m_Sorted once, keeping the
    // storage of both vectors for the next step.
    m_Order.resize(m_NowCount);
    for (size_t i = 0; i < m_NowCount; ++i)
        m_Order[i] = static_cast<uint32_t>(i);
    std::sort(m_Order.begin(), m_Order.end(),
              [this](uint32_t x, uint32_t y)
              { return m_Now[x].key < m_Now[y].key || (m_Now[x].key == m_Now[y].key && x < y); });
    if (m_Sorted.size() < m_NowCount)
        m_Sorted.resize(m_NowCount);
    size_t merged = 0;
    // Keys (2,5), (1,3), (2,5) are visited as indices 1, 0, 2. The result is (1,3) and (2,5), and
    // the points of record 2 are appended to those of record 0.
    for (uint32_t index : m_Order)
    {
        TouchRecord& rec = m_Now[index];
        if (merged > 0 && m_Sorted[merged - 1].key == rec.key)
        {
            std::vector<PxContactPairPoint>& into = m_Sorted[merged - 1].points;
            into.insert(into.end(), rec.points.begin(), rec.points.end());
            continue;
        }
        std::swap(m_Sorted[merged], rec);
        ++merged;
    }
    m_Now.swap(m_Sorted);
    m_NowCount = merged;

    // Without a callback the touches are still remembered for the next comparison, and waiting
    // lost touches are dropped so that they do not pile up.
    if (m_Callback == nullptr)
    {
        m_Touching.swap(m_Now);
        std::swap(m_TouchingCount, m_NowCount);
        m_RemovedTouches.clear();
        return;
    }
    std::vector<PxTriggerPair> triggers;
    // Delivers one event: trigger pairs are gathered for a single onTrigger call at the end,
    // contact pairs go to onContact at once.
    auto report = [&](const TouchRecord& rec, PxPairFlag::Enum event, PxU16 removedFlags)
    {
        if (rec.trigger)
        {
            ShapeImpl* t =
                (rec.shapes[0] != nullptr && rec.shapes[0]->IsTrigger()) ? rec.shapes[0] : rec.shapes[1];
            ShapeImpl* o = (t == rec.shapes[0]) ? rec.shapes[1] : rec.shapes[0];
            // Triggers report entering and leaving, not staying.
            if (event == PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
                return;
            PxTriggerPair tp;
            tp.triggerShape = t;
            tp.triggerActor = t != nullptr ? t->m_Actor->m_Self : nullptr;
            tp.otherShape = o;
            tp.otherActor = o != nullptr ? o->m_Actor->m_Self : nullptr;
            tp.status = event;
            tp.flags = static_cast<PxU8>((t == nullptr ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0) |
                                         (o == nullptr ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : 0));
            triggers.push_back(tp);
            return;
        }
        // A contact event goes out only if the pair's filter flags ask for it. The default shader
        // sets no notify flag for ordinary shapes, so their contacts are not reported.
        if ((rec.flags & event) == 0)
            return;
        PxContactPairHeader header;
        header.actors[0] = rec.shapes[0] != nullptr ? rec.shapes[0]->m_Actor->m_Self : nullptr;
        header.actors[1] = rec.shapes[1] != nullptr ? rec.shapes[1]->m_Actor->m_Self : nullptr;
        for (int side = 0; side < 2; ++side)
            if (rec.shapes[side] != nullptr)
                header.preSolverVelocity[side] = rec.shapes[side]->m_Actor->m_StepStartVelocity;
        PxContactPair pair;
        pair.shapes[0] = rec.shapes[0];
        pair.shapes[1] = rec.shapes[1];
        pair.events = event;
        pair.flags = removedFlags;
        if (rec.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS)
        {
            // Points into the record, so the contacts are there for the length of the callback; a
            // listener that needs them longer copies them with extractContacts.
            pair.points = rec.points.data();
            pair.contactCount = static_cast<PxU32>(rec.points.size());
        }
        m_Callback->onContact(header, &pair, 1);
    };

    for (const TouchRecord& rec : m_RemovedTouches)
        report(rec, PxPairFlag::eNOTIFY_TOUCH_LOST,
               static_cast<PxU16>((rec.shapes[0] == nullptr ? PxContactPairFlag::eREMOVED_SHAPE_0 : 0) |
                                  (rec.shapes[1] == nullptr ? PxContactPairFlag::eREMOVED_SHAPE_1 : 0)));
    m_RemovedTouches.clear();
    // Lost: touching before, not now. Found and persists: touching now. Both in key order.
    size_t j = 0;
    // Both lists are sorted by key and hold each key once, so one forward walk finds the losses.
    // With (1,2), (1,4) before and (1,4), (3,5) now, this loop reports (1,2) lost; the next one
    // reports (1,4) persisting and (3,5) found.
    for (size_t i = 0; i < m_TouchingCount; ++i)
    {
        while (j < m_NowCount && m_Now[j].key < m_Touching[i].key)
            ++j;
        if (j == m_NowCount || m_Now[j].key != m_Touching[i].key)
            report(m_Touching[i], PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
    }
    j = 0;
    for (size_t i = 0; i < m_NowCount; ++i)
    {
        while (j < m_TouchingCount && m_Touching[j].key < m_Now[i].key)
            ++j;
        const bool before = j < m_TouchingCount && m_Touching[j].key == m_Now[i].key;
        report(m_Now[i], before ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND, 0);
    }
    // The current records become the previous ones, and the old list goes back to m_Now so that
    // its storage is used again.
    m_Touching.swap(m_Now);
    std::swap(m_TouchingCount, m_NowCount);
    if (!triggers.empty())
        m_Callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
}
} // namespace kit

// Filter used when the descriptor names none. It ignores the filter data: a pair with a trigger
// notifies when touch is found and lost, and other pairs are solved without notifications.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes a0, PxFilterData,
                                              PxFilterObjectAttributes a1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// Copies at most bufferSize contacts and returns the number copied: six contacts and a buffer of
// four give 4, and the last two are left out.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    PxU32 n = std::min(bufferSize, contactCount);
    for (PxU32 i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}

// Thresholds scale with the units of the simulation: a speed of 10 gives a bounce threshold of 2,
// and a length of 1 gives a contact margin of 0.01.
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length),
      meshContactMargin(0.01f * scale.length), contactCorrelationDistance(0.025f * scale.length)
{
}

// A bounce threshold of zero is accepted; a negative, infinite or NaN one is not. The dispatcher
// is required because each step runs as a task.
bool PxSceneDesc::isValid() const
{
    return gravity.isFinite() && std::isfinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0 &&
           filterShader != nullptr && cpuDispatcher != nullptr;
}
} // namespace physx
