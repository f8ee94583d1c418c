#include "engine/objects/BehaviourManager.h"

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

// Where a pass under way stands in the group it visits: the entry of the group's array of prepared
// calls it visits next (`walk.cursor`), which stands for the member of the active list it calls next. A
// nested pass of the same manager takes the members still to visit over into `remaining` (and sets
// `takenOver`, which ends the walk of the array); the outer pass then goes on from there, appending
// each member to the active list as it calls it.
struct BehaviourPassPosition
{
    BehaviourListNode* end; // the group's active list head
    BehaviourPassPosition* outer;
    const BaseBehaviourManager* manager;
    BehaviourPassCalls* calls;
    BehaviourPassWalk walk;
    BehaviourListNode remaining;
    bool takenOver = false;

    BehaviourPassPosition(BehaviourListNode& active, BehaviourPassCalls& walked,
                          const BaseBehaviourManager* owner)
        : end(&active), outer(g_BehaviourPassPositions), manager(owner), calls(&walked)
    {
        remaining.MakeSentinel();
        g_BehaviourPassPositions = this;
    }
    ~BehaviourPassPosition() { g_BehaviourPassPositions = outer; }
    BehaviourPassPosition(const BehaviourPassPosition&) = delete;
    BehaviourPassPosition& operator=(const BehaviourPassPosition&) = delete;
};

BehaviourPassPosition* g_BehaviourPassPositions = nullptr;
uint32_t g_BehaviourPassCallsEpoch = 0;

void InvalidateBehaviourPassCalls()
{
    ++g_BehaviourPassCallsEpoch;
    for (BehaviourPassPosition* position = g_BehaviourPassPositions; position != nullptr;
         position = position->outer)
        position->walk.interrupted = true;
}

namespace
{
const BehaviourPassEntry* RunNothing(const BehaviourPassEntry* current, const BehaviourPassEntry* last,
                                     BehaviourPassWalk& walk)
{
    do
        ++current;
    while (current != last && current->run == &RunNothing);
    walk.cursor = current;
    return current;
}

template <void (Behaviour::*Operation)()>
const BehaviourPassEntry* RunOperations(const BehaviourPassEntry* current, const BehaviourPassEntry* last,
                                        BehaviourPassWalk& walk)
{
    do
    {
        BehaviourListNode* node = current->node;
        walk.cursor = ++current;
        (node->owner->*Operation)();
        if (walk.interrupted)
            break;
    } while (current != last && current->run == &RunOperations<Operation>);
    return current;
}
} // namespace

void BehaviourPassCalls::MakeSlow(Entry& entry, State state)
{
    entry.run = slowRun;
    entry.context = entry.node;
    entry.target = nullptr;
    entry.contextID = 0;
    entry.state = state;
}

void BehaviourListNode::RefreshPassCall()
{
    if (calls == nullptr)
        return;
    if (slot < calls->entries.size())
    {
        BehaviourPassCalls::Entry& entry = calls->entries[slot];
        if (entry.node == this && entry.state != BehaviourPassCalls::kStale)
        {
            calls->MakeSlow(entry, BehaviourPassCalls::kStale);
            ++calls->stale;
        }
    }
}

void BehaviourListNode::ForgetPassCall()
{
    if (slot < calls->entries.size())
    {
        BehaviourPassCalls::Entry& entry = calls->entries[slot];
        if (entry.node == this)
        {
            if (entry.state == BehaviourPassCalls::kStale)
                --calls->stale;
            entry.run = &RunNothing;
            entry.context = nullptr;
            entry.state = BehaviourPassCalls::kDead;
            entry.node = nullptr;
            ++calls->dead;
        }
    }
    calls = nullptr;
}

