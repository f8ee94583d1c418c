// Adding script components through the object model with the script side's hooks installed.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/objects/AddComponent.h"
#include "engine/objects/ComponentRules.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"
#include "engine/scripting/tests/wrappers/WrappersTestSupport.h"

namespace
{
using namespace wrtest;

struct ComponentHooksTest : testing::Test
{
    SceneBuilder scene;
    std::vector<Object*> scripts;
    void SetUp() override { InstallComponentScriptHooks(); }
    void TearDown() override
    {
        UninstallComponentScriptHooks();
        scene.DestroyAll();
        for (Object* script : scripts)
            Object::DeleteInstance(script);
    }
};

TEST_F(ComponentHooksTest, AddByScriptNameAssignsTheScript)
{
    scripts.push_back(MonoScript::CreateForClass(Klass("Game", "Enemy")));
    GameObject& go = scene.Make("go");
    std::string error;
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentByName(go, "Enemy", &error));
    ASSERT_NE(behaviour, nullptr) << error;
    EXPECT_EQ(behaviour->GetScriptClass(), Klass("Game", "Enemy"));
    EXPECT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScript().GetInstanceID(), scripts[0]->GetInstanceID());
}

TEST_F(ComponentHooksTest, AddByTypeCreatesTheScriptAndItsRequiredComponentsFirst)
{
    GameObject& go = scene.Make("go");
    objects_test::LogCapture log;
    Torvo::Component* added = ScriptAddComponentByType(&go, Klass("Game", "Boss"));
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(go.GetComponentCount(), 3);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(1), Rigidbody2D::kClassID);
    EXPECT_EQ(go.GetComponentPtrAtIndex(2), added);
    auto* behaviour = static_cast<MonoBehaviour*>(added);
    EXPECT_EQ(behaviour->GetScriptClass(), Klass("Game", "Boss"));
    ASSERT_NE(behaviour->GetScript().Dereference(), nullptr);
    scripts.push_back(behaviour->GetScript().Dereference());
    // The engine component's script class, through the hooks.
    EXPECT_TRUE(IsComponentOfScriptClass(*go.GetComponentPtrAtIndex(1), Klass("Game", "IPhysical")));
    EXPECT_TRUE(IsComponentOfScriptClass(*go.GetComponentPtrAtIndex(1), Klass("TorvoEngine", "Component")));
    EXPECT_FALSE(IsComponentOfScriptClass(*go.GetComponentPtrAtIndex(1), Klass("Game", "IDamageable")));
}

// The hooks keep each class's attribute answers: asked again, every class still gets its own (the boss
// its required body on each new object, the helper refused a second time on one object, the enemy
// nothing more).
TEST_F(ComponentHooksTest, RepeatedAddsKeepEachClassesOwnRequirementsAndSingleRule)
{
    GameObject& single = scene.Make("single");
    const struct
    {
        const char* script;
        GameObject* on; // null: a new object
        bool added;
        int32_t components;
    } cases[] = {
        {"Boss", nullptr, true, 3},   {"Enemy", nullptr, true, 2}, {"Helper", &single, true, 2},
        {"Boss", nullptr, true, 3},   {"Enemy", nullptr, true, 2}, {"Helper", &single, false, 2},
        {"Helper", nullptr, true, 2},
    };
    for (const auto& c : cases)
    {
        GameObject& go = c.on != nullptr ? *c.on : scene.Make("go");
        objects_test::LogCapture log;
        Torvo::Component* added = ScriptAddComponentByType(&go, Klass("Game", c.script));
        EXPECT_EQ(added != nullptr, c.added) << c.script;
        EXPECT_EQ(go.GetComponentCount(), c.components) << c.script;
        // One script per class, made at the class's first add.
        Object* script =
            added != nullptr ? static_cast<MonoBehaviour*>(added)->GetScript().Dereference() : nullptr;
        if (script != nullptr && std::find(scripts.begin(), scripts.end(), script) == scripts.end())
            scripts.push_back(script);
    }
}
} // namespace
