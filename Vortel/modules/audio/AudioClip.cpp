/*
 * Joins a stream to the reader that decodes it, while each playback keeps its own place in an
 * AudioClipCursor, so several can share one clip. A read passes the cursor's position to the
 * reader and then moves the cursor by the bytes returned. The getters forward the reader's format
 * fields and answer 0 without a reader.
 */
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/AudioReader.h"
#include "Vortel/modules/io/InputStream.h"

namespace audio
{

AudioClipCursor::~AudioClipCursor() = default;

AudioClip::AudioClip(const lang::Ptr<io::InputStream>& stream, int fileType)
    : m_stream(stream), m_reader(new AudioReader(stream, fileType, PcmFormat{2, 16, 44100}))
{
}

AudioClip::~AudioClip()
{
    m_reader = nullptr;
    m_stream = nullptr;
}

int AudioClip::read(void* buffer, int count, AudioClipCursor& cursor)
{
    if (!m_reader)
        return 0;
    // If the reader throws, the next line is not reached and the cursor keeps its place.
    const int n = m_reader->read(buffer, cursor.position, count);
    cursor.position += n;
    return n;
}

int AudioClip::getFormatTag() const
{
    return m_reader ? m_reader->formatTag : 0;
}
int AudioClip::getChannels() const
{
    return m_reader ? m_reader->channels : 0;
}
int AudioClip::getSampleRate() const
{
    return m_reader ? m_reader->sampleRate : 0;
}
int AudioClip::getByteRate() const
{
    return m_reader ? m_reader->byteRate : 0;
}
int AudioClip::getBlockAlign() const
{
    return m_reader ? m_reader->blockAlign : 0;
}
int AudioClip::getBitsPerSample() const
{
    return m_reader ? m_reader->bitsPerSample : 0;
}
int AudioClip::getDataSize() const
{
    return m_reader ? m_reader->dataSize : 0;
}
bool AudioClip::isEmpty() const
{
    return !m_reader;
}

} // namespace audio
