#pragma once
// A thread object that runs a function body. An exception escaping the body (other than
// lang::ThreadInterruptedException, which ends it quietly) is logged and ends the process.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace lang
{

class Thread : public Object
{
public:
    // Starts the thread at once; std::system_error propagates when it cannot be started. With
    // joinOnDestroy the destructor joins a running thread, otherwise it detaches it.
    Thread(std::function<void()> body, bool joinOnDestroy);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool isJoinable() const noexcept { return m_thread.joinable(); }
    // True when called on this thread.
    bool isCurrent() const noexcept { return m_thread.get_id() == std::this_thread::get_id(); }
    // Joins when joinable, otherwise nothing.
    void join();

    // Sleeps the calling thread; 0 returns at once.
    static void sleep(uint32_t millis);
    // Names the calling thread. The system's thread names hold at most 15 characters, so the name given
    // to it is cut; getCurrentThreadName keeps the whole name.
    static void setCurrentThreadName(const char* name);
    static std::string getCurrentThreadName();

private:
    bool m_joinOnDestroy;
    std::thread m_thread;
};

// The thread entry: runs the body inside an autorelease pool and ends the process on an escaping
// exception.
void executeThread(const std::function<void()>& body);

} // namespace lang
