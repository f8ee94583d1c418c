#pragma once
// std::source_location for the script runtime. clang 14 over libstdc++ 12 lacks __builtin_source_location,
// so <source_location> declares nothing there (fuzz builds use clang); this gives it from the older
// builtins.
#include <source_location>

#if defined(__clang__) && __clang_major__ < 15
#include <version>
#if !defined(__cpp_lib_source_location)
namespace std
{
struct source_location
{
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             unsigned line = __builtin_LINE()) noexcept
    {
        source_location location;
        location.m_file = file;
        location.m_function = function;
        location.m_line = line;
        return location;
    }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return 0; }

    const char* m_file = "";
    const char* m_function = "";
    unsigned m_line = 0;
};
} // namespace std
#endif
#endif
