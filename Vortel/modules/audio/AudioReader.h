#pragma once
// Decoder of a clip's stream into PCM: raw PCM, RIFF/WAVE and Ogg Vorbis (through libvorbisfile).
#include "Vortel/modules/lang/Object.h"

#include <cstdint>

namespace io
{
class InputStream;
}

namespace audio
{

// The format of raw (headerless) input.
struct PcmFormat
{
    int channels = 2;
    int bitsPerSample = 16;
    int sampleRate = 44100;
};

class AudioReader : public lang::Object
{
public:
    // Reads the header of the stream by file type: 0 raw PCM in the given format, 12 WAV, 19 Ogg Vorbis.
    // Raises io::IOException (unreadable or malformed input, another type) or lang::Exception (a WAV
    // that is not RIFF/WAVE PCM).
    AudioReader(const lang::Ptr<io::InputStream>& stream, int fileType, const PcmFormat& rawFormat);
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Up to count bytes of PCM from byte position of the data; 0 at the end. Vorbis data decodes as
    // 16-bit signed little-endian samples interleaved by channel.
    int read(void* buffer, int position, int count);

    lang::Ptr<io::InputStream> stream;
    int fileType = 0;
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    // Bytes of PCM data; -1 for Ogg Vorbis.
    int dataSize = 0;
    // Stream offset of the first PCM byte.
    int dataOffset = 0;
    // The libvorbisfile decoder (an OggVorbis_File), for Ogg Vorbis only.
    void* vorbisFile = nullptr;

private:
    void parseWav();
    void openVorbis();
    int readPcm(void* buffer, int position, int count);
    int readVorbis(void* buffer, int position, int count);
};

} // namespace audio
