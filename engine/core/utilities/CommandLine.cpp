// Bootstrap implementation; replaced by the full command-line module.
#include "engine/core/utilities/CommandLine.h"

void InitCommandLine(int, const char* const*) {}
bool HasArgument(const char*) { return false; }
std::vector<std::string> GetArgumentValues(const char*) { return {}; }
std::string GetFirstArgumentValue(const char*) { return std::string(); }
