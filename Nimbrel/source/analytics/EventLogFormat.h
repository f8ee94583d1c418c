#pragma once
// The byte forms of the analytics messages: the time text of an event, the compressed container (one gzip
// member around a serialised message) shared by the stored-log file and the upload body, and the
// stored-log file "hxn_analog.pb" itself, enciphered at rest with the registry's cipher setting.
#include <cstdint>
#include <string>
#include <vector>

namespace google::protobuf
{
class MessageLite;
}

namespace hxn::analytics
{

class StoredLogs;

inline constexpr const char* kStoredLogName = "hxn_analog.pb";
// What the parser reads of one container at most; a stream that inflates further ends there.
inline constexpr int kParseLimitBytes = 64 << 20;

// Local time of the milliseconds since the epoch, as in 2016-05-04T15:45:12.345+0300; empty when the
// calendar conversion fails.
std::string timeText(int64_t millis);

// gzip (deflate level 9, 15-bit window, default strategy, 64 KiB work buffer) of the bytes; an empty input
// gives a 20-byte member.
std::string gzipBytes(const std::string& bytes);
// The serialised message in the container.
std::string compressedContainer(const google::protobuf::MessageLite& message);

// Parses a container (gzip or zlib framing) into the message, inflating in pieces straight into the
// parser, at most kParseLimitBytes. Clears the message first; keeps what was parsed before damage or a
// missing required field, and answers whether the parse was complete.
bool parseContainer(const uint8_t* data, size_t size, google::protobuf::MessageLite& message);

// The file content for a container: enciphered as a whole (AES-256-CBC from a zero vector, ISO 10126 pad,
// the registry's key).
std::vector<uint8_t> encipherContainer(const std::string& container);
// The container within file bytes: their plaintext when they decipher into something starting with the
// gzip identification bytes, else the bytes as they are.
std::vector<uint8_t> containerOfFile(const std::vector<uint8_t>& fileBytes);

// Reads the stored-log file below the application-data root into logs (cleared first). A missing or
// unreadable file logs "Could not read persisted events: %s" and leaves no logs; an empty file gives no
// logs quietly.
void readStoredLogFile(StoredLogs& logs);
// Writes logs as the stored-log file (temporary file renamed over the target). Raises io::IOException.
void writeStoredLogFile(const StoredLogs& logs);
// Writes an already compressed container as the stored-log file. Raises io::IOException.
void writeStoredContainer(const std::string& container);
// Leaves an empty stored-log file. Raises io::IOException.
void clearStoredLogFile();

} // namespace hxn::analytics
