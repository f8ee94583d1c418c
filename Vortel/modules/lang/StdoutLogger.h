#pragma once
// Console log listener: one printf per record on standard output, every level.
#include "Vortel/modules/lang/Log.h"

namespace loggers
{

class StdoutLogger : public lang::log::Listener
{
public:
    StdoutLogger();           // registers
    ~StdoutLogger() override; // unregisters
    StdoutLogger(const StdoutLogger&) = delete;
    StdoutLogger& operator=(const StdoutLogger&) = delete;

    void onRecord(const lang::log::Record& record) override;

    // The console line of a record, as onRecord prints it.
    static std::string formatLine(const lang::log::Record& record);
};

} // namespace loggers
