#pragma once
// The update managers: process-wide lists of behaviours grouped by execution order. A pass visits
// the groups in ascending order and, inside a group, the members in the order they joined. Members
// may join and leave while a pass runs: joining takes effect at the next pass, leaving at once.
//
// Beside each group's list of members a pass keeps a dense array of their prepared calls, in the
// list's order (BehaviourPassCalls): a member that can say once what its call is (a script's
// prepared method, its instance and its ID) is called from the array without reading the member's
// own data, which at thousands of members is what bounds a pass. The array follows the list: a member
// that leaves marks its entry dead, one whose call changes marks it stale (called the long way, then
// prepared again at the next pass), and a game object that stops being known active makes every
// prepared call of every pass stale (InvalidateBehaviourPassCalls).
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Behaviour;
struct BehaviourListNode;
struct BehaviourPassPosition;
struct BehaviourPassCalls;

// The passes a member can prepare a call for.
enum class BehaviourPass : uint8_t
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

struct BehaviourPassEntry;

// How far the walk of a group's array has come: the entry after the one called last, and whether the
// walk must stop calling prepared calls (the rest was taken over by a nested pass, or a game object
// stopped being known active).
struct BehaviourPassWalk
{
    const BehaviourPassEntry* cursor = nullptr;
    bool interrupted = false;
};

// Calls the entries from `first` on (up to `last`) whose run is this same function, in order; sets
// walk.cursor to the entry after each one before calling it, stops after a call that set
// walk.interrupted, and answers the entry after the last one called. Entries may change while it runs
// (a call kills or refreshes later ones), so each is read when it is reached.
using BehaviourPassRun = const BehaviourPassEntry* (*)(const BehaviourPassEntry* first,
                                                       const BehaviourPassEntry* last,
                                                       BehaviourPassWalk& walk);

// A member's prepared call: `run` over an entry holding context, target and contextID does what the
// member's pass operation would do, as long as the member's state stays as it was when it answered.
struct BehaviourPassCall
{
    BehaviourPassRun run = nullptr;
    const void* context = nullptr;
    void* target = nullptr;
    int32_t contextID = 0;
};

// An entry of a group's array of prepared calls. A fast entry holds its member's prepared call; a
// slow or stale one a run that calls the owner's operation (context: the node); a dead one a run
// that calls nothing.
struct BehaviourPassEntry
{
    enum State : uint8_t
    {
        kFast,
        kSlow,
        kStale,
        kDead,
    };
    BehaviourPassRun run;
    const void* context;
    void* target;
    BehaviourListNode* node;
    int32_t contextID;
    State state;
};

// What a member answers when asked for its prepared call.
enum class BehaviourPassCallAnswer : uint8_t
{
    kPrepared, // the call is filled in
    kNotNow,   // call the operation this pass and ask again at the next
    kNone,     // call the operation until the member refreshes its node (RefreshPassCall)
};

// Bumped whenever a game object known to be active stops being known active: every prepared call
// made before then is stale, since the member's operation checks its game object's activity.
extern uint32_t g_BehaviourPassCallsEpoch;
// Bumps the epoch; the passes under way call the rest of their members' operations.
void InvalidateBehaviourPassCalls();

// The passes under way, innermost first (null between passes; see BehaviourManager.cpp). Main thread
// only, as the passes are.
extern BehaviourPassPosition* g_BehaviourPassPositions;

// A link of a circular doubly linked list; a sentinel head has no owner and points at itself.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;
    // The array of prepared calls holding an entry for this node, and the entry's index; null while
    // the node has none (outside an update manager's active list, or before its first pass).
    BehaviourPassCalls* calls = nullptr;
    uint32_t slot = 0;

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
        // A member that leaves during a pass is not visited by it: its entry is dead.
        if (calls != nullptr)
            ForgetPassCall();
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
    // The owner's prepared call for this node's pass may have changed: the pass asks again before it
    // uses it (and calls the operation meanwhile).
    void RefreshPassCall();
    // Marks this node's entry of its array of prepared calls dead and leaves the array.
    void ForgetPassCall();
    // Links this node just before pos (at the end when pos is a sentinel).
    void InsertBefore(BehaviourListNode& pos)
    {
        prev = pos.prev;
        next = &pos;
        pos.prev->next = this;
        pos.prev = this;
    }
    // For a sentinel head: unlinks every node of the list.
    void UnlinkAll()
    {
        while (!IsEmptySentinel())
            next->Unlink();
    }
    // For a sentinel head: moves every node of this list to the end of target, keeping their order.
    void SpliceToEnd(BehaviourListNode& target)
    {
        if (IsEmptySentinel())
            return;
        BehaviourListNode* first = next;
        BehaviourListNode* last = prev;
        first->prev = target.prev;
        target.prev->next = first;
        last->next = &target;
        target.prev = last;
        MakeSentinel();
    }
};

// The prepared calls of one group's active list, in its order. An entry is fast (its call is made
// directly), slow (the owner's operation is called), stale (slow this pass, prepared again at the
// next) or dead (its node left). `mirrorsActive` is false once the list was reordered behind the
// array's back (a nested pass took the rest of an outer one over): the next pass builds it again.
struct BehaviourPassCalls
{
    using Entry = BehaviourPassEntry;
    using State = BehaviourPassEntry::State;
    static constexpr State kFast = BehaviourPassEntry::kFast;
    static constexpr State kSlow = BehaviourPassEntry::kSlow;
    static constexpr State kStale = BehaviourPassEntry::kStale;
    static constexpr State kDead = BehaviourPassEntry::kDead;
    std::vector<Entry> entries;
    // The run of the slow and stale entries: the pass's operation on the owner.
    BehaviourPassRun slowRun = nullptr;
    uint32_t dead = 0;
    uint32_t stale = 0;
    uint32_t epoch = 0;
    bool mirrorsActive = false;

    // Gives the node an entry at the end (its owner asked for the call of `pass`).
    void Append(BehaviourListNode& node, BehaviourPass pass);
    // Asks the node's owner again and stores the answer in the entry.
    void Prepare(Entry& entry, BehaviourPass pass);
    // Makes the array ready for a pass over `active`: built again when it does not mirror the list,
    // dead entries dropped when they are many, stale entries (all of them after an epoch change)
    // prepared again.
    void Refresh(BehaviourListNode& active, BehaviourPass pass);
    void Clear();
    void MakeSlow(Entry& entry, State state);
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
        BehaviourPassCalls calls;
        Lists()
        {
            active.MakeSentinel();
            pending.MakeSentinel();
        }
        ~Lists();
    };

    template <void (Behaviour::*Operation)(), BehaviourPass Pass> void CommonUpdate();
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
