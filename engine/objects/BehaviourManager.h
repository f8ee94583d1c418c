#pragma once
// The update managers: process-wide lists of behaviours grouped by execution order. A pass visits
// the groups in ascending order and, inside a group, the members in the order they joined. Members
// may join and leave while a pass runs: joining takes effect at the next pass, leaving at once.
#include <cstddef>
#include <cstdint>
#include <map>

class Behaviour;
struct BehaviourListNode;
struct BehaviourPassPosition;

// The passes under way, innermost first (null between passes; see BehaviourManager.cpp). Main thread
// only, as the passes are.
extern BehaviourPassPosition* g_BehaviourPassPositions;
// Moves every pass under way whose next member is `node` on to the member after it.
void StepBehaviourPassesPast(BehaviourListNode& node);

// A link of a circular doubly linked list; a sentinel head has no owner and points at itself.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    explicit BehaviourListNode(Behaviour* o = nullptr) : owner(o) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsInList() const { return next != nullptr; }
    void MakeSentinel() { prev = next = this; }
    bool IsEmptySentinel() const { return next == this; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        // A member that leaves during a pass is not visited by it.
        if (g_BehaviourPassPositions != nullptr)
            StepBehaviourPassesPast(*this);
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
    // Links this node just before pos (at the end when pos is a sentinel).
    void InsertBefore(BehaviourListNode& pos)
    {
        prev = pos.prev;
        next = &pos;
        pos.prev->next = this;
        pos.prev = this;
    }
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    // One pass over every member.
    virtual void Run() = 0;

    // Creates the group when needed, unlinks the node and appends it to the group's pending list.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    // Unlinks the node when it is linked.
    void RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }

    // Number of groups created so far (groups live as long as the manager).
    size_t GetGroupCount() const { return m_Lists.size(); }

protected:
    struct Lists
    {
        BehaviourListNode active;
        BehaviourListNode pending;
        Lists()
        {
            active.MakeSentinel();
            pending.MakeSentinel();
        }
        ~Lists();
    };

    template <void (Behaviour::*Operation)()> void CommonUpdate();
    // A pass of this manager that starts while others of it are under way: they go on from lists of
    // their own, so that each member is visited once by each pass.
    void TakeOverOuterPasses();

    std::map<int32_t, Lists*> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Run() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Run() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Run() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Run() override;
};

// The four managers exist between Behaviour's class initialisation and cleanup; null otherwise.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
bool BehaviourManagersExist();
