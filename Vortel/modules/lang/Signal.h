#pragma once
// A manually reset event: a flag with a condition variable. Waiting never clears the flag; only reset()
// does. Timed waits run on the monotonic clock, so wall-clock changes do not matter.
#include <cstdint>

namespace lang
{

class Signal
{
public:
    // Raises lang::Exception when the mutex or the condition variable cannot be made.
    explicit Signal(bool initiallySet = false);
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Sets the flag and wakes every waiter.
    void set();
    void reset();
    bool isSet() const noexcept;

    // Waits until the flag is set.
    void wait();
    // Waits at most the given milliseconds; true when signalled, false on time-out.
    bool wait(uint32_t timeoutMillis);

private:
    struct Block;
    Block* m_block;
};

} // namespace lang
