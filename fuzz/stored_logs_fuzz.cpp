// Reads arbitrary bytes as the stored analytics log file: the container found in them (deciphered or as
// they are) is inflated into the parser, and what was parsed (complete or not) is written back as a
// container again.
#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const bool quiet = []
    {
        google::protobuf::SetLogHandler(nullptr); // rejected inputs are not printed
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> container =
        hxn::analytics::containerOfFile(std::vector<uint8_t>(data, data + size));
    hxn::analytics::StoredLogs logs;
    hxn::analytics::parseContainer(container.data(), container.size(), logs);
    const std::string again = hxn::analytics::compressedContainer(logs);
    // What was written reads back as a valid container, with every log parsed again.
    hxn::analytics::StoredLogs back;
    hxn::analytics::parseContainer(reinterpret_cast<const uint8_t*>(again.data()), again.size(), back);
    if (back.logs_size() != logs.logs_size())
        std::abort();
    return 0;
}
