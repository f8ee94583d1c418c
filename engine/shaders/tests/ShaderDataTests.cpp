// Shader error sets, the property sheet's merge of queued properties, the GPU program parameter blob
// reader (also writing the fuzz target's starting corpus when TORVO_WRITE_GPUPROGRAMBLOB_CORPUS names a
// folder) and the parse entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testsupport/KeptCorpus.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderParser.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Checks shader data handling against hand-built input: the ordering of error records, the
// property sheet's merge, the GPU program blob reader and the entry that hands text to a parser.
// Rec fills one error record for the ordering test. The blob tests share BlobWriter and FullBlob,
// so a change to the stored layout shows up in the exact values, the truncation sweep and the
// corpus together. The parser test replaces the installed parser function and puts the earlier one
// back at its end.
ShaderErrorRecord Rec(bool warning, const char* file, int line, int platform, const char* message)
{
    ShaderErrorRecord r;
    r.warning = warning;
    r.file = file;
    r.line = line;
    r.platform = platform;
    r.message = message;
    return r;
}

// Writes parameter blobs in the stored layout (little-endian words, names padded to 4 bytes).
class BlobWriter
{
public:
    BlobWriter& U32(uint32_t v)
    {
        // The low byte goes first whatever the host's byte order: 0x0304 becomes 04 03 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(v >> (8 * i)));
        return *this;
    }
    BlobWriter& Name(const std::string& s)
    {
        // The stored length is the unpadded one, so a reader has to round it up itself to find the
        // next word. "FOG_ON" takes 4 + 6 + 2 = 12 bytes with a length of 6.
        U32((uint32_t)s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        // Padding is measured on the whole blob, not on the name. That is right only because each
        // earlier write also ended on a multiple of 4.
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Builds a blob with at least one entry in each list. ReadsEveryList checks these numbers one by
// one, so an edit here needs the same edit there.
std::vector<uint8_t> FullBlob()
{
    BlobWriter w;
    w.U32(kGpuProgramBlobMagic).U32(7).U32(1).U32(2).U32(3);
    w.U32(2).Name("FOG_ON").Name("SHADOWS_X");
    w.Name("code!"); // byte count 5, padded to 8
    // Flags 0x30, then a count of 2 channel bindings of two words each: (0, 3) and (1, 5). The
    // reader hands them back as the flat list 0, 3, 1, 5.
    w.U32(0x30).U32(2).U32(0).U32(3).U32(1).U32(5);
    w.U32(2);
    // A buffer record is its name, its size and its value count, followed directly by that many
    // value records: two for $Globals, one for PerDraw.
    w.Name("$Globals").U32(64).U32(2);
    // Each: type, rows, columns, matrix flag, array size, index.
    w.Name("_Mat").U32(3).U32(4).U32(9).U32(1).U32(2).U32(0);   // matrix: the flag is set
    w.Name("_Color").U32(1).U32(5).U32(4).U32(0).U32(0).U32(16); // vector
    w.Name("PerDraw").U32(128).U32(1);
    w.Name("_Vec").U32(0).U32(6).U32(3).U32(0).U32(0).U32(32);
    w.U32(5);
    // The last word packs two numbers: the low byte is the dimension and the bits above it the
    // sampler. 0x0304 gives sampler 3 and dimension 4, while 0xFFFFFF02 gives sampler -1 and
    // dimension 2.
    w.Name("_MainTex").U32(0).U32(2).U32(0x0304u);
    w.Name("_NoSampler").U32(0).U32(3).U32(0xFFFFFF02u);
    w.Name("_Buf").U32(1).U32(4).U32(0);
    w.Name("_Img").U32(2).U32(5).U32(0);
    w.Name("_Other").U32(9).U32(6).U32(0);
    return w.bytes;
}
} // namespace

TEST(ShaderErrors, OrderedByWarningFileLinePlatformThenMessage)
{
    // Each row must sort before the next.
    const ShaderErrorRecord ordered[] = {
        Rec(false, "", 9, 9, "z"),     Rec(false, "a", 1, 0, "m"),  Rec(false, "a", 1, 1, "a"),
        Rec(false, "a", 2, 0, "a"),    Rec(false, "ab", 0, 0, "a"), Rec(false, "b", 0, 0, "a"),
        Rec(false, "\xC3", 0, 0, "a"), Rec(true, "", 0, 0, "a"),    Rec(true, "", 0, 0, "b"),
    };
    ShaderErrorRecordLess less;
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    {
        EXPECT_TRUE(less(ordered[i], ordered[i + 1])) << i;
        EXPECT_FALSE(less(ordered[i + 1], ordered[i])) << i;
    }

    ShaderErrors errors;
    errors.AddShaderError("late", "", "f", 0, 5, true, false);
    errors.AddShaderError("first", "details", "f", 0, 5, false, true);
    errors.AddShaderError("first", "other details", "f", 0, 5, false, false); // same key: kept once
    ASSERT_EQ(2u, errors.GetCount());
    // The error comes first although the warning was added before it, and its details are those of
    // the first insertion. Details are not part of the key, so the later duplicate does not
    // overwrite them.
    EXPECT_EQ("details", errors.GetErrors().begin()->messageDetails);
    EXPECT_TRUE(errors.HasErrors());

    ShaderErrors warningsOnly;
    warningsOnly.AddShaderError("w", 1, true);
    EXPECT_FALSE(warningsOnly.HasErrors());
    EXPECT_TRUE(warningsOnly.HasErrorsOrWarnings());
    // Merging moves the records: 2 + 1 = 3 here, and the source is left empty.
    errors.MergeFrom(warningsOnly);
    EXPECT_EQ(3u, errors.GetCount());
    EXPECT_EQ(0u, warningsOnly.GetCount());
}

TEST(ShaderPropertySheet, MergeIsAStableCountingSortOnTheKind)
{
    ShaderPropertySheet sheet;
    const FastPropertyName a("sheet_A"), b("sheet_B"), c("sheet_C"), d("sheet_D"), e("sheet_E");
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropTexture, a, 1));
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropFloat, b, 2));
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropTexture, c, 3));
    sheet.MergeQueuedProperties();
    EXPECT_EQ(0u, sheet.GetQueuedCount());

    // A second round lands after the merged entries of each kind.
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropFloat, d, 4));
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropVector, e, 5));
    // The kind count itself is one past the last kind and must be refused at queueing. The total
    // of 5 below confirms that nothing was stored for it.
    EXPECT_FALSE(sheet.QueueProperty(kShaderPropKindCount, e, 6));
    sheet.MergeQueuedProperties();

    // Floats b and d come first, then the vector e, then the textures a and c. Within a kind the
    // order of queueing survives, also across the two merges.
    const FastPropertyName names[] = {b, d, e, a, c};
    const uint32_t descriptors[] = {2, 4, 5, 1, 3};
    ASSERT_EQ(5, sheet.GetPropertyCount());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(names[i], sheet.GetName(i)) << i;
        EXPECT_EQ(descriptors[i], sheet.GetDescriptor(i)) << i;
    }
    // A kind ends where the next one starts, so textures cover 3 to 5 and count 2. A kind without
    // entries repeats the start of its successor, as the two 3s show.
    const int32_t starts[] = {0, 2, 3, 3, 5, 5};
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        EXPECT_EQ(starts[k], sheet.GetKindStart(k)) << k;
    EXPECT_EQ(2, sheet.GetKindCount(kShaderPropTexture));
    // The result is an index into the whole sheet, not into the kind's range: c is the second
    // texture but sits at 4.
    EXPECT_EQ(4, sheet.FindProperty(kShaderPropTexture, c));
    EXPECT_EQ(-1, sheet.FindProperty(kShaderPropFloat, c));
}

