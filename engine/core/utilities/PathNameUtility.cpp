/*
 * Splits, joins and trims path strings and creates directory chains on disk. The string functions
 * work purely on characters with '/' as the separator: they do not touch the file system or
 * resolve "." and "..". CreateDirectoryRecursive builds on DeleteLastPathNameComponent to find
 * each parent and on the stat helpers to decide what is already there.
 */
#include "engine/core/utilities/PathNameUtility.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

std::string AppendPathName(std::string_view a, std::string_view b)
{
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    if (a.empty())
        return result.assign(b);
    if (b.empty())
        return result.assign(a);
    // Exactly one slash joins the parts when at most one touches the seam on each side: "a/" and
    // "/b" give "a/b", as do "a" and "b".
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    result.assign(a);
    if (aSlash && bSlash)
        result.append(b.substr(1));
    else if (aSlash || bSlash)
        result.append(b);
    else
    {
        result.push_back('/');
        result.append(b);
    }
    return result;
}

// The extension is given without its dot and is added to, not swapped for, an existing one: "a.b"
// with "c" gives "a.b.c".
std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result.push_back('.');
        result.append(extension);
    }
    return result;
}

namespace
{
// Position of the extension's "." in the last component, or npos.
size_t ExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory, so "dir.d/file" has no extension. A
    // leading dot does count: ".name" has the extension "name".
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}
} // namespace

// An empty result means either no dot or a trailing one, as in "a.".
std::string GetPathNameExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

// For "a//b/" the trailing slash is dropped, the last slash is found at index 2, and the run of
// slashes before it is trimmed, leaving "a". "/a" gives "/", while "a" and "/" give an empty
// string.
std::string DeleteLastPathNameComponent(std::string_view path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return std::string();
    const size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    end = slash;
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return std::string("/");
    return std::string(path.substr(0, end));
}

// Trailing slashes are not trimmed here, so "a/b/" gives an empty string.
std::string GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetPathAfterFirstSeparator(std::string_view path)
{
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    // A lone "/" and paths starting with "//" are returned unchanged.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertBackslashesToSlashes(std::string& text)
{
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

// The result points into path and lives only as long as it does. With atStart false, everything
// before the first match is skipped too: "/data/app/x" with prefix "app" matches at 6, moves to 9,
// then passes the slash and yields "x".
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart)
{
    if (path == nullptr)
        return path;
    const std::string_view p(path);
    const std::string_view pre(prefix ? prefix : "", prefix ? prefixLength : 0);
    size_t pos = 0;
    if (atStart)
    {
        if (p.substr(0, pre.size()) == pre)
            pos = pre.size();
    }
    else
    {
        const size_t at = p.find(pre);
        if (at != std::string_view::npos)
            pos = at + pre.size();
    }
    // Leading slashes are skipped even when the prefix was not found.
    while (pos < p.size() && p[pos] == '/')
        ++pos;
    return path + pos;
}

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// One level. Something already at the path answers whether it is a directory.
bool CreateOneDirectory(const std::string& path)
{
    if (Exists(path))
        return IsDirectory(path);
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    // errno is saved first because the stat inside IsDirectory may overwrite it.
    const int error = errno;
    if (error == EEXIST && IsDirectory(path)) // created meanwhile by someone else
        return true;
    ReportLogEntry(Format("CreateDirectory '%s' failed: %s", path.c_str(), std::strerror(error)), __LINE__,
                   kLogModeError);
    return false;
}
} // namespace

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || IsDirectory(path))
        return true;
    const std::string parent = DeleteLastPathNameComponent(path);
    // An empty parent is the current directory: a relative one-component path is created there.
    if (parent.empty() || IsDirectory(parent))
    {
        if (Exists(path))
            return false; // a file occupies the path
        return CreateOneDirectory(path);
    }
    // Each parent is shorter than its path, so the recursion ends. For "a/b/c" with only "a"
    // present, this call makes "a/b" and the next one makes "c". Levels already made stay if a
    // later one fails.
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectoryRecursive(path);
}
