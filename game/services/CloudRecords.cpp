/*
 * Turns each progress record into a value text and merges incoming texts back into it. The helpers
 * at the top convert between bytes, words, decimal numbers, comma pieces and Base64, and the
 * record classes build on them. An Apply decodes the text, compares it with what the record holds,
 * stores the merged state, marks the record dirty only on a real change and returns the
 * difference. Decoding goes into local buffers first, so a text or piece that fails to decode
 * leaves the stored state as it was. The Make functions fix the size and starting content of the
 * number records.
 */
#include "game/services/CloudRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace cloud
{
namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int8_t DigitOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return int8_t(c - 'A');
    if (c >= 'a' && c <= 'z')
        return int8_t(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return int8_t(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Keeps the first reason only: once the text is filled, later calls leave it alone, so a caller
// that passes one string through several Apply calls sees the earliest failure. A null pointer
// means the caller does not want the reason.
void SetError(std::string* error, std::string text)
{
    if (error != nullptr && error->empty())
        *error = std::move(text);
}

std::string JoinNumbers(const std::vector<std::string>& pieces)
{
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            out += ',';
        out += pieces[i];
    }
    return out;
}
} // namespace

const char* KindName(RecordValueKind kind)
{
    // The default covers NumberList as well as numbers outside the enum, so a kind read from
    // elsewhere still gets a name.
    switch (kind)
    {
    case RecordValueKind::BitArray: return "BitArray";
    case RecordValueKind::LevelBitSets: return "LevelBitSets";
    default: return "NumberList";
    }
}

std::string EpisodeKey(int32_t episode)
{
    return "episode" + std::to_string(episode);
}

std::string SandboxKey(const std::string& identifier)
{
    return "sandbox_" + identifier;
}

namespace
{
// Appends the Base64 text of the bytes, written in place into room made once.
void AppendBase64(std::string& out, const uint8_t* bytes, size_t count)
{
    const size_t start = out.size();
    // Every started group of three bytes takes four characters, so 4 bytes need (4 + 2) / 3 * 4 =
    // 8. The write pointer is taken after this resize because growing the string can move its
    // storage.
    out.resize(start + (count + 2) / 3 * 4);
    char* o = out.data() + start;
    size_t i = 0;
    // Written as i + 2 < count rather than i < count - 2, since count is unsigned and the
    // subtraction would wrap for fewer than three bytes.
    for (; i + 2 < count; i += 3)
    {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
        o += 4;
    }
    // One or two bytes are left here. A single byte 0x41 gives v = 0x410000, whose top two groups
    // of six bits are both 16, so the output is "QQ==".
    if (i < count)
    {
        const bool two = i + 1 < count;
        const uint32_t v = uint32_t(bytes[i]) << 16 | (two ? uint32_t(bytes[i + 1]) << 8 : 0u);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = two ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
    }
}
} // namespace

std::string ToBase64(const std::vector<uint8_t>& bytes)
{
    std::string out;
    AppendBase64(out, bytes.data(), bytes.size());
    return out;
}

// The output is cleared first and filled group by group, so after a false result it may hold the
// groups decoded before the bad one and must not be used. Empty text succeeds with no bytes.
bool FromBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j)
        {
            const char c = text[i + j];
            int8_t d = DigitOf(c);
            // '=' is accepted only in the last group, as its fourth character, or as its third
            // when the fourth is '=' too. Anywhere else it falls through to the digit check, where
            // DigitOf has given -1, and the text is rejected.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '='))
            {
                d = 0;
                ++pad;
            }
            else if (d < 0 || pad > 0)
                return false;
            v = v << 6 | uint32_t(d);
        }
        // Four digits make 24 bits, and each '=' drops one byte from the low end: "QQ==" has pad 2
        // and yields just 0x41. Bits left over below the last kept byte are not checked.
        bytes.push_back(uint8_t(v >> 16));
        if (pad < 2)
            bytes.push_back(uint8_t(v >> 8));
        if (pad < 1)
            bytes.push_back(uint8_t(v));
    }
    return true;
}

std::vector<uint8_t> IntsToBytes(const std::vector<int32_t>& words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (int32_t word : words)
    {
        // Going through unsigned keeps the shifts free of sign bits. Lowest byte first: 258
        // becomes 2, 1, 0, 0, the order EpisodeFlagsRecord::Apply reads back.
        const uint32_t w = uint32_t(word);
        bytes.push_back(uint8_t(w));
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w >> 16));
        bytes.push_back(uint8_t(w >> 24));
    }
    return bytes;
}

