#pragma once
// String preferences in the user-defaults store of the application shell.
#include <string>

std::string GetStringPreference(const char* key, const char* defaultValue);
void SetStringPreference(const char* key, const char* value);
