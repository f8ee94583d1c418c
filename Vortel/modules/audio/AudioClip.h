#pragma once
// A sound the SDK plays without the game's audio engine: a stream and the reader that decodes it, and the
// cursor of one playback through it.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>

namespace io
{
class InputStream;
}

namespace audio
{

class AudioReader;

// The byte position of one playback in its clip's PCM data.
class AudioClipCursor : public lang::Object
{
public:
    ~AudioClipCursor() override;
    int32_t position = 0;
};

class AudioClip : public lang::Object
{
public:
    // Keeps the stream and reads its header as that file type (raw input as 16-bit stereo at 44.1 kHz).
    // The reader's exceptions propagate and no clip is made.
    AudioClip(const lang::Ptr<io::InputStream>& stream, int fileType);
    ~AudioClip() override;

    // Copies up to count bytes of PCM at the cursor into the buffer and advances the cursor by them.
    virtual int read(void* buffer, int count, AudioClipCursor& cursor);
    virtual int getFormatTag() const;
    virtual int getChannels() const;
    virtual int getSampleRate() const;
    virtual int getByteRate() const;
    virtual int getBlockAlign() const;
    virtual int getBitsPerSample() const;
    // Bytes of PCM data; -1 when unknown (Ogg Vorbis).
    virtual int getDataSize() const;
    virtual bool isEmpty() const;

protected:
    AudioClip() = default;

    lang::Ptr<io::InputStream> m_stream;
    lang::Ptr<AudioReader> m_reader;
};

} // namespace audio
