#pragma once
// The idle watchdog of a run its pilots drive: a run whose pilots stop making progress for a while has
// stalled (it waits on something that never comes, or goes round the same steps), and it ends as a failure
// naming the last step instead of playing on to its frame limit.
//
// Progress is a pilot's step line ("<Name>Pilot: ...") that the run has not printed before, its numbers
// aside: a pilot that presses the same button again and again (each press the same line but for its frame
// number) makes none. The watchdog arms with the first pilot line, so a run without pilots (a person's, or
// content waiting for input) is never ended by it; a run known to have pilots arms it from its start
// (ArmAt), so a start-up that never reaches them fails too.
//
// A run without pilot lines is watched by its game flow instead (OnFlowStep): while the game is in the
// middle of a step that must end by itself (a scene loading, its start-up sequence) a new step is progress
// and the same step for the window is a stall; while it waits on nothing but a person (its title shown,
// no load running) nothing is watched, so a pilot-less run plays on to its frame limit.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

class ProgressWatchdog
{
public:
    explicit ProgressWatchdog(uint64_t idleRefreshes) : m_IdleRefreshes(idleRefreshes) {}

    // Arms the watchdog at a refresh as if a pilot step had come then.
    void ArmAt(uint64_t refresh);
    // A line of the run's output (without its line end), at a refresh.
    void OnLine(std::string_view line, uint64_t refresh);
    // The game flow's step at a refresh, in words ("" while the game waits on nothing but a person); no
    // effect once a pilot step came (the pilots' steps are watched then).
    void OnFlowStep(std::string_view step, uint64_t refresh);
    // Whether the window has passed at this refresh without progress (armed, not yet reported): the run
    // stalls here unless something the caller still holds (buffered output, time outside) says otherwise.
    bool Due(uint64_t refresh);
    // The refresh of the last progress (or of the arming).
    uint64_t LastProgress();
    // Whether the run has stalled at this refresh: armed and no progress for the window; the reason names
    // the window and the last step. Answers true once.
    bool Stalled(uint64_t refresh, std::string* reason);
    // The line's step with its numbers taken out ("" when it is no pilot's step line).
    static std::string StepOf(std::string_view line);

private:
    std::mutex m_Mutex;
    const uint64_t m_IdleRefreshes;
    bool m_Armed = false;
    // Armed by the game flow's step (m_FlowStep) in a run without pilot lines.
    bool m_FlowArmed = false;
    std::string m_FlowStep;
    bool m_Reported = false;
    uint64_t m_LastProgress = 0;
    std::string m_LastStep;
    std::unordered_set<std::string> m_Seen;
};

// Passes the process's standard output through unchanged (same buffering, same points of writing) and hands
// each complete line to the callback. The callback runs under the stream's lock (it must not print), also
// while the process exits, after the static objects are destroyed.
void ObserveStandardOutputLines(void (*onLine)(std::string_view line));
