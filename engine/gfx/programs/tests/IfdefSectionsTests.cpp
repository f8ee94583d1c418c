// The section extractor over the forms stage texts take: one table of (name, source) with the expected
// extracted text and remainder.
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/programs/IfdefSections.h"

namespace
{
// The three strings are compared whole, so a row pins line breaks and blanks too. A new behaviour
// of the extractor needs only a new row.
struct SectionCase
{
    // Printed when a check fails; the rows share one loop, so this is what tells them apart.
    const char* what;
    // The bare name: the extractor puts "#ifdef " in front of it before searching.
    const char* name;
    std::string source;
    // Begins with the character that ended the name (line break, tab, blank and so on), because a
    // body starts right after the marker.
    std::string extracted;
    std::string remainder;
};

// In the separator row the blocks touch: the first "#endif" ends at 16, so the search goes on at
// 16 while the kept text resumes at 17. The second marker, at 16, is still found and nothing is
// kept between the two. In the unclosed nested row the depth runs 1, 2, 1 and never reaches 0, so
// the source comes back whole.
const SectionCase kSectionCases[] = {
    {"no block leaves the source whole", "VERTEX", "void main() {}\n", "", "void main() {}\n"},
    {"empty source", "VERTEX", "", "", ""},
    {"one block per stage, each stage takes its own", "VERTEX",
     "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
     "#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
     "\nvoid main() { gl_Position = vec4(0.0); }\n",
     "#version 300 es\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"},
    {"the other stage of the same text", "FRAGMENT",
     "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
     "#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
     "\nvoid main() {}\n",
     "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"},
    {"blocks of one name are joined in order", "VERTEX",
     "#ifdef VERTEX\nA\n#endif\nshared\n#ifdef VERTEX\tB\n#endif\ntail", "\nA\n\tB\n", "shared\ntail"},
    {"a nested #if stays inside; the matching outer #endif ends the block", "VERTEX",
     "#ifdef VERTEX\n#if SHADER_API_GLES3\nx\n#else\ny\n#endif\nz\n#endif\nrest",
     "\n#if SHADER_API_GLES3\nx\n#else\ny\n#endif\nz\n", "rest"},
    {"nested #ifdef of the same name counts as a level", "VERTEX",
     "#ifdef VERTEX\n#ifdef VERTEX\ninner\n#endif\nouter\n#endif\n",
     "\n#ifdef VERTEX\ninner\n#endif\nouter\n", ""},
    {"a longer name is not the block", "VERTEX", "#ifdef VERTEX_SHADER\nv\n#endif\n", "",
     "#ifdef VERTEX_SHADER\nv\n#endif\n"},
    {"a longer name is passed over, the real block is still found", "VERTEX",
     "#ifdef VERTEXES\nno\n#endif\n#ifdef VERTEX\nyes\n#endif\n", "\nyes\n", "#ifdef VERTEXES\nno\n#endif\n"},
    {"every separator ends the name", "V",
     "#ifdef V\ra#endif#ifdef V\vb#endif#ifdef V\fc#endif#ifdef V d#endif", "\ra\vb\fc d", ""},
    {"a marker that ends the source is no block", "VERTEX", "x\n#ifdef VERTEX", "", "x\n#ifdef VERTEX"},
    {"a block without its #endif yields nothing", "VERTEX", "head\n#ifdef VERTEX\nbody\n", "",
     "head\n#ifdef VERTEX\nbody\n"},
    {"an unclosed block after a closed one keeps the text from there", "VERTEX",
     "#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\nb\n", "\na\n", "mid\n#ifdef VERTEX\nb\n"},
    {"an unclosed nested #if leaves the block open", "VERTEX", "#ifdef VERTEX\n#if X\na\n#endif\n", "",
     "#ifdef VERTEX\n#if X\na\n#endif\n"},
    {"the character after #endif is dropped from the remainder", "VERTEX", "#ifdef VERTEX\na\n#endif;b",
     "\na\n", "b"},
    {"an #endif that ends the source leaves nothing after it", "VERTEX", "pre\n#ifdef VERTEX\na\n#endif",
     "\na\n", "pre\n"},
    {"#endif right at the end after another block", "FRAGMENT",
     "#ifdef FRAGMENT\na\n#endif\n#ifdef FRAGMENT b#endif", "\na\n b", ""},
};

TEST(IfdefSections, CasesTable)
{
    for (const SectionCase& c : kSectionCases)
    {
        // Filled beforehand so that rows expecting an empty remainder fail if the extractor leaves
        // the string untouched or appends to it.
        std::string remainder = "stale";
        EXPECT_EQ(c.extracted, ExtractIfdefSections(c.name, c.source, &remainder)) << c.what;
        EXPECT_EQ(c.remainder, remainder) << c.what;
        // Without a remainder the extracted text is the same.
        EXPECT_EQ(c.extracted, ExtractIfdefSections(c.name, c.source)) << c.what;
    }
}

// The source need not end in a terminator: a view into a larger buffer stops where the view stops.
TEST(IfdefSections, ReadsOnlyTheViewItIsGiven)
{
    const std::string buffer = "#ifdef VERTEX\nv\n#endif!!#endif";
    // The buffer is 30 characters long, so the view covers the first 22.
    const std::string_view view(buffer.data(), buffer.size() - 8); // ends right after the first "#endif"
    std::string remainder;
    // The "#endif" starts at 16 and ends at 22, the view's size. Skipping one more character would
    // give 23, and substr throws past the end, so the extractor clamps to 22.
    EXPECT_EQ("\nv\n", ExtractIfdefSections("VERTEX", view, &remainder));
    // This is the check that notices reading too far: over the full buffer the remainder would be
    // "!#endif".
    EXPECT_EQ("", remainder);
}
} // namespace
