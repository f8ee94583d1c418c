// The start-up objects: the first start makes each listed prefab once under its name (none where an
// object of that name exists) and the platform prefabs of this platform variant only, caps the frame
// rate at 60 and forwards logged exceptions to the event bus; a second instance does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/StartupObjects.h"

namespace startup_objects_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

int32_t g_frameRate = 0;
std::vector<std::string> g_exceptions;
void OnException(ExceptionLoggedEvent* event)
{
    g_exceptions.push_back(rt::StringToUtf8(event->m_message) + " | " +
                           rt::StringToUtf8(event->m_stackTrace));
}

TE::GameObject* Prefab(const char* name)
{
    auto* go = rt::NewObject<TE::GameObject>(S(name));
    go->SetActive(false);
    return go;
}

// Whether an active object of the name exists (the prefabs here are inactive, their copies active).
bool Live(const char* name)
{
    return TE::Object::op_Implicit(TE::GameObject::Find(S(name)));
}

TEST(StartupObjectsTest, TheFirstStartMakesEachMissingPrefabOnceAndForwardsExceptions)
{
    gametest::ResetEngine();
    StartupObjects::s_initialised = false;
    gametest::ReplaceBody<Id::Application_set_targetFrameRate>([](int32_t rate) { g_frameRate = rate; });
    gametest::ReplaceBody<Id::Application_SetLogCallbackDefined>([](bool) {});
    g_exceptions.clear();
    EventManager::AddListener<ExceptionLoggedEvent>(
        rt::NewDelegate<EventManager::EventHandler<ExceptionLoggedEvent>, &OnException>());

    rt::NewObject<TE::GameObject>(S("Present")); // an object of a listed prefab's name already exists
    auto* startup = gametest::Create<StartupObjects>();
    startup->m_objects->Add(Prefab("Services"));
    startup->m_objects->Add(Prefab("Present"));
    auto* here = rt::NewObject<PlatformObject>();
    here->m_platforms->Add(3);
    here->m_platforms->Add(0);
    here->m_prefab = Prefab("ThisPlatform");
    auto* elsewhere = rt::NewObject<PlatformObject>();
    elsewhere->m_platforms->Add(2);
    elsewhere->m_prefab = Prefab("OtherPlatform");
    auto* nowhere = rt::NewObject<PlatformObject>();
    nowhere->m_prefab = Prefab("NoPlatform");
    startup->m_platformObjects->Add(here);
    startup->m_platformObjects->Add(elsewhere);
    startup->m_platformObjects->Add(nowhere);
    const int clones = gametest::Engine().clones;
    startup->Awake();
    EXPECT_TRUE(StartupObjects::get_IsInitialised());
    EXPECT_EQ(g_frameRate, 60);
    // Copies of "Services" and "ThisPlatform" only: "Present" exists, the other platforms' are not made.
    EXPECT_EQ(gametest::Engine().clones - clones, 2);
    EXPECT_TRUE(Live("Services"));
    EXPECT_TRUE(Live("ThisPlatform"));
    EXPECT_FALSE(Live("OtherPlatform"));
    EXPECT_FALSE(Live("NoPlatform"));

    // A second scene's instance does nothing.
    auto* second = gametest::Create<StartupObjects>();
    second->m_objects->Add(Prefab("Later"));
    second->Awake();
    EXPECT_FALSE(Live("Later"));
    EXPECT_EQ(gametest::Engine().clones - clones, 2);

    for (int32_t type = 0; type <= 4; ++type)
        TE::Application::CallLogCallback(S(("message " + std::to_string(type)).c_str()), S("trace"),
                                         static_cast<TE::LogType>(type), true);
    EXPECT_EQ(g_exceptions, std::vector<std::string>{"message 4 | trace"});
    EventManager::RemoveListener<ExceptionLoggedEvent>(
        rt::NewDelegate<EventManager::EventHandler<ExceptionLoggedEvent>, &OnException>());
    TE::Application::s_LogCallbackHandler = nullptr;
    StartupObjects::s_initialised = false;
    gametest::PutBackBodies();
}
} // namespace startup_objects_tests