std::vector<std::string> SplitPieces(std::string_view text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        // The piece after the last comma is always added, even when empty, so the count is the
        // number of commas plus one: "5," gives "5" and "".
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
        {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

bool ParseInt32(std::string_view text, int32_t& value)
{
    // Eleven characters are enough for "-2147483648". The limit also keeps the 64-bit sum below
    // from overflowing before the range check. On every false return the output value is left
    // untouched.
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

std::string DiffNumberLists(std::string_view a, std::string_view b, std::string* error)
{
    // Checked before splitting, because an empty text would otherwise count as one piece and could
    // pass the size comparison against a one-value list.
    if (a.empty() || b.empty())
    {
        SetError(error, "a number list to compare is empty");
        return {};
    }
    const std::vector<std::string> before = SplitPieces(a);
    const std::vector<std::string> after = SplitPieces(b);
    if (before.size() != after.size())
    {
        SetError(error, "number lists of " + std::to_string(before.size()) + " and " + std::to_string(after.size()) +
                            " pieces");
        return {};
    }
    std::string out;
    for (size_t i = 0; i < before.size(); ++i)
    {
        int32_t x = 0, y = 0;
        if (!ParseInt32(before[i], x) || !ParseInt32(after[i], y))
            continue;
        if (i > 0)
            out += ',';
        // Subtracted in 64 bits because two int32 values can lie further apart than int32 reaches:
        // from -1 to 2147483647 is 2147483648.
        out += std::to_string(int64_t(y) - int64_t(x));
    }
    return out;
}

// Number lists.

std::string NumberListRecord::Value() const
{
    std::vector<std::string> pieces;
    for (int32_t v : m_values)
        pieces.push_back(std::to_string(v));
    return JoinNumbers(pieces);
}

std::string NumberListRecord::Apply(std::string_view text, std::string* error)
{
    if (text.empty())
        return {};
    // Taken before the loop overwrites the values, since the difference is measured from this old
    // text. Values 1,0,-1 with the incoming text "2,0,-1" answer "1,0,0".
    const std::string old = Value();
    const std::vector<std::string> pieces = SplitPieces(text);
    bool damaged = false;
    // Stops at the shorter side: surplus pieces are ignored and positions without a piece keep
    // their value. With another piece count the shared positions are still merged, but the
    // returned difference is empty.
    for (size_t i = 0; i < pieces.size() && i < m_values.size(); ++i)
    {
        int32_t value = 0;
        if (!ParseInt32(pieces[i], value))
        {
            damaged = true;
            continue;
        }
        if (value != m_values[i])
        {
            m_values[i] = value;
            m_dirty = true;
        }
    }
    if (damaged)
        SetError(error, m_key + ": skipped pieces that are not numbers");
    return DiffNumberLists(old, text);
}

std::unique_ptr<NumberListRecord> MakeInventoryRecord(int32_t amountA, int32_t amountB, std::vector<int32_t> counts)
{
    // Pads with zeros or cuts to exactly six, so the record always has eight values. Counts {4, 1}
    // give the two amounts followed by 4,1,0,0,0,0. The steady length matters because
    // DiffNumberLists refuses lists of different sizes.
    counts.resize(6, 0);
    std::vector<int32_t> values{amountA, amountB};
    values.insert(values.end(), counts.begin(), counts.end());
    return std::make_unique<NumberListRecord>(kInventoryKey, std::move(values));
}

std::unique_ptr<NumberListRecord> MakePlayerLevelRecord(int32_t a, int32_t b, int32_t c)
{
    return std::make_unique<NumberListRecord>(kPlayerLevelKey, std::vector<int32_t>{a, b, c});
}

// Indexed numbers.

std::string IndexedNumbersRecord::Value() const
{
    std::vector<std::string> pieces;
    // Walks the fixed index range, not the map, so the text always has m_count pieces and an entry
    // stored outside that range is not written.
    for (int32_t i = 0; i < m_count; ++i)
    {
        const auto entry = m_entries.find(i);
        pieces.push_back(entry != m_entries.end() ? std::to_string(entry->second) : std::string(kPlaceholder));
    }
    return JoinNumbers(pieces);
}

int32_t IndexedNumbersRecord::Get(int32_t index) const
{
    const auto entry = m_entries.find(index);
    return entry != m_entries.end() ? entry->second : 0;
}

std::string IndexedNumbersRecord::Apply(std::string_view text, std::string* error)
{
    if (text.empty())
        return {};
    const std::string old = Value();
    const std::vector<std::string> pieces = SplitPieces(text);
    bool damaged = false;
    for (size_t i = 0; i < pieces.size() && int64_t(i) < m_count; ++i)
    {
        int32_t value = 0;
        if (!ParseInt32(pieces[i], value))
        {
            // A placeholder is a normal piece meaning no entry, so it is skipped without being
            // reported and never removes an entry held here.
            damaged = damaged || pieces[i] != kPlaceholder;
            continue;
        }
        const auto entry = m_entries.find(int32_t(i));
        // An index without an entry takes whatever number arrives, even 0 or a negative one in a
        // record that keeps the maximum; the comparison applies only between two existing numbers.
        if (entry == m_entries.end())
        {
            m_entries.emplace(int32_t(i), value);
            // With m_keepMaximum, a held 4 stays when 2 arrives and becomes 6 when 6 arrives.
            // Without it, any different number replaces the held one.
            m_dirty = true;
        }
        else if (m_keepMaximum ? value > entry->second : value != entry->second)
        {
            entry->second = value;
            m_dirty = true;
        }
    }
    if (damaged)
        SetError(error, m_key + ": skipped pieces that are not numbers");
    return DiffNumberLists(old, text);
}

// Every counter starts with an entry of 0, so the first value text is "0,0,0,0,0" without
// placeholders. Set does not mark the record dirty, so a new record starts out unchanged.
std::unique_ptr<IndexedNumbersRecord> MakeCounterRecord()
{
    auto record = std::make_unique<IndexedNumbersRecord>(kCounterKey, kCounterCount, false);
    for (int32_t i = 0; i < kCounterCount; ++i)
        record->Set(i, 0);
    return record;
}

std::unique_ptr<IndexedNumbersRecord> MakeFlagSetRecord()
{
    // Starts without entries, so its first value text is seven placeholders and the first number
    // to arrive for an index is taken as it is.
    return std::make_unique<IndexedNumbersRecord>(kFlagSetKey, kFlagCount, true);
}

// Episode flags.

void EpisodeFlagsRecord::SetFlags(int32_t index, int32_t flags)
{
    if (index < 0 || size_t(index) >= m_words.size())
        return;
    // Flags are only added here: word 1 with flags 4 becomes 5, and repeating the call changes
    // nothing and leaves the dirty mark alone. Apply, in contrast, can clear bits.
    const int32_t word = m_words[size_t(index)] | flags;
    if (word != m_words[size_t(index)])
    {
        m_words[size_t(index)] = word;
        m_dirty = true;
    }
}

int32_t EpisodeFlagsRecord::Flags(int32_t index) const
{
    return index >= 0 && size_t(index) < m_words.size() ? m_words[size_t(index)] : 0;
}

// The incoming words replace the held ones, bits cleared included, and the answer is the XOR of
// old and new words in the same Base64 form as Value.
std::string EpisodeFlagsRecord::Apply(std::string_view text, std::string* error)
{
    if (text.empty())
        return {};
    std::vector<uint8_t> bytes;
    if (!FromBase64(text, bytes) || bytes.size() % 4 != 0)
    {
        SetError(error, Key() + ": the value is not Base64 of whole words");
        return {};
    }
    std::vector<int32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                           uint32_t(bytes[4 * i + 3]) << 24);
    // Words can't be compared by position when the lengths differ, so the incoming list is taken
    // whole, its length becomes the record's, and the full text is returned in place of a
    // difference.
    if (words.size() != m_words.size())
    {
        m_words = std::move(words);
        m_dirty = true;
        return std::string(text);
    }
    std::vector<int32_t> diff(words.size(), 0);
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] != m_words[i])
        {
            // Must come before the overwrite on the next line, or the XOR would be zero. Held 5
            // and incoming 4 give 1, the one bit that changed.
            diff[i] = m_words[i] ^ words[i];
            m_words[i] = words[i];
            m_dirty = true;
        }
    return ToBase64(IntsToBytes(diff));
}

