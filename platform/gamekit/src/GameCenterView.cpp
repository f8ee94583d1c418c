/*
 * Hands out the screen controller while the availability flag is up and passes Done to the weakly
 * held delegate, if it still lives.
 */
#include "platform/gamekit/GameCenterView.h"

#include <atomic>

namespace gk
{

namespace
{
std::atomic<bool> g_Available{true};
}

std::shared_ptr<GameCenterViewController> GameCenterViewController::Create()
{
    if (!g_Available.load())
        return nullptr;
    return std::shared_ptr<GameCenterViewController>(new GameCenterViewController());
}

void GameCenterViewController::SetAvailable(bool available)
{
    g_Available = available;
}

void GameCenterViewController::SwitchLeaderboard(const std::string& identifier, int64_t scope)
{
    leaderboardIdentifier = identifier;
    leaderboardTimeScope = scope;
}

void GameCenterViewController::PressDone()
{
    // Keeps the controller alive through the callback, even if the delegate drops the last other
    // reference.
    auto keep = shared_from_this();
    if (auto d = m_Delegate.lock())
        d->GameCenterViewControllerDidFinish(*this);
}

} // namespace gk
