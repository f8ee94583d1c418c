#pragma once
// Game Center credentials for the identity service: signs the local Game Center player in, asks for the
// player's identity-verification signature and packs it into GAMECENTER credentials. Each finished sign-in
// ends in one callback, run on the game thread (the default event processor's pump); once the builder is
// gone no callback runs.
#include "Nimbrel/source/session/NetworkCredentials.h"

#include <cstdint>
#include <functional>
#include <string>

namespace hxn
{

class GameCenterNetworkCredentialsBuilder
{
public:
    using SuccessCallback = std::function<void(const NetworkCredentials&)>;
    using ErrorCallback = std::function<void(std::string)>;
    class Impl;

    GameCenterNetworkCredentialsBuilder();
    GameCenterNetworkCredentialsBuilder(const GameCenterNetworkCredentialsBuilder&) = delete;
    GameCenterNetworkCredentialsBuilder& operator=(const GameCenterNetworkCredentialsBuilder&) = delete;
    // Shuts the implementation down at once; it is deleted when no signature request is outstanding.
    virtual ~GameCenterNetworkCredentialsBuilder();

    // Binding hooks; the base versions do nothing.
    virtual void callSuccessCallback(SuccessCallback* callback, const NetworkCredentials& credentials);
    virtual void callErrorCallback(ErrorCallback* callback, std::string message);

    // Starts a sign-in and returns at once: onSuccess gets the credentials, onError a message ("Game
    // center disabled." when the player is not signed in, else the service's error text). A sign-in still
    // waiting for the service when another starts (here or in another builder) is answered with the
    // later one's result.
    void authenticate(const SuccessCallback& onSuccess, const ErrorCallback& onError);

    // Inspection: sign-ins not finished yet, and implementations not yet deleted (process-wide).
    int32_t getPendingRequestCount() const;
    static int32_t getLiveImplCount();

private:
    Impl* m_impl;
};

} // namespace hxn
