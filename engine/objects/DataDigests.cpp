/*
 * Writes, reads and checks a text list of file sizes and CRC-32 values for one folder. The writer
 * digests each regular file and emits a header line followed by one line per file; the reader
 * parses the same format into a map by name, whose entries CompareWithDigest later holds against a
 * freshly computed digest. Writer and checker share DigestOfFile, so both measure a file in the
 * same way. Failures come back as text, with an empty string for success.
 */
#include "engine/objects/DataDigests.h"

#include "engine/core/utilities/Hash.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// The reader compares the whole first line with this text, so changing it makes existing lists
// unreadable.
const char* const kHeader = "torvo data digests 1";

// The size and CRC-32 of the file at PATH, read in pieces; false when it cannot be read to its end.
bool DigestOfFile(const std::string& path, DataDigestList::Entry& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // One buffer of 1048576 bytes is reused, so memory use does not grow with the file.
    std::vector<unsigned char> piece(1 << 20);
    uint32_t crc = CRC32Begin();
    uint64_t size = 0;
    size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
    {
        crc = CRC32Update(crc, piece.data(), got);
        size += got;
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    const bool whole = std::ferror(file) == 0;
    std::fclose(file);
    out.size = size;
    out.crc = CRC32End(crc);
    return whole;
}

// One line "CRC SIZE NAME": eight hexadecimal digits, a decimal size, and the rest of the line as the name.
bool ParseLine(const std::string& line, std::string& name, DataDigestList::Entry& entry)
{
    // The shortest valid line has 12 characters: eight digits, a space, one size digit, a space
    // and a one-letter name.
    if (line.size() < 12 || line[8] != ' ')
        return false;
    for (int i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(line[i])))
            return false;
    const size_t sizeEnd = line.find(' ', 9);
    // At most 19 digits are accepted, since 9999999999999999999 still fits in 64 bits and the sum
    // below cannot overflow. The last test demands a name that is not empty.
    if (sizeEnd == std::string::npos || sizeEnd == 9 || sizeEnd - 9 > 19 || sizeEnd + 1 >= line.size())
        return false;
    uint64_t size = 0;
    for (size_t i = 9; i < sizeEnd; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return false;
        size = size * 10 + static_cast<uint64_t>(line[i] - '0');
    }
    name = line.substr(sizeEnd + 1);
    // Names must denote entries directly in the folder, so separators and the two directory names
    // are refused. Spaces are allowed, as the name runs to the end of the line.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
        name == "..")
        return false;
    // Eight checked hexadecimal digits cannot make stoul throw, and their value fits in 32 bits.
    entry.crc = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    entry.size = size;
    return true;
}
} // namespace

DataDigestList ReadDataDigestList(const std::string& folder)
{
    DataDigestList list;
    const std::string path = folder + "/" + kDataDigestListName;
    std::error_code code;
    if (!std::filesystem::exists(path, code))
        return list;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // The stream is binary, so a carriage return stays in the line and a header with one does not
    // match.
    if (!in || !std::getline(in, line) || line != kHeader)
    {
        list.problem = std::string("it does not begin with \"") + kHeader + "\"";
        return list;
    }
    for (int number = 2; std::getline(in, line); ++number)
    {
        std::string name;
        DataDigestList::Entry entry;
        // emplace reports false for a name already present, which makes a duplicate an error like
        // a malformed line.
        if (!ParseLine(line, name, entry) || !list.files.emplace(name, entry).second)
        {
            // Entries read so far are dropped, so a caller gets either the full list or none of
            // it.
            list.files.clear();
            list.problem = "its line " + std::to_string(number) + " is not \"CRC SIZE NAME\" of a file listed once";
            return list;
        }
    }
    return list;
}

std::string WriteDataDigestList(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code code;
    // The list leaves itself out, because writing it would change its own digest.
    for (const auto& item : std::filesystem::directory_iterator(folder, code))
        if (item.is_regular_file(code) && item.path().filename() != kDataDigestListName)
            names.push_back(item.path().filename().string());
    if (code)
        return "the folder " + folder + " could not be listed: " + code.message();
    // Directory order is unspecified; sorting gives the same text for the same contents.
    std::sort(names.begin(), names.end());
    std::ostringstream text;
    text << kHeader << '\n';
    for (const std::string& name : names)
    {
        DataDigestList::Entry entry;
        // The output file is opened only after all digests succeeded, so a failure here leaves an
        // existing list untouched.
        if (!DigestOfFile(folder + "/" + name, entry))
            return folder + "/" + name + " could not be read";
        char head[40];
        // The longest head is 8 + 1 + 20 + 1 characters plus the terminator, 31 of the 40 bytes.
        // Size 5 with checksum 1a2b gives "00001a2b 5 ".
        std::snprintf(head, sizeof head, "%08" PRIx32 " %" PRIu64 " ", entry.crc, entry.size);
        text << head << name << '\n';
    }
    const std::string path = folder + "/" + kDataDigestListName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text.str();
    // Closing flushes the buffer, so a late write error shows in the stream state tested next.
    out.close();
    if (!out)
        return path + " could not be written";
    return std::string();
}

std::string CompareWithDigest(const std::string& path, const DataDigestList::Entry& entry)
{
    DataDigestList::Entry actual;
    if (!DigestOfFile(path, actual))
        return "it could not be read to its end";
    // A CRC mismatch is reported only for files of equal size; a cut or grown file gets the
    // message with both sizes.
    if (actual.size != entry.size)
        return "it holds " + std::to_string(actual.size) + " bytes where the data set's digest list has " +
               std::to_string(entry.size);
    if (actual.crc != entry.crc)
        return "its checksum differs from the data set's digest list";
    return std::string();
}
