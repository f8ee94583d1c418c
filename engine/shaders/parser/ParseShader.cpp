#include "engine/shaders/parser/ParseShader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderParser.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/parser/ParserInternal.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"

namespace Tintwork
{
namespace parse
{
int32_t g_Line = 1;
ShaderErrors* g_Errors = nullptr;
ParserShader* g_Root = nullptr;
ParserProgramList* g_Slots[6] = {};
bool g_SkipSubProgram = false;
int32_t g_RendererKind = 4;

void ReportParseError(const char* text)
{
    if (g_Errors != nullptr)
        g_Errors->AddError(Format("Parse error: %s", text), g_Line, false);
}

void AddMessage(const char* text, bool warning)
{
    if (g_Errors != nullptr)
        g_Errors->AddError(text, g_Line, warning);
}

namespace
{
// The temporary strings: a stack of 32768 bytes; a string that does not fit goes to the heap. Releasing
// the top string pops it together with strings below it that were released earlier.
constexpr size_t kTempStringBytes = 32768;
struct TempStringStack
{
    char* block = nullptr;
    size_t top = 0;
    struct Entry
    {
        size_t offset;
        bool released;
    };
    std::vector<Entry> entries;
};
TempStringStack g_Strings;
} // namespace

void BeginTempStrings()
{
    if (g_Strings.block == nullptr)
        g_Strings.block = static_cast<char*>(std::malloc(kTempStringBytes));
    g_Strings.top = 0;
    g_Strings.entries.clear();
}

void EndTempStrings()
{
    std::free(g_Strings.block);
    g_Strings.block = nullptr;
    g_Strings.top = 0;
    g_Strings.entries.clear();
}

char* AllocTempString(const char* text, size_t length)
{
    char* out = nullptr;
    if (g_Strings.block != nullptr && length + 1 <= kTempStringBytes - g_Strings.top)
    {
        out = g_Strings.block + g_Strings.top;
        g_Strings.entries.push_back({g_Strings.top, false});
        g_Strings.top += length + 1;
    }
    else
    {
        out = static_cast<char*>(std::malloc(length + 1));
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

void FreeTempString(char* text)
{
    if (text == nullptr)
        return;
    TempStringStack& s = g_Strings;
    if (s.block == nullptr || text < s.block || text >= s.block + kTempStringBytes)
    {
        std::free(text);
        return;
    }
    const size_t offset = (size_t)(text - s.block);
    for (size_t i = s.entries.size(); i-- > 0;)
    {
        if (s.entries[i].offset == offset)
        {
            s.entries[i].released = true;
            break;
        }
    }
    while (!s.entries.empty() && s.entries.back().released)
    {
        s.top = s.entries.back().offset;
        s.entries.pop_back();
    }
}
} // namespace parse

std::recursive_mutex& GetShaderParseMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

ParserShader* ParseShader(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors)
{
    std::lock_guard<std::recursive_mutex> lock(GetShaderParseMutex());
    if (length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // A nested parse (a fallback shader parsed on demand while this one builds) keeps the outer one's
    // state aside and restores it afterwards.
    ShaderErrors* const outerErrors = parse::g_Errors;
    ParserShader* const outerRoot = parse::g_Root;
    const int32_t outerRenderer = parse::g_RendererKind;
    const int32_t outerLine = parse::g_Line;
    const size_t outerDepth = ParserObjectCount();

    parse::g_RendererKind = rendererKind;
    parse::g_Errors = &errors;
    ParserState bottom;
    SetDefaultState(bottom);
    GetCurrentShaderName() = std::string(99, ' ');
    PushParserObject(&bottom);
    auto* root = new ParserShader();
    parse::g_Root = root;
    for (ParserProgramList*& slot : parse::g_Slots)
        slot = nullptr;
    parse::g_SkipSubProgram = false;
    parse::BeginTempStrings();
    parse::BeginScan(text, length);
    const int result = parse::RunParser();
    parse::EndScan();
    parse::EndTempStrings();
    while (ParserObjectCount() > outerDepth + 1)
        delete static_cast<ParserState*>(PopParserObject());
    PopParserObject(); // the bottom state
    if (ParserObjectCount() == 0)
        ClearParserObjects();
    parse::ClearProgramSlots();
    parse::g_SkipSubProgram = false;
    parse::g_Errors = outerErrors;
    parse::g_Root = outerRoot;
    parse::g_RendererKind = outerRenderer;
    parse::g_Line = outerLine;
    if (result != 0)
    {
        delete root;
        return nullptr;
    }
    return root;
}

namespace
{
ParserShader* InstalledParser(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors)
{
    return ParseShader(text, length, rendererKind, errors);
}

void ParserStaticInitialize(void*)
{
    InstallShaderParser();
}
const bool g_ParserRegistered =
    GetStaticCallbackList().Register(true, ParserStaticInitialize, nullptr, 2, nullptr);
} // namespace

namespace
{
RuntimeShader* BuildFromSource(const char* text, size_t length, std::vector<int32_t>& dependencies,
                               bool useDependencyList, ShaderErrors& errors, int32_t rendererKind,
                               int32_t shaderID)
{
    ParserShader* tree = nullptr;
    RuntimeShader* shader = CreateShaderFromSource(text, length, dependencies, useDependencyList, &tree,
                                                   errors, rendererKind, shaderID);
    delete tree;
    return shader;
}
} // namespace

void InstallShaderParser()
{
    (void)g_ParserRegistered;
    SetShaderTextParser(&InstalledParser);
    SetShaderSourceBuilder(&BuildFromSource);
}
} // namespace Tintwork
