#include "Nimbrel/source/session/GameCenterNetworkCredentialsBuilder.h"

#include "Nimbrel/source/core/ServiceImplBase.h"
#include "Vortel/modules/lang/Signal.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/UIKit.h"
#include "platform/gamekit/GameKit.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace hxn
{
namespace
{
using SuccessCallback = GameCenterNetworkCredentialsBuilder::SuccessCallback;
using ErrorCallback = GameCenterNetworkCredentialsBuilder::ErrorCallback;

const char* const kGameCenterDisabled = "Game center disabled.";

std::atomic<int32_t> g_liveImpls{0};

// Standard base64 with "=" kept and no line breaks.
std::string base64(const std::vector<uint8_t>& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(std::max(written, 0)));
    return text;
}
} // namespace

class GameCenterNetworkCredentialsBuilder::Impl : public ServiceImplBase
{
public:
    // What the service's handler and completions hold: a weak reference to this, so a run after the Impl
    // is gone does nothing. The mutex is held across each use, and the destructor takes it, so the Impl
    // outlives every run that found it.
    struct Anchor
    {
        std::mutex mutex;
        Impl* impl;
    };
    // A sign-in waiting for its result.
    struct Waiter
    {
        SuccessCallback onSuccess;
        ErrorCallback onError;
    };

    Impl() : m_anchor(std::make_shared<Anchor>())
    {
        m_anchor->impl = this;
        ++g_liveImpls;
    }
    ~Impl() override
    {
        {
            std::lock_guard<std::mutex> lock(m_anchor->mutex);
            m_anchor->impl = nullptr;
        }
        --g_liveImpls;
    }

    bool hasPendingWork() override { return pendingRequests.load() > 0; }
    void waitForPendingWork() override { idleSignal.wait(); }
    // Sign-ins still waiting for the handler are finished at once (nothing would be delivered any more);
    // only signature requests already sent keep the Impl until they are answered.
    void onDeleteLater() override
    {
        std::lock_guard<std::mutex> lock(m_requestsMutex);
        m_shutDown = true;
        const int32_t waiting = static_cast<int32_t>(m_waiting.size());
        m_waiting.clear();
        finishLocked(waiting);
    }

    void authenticate(SuccessCallback onSuccess, ErrorCallback onError);
    // The service's handler, installed for every builder: a run reaches every live Impl with sign-ins
    // waiting.
    static void runHandler(const std::shared_ptr<ak::ViewController>& signInView, const gk::Error& error);

    std::atomic<int32_t> pendingRequests{0};
    lang::Signal idleSignal;

private:
    // Under the anchor's mutex: takes the waiting sign-ins and answers them, through the signature request
    // when the player is signed in.
    void onHandlerRun();
    void onSignature(const std::vector<Waiter>& batch, const std::string& publicKeyUrl,
                     const std::vector<uint8_t>& signature, const std::vector<uint8_t>& salt,
                     uint64_t timestamp, const gk::Error& error);
    void postError(const std::vector<Waiter>& batch, const std::string& message);
    void finish(int32_t count)
    {
        std::lock_guard<std::mutex> lock(m_requestsMutex);
        finishLocked(count);
    }
    void finishLocked(int32_t count)
    {
        if (count <= 0)
            return;
        const int32_t left = std::max(pendingRequests.load() - count, 0);
        pendingRequests.store(left);
        if (left == 0)
            idleSignal.set();
    }
    bool hasWaiting()
    {
        std::lock_guard<std::mutex> lock(m_requestsMutex);
        return !m_waiting.empty();
    }

    std::shared_ptr<Anchor> m_anchor;
    std::mutex m_requestsMutex;
    std::vector<Waiter> m_waiting;
    bool m_shutDown = false;
};

namespace
{
using Anchor = GameCenterNetworkCredentialsBuilder::Impl::Anchor;

// The Impls that started a sign-in; the service has one handler, so a later sign-in replaces the handler
// of an earlier one, and every run serves all of them.
std::mutex g_anchorsMutex;
std::vector<std::weak_ptr<Anchor>>& anchors()
{
    static auto* list = new std::vector<std::weak_ptr<Anchor>>;
    return *list;
}

void addAnchor(const std::shared_ptr<Anchor>& anchor)
{
    std::lock_guard<std::mutex> lock(g_anchorsMutex);
    auto& list = anchors();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<Anchor>& a) { return a.expired(); }),
        list.end());
    for (const auto& a : list)
        if (a.lock() == anchor)
            return;
    list.push_back(anchor);
}

std::vector<std::shared_ptr<Anchor>> liveAnchors()
{
    std::lock_guard<std::mutex> lock(g_anchorsMutex);
    std::vector<std::shared_ptr<Anchor>> live;
    for (const auto& a : anchors())
        if (auto anchor = a.lock())
            live.push_back(std::move(anchor));
    return live;
}

