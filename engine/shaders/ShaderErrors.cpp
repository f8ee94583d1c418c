/*
 * Sorts and de-duplicates shader messages by leaning on an ordered set: the comparison decides
 * both the listing order and which records count as the same.
 */
#include "engine/shaders/ShaderErrors.h"

bool ShaderErrorRecordLess::operator()(const ShaderErrorRecord& a, const ShaderErrorRecord& b) const
{
    if (a.warning != b.warning)
        return a.warning < b.warning;
    // std::string compares bytes as unsigned char and orders a prefix before the longer text.
    const int file = a.file.compare(b.file);
    if (file != 0)
        return file < 0;
    if (a.line != b.line)
        return a.line < b.line;
    if (a.platform != b.platform)
        return a.platform < b.platform;
    return a.message.compare(b.message) < 0;
}

void ShaderErrors::AddShaderError(const std::string& message, const std::string& messageDetails,
                                  const std::string& file, int32_t platform, int32_t line, bool warning,
                                  bool programError)
{
    ShaderErrorRecord record;
    record.message = message;
    record.messageDetails = messageDetails;
    record.file = file;
    record.platform = platform;
    record.line = line;
    record.warning = warning;
    record.programError = programError;
    // Of two records that compare equal the first stays, so a repeat that differs only in
    // messageDetails or programError is dropped.
    m_Errors.insert(std::move(record));
}

void ShaderErrors::MergeFrom(ShaderErrors& other)
{
    m_Errors.merge(other.m_Errors);
    // merge leaves behind the records already present here; clearing drops them, so `other` ends
    // empty either way.
    other.m_Errors.clear();
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort before warnings, so the first record tells.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
