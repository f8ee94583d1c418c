#pragma once
// Views into job groups for the threads tests only.
struct JobFence;

// True when something (a dependent job or a waiter) is parked on the fence's group.
bool JobFenceHasParkedNodes(const JobFence& fence);
