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
    return (s_initialized && s_loggedIn) || social::SocialClient::Shared().IsLoggedIn();
}

void SocialNetworkManager::Login(rt::List<rt::String*>* readPermissions)
{
    ++s_logins;
    s_lastPermissions = readPermissions;
    social::SocialClient& client = social::SocialClient::Shared();
    if (!client.IsInitialized())
        return;
    std::vector<std::string> permissions;
    if (readPermissions != nullptr)
        for (int32_t i = 0; i < readPermissions->get_Count(); ++i)
            permissions.push_back(rt::StringToUtf8(readPermissions->get_Item(i)));
    client.LoginWithReadPermissions(permissions, [] { FinishLogin(social::SocialClient::Shared().IsLoggedIn()); });
}

void SocialNetworkManager::FinishLogin(bool success)
{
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
        .staticField("s_initialized", &M::s_initialized, P)
        .staticField("s_loggedIn", &M::s_loggedIn, P)
        .staticField("s_logins", &M::s_logins, P)
        .staticField("s_lastPermissions", &M::s_lastPermissions, P)
        .staticField("s_loginResult", &M::s_loginResult, P)
        .staticField("s_loginClosed", &M::s_loginClosed, P)
        .method<&M::get_IsInitialized>("get_IsInitialized", S)
        .method<&M::IsLoggedIn>("IsLoggedIn", S)
        .method<&M::CanLogIn>("CanLogIn", S)
        .method<&M::Login>("Login", S)
        .method<&M::FinishLogin>("FinishLogin", S)
        .method<&M::CloseLogin>("CloseLogin", S)
        .method<&M::add_LoginResult>("add_LoginResult", S)
        .method<&M::remove_LoginResult>("remove_LoginResult", S)
        .method<&M::add_LoginClosed>("add_LoginClosed", S)
        .method<&M::remove_LoginClosed>("remove_LoginClosed", S);
}
