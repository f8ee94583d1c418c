// The game's foundations on the real engine (the player's native bodies, the engine's objects and
// coroutines): the singleton lookup over live objects, the delayed send through a real coroutine, and
// the game clock woken by the engine. The game's classes join the runtime start the way the player adds them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "game/GameScripts.h"
#include "game/core/EventManager.h"
#include "game/flow/GameTime.h"
#include "game/services/InputLockRegistry.h"

namespace
{
struct CodeListener : rt::Object
{
    static inline std::vector<int32_t>* s_seen = nullptr;
    void OnCode(ObjectCodeEvent event) { s_seen->push_back(event.value); }
};

void RegisterListener()
{
    rt::ClassBuilder<CodeListener>(rt::ImageGetOrCreate("GameOnEngineTests.dll"), "GameOnEngineTests",
                                   "CodeListener")
        .method<&CodeListener::OnCode>("OnCode");
}

// Before the runtime starts: the game's module as the player registers it, and the listener class.
const bool s_installed = []
{
    RegisterScriptRuntimeModule("Assembly-CSharp", &game::InstallGameScripts);
    rt::RuntimeAddStartupRegistration(&RegisterListener);
    return true;
}();

class GameOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        CodeListener::s_seen = &m_seen;
        EventManager::AddListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &CodeListener::OnCode>(rt::New<CodeListener>()));
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
        CodeListener::s_seen = nullptr;
        for (TorvoEngine::GameObject* go : m_made)
            if (!TorvoEngine::Object::op_Equality(go, nullptr))
                TorvoEngine::Object::DestroyImmediate(go);
        InputLockRegistry::s_instance = nullptr;
    }
    template <class T> T* Add(const char* name)
    {
        m_made.push_back(rt::NewObject<TorvoEngine::GameObject>(rt::StringNew(name)));
        return m_made.back()->AddComponent<T>();
    }
    std::vector<int32_t> m_seen;
    std::vector<TorvoEngine::GameObject*> m_made;
};

TEST_F(GameOnEngine, TheSingletonFindsTheLiveManagerAndSearchesAgainOnceItIsGone)
{
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
    auto* input = Add<InputLockRegistry>("Input");
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(InputLockRegistry::IsInstantiated());
    EXPECT_EQ(InputLockRegistry::get_Instance(), input);
    TorvoEngine::Object::DestroyImmediate(m_made.back());
    EXPECT_FALSE(InputLockRegistry::IsInstantiated());
    EXPECT_EQ(InputLockRegistry::get_Instance(), nullptr);
}

TEST_F(GameOnEngine, ADelayedSendArrivesOnceOnTheNextFrameAndNeverFromADeadHost)
{
    // GameTime hosts: the input manager's Update reads touches, which have no engine body yet.
    auto* host = Add<GameTime>("Host");
    auto* doomed = Add<GameTime>("Doomed");
    EventManager::SendNextFrame<ObjectCodeEvent>(host, ObjectCodeEvent{0, 7});
    EventManager::SendNextFrame<ObjectCodeEvent>(doomed, ObjectCodeEvent{0, 9});
    EXPECT_TRUE(m_seen.empty());
    TorvoEngine::Object::DestroyImmediate(m_made.back());
    bindtest::RunFrame();
    EXPECT_EQ(m_seen, std::vector<int32_t>{7});
    bindtest::RunFrame();
    EXPECT_EQ(m_seen, std::vector<int32_t>{7});
}

TEST_F(GameOnEngine, TheGameClockIsRememberedWhenTheEngineWakesIt)
{
    auto* clock = Add<GameTime>("Clock");
    EXPECT_EQ(GameTime::s_instance, clock);
    GameTime::s_instance = nullptr;
}
} // namespace
