#pragma once
// A growable stream of bits, written and read from the most significant bit of each byte on. Typed values go
// on the wire big-endian; WriteBits takes the low bits of a partial last byte (right-aligned), which is the
// form the packed view IDs use. A read that runs past the written bits fails, leaves the read position where
// it was and gives zeros, so a hostile length can never make a reader touch bytes it does not have.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace RakNet
{
// The longest text the string coding carries is one less than this, the size of a decoding buffer.
constexpr uint32_t kStringCodingLimit = 4096;

class BitStream
{
public:
    BitStream() = default;
    // A stream holding a copy of the first `lengthInBytes` bytes of `data`, read from its start.
    BitStream(const unsigned char* data, uint32_t lengthInBytes);
    BitStream(const BitStream&) = default;
    BitStream& operator=(const BitStream&) = default;

    // Empties the stream (writes and reads start over).
    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; m_ReadOffset = 0; }

    uint32_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint32_t GetWriteOffset() const { return m_BitsUsed; }
    uint32_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    uint32_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(uint32_t bits) { m_ReadOffset = bits > m_BitsUsed ? m_BitsUsed : bits; }
    uint32_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const unsigned char* GetData() const { return m_Data.data(); }
    unsigned char* GetData() { return m_Data.data(); }

    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool bit);
    bool ReadBit(bool& bit);
    // Moves the read position on; false (position kept) when fewer bits are left.
    bool IgnoreBits(uint32_t bits);
    bool IgnoreBytes(uint32_t bytes) { return bytes <= UINT32_MAX / 8 && IgnoreBits(bytes * 8); }
    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();

    // `bits` bits from `input`: whole bytes as they are, then for a partial last byte its low bits when
    // `rightAligned`, its high bits otherwise.
    void WriteBits(const unsigned char* input, uint32_t bits, bool rightAligned = true);
    // The counterpart of WriteBits: fills (bits + 7) / 8 bytes of `output`; false with them zeroed when
    // fewer bits are left.
    bool ReadBits(unsigned char* output, uint32_t bits, bool alignRight = true);

    // A block of bytes, starting at the current bit position.
    void Write(const char* input, uint32_t bytes) { WriteBits(reinterpret_cast<const unsigned char*>(input), bytes * 8); }
    bool Read(char* output, uint32_t bytes);
    // Every written bit of another stream.
    void Write(const BitStream& other);

    // Typed values: a bool is one bit, every other arithmetic type its bytes in network order. Whole bytes at
    // a byte boundary go straight in and out; anything else through WriteBits and ReadBits.
    template <typename T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_same_v<T, bool>)
            WriteBit(value);
        else
        {
            // The position is read once and stored after the bytes, so a run of writes keeps it in a
            // register (a store through the bytes may alias any member, the position included).
            const uint32_t used = m_BitsUsed;
            if ((used & 7) == 0 && m_BitsAllocated - used >= sizeof(T) * 8) [[likely]]
            {
                const auto bits = Swap(std::bit_cast<UnsignedOfSize<sizeof(T)>>(value));
                std::memcpy(m_Data.data() + (used >> 3), &bits, sizeof(T));
                m_BitsUsed = used + sizeof(T) * 8;
            }
            else
                WriteSlow(value);
        }
    }
    template <typename T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_same_v<T, bool>)
            return ReadBit(value);
        else
        {
            // As in Write: the position is stored after the value, whose store may alias it.
            const uint32_t offset = m_ReadOffset;
            if ((offset & 7) == 0 && m_BitsUsed - offset >= sizeof(T) * 8) [[likely]]
            {
                value = FromNetworkOrder<T>(m_Data.data() + (offset >> 3));
                m_ReadOffset = offset + sizeof(T) * 8;
                return true;
            }
            return ReadSlow(value);
        }
    }

    // A record's typed values in a row (numbers other than bool, and fixed-size arrays of them), each as
    // Write or Read would put or take it. At a byte boundary the whole row is one capacity check (or, when
    // reading, one check that all its bytes are there) and then straight copies; anywhere else, or when the
    // bytes are not all there, the values go one by one through Write and Read (so a short read fails with
    // zeros as they do).
    template <typename... Ts>
    void WriteRow(const Ts&... values)
    {
        constexpr uint32_t bytes = (RowBytes<Ts>() + ... + 0);
        if ((m_BitsUsed & 7) != 0)
        {
            (WriteRowValue(values), ...);
            return;
        }
        if (m_Data.size() < (m_BitsUsed >> 3) + size_t(bytes))
            Reserve(bytes * 8);
        unsigned char* out = m_Data.data() + (m_BitsUsed >> 3);
        (StoreRowValue(out, values), ...);
        m_BitsUsed += bytes * 8;
    }
    template <typename... Ts>
    bool ReadRow(Ts&... values)
    {
        constexpr uint32_t bytes = (RowBytes<Ts>() + ... + 0);
        if ((m_ReadOffset & 7) != 0 || GetNumberOfUnreadBits() < bytes * 8)
        {
            // Every value is read, also after one ran out.
            bool ok = true;
            ((ok = ReadRowValue(values) && ok), ...);
            return ok;
        }
        const unsigned char* in = m_Data.data() + (m_ReadOffset >> 3);
        (LoadRowValue(in, values), ...);
        m_ReadOffset += bytes * 8;
        return true;
    }

    // Typed values one by one, for a run of calls on one stream: a cursor keeps the write (or read)
    // position and the room left in locals and gives the position back to the stream once, when it goes (or
    // when a value takes the stream's general path: off a byte boundary, a bool, or past the room). Each
    // value goes on the wire as Write puts it and is read as Read takes it (a read past the end fails with
    // zeros and keeps the position). While a cursor lives its stream is used through it alone.
    class WriteCursor
    {
    public:
        explicit WriteCursor(BitStream& stream) : m_stream(stream) { Load(); }
        ~WriteCursor() { Store(); }
        WriteCursor(const WriteCursor&) = delete;
        WriteCursor& operator=(const WriteCursor&) = delete;

        template <typename T>
        void Write(T value)
        {
            static_assert(std::is_arithmetic_v<T>);
            if constexpr (!std::is_same_v<T, bool>)
            {
                if (static_cast<size_t>(m_end - m_out) >= sizeof(T))
                {
                    unsigned char bytes[sizeof(T)];
                    ToNetworkOrder(value, bytes);
                    std::memcpy(m_out, bytes, sizeof(T));
                    m_out += sizeof(T);
                    return;
                }
            }
            Store();
            m_stream.Write(value);
            Load();
        }

    private:
        // At a byte boundary the cursor writes into the stream's room itself; off it every value goes
        // through the stream (no room).
        void Load()
        {
            if ((m_stream.m_BitsUsed & 7) == 0)
            {
                m_base = m_stream.m_Data.data();
                m_out = m_base + (m_stream.m_BitsUsed >> 3);
                m_end = m_base + m_stream.m_Data.size();
            }
            else
                m_base = m_out = m_end = nullptr;
        }
        void Store()
        {
            if (m_base != nullptr)
                m_stream.m_BitsUsed = static_cast<uint32_t>(m_out - m_base) * 8;
        }

        BitStream& m_stream;
        unsigned char* m_base = nullptr;
        unsigned char* m_out = nullptr;
        unsigned char* m_end = nullptr;
    };
    class ReadCursor
    {
    public:
        explicit ReadCursor(BitStream& stream) : m_stream(stream) { Load(); }
        ~ReadCursor() { Store(); }
        ReadCursor(const ReadCursor&) = delete;
        ReadCursor& operator=(const ReadCursor&) = delete;

        template <typename T>
        bool Read(T& value)
        {
            static_assert(std::is_arithmetic_v<T>);
            if constexpr (!std::is_same_v<T, bool>)
            {
                if (static_cast<size_t>(m_end - m_in) >= sizeof(T))
                {
                    value = FromNetworkOrder<T>(m_in);
                    m_in += sizeof(T);
                    return true;
                }
            }
            Store();
            const bool ok = m_stream.Read(value);
            Load();
            return ok;
        }

    private:
        // The whole bytes written after a read position at a byte boundary; off it none (every value goes
        // through the stream).
        void Load()
        {
            if ((m_stream.m_ReadOffset & 7) == 0)
            {
                m_base = m_stream.m_Data.data();
                m_in = m_base + (m_stream.m_ReadOffset >> 3);
                m_end = m_base + (m_stream.m_BitsUsed >> 3);
            }
            else
                m_base = m_in = m_end = nullptr;
        }
        void Store()
        {
            if (m_base != nullptr)
                m_stream.m_ReadOffset = static_cast<uint32_t>(m_in - m_base) * 8;
        }

        BitStream& m_stream;
        const unsigned char* m_base = nullptr;
        const unsigned char* m_in = nullptr;
        const unsigned char* m_end = nullptr;
    };

    // Our string coding: a 16-bit length, then the bytes. Texts longer than limit - 1 are cut.
    void EncodeString(const std::string& text, uint32_t limit = kStringCodingLimit);
    // Fails (text emptied, position kept) when the length is not below `limit` or the bytes are not there.
    bool DecodeString(std::string& text, uint32_t limit = kStringCodingLimit);

    static void ReverseToNetworkOrder(unsigned char* bytes, uint32_t count);

    // The bytes of a value in network order, and back.
    template <typename T>
    static void ToNetworkOrder(T value, unsigned char (&bytes)[sizeof(T)])
    {
        using Bits = UnsignedOfSize<sizeof(T)>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof(T));
        bits = Swap(bits);
        std::memcpy(bytes, &bits, sizeof(T));
    }
    template <typename T>
    static T FromNetworkOrder(const unsigned char* bytes)
    {
        using Bits = UnsignedOfSize<sizeof(T)>;
        Bits bits;
        std::memcpy(&bits, bytes, sizeof(T));
        bits = Swap(bits);
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }

