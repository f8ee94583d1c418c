#pragma once
// Read sections that take no lock and make no atomic read-modify-write, and the grace period after which
// a writer may free what such a section could still be reading (a table replaced by a bigger one).
// A reader only stores to its own thread's record: its count is odd inside a section. The writer first
// makes every thread's stores visible with one process-wide memory barrier (membarrier), then waits until
// each section under way has ended. Sections are short and never block.
#include <atomic>
#include <cstdint>

namespace grace_detail
{
// A cache line each: every section stores to its thread's record, which must not share a line with
// another thread's.
struct alignas(64) ReaderRecord
{
    std::atomic<uint32_t> count{0}; // odd inside a section; only its thread stores it
    std::atomic<bool> inUse{false};
    ReaderRecord* next = nullptr;
};
extern constinit thread_local ReaderRecord* t_Reader;
// The calling thread's record, made on its first section; null once the thread's exit has begun (its
// record is given back then, for a later thread).
ReaderRecord* RegisterCurrentThread();
} // namespace grace_detail

class GraceReadSection
{
public:
    GraceReadSection() : m_Record(grace_detail::t_Reader)
    {
        if (m_Record == nullptr) [[unlikely]]
            m_Record = grace_detail::RegisterCurrentThread();
        if (m_Record != nullptr) [[likely]]
        {
            m_Record->count.store(m_Record->count.load(std::memory_order_relaxed) + 1,
                                  std::memory_order_relaxed);
            // The writer's barrier orders this store before the section's reads on the processor; the
            // compiler must not move the reads above it either.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
    }
    ~GraceReadSection()
    {
        if (m_Record != nullptr) [[likely]]
            m_Record->count.store(m_Record->count.load(std::memory_order_relaxed) + 1,
                                  std::memory_order_release);
    }
    GraceReadSection(const GraceReadSection&) = delete;
    GraceReadSection& operator=(const GraceReadSection&) = delete;

    // False on a thread whose exit has begun: it reads under the writers' lock instead.
    bool Entered() const { return m_Record != nullptr; }

private:
    grace_detail::ReaderRecord* m_Record;
};

// Waits until every read section that began before the call has ended; call it after the new data is
// published and before the old is freed. False when this machine offers no process-wide barrier: then
// nothing a section may read can be freed safely, and the caller keeps it. Never inside a section.
bool WaitForGracePeriod();
