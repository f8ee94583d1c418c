#pragma once
// Shows the Game Center screen on its leaderboard or achievements page, remembers the leaderboard and time
// scope the player last looked at, and tells a GameCenterListener when the screen appears and closes.
#include "platform/gamekit/GameCenterView.h"

#include <memory>
#include <string>

class GameCenterListener
{
public:
    virtual ~GameCenterListener() = default;
    // A player's authentication changed (not called by the delegate).
    virtual void onGameCenterAuthenticationChanged() {}
    virtual void onGameCenterViewShown() = 0;
    virtual void onGameCenterViewClosed() = 0;
};

class GameCenterDelegate : public gk::GameCenterControllerDelegate,
                           public std::enable_shared_from_this<GameCenterDelegate>
{
public:
    // initWithListener:
    explicit GameCenterDelegate(GameCenterListener* listener) : m_listener(listener) {}

    void showLeaderboard() { showGCView(gk::kGameCenterViewStateLeaderboards); }
    void showAchievements() { showGCView(gk::kGameCenterViewStateAchievements); }
    void showGCView(int viewState);
    void GameCenterViewControllerDidFinish(gk::GameCenterViewController& controller) override;

    ak::ViewController* appViewController() const;
    void presentGameCenterViewController(const std::shared_ptr<ak::ViewController>& controller);
    void dismissGameCenterViewController();

    // The leaderboard to open (empty: the default) and the time scope (2, all time, at start).
    std::string category;
    int64_t timeScope = gk::kLeaderboardTimeScopeAllTime;

private:
    GameCenterListener* m_listener;
};
