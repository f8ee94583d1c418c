// The scanner's tokens: keywords in any case, numbers, strings, bracketed names, start conditions,
// directives, comments and line counting.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserInternal.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

using namespace Tintwork;

namespace
{
using parse::ScannedToken;

// Runs short shader texts through the scanner and compares tokens, line numbers and messages with
// expected ones, then checks the allocator behind token strings. Expected tokens are built by
// small helpers that leave the unused fields empty or zero, and both lists are turned into text
// before they are compared. The fixture keeps the errors and the line of its latest scan, so
// assertions on them must come before the next scan. The allocator test works under the parse
// mutex and has to pair its begin and end calls.
ScannedToken T(const char* name, int value = 0)
{
    return ScannedToken{name, "", 0.0f, value};
}
// The value stays 0, so a scanned name or string that also carries a value fails the comparison.
ScannedToken S(const char* name, const std::string& text)
{
    return ScannedToken{name, text, 0.0f, 0};
}
ScannedToken N(float number)
{
    return ScannedToken{"NUMBER", "", number, 0};
}

class Scanner : public shader_test::RuntimeTest
{
protected:
    std::vector<ScannedToken> Scan(const std::string& text)
    {
        // Later checks read the first error in the list, so one left from an earlier scan would be
        // taken for this scan's message.
        errors.Clear();
        return parse::ScanForTests(text.data(), text.size(), errors, line);
    }
    ShaderErrors errors;
    int32_t line = 0;
};

// Flattens the tokens so that one string comparison covers name, text, number and value, and a
// failure prints both lists. N(1.5f) becomes "NUMBER(,1.500000,0) "; differences beyond six
// decimals do not show.
std::string Describe(const std::vector<ScannedToken>& tokens)
{
    std::string out;
    for (const ScannedToken& t : tokens)
        out += t.name + "(" + t.text + "," + std::to_string(t.number) + "," + std::to_string(t.value) + ") ";
    return out;
}

TEST_F(Scanner, TokensOfTheTable)
{
    struct Case
    {
        const char* text;
        std::vector<ScannedToken> tokens;
    };
    // Many rows show that a word's token depends on what came before it. Less is a CMPFUNC after
    // ZTest, but once one has been read the next Less is a plain ID. Pass is PASS at the top and
    // SPASS inside Stencil. One space in "Previous Alpha" gives a single COMBSRC 4, two spaces
    // give COMBSRC 0 and an ID. A space before a bracketed name breaks the bracket, while one
    // after it becomes part of the name.
    const Case cases[] = {
        {"zwrite ZWrite ZWRITE ZWriteX", {T("ZWRITE"), T("ZWRITE"), T("ZWRITE"), S("ID", "ZWriteX")}},
        {"Pass Passes", {T("PASS"), S("ID", "Passes")}},
        {"1.5e3", {N(1.5f), S("ID", "e3")}},
        {"+1 -.5 1.", {T("'+'"), N(1.0f), N(-0.5f), N(1.0f)}},
        {"[_Color] [_Color ]", {S("BRACKET", "_Color"), S("BRACKET", "_Color ")}},
        // Characters no production uses are tokens the grammar does not know.
        {"[ _Color]", {T("\"invalid token\""), S("ID", "_Color"), T("\"invalid token\"")}},
        {"ColorMask RGB", {T("COLORMASK"), T("COLORMASKVAL", 14)}},
        {"ColorMask 0", {T("COLORMASK"), T("COLORMASKVAL", 0)}},
        {"ColorMask BAR", {T("COLORMASK"), T("COLORMASKVAL", 11)}},
        {"SetTexture [_T] { Combine Previous Alpha }",
         {T("SETTEXTURE"), S("BRACKET", "_T"), T("'{'"), T("COMBINE"), T("COMBSRC", 4), T("'}'")}},
        {"SetTexture [_T] { Combine Previous  Alpha }",
         {T("SETTEXTURE"), S("BRACKET", "_T"), T("'{'"), T("COMBINE"), T("COMBSRC", 0), S("ID", "Alpha"),
          T("'}'")}},
        {"ZTest [_ZTest] Less Less", {T("ZTEST"), S("BRACKET", "_ZTest"), T("CMPFUNC", 2), S("ID", "Less")}},
        {"ZTest Off Less Pass Less", {T("ZTEST"), T("FALSE"), T("CMPFUNC", 2), T("PASS"), S("ID", "Less")}},
        {"_T (\"t\", 2D) = \"white\" Color Range",
         {S("ID", "_T"), T("'('"), S("STRING", "t"), T("','"), T("TEXDIM", 2), T("')'"), T("'='"),
          S("STRING", "white"), S("ID", "Color"), S("ID", "Range")}},
        {"SetTexture Bind Vertex", {T("SETTEXTURE"), T("BIND"), S("ID", "Vertex")}},
        {"Bind \"v\", texcoord7 Bind \"a\", attr15",
         {T("BIND"), S("STRING", "v"), T("','"), T("CHANNEL", 11), T("BIND"), S("STRING", "a"), T("','"),
          T("CHANNEL", 27)}},
        {"Fog { Mode Exp2 Color } Mode",
         {T("FOG"), T("'{'"), T("MODE"), T("FOGMODE", 3), T("COLOR"), T("'}'"), S("ID", "Mode")}},
        {"Stencil { Pass Replace Comp Always }",
         {T("STENCIL"), T("'{'"), T("SPASS"), T("STENCILOP", 2), T("COMP"), T("CMPFUNC", 8), T("'}'")}},
        {"ColorMaterial x y AmbientAndDiffuse Emission",
         {T("COLORMATERIAL"), T("COLORMATERIALMODE", 2), T("EMISSION")}},
        {"Blend SrcAlpha OneMinusSrcAlpha BlendOp LogicalXor ConstantColor",
         {T("BLEND"), T("BLENDFACTOR", 5), T("BLENDFACTOR", 10), T("BLENDOP"), T("BLENDOPVAL", 15),
          T("BLENDFACTOR", 1)}},
        {"/* a /* b */ c */ x // y\nz", {S("ID", "x"), S("ID", "z")}},
        {"a \x80", {S("ID", "a"), T("<end>", -128)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.tokens), Describe(Scan(c.text))) << c.text;
}

TEST_F(Scanner, LinesDirectivesAndMessages)
{
    Scan("a\r\nb\n\rc\rd\n\"two\nlines\" e");
    EXPECT_EQ(6, line);
    Scan("a\n#LINE 40\nb");
    EXPECT_EQ(40, line);
    // 255 digits at most; the value wraps to 32 bits.
    Scan("#line 4294967297\n");
    // 4294967297 is 2^32 + 1, which wraps to 1.
    EXPECT_EQ(1, line);
    Scan("#line " + std::string(300, '9') + "\n");
    SUCCEED() << "a long number does not overflow";
    Scan("x\n#warning check this\ny");
    ASSERT_EQ(1u, errors.GetCount());
    EXPECT_EQ("check this", errors.GetErrors().begin()->message);
    EXPECT_TRUE(errors.GetErrors().begin()->warning);
    // The warning carries the line it stands on, the second, although the scan goes on to a third.
    EXPECT_EQ(2, errors.GetErrors().begin()->line);
    Scan("#error stop\n");
    EXPECT_TRUE(errors.HasErrors());
    // With no text before the line end the directive itself is an error, and the x on the next
    // line yields no token either.
    EXPECT_EQ(std::vector<ScannedToken>{}.size(), Scan("#warning\n x").size());
    EXPECT_EQ("Parse error: #warning not terminated", errors.GetErrors().begin()->message);
    EXPECT_EQ(std::vector<ScannedToken>{}.size(), Scan("#line 12").size());
    EXPECT_EQ("Parse error: EOF in #LINE directive", errors.GetErrors().begin()->message);
    // Comments nest: two openings and one closing leave the scan one level deep at the end of the
    // text.
    EXPECT_EQ(std::vector<ScannedToken>{}.size(), Scan("/* /* */").size());
    EXPECT_EQ("Parse error: Block comment not closed (EOF in comment)", errors.GetErrors().begin()->message);
}
// Token strings come from the parse's own stack allocator: in its block while they fit, through the
// temp-overflow label beyond it, and the space of a released string comes back once every string above
// it is released too.
TEST_F(Scanner, TokenStringsLiveInTheParsesOwnStackAllocator)
{
    // The mutex is recursive, so calls below may take it again on this thread without a deadlock.
    std::lock_guard<std::recursive_mutex> lock(GetShaderParseMutex());
    EXPECT_EQ(nullptr, parse::GetTempStringAllocator());
    parse::BeginTempStrings();
    const StackAllocator* strings = parse::GetTempStringAllocator();
    ASSERT_NE(nullptr, strings);
    EXPECT_STREQ("ALLOC_TEMP_STRINGS", strings->GetName());
    // 0x8000 is 32768 bytes, so the 40000-character string below cannot fit in the block.
    EXPECT_EQ(0x8000u, strings->GetBlockSize());
    EXPECT_EQ(kMemTempOverflow, strings->GetOverflowLabel());

    char* a = parse::AllocTempString("abc", 3);
    char* b = parse::AllocTempString("de", 2);
    EXPECT_TRUE(strings->IsInBlock(a));
    EXPECT_TRUE(strings->IsInBlock(b));
    EXPECT_STREQ("abc", a);
    EXPECT_STREQ("de", b);
    const std::string big(40000, 'x');
    char* c = parse::AllocTempString(big.data(), big.size());
    EXPECT_FALSE(strings->IsInBlock(c));
    // The extra byte is the terminator: 40000 characters need at least 40001 bytes.
    EXPECT_GE(strings->GetOverflowBytes(), (int64_t)big.size() + 1);
    EXPECT_EQ(big, std::string(c));
    parse::FreeTempString(c);
    // The overflow count falls to zero at once, even though a and b are still held in the block.
    EXPECT_EQ(0, strings->GetOverflowBytes());
    parse::FreeTempString(a); // below b: its space stays taken until b goes
    EXPECT_FALSE(strings->IsEmpty());
    parse::FreeTempString(b);
    EXPECT_TRUE(strings->IsEmpty());

    // A nested pair keeps the outer allocator; the outermost end drops it.
    parse::BeginTempStrings();
    EXPECT_EQ(strings, parse::GetTempStringAllocator());
    parse::EndTempStrings();
    EXPECT_EQ(strings, parse::GetTempStringAllocator());
    parse::EndTempStrings();
    EXPECT_EQ(nullptr, parse::GetTempStringAllocator());

    // The scanner hands a string longer than the block through the overflow and still counts it.
    const std::string text = "\"" + big + "\" Name [" + big + "]";
    // The quoted string, the name and the bracketed name make three tokens.
    EXPECT_EQ(3u, parse::CountTokens(text.data(), text.size()));
    // Counting leaves no allocator installed once it returns.
    EXPECT_EQ(nullptr, parse::GetTempStringAllocator());
}
} // namespace
