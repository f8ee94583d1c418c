#pragma once
// Records every log entry reported while it exists (through the stack-trace provider, which sees every
// report), from any thread, and keeps the console quiet meanwhile. Entries() is for reading once the
// threads that report are done; the counts and Find may be asked at any time.
#include <cstdint>
#include <string>
#include <vector>

namespace objects_test
{

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        uint32_t mode;
        int32_t instanceID;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    // Entries whose message contains the text.
    size_t Count(const std::string& text) const;
    // Entries whose message is exactly the text.
    size_t CountExact(const std::string& text) const;
    // The first entry whose message contains the text, or null.
    const Entry* Find(const std::string& text) const;

    static void Provider(const char* message, std::string&, std::string&, int32_t, std::string&, int32_t*,
                         uint32_t mode, int32_t instanceID);

private:
    std::vector<Entry> m_Entries;
};

} // namespace objects_test
