#pragma once
// File-type detection: a magic-byte signature at the head or the tail of a stream, else the extension of
// the stream's name.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace io
{

class InputStream;

// Values of the process-wide name table (fileTypeFromExtension lists the names of each).
using FileType = int;
enum : int
{
    FILE_TYPE_UNKNOWN = 0,
    FILE_TYPE_BMP = 1,
    FILE_TYPE_TGA = 2,
    FILE_TYPE_JPG = 3,
    FILE_TYPE_DDS = 4,
    FILE_TYPE_PSD = 5,
    FILE_TYPE_PNG = 6,
    FILE_TYPE_PCX = 7,
    FILE_TYPE_PNM = 8,
    FILE_TYPE_GIF = 9,
    FILE_TYPE_TIF = 10,
    FILE_TYPE_PVR = 11,
    FILE_TYPE_WAV = 12,
    FILE_TYPE_MP3 = 13,
    FILE_TYPE_HGR = 14,
    FILE_TYPE_RAW = 15,
    FILE_TYPE_WEBP = 16,
    FILE_TYPE_ZIP = 17,
    FILE_TYPE_7Z = 18,
    FILE_TYPE_OGG = 19
};

// A pattern at an offset from the start of the examined bytes (0 or more) or from their end (negative).
// Byte j matches when (data AND mask[j]) == pattern[j]; bytes beyond the mask compare unmasked.
struct FileSignature
{
    int64_t offset = 0;
    std::vector<uint8_t> pattern;
    std::vector<uint8_t> mask;
};

class FileSignatureTable
{
public:
    // Appends a signature and widens headBytes or tailBytes to cover it.
    void add(std::string typeName, FileSignature signature);

    // The type name of the first signature that matches the stream, or an empty string. The stream's
    // position is restored afterwards, also when one of its operations throws (io::IOException
    // propagates).
    std::string match(const lang::Ptr<InputStream>& stream) const;
    // The same over bytes already in memory.
    std::string match(const uint8_t* data, size_t length) const;

    // The largest offset + pattern length of the head signatures; the largest -offset of the tail ones.
    int64_t headBytes = 0;
    int64_t tailBytes = 0;
    std::vector<std::pair<std::string, FileSignature>> signatures;
};

// The process-wide table, built once on first use.
const FileSignatureTable& fileSignatures();

// The type by signature, else by the extension of the stream's name.
FileType detectFileType(const lang::Ptr<InputStream>& stream);
// The type whose names list the text after the last "." (ASCII case ignored); 0 when none or no dot.
FileType fileTypeFromExtension(const std::string& name);

} // namespace io
