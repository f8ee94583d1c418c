#pragma once
// The social-network client. Every answer (initialisation finished, login ended, profile) comes on a
// later Pump on the main thread, in the order asked; with late answers on they wait until
// ReleaseLateAnswers. The account the player logs in with is the client's setting: its access token (a
// network credential: never logged), its user id and its profile fields.
//
// Settings read by ApplySettings: TORVO_SOCIAL_TOKEN and TORVO_SOCIAL_USER (the account; none: a login
// fails), TORVO_SOCIAL_NAME and TORVO_SOCIAL_EMAIL (profile fields "name" and "email"),
// TORVO_SOCIAL_FIRST_NAME and TORVO_SOCIAL_LAST_NAME ("first_name" and "last_name"),
// TORVO_SOCIAL_LOGGED_IN=1 (a session kept from before: logged in once initialised) and
// TORVO_SOCIAL_LOGIN=cancel or fail (how logins end).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace social
{
struct AccessToken
{
    std::string tokenString;
    std::string userId;
};

using ProfileFields = std::map<std::string, std::string>;

enum class LoginOutcome
{
    Succeed,
    Cancel,
    Fail,
};

class SocialClient
{
public:
    static SocialClient& Shared();

    void Initialize(std::function<void()> onInitComplete);
    bool IsInitialized() const { return m_initialized; }
    // A player session exists (never before initialisation).
    bool IsLoggedIn() const { return m_initialized && m_loggedIn; }
    std::optional<AccessToken> CurrentAccessToken() const;
    // The answer ends the attempt whatever its outcome; the caller asks IsLoggedIn afterwards.
    void LoginWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> onResult);
    void Logout();
    // A read request (method 0) for the profile; the answer holds the fields (null for a request that
    // is not a plain read of a non-empty path, or without a session).
    void GraphRequest(const std::string& query, int method, std::function<void(const ProfileFields*)> onResult);

    void Pump();

    // Set-up (tests and settings).
    void SetAccount(const AccessToken& account, ProfileFields profile);
    void SetStartLoggedIn(bool loggedIn) { m_startLoggedIn = loggedIn; }
    void SetLoginOutcome(LoginOutcome outcome) { m_outcome = outcome; }
    void SetAnswersLate(bool late) { m_late = late; }
    void ReleaseLateAnswers();
    void DropProfileField(const std::string& key) { m_profile.erase(key); }
    const std::vector<std::string>& LastPermissions() const { return m_permissions; }
    int32_t Logins() const { return m_logins; }
    void ApplySettings();
    void ResetForTests();

private:
    void Answer(std::function<void()> answer);

    bool m_initialized = false;
    bool m_loggedIn = false;
    bool m_startLoggedIn = false;
    bool m_late = false;
    LoginOutcome m_outcome = LoginOutcome::Succeed;
    std::optional<AccessToken> m_account;
    ProfileFields m_profile;
    std::vector<std::string> m_permissions;
    int32_t m_logins = 0;
    std::vector<std::function<void()>> m_due;
    std::vector<std::function<void()>> m_held;
};
} // namespace social
