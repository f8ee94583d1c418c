/*
 * Plays the network in memory: each request is wrapped in a closure and put in a queue, and Pump
 * runs what is due. Closures look at the session, the account and the login outcome when they run,
 * not when they were asked for, so a change made in between counts. Logging out takes effect at
 * once, without a pump.
 */
#include "platform/social/SocialClient.h"

#include <cstdlib>
#include <utility>

namespace social
{
namespace
{
// An unset variable and an empty one look the same to the callers.
std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

SocialClient& SocialClient::Shared()
{
    static SocialClient client;
    return client;
}

// The queue is chosen when the request is made. Switching late answers on or off afterwards moves
// nothing already queued.
void SocialClient::Answer(std::function<void()> answer)
{
    (m_late ? m_held : m_due).push_back(std::move(answer));
}

void SocialClient::Initialize(std::function<void()> onInitComplete)
{
    Answer(
        [this, onInitComplete = std::move(onInitComplete)]
        {
            // A kept session is taken up by the first initialisation only, so initialising again
            // after a logout does not log the player back in.
            const bool first = !m_initialized;
            m_initialized = true;
            if (first && m_startLoggedIn && m_account)
                m_loggedIn = true;
            if (onInitComplete)
                onInitComplete();
        });
}

std::optional<AccessToken> SocialClient::CurrentAccessToken() const
{
    if (!IsLoggedIn())
        return std::nullopt;
    return m_account;
}

void SocialClient::LoginWithReadPermissions(const std::vector<std::string>& permissions,
                                            std::function<void()> onResult)
{
    m_permissions = permissions;
    ++m_logins;
    Answer(
        [this, onResult = std::move(onResult)]
        {
            // Any other outcome leaves the session as it was; a cancelled login does not end an
            // existing one.
            if (m_initialized && m_outcome == LoginOutcome::Succeed && m_account)
                m_loggedIn = true;
            if (onResult)
                onResult();
        });
}

void SocialClient::Logout()
{
    m_loggedIn = false;
}

void SocialClient::GraphRequest(const std::string& query, int method,
                                std::function<void(const ProfileFields*)> onResult)
{
    const bool valid = !query.empty() && method == 0;
    Answer(
        [this, valid, onResult = std::move(onResult)]
        {
            if (!onResult)
                return;
            if (!valid || !IsLoggedIn())
            {
                onResult(nullptr);
                return;
            }
            // The callback gets a copy, so it may change the client's profile while reading. The
            // pointer is good only during the call.
            const ProfileFields fields = m_profile;
            onResult(&fields);
        });
}

void SocialClient::Pump()
{
    // Answers an answer asks for wait for the next pump.
    std::vector<std::function<void()>> due;
    // A callback may push into m_due, which would upset a loop running over that vector itself.
    due.swap(m_due);
    for (auto& answer : due)
        answer();
}

void SocialClient::SetAccount(const AccessToken& account, ProfileFields profile)
{
    m_account = account;
    m_profile = std::move(profile);
}

void SocialClient::ReleaseLateAnswers()
{
    // Held answers go behind those already due and keep their order. They run on the next Pump,
    // not here.
    for (auto& answer : m_held)
        m_due.push_back(std::move(answer));
    m_held.clear();
}

void SocialClient::ApplySettings()
{
    const std::string token = Setting("TORVO_SOCIAL_TOKEN");
    const std::string user = Setting("TORVO_SOCIAL_USER");
    // Token and user are needed together; with one missing, an account set earlier stays, profile
    // included.
    if (!token.empty() && !user.empty())
    {
        ProfileFields profile;
        if (const std::string name = Setting("TORVO_SOCIAL_NAME"); !name.empty())
            profile["name"] = name;
        if (const std::string email = Setting("TORVO_SOCIAL_EMAIL"); !email.empty())
            profile["email"] = email;
        if (const std::string first = Setting("TORVO_SOCIAL_FIRST_NAME"); !first.empty())
            profile["first_name"] = first;
        if (const std::string last = Setting("TORVO_SOCIAL_LAST_NAME"); !last.empty())
            profile["last_name"] = last;
        SetAccount(AccessToken{token, user}, std::move(profile));
    }
    m_startLoggedIn = Setting("TORVO_SOCIAL_LOGGED_IN") == "1";
    const std::string login = Setting("TORVO_SOCIAL_LOGIN");
    // Any other text, or none, means that logins succeed.
    m_outcome = login == "cancel" ? LoginOutcome::Cancel : login == "fail" ? LoginOutcome::Fail : LoginOutcome::Succeed;
}

void SocialClient::ResetForTests()
{
    *this = SocialClient();
}
} // namespace social