TEST(ShaderPropertySheet, FloatAndVectorValueOffsetsAreTheLowTwentyBitsOfTheFirstMatchOfTheirKind)
{
    ShaderPropertySheet sheet;
    const FastPropertyName f("offs_F"), g("offs_G"), v("offs_V"), t("offs_T");
    EXPECT_EQ(-1, sheet.FindFloatValueOffset(f)); // empty ranges
    EXPECT_EQ(-1, sheet.FindVectorValueOffset(v));
    // The descriptor is 0xC0101234. Its low twenty bits are 0x01234, and the bits above them must
    // not leak into the offset.
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropFloat, f, 0xC0100000u | 0x1234u)); // flags and array size
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropFloat, g, 8));
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropFloat, g, 12)); // a second of the name: the first answers
    // The largest offset twenty bits can hold. It must come back as a positive number and not be
    // taken for the -1 of a failed search.
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropVector, v, 0xFFFFFu));
    ASSERT_TRUE(sheet.QueueProperty(kShaderPropTexture, t, 16));
    sheet.MergeQueuedProperties();
    const struct
    {
        FastPropertyName name;
        int32_t asFloat, asVector;
    } cases[] = {{f, 0x1234, -1}, {g, 8, -1}, {v, -1, 0xFFFFF}, {t, -1, -1}, {FastPropertyName("offs_X"), -1, -1}};
    // Each name goes through both lookups, so a float must miss among the vectors and the other
    // way round. The texture and the name that was never queued miss in both.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.asFloat, sheet.FindFloatValueOffset(c.name)) << c.name.GetName();
        EXPECT_EQ(c.asVector, sheet.FindVectorValueOffset(c.name)) << c.name.GetName();
    }
}

