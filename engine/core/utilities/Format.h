#pragma once
// printf-style formatting into a standard string, truncated at 10239 characters.
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
