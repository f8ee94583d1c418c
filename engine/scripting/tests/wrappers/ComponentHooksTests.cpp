// Adding script components through the object model with the script side's hooks installed.
#include <gtest/gtest.h>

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
} // namespace
