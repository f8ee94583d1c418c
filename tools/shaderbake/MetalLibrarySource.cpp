/*
 * Turns GLSL ES 3.00 programs into the sectioned GLSL ES 3.10 libraries of the Metal device and
 * bakes them into a shader next to the GLSL records. Baking runs once for the plain variant and
 * once per define entry; each run resolves the program's conditionals for one stage at a time,
 * then rewrites that stage's uniforms, samplers, inputs and outputs with explicit bindings. Metal
 * records are collected apart and appended after the GLSL ones, and the shader source is then
 * given sub-programs that point at them by index. Record order and index arithmetic therefore
 * depend on each other and have to change together. A program that cannot be translated ends the
 * bake with an empty result and a reason.
 */
#include "tools/shaderbake/MetalLibrarySource.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "engine/shaders/ShaderBlob.h"

namespace shader_bake
{
namespace
{
// Strips '\r' as well, so that lines of a source with CRLF endings compare the same as others; a
// line of blanks only gives an empty string.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits a declaration into words, keeping brackets inside a word and making ',' and ';' words of
// their own. "uniform vec4 a[2], b;" gives uniform, vec4, a[2], ",", b, ";", so an array name
// keeps its size when it is copied into a block. Other characters only separate words.
std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : s)
    {
        // The cast matters: std::isalnum is undefined for a negative char, which a non-ASCII byte
        // in a comment could be.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '[' || c == ']')
            word += c;
        else
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (c == ',' || c == ';')
                words.emplace_back(1, c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool IsPrecision(const std::string& w)
{
    return w == "lowp" || w == "mediump" || w == "highp";
}

// The engine's vertex channel of an input name: the location the Metal device binds it at.
int32_t ChannelOfInput(const std::string& name)
{
    // The position in this table is the location itself, so entries must not be reordered:
    // "_glesMultiTexCoord0" gives 3 and "_glesTANGENT" gives 7.
    static const char* const kNames[8] = {"_glesVertex",         "_glesNormal",         "_glesColor",
                                          "_glesMultiTexCoord0", "_glesMultiTexCoord1", "_glesMultiTexCoord2",
                                          "_glesMultiTexCoord3", "_glesTANGENT"};
    for (int32_t i = 0; i < 8; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

// The lines of one stage: the program's conditionals on names resolved (the stage's name and the given
// defines are defined, every other name is not), other directives kept, the version line left out.
// A condition made of "defined(NAME)" terms (each may be negated with "!") joined by "||" or "&&" (not
// mixed): its value, or false when the text is any other expression (the caller keeps it for the compiler).
bool EvaluateDefinedCondition(const std::string& text, const std::set<std::string>& defined, bool& value)
{
    // Each pass consumes one term and the joiner after it. With only B defined, "!defined(A) &&
    // defined(B)" gives true for the first term, sets joiner to 2, gives true for the second and
    // ends with all as the value.
    std::string rest = Trim(text);
    bool any = false, all = true;
    int32_t joiner = 0; // 1 "||", 2 "&&"
    while (true)
    {
        bool negated = false;
        if (!rest.empty() && rest[0] == '!')
        {
            negated = true;
            rest = Trim(rest.substr(1));
        }
        // A dangling "!" or joiner leaves rest empty, which fails here too, so an incomplete
        // condition is handed back as unreadable.
        if (rest.compare(0, 8, "defined(") != 0)
            return false;
        const size_t close = rest.find(')');
        if (close == std::string::npos)
            return false;
        const std::string name = Trim(rest.substr(8, close - 8));
        if (name.empty() || name.find_first_of(" ()|&!") != std::string::npos)
            return false;
        const bool term = (defined.count(name) != 0) != negated;
        any = any || term;
        all = all && term;
        rest = Trim(rest.substr(close + 1));
        if (rest.empty())
            break;
        const int32_t next = rest.compare(0, 2, "||") == 0 ? 1 : rest.compare(0, 2, "&&") == 0 ? 2 : 0;
        // Mixed joiners are refused because any and all are gathered without precedence; "a || b
        // && c" could not be read from either.
        if (next == 0 || (joiner != 0 && next != joiner))
            return false;
        joiner = next;
        rest = Trim(rest.substr(2));
    }
    // A single term leaves joiner at 0 and any then equals that term. On the false returns value
    // is not written.
    value = joiner == 2 ? all : any;
    return true;
}

// Walks the program once with a stack of open conditionals; a line is kept when the innermost
// level is active, and a level is active only if its parent is.
std::vector<std::string> StageLines(const std::string& glsl, const std::set<std::string>& defined)
{
    std::vector<std::string> out;
    struct Level
    {
        // parentActive is fixed when the level opens; taken records that some branch has already
        // been chosen, so a later #elif or #else stays off.
        bool parentActive, active, taken;
        bool passThrough; // a condition this resolver does not read: kept for the compiler
    };
    std::vector<Level> stack;
    auto active = [&] { return stack.empty() || stack.back().active; };
    std::istringstream in(glsl);
    for (std::string line; std::getline(in, line);)
    {
        const std::string t = Trim(line);
        if (t.rfind("#", 0) == 0)
        {
            std::istringstream d(t.substr(1));
            std::string directive, name;
            d >> directive >> name;
            if (directive == "ifdef" || directive == "ifndef")
            {
                const bool parent = active();
                // Equality serves both directives: #ifdef wants the name present, #ifndef wants it
                // absent.
                const bool cond = (defined.count(name) != 0) == (directive == "ifdef");
                stack.push_back(Level{parent, parent && cond, cond, false});
                continue;
            }
            bool cond = false;
            if (directive == "if" && EvaluateDefinedCondition(t.substr(3), defined, cond))
            {
                // Resolved here like #ifdef, so each variant's section holds only its own branch (a
                // uniform block placed inside a branch the compiler drops would leave the others without it).
                const bool parent = active();
                stack.push_back(Level{parent, parent && cond, cond, false});
                continue;
            }
            if (directive == "elif" && !stack.empty() && !stack.back().passThrough &&
                EvaluateDefinedCondition(t.substr(5), defined, cond))
            {
                Level& l = stack.back();
                // active has to be worked out before taken is updated, or the branch being entered
                // would count as already taken. With A and B both defined, "#ifdef A" sets taken,
                // so "#elif defined(B)" stays inactive.
                l.active = l.parentActive && !l.taken && cond;
                l.taken = l.taken || cond;
                continue;
            }
            if (directive == "if")
            {
                // An unreadable condition such as "#if __VERSION__ > 300" keeps its directives and
                // the lines of all its branches, provided the surrounding level is active;
                // otherwise the whole construct is dropped.
                stack.push_back(Level{active(), active(), true, true});
                if (active())
                    out.push_back(line);
                continue;
            }
            if (directive == "else" && !stack.empty())
            {
                Level& l = stack.back();
                if (l.passThrough)
                {
                    if (l.parentActive)
                        out.push_back(line);
                    continue;
                }
                l.active = l.parentActive && !l.taken;
                l.taken = true;
                continue;
            }
            if (directive == "elif" && !stack.empty() && stack.back().passThrough)
            {
                if (stack.back().parentActive)
                    out.push_back(line);
                continue;
            }
            if (directive == "endif" && !stack.empty())
            {
                // Copied rather than referenced, since the level is popped before its flags are
                // read.
                const Level l = stack.back();
                stack.pop_back();
                if (l.passThrough && l.parentActive)
                    out.push_back(line);
                continue;
            }
            // GLSL requires #version ahead of everything else, and each library writes its own
            // line first, so one inside a section would be out of place.
            if (directive == "version")
                continue;
        }
        if (active())
            out.push_back(line);
    }
    return out;
}

// One stage's section text, or false with the reason.
bool StageSection(const std::string& glsl, bool vertex, const std::vector<std::string>& defines,
                  std::string& section, std::string& reason)
{
    // The stage name is added to the defines, so its fence opens while the other stage's is
    // skipped.
    std::set<std::string> defined(defines.begin(), defines.end());
    defined.insert(vertex ? "VERTEX" : "FRAGMENT");
    const std::vector<std::string> lines = StageLines(glsl, defined);
    std::vector<std::string> kept;
    std::vector<std::string> members;
    size_t blockAt = std::string::npos;
    // Fragment bindings start at 16 because the vertex library holds both sections, whose bindings
    // are to stay apart.
    int32_t nextTexture = vertex ? 0 : 16;
    bool any = false;
    for (const std::string& line : lines)
    {
        const std::string t = Trim(line);
        const std::vector<std::string> w = Words(t);
        if (!t.empty() && t[0] != '#')
            any = true;
        // A '{' marks a uniform block, which is passed on as it is; only plain uniforms and
        // samplers are rewritten.
        if (w.size() >= 3 && w[0] == "uniform" && t.find('{') == std::string::npos)
        {
            size_t p = 1;
            std::string precision;
            if (IsPrecision(w[p]))
                precision = w[p++] + " ";
            const std::string type = w[p++];
            if (type.find("sampler") != std::string::npos)
            {
                // Samplers cannot be members of a uniform block, so they stay separate
                // declarations and take bindings in the order they appear.
                kept.push_back("layout(binding = " + std::to_string(nextTexture++) + ") " + t);
                continue;
            }
            // Each name of the declaration becomes a member of the stage's block.
            for (; p < w.size(); ++p)
                if (w[p] != "," && w[p] != ";")
                    members.push_back("    " + precision + type + " " + w[p] + ";");
            // Remembers where the first plain uniform stood. Until the block goes in, kept only
            // grows at its end, so this index stays valid and the block lands ahead of the lines
            // that followed that uniform.
            if (blockAt == std::string::npos)
                blockAt = kept.size();
            continue;
        }
        if (vertex && w.size() >= 3 && (w[0] == "in" || w[0] == "attribute"))
        {
            size_t p = 1;
            if (IsPrecision(w[p]))
                ++p;
            // p stands on the type here, so the name is the word after it: in "in highp vec4
            // _glesVertex;" p is 2 and the name is word 3.
            const std::string name = p + 1 < w.size() ? w[p + 1] : std::string();
            const int32_t channel = ChannelOfInput(name);
            if (channel < 0)
            {
                reason = "the vertex input " + name + " is no vertex channel of the engine";
                return false;
            }
            // Dropping the first word and writing "in" also converts the older keyword: "attribute
            // vec4 _glesColor;" becomes "layout(location = 2) in vec4 _glesColor;".
            kept.push_back("layout(location = " + std::to_string(channel) + ") in " +
                           t.substr(t.find(' ') + 1));
            continue;
        }
        if (!vertex && w.size() >= 3 && w[0] == "out")
        {
            kept.push_back("layout(location = 0) " + t);
            continue;
        }
        kept.push_back(line);
    }
    if (!any)
    {
        reason = std::string("the program has no ") + (vertex ? "vertex" : "fragment") + " stage";
        return false;
    }
    if (!members.empty())
    {
        // The block has no instance name, so the shader body goes on using its members by their
        // bare names. The block name differs by stage as both can stand in one library.
        std::string block = std::string("layout(std140, binding = ") + (vertex ? "0" : "16") + ") uniform " +
                            (vertex ? "VGlobals" : "FGlobals") + "\n{\n";
        for (const std::string& m : members)
            block += m + "\n";
        block += "};";
        kept.insert(kept.begin() + long(blockAt), block);
    }
    section.clear();
    for (const std::string& line : kept)
        section += line + "\n";
    return true;
}

// The names of a define entry: "NAME", or several joined by '+'.
std::vector<std::string> DefineNames(const std::string& define)
{
    // "A+B" gives A and B; empty parts are left out, so "" gives no names and "A++B" still gives
    // two. When no '+' is left, end becomes the size and the next start ends the loop.
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= define.size())
    {
        const size_t end = std::min(define.find('+', start), define.size());
        if (end > start)
            names.push_back(define.substr(start, end - start));
        start = end + 1;
    }
    return names;
}
} // namespace

bool MetalLibrariesFromGlsl(const std::string& glsl, const std::vector<std::string>& defines,
                            std::string& vertexLibrary, std::string& fragmentLibrary, std::string& reason)
{
    std::string vertex, fragment;
    // The outputs are assigned only after both stages have succeeded, so a failure leaves the
    // caller's strings as they were and sets only the reason.
    if (!StageSection(glsl, true, defines, vertex, reason) ||
        !StageSection(glsl, false, defines, fragment, reason))
        return false;
    vertexLibrary = "#version 310 es\n#pragma torvo_function xlatMtlMain vertex\n" + vertex +
                    "#pragma torvo_function xlatMtlFragment fragment\n" + fragment;
    fragmentLibrary = "#version 310 es\n#pragma torvo_function xlatMtlMain fragment\n" + fragment;
    return true;
}

std::string AddMetalSubPrograms(const std::string& source, int32_t firstMetalRecord)
{
    static const char kGles3[] = "SubProgram \"gles3 \"";
    std::string out;
    size_t at = 0;
    // The search resumes after the closing brace in source, while new text goes to out, so
    // inserted sub-programs are never scanned.
    for (size_t found = source.find(kGles3); found != std::string::npos; found = source.find(kGles3, at))
    {
        const size_t open = source.find('{', found);
        const size_t close = open == std::string::npos ? open : source.find('}', open);
        if (close == std::string::npos)
            break;
        out += source.substr(at, close + 1 - at);
        at = close + 1;
        std::istringstream body(source.substr(open + 1, close - open - 1));
        std::string word;
        int32_t index = -1;
        while (body >> word)
            if (word == "GpuProgramIndex")
                body >> index;
        // A sub-program without an index is copied unchanged and gets no Metal counterpart.
        if (index < 0)
            continue;
        // A variant has four GLSL records but two Metal ones, hence the division by 4 and the
        // factor 2. With firstMetalRecord 8, index 4 maps to 10 and index 5 to 11.
        const int32_t metal = firstMetalRecord + 2 * (index / 4) + index % 2;
        out += " SubProgram \"metal \" { GpuProgramIndex " + std::to_string(metal) + " }";
    }
    out += source.substr(at);
    return out;
}

std::vector<uint8_t> BakeShaderWithMetal(const std::string& name, const std::string& source,
                                         const std::string& es3, const std::string& es2, uint32_t sourceMask,
                                         const std::vector<std::string>& defines,
                                         const std::vector<std::string>& keywordDefines, std::string& reason)
{
    // The records of the GLSL programs, as the bakes without Metal write them.
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::vector<uint8_t>> metal;
    // Appends one variant's records to both lists. The plain variant must go first, then the
    // defines in their given order, because sub-programs find their records by position.
    auto add = [&](const std::string& define)
    {
        const std::vector<std::string> names = DefineNames(define);
        std::string withDefines = es3, withDefines2 = es2;
        if (!define.empty())
        {
            std::string lines;
            for (const std::string& n : names)
                lines += "#define " + n + "\n";
            auto insert = [&](std::string& code)
            {
                if (code.empty())
                    return;
                // The defines go after the #version line when there is one, as that line has to
                // remain first; otherwise they are put at the front.
                const size_t end = code.compare(0, 8, "#version") == 0 ? code.find('\n') : std::string::npos;
                code = end == std::string::npos ? lines + code
                                                : code.substr(0, end + 1) + lines + code.substr(end + 1);
            };
            insert(withDefines);
            insert(withDefines2);
        }
        std::vector<std::string> keywords;
        // Every name becomes a #define, but only those listed in keywordDefines are passed on as
        // the record's keywords.
        for (const std::string& n : names)
            if (std::find(keywordDefines.begin(), keywordDefines.end(), n) != keywordDefines.end())
                keywords.push_back(n);
        const uint32_t mask = DefineSourceMask(sourceMask, names);
        // The same text is stored twice, for the vertex program at an even index and the fragment
        // program at an odd one.
        records.push_back(MakeProgramRecord(4, keywords, withDefines, mask));
        records.push_back(MakeProgramRecord(4, keywords, withDefines, mask));
        // With defines present these records are written even if es2 is empty, which keeps four
        // per variant. Only a lone plain variant may have two, and its indices 0 and 1 still map
        // correctly.
        if (!defines.empty() || !es2.empty())
        {
            records.push_back(MakeProgramRecord(5, keywords, withDefines2, mask));
            records.push_back(MakeProgramRecord(5, keywords, withDefines2, mask));
        }
        std::string vertexLibrary, fragmentLibrary;
        // Takes es3 without the inserted #define lines, since the names are used to resolve the
        // conditionals directly.
        if (!MetalLibrariesFromGlsl(es3, names, vertexLibrary, fragmentLibrary, reason))
            return false;
        metal.push_back(MakeProgramRecord(23, keywords, vertexLibrary, mask));
        metal.push_back(MakeProgramRecord(24, keywords, fragmentLibrary, mask));
        return true;
    };
    if (!add(std::string()))
        return {};
    for (const std::string& define : defines)
        if (!add(define))
            return {};
    // Has to be read before the Metal records are appended: one define gives two variants and
    // eight GLSL records, so the first Metal record is 8.
    const int32_t first = int32_t(records.size());
    records.insert(records.end(), metal.begin(), metal.end());
    return WriteShaderRecord(name, AddMetalSubPrograms(source, first), MakeSubProgramBlob(records), {}, true);
}
} // namespace shader_bake
