#pragma once
// Interned names: a short handle into one process-wide table of texts.
//
// Handle 0 means "no name" and reads "<na>". Handles are never released. The identifier keeps the text
// pointer, so printing one needs no table access.
#include <cstdint>
#include <string_view>

namespace lang
{

class Identifier
{
public:
    // Number of text slots of the table (slot 0 is "<na>").
    static constexpr uint32_t kTableSize = 32768;

    Identifier() noexcept;
    // Interns the text; the empty text gives handle 0 without touching the table.
    explicit Identifier(std::string_view text);
    explicit Identifier(const char* text) : Identifier(std::string_view(text ? text : "")) {}

    // The identifier of an existing handle (texts of unknown handles read "<identifier handle out of
    // range>").
    static Identifier fromHandle(uint32_t handle) noexcept;
    // The text of a handle: the slot's text when the handle is in use, else "<identifier handle out of
    // range>".
    static const char* textOf(uint32_t handle) noexcept;
    // Number of slots in use, slot 0 included.
    static uint32_t usedSlots() noexcept;

    uint32_t getHandle() const noexcept { return m_handle; }
    const char* getText() const noexcept { return m_text; }
    bool isEmpty() const noexcept { return m_handle == 0; }

    bool operator==(const Identifier& other) const noexcept { return m_handle == other.m_handle; }
    bool operator!=(const Identifier& other) const noexcept { return m_handle != other.m_handle; }
    bool operator<(const Identifier& other) const noexcept { return m_handle < other.m_handle; }

private:
    uint32_t m_handle;
    const char* m_text;
};

// MurmurHash3, 32-bit variant, over a byte range with the given initial value.
uint32_t murmurHash3(const void* data, size_t length, uint32_t initial) noexcept;

} // namespace lang
