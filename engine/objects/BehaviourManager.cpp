#include "engine/objects/BehaviourManager.h"

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

// Where a pass under way stands in the group it visits: the member it calls next, in the group's
// active list, which the pass walks in place. A nested pass of the same manager takes the members
// still to visit over into `remaining` (and ends the walk by pointing `next` at the end); the outer
// pass then goes on from there, appending each member to the active list as it calls it.
struct BehaviourPassPosition
{
    BehaviourListNode* next;
    BehaviourListNode* end; // the group's active list head
    BehaviourPassPosition* outer;
    const BaseBehaviourManager* manager;
    BehaviourListNode remaining;
    bool takenOver = false;

    BehaviourPassPosition(BehaviourListNode& active, const BaseBehaviourManager* owner)
        : next(active.next), end(&active), outer(g_BehaviourPassPositions), manager(owner)
    {
        remaining.MakeSentinel();
        g_BehaviourPassPositions = this;
    }
    ~BehaviourPassPosition() { g_BehaviourPassPositions = outer; }
    BehaviourPassPosition(const BehaviourPassPosition&) = delete;
    BehaviourPassPosition& operator=(const BehaviourPassPosition&) = delete;
};

BehaviourPassPosition* g_BehaviourPassPositions = nullptr;

void StepBehaviourPassesPast(BehaviourListNode& node)
{
    for (BehaviourPassPosition* position = g_BehaviourPassPositions; position != nullptr;
         position = position->outer)
        if (position->next == &node)
            position->next = node.next;
}

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

void UnlinkAll(BehaviourListNode& head)
{
    while (!head.IsEmptySentinel())
        head.next->Unlink();
}

// Moves every node of source to the end of target, keeping their order.
void SpliceToEnd(BehaviourListNode& source, BehaviourListNode& target)
{
    if (source.IsEmptySentinel())
        return;
    BehaviourListNode* first = source.next;
    BehaviourListNode* last = source.prev;
    first->prev = target.prev;
    target.prev->next = first;
    last->next = &target;
    target.prev = last;
    source.MakeSentinel();
}
} // namespace

BaseBehaviourManager::Lists::~Lists()
{
    UnlinkAll(active);
    UnlinkAll(pending);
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
        BehaviourListNode* first = position->next;
        BehaviourListNode* end = position->end;
        position->next = end;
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

template <void (Behaviour::*Operation)()> void BaseBehaviourManager::CommonUpdate()
{
    if (g_BehaviourPassPositions != nullptr)
        TakeOverOuterPasses();
    for (auto& entry : m_Lists)
        SpliceToEnd(entry.second->pending, entry.second->active);

    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        if (lists.active.IsEmptySentinel())
            continue;
        // The members are visited where they stand, in the order they joined. One that leaves
        // meanwhile is stepped over (BehaviourListNode::Unlink) and so is not called; one that joins
        // lands in a pending list.
        BehaviourPassPosition position(lists.active, this);
        BehaviourListNode* const end = &lists.active;
        for (BehaviourListNode* node = position.next; node != end; node = position.next)
        {
            position.next = node->next;
            (node->owner->*Operation)();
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
            (node->owner->*Operation)();
        }
    }
}

void BehaviourManager::Run()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Run()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Run()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Run()
{
    CommonUpdate<&Behaviour::Update>();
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
