#pragma once
// Processor count and the monotonic tick counter.
#include <cstdint>

// Number of processor cores; the first positive answer of the system is kept for later calls.
// Answers 1 while the system gives no positive answer.
int32_t GetProcessorCount();

// The platform's monotonic tick counter (CLOCK_MONOTONIC; one tick is one nanosecond here).
uint64_t GetMonotonicTicks();

// A difference of ticks in nanoseconds: ticks * numerator / denominator of the time base, which
// is read on first use and kept; 0 when the denominator is 0.
uint64_t MachTicksToNanoseconds(uint64_t ticks);

struct MonotonicTimeBase
{
    uint32_t numerator;
    uint32_t denominator;
};

// Test hooks: replace the system queries (null restores them); each drops the kept value.
typedef int32_t (*ProcessorCountQuery)();
typedef MonotonicTimeBase (*MonotonicTimeBaseQuery)();
void SetProcessorCountQuery(ProcessorCountQuery query);
void SetMonotonicTimeBaseQuery(MonotonicTimeBaseQuery query);
