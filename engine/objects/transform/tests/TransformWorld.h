#pragma once
// A small object world for the transform tests: the object-model classes plus a listener component that
// records the transform messages it receives, and a player stand-in with scenes and root lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/transform/Transform.h"

// One received message.
struct ReceivedMessage
{
    std::string object; // the receiver's game object name
    std::string message;
    int32_t flags; // the integer argument of "OnTransformChanged", -1 for the others

    bool operator==(const ReceivedMessage& other) const
    {
        return object == other.object && message == other.message && flags == other.flags;
    }
};
std::ostream& operator<<(std::ostream& out, const ReceivedMessage& m);

// Every message received by listener components, in order.
std::vector<ReceivedMessage>& ReceivedMessages();

// A component that handles "OnTransformChanged" and the three hierarchy messages.
class TransformListener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TransformListener, Torvo::Component, 321)

public:
    TransformListener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    ~TransformListener() override {}

    void Deactivate(int32_t mode) override
    {
        if (onDeactivate != nullptr)
            onDeactivate(*this, mode);
    }

    // Called after recording "OnTransformChanged", for tests that write transforms from a receiver.
    void (*onChanged)(TransformListener& self, int32_t flags) = nullptr;
    // Called when the game object stops being active in the hierarchy.
    void (*onDeactivate)(TransformListener& self, int32_t mode) = nullptr;
};

// Its own name in a program shared with other folders' tests.
inline namespace transform_tests
{
// Collects the console lines of log reports while it exists and keeps them off standard output.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The number of captured lines that contain text.
    int Count(const char* text) const;
    static std::vector<std::string>& Lines();

private:
    ConsoleHook m_Previous;
};
} // namespace transform_tests

// Start-up steps of the test process: the listener class and its message handlers.
void RegisterTransformListenerClass();
void RegisterTransformListenerHandlers();

// The player's scene record as the tests see it: a circular root list through a head.
class Scene
{
public:
    Scene() { head.next = head.prev = &head; }
    std::vector<Transform*> Roots() const;
    TransformRootListNode head;
};

// A player stand-in: one active scene and optionally a scene being loaded.
class TestPlayer : public PlayerServices
{
public:
    Scene* GetActiveScene() override { return activeScene != nullptr ? activeScene : loadingScene; }
    Scene* GetLastLoadingScene() override { return loadingScene; }
    void AddRootTransform(Scene* scene, Transform& transform) override;
    void RemoveRootTransform(Transform& transform) override;

    Scene* activeScene = nullptr;
    Scene* loadingScene = nullptr;
};

// Creates and owns game objects with transforms for one test; deletes them at the end.
class TransformWorldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object (inactive unless asked) with a transform and, when listening, a listener.
    Transform& Make(const char* name, bool listening = false, bool active = false);
    Transform& MakeChild(const char* name, Transform& parent, bool listening = false);
    TransformListener* ListenerOf(Transform& transform);

    static std::vector<ReceivedMessage> Take()
    {
        std::vector<ReceivedMessage> out;
        out.swap(ReceivedMessages());
        return out;
    }

    Scene m_Scene;
    Scene m_OtherScene;
    TestPlayer m_Player;
    std::vector<GameObject*> m_GameObjects;
};

// Checks every invariant of the tree that holds root (root must be a root): the chain from slot 0 is
// the pre-order of the child lists, subtree sizes and parent indices agree, every transform is bound,
// and the free chain holds exactly the unused slots.
void ExpectTreeInvariants(Transform& root, const char* context);
// The names of the transforms along the tree chain from slot 0 of root's tree.
std::vector<std::string> ChainNames(Transform& root);