TEST(GpuProgramBlob, ReadsEveryList)
{
    const std::vector<uint8_t> blob = FullBlob();
    GpuProgramParameters params;
    GpuProgramBlobProgram program;
    ASSERT_TRUE(params.ReadBlob(blob.data(), blob.size(), program));

    EXPECT_EQ(7u, program.programKind);
    EXPECT_TRUE(program.keywords.IsEnabled(ShaderKeywords::FindKeywordIndex("FOG_ON")));
    EXPECT_TRUE(program.keywords.IsEnabled(ShaderKeywords::FindKeywordIndex("SHADOWS_X")));
    // Five bytes come back: the three bytes of padding are skipped and do not become part of the
    // code.
    EXPECT_EQ(std::vector<uint8_t>({'c', 'o', 'd', 'e', '!'}), program.code);
    EXPECT_EQ(std::vector<uint32_t>({0, 3, 1, 5}), program.channelBindings);
    EXPECT_EQ(0x30u, program.flags);

    // The first buffer is the default one and is not registered.
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    EXPECT_STREQ("PerDraw", params.GetConstantBuffers()[0].name.GetName());
    EXPECT_EQ(128, params.GetConstantBuffers()[0].size);

    const auto& values = params.GetValueParams();
    ASSERT_EQ(3u, values.size());
    EXPECT_STREQ("_Mat", values[0].name.GetName());
    EXPECT_TRUE(values[0].isMatrix);
    EXPECT_EQ(3, values[0].type);
    EXPECT_EQ(2, values[0].arraySize);
    EXPECT_EQ(0, values[0].index);
    // For a matrix the dimension is the row count, for a vector the column count. The records hold
    // 4 x 9 and 5 x 4, so taking the wrong word would give 9 or 5 instead of 4.
    EXPECT_EQ(4, values[0].dimension); // rows
    EXPECT_FALSE(values[1].isMatrix);
    EXPECT_EQ(16, values[1].index);
    EXPECT_EQ(1, values[1].type);
    EXPECT_EQ(4, values[1].dimension); // columns
    // PerDraw is number 1 in the blob, where $Globals is number 0, although it sits at position 0
    // of the registered list.
    EXPECT_EQ(1, values[2].constantBuffer);

    const auto& textures = params.GetTextureParams();
    ASSERT_EQ(2u, textures.size());
    EXPECT_EQ(2, textures[0].index);
    EXPECT_EQ(3, textures[0].samplerIndex);
    EXPECT_EQ(4, textures[0].dimension);
    EXPECT_EQ(-1, textures[1].samplerIndex);
    EXPECT_EQ(2, textures[1].dimension);
    // Kind 1 is a constant-buffer binding, kind 2 a buffer; other kinds are read and ignored.
    ASSERT_EQ(1u, program.constantBufferBindings.size());
    EXPECT_STREQ("_Buf", program.constantBufferBindings[0].name.GetName());
    EXPECT_EQ(4, program.constantBufferBindings[0].index);
    ASSERT_EQ(1u, params.GetBufferParams().size());
    EXPECT_EQ(5, params.GetBufferParams()[0].index);
    // _Img has kind 2 and therefore landed among the buffers above. The kind decides, not the
    // name.
    EXPECT_EQ(0u, params.GetImageParams().size());
}