// Sandbox items.

SandboxItemsRecord::SandboxItemsRecord(std::string identifier, std::string levelName, int32_t itemCount)
    : m_identifier(std::move(identifier)), m_levelName(std::move(levelName)), m_itemCount(itemCount < 0 ? 0 : itemCount),
      m_bytes(size_t(m_itemCount) / 8 + 1, 0), m_hasBytes(true)
{
}

bool SandboxItemsRecord::Bit(int32_t index) const
{
    // Item 10 is bit 2 of byte 1. The division and remainder are evaluated only after the check
    // for a negative index.
    return index >= 0 && size_t(index / 8) < m_bytes.size() && (m_bytes[size_t(index / 8)] >> (index % 8) & 1) != 0;
}

void SandboxItemsRecord::SetBit(int32_t index)
{
    if (index < 0 || size_t(index / 8) >= m_bytes.size())
        return;
    const uint8_t before = m_bytes[size_t(index / 8)];
    m_bytes[size_t(index / 8)] = uint8_t(before | 1u << (index % 8));
    m_dirty = m_dirty || before != m_bytes[size_t(index / 8)];
}

std::string SandboxItemsRecord::Apply(std::string_view text, std::string* error)
{
    if (text.empty())
        return {};
    std::vector<uint8_t> bytes;
    if (!FromBase64(text, bytes))
    {
        SetError(error, Key() + ": the value is not Base64");
        return {};
    }
    if (!m_hasBytes)
    {
        m_bytes = std::move(bytes);
        m_hasBytes = true;
        m_dirty = true;
        return std::string(text);
    }
    // Sized by the incoming text; only bytes present on both sides are merged, so the record's own
    // length stays fixed and extra incoming bytes leave zeros in the difference.
    std::vector<uint8_t> diff(bytes.size(), 0);
    for (size_t i = 0; i < m_bytes.size() && i < bytes.size(); ++i)
        if (m_bytes[i] != bytes[i])
        {
            diff[i] = uint8_t(m_bytes[i] ^ bytes[i]);
            // Held 5 and incoming 6 merge to 7, while the difference is 3, the bits on which the
            // two sides disagree. The record turns dirty only if the OR added a bit.
            const uint8_t merged = uint8_t(m_bytes[i] | bytes[i]);
            m_dirty = m_dirty || merged != m_bytes[i];
            m_bytes[i] = merged;
        }
    return ToBase64(diff);
}

