#pragma once
// A callable of no arguments that owns a function object and calls it.
#include <functional>
#include <utility>

namespace lang
{

class Functor
{
public:
    Functor() = default;
    explicit Functor(std::function<void()> function) : m_function(std::move(function)) {}

    // Calls the function; an empty one raises std::bad_function_call.
    void operator()() const { m_function(); }
    explicit operator bool() const noexcept { return static_cast<bool>(m_function); }

private:
    std::function<void()> m_function;
};

} // namespace lang