void BehaviourPassCalls::Prepare(Entry& entry, BehaviourPass pass)
{
    BehaviourPassCall call;
    const BehaviourPassCallAnswer answer = entry.node->owner->PreparePassCall(pass, call);
    if (answer == BehaviourPassCallAnswer::kPrepared && call.run != nullptr)
    {
        entry.run = call.run;
        entry.context = call.context;
        entry.target = call.target;
        entry.contextID = call.contextID;
        entry.state = kFast;
    }
    else
        MakeSlow(entry, answer == BehaviourPassCallAnswer::kNotNow ? kStale : kSlow);
}

void BehaviourPassCalls::Append(BehaviourListNode& node, BehaviourPass pass)
{
    Entry& entry = entries.emplace_back();
    entry.node = &node;
    node.calls = this;
    node.slot = static_cast<uint32_t>(entries.size() - 1);
    Prepare(entry, pass);
    if (entry.state == kStale)
        ++stale;
}

void BehaviourPassCalls::Clear()
{
    for (Entry& entry : entries)
        if (entry.node != nullptr && entry.node->calls == this)
            entry.node->calls = nullptr;
    entries.clear();
    dead = 0;
    stale = 0;
}

void BehaviourPassCalls::Refresh(BehaviourListNode& active, BehaviourPass pass)
{
    if (!mirrorsActive)
    {
        Clear();
        for (BehaviourListNode* node = active.next; node != &active; node = node->next)
            Append(*node, pass);
        mirrorsActive = true;
        epoch = g_BehaviourPassCallsEpoch;
        return;
    }
    // Dead entries cost a test each per pass; dropping them moves the entries behind, whose nodes
    // learn their new index, so it waits until a quarter of the array is dead.
    if (dead != 0 && dead * 4 >= entries.size())
    {
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].state == kDead)
                continue;
            if (kept != i)
            {
                entries[kept] = entries[i];
                entries[kept].node->slot = static_cast<uint32_t>(kept);
            }
            ++kept;
        }
        entries.resize(kept);
        dead = 0;
    }
    const bool epochChanged = epoch != g_BehaviourPassCallsEpoch;
    if (stale == 0 && !epochChanged)
        return;
    stale = 0;
    for (Entry& entry : entries)
    {
        if (entry.state == kStale || (epochChanged && entry.state == kFast))
            Prepare(entry, pass);
        if (entry.state == kStale)
            ++stale;
    }
    epoch = g_BehaviourPassCallsEpoch;
}

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

} // namespace

BaseBehaviourManager::Lists::~Lists()
{
    calls.Clear();
    active.UnlinkAll();
    pending.UnlinkAll();
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
        delete entry.second;
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    Lists*& lists = m_Lists[executionOrder];
    if (lists == nullptr)
        lists = new Lists();
    node.Unlink();
    node.InsertBefore(lists->pending);
}

void BaseBehaviourManager::TakeOverOuterPasses()
{
    for (BehaviourPassPosition* position = g_BehaviourPassPositions; position != nullptr;
         position = position->outer)
    {
        if (position->manager != this || position->takenOver)
            continue;
        position->takenOver = true;
        // The member the outer pass would call next: the first live entry from its index on. The
        // active list is then reordered, so its array is built again at the next pass.
        position->walk.interrupted = true;
        BehaviourPassCalls& calls = *position->calls;
        calls.mirrorsActive = false;
        BehaviourListNode* first = position->end;
        if (position->walk.cursor != nullptr)
            for (const BehaviourPassCalls::Entry* entry = position->walk.cursor;
                 entry != calls.entries.data() + calls.entries.size(); ++entry)
                if (entry->state != BehaviourPassCalls::kDead)
                {
                    first = entry->node;
                    break;
                }
        BehaviourListNode* end = position->end;
        if (first == end)
            continue;
        // Cut [first, end) out of the active list and make it the remaining list.
        BehaviourListNode* last = end->prev;
        first->prev->next = end;
        end->prev = first->prev;
        BehaviourListNode& remaining = position->remaining;
        remaining.next = first;
        first->prev = &remaining;
        last->next = &remaining;
        remaining.prev = last;
    }
}