TEST(GpuProgramBlob, DamagedBlobsGiveNoResult)
{
    const std::vector<uint8_t> blob = FullBlob();
    // One pair of objects serves all the reads in this test, so anything a failed read left in
    // them would be seen by the checks that follow.
    GpuProgramParameters params;
    GpuProgramBlobProgram program;
    // Every truncation fails and leaves nothing behind.
    for (size_t n = 0; n < blob.size(); ++n)
    {
        // The sweep runs from no bytes at all to one byte short, so even the final word of an
        // ignored binding has to be present.
        ASSERT_FALSE(params.ReadBlob(blob.data(), n, program)) << n;
        EXPECT_TRUE(params.GetValueParams().empty() && params.GetConstantBuffers().empty() &&
                    params.GetTextureParams().empty())
            << n;
        EXPECT_TRUE(program.code.empty() && program.channelBindings.empty()) << n;
    }

    std::vector<uint8_t> wrongMagic = blob;
    // Flips one bit of the magic and leaves the rest readable, so the magic alone must cause the
    // refusal.
    wrongMagic[0] ^= 1;
    EXPECT_FALSE(params.ReadBlob(wrongMagic.data(), wrongMagic.size(), program));

    // Counts and lengths far beyond the bytes present are refused before anything is sized from them.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The five leading words every case needs. BlobWriter(head) copies them, so the cases do not
    // add to each other.
    BlobWriter head;
    head.U32(kGpuProgramBlobMagic).U32(0).U32(0).U32(0).U32(0);
    std::vector<Case> cases;
    // At 4 bytes or more per keyword, 0x40000000 of them need 2^32 bytes, which is 0 in 32-bit
    // arithmetic. A size check done that way would let the count through.
    cases.push_back({"keywords", BlobWriter(head).U32(0x40000000u).bytes});
    cases.push_back({"name length", BlobWriter(head).U32(1).U32(0xFFFFFFFFu).bytes});
    // Rounding 0xFFFFFFFD up to a multiple of 4 also wraps to 0 in 32 bits.
    cases.push_back({"code", BlobWriter(head).U32(0).U32(0xFFFFFFFDu).bytes});
    // Two words per channel make 0x20000000 * 8 = 2^32 bytes. If that wrapped to 0, the two zero
    // words behind it would read as empty lists and the blob would pass.
    cases.push_back({"channels", BlobWriter(head).U32(0).U32(0).U32(0).U32(0x20000000u).U32(0).U32(0).bytes});
    cases.push_back({"buffers", BlobWriter(head).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFFu).U32(0).bytes});
    cases.push_back(
        {"values",
         BlobWriter(head).U32(0).U32(0).U32(0).U32(0).U32(1).Name("b").U32(0).U32(0x7FFFFFFFu).bytes});
    // A binding takes at least 16 bytes, a name length and three words, so 0x10000000 of them
    // again come to 2^32.
    cases.push_back({"bindings", BlobWriter(head).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0x10000000u).bytes});
    for (const Case& c : cases)
        EXPECT_FALSE(params.ReadBlob(c.bytes.data(), c.bytes.size(), program)) << c.what;

    // The smallest valid blob: every list empty.
    const std::vector<uint8_t> empty = BlobWriter(head).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).bytes;
    // Eleven words are enough, and objects that went through all the failures above can still be
    // used for a good read.
    EXPECT_TRUE(params.ReadBlob(empty.data(), empty.size(), program));
}

