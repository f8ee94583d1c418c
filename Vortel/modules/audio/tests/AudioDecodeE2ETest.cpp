// Whole sound files through typing and decoding: a generated Ogg Vorbis tone against libvorbisfile's own
// decode loop, a WAV with extra chunks byte for byte, and the types of both under neutral names.
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/tests/AudioFixtures.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/FileType.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

lang::Ptr<io::InputStream> bytes(const std::vector<uint8_t>& data, const char* name)
{
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(data, name));
}

// Opens the clip on the same stream that detection has just read; the tests check that detection
// leaves it at offset 0.
std::vector<uint8_t> decodeClip(const lang::Ptr<io::InputStream>& s)
{
    const int type = io::detectFileType(s);
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(s, type));
    std::vector<uint8_t> out, block(4096);
    audio::AudioClipCursor cursor;
    // The cursor carries the position from read to read. A short block is appended by its own
    // length n, and 0 ends the loop.
    for (int n; (n = clip->read(block.data(), 4096, cursor)) != 0;)
        out.insert(out.end(), block.begin(), block.begin() + n);
    return out;
}

// A read position over borrowed bytes, handed to libvorbisfile as its data source; the vector must
// outlive the decoder.
struct Memory
{
    const std::vector<uint8_t>* data;
    size_t at = 0;
};

// The reference: libvorbisfile over the same bytes in memory, read to the end.
std::vector<uint8_t> referenceDecode(const std::vector<uint8_t>& ogg)
{
    Memory m{&ogg};
    // The seek, tell and close callbacks stay null, so libvorbisfile treats the source as
    // forward-only and ov_clear leaves m alone.
    ov_callbacks cb{};
    cb.read_func = [](void* p, size_t size, size_t count, void* src) -> size_t
    {
        Memory& mem = *static_cast<Memory*>(src);
        // Clamped to what is left, so the end of the data gives 0, which libvorbisfile takes as
        // end of file.
        const size_t n = std::min(size * count, mem.data->size() - mem.at);
        std::memcpy(p, mem.data->data() + mem.at, n);
        mem.at += n;
        return n;
    };
    OggVorbis_File vf;
    EXPECT_EQ(ov_open_callbacks(&m, &vf, nullptr, 0, cb), 0);
    std::vector<uint8_t> out(4096);
    size_t filled = 0;
    for (;;)
    {
        // Keeps room for a full 4096-byte request: with 4096 bytes allocated and 1024 filled only
        // 3072 are free, so the vector doubles to 8192.
        if (out.size() - filled < 4096)
            out.resize(out.size() * 2);
        int bitstream = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, the form
        // AudioReader gives. A call may return less than asked, so filled advances by n; the end
        // (0) and an error (negative) both stop the loop.
        const long n = ov_read(&vf, reinterpret_cast<char*>(out.data() + filled), 4096, 0, 2, 1, &bitstream);
        if (n <= 0)
            break;
        filled += size_t(n);
    }
    ov_clear(&vf);
    out.resize(filled);
    return out;
}

TEST(AudioDecodeE2E, GeneratedOggDecodesAsTheReferenceLoop)
{
    const std::vector<uint8_t> ogg = audiotest::oggTone(1.0, 440, 2, 44100);
    // The neutral name gives no hint, so the type has to come from the content.
    lang::Ptr<io::InputStream> s = bytes(ogg, "tone.bin");
    EXPECT_EQ(io::detectFileType(s), io::FILE_TYPE_OGG);
    EXPECT_EQ(s->tell(), 0);
    const std::vector<uint8_t> decoded = decodeClip(s);
    EXPECT_EQ(decoded.size(), 44100u * 4);
    EXPECT_EQ(decoded, referenceDecode(ogg));
}

TEST(AudioDecodeE2E, WavTypesByNameOrSignatureAndDecodesByteExact)
{
    const std::vector<uint8_t> pcm = audiotest::pcm16(4410, 2);
    const std::vector<uint8_t> plain = audiotest::plainWav(pcm);
    std::vector<uint8_t> chunks;
    audiotest::putChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0});
    audiotest::putChunk(chunks, "fmt ", audiotest::fmtBody(1, 2, 44100, 16));
    audiotest::putChunk(chunks, "data", pcm);
    // A chunk after "data" must not leak into the PCM.
    audiotest::putChunk(chunks, "LIST", {'I', 'N', 'F', 'O'});
    const std::vector<uint8_t> listFirst = audiotest::riffWave(chunks);

    lang::Ptr<io::InputStream> plainBin = bytes(plain, "plain.bin");
    EXPECT_EQ(io::detectFileType(plainBin), io::FILE_TYPE_WAV);
    EXPECT_EQ(plainBin->tell(), 0);
    EXPECT_EQ(decodeClip(plainBin), pcm);

    lang::Ptr<io::InputStream> listBin = bytes(listFirst, "list.bin");
    // With LIST ahead of "fmt " the content alone is not recognised; the same bytes named .wav are
    // typed by their extension below.
    EXPECT_EQ(io::detectFileType(listBin), io::FILE_TYPE_UNKNOWN);
    EXPECT_EQ(listBin->tell(), 0);

    lang::Ptr<io::InputStream> listWav = bytes(listFirst, "list.wav");
    EXPECT_EQ(io::detectFileType(listWav), io::FILE_TYPE_WAV);
    EXPECT_EQ(listWav->tell(), 0);
    EXPECT_EQ(decodeClip(listWav), pcm);
}

} // namespace