template <void (Behaviour::*Operation)(), BehaviourPass Pass> void BaseBehaviourManager::CommonUpdate()
{
    if (g_BehaviourPassPositions != nullptr)
        TakeOverOuterPasses();
    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        lists.calls.slowRun = &RunOperations<Operation>;
        // The joining members get their entries at the end, as they go to the end of the list.
        if (lists.calls.mirrorsActive)
            for (BehaviourListNode* node = lists.pending.next; node != &lists.pending; node = node->next)
                lists.calls.Append(*node, Pass);
        lists.pending.SpliceToEnd(lists.active);
    }

    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        if (lists.active.IsEmptySentinel())
            continue;
        BehaviourPassCalls& calls = lists.calls;
        calls.Refresh(lists.active, Pass);
        // The members are visited in the order they joined, through their entries. One that leaves
        // meanwhile marks its entry dead and so is not called; one whose call changes marks it stale;
        // one that joins lands in a pending list. Entries do not move while the walk runs: only a
        // nested pass of this manager appends or rebuilds, and it takes the rest of the walk over.
        BehaviourPassPosition position(lists.active, calls, this);
        BehaviourPassWalk& walk = position.walk;
        const BehaviourPassEntry* current = calls.entries.data();
        const BehaviourPassEntry* const last = current + calls.entries.size();
        walk.cursor = current;
        while (current != last)
        {
            current = current->run(current, last, walk);
            if (walk.interrupted) [[unlikely]]
                break;
        }
        // A game object stopped being known active: the rest through the members' operations.
        if (walk.interrupted && !position.takenOver)
            for (current = walk.cursor; current != last && !position.takenOver;)
            {
                const BehaviourPassEntry& call = *current++;
                walk.cursor = current;
                if (call.state != BehaviourPassCalls::kDead)
                    (call.node->owner->*Operation)();
            }
        if (!position.takenOver) [[likely]]
            continue;
        // A nested pass took the rest over: it waits in the remaining list, whose members go back
        // to the end of the active list one by one as they are called.
        BehaviourListNode& remaining = position.remaining;
        while (!remaining.IsEmptySentinel())
        {
            BehaviourListNode* node = remaining.next;
            node->Unlink();
            node->InsertBefore(lists.active);
            // Reordered behind the array: the next pass builds it again.
            lists.calls.mirrorsActive = false;
            (node->owner->*Operation)();
        }
    }
}

void BehaviourManager::Run()
{
    CommonUpdate<&Behaviour::Update, BehaviourPass::kUpdate>();
}

void FixedBehaviourManager::Run()
{
    CommonUpdate<&Behaviour::FixedUpdate, BehaviourPass::kFixedUpdate>();
}

void LateBehaviourManager::Run()
{
    CommonUpdate<&Behaviour::LateUpdate, BehaviourPass::kLateUpdate>();
}

void UpdateManager::Run()
{
    CommonUpdate<&Behaviour::Update, BehaviourPass::kUpdate>();
}

BehaviourManager& GetBehaviourManager()
{
    return *g_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *g_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *g_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *g_UpdateManager;
}

bool BehaviourManagersExist()
{
    return g_BehaviourManager != nullptr;
}

void BehaviourClassInitialize()
{
    if (g_BehaviourManager != nullptr)
        return;
    g_BehaviourManager = new BehaviourManager();
    g_FixedBehaviourManager = new FixedBehaviourManager();
    g_LateBehaviourManager = new LateBehaviourManager();
    g_UpdateManager = new UpdateManager();
}

void BehaviourClassCleanup()
{
    delete g_BehaviourManager;
    delete g_FixedBehaviourManager;
    delete g_LateBehaviourManager;
    delete g_UpdateManager;
    g_BehaviourManager = nullptr;
    g_FixedBehaviourManager = nullptr;
    g_LateBehaviourManager = nullptr;
    g_UpdateManager = nullptr;
}
