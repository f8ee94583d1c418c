#include "Vortel/modules/lang/Identifier.h"

#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lang
{

namespace
{

const char kNoName[] = "<na>";
const char kOutOfRange[] = "<identifier handle out of range>";

struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept
    {
        return murmurHash3(text.data(), text.size(), 4);
    }
};

struct TextEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

struct Table
{
    // Slots in use; a slot's text is stored before the counter passes it, so a reader that sees a handle
    // below the counter always finds its text.
    std::atomic<uint64_t> used{1};
    const char* slots[Identifier::kTableSize] = {kNoName};
    // Keys are node-based and never erased, so the slot texts point into them.
    std::unordered_map<std::string, uint32_t, TextHash, TextEqual> map;
    std::mutex mutex;

    Table() { map.max_load_factor(1.0f); }
};

Table& table()
{
    static Table* instance = new Table; // lives until exit; identifiers may be printed during shutdown
    return *instance;
}

} // namespace

uint32_t murmurHash3(const void* data, size_t length, uint32_t initial) noexcept
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const size_t blocks = length / 4;
    uint32_t h = initial;
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    for (size_t i = 0; i < blocks; ++i)
    {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (length & 3)
    {
    case 3:
        k ^= uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

Identifier::Identifier() noexcept : m_handle(0), m_text(kNoName) {}

Identifier::Identifier(std::string_view text) : m_handle(0), m_text(kNoName)
{
    if (text.empty())
        return;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.map.find(text);
    if (found != t.map.end() && found->second != 0)
    {
        m_handle = found->second;
        m_text = t.slots[m_handle];
        return;
    }
    const uint64_t slot = t.used.load(std::memory_order_relaxed);
    if (slot >= kTableSize)
    {
        // Every slot is taken: writing on would run past the table. The name cannot be given a handle,
        // and code that relies on distinct names cannot go on.
        const std::string name(text);
        log::print("lang::Identifier", __FILE__, __func__, __LINE__, log::ERROR,
                   "Identifier table full (%u slots), cannot intern '%s'", unsigned(kTableSize),
                   name.c_str());
        std::fprintf(stderr, "Identifier table full (%u slots), cannot intern '%s'\n", unsigned(kTableSize),
                     name.c_str());
        std::fflush(stdout);
        std::abort();
    }
    auto inserted = t.map.emplace(std::string(text), uint32_t(slot)).first;
    t.slots[slot] = inserted->first.c_str();
    t.used.store(slot + 1, std::memory_order_release);
    m_handle = uint32_t(slot);
    m_text = t.slots[slot];
}

Identifier Identifier::fromHandle(uint32_t handle) noexcept
{
    Identifier id;
    id.m_handle = handle;
    id.m_text = textOf(handle);
    return id;
}

const char* Identifier::textOf(uint32_t handle) noexcept
{
    Table& t = table();
    if (handle >= t.used.load(std::memory_order_acquire))
        return kOutOfRange;
    return t.slots[handle];
}

uint32_t Identifier::usedSlots() noexcept
{
    return uint32_t(table().used.load(std::memory_order_acquire));
}

} // namespace lang
