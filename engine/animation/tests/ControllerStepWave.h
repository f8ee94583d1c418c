// The animators' controller step as the director's stage runs it for native graphs: each entry's graph
// moves to `time`, then every entry's native prepare walk runs in one wave that gives each thread the same
// entries frame after frame. Shared by the animator stress test and the animator benchmark, which drive
// the two animator passes without a director player.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/director/Playable.h"
#include "engine/core/threads/JobRanges.h"

inline void StepControllersInWave(std::vector<OutputEntry>& entries, double time)
{
    for (OutputEntry& entry : entries)
    {
        entry.graph->frame.previousTime = entry.graph->frame.time;
        entry.graph->frame.time = time;
    }
    RunThreadRangeWave(
        int32_t(entries.size()),
        [](void* data, int32_t start, int32_t count)
        {
            OutputEntry* list = static_cast<OutputEntry*>(data);
            for (int32_t i = start; i < start + count; ++i)
                WalkPrepare(list[i].graph->frame, list[i].root, PrepareWalkKind::kNativeOnly);
        },
        entries.data());
}
