#include "engine/objects/BehaviourManager.h"

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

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

template <void (Behaviour::*Operation)()> void BaseBehaviourManager::CommonUpdate()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(entry.second->pending, entry.second->active);

    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        // Members still to visit wait in a temporary list; a member that leaves meanwhile is unlinked
        // from it and so is not called, and one that joins lands in a pending list.
        BehaviourListNode remaining;
        remaining.MakeSentinel();
        SpliceToEnd(lists.active, remaining);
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
