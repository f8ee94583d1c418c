/*
 * Normalises a path and splits it into drive, directory, base name and extension, all kept in one
 * character array. The constructors with arguments go through build, which joins the input in a
 * scratch buffer, turns backslashes into slashes and lets resolveDots write the result into the
 * arena. It then copies each part behind the full path with a terminator of its own. The accessors
 * add stored offsets to the arena, so the offsets and the bytes must change together.
 */
#include "Vortel/modules/io/PathName.h"

#include "Vortel/modules/io/IOException.h"

#include <cstring>

namespace io
{

namespace
{

// The text is empty when the joined input itself is too long, and the normalised path when only
// the separate parts no longer fit.
[[noreturn]] void throwOverflow(size_t needed, const char* builtSoFar)
{
    throw IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                   needed, builtSoFar));
}

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

// Resolves "." and ".." segments of in[0, length) into out, left to right; returns the new length.
// Only a segment followed by a slash is resolved; a ".." that becomes the first segment stops the
// resolution and the rest is copied as it stands.
size_t resolveDots(const char* in, size_t length, char* out)
{
    // For "a/./b/../c" the output grows to "a/", skips ".", grows to "a/b/", falls back to "a/"
    // and ends as "a/c". Each segment is copied at most once, so the output is never longer than
    // the input.
    size_t outLength = 0;
    size_t start = 0;
    // The equal case matters for a path that ends in a slash and for an empty one: the last, empty
    // segment is handled and leaves through the break.
    while (start <= length)
    {
        size_t end = start;
        while (end < length && in[end] != '/')
            ++end;
        const size_t segmentLength = end - start;
        const bool followedBySlash = end < length;
        const char* segment = in + start;
        if (followedBySlash && segmentLength == 1 && segment[0] == '.')
        {
            start = end + 1;
            continue;
        }
        if (followedBySlash && segmentLength == 2 && segment[0] == '.' && segment[1] == '.')
        {
            // Nothing is left to drop: "a/../../b" becomes "../b", and later dots in the path stay
            // unresolved.
            if (outLength == 0)
            {
                std::memcpy(out, segment, length - start);
                return length - start;
            }
            // The output ends in the slash of its last segment: drop that segment and its slash.
            size_t cut = outLength - 1;
            // For "a/b/" the cut starts at 3 and stops at 2, which leaves "a/".
            while (cut > 0 && out[cut - 1] != '/')
                --cut;
            outLength = cut;
            start = end + 1;
            continue;
        }
        std::memcpy(out + outLength, segment, segmentLength);
        outLength += segmentLength;
        if (!followedBySlash)
            break;
        out[outLength++] = '/';
        start = end + 1;
    }
    return outLength;
}

} // namespace

PathName::PathName() noexcept
{
    // With all offsets at 0, this single terminator makes every accessor return an empty string.
    m_arena[0] = '\0';
}

PathName::PathName(std::string_view path)
{
    build(std::string_view(), path, false);
}

PathName::PathName(std::string_view directory, std::string_view name)
{
    build(directory, name, true);
}

PathName::PathName(const PathName& other) noexcept
{
    *this = other;
}

PathName& PathName::operator=(const PathName& other) noexcept
{
    if (this != &other)
    {
        // The fields are offsets and not pointers, so they hold for the copied bytes as well.
        std::memcpy(m_arena, other.m_arena, kArenaSize);
        m_path = other.m_path;
        m_drive = other.m_drive;
        m_directory = other.m_directory;
        m_baseName = other.m_baseName;
        m_extension = other.m_extension;
    }
    return *this;
}

void PathName::build(std::string_view directory, std::string_view name, bool joined)
{
    std::memset(m_arena, 0, kArenaSize);
    m_path = m_drive = m_directory = m_baseName = m_extension = 0;

    if (joined && !directory.empty() && !name.empty() && isSlash(name.front()))
        name.remove_prefix(1);
    const bool separator = !directory.empty() && !isSlash(directory.back());
    const size_t joinedLength = directory.size() + (separator ? 1 : 0) + name.size();
    // Checked before any copying, because the scratch buffer has the same size as the arena. The
    // extra byte is the terminator.
    if (joinedLength + 1 > kArenaSize)
        throwOverflow(joinedLength + 1, "");

    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    char work[kArenaSize];
    if (!directory.empty())
        std::memcpy(work, directory.data(), directory.size());
    size_t length = directory.size();
    if (separator)
        work[length++] = '/';
    if (!name.empty())
        std::memcpy(work + length, name.data(), name.size());
    length += name.size();
    for (size_t i = 0; i < length; ++i)
        if (work[i] == '\\')
            work[i] = '/';

    length = resolveDots(work, length, m_arena);
    m_arena[length] = '\0';

    // "c:/a/b.txt" splits into "C:", "/a/", "b" and ".txt".
    const char* colon = static_cast<const char*>(std::memchr(m_arena, ':', length));
    const size_t driveLength = colon ? static_cast<size_t>(colon - m_arena) + 1 : 0;
    if (driveLength != 0 && m_arena[0] >= 'a' && m_arena[0] <= 'z')
        m_arena[0] = static_cast<char>(m_arena[0] - 'a' + 'A');

    const char* rest = m_arena + driveLength;
    const size_t restLength = length - driveLength;
    size_t directoryLength = 0;
    for (size_t i = restLength; i > 0; --i)
        if (rest[i - 1] == '/')
        {
            directoryLength = i;
            break;
        }
    const char* fileName = rest + directoryLength;
    const size_t fileLength = restLength - directoryLength;
    size_t baseLength = fileLength;
    // Only the file name is searched, so a dot in a folder does not count. ".profile" has an empty
    // base name and is all extension.
    for (size_t i = fileLength; i > 0; --i)
        if (fileName[i - 1] == '.')
        {
            baseLength = i - 1;
            break;
        }
    const size_t extensionLength = fileLength - baseLength;

    // The parts together are as long as the path, so this is twice the length plus 5 terminators:
    // 25 for "c:/a/b.txt". The longest normalised path that fits has 509 characters.
    const size_t needed =
        (length + 1) + (driveLength + 1) + (directoryLength + 1) + (baseLength + 1) + (extensionLength + 1);
    if (needed > kArenaSize)
        throwOverflow(needed, m_arena);

    // Copies start behind the path's terminator, so the path bytes that serve as source for the
    // later parts stay intact.
    size_t at = length + 1;
    auto carve = [&](unsigned short& field, const char* from, size_t count)
    {
        field = static_cast<unsigned short>(at);
        std::memmove(m_arena + at, from, count);
        m_arena[at + count] = '\0';
        at += count + 1;
    };
    carve(m_drive, m_arena, driveLength);
    carve(m_directory, rest, directoryLength);
    carve(m_baseName, fileName, baseLength);
    carve(m_extension, fileName + baseLength, extensionLength);
}

PathName PathName::parent() const
{
    std::string_view p(path());
    if (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    // "a/b/" gives "a" and "C:/a" gives "C:", without a trailing slash, while "/a" gives an empty
    // path.
    if (slash == std::string_view::npos || slash == 0)
        return PathName();
    return PathName(p.substr(0, slash));
}

} // namespace io