private:
    template <size_t N>
    using UnsignedOfSize = std::conditional_t<N == 1, uint8_t, std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;
    // Reverses the bytes on a little-endian host (network order is big-endian).
    template <typename U>
    static U Swap(U bits)
    {
        if constexpr (std::endian::native == std::endian::big || sizeof(U) == 1)
            return bits;
        else if constexpr (sizeof(U) == 2)
            return __builtin_bswap16(bits);
        else if constexpr (sizeof(U) == 4)
            return __builtin_bswap32(bits);
        else
            return __builtin_bswap64(bits);
    }
    void Reserve(uint32_t bits);
    // The typed values' general path: off a byte boundary, or past the room (writing) or the end (reading).
    template <typename T>
    [[gnu::noinline]] void WriteSlow(T value)
    {
        unsigned char bytes[sizeof(T)];
        ToNetworkOrder(value, bytes);
        WriteBits(bytes, sizeof(T) * 8);
    }
    template <typename T>
    [[gnu::noinline]] bool ReadSlow(T& value)
    {
        unsigned char bytes[sizeof(T)];
        const bool ok = ReadBits(bytes, sizeof(T) * 8);
        value = FromNetworkOrder<T>(bytes);
        return ok;
    }

    // The parts of a row: a number, or an array of numbers.
    template <typename T>
    static constexpr uint32_t RowBytes()
    {
        if constexpr (std::is_array_v<T>)
            return static_cast<uint32_t>(std::extent_v<T> * RowBytes<std::remove_extent_t<T>>());
        else
        {
            static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
            return sizeof(T);
        }
    }
    template <typename T>
    void WriteRowValue(const T& value)
    {
        if constexpr (std::is_array_v<T>)
            for (const auto& v : value)
                WriteRowValue(v);
        else
            Write(value);
    }
    template <typename T>
    bool ReadRowValue(T& value)
    {
        if constexpr (std::is_array_v<T>)
        {
            bool ok = true;
            for (auto& v : value)
                ok = ReadRowValue(v) && ok;
            return ok;
        }
        else
            return Read(value);
    }
    template <typename T>
    static void StoreRowValue(unsigned char*& out, const T& value)
    {
        if constexpr (std::is_array_v<T>)
            for (const auto& v : value)
                StoreRowValue(out, v);
        else
        {
            unsigned char bytes[sizeof(T)];
            ToNetworkOrder(value, bytes);
            std::memcpy(out, bytes, sizeof(T));
            out += sizeof(T);
        }
    }
    template <typename T>
    static void LoadRowValue(const unsigned char*& in, T& value)
    {
        if constexpr (std::is_array_v<T>)
            for (auto& v : value)
                LoadRowValue(in, v);
        else
        {
            value = FromNetworkOrder<T>(in);
            in += sizeof(T);
        }
    }

    std::vector<unsigned char> m_Data;
    // m_Data's size in bits, at most UINT32_MAX (no position goes past that), kept with it: the typed writes
    // check their room against it alone.
    uint32_t m_BitsAllocated = 0;
    uint32_t m_BitsUsed = 0;
    uint32_t m_ReadOffset = 0;
};
} // namespace RakNet