void present(const std::shared_ptr<ak::ViewController>& view)
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    if (window && window->RootViewController())
        window->RootViewController()->PresentViewController(view);
}
} // namespace

void GameCenterNetworkCredentialsBuilder::Impl::authenticate(SuccessCallback onSuccess, ErrorCallback onError)
{
    if (!gk::IsInstalled())
    {
        // Without the framework no handler would ever run: the sign-in ends here (dropped once shut down).
        if (onError)
            postEvent([onError] { onError(kGameCenterDisabled); });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_requestsMutex);
        if (m_shutDown)
            return;
        m_waiting.push_back({std::move(onSuccess), std::move(onError)});
        pendingRequests.fetch_add(1);
        idleSignal.reset();
    }
    addAnchor(m_anchor);
    gk::SetAuthenticateHandler(&Impl::runHandler);
}

void GameCenterNetworkCredentialsBuilder::Impl::runHandler(
    const std::shared_ptr<ak::ViewController>& signInView, const gk::Error& error)
{
    (void)error; // a failed sign-in shows as a player who is not signed in
    for (const std::shared_ptr<Anchor>& anchor : liveAnchors())
    {
        std::lock_guard<std::mutex> lock(anchor->mutex);
        Impl* impl = anchor->impl;
        if (!impl || !impl->hasWaiting())
            continue;
        if (signInView)
        {
            // The service runs the handler again when the player is done with the view.
            present(signInView);
            return;
        }
        impl->onHandlerRun();
    }
}

void GameCenterNetworkCredentialsBuilder::Impl::onHandlerRun()
{
    std::vector<Waiter> batch;
    {
        std::lock_guard<std::mutex> lock(m_requestsMutex);
        batch.swap(m_waiting);
    }
    if (batch.empty())
        return;
    if (!gk::LocalPlayer().authenticated)
    {
        postError(batch, kGameCenterDisabled);
        finish(static_cast<int32_t>(batch.size()));
        return;
    }
    std::weak_ptr<Anchor> weak = m_anchor;
    gk::GenerateIdentityVerificationSignature(
        [weak, batch](const std::string& publicKeyUrl, const std::vector<uint8_t>& signature,
                      const std::vector<uint8_t>& salt, uint64_t timestamp, const gk::Error& error)
        {
            std::shared_ptr<Anchor> anchor = weak.lock();
            if (!anchor)
                return;
            std::lock_guard<std::mutex> lock(anchor->mutex);
            if (anchor->impl)
                anchor->impl->onSignature(batch, publicKeyUrl, signature, salt, timestamp, error);
        });
}

void GameCenterNetworkCredentialsBuilder::Impl::onSignature(const std::vector<Waiter>& batch,
                                                            const std::string& publicKeyUrl,
                                                            const std::vector<uint8_t>& signature,
                                                            const std::vector<uint8_t>& salt,
                                                            uint64_t timestamp, const gk::Error& error)
{
    if (!error.empty())
        postError(batch, error);
    else
    {
        const NetworkCredentials credentials =
            NetworkCredentials::createGameCenter(gk::LocalPlayer().playerID, ak::MainBundleIdentifier(),
                                                 base64(salt), publicKeyUrl, base64(signature), timestamp);
        for (const Waiter& w : batch)
            if (w.onSuccess)
                postEvent([onSuccess = w.onSuccess, credentials] { onSuccess(credentials); });
    }
    finish(static_cast<int32_t>(batch.size()));
}

void GameCenterNetworkCredentialsBuilder::Impl::postError(const std::vector<Waiter>& batch,
                                                          const std::string& message)
{
    for (const Waiter& w : batch)
        if (w.onError)
            postEvent([onError = w.onError, message] { onError(message); });
}

GameCenterNetworkCredentialsBuilder::GameCenterNetworkCredentialsBuilder() : m_impl(new Impl) {}

GameCenterNetworkCredentialsBuilder::~GameCenterNetworkCredentialsBuilder()
{
    m_impl->deleteLater();
}

void GameCenterNetworkCredentialsBuilder::callSuccessCallback(SuccessCallback* callback,
                                                              const NetworkCredentials& credentials)
{
    (void)callback;
    (void)credentials;
}

void GameCenterNetworkCredentialsBuilder::callErrorCallback(ErrorCallback* callback, std::string message)
{
    (void)callback;
    (void)message;
}

void GameCenterNetworkCredentialsBuilder::authenticate(const SuccessCallback& onSuccess,
                                                       const ErrorCallback& onError)
{
    m_impl->authenticate(onSuccess, onError);
}

int32_t GameCenterNetworkCredentialsBuilder::getPendingRequestCount() const
{
    return m_impl->pendingRequests.load();
}

int32_t GameCenterNetworkCredentialsBuilder::getLiveImplCount()
{
    return g_liveImpls.load();
}

} // namespace hxn
