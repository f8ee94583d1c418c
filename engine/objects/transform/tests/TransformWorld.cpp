/*
 * Gives the transform tests a small world and checks the tree behind it. Make and MakeChild build
 * game objects and empty the shared message list, so a test starts with only what its own actions
 * send. Listener handlers append to that list in delivery order, and LogCapture fills a second
 * process-wide list while it is installed. TestPlayer keeps root transforms in a circular list
 * around a scene's head node. ExpectTreeInvariants rebuilds the expected order from the child
 * lists and compares it with the tree's slot arrays.
 */
#include "engine/objects/transform/tests/TransformWorld.h"

#include <cstdio>
#include <set>

#include "engine/objects/ClassRegistry.h"

TORVO_IMPLEMENT_CLASS(TransformListener, "TransformListener")

std::ostream& operator<<(std::ostream& out, const ReceivedMessage& m)
{
    // Hex mode stays set on a stream, so it is put back to decimal for later output. Flags of -1
    // print as 0xffffffff.
    return out << "{" << m.object << ", " << m.message << ", 0x" << std::hex << m.flags << std::dec << "}";
}

std::vector<ReceivedMessage>& ReceivedMessages()
{
    static std::vector<ReceivedMessage> s_Messages;
    return s_Messages;
}

namespace
{
std::string ReceiverName(Object* receiver)
{
    // The cast is unchecked: only components may be passed here. One without a game object is
    // recorded as "?".
    Torvo::Component* component = static_cast<Torvo::Component*>(receiver);
    return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "?";
}

void OnChanged(Object* receiver, int32_t, MessageData& data)
{
    // Recording comes before the callback, so messages caused by writes inside onChanged are
    // listed after the one that triggered them.
    ReceivedMessages().push_back(
        ReceivedMessage{ReceiverName(receiver), "OnTransformChanged", data.GetInt()});
    TransformListener* listener = static_cast<TransformListener*>(receiver);
    if (listener->onChanged != nullptr)
        listener->onChanged(*listener, data.GetInt());
}

// The index is a template argument because a plain function pointer carries no state; each
// instantiation is a separate handler with its own name from kNames.
template <int kWhich> void OnHierarchy(Object* receiver, int32_t, MessageData&)
{
    static const char* const kNames[] = {"OnBeforeTransformParentChanged", "OnTransformParentChanged",
                                         "OnTransformChildrenChanged"};
    ReceivedMessages().push_back(ReceivedMessage{ReceiverName(receiver), kNames[kWhich], -1});
}

} // namespace

std::vector<std::string>& LogCapture::Lines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

namespace
{
bool CaptureHook(LogType, const char* format, va_list args)
{
    // Longer reports are cut to 4095 characters plus the terminator, so a text beyond that point
    // is not found by Count.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    LogCapture::Lines().push_back(buffer);
    return true;
}
} // namespace

// The line list is shared and emptied here, so an inner capture discards the outer one's lines.
// Captures must end in reverse order for each saved hook to be restored correctly. Lines stay
// readable after destruction, until the next capture starts.
LogCapture::LogCapture()
{
    Lines().clear();
    m_Previous = GetConsoleHook();
    SetConsoleHook(&CaptureHook);
}

LogCapture::~LogCapture()
{
    SetConsoleHook(m_Previous);
}

// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every line.
int LogCapture::Count(const char* text) const
{
    int n = 0;
    for (const std::string& line : Lines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void RegisterTransformListenerClass()
{
    RegisterClassCallbacks(TransformListener::kClassID, &TransformListener::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}

void RegisterTransformListenerHandlers()
{
    const int32_t id = TransformListener::kClassID;
    // Registered with an integer parameter because OnChanged reads data.GetInt(); the hierarchy
    // handlers ignore their data.
    RegisterMessageCallback(id, kOnTransformChanged, &OnChanged, kMessageParamInt);
    RegisterMessageCallback(id, kOnBeforeTransformParentChanged, &OnHierarchy<0>, kMessageParamNone);
    RegisterMessageCallback(id, kOnTransformParentChanged, &OnHierarchy<1>, kMessageParamNone);
    RegisterMessageCallback(id, kOnTransformChildrenChanged, &OnHierarchy<2>, kMessageParamNone);
}

std::vector<Transform*> Scene::Roots() const
{
    std::vector<Transform*> roots;
    // The head is a sentinel without an owner to report. In an empty scene it points to itself, so
    // the loop ends at once.
    for (const TransformRootListNode* node = head.next; node != &head; node = node->next)
        roots.push_back(node->owner);
    return roots;
}

void TestPlayer::AddRootTransform(Scene* scene, Transform& transform)
{
    TransformRootListNode& node = transform.GetRootListNode();
    // A linked node stays in its present list and keeps its owning scene, even when another scene
    // is passed.
    if (node.IsLinked())
        return;
    // Appends before the head, which is the tail of the circle. With root A present, adding B
    // gives head, A, B, head. The old tail is reached through head.prev, so that pointer is
    // overwritten last.
    node.prev = scene->head.prev;
    node.next = &scene->head;
    scene->head.prev->next = &node;
    scene->head.prev = &node;
    transform.SetOwningScene(scene);
}

void TestPlayer::RemoveRootTransform(Transform& transform)
{
    TransformRootListNode& node = transform.GetRootListNode();
    if (node.IsLinked())
    {
        node.prev->next = node.next;
        node.next->prev = node.prev;
        // Neighbours are joined first, since they are reached through the pointers cleared here.
        node.prev = node.next = nullptr;
    }
    transform.SetOwningScene(nullptr);
}

void TransformWorldTest::SetUp()
{
    m_Player.activeScene = &m_Scene;
    SetPlayerServices(&m_Player);
    ReceivedMessages().clear();
}

void TransformWorldTest::TearDown()
{
    // Transforms first (each tree is released by its root), then the game objects with their other
    // components.
    std::vector<Object*> others;
    for (GameObject* gameObject : m_GameObjects)
    {
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component->GetClassID() == Transform::kClassID)
                Object::DeleteInstance(component);
            else
                others.push_back(component);
        }
        // Added after its components, so the second loop deletes each game object only once they
        // are gone.
        others.push_back(gameObject);
    }
    for (Object* object : others)
        Object::DeleteInstance(object);
    m_GameObjects.clear();
    // The player is a member of the fixture, so the global pointer is dropped before it dangles,
    // but only after the deletions.
    SetPlayerServices(nullptr);
    ReceivedMessages().clear();
}

Transform& TransformWorldTest::Make(const char* name, bool listening, bool active)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    m_GameObjects.push_back(gameObject);
    Transform* transform = CreateObjectOfClass<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    if (listening)
    {
        TransformListener* listener = CreateObjectOfClass<TransformListener>();
        gameObject->AddComponentInternal(listener);
    }
    // Activation follows the attaching of both components, and the messages of this setup are then
    // cleared.
    if (active)
        gameObject->Activate();
    ReceivedMessages().clear();
    return *transform;
}

