/*
 * Answers the menus' questions about the social login and passes login requests on to the shared
 * client. Login records the request, then hands the permissions to the client if that is
 * initialised; the client's completion callback leads to FinishLogin, which stores the result and
 * notifies the subscribers. All state is static, so there is one login state for the whole
 * process.
 */
#include "game/services/SocialNetworkManager.h"

#include <string>
#include <vector>

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/social/SocialClient.h"

bool SocialNetworkManager::get_IsInitialized()
{
    return s_initialized || social::SocialClient::Shared().IsInitialized();
}

bool SocialNetworkManager::IsLoggedIn()
{
    // The logged-in flag counts just together with the initialised flag; on its own it does not
    // make the player logged in.
    return (s_initialized && s_loggedIn) || social::SocialClient::Shared().IsLoggedIn();
}

void SocialNetworkManager::Login(rt::List<rt::String*>* readPermissions)
{
    // The request is recorded before the client is checked, so the count and the permissions
    // change even when nothing is sent.
    ++s_logins;
    s_lastPermissions = readPermissions;
    social::SocialClient& client = social::SocialClient::Shared();
    if (!client.IsInitialized())
        return;
    // A null permission list is sent as an empty one.
    std::vector<std::string> permissions;
    if (readPermissions != nullptr)
        for (int32_t i = 0; i < readPermissions->get_Count(); ++i)
            permissions.push_back(rt::StringToUtf8(readPermissions->get_Item(i)));
    // The callback captures nothing and asks the client for its state when it runs, so the result
    // is the state at the answer, not at the request.
    client.LoginWithReadPermissions(permissions, [] { FinishLogin(social::SocialClient::Shared().IsLoggedIn()); });
}

void SocialNetworkManager::FinishLogin(bool success)
{
    // The flag is set before the handlers run, so a handler that looks at it sees the new result.
    s_loggedIn = success;
    if (s_loginResult != nullptr)
        s_loginResult->Invoke(success);
}

void SocialNetworkManager::CloseLogin()
{
    if (s_loginClosed != nullptr)
        s_loginClosed->Invoke();
}

void SocialNetworkManager::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<LoginResultHandler>(image, ns, "LoginResultHandler");
    rt::RegisterDelegate<LoginClosedHandler>(image, ns, "LoginClosedHandler");
    using M = SocialNetworkManager;
    rt::ClassBuilder<M>(image, ns, "SocialNetworkManager", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_initialized, P)
        .TORVO_RT_STATIC_FIELD(M, s_loggedIn, P)
        .TORVO_RT_STATIC_FIELD(M, s_logins, P)
        .TORVO_RT_STATIC_FIELD(M, s_lastPermissions, P)
        .TORVO_RT_STATIC_FIELD(M, s_loginResult, P)
        .TORVO_RT_STATIC_FIELD(M, s_loginClosed, P)
        .TORVO_RT_METHOD(M, get_IsInitialized, S)
        .TORVO_RT_METHOD(M, IsLoggedIn, S)
        .TORVO_RT_METHOD(M, CanLogIn, S)
        .TORVO_RT_METHOD(M, Login, S)
        .TORVO_RT_METHOD(M, FinishLogin, S)
        .TORVO_RT_METHOD(M, CloseLogin, S)
        .TORVO_RT_METHOD(M, add_LoginResult, S)
        .TORVO_RT_METHOD(M, remove_LoginResult, S)
        .TORVO_RT_METHOD(M, add_LoginClosed, S)
        .TORVO_RT_METHOD(M, remove_LoginClosed, S);
}
