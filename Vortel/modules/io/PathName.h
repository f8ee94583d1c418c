#pragma once
// A normalised path split into drive, directory, base name and extension. All five strings live in a
// fixed arena inside the object, so a PathName never allocates and can live on the stack of every io
// call. Paths too long for the arena raise io::IOException.
#include <cstddef>
#include <string>
#include <string_view>

namespace io
{

class PathName
{
public:
    static constexpr size_t kArenaSize = 1024;

    PathName() noexcept;
    explicit PathName(std::string_view path);
    // The directory, a "/" unless it is empty or already ends in a slash, then the name without one
    // leading slash (kept when the directory is empty).
    PathName(std::string_view directory, std::string_view name);
    PathName(const PathName& other) noexcept;
    PathName& operator=(const PathName& other) noexcept;

    // The whole normalised path.
    const char* path() const noexcept { return m_arena + m_path; }
    // Up to and including the first ":", else empty.
    const char* drive() const noexcept { return m_arena + m_drive; }
    // After the drive, up to and including the last "/".
    const char* directory() const noexcept { return m_arena + m_directory; }
    // The file name up to its last ".", or all of it without a dot.
    const char* baseName() const noexcept { return m_arena + m_baseName; }
    // The file name from its last "." on, the dot included; empty without a dot.
    const char* extension() const noexcept { return m_arena + m_extension; }

    std::string str() const { return std::string(path()); }
    bool empty() const noexcept { return path()[0] == '\0'; }

    // The path without its last component: one trailing "/" is ignored, then everything from the last
    // "/" on goes. Without a slash, or with the only slash at the start, the parent is empty.
    PathName parent() const;

private:
    void build(std::string_view directory, std::string_view name, bool joined);

    char m_arena[kArenaSize];
    unsigned short m_path = 0;
    unsigned short m_drive = 0;
    unsigned short m_directory = 0;
    unsigned short m_baseName = 0;
    unsigned short m_extension = 0;
};

} // namespace io
