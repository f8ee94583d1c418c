#pragma once
// Engine paths: plain texts with "/" as the only separator. Nothing is normalised: repeated separators and
// the components "." and ".." pass through unchanged.
#include <cstddef>
#include <string>
#include <string_view>

// a and b joined by exactly one "/" at the seam; either alone when the other is empty.
std::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension; path alone when extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last "." of the last component; empty when that component has none.
std::string GetPathNameExtension(std::string_view path);
// path without its extension (the last "." after the last "/" and what follows).
std::string DeletePathNameExtension(std::string_view path);
// The parent path: "a/b/" gives "a", "/a" gives "/", "a" and "/" give "".
std::string DeleteLastPathNameComponent(std::string_view path);
// The text after the last "/"; the whole path when it has none.
std::string GetLastPathNameComponent(std::string_view path);
// The text after the first "/"; empty when there is none.
std::string GetPathAfterFirstSeparator(std::string_view path);
// Drops a single leading "/" ("/a" gives "a"); "/" and "//a" stay unchanged.
std::string StripLeadingSlash(std::string_view path);
// Replaces every backslash by "/", in place.
void ConvertBackslashesToSlashes(std::string& text);
// atStart: skips prefix when path begins with it; otherwise skips up to and including its first occurrence
// (nothing when absent). Then skips any "/" characters. Returns the position reached inside path.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart);

// Makes sure the directory exists, creating missing parents first. False when a file blocks the path or a
// level cannot be created.
bool CreateDirectoryRecursive(const std::string& path);
