#pragma once
// platform/gamekit: the Game Center screen, headless. It opens on a leaderboard (or the achievements) with
// a time scope; tests switch the leaderboard and scope as the player would and press Done.
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>

namespace gk
{

class GameCenterViewController;

class GameCenterControllerDelegate
{
public:
    virtual ~GameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(GameCenterViewController& controller) = 0;
};

enum GameCenterViewState : int
{
    kGameCenterViewStateLeaderboards = 0,
    kGameCenterViewStateAchievements = 1
};

enum LeaderboardTimeScope : int64_t
{
    kLeaderboardTimeScopeToday = 0,
    kLeaderboardTimeScopeWeek = 1,
    kLeaderboardTimeScopeAllTime = 2
};

class GameCenterViewController : public ak::ViewController
{
public:
    // Null when Game Center is not available (SetAvailable).
    static std::shared_ptr<GameCenterViewController> Create();
    static void SetAvailable(bool available);

    // Empty: the default leaderboard.
    std::string leaderboardIdentifier;
    int64_t leaderboardTimeScope = kLeaderboardTimeScopeAllTime;
    int viewState = kGameCenterViewStateLeaderboards;
    // Not retained.
    void SetGameCenterDelegate(const std::shared_ptr<GameCenterControllerDelegate>& d) { m_Delegate = d; }

    // Test hooks: the player switches the shown leaderboard and scope, then presses Done.
    void SwitchLeaderboard(const std::string& identifier, int64_t scope);
    void PressDone();

private:
    GameCenterViewController() = default;
    std::weak_ptr<GameCenterControllerDelegate> m_Delegate;
};

} // namespace gk
