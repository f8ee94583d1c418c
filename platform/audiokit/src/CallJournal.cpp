// The call journal the tests read, and the faults they inject: every API call enters here first.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

namespace
{

// Held by enterCall and all the hooks, so that calls from several threads do not mix their journal
// lines or their fault counts.
std::mutex g_hookMutex;
struct Fault
{
    char call[48];
    FMOD_RESULT result;
    // Matching calls still to fail: 0 is used up, a negative count never runs out.
    int count;
};
Fault g_faults[32];
int g_numFaults = 0;
// Lets enterCall skip the search; it stays set after the counts run out, until clearFaults.
std::atomic<bool> g_anyFault{false};
char g_journal[65536];
unsigned g_journalLength = 0;

} // namespace

// Records the call and answers an injected fault for it, or FMOD_OK.
FMOD_RESULT enterCall(const char* call)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::size_t n = std::strlen(call);
    // Two bytes beyond the name, for the newline and the terminating zero: "Channel::stop" (13)
    // needs 15 free. A name that does not fit is left out whole, but its faults still apply.
    if (g_journalLength + n + 2 <= sizeof g_journal)
    {
        std::memcpy(g_journal + g_journalLength, call, n);
        g_journalLength += unsigned(n);
        g_journal[g_journalLength++] = '\n';
        g_journal[g_journalLength] = 0;
    }
    if (!g_anyFault.load(std::memory_order_relaxed))
        return FMOD_OK;
    for (int i = 0; i < g_numFaults; ++i)
    {
        Fault& f = g_faults[i];
        // The first entry with calls left wins, so two faults on one call are used up in the order
        // they were set.
        if (f.count != 0 && std::strcmp(f.call, call) == 0)
        {
            if (f.count > 0)
                --f.count;
            return f.result;
        }
    }
    return FMOD_OK;
}

} // namespace audiokit

void FMOD::Testing::setFault(const char* call, FMOD_RESULT result, int count)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // Used-up entries keep their places until clearFaults; a 33rd fault is dropped silently.
    if (g_numFaults >= 32)
        return;
    Fault& f = g_faults[g_numFaults++];
    std::snprintf(f.call, sizeof f.call, "%s", call);
    f.result = result;
    f.count = count;
    g_anyFault.store(true);
}

void FMOD::Testing::clearFaults()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_numFaults = 0;
    g_anyFault.store(false);
}

unsigned int FMOD::Testing::journal(char* out, unsigned int capacity)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (out && capacity)
    {
        unsigned n = std::min(capacity - 1, g_journalLength);
        std::memcpy(out, g_journal, n);
        out[n] = 0;
    }
    // The size does not depend on what was copied, so a caller can ask with a null buffer first;
    // an empty journal answers 1.
    return g_journalLength + 1;
}

void FMOD::Testing::clearJournal()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_journalLength = 0;
    g_journal[0] = 0;
}
