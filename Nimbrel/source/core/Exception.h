#pragma once
// The SDK's exception: a standard runtime error with a signed error code, -1 unless given.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace hxn
{

class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string& message);
    Exception(const std::string& message, int32_t code);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    int32_t getErrorCode() const noexcept { return m_code; }

private:
    int32_t m_code;
};

} // namespace hxn