// Collectibles.

void CollectiblesRecord::Set(int32_t k, int32_t level, bool value)
{
    if (level < 0 || k < 0)
        return;
    Bits& bits = m_sets[k];
    const size_t at = size_t(level);
    // Growing fills with clear bits. Setting level 9 in an empty list makes the count 10 and the
    // storage two bytes, then sets bit 1 of the second byte. Growing for a false value ends here
    // without marking the record dirty.
    if (at >= bits.count)
    {
        bits.count = at + 1;
        bits.bytes.resize((bits.count + 7) / 8, 0);
        if (!value)
            return;
        m_dirty = true;
    }
    uint8_t& byte = bits.bytes[at / 8];
    const uint8_t mask = uint8_t(1u << (at % 8));
    if (((byte & mask) != 0) != value)
    {
        byte = uint8_t(value ? byte | mask : byte & ~mask);
        m_dirty = true;
    }
}

bool CollectiblesRecord::Get(int32_t k, int32_t level) const
{
    const auto found = m_sets.find(k);
    if (found == m_sets.end() || level < 0 || size_t(level) >= found->second.count)
        return false;
    return (found->second.bytes[size_t(level) / 8] >> (level % 8) & 1) != 0;
}

std::string CollectiblesRecord::Value() const
{
    // Piece i holds the set of collectible index i (an index without a set gives an empty piece, so
    // every piece keeps its place).
    std::string out;
    if (m_sets.empty())
        return out;
    // Room for every piece and separator at once.
    size_t length = size_t(std::max<int32_t>(0, m_sets.rbegin()->first));
    for (const auto& [k, bits] : m_sets)
        length += (bits.bytes.size() + 2) / 3 * 4;
    out.reserve(length);
    int32_t next = 0;
    for (const auto& [k, bits] : m_sets)
    {
        // Writes the separators for indices without a set. With sets at 0 and 2 the text is the
        // first set, two commas, then the second set; with a set at 2 alone it starts with two
        // commas.
        for (; next < k; ++next)
            out += next > 0 ? "," : "";
        if (k > 0)
            out += ',';
        AppendBase64(out, bits.bytes.data(), bits.bytes.size());
        next = k + 1;
    }
    return out;
}

std::string CollectiblesRecord::Apply(std::string_view text, std::string* error)
{
    if (text.empty())
        return {};
    const std::vector<std::string> pieces = SplitPieces(text);
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // The separator goes in before decoding, so a damaged piece leaves an empty place in the
        // difference and the pieces after it keep their index.
        if (i > 0)
            out += ',';
        std::vector<uint8_t> bytes;
        if (!FromBase64(pieces[i], bytes))
        {
            SetError(error, std::string(kCollectiblesKey) + ": piece " + std::to_string(i) + " is not Base64");
            continue;
        }
        // A clear bit past a list's end is not stored: it would only lengthen the list with zeros.
        std::vector<uint8_t> diff(bytes.size(), 0);
        // Bits are overwritten, not ORed, so a clear bit within the list's length clears a held
        // one. An empty piece decodes to no bytes and leaves its set alone.
        for (size_t j = 0; j < bytes.size() * 8; ++j)
        {
            const bool bit = (bytes[j / 8] >> (j % 8) & 1) != 0;
            const bool old = Get(int32_t(i), int32_t(j));
            // Looked up again for each bit because Set may have created the list, or lengthened
            // it, on an earlier pass.
            const auto set = m_sets.find(int32_t(i));
            if (!bit && (set == m_sets.end() || j >= set->second.count))
                continue;
            if (bit != old)
                diff[j / 8] = uint8_t(diff[j / 8] | 1u << (j % 8));
            Set(int32_t(i), int32_t(j), bit);
        }
        out += ToBase64(diff);
    }
    return out;
}
} // namespace cloud
