#pragma once
// Text templates with "{0}" to "{9}" placeholders and up to ten arguments, and their renderer.
//
// Template rules: a backslash makes the next character literal; "{n}" or "{n,format}" inserts argument n.
// A text argument is copied whole. A number follows its format: "x"/"X" hexadecimal and "d"/"i" decimal of
// the integer part, "0" before "." a zero-padded digit, "0" or "#" after "." a decimal place, anything
// else C "%g". Malformed templates raise lang::FormatException.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace lang
{

class Format
{
public:
    static constexpr size_t kMaxArguments = 10;

    struct Argument
    {
        enum Kind : int32_t
        {
            None = 0,
            Number = 1,
            Text = 2
        };

        double number = 0.0;
        std::string text;
        Kind kind = None;

        Argument() = default;
        Argument(const std::string& value) : text(value), kind(Text) {}
        Argument(std::string&& value) : text(std::move(value)), kind(Text) {}
        Argument(std::string_view value) : text(value), kind(Text) {}
        Argument(const char* value) : text(value ? value : ""), kind(Text) {}
        Argument(char* value) : text(value ? value : ""), kind(Text) {}
        Argument(const char* begin, const char* end) : text(begin, end), kind(Text) {}
        template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
        Argument(T value) : number(static_cast<double>(value)), kind(Number)
        {
        }
    };

    Format() = default;
    Format(const std::string& text) : m_template(text) {}
    Format(std::string&& text) : m_template(std::move(text)) {}
    Format(std::string_view text) : m_template(text) {}
    Format(const char* text) : m_template(text ? text : "") {}
    template <class... Args,
              class = std::enable_if_t<(sizeof...(Args) >= 1 && sizeof...(Args) <= kMaxArguments)>>
    Format(std::string_view text, Args&&... args) : m_template(text)
    {
        (add(Argument(std::forward<Args>(args))), ...);
    }

    // Appends one argument; arguments beyond the tenth are ignored.
    Format& add(Argument argument);

    const std::string& getTemplate() const noexcept { return m_template; }
    size_t getArgumentCount() const noexcept { return m_count; }
    const Argument& getArgument(size_t index) const noexcept { return m_arguments[index]; }

private:
    std::string m_template;
    size_t m_count = 0;
    Argument m_arguments[kMaxArguments];
};

// Renders the template with its arguments. Raises lang::FormatException on a malformed template.
std::string format(const Format& f);

} // namespace lang
