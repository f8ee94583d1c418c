#pragma once
// Helpers shared by the serialization tests: captured log reports and
// round-trip helpers over memory caches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Logging.h"

// Its own name in a program shared with other folders' tests.
inline namespace serialize_tests
{
// Collects every report made through the logging entry while it lives.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        LogType type;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    size_t Count() const { return m_Entries.size(); }
    size_t CountContaining(const char* text) const;

private:
    static void OnLog(void* self, const std::string& message, const std::string& trace, LogType type,
                      bool mainThread);
    std::vector<Entry> m_Entries;
};
} // namespace serialize_tests

// Bytes as a dynamic_array, from a list.
dynamic_array<uint8_t> MakeBytes(std::initializer_list<uint8_t> bytes);
