// The scene: its Bullet world, the filter cache of shape pairs, pending compounds and joints, and the
// reports built from the manifolds.
#pragma once

#include "platform/physics3d/src/KitActors.h"

namespace physx::kit
{
// Filter results by shape pair (the two creation numbers, smaller first), in one flat table with
// linear probing: the child-pair callback looks a pair up every step, so the lookup stays within a
// cache line or two. Erased slots become tombstones until the next growth.
struct FilterValue
{
    bool suppress;
    PxPairFlags pairFlags;
};

class FilterCache
{
public:
    const FilterValue* Find(uint64_t a, uint64_t b) const
    {
        if (m_Slots.empty())
            return nullptr;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(a, b) & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.a == kEmpty)
                return nullptr;
            if (slot.a == a && slot.b == b)
                return &slot.value;
        }
    }
    void Insert(uint64_t a, uint64_t b, const FilterValue& value)
    {
        if ((m_Used + m_Tombstones + 1) * 2 > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        size_t i = Hash(a, b) & mask;
        while (m_Slots[i].a != kEmpty && m_Slots[i].a != kTombstone)
            i = (i + 1) & mask;
        if (m_Slots[i].a == kTombstone)
            m_Tombstones--;
        m_Slots[i] = Slot{a, b, value};
        m_Used++;
    }
    bool Empty() const { return m_Used == 0; }
    // Forgets every pair of the shape.
    void EraseShape(uint64_t creation)
    {
        if (m_Used == 0)
            return;
        for (Slot& slot : m_Slots)
            if (slot.a != kEmpty && slot.a != kTombstone && (slot.a == creation || slot.b == creation))
            {
                slot.a = kTombstone;
                m_Used--;
                m_Tombstones++;
            }
    }

private:
    // Creation numbers start at 1, so 0 and the largest number never name a shape.
    static constexpr uint64_t kEmpty = 0;
    static constexpr uint64_t kTombstone = ~uint64_t(0);
    struct Slot
    {
        uint64_t a, b;
        FilterValue value;
    };
    static size_t Hash(uint64_t a, uint64_t b)
    {
        uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull + (a << 6));
        h ^= h >> 29;
        return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 16);
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        size_t capacity = 64;
        while (capacity < (m_Used + 1) * 4)
            capacity *= 2;
        m_Slots.assign(capacity, Slot{kEmpty, 0, FilterValue{false, 0}});
        m_Used = 0;
        m_Tombstones = 0;
        for (const Slot& slot : old)
            if (slot.a != kEmpty && slot.a != kTombstone)
                Insert(slot.a, slot.b, slot.value);
    }

    std::vector<Slot> m_Slots;
    size_t m_Used = 0;
    size_t m_Tombstones = 0;
};

