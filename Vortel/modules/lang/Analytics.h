#pragma once
// Process-wide analytics fan-out: lang::analytics::logEvent hands a named event with text parameters to
// every registered listener, on the calling thread.
#include <cstdint>
#include <map>
#include <string>

namespace lang::analytics
{

struct Record
{
    int64_t time = 0; // milliseconds since the Unix epoch
    std::string name;
    std::map<std::string, std::string> parameters;
};

class Listener
{
public:
    virtual void onEvent(const Record& record) = 0;
    virtual ~Listener();
    // The event when this listener is the only one: the record is its to keep. Calls onEvent by default.
    virtual void takeEvent(Record&& record);
};

// Without a listener returns at once, before copying anything.
void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters);

void addListener(Listener* listener) noexcept;
void removeListener(Listener* listener) noexcept;
bool hasListeners() noexcept;

} // namespace lang::analytics
