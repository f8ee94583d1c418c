// The game backend installed for a test: a client with a player signed in (the backend's own state), the
// backend session logged in to it or not, and the client's pump that delivers the answers.
#pragma once

#include <string>

#include "game/core/tests/GameTestNative.h"
#include "game/services/BackendIntegration.h"
#include "game/services/GameBackendSession.h"
#include "platform/backend/GameBackend.h"

namespace gametest
{
class TestBackend
{
public:
    explicit TestBackend(bool loggedIn = true)
    {
        backend::InstallBackend(&m_client);
        m_client.LoginWithCustomId("test-title", "test-player", true, {}, nullptr, nullptr);
        m_client.Pump();
        m_session = Create<GameBackendSession>();
        m_session->Awake();
        m_session->m_isLoggedIn = loggedIn;
    }
    ~TestBackend()
    {
        m_session->OnDestroy();
        backend::InstallBackend(nullptr);
        BackendIntegration::s_loggedIn = nullptr;
    }
    TestBackend(const TestBackend&) = delete;
    TestBackend& operator=(const TestBackend&) = delete;

    void SetLoggedIn(bool loggedIn) { m_session->m_isLoggedIn = loggedIn; }
    void Pump() { m_client.Pump(); }
    backend::GameBackend& client() { return m_client; }
    // The signed-in player's stored values.
    const backend::GameBackend::Account& account() { return *m_client.CurrentAccount(); }
    int32_t Statistic(const std::string& name)
    {
        auto found = account().statistics.find(name);
        return found == account().statistics.end() ? -1 : found->second.value;
    }
    const std::string* UserData(const std::string& key)
    {
        auto found = account().userData.find(key);
        return found == account().userData.end() ? nullptr : &found->second.value;
    }

private:
    backend::GameBackend m_client;
    GameBackendSession* m_session = nullptr;
};
} // namespace gametest
