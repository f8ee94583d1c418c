#pragma once
// The process's command line, read once at start.
#include <string>
#include <vector>

void InitCommandLine(int argc, const char* const* argv);
bool HasArgument(const char* name);
std::vector<std::string> GetArgumentValues(const char* name);
std::string GetFirstArgumentValue(const char* name);
