#include "Vortel/modules/lang/Object.h"

namespace lang
{

// The count block outlives the object until the weak count (the object's own) is dropped in release().
Object::~Object() = default;

void Object::addRef() noexcept
{
    CountBlock* block = m_counts.load(std::memory_order_acquire);
    if (block)
    {
        block->strong.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    CountBlock* fresh = new CountBlock{{1}, {1}};
    CountBlock* expected = nullptr;
    if (m_counts.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
        return;
    // Another thread installed a block first: use that one.
    delete fresh;
    expected->strong.fetch_add(1, std::memory_order_relaxed);
}

void Object::addRefExisting() noexcept
{
    m_counts.load(std::memory_order_acquire)->strong.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() noexcept
{
    CountBlock* block = m_counts.load(std::memory_order_acquire);
    if (block->strong.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    delete this;
    if (block->weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

uint32_t Object::getStrongCount() const noexcept
{
    CountBlock* block = m_counts.load(std::memory_order_acquire);
    return block ? block->strong.load(std::memory_order_relaxed) : 0;
}

} // namespace lang
