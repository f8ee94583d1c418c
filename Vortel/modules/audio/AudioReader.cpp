/*
 * Presents raw PCM, RIFF/WAVE and Ogg Vorbis streams as PCM bytes addressed by position. The
 * constructor fills in the format according to the type: from the caller's values, by walking the
 * WAV chunks, or by opening a libvorbisfile decoder over the stream. Later reads go to readPcm or
 * readVorbis by fileType. Each read names its own position, so several cursors can share a reader,
 * but all of them move the same stream or decoder. No lock is taken here, so reads of one reader
 * must not overlap.
 */
#include "Vortel/modules/audio/AudioReader.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/InputStream.h"
#include "Vortel/modules/lang/Exception.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace audio
{

namespace
{

constexpr int kTypeRaw = 0;
constexpr int kTypeWav = 12;
constexpr int kTypeOgg = 19;
// The part of a format chunk that is parsed; the rest of a larger one is skipped.
constexpr uint32_t kFormatBytes = 16;

uint32_t le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Assembling the value from bytes makes it independent of the host's byte order: 44 AC 00 00 gives
// 44100. The casts come before the shifts so that a high top byte is not shifted into the sign of
// an int.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

[[noreturn]] void unsupported(io::InputStream& stream)
{
    throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", stream.name()));
}

// Turns a short read into an exception, so the callers never interpret a partly filled header.
void readExactly(io::InputStream& stream, void* buffer, uint64_t count)
{
    if (stream.read(buffer, count) != count)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, stream.name()));
}

// libvorbisfile's stream callbacks over the clip's stream (which the clip owns: close does nothing). A
// stream error must not unwind through the C decoder: it becomes a failed read, seek or tell there.
size_t vorbisRead(void* buffer, size_t size, size_t count, void* source)
{
    try
    {
        return static_cast<size_t>(
            static_cast<io::InputStream*>(source)->read(buffer, uint64_t(size) * count));
    }
    catch (...)
    {
        return 0;
    }
}

int vorbisSeek(void* source, ogg_int64_t offset, int whence)
{
    int origin = io::InputStream::SEEK_FROM_START;
    if (whence == SEEK_CUR)
        origin = io::InputStream::SEEK_FROM_CURRENT;
    else if (whence == SEEK_END)
        origin = io::InputStream::SEEK_FROM_END;
    try
    {
        // The C convention is the reverse of the stream's: 0 means success and -1 failure.
        return static_cast<io::InputStream*>(source)->seek(offset, origin) ? 0 : -1;
    }
    catch (...)
    {
        return -1;
    }
}

int vorbisClose(void*)
{
    return 0;
}

long vorbisTell(void* source)
{
    try
    {
        return static_cast<long>(static_cast<io::InputStream*>(source)->tell());
    }
    catch (...)
    {
        return -1;
    }
}

} // namespace

AudioReader::AudioReader(const lang::Ptr<io::InputStream>& source, int type, const PcmFormat& rawFormat)
    : stream(source), fileType(type)
{
    switch (type)
    {
    case kTypeRaw:
    {
        formatTag = 1;
        channels = rawFormat.channels;
        bitsPerSample = rawFormat.bitsPerSample;
        sampleRate = rawFormat.sampleRate;
        // For 16-bit stereo at 44100 Hz this gives 4 bytes a frame and, below, 176400 bytes a
        // second.
        blockAlign = channels * bitsPerSample / 8;
        byteRate = sampleRate * blockAlign;
        const uint64_t available = stream->available();
        dataSize = available > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(available);
        // readPcm seeks from the start of the stream, so raw input must be handed over positioned
        // at its first byte.
        dataOffset = 0;
        // Raw data is read exactly like the data chunk of a WAV, so from here on it takes the same
        // branch in read.
        fileType = kTypeWav;
        break;
    }
    case kTypeWav:
        parseWav();
        break;
    case kTypeOgg:
        openVorbis();
        break;
    default:
        unsupported(*stream);
    }
}

AudioReader::~AudioReader()
{
    if (vorbisFile)
    {
        auto* vf = static_cast<OggVorbis_File*>(vorbisFile);
        // The decoder holds a plain pointer to the stream and may call back into it, so it is
        // cleared before the stream reference is released.
        ov_clear(vf);
        delete vf;
        vorbisFile = nullptr;
    }
    stream = nullptr;
}

