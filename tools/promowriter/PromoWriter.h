// The writer of the cross-promotion drawer's sample files: one atlas (its PNG and its JSON description),
// a bitmap font (its chunked glyph file and its glyph PNG) and two content documents, a good one and one
// with a damaged style (no columns). The documents name their files as "./NAME": whoever hands a
// document out (a test server, a pilot, a shipped folder) puts its own address in front of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace promowriter
{
struct File
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct Glyph
{
    uint32_t code;
    int32_t x, y, width, height, yOffset;
};
struct Chunk
{
    std::string tag; // four bytes
    std::vector<uint8_t> body;
};

// A font file (big-endian): "QUOV", a 32-bit value, then the chunks.
std::vector<uint8_t> FontFile(const std::vector<Chunk>& chunks);
// A "FONT" chunk body of version 1 (16-bit characters) or 2 (32-bit characters).
std::vector<uint8_t> FontBody(int32_t version, const std::string& name, int32_t spacing,
                              const std::vector<Glyph>& glyphs);

// The sample's items and the names of its files.
inline constexpr int32_t kItemCount = 8;
inline constexpr const char* kContent = "content.json";
inline constexpr const char* kBadStyleContent = "content-badstyle.json";
inline constexpr const char* kRelativePrefix = "./";

// The sample's files, in a fixed order: the atlas PNG and description, the font file and its PNG, the
// two documents. The same bytes on every call.
std::vector<File> SampleFiles();
// Writes SampleFiles into the folder (made with its parents). False with a message when a file cannot
// be written.
bool WriteSampleFiles(const std::string& folder, std::string* error);
} // namespace promowriter
