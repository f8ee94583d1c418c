#include "Vortel/modules/lang/StdoutLogger.h"

#include "Vortel/modules/lang/String.h"

#include <cstdio>

namespace loggers
{

namespace
{

const char kPrefix[] = "";
const char kSuffix[] = "";

} // namespace

StdoutLogger::StdoutLogger()
{
    lang::log::addListener(this);
}

StdoutLogger::~StdoutLogger()
{
    lang::log::removeListener(this);
}

std::string StdoutLogger::formatLine(const lang::log::Record& record)
{
    if (!record.file)
        return lang::printfToString("%s%s%s", kPrefix, record.message.c_str(), kSuffix);
    if (!record.tag.empty())
        return lang::printfToString("%s[%s] (%s): %s\n%s", kPrefix, lang::log::levelName(record.level),
                                    record.tag.c_str(), record.message.c_str(), kSuffix);
    return lang::printfToString("%s[%s]: %s\n%s", kPrefix, lang::log::levelName(record.level),
                                record.message.c_str(), kSuffix);
}

void StdoutLogger::onRecord(const lang::log::Record& record)
{
    if (!record.file)
        std::printf("%s%s%s", kPrefix, record.message.c_str(), kSuffix);
    else if (!record.tag.empty())
        std::printf("%s[%s] (%s): %s\n%s", kPrefix, lang::log::levelName(record.level), record.tag.c_str(),
                    record.message.c_str(), kSuffix);
    else
        std::printf("%s[%s]: %s\n%s", kPrefix, lang::log::levelName(record.level), record.message.c_str(),
                    kSuffix);
}

} // namespace loggers
