#include "Vortel/modules/lang/Exception.h"

namespace lang
{

Throwable::Throwable(const Format& f) : m_format(f), m_message(format(f)) {}

Throwable::~Throwable() = default;

const char* Throwable::what() const noexcept
{
    return m_message.c_str();
}

Exception::~Exception() = default;
FormatException::~FormatException() = default;
ThreadInterruptedException::~ThreadInterruptedException() = default;

} // namespace lang
