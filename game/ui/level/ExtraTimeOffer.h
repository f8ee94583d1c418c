// The extra-time offer's settings that the bonus countdown reads: the bonus in whole seconds (2 unless
// a level changes it) and the request to show the countdown at the next running state. The offer's
// button itself (its rewarded video) comes with the ads placements holder.
#pragma once

#include <cstdint>

struct ExtraTimeOffer
{
    static inline bool s_grantOnRestart = false;
    static inline bool s_used = false;
    static inline bool s_showCountdown = false;
    static inline int32_t s_bonusSeconds = 2;
    static inline bool s_recordingPaused = false;
};
