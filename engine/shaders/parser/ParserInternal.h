#pragma once
// Shared by the generated scanner and parser and the parse entry: the process-wide state of the one
// parse that runs at a time (the parse entry holds its lock throughout).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ShaderErrors;
class StackAllocator;

namespace Tintwork
{
struct ParserShader;
struct ParserProgramList;

namespace parse
{
extern int32_t g_Line;
extern ShaderErrors* g_Errors;
extern ParserShader* g_Root;
extern ParserProgramList* g_Slots[6];
extern bool g_SkipSubProgram;
extern int32_t g_RendererKind;

// The parser's error function: the error "Parse error: %s" at the current line.
void ReportParseError(const char* text);
// An error or warning at the current line.
void AddMessage(const char* text, bool warning);

// Token strings live in the parse's own stack allocator "ALLOC_TEMP_STRINGS" of 32768 bytes (the
// temp-overflow label beyond it); each consuming action frees its strings.
char* AllocTempString(const char* text, size_t length);
void FreeTempString(char* text);
void BeginTempStrings();
void EndTempStrings();
// The allocator of the parse under way; null between parses.
const StackAllocator* GetTempStringAllocator();

// The scanner (generated).
void BeginScan(const char* bytes, size_t length);
void EndScan();
int NextToken();
// The parser (generated): 0 on success.
int RunParser();
void ClearProgramSlots();

// The tokens of a text as the grammar names them ("ZWRITE", "'{'", "NUMBER"), with the text, number or
// value each carries; ends at the first code of 0 or below (a negative one is listed as "<end>" with
// its code as the value). Takes the parse lock; for tests and tools.
struct ScannedToken
{
    std::string name;
    std::string text;
    float number = 0.0f;
    int value = 0;
};
// The number of tokens of a text (the scanner alone, strings released at once); takes the parse lock.
size_t CountTokens(const char* text, size_t length);
std::vector<ScannedToken> ScanForTests(const char* text, size_t length, ShaderErrors& errors,
                                       int32_t& outLine);
} // namespace parse
} // namespace Tintwork
