#pragma once
// Cuts the blocks of one shader stage out of a program text that holds every stage. A stage's text is
// fenced by "#ifdef <name>" ... "#endif" blocks; only such blocks are understood, and "#if"/"#endif"
// pairs inside them are counted to find where each ends. Everything else, directives inside a block
// included, is left to the shader compiler.
#include <string>
#include <string_view>

// The bodies of every "#ifdef <name>" block of `source`, in order, joined with nothing between them.
// When `remainder` is given it receives the source without those blocks (their directive lines and the
// character after each closing "#endif" included), or the whole source when no block was found. A block
// whose "#endif" is missing ends the scan and yields nothing.
std::string ExtractIfdefSections(std::string_view name, std::string_view source,
                                 std::string* remainder = nullptr);
