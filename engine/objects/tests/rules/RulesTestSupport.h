#pragma once
// Component classes of other subsystems with their class IDs and bases, as far as the rule tests
// need them, plus a log capture.
#include "engine/objects/tests/support/LogCapture.h"
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"

typedef struct ScriptingClass* ScriptingClassPtr;

namespace rules_test
{
#define RULES_TEST_COMPONENT(Name, Base, ID)                                                                 \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        TORVO_DECLARE_CLASS(Name, Base, ID)                                                                  \
                                                                                                             \
    public:                                                                                                  \
        Name(MemoryLabel label, CreationRegistration mode) : Base(label, mode) {}                            \
    };

RULES_TEST_COMPONENT(Renderer, Torvo::Component, 25)
RULES_TEST_COMPONENT(MeshRenderer, Renderer, 23)
RULES_TEST_COMPONENT(SpriteRenderer, Renderer, 212)
RULES_TEST_COMPONENT(MeshFilter, Torvo::Component, 33)
RULES_TEST_COMPONENT(TextMesh, Torvo::Component, 102)
RULES_TEST_COMPONENT(Rigidbody, Torvo::Component, 54)
RULES_TEST_COMPONENT(Rigidbody2D, Torvo::Component, 50)
RULES_TEST_COMPONENT(Collider, Torvo::Component, 56)
RULES_TEST_COMPONENT(BoxCollider, Collider, 65)
RULES_TEST_COMPONENT(Joint, Torvo::Component, 57)
RULES_TEST_COMPONENT(HingeJoint, Joint, 59)
RULES_TEST_COMPONENT(Joint2D, Torvo::Component, 230)
RULES_TEST_COMPONENT(HingeJoint2D, Joint2D, 233)
RULES_TEST_COMPONENT(AudioBehaviour, Torvo::Component, 180)
RULES_TEST_COMPONENT(AudioSource, AudioBehaviour, 82)
RULES_TEST_COMPONENT(AudioLowPassFilter, AudioBehaviour, 169)
RULES_TEST_COMPONENT(Behaviour, Torvo::Component, 8)
RULES_TEST_COMPONENT(AssetBundle, EditorExtension, 142)
RULES_TEST_COMPONENT(PlainAsset, EditorExtension, 1101)

// A component whose hooks the tests set.
class HookComponent : public Torvo::Component
{
    TORVO_DECLARE_CLASS(HookComponent, Torvo::Component, 1100)

public:
    HookComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    ~HookComponent() override;
    void Deactivate(int32_t mode) override;
    void GameObjectWillBeDestroyed() override;

    std::function<void(HookComponent&)> m_OnDeactivate;
    std::function<void(HookComponent&)> m_OnWillBeDestroyed;
};

// The script component class; tests give each one a script class through the bridge.
class MonoBehaviour : public Behaviour
{
    TORVO_DECLARE_CLASS(MonoBehaviour, Behaviour, 114)

public:
    MonoBehaviour(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    ScriptingClassPtr m_Script = nullptr;
    bool m_DestroyInProgress = false;
};

// A component with a reference and a value, serialized, for the clone tests.
class LinkComponent : public Torvo::Component
{
    TORVO_DECLARE_CLASS(LinkComponent, Torvo::Component, 1102)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    LinkComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void AfterLoad(int32_t awakeMode) override { m_AwakeModes.push_back(awakeMode); }

    PPtr<Object> m_Target;
    int32_t m_Value = 0;
    std::vector<int32_t> m_AwakeModes;
};

// An asset with one serialized reference.
class RefAsset : public EditorExtension
{
    TORVO_DECLARE_CLASS(RefAsset, EditorExtension, 1103)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    RefAsset(MemoryLabel label, CreationRegistration mode) : EditorExtension(label, mode) {}
    PPtr<Object> m_Ref;
};

void RegisterRulesTestClasses();
void RegisterRulesTestMessageHandlers();
// "OnRectTransformDimensionsChange" deliveries to HookComponents, by game object instance ID.
std::map<int32_t, int32_t>& DimensionChanges();

// Names of the threads that ran HookComponent destructors, and the deleted instance order.
std::vector<std::string>& DestructorThreads();

using LogCapture = objects_test::LogCapture;

GameObject* MakeEmptyGameObject(const char* name);
} // namespace rules_test
