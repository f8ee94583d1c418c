#include "Vortel/modules/util/BaseN.h"

#include "Vortel/modules/lang/Exception.h"

#include <array>

namespace util
{

namespace
{

constexpr char kHexAlphabet[] = "0123456789ABCDEF";
constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

template <size_t L> constexpr std::array<int32_t, 256> makeDecodeTable(const char (&alphabet)[L])
{
    std::array<int32_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (size_t i = 0; i + 1 < L; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int32_t>(i);
    return table;
}

constexpr auto kHexTable = makeDecodeTable(kHexAlphabet);
constexpr auto kBase64UrlTable = makeDecodeTable(kBase64UrlAlphabet);

} // namespace

template <> const char* const BaseN<1, 2>::sm_alphabet = kHexAlphabet;
template <> const unsigned BaseN<1, 2>::sm_encodedBlockSize = 4;
template <> const int32_t* const BaseN<1, 2>::sm_decodeTable = kHexTable.data();
template <> const char* const BaseN<3, 4>::sm_alphabet = kBase64UrlAlphabet;
template <> const unsigned BaseN<3, 4>::sm_encodedBlockSize = 6;
template <> const int32_t* const BaseN<3, 4>::sm_decodeTable = kBase64UrlTable.data();

template <unsigned N, unsigned M> std::string BaseN<N, M>::encode(const void* data, size_t length)
{
    constexpr unsigned s = 8 * N / M;
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out((length + N - 1) / N * M, '\0');
    const char* alphabet = sm_alphabet;
    // Whole blocks straight into the text, each N bytes giving M symbols; the last, partial block below.
    char* cursor = out.data();
    size_t pos = 0;
    for (; length - pos >= N; pos += N)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < N; ++i)
            value = (value << 8) | in[pos + i];
        for (unsigned i = 0; i < M; ++i)
            *cursor++ = alphabet[(value >> (s * (M - 1 - i))) & ((1u << s) - 1)];
    }
    out.resize(size_t(cursor - out.data()));
    while (pos < length)
    {
        const unsigned k = static_cast<unsigned>(length - pos < N ? length - pos : N);
        uint32_t value = 0;
        for (unsigned i = 0; i < k; ++i)
            value = (value << 8) | in[pos + i];
        pos += k;
        const unsigned bits = 8 * k;
        const unsigned symbols = (bits + s - 1) / s;
        value <<= symbols * s - bits;
        for (unsigned i = 0; i < symbols; ++i)
            out.push_back(alphabet[(value >> (s * (symbols - 1 - i))) & ((1u << s) - 1)]);
        for (unsigned i = symbols; i < M; ++i)
            out.push_back('=');
    }
    return out;
}

template <unsigned N, unsigned M>
unsigned BaseN<N, M>::decodeBlock(const char*& cursor, const char* end, uint32_t& value)
{
    constexpr unsigned s = 8 * N / M;
    unsigned bits = 0;
    unsigned symbols = 0;
    value = 0;
    while (cursor != end && symbols < M)
    {
        const unsigned char c = static_cast<unsigned char>(*cursor++);
        if (c == ' ' || c == '\r' || c == '\n')
            continue;
        if (c == '=')
            break;
        const int32_t index = sm_decodeTable[c];
        if (index < 0)
            throw lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", c));
        value = (value << s) | static_cast<uint32_t>(index);
        bits += s;
        ++symbols;
    }
    return bits;
}

template <unsigned N, unsigned M> std::string BaseN<N, M>::decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / M * N + N);
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    while (cursor != end)
    {
        uint32_t value = 0;
        const unsigned bits = decodeBlock(cursor, end, value);
        const unsigned bytes = bits / 8;
        value >>= bits % 8;
        for (unsigned i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(value >> (8 * (bytes - 1 - i))));
    }
    return out;
}

template class BaseN<1, 2>;
template class BaseN<3, 4>;

} // namespace util