// A value record whose array size the value stream cannot count (above 65,535 elements) makes the blob
// unusable; the largest countable size is read.
TEST(GpuProgramBlob, ValueArraysBeyondTheStreamLimitAreRefused)
{
    const auto blob = [](uint32_t arraySize)
    {
        BlobWriter w;
        w.U32(kGpuProgramBlobMagic).U32(0).U32(0).U32(0).U32(0);
        w.U32(0).U32(0).U32(0).U32(0); // no keywords, no code, no flags, no channels
        w.U32(1).Name("b").U32(0).U32(1);
        w.Name("_Arr").U32(0).U32(0).U32(4).U32(0).U32(arraySize).U32(0); // a vector record
        w.U32(0);
        return w.bytes;
    };
    GpuProgramParameters params;
    GpuProgramBlobProgram program;
    const std::vector<uint8_t> largest = blob(65535);
    ASSERT_TRUE(params.ReadBlob(largest.data(), largest.size(), program));
    ASSERT_EQ(1u, params.GetValueParams().size());
    EXPECT_EQ(65535, params.GetValueParams()[0].arraySize);
    // Cut to 16 bits these sizes would become 0, 65535 and 65535, so the limit has to be tested on
    // the full word.
    for (const uint32_t size : {65536u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        const std::vector<uint8_t> bytes = blob(size);
        EXPECT_FALSE(params.ReadBlob(bytes.data(), bytes.size(), program)) << size;
        // The objects still held the record of the largest blob when the first of these reads
        // began, so a refused blob must also clear earlier results.
        EXPECT_TRUE(params.GetValueParams().empty()) << size;
    }
}

// The fuzz target's starting corpus equals the kept one (TORVO_WRITE_GPUPROGRAMBLOB_CORPUS naming a folder
// writes it there instead).
TEST(GpuProgramBlob, KeptCorpusIsWhatTheWritersMake)
{
    BlobWriter head;
    head.U32(kGpuProgramBlobMagic).U32(0).U32(0).U32(0).U32(0);
    // Both inputs are blobs that ReadBlob accepts in the tests above. Editing FullBlob changes the
    // first one, and the kept corpus then has to be written again.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
        {"full", FullBlob()},
        {"empty_lists", BlobWriter(head).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).bytes},
    };
    for (const auto& [name, bytes] : inputs)
        KeepCorpusEntry("TORVO_WRITE_GPUPROGRAMBLOB_CORPUS", KeptCorpusFolder(__FILE__, 3, "gpuprogramblob"), name,
                        bytes);
}

namespace
{
std::string g_ParsedText;
// Stands in for a real parser: it copies exactly the bytes it was given, leaves one warning as a
// trace and returns null, so the caller has no tree to release.
Tintwork::ParserShader* RecordingParser(const char* text, size_t length, int32_t, ShaderErrors& errors)
{
    g_ParsedText.assign(text, length);
    errors.AddShaderError("parsed", 1, true);
    return nullptr;
}
} // namespace

TEST(ShaderParser, SkipsByteOrderMarkAndMovesErrors)
{
    // The parser function is shared by the whole process, so the installed one is remembered and
    // set again in the last line.
    const ShaderTextParserFunc installed = GetShaderTextParser();
    SetShaderTextParser(nullptr);
    ShaderErrors errors;
    EXPECT_EQ(nullptr, ParseShaderText("Shader", 6, 4, errors));
    EXPECT_TRUE(errors.HasErrors()); // no parser installed

    SetShaderTextParser(&RecordingParser);
    // Drops the error of the call without a parser. Otherwise the count below would not be 1.
    errors.Clear();
    const char text[] = "\xEF\xBB\xBFShader {}";
    // The size leaves out the terminating zero: 12 bytes go in and the 9 after the mark reach the
    // parser.
    EXPECT_EQ(nullptr, ParseShaderText(text, sizeof(text) - 1, 4, errors));
    EXPECT_EQ("Shader {}", g_ParsedText);
    ASSERT_EQ(1u, errors.GetCount());
    EXPECT_EQ("parsed", errors.GetErrors().begin()->message);
    ParseShaderText("\xEF\xBB", 2, 4, errors); // a partial mark is text
    EXPECT_EQ("\xEF\xBB", g_ParsedText);
    SetShaderTextParser(installed);
}