Transform& TransformWorldTest::MakeChild(const char* name, Transform& parent, bool listening)
{
    Transform& child = Make(name, listening);
    // A refused parent fails the test but does not stop it; the child is still returned,
    // unparented.
    EXPECT_TRUE(child.SetParent(&parent, kKeepLocalPose));
    ReceivedMessages().clear();
    return child;
}

TransformListener* TransformWorldTest::ListenerOf(Transform& transform)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == TransformListener::kClassID)
            return static_cast<TransformListener*>(gameObject.GetComponentPtrAtIndex(i));
    return nullptr;
}

namespace
{
void PreOrder(Transform& t, std::vector<Transform*>& out)
{
    out.push_back(&t);
    for (int32_t i = 0; i < t.GetChildCount(); ++i)
        PreOrder(t.GetChild(i), out);
}
} // namespace

std::vector<std::string> ChainNames(Transform& root)
{
    std::vector<std::string> names;
    TransformTree* tree = root.GetTree();
    // The size limit ends a cyclic chain after m_Capacity + 1 names, so a damaged tree gives a too
    // long list instead of a hang.
    for (int32_t s = 0; s != -1 && names.size() <= tree->m_Capacity; s = tree->m_NextIndices[s])
        names.push_back(tree->m_Transforms[s]->GetName());
    return names;
}

// A failed ASSERT leaves only this function; the calling test goes on. The asserts guard the steps
// that would otherwise use a null tree or mismatched lists.
void ExpectTreeInvariants(Transform& root, const char* context)
{
    SCOPED_TRACE(context);
    ASSERT_EQ(root.GetParent(), nullptr);
    TransformTree* tree = root.GetTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(root.GetTreeIndex(), 0u);

    std::vector<Transform*> expected;
    PreOrder(root, expected);
    ASSERT_EQ(tree->GetUsedCount(), expected.size());

    // The chain from slot 0 is the children pre-order, and the backward links mirror it.
    std::vector<Transform*> chain;
    int32_t previous = -1;
    for (int32_t s = 0; s != -1 && chain.size() <= tree->m_Capacity; s = tree->m_NextIndices[s])
    {
        EXPECT_EQ(tree->m_PrevIndices[s], previous);
        chain.push_back(tree->m_Transforms[s]);
        previous = s;
    }
    ASSERT_EQ(chain, expected);

    std::set<int32_t> used;
    for (Transform* t : expected)
    {
        EXPECT_EQ(t->GetTree(), tree) << t->GetName();
        int32_t s = static_cast<int32_t>(t->GetTreeIndex());
        used.insert(s);
        EXPECT_EQ(tree->m_Transforms[s], t) << t->GetName();
        // Adding the children's stored sizes is enough because every node gets the same check. A
        // root with a leaf and a child that has one leaf needs 1 + 1 + 2 = 4.
        uint32_t size = 1;
        for (int32_t i = 0; i < t->GetChildCount(); ++i)
            size += tree->m_SubtreeSizes[t->GetChild(i).GetTreeIndex()];
        EXPECT_EQ(tree->m_SubtreeSizes[s], size) << t->GetName();
        int32_t fatherSlot =
            t->GetParent() != nullptr ? static_cast<int32_t>(t->GetParent()->GetTreeIndex()) : -1;
        EXPECT_EQ(tree->m_ParentIndices[s], fatherSlot) << t->GetName();
        EXPECT_EQ(tree->GetListenerBit(s), t->GameObjectListensForChanges()) << t->GetName();
        EXPECT_EQ(tree->m_TransformTypes[s], ComputeTransformType(tree->m_LocalPoses[s].scale))
            << t->GetName();
    }

    // The free chain holds exactly the other slots.
    std::set<int32_t> free;
    int32_t previousFree = -1;
    for (int32_t s = tree->m_FirstFree; s != -1 && free.size() <= tree->m_Capacity;
         s = tree->m_NextIndices[s])
    {
        EXPECT_EQ(tree->m_PrevIndices[s], previousFree);
        EXPECT_EQ(used.count(s), 0u) << "slot " << s << " is both used and free";
        free.insert(s);
        previousFree = s;
    }
    // Since the sets are disjoint, this sum proves that no slot is lost: with capacity 8 and 3
    // used slots, 5 must be free.
    EXPECT_EQ(free.size() + used.size(), tree->m_Capacity);
}
