/*
 * Counts each script heap's memory against a cap and ends script runs that use too much processor
 * time. ArmBudget sets a one-shot timer on the calling thread's CPU clock, and its signal goes to
 * that same thread, where OnBudget jumps to the run's saved point or, if the thread is in native
 * or library code, tries again shortly. The caller must therefore set CurrentRun and its jump
 * buffer before arming. ScriptArena links the blocks the engine asks for, so FreeAll can release a
 * heap whose engine state was abandoned halfway.
 */
#include "platform/webview/src/ScriptBudget.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <link.h>
#include <mutex>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace wv::detail
{

// Finds the engine's code and installs the signal handler, once; false when overruns cannot be ended.
bool Install();

namespace
{

thread_local ScriptRun* t_Run = nullptr;
// A depth rather than a flag, because guards nest: a native function that allocates holds one
// guard itself and another in Alloc.
thread_local int t_Native = 0;
thread_local bool t_TimerMade = false;
thread_local timer_t t_Timer;

struct Range
{
    uintptr_t begin, end;
};
// The executable segments of the script engine's library.
std::vector<Range> g_EngineCode;
bool g_Installed = false;

int FindEngine(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libduktape") == nullptr)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
            g_EngineCode.push_back({info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz});
    }
    // A nonzero result stops dl_iterate_phdr, so the first matching library is the one used.
    return 1;
}

uintptr_t InterruptedAt(void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

bool InEngine(uintptr_t pc)
{
    // Read without a lock in the signal handler: the list is filled before the handler is
    // installed and does not change afterwards.
    for (const Range& r : g_EngineCode)
        if (pc >= r.begin && pc < r.end)
            return true;
    return false;
}

void SetTimer(long nanoseconds)
{
    // The zeroed interval makes the timer fire once, and a zero value disarms it. For 2500000000
    // ns this sets 2 s and 500000000 ns.
    itimerspec spec{};
    spec.it_value.tv_sec = nanoseconds / 1000000000L;
    spec.it_value.tv_nsec = nanoseconds % 1000000000L;
    timer_settime(t_Timer, 0, &spec, nullptr);
}

void OnBudget(int, siginfo_t*, void* context)
{
    ScriptRun* run = t_Run;
    if (run == nullptr)
        return;
    // Only from inside the engine: its state is then all in the heap that is given up. Elsewhere (the
    // C library, the allocator, the page's native functions) try again a little later.
    if (t_Native > 0 || !InEngine(InterruptedAt(context)))
    {
        SetTimer(1000000L);
        return;
    }
    siglongjmp(run->jump, 1);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WV_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define WV_THREAD_SANITIZER 1
#endif

} // namespace

bool Install()
{
#if defined(WV_THREAD_SANITIZER)
    // Under ThreadSanitizer the signal cannot reach the engine's code (the sanitizer delays it).
    (void)&FindEngine;
    (void)&OnBudget;
    (void)g_Installed;
    return false;
#else
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       dl_iterate_phdr(&FindEngine, nullptr);
                       if (g_EngineCode.empty())
                           return;
                       struct sigaction action{};
                       action.sa_sigaction = &OnBudget;
                       action.sa_flags = SA_SIGINFO | SA_RESTART;
                       sigemptyset(&action.sa_mask);
                       g_Installed = sigaction(SIGRTMIN, &action, nullptr) == 0;
                   });
    return g_Installed;
#endif
}

ScriptRun*& CurrentRun()
{
    return t_Run;
}

bool ArmBudget(double seconds)
{
    if (!Install())
        return false;
    if (!t_TimerMade)
    {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGRTMIN;
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &t_Timer) != 0)
            return false;
        t_TimerMade = true;
    }
    // At least 1 ns, since 0 would disarm the timer instead of starting it.
    SetTimer(long(seconds * 1e9) > 0 ? long(seconds * 1e9) : 1);
    return true;
}

void DisarmBudget()
{
    if (t_TimerMade)
        SetTimer(0);
}

InNative::InNative()
{
    ++t_Native;
}

InNative::~InNative()
{
    --t_Native;
}

void ScriptArena::Link(Block* b)
{
    b->prev = nullptr;
    b->next = m_Head;
    if (m_Head)
        m_Head->prev = b;
    m_Head = b;
    m_Bytes += b->size;
}

// The block's size must still be the one Link added, or m_Bytes drifts from what is held.
void ScriptArena::Unlink(Block* b)
{
    if (b->prev)
        b->prev->next = b->next;
    else
        m_Head = b->next;
    if (b->next)
        b->next->prev = b->prev;
    m_Bytes -= b->size;
}

void* ScriptArena::Alloc(void* arena, duk_size_t size)
{
    // Keeps a run from being ended while malloc is at work or the list is half linked.
    InNative native;
    auto* a = static_cast<ScriptArena*>(arena);
    // Subtracting from the cap avoids an overflowing sum. With a cap of 100 and 60 held, 40 more
    // fit and 41 are refused; block headers are not counted.
    if (size > a->m_Cap || a->m_Bytes > a->m_Cap - size)
        return nullptr;
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!b)
        return nullptr;
    b->size = size;
    a->Link(b);
    return b + 1;
}

void* ScriptArena::Realloc(void* arena, void* ptr, duk_size_t size)
{
    if (ptr == nullptr)
        return Alloc(arena, size);
    if (size == 0)
    {
        Free(arena, ptr);
        return nullptr;
    }
    InNative native;
    auto* a = static_cast<ScriptArena*>(arena);
    Block* old = static_cast<Block*>(ptr) - 1;
    const size_t others = a->m_Bytes - old->size;
    if (size > a->m_Cap || others > a->m_Cap - size)
        return nullptr;
    // Taken out first because realloc may move the block, leaving its neighbours pointing at freed
    // memory; on failure the old block is still valid and is linked again.
    a->Unlink(old);
    auto* b = static_cast<Block*>(std::realloc(old, sizeof(Block) + size));
    if (!b)
    {
        a->Link(old);
        return nullptr;
    }
    b->size = size;
    a->Link(b);
    return b + 1;
}

void ScriptArena::Free(void* arena, void* ptr)
{
    if (ptr == nullptr)
        return;
    InNative native;
    auto* a = static_cast<ScriptArena*>(arena);
    Block* b = static_cast<Block*>(ptr) - 1;
    a->Unlink(b);
    std::free(b);
}

void ScriptArena::Fatal(void*, const char*)
{
    if (ScriptRun* run = t_Run)
        siglongjmp(run->jump, 2);
    std::abort();
}

void ScriptArena::FreeAll()
{
    while (m_Head)
    {
        Block* b = m_Head;
        m_Head = b->next;
        std::free(b);
    }
    m_Bytes = 0;
}

} // namespace wv::detail

namespace wv
{

bool ScriptBudgetEnforced()
{
    return detail::Install();
}

} // namespace wv
