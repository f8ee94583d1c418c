#pragma once
// What one page's script heap may use: a heap of its own whose bytes are counted against a cap and can be
// given back all at once, and processor time per run of script. A run that overruns its time is ended
// from a timer signal, but only while the thread is inside the script engine itself (never inside the
// engine's calls into this program or the C library), and the heap it ran on is then given up whole.
#include <duktape.h>

#include <csetjmp>
#include <cstddef>

namespace wv::detail
{

// The blocks of one heap, linked so that a heap given up can be freed without the engine.
class ScriptArena
{
public:
    explicit ScriptArena(size_t cap) : m_Cap(cap) {}
    ~ScriptArena() { FreeAll(); }
    ScriptArena(const ScriptArena&) = delete;
    ScriptArena& operator=(const ScriptArena&) = delete;

    static void* Alloc(void* arena, duk_size_t size);
    static void* Realloc(void* arena, void* ptr, duk_size_t size);
    static void Free(void* arena, void* ptr);
    // The engine's fatal error: ends the run under way, as an overrun does; outside a run the process ends.
    static void Fatal(void* arena, const char* message);

    void FreeAll();
    size_t Bytes() const { return m_Bytes; }

    struct alignas(alignof(std::max_align_t)) Block
    {
        Block* prev;
        Block* next;
        size_t size;
    };

private:
    void Link(Block* b);
    void Unlink(Block* b);
    Block* m_Head = nullptr;
    size_t m_Bytes = 0;
    size_t m_Cap;
};

// One run of script with a time budget; runs do not nest (a run inside a run has no budget of its own).
struct ScriptRun
{
    sigjmp_buf jump;
};

// The run under way on this thread, or none.
ScriptRun*& CurrentRun();
// Arms the thread's processor-time timer for the run; false when the budget cannot be enforced here.
bool ArmBudget(double seconds);
void DisarmBudget();

// Held by the page's native functions while they run: an overrun waits until they have returned.
struct InNative
{
    InNative();
    ~InNative();
};

} // namespace wv::detail
