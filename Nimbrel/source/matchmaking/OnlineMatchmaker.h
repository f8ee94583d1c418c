#pragma once
// Live lobby matchmaking on the "matchmaking" service: the lobby list, a join that waits (a long poll)
// until the service has matched the player with others in a flow, and a leave that also cancels a
// pending join. Every operation returns at once; its completion runs later on the game thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class OnlineMatchmaker
{
public:
    enum ResultCode : int32_t
    {
        Ok = 0,
        Canceled = 1,
        InvalidLobby = 2,
        NoMatch = 3,
        Timeout = 4,
        InvalidTimeout = 5,
        AlreadyInProgress = 6,
        UnknownError = 7
    };

    struct Response
    {
        std::string message;
        ResultCode code = UnknownError;
    };

    // The longest wait a join may ask for, in seconds.
    static constexpr uint64_t kMaxTimeoutSeconds = 30;

    using ResponseCallback = std::function<void(const Response&)>;
    using FetchLobbiesCallback = std::function<void(const Response&, const std::vector<std::string>&)>;
    using JoinLobbyCallback = std::function<void(const Response&, const std::vector<std::string>& accountIds,
                                                 const std::string& flowId)>;

    class Impl;

    // Throws hxn::Exception "OnlineMatchmaker: Identity is null." without a session.
    explicit OnlineMatchmaker(std::shared_ptr<IdentitySessionBase> session);
    // Cancels a pending join on the service; calls nothing.
    virtual ~OnlineMatchmaker();
    OnlineMatchmaker(const OnlineMatchmaker&) = delete;
    OnlineMatchmaker& operator=(const OnlineMatchmaker&) = delete;

    // Hooks of a script binding; nothing here calls them.
    virtual void invokeResponseCallback(void* callback, const Response& response);
    virtual void invokeFetchLobbiesCallback(void* callback, const Response& response,
                                            const std::vector<std::string>& names);
    virtual void invokeJoinLobbyCallback(void* callback, const Response& response,
                                         const std::vector<std::string>& accountIds,
                                         const std::string& flowId);

    void fetchLobbies(const FetchLobbiesCallback& callback);
    void joinLobby(const std::string& lobbyName, uint64_t timeoutSeconds, const JoinLobbyCallback& callback);
    void leaveLobby(const std::string& lobbyName, const ResponseCallback& callback);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
