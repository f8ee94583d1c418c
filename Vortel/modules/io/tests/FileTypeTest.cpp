// File-type detection: signatures at the head and the tail, the extension fall-back, and the stream
// position kept.
#include "Vortel/modules/io/FileType.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/IOException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Copies the characters alone, without a terminating zero.
std::vector<uint8_t> text(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Fills up with 0x11, so padded({}, 40) has content but no signature and leaves the decision to
// the name. A head longer than the size would be cut.
std::vector<uint8_t> padded(std::vector<uint8_t> head, size_t size)
{
    head.resize(size, 0x11);
    return head;
}

// The name matters as much as the bytes: its extension decides when no signature matches.
lang::Ptr<io::InputStream> stream(std::vector<uint8_t> data, const std::string& name)
{
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(std::move(data), name));
}

// Lays out the four-byte tag, a four-byte length, the form at offset 8 and the first chunk at
// offset 12, then pads to 64 bytes. The length field does not agree with those 64 bytes, so
// detection must not depend on it.
std::vector<uint8_t> riff(const std::string& form, const std::string& firstChunk)
{
    std::vector<uint8_t> b = text("RIFF");
    b.insert(b.end(), {0x24, 0x10, 0x00, 0x00});
    const std::vector<uint8_t> rest = text(form + firstChunk);
    b.insert(b.end(), rest.begin(), rest.end());
    return padded(b, 64);
}

// Puts the mark at the very end of otherwise zero bytes, so only a check of the tail can recognise
// it. The 17 characters start 18 bytes before the end, at offset 82, and the last byte stays zero.
std::vector<uint8_t> tga()
{
    std::vector<uint8_t> b(100, 0);
    const std::string footer = "TRUEVISION-XFILE.";
    std::copy(footer.begin(), footer.end(), b.end() - 18);
    b.back() = 0;
    return b;
}

struct Case
{
    const char* what;
    std::vector<uint8_t> data;
    const char* name;
    io::FileType expected;
};

class FileTypeCases : public ::testing::TestWithParam<Case>
{
};

// Every case begins at position 0 and must end there, whether the head, the tail or the name
// decided.
TEST_P(FileTypeCases, DetectsAndKeepsThePosition)
{
    const Case& c = GetParam();
    lang::Ptr<io::InputStream> s = stream(c.data, c.name);
    EXPECT_EQ(io::detectFileType(s), c.expected) << c.what;
    EXPECT_EQ(s->tell(), 0) << c.what;
}

// The rows set bytes against names. A signature beats the extension: WEBP data called a.wav is
// still webp. WAVE data whose first chunk is LIST matches no signature, so a.bin stays unknown
// while a.wav is accepted by name. The 10-byte GIF is shorter than the 15 head bytes of the table
// and must still match. Test names are built from the index because the descriptions contain
// spaces, which the framework does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Signatures, FileTypeCases,
    ::testing::Values(Case{"wav by signature", riff("WAVE", "fmt "), "sound.bin", io::FILE_TYPE_WAV},
                      Case{"headerless wav by extension", padded({}, 40), "voice.wav", io::FILE_TYPE_WAV},
                      Case{"ogg", padded({'O', 'g', 'g', 'S', 0, 2}, 80), "track.ogg", io::FILE_TYPE_OGG},
                      Case{"ogg under another name", padded({'O', 'g', 'g', 'S', 0, 2}, 80), "track.bin",
                           io::FILE_TYPE_OGG},
                      Case{"no dot, no signature", padded({}, 40), "README", io::FILE_TYPE_UNKNOWN},
                      Case{"mixed-case extension", padded({}, 40), "photo.Jpeg", io::FILE_TYPE_JPG},
                      Case{"second name of a type", padded({}, 40), "picture.tiff", io::FILE_TYPE_TIF},
                      Case{"short stream examined whole", padded(text("GIF89a"), 10), "x", io::FILE_TYPE_GIF},
                      Case{"webp is not wav", riff("WEBP", "VP8 "), "a.wav", io::FILE_TYPE_WEBP},
                      Case{"list-first wav falls back", riff("WAVE", "LIST"), "a.bin", io::FILE_TYPE_UNKNOWN},
                      Case{"list-first wav by extension", riff("WAVE", "LIST"), "a.wav", io::FILE_TYPE_WAV},
                      Case{"tga footer", tga(), "image", io::FILE_TYPE_TGA},
                      Case{"old tga by extension", padded({}, 100), "old.tga", io::FILE_TYPE_TGA},
                      Case{"png", padded({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 50), "p",
                           io::FILE_TYPE_PNG},
                      Case{"mp3 frame", padded({0xFF, 0xFB}, 50), "m", io::FILE_TYPE_MP3},
                      Case{"7z", padded({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}, 50), "z", io::FILE_TYPE_7Z},
                      Case{"empty stream", {}, "empty.raw", io::FILE_TYPE_RAW}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

// These numbers follow the signature table and change with it. The 18 tail bytes equal the footer
// that tga() writes: 17 characters and a zero.
TEST(FileType, TableCountsHeadAndTailBytes)
{
    EXPECT_EQ(io::fileSignatures().headBytes, 15);
    EXPECT_EQ(io::fileSignatures().tailBytes, 18);
    EXPECT_EQ(io::fileSignatures().signatures.size(), 17u);
}

TEST(FileType, DetectionStartsAtThePositionAndRestoresIt)
{
    // Seven filler bytes come before the signature. Reading from the start of the stream would
    // find only filler, and the name "x" has no extension to fall back on.
    std::vector<uint8_t> data = padded({}, 7);
    const std::vector<uint8_t> gif = text("GIF87a");
    data.insert(data.end(), gif.begin(), gif.end());
    data.resize(90, 0);
    lang::Ptr<io::InputStream> s = stream(data, "x");
    s->seek(7, io::InputStream::SEEK_FROM_START);
    EXPECT_EQ(io::detectFileType(s), io::FILE_TYPE_GIF);
    // The position goes back to where the caller had it, not to the start.
    EXPECT_EQ(s->tell(), 7);
}

TEST(FileType, ExtensionTable)
{
    // Only the part after the last dot counts, and its case is ignored.
    EXPECT_EQ(io::fileTypeFromExtension("a.b.ZIP"), io::FILE_TYPE_ZIP);
    EXPECT_EQ(io::fileTypeFromExtension("x.7z"), io::FILE_TYPE_7Z);
    EXPECT_EQ(io::fileTypeFromExtension("x.unknown"), io::FILE_TYPE_UNKNOWN);
    EXPECT_EQ(io::fileTypeFromExtension("noext"), io::FILE_TYPE_UNKNOWN);
    // A dot with nothing after it counts as no extension.
    EXPECT_EQ(io::fileTypeFromExtension("trailing."), io::FILE_TYPE_UNKNOWN);
}

// A stream whose reads fail after a seek: the position still goes back.
class FailingStream : public io::ByteArrayInputStream
{
public:
    FailingStream() : io::ByteArrayInputStream(std::vector<uint8_t>(100, 0), "failing") {}
    // Only read() is replaced; seek() and tell() are inherited, so the position can still be moved
    // and checked.
    uint64_t read(void*, uint64_t) override { throw io::IOException(lang::Format("read failed")); }
};

TEST(FileType, PositionRestoredWhenAReadThrows)
{
    lang::Ptr<io::InputStream> s(new FailingStream);
    // A position other than 0 distinguishes a real restore from a simple rewind.
    s->seek(3, io::InputStream::SEEK_FROM_START);
    EXPECT_THROW(io::detectFileType(s), io::IOException);
    EXPECT_EQ(s->tell(), 3);
}

} // namespace
