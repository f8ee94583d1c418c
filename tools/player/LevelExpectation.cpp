#include "tools/player/LevelExpectation.h"

#include <deque>
#include <utility>

namespace pilot
{
namespace
{
std::string s_step;
std::deque<std::string> s_expected;
} // namespace

void ExpectLevels(const std::string& step, std::vector<std::string> levels)
{
    s_step = step;
    s_expected.assign(std::make_move_iterator(levels.begin()), std::make_move_iterator(levels.end()));
}

bool CheckStartedLevel(const std::string& level, std::string* failure)
{
    if (s_expected.empty())
        return true;
    std::string expected = std::move(s_expected.front());
    s_expected.pop_front();
    if (expected == level)
        return true;
    // The rest of the chain was asked for through the wrong level: nothing more is expected from it.
    s_expected.clear();
    if (failure != nullptr)
        *failure = s_step + " asked for level " + expected + ", the game started level " + level;
    return false;
}
} // namespace pilot
