/*
 * Recognises the kind of data in a stream by comparing bytes from its head and tail with a table
 * of patterns, and falls back on the extension of the stream's name. detectFileType asks the
 * shared table, whose stream match collects the bytes into one buffer and passes them to the
 * in-memory match. The name found there becomes a number through the same lookup that serves file
 * extensions. So a type name used in makeTable must also stand in kTypeNames, or a recognised
 * signature would come out as 0.
 */
#include "Vortel/modules/io/FileType.h"
#include "Vortel/modules/io/InputStream.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace io
{

namespace
{

struct TypeNames
{
    FileType type;
    std::initializer_list<const char*> names;
};

// Names are in capitals because the lookup raises only the extension it is given. PCX, PNM, HGR
// and RAW have no signature in makeTable, so only an extension can select them.
const TypeNames kTypeNames[] = {
    {0, {"UNKNOWN"}},      {1, {"BMP"}},   {2, {"TGA"}},  {3, {"JPG", "JPEG"}}, {4, {"DDS"}},
    {5, {"PSD"}},          {6, {"PNG"}},   {7, {"PCX"}},  {8, {"PNM"}},         {9, {"GIF"}},
    {10, {"TIF", "TIFF"}}, {11, {"PVR"}},  {12, {"WAV"}}, {13, {"MP3"}},        {14, {"HGR"}},
    {15, {"RAW"}},         {16, {"WEBP"}}, {17, {"ZIP"}}, {18, {"7Z"}},         {19, {"OGG"}},
};

// The length is passed in because some patterns hold zero bytes: "RIFF\0\0\0\0WAVEfmt" has 15
// bytes, but a search for the terminator would stop after 4.
std::vector<uint8_t> bytes(const char* text, size_t n)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text),
                                reinterpret_cast<const uint8_t*>(text) + n);
}

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list)
{
    return std::vector<uint8_t>(list);
}

// These entries bring headBytes to 15 (WAV) and tailBytes to 18 (TGA), so a stream match examines
// 33 bytes. A longer pattern raises that amount for each detection.
FileSignatureTable makeTable()
{
    FileSignatureTable t;
    t.add("BMP", {0, bytes("BM", 2), {}});
    // The 16 characters start 18 bytes before the end, so the last two bytes are not compared.
    t.add("TGA", {-18, bytes("TRUEVISION-XFILE", 16), {}});
    t.add("JPG", {0, bytes({0xFF, 0xD8, 0xFF}), {}});
    t.add("DDS", {0, bytes("DDS ", 4), {}});
    t.add("PSD", {0, bytes("8BPS", 4), {}});
    t.add("PNG", {0, bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), {}});
    t.add("GIF", {0, bytes("GIF87a", 6), {}});
    t.add("GIF", {0, bytes("GIF89a", 6), {}});
    t.add("TIF", {0, bytes({0x49, 0x49, 0x2A, 0x00}), {}});
    t.add("PVR", {0, bytes({0x50, 0x56, 0x52, 0x03}), {}});
    // The zeros in the mask blank out bytes 4 to 7, the RIFF size, which differs from file to
    // file. The pattern must hold zeros there too, since the masked byte is compared with it.
    t.add("WAV", {0, bytes("RIFF\0\0\0\0WAVEfmt", 15),
                  bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
    t.add("MP3", {0, bytes("ID3", 3), {}});
    t.add("MP3", {0, bytes({0xFF, 0xFB}), {}});
    t.add("WEBP", {0, bytes("RIFF\0\0\0\0WEBP", 12),
                   bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})});
    t.add("ZIP", {0, bytes({0x50, 0x4B, 0x03, 0x04}), {}});
    t.add("7Z", {0, bytes({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}), {}});
    t.add("OGG", {0, bytes("OggS\0\2", 6), {}});
    return t;
}

// Puts the stream back where it was when the scope ends, whatever happened meanwhile.
class PositionGuard
{
public:
    // The position is taken here, so the guard must exist before the first read or seek.
    explicit PositionGuard(InputStream& stream) : m_stream(stream), m_position(stream.tell()) {}
    ~PositionGuard()
    {
        try
        {
            m_stream.seek(m_position, InputStream::SEEK_FROM_START);
        }
        catch (...)
        {
            // Restoring must not replace the exception already on its way, nor raise from a destructor.
        }
    }
    PositionGuard(const PositionGuard&) = delete;
    PositionGuard& operator=(const PositionGuard&) = delete;

private:
    InputStream& m_stream;
    int64_t m_position;
};

} // namespace

