/*
 * Decides from a run's output lines and game-flow steps whether it has stopped making progress,
 * and taps standard output to get those lines. OnLine, OnFlowStep and ArmAt move the refresh of
 * the last progress; Due and Stalled compare it with the current refresh, and Stalled also latches
 * the report. One mutex guards this state, so lines may arrive on another thread than the one
 * asking. The tap is separate: it writes the bytes on first, then cuts them into lines for its
 * callback.
 */
#include "Classes/ProgressWatchdog.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

std::string ProgressWatchdog::StepOf(std::string_view line)
{
    // "<Name>Pilot: ", the name one word of letters before "Pilot".
    const size_t colon = line.find(": ");
    // "Pilot" takes five characters, so a colon below index 6 leaves no room for a name: "Pilot:
    // x" has it at 5 and is refused.
    if (colon == std::string_view::npos || colon < 6 || line.substr(colon - 5, 5) != "Pilot")
        return std::string();
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(line[i])))
            return std::string();
    std::string step;
    step.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (std::isdigit(static_cast<unsigned char>(line[i])))
        {
            // A whole run of digits becomes one "#", so "MenuPilot: frame 9" and "MenuPilot: frame
            // 10" are the same step.
            while (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))
                ++i;
            step += '#';
        }
        else
            step += line[i];
    }
    return step;
}

void ProgressWatchdog::ArmAt(uint64_t refresh)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Arming again must not move the last progress, or repeated calls would hide a stall.
    if (m_Armed)
        return;
    m_Armed = true;
    m_LastProgress = refresh;
}

void ProgressWatchdog::OnLine(std::string_view line, uint64_t refresh)
{
    // StepOf touches no shared state, so it runs before the lock is taken.
    std::string step = StepOf(line);
    if (step.empty())
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Armed = true;
    // A repeated step still becomes the last step named in the report, though it doesn't count as
    // progress.
    m_LastStep.assign(line.data(), line.size());
    if (m_Seen.insert(std::move(step)).second)
        m_LastProgress = refresh;
}

void ProgressWatchdog::OnFlowStep(std::string_view step, uint64_t refresh)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Armed)
        return;
    // Clearing the step makes the same words count as new progress when the game enters that step
    // again.
    if (step.empty())
    {
        m_FlowArmed = false;
        m_FlowStep.clear();
        return;
    }
    if (m_FlowArmed && step == m_FlowStep)
        return;
    m_FlowArmed = true;
    m_FlowStep.assign(step.data(), step.size());
    m_LastProgress = refresh;
}

bool ProgressWatchdog::Due(uint64_t refresh)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // With a window of 600 and the last progress at 1000, the run is due from refresh 1600 on.
    return (m_Armed || m_FlowArmed) && !m_Reported && refresh >= m_LastProgress + m_IdleRefreshes;
}

uint64_t ProgressWatchdog::LastProgress()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastProgress;
}

bool ProgressWatchdog::Stalled(uint64_t refresh, std::string* reason)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!(m_Armed || m_FlowArmed) || m_Reported || refresh < m_LastProgress + m_IdleRefreshes)
        return false;
    m_Reported = true;
    // The seconds count 60 refreshes each: a window of 1800 is reported as 30 s.
    if (reason != nullptr && !m_Armed)
        *reason = "no progress of the game flow for " + std::to_string(m_IdleRefreshes / 60) +
                  " s of the run (from refresh " + std::to_string(m_LastProgress) + " to " +
                  std::to_string(refresh) + "); the last step: " + m_FlowStep;
    else if (reason != nullptr)
        *reason = "no progress of the pilots for " + std::to_string(m_IdleRefreshes / 60) +
                  " s of the run (from refresh " + std::to_string(m_LastProgress) + " to " +
                  std::to_string(refresh) + "); " +
                  (m_LastStep.empty() ? std::string("no pilot step came") : "the last step: \"" + m_LastStep + "\"");
    return true;
}

namespace
{
void (*g_OnLine)(std::string_view) = nullptr;
// Never destroyed: the C library flushes standard output after the static objects are gone.
std::string& g_Partial = *new std::string();

ssize_t WriteThrough(void*, const char* data, size_t size)
{
    size_t written = 0;
    while (written < size)
    {
        // A write may take only part of the data, so the loop goes on from what was written.
        const ssize_t n = ::write(STDOUT_FILENO, data + written, size - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != '\n')
            continue;
        g_Partial.append(data, i);
        g_OnLine(g_Partial);
        g_Partial.clear();
        data += i + 1;
        size -= i + 1;
        // The loop's increment wraps this to 0, so the scan restarts at the new start of the data.
        // For "ab\ncd" the callback gets "ab", and "cd" waits in g_Partial for its line end.
        i = static_cast<size_t>(-1);
    }
    g_Partial.append(data, size);
    return written > 0 || size == 0 ? static_cast<ssize_t>(written) : -1;
}
} // namespace

void ObserveStandardOutputLines(void (*onLine)(std::string_view line))
{
    // The first callback stays for the whole process; a second call would otherwise stack another
    // stream on the first.
    if (g_OnLine != nullptr || onLine == nullptr)
        return;
    cookie_io_functions_t functions{};
    functions.write = &WriteThrough;
    FILE* through = fopencookie(nullptr, "w", functions);
    if (through == nullptr)
        return;
    // Text still held by the old stream has to go out before the new one writes, or the output
    // would change order.
    std::fflush(stdout);
    // The buffering the C library gives standard output: by lines on a terminal, else in blocks of the
    // file's own block size, so the lines reach the file at the same points as before.
    struct stat status;
    const size_t block = fstat(STDOUT_FILENO, &status) == 0 && status.st_blksize > 0 ? size_t(status.st_blksize) : BUFSIZ;
    // The buffer has to be set before the stream's first output.
    setvbuf(through, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, block);
    // Set before the stream is swapped in, because WriteThrough calls it without a null check.
    g_OnLine = onLine;
    stdout = through;
}
