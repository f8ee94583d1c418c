// The game's cross-app reward plug-in: CheckReward asks for the reward another app of the maker left for
// this game and answers, on the main thread, with a message to the named method of the named game object:
// the reward's type and amount as decimal texts joined by a comma. On system versions below 7.0 it
// answers "0,0"; when no reward was left it does not answer. On this machine the left reward is the
// plug-in's own record (LeaveReward, or the TORVO_CROSS_APP_REWARD environment text at the first query),
// taken by the first query that finds it.
#pragma once

#include <string>

namespace game
{
void CheckCrossAppReward(const std::string& objectName, const std::string& methodName);
// What another app leaves: the answer text as that app wrote it (empty: nothing left).
void LeaveCrossAppReward(const std::string& answer);
} // namespace game