void AudioReader::parseWav()
{
    io::InputStream& s = *stream;
    // Kept to work out later how many bytes the chunk walk has consumed.
    const uint64_t total = s.available();
    uint8_t header[12];
    readExactly(s, header, sizeof header);
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        throw lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported"));

    bool formatSeen = false;
    while (s.available() != 0)
    {
        uint8_t chunk[8];
        readExactly(s, chunk, sizeof chunk);
        const uint32_t size = le32(chunk + 4);
        // A size of 2^31 or more is negative as a signed count: the walk would go backwards or never end.
        if (size > uint32_t(INT_MAX))
            throw io::IOException(
                lang::Format("Chunk size {0} out of range in {1}", std::to_string(size), s.name()));
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The fields need 16 bytes; a shorter chunk leaves them undefined.
            if (size < kFormatBytes)
                throw io::IOException(
                    lang::Format("Format chunk of {0} bytes is too short in {1}", size, s.name()));
            uint8_t fmt[kFormatBytes] = {};
            s.read(fmt, kFormatBytes);
            // Moves past any extension to the next chunk header; a format chunk of 18 bytes has 2
            // left to skip.
            if (size > kFormatBytes)
                s.skip(size - kFormatBytes);
            formatTag = static_cast<int>(le16(fmt));
            if (formatTag != 1)
                throw lang::Exception(
                    lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", formatTag));
            channels = static_cast<int>(le16(fmt + 2));
            sampleRate = static_cast<int>(le32(fmt + 4));
            byteRate = static_cast<int>(le32(fmt + 8));
            blockAlign = static_cast<int>(le16(fmt + 12));
            bitsPerSample = static_cast<int>(le16(fmt + 14));
            formatSeen = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Parsing ends at the first data chunk, so a format chunk after it would never be seen
            // and the fields would stay unset.
            if (!formatSeen)
                throw lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file"));
            dataSize = static_cast<int>(size);
            // The bytes consumed so far equal the absolute offset only if parsing began at the
            // start of the stream. A 16-byte format chunk followed directly by the data gives 12 +
            // 8 + 16 + 8 = 44.
            dataOffset = static_cast<int>(total - s.available());
            return;
        }
        else
        {
            s.skip(size);
        }
    }
}

void AudioReader::openVorbis()
{
    dataSize = -1;
    dataOffset = 0;
    formatTag = 1;
    fileType = kTypeOgg;
    auto* vf = new OggVorbis_File;
    const ov_callbacks callbacks = {vorbisRead, vorbisSeek, vorbisClose, vorbisTell};
    if (ov_open_callbacks(stream.get(), vf, nullptr, 0, callbacks) != 0)
    {
        // A failed open has already cleared the decoder.
        delete vf;
        throw io::IOException(lang::Format("Failed to open Ogg Vorbis stream {0}", stream->name()));
    }
    vorbisFile = vf;
    const vorbis_info* info = ov_info(vf, 0);
    if (!info || info->channels <= 0 || info->rate <= 0)
    {
        // This runs inside the constructor, and a constructor that throws gets no destructor call,
        // so the decoder has to be released here.
        ov_clear(vf);
        delete vf;
        vorbisFile = nullptr;
        throw io::IOException(lang::Format("Failed to open Ogg Vorbis stream {0}", stream->name()));
    }
    channels = info->channels;
    sampleRate = static_cast<int>(info->rate);
    // Vorbis has no sample width of its own; this is the width readVorbis asks the decoder for,
    // and the frame size and byte rate follow from it.
    bitsPerSample = 16;
    blockAlign = channels * 2;
    byteRate = sampleRate * channels * 2;
}

int AudioReader::read(void* buffer, int position, int count)
{
    if (fileType == kTypeWav)
        return readPcm(buffer, position, count);
    if (fileType == kTypeOgg)
        return readVorbis(buffer, position, count);
    unsupported(*stream);
}

int AudioReader::readPcm(void* buffer, int position, int count)
{
    // At or past the end of the data there is nothing left (the count would otherwise go negative).
    if (position < 0 || count <= 0 || position >= dataSize)
        return 0;
    // Comparing with the remainder avoids an overflowing position + count. With 1000 bytes of
    // data, a request for 400 at 900 is cut to 100.
    if (count > dataSize - position)
        count = dataSize - position;
    // Seeks on every read, because another cursor may have moved the shared stream since the last
    // one.
    stream->seek(int64_t(dataOffset) + position, io::InputStream::SEEK_FROM_START);
    return static_cast<int>(stream->read(buffer, static_cast<uint64_t>(count)));
}

int AudioReader::readVorbis(void* buffer, int position, int count)
{
    auto* vf = static_cast<OggVorbis_File*>(vorbisFile);
    if (!vf || position < 0 || count <= 0)
        return 0;
    // The decoder counts frames while position counts bytes: in stereo, byte 4096 is frame 1024. A
    // playback that continues where the decoder stands skips the seek; one that alternates with
    // another cursor seeks each time.
    if (ov_pcm_tell(vf) * blockAlign != position)
    {
        if (ov_pcm_seek(vf, position / blockAlign) != 0)
            throw io::IOException(lang::Format(""));
    }
    char* out = static_cast<char*>(buffer);
    int filled = 0;
    while (filled < count)
    {
        int bitstream = 0;
        // Asks for little-endian, 2-byte, signed samples, the layout AudioOutput's mixer expects.
        // One call may deliver far less than requested, hence the loop.
        const long got = ov_read(vf, out + filled, count - filled, 0, 2, 1, &bitstream);
        if (got == 0)
            return filled;
        // Negative results are decoder errors, including gaps in the data. Bytes already filled go
        // unreported, so AudioClip::read leaves its cursor unmoved.
        if (got < 0)
            throw io::IOException(lang::Format(""));
        filled += static_cast<int>(got);
    }
    return filled;
}

} // namespace audio
