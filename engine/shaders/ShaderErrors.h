#pragma once
// The errors and warnings a shader compile or parse collects. Records are kept once each, in a fixed
// order: warnings after errors, then by file, line, platform and message, so listings are stable.
#include <cstdint>
#include <set>
#include <string>

struct ShaderErrorRecord
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int32_t platform = 0;
    int32_t line = 0;
    bool warning = false;
    bool programError = false;
};

// Orders by the warning flag, the file (byte-wise, a prefix first), the line, the platform, then the
// message. Records equal in these count as one.
struct ShaderErrorRecordLess
{
    bool operator()(const ShaderErrorRecord& a, const ShaderErrorRecord& b) const;
};

class ShaderErrors
{
public:
    using ErrorSet = std::set<ShaderErrorRecord, ShaderErrorRecordLess>;

    void AddShaderError(const std::string& message, const std::string& messageDetails,
                        const std::string& file, int32_t platform, int32_t line, bool warning,
                        bool programError);
    void AddShaderError(const std::string& message, int32_t line, bool warning)
    {
        AddShaderError(message, std::string(), std::string(), 0, line, warning, false);
    }

    // A message of the shader runtime: no file, platform -1.
    void AddError(const std::string& message, int32_t line, bool warning)
    {
        AddShaderError(message, std::string(), std::string(), -1, line, warning, false);
    }

    // Moves every record of `other` into this set (records already here stay as they are).
    void MergeFrom(ShaderErrors& other);
    void Clear() { m_Errors.clear(); }

    bool HasErrors() const;
    bool HasErrorsOrWarnings() const { return !m_Errors.empty(); }
    size_t GetCount() const { return m_Errors.size(); }
    const ErrorSet& GetErrors() const { return m_Errors; }

private:
    ErrorSet m_Errors;
};
