#pragma once
// A byte stream in one of three modes: a ring between one writing and one reading thread (each side
// spins, then sleeps on its semaphore), a read-only view of memory it does not own, or a growable
// buffer used by one thread.
#include "engine/core/threads/Semaphore.h"

#include <cstdint>
#include <cstring>

class StreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    // Called with true before the side sleeps, then with false and the side's total sleep time.
    typedef void (*SleepCallback)(bool sleeping, double totalSleepSeconds);
    // Called on each spin while the reader waits; true starts the spinning over.
    typedef bool (*SpinCallback)();

    StreamBuffer();
    StreamBuffer(Mode mode, int32_t size);
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    void Create(Mode mode, int32_t size);
    void CreateReadOnly(const void* data, int32_t size);
    // Only while neither side is using the buffer.
    void ResetPositions();
    void Destroy();

    Mode GetMode() const { return m_Mode; }
    uint8_t* GetBuffer() const { return m_Buffer; }
    int32_t GetBufferSize() const { return m_BufferSize; }
    // Bytes written in the growable mode, the buffer size otherwise.
    int32_t GetDataSize() const { return m_Mode == kModeGrowable ? m_Writer.position : m_BufferSize; }
    int32_t GetMaxChunkSize() const { return m_BufferSize >> 1; }

    // Writer side.
    void* ReserveWrite(int32_t size)
    {
        int32_t start = m_Writer.position;
        int32_t end = start + size;
        if (end > m_Writer.limit && !MakeRoomForWrite(start, end))
            return nullptr;
        m_Writer.position = end;
        return m_Buffer + start;
    }
    template <typename T> void WriteValue(const T& value)
    {
        if (void* p = ReserveWrite((int32_t)sizeof(T)))
            std::memcpy(p, &value, sizeof(T));
    }
    void WriteChunked(const void* data, int32_t size, int32_t alignment, int32_t chunkSize);
    void PublishWrite();
    int32_t GetWritePosition() const { return m_Writer.position; }

    // Reader side.
    const void* ReserveRead(int32_t size)
    {
        int32_t start = m_Reader.position;
        int32_t end = start + size;
        if (end > m_Reader.limit && !MakeRoomForRead(start, end))
            return nullptr;
        m_Reader.position = end;
        return m_Buffer + start;
    }
    template <typename T> T ReadValue()
    {
        T value{};
        if (const void* p = ReserveRead((int32_t)sizeof(T)))
            std::memcpy(&value, p, sizeof(T));
        return value;
    }
    void ReadChunked(void* destination, int32_t size, int32_t alignment, int32_t chunkSize);
    void PublishRead();
    int32_t GetReadPosition() const { return m_Reader.position; }

    void SetSpinCount(int32_t count) { m_SpinCount = count; }
    void SetReaderSleepCallback(SleepCallback callback) { m_Reader.sleepCallback = callback; }
    void SetWriterSleepCallback(SleepCallback callback) { m_Writer.sleepCallback = callback; }
    void SetReaderSpinCallback(SpinCallback callback) { m_ReaderSpinCallback = callback; }
    double GetReaderSleepTime() const { return m_Reader.sleepTime; }
    double GetWriterSleepTime() const { return m_Writer.sleepTime; }
    void SetReaderSleepTime(double seconds) { m_Reader.sleepTime = seconds; }
    void SetWriterSleepTime(double seconds) { m_Writer.sleepTime = seconds; }

private:
    // One side's private state. The bases count the bytes before the current lap of the ring;
    // they and the published positions wrap modulo 2^32, only their differences matter.
    struct Side
    {
        int32_t position = 0;
        int32_t limit = 0;
        uint32_t base = 0;
        double sleepTime = 0.0;
        SleepCallback sleepCallback = nullptr;
    };

    bool MakeRoomForWrite(int32_t& start, int32_t& end);
    bool MakeRoomForRead(int32_t& start, int32_t& end);
    int32_t ComputeWriteLimit() const;
    int32_t ComputeReadLimit() const;
    // Sleeps until the other side publishes, unless it has already made room up to `end`.
    void SleepOn(bool writer, int32_t end);
    void WakeReader();
    void WakeWriter();
    Semaphore& WriterSemaphore() { return *reinterpret_cast<Semaphore*>(m_WriterSemaphore); }
    Semaphore& ReaderSemaphore() { return *reinterpret_cast<Semaphore*>(m_ReaderSemaphore); }

    Mode m_Mode = kModeReadOnly;
    uint8_t* m_Buffer = nullptr;
    int32_t m_BufferSize = 0;
    int32_t m_GrowStep = 0x2000;
    int32_t m_SpinCount = 10000;
    bool m_HasSemaphores = false;
    SpinCallback m_ReaderSpinCallback = nullptr;
    alignas(Semaphore) unsigned char m_WriterSemaphore[sizeof(Semaphore)];
    alignas(Semaphore) unsigned char m_ReaderSemaphore[sizeof(Semaphore)];
    int32_t m_WriterWaiting = 0;
    int32_t m_ReaderWaiting = 0;

    alignas(64) uint32_t m_PublishedRead = 0;
    alignas(64) uint32_t m_PublishedWrite = 0;
    alignas(64) Side m_Reader;
    alignas(64) Side m_Writer;
};
