#pragma once
// The rewards pilot (class Demo.RewardsPilot, the root of the rewards bundle, samples/rewards.txt). It
// waits for the daily reward manager to open the calendar on the server's first answer, claims day 1
// through the claim button's action and prints the stocks, the next window and the calendar's place once
// the scroll has ended; then it puts the calendar on its last day through the progress store, as a
// player who has claimed 29 days finds it, claims that day and prints the wrap to the first day. Offline
// (no network reachability) it opens the calendar as its opener does and prints the frame on which the
// offline message shows. Each step prints a "RewardsPilot:" line.

namespace rt
{
struct Image;
}

void RegisterRewardsPilot(rt::Image* image);
