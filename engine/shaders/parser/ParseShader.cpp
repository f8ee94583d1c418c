#include "engine/shaders/parser/ParseShader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/StackAllocator.h"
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
// The temporary strings of a parse: a private stack allocator of 32768 bytes; a string that does not fit
// goes to the temp-overflow label. Releasing the top string pops it together with the strings below it
// that were released earlier. Begin and End pair up; only the outermost pair makes and drops it.
constexpr uint64_t kTempStringBytes = 0x8000;
StackAllocator* g_Strings = nullptr;
int32_t g_StringsDepth = 0;
} // namespace

void BeginTempStrings()
{
    if (g_StringsDepth++ == 0)
        g_Strings = new StackAllocator(kTempStringBytes, kMemTempOverflow, "ALLOC_TEMP_STRINGS");
}

void EndTempStrings()
{
    if (g_StringsDepth == 0 || --g_StringsDepth != 0)
        return;
    delete g_Strings;
    g_Strings = nullptr;
}

const StackAllocator* GetTempStringAllocator()
{
    return g_Strings;
}

char* AllocTempString(const char* text, size_t length)
{
    void* block = g_Strings != nullptr ? g_Strings->Allocate(length + 1, 1)
                                       : MemoryManager::GetAllocator(kMemTempOverflow)->Allocate(length + 1, 16);
    char* out = static_cast<char*>(block);
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

void FreeTempString(char* text)
{
    if (text == nullptr)
        return;
    if (g_Strings != nullptr)
    {
        g_Strings->Deallocate(text);
        return;
    }
    // Outside a parse only overflow strings can still be held; a string of a dropped block is gone with it.
    BaseAllocator* overflow = MemoryManager::GetAllocator(kMemTempOverflow);
    if (overflow != nullptr && overflow->Contains(text))
        overflow->Deallocate(text);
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