void FileSignatureTable::add(std::string typeName, FileSignature signature)
{
    if (signature.offset >= 0)
        headBytes =
            std::max<int64_t>(headBytes, signature.offset + static_cast<int64_t>(signature.pattern.size()));
    else
        tailBytes = std::max<int64_t>(tailBytes, -signature.offset);
    // The signature is moved from last, after its offset and pattern size have been used above.
    signatures.emplace_back(std::move(typeName), std::move(signature));
}

std::string FileSignatureTable::match(const uint8_t* data, size_t length) const
{
    const int64_t size = static_cast<int64_t>(length);
    for (const auto& [typeName, sig] : signatures)
    {
        const int64_t patternLength = static_cast<int64_t>(sig.pattern.size());
        int64_t start;
        if (sig.offset < 0)
        {
            // Data too short for one signature skips only that one; two bytes are still enough for
            // "BM".
            if (size < -sig.offset)
                continue;
            // With 33 bytes and an offset of -18, the comparison starts at 15.
            start = size + sig.offset;
        }
        else
        {
            if (size < sig.offset + patternLength)
                continue;
            start = sig.offset;
        }
        // A tail pattern longer than its offset would run past the end; it cannot match.
        if (start + patternLength > size)
            continue;
        bool matched = true;
        for (size_t j = 0; j < sig.pattern.size(); ++j)
        {
            uint8_t b = data[start + static_cast<int64_t>(j)];
            if (j < sig.mask.size())
                b &= sig.mask[j];
            if (b != sig.pattern[j])
            {
                matched = false;
                break;
            }
        }
        if (matched)
            return typeName;
    }
    return std::string();
}

std::string FileSignatureTable::match(const lang::Ptr<InputStream>& stream) const
{
    PositionGuard restore(*stream);
    // available() counts from the current position, so the head examined is what comes next in the
    // stream, not necessarily its first bytes.
    const uint64_t wanted = static_cast<uint64_t>(headBytes + tailBytes);
    if (stream->available() < wanted)
    {
        // Head and tail would overlap here, so the remaining bytes are examined in one piece. With
        // none left, no signature in the table fits and the result is empty.
        const std::vector<uint8_t> all = readAll(stream);
        return match(all.data(), all.size());
    }
    // The head lies at the front and the tail directly behind it, as if the middle of the stream
    // had been cut out. Offsets from either end therefore still hit the right bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(wanted), 0);
    uint64_t got = stream->read(buffer.data(), static_cast<uint64_t>(headBytes));
    if (tailBytes != 0 && stream->seek(-tailBytes, InputStream::SEEK_FROM_END))
        got += stream->read(buffer.data() + headBytes, static_cast<uint64_t>(tailBytes));
    // A refused seek also ends here, because the tail bytes are then missing from the count;
    // detectFileType goes on to the extension.
    if (got < wanted)
        return std::string();
    return match(buffer.data(), buffer.size());
}

const FileSignatureTable& fileSignatures()
{
    static const FileSignatureTable table = makeTable();
    return table;
}

FileType fileTypeFromExtension(const std::string& name)
{
    // Only the last dot counts: "a.tar.gz" is looked up as "GZ" and gives 0. A dot in a folder
    // name does no harm, as "d.png/file" yields "PNG/FILE", which no entry equals.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return 0;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const TypeNames& entry : kTypeNames)
        for (const char* n : entry.names)
            if (ext == n)
                return entry.type;
    return 0;
}

FileType detectFileType(const lang::Ptr<InputStream>& stream)
{
    const std::string name = fileSignatures().match(stream);
    // The lookup needs a dot to find an extension, so "JPG" is passed as ".JPG" and gives 3.
    if (!name.empty())
        return fileTypeFromExtension("." + name);
    return fileTypeFromExtension(stream->name());
}

} // namespace io
