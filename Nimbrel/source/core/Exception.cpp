/*
 * Hands the message to std::runtime_error, so what() returns it, and stores the error code beside
 * it.
 */
#include "Nimbrel/source/core/Exception.h"

namespace hxn
{

Exception::Exception(const std::string& message) : std::runtime_error(message), m_code(-1) {}

Exception::Exception(const std::string& message, int32_t code) : std::runtime_error(message), m_code(code) {}

Exception::~Exception() = default;

} // namespace hxn