class SceneImpl final : public PxScene
{
public:
    explicit SceneImpl(const PxSceneDesc& desc);
    ~SceneImpl() override;
    void setGravity(const PxVec3& g) override
    {
        if (!g.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxScene::setGravity: invalid vector");
            return;
        }
        m_World->setGravity(ToBt(g));
    }
    PxVec3 getGravity() const override { return ToPx(m_World->getGravity()); }
    void setBounceThresholdVelocity(PxReal v) override
    {
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxScene::setBounceThresholdVelocity: invalid float");
            return;
        }
        m_World->getSolverInfo().m_restitutionVelocityThreshold = v;
    }
    PxReal getBounceThresholdVelocity() const override
    {
        return m_World->getSolverInfo().m_restitutionVelocityThreshold;
    }
    void setSimulationEventCallback(PxSimulationEventCallback* cb) override { m_Callback = cb; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    PxSceneFlags getFlags() const override { return m_Flags; }
    void addActor(PxRigidActor& actor) override;
    void removeActor(PxRigidActor& actor, bool wakeOnLostTouch) override;
    void resetFiltering(PxRigidActor& actor) override;
    void addActor(PxCloth& cloth) override;
    void removeActor(PxCloth& cloth) override;
    PxU32 getCloths(PxCloth** buffer, PxU32 bufferSize) const override;
    PxU32 getNbActors(PxU32 selection) const override
    {
        PxU32 n = (selection & PxActorTypeSelectionFlag::eCLOTH) != 0 ? static_cast<PxU32>(m_Cloths.size()) : 0;
        for (ActorImpl* a : m_Actors)
            if ((a->m_Dynamic ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC
                              : PxActorTypeSelectionFlag::eRIGID_STATIC) &
                selection)
                n++;
        return n;
    }
    PxTaskManager* getTaskManager() const override { return m_TaskManager; }
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    void simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool) override;
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, const void* cache, PxReal inflation) const override;
    bool fetchResults(bool block, PxU32* errorState) override;
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    void release() override;

    void Step();
    void BuildReports();
    void AddObject(btCollisionObject* object, bool dynamic);
    bool RefusesAdd(bool assigned) const;
    // Rebuilds the compounds marked since the last step or query (see ActorImpl::MarkCompoundDirty).
    void FlushCompounds() const;
    // Builds the constraints of the joints marked since the last step (see JointImpl::Rebuild).
    void FlushJoints();
    // Drops the shape's pairs from the filter cache.
    void ForgetFilterPairs(ShapeImpl* shape);
    void ForgetShape(ShapeImpl* shape);

    // A filter result, cached per shape pair until resetFiltering.
    typedef FilterValue FilterResult;
    typedef std::pair<uint64_t, uint64_t> PairKey;
    FilterResult Filter(ShapeImpl* a, ShapeImpl* b);

    struct TouchRecord
    {
        PairKey key;
        ShapeImpl* shapes[2];
        PxPairFlags flags;
        bool trigger;
        std::vector<PxContactPairPoint> points;
    };

    btDefaultCollisionConfiguration* m_Config;
    btCollisionDispatcher* m_CollisionDispatcher;
    btDbvtBroadphase* m_Broadphase;
    btSequentialImpulseConstraintSolver* m_Solver;
    btDiscreteDynamicsWorld* m_World;
    struct OverlapFilter : btOverlapFilterCallback
    {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } m_OverlapFilter;

    PxSimulationEventCallback* m_Callback;
    PxSimulationFilterShader m_Shader;
    std::vector<char> m_ShaderData;
    PxCpuDispatcher* m_Dispatcher;
    PxTaskManager* m_TaskManager;
    PxSceneFlags m_Flags;
    std::vector<ActorImpl*> m_Actors; // in creation order
    std::vector<class ClothImpl*> m_Cloths; // in the order they were added
    // Actors of this scene whose compound waits for a rebuild. Queries are const and may run on
    // several threads at once, so the flush takes the mutex and the count is checked first.
    mutable std::vector<ActorImpl*> m_DirtyActors;
    mutable std::atomic<size_t> m_DirtyCount{0};
    mutable std::mutex m_DirtyMutex;
    std::vector<class JointImpl*> m_Joints; // joints with a constraint in the world, in creation order
    // Joints of this scene whose constraint waits to be (re)built before the next step.
    std::vector<class JointImpl*> m_PendingJoints;
    std::vector<PxConstraintInfo> m_Broken;
    FilterCache m_FilterCache;
    // Touching pairs of the last fetch, sorted by key; the first m_TouchingCount records are live,
    // the rest keep their storage for reuse, as do those of m_Now.
    std::vector<TouchRecord> m_Touching, m_Now, m_Sorted;
    std::vector<uint32_t> m_Order;
    size_t m_TouchingCount = 0, m_NowCount = 0;
    std::vector<TouchRecord> m_RemovedTouches; // lost with a removed shape, reported at the next fetch

    struct StepTask : PxLightCpuTask
    {
        SceneImpl* scene;
        void run() override { scene->Step(); }
        // No continuation: once Step has signalled the end, the task is not touched again, so the
        // next simulate may reset it at once.
        void release() override {}
        const char* getName() const override { return "Bullet Step"; }
    } m_StepTask;
    PxReal m_Dt = 0;
    // Marks the shapes one overlap query has reported already (a shape meets the query once).
    mutable uint64_t m_QueryStamp = 0;
    PxBaseTask* m_Completion = nullptr;
    bool m_Simulating = false;
    // Steps begun; a joint's constraint made before the current count has been solved since.
    uint64_t m_StepCount = 0;
    std::mutex m_StepMutex;
    std::condition_variable m_StepDone;
    bool m_StepFinished = false;
};
} // namespace physx::kit
