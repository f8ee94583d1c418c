#pragma once
// The library's exceptions. Each is made from a lang::Format whose rendering is its message; the
// rendering happens once, in the constructor, and copies keep the text as it is.
#include "Vortel/modules/lang/Format.h"

#include <exception>
#include <string>

namespace lang
{

class Throwable : public std::exception
{
public:
    // Copies the format and renders the message (a malformed template raises lang::FormatException here).
    Throwable(const Format& f);
    Throwable(const Throwable& other) = default;
    Throwable& operator=(const Throwable& other) = default;
    ~Throwable() override;

    const char* what() const noexcept override;
    const Format& getFormat() const noexcept { return m_format; }
    const std::string& getMessage() const noexcept { return m_message; }

private:
    Format m_format;
    std::string m_message;
};

// The general error of the library; other modules derive their errors from it.
class Exception : public Throwable
{
public:
    using Throwable::Throwable;
    ~Exception() override;
};

// A malformed template.
class FormatException : public Exception
{
public:
    using Exception::Exception;
    ~FormatException() override;
};

// Ends a lang::Thread body quietly.
class ThreadInterruptedException : public Exception
{
public:
    using Exception::Exception;
    ThreadInterruptedException() : Exception(Format("Thread interrupted")) {}
    ~ThreadInterruptedException() override;
};

} // namespace lang
