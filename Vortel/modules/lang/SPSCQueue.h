#pragma once
// Bounded hand-off queue between exactly one producing and one consuming thread.
//
// Every slot has a state byte: 0 empty, 1 full, 2 full with the producer waiting for it to empty,
// 3 empty with the consumer waiting for it to fill. The side that must wait marks the slot and sleeps on
// its signal; the other side sees the mark and sets the signal. The slots are allocated once, and the
// two indexes sit on separate 128-byte lines so the sides never share one. stop() releases both sides;
// neither looks at it unless it has to wait.
#include "Vortel/modules/lang/Signal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace lang
{

template <class T> class SPSCQueue
{
public:
    explicit SPSCQueue(size_t capacity)
        : m_capacity(capacity > 0 ? capacity : 1), m_nodes(new Node[m_capacity]), m_dataSignal(false),
          m_roomSignal(false)
    {
    }

    ~SPSCQueue()
    {
        for (size_t i = 0; i < m_capacity; ++i)
        {
            const uint8_t state = m_nodes[i].state.load(std::memory_order_acquire);
            if (state == Full || state == FullProducerWaits)
                m_nodes[i].element()->~T();
        }
    }

    SPSCQueue(const SPSCQueue&) = delete;
    SPSCQueue& operator=(const SPSCQueue&) = delete;

    // Hands a copy of the element to the consumer, waiting for room while the queue is full. False only
    // when the queue was stopped during that wait (nothing is stored then).
    bool push(const T& element) { return pushImpl(element); }
    bool push(T&& element) { return pushImpl(std::move(element)); }

    // Moves the next element into out, waiting while the queue is empty. False when the queue was stopped
    // during that wait, or when the slot still shows a consumer that gave up waiting after a stop.
    bool pop(T& out)
    {
        Node& node = m_nodes[m_read.index];
        uint8_t state = node.state.load(std::memory_order_acquire);
        if (state == Empty)
        {
            uint8_t expected = Empty;
            if (node.state.compare_exchange_strong(expected, EmptyConsumerWaits, std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
            {
                // The producer fills the slot and sets the data signal. A signal left set by a stop (or a
                // push into a slot given up earlier) can wake us with the slot still empty: wait again.
                for (;;)
                {
                    m_dataSignal.wait();
                    if (m_stopped.load(std::memory_order_acquire))
                        return false;
                    m_dataSignal.reset();
                    state = node.state.load(std::memory_order_acquire);
                    if (state != EmptyConsumerWaits)
                        break;
                }
            }
            else
                state = expected;
        }
        if (state == Full || state == FullProducerWaits)
        {
            T* element = node.element();
            out = std::move(*element);
            element->~T();
            advance(m_read.index);
            uint8_t expected = Full;
            if (!node.state.compare_exchange_strong(expected, Empty, std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
            {
                // The producer waits for this slot.
                node.state.store(Empty, std::memory_order_release);
                m_roomSignal.set();
            }
            return true;
        }
        return false;
    }

    // Sets the stop flag and wakes both sides.
    void stop()
    {
        m_stopped.store(true, std::memory_order_release);
        m_dataSignal.set();
        m_roomSignal.set();
    }

    bool isStopped() const noexcept { return m_stopped.load(std::memory_order_acquire); }
    size_t capacity() const noexcept { return m_capacity; }

private:
    enum : uint8_t
    {
        Empty = 0,
        Full = 1,
        FullProducerWaits = 2,
        EmptyConsumerWaits = 3
    };

    struct Node
    {
        alignas(T) unsigned char storage[sizeof(T)];
        std::atomic<uint8_t> state{Empty};

        T* element() noexcept { return std::launder(reinterpret_cast<T*>(storage)); }
    };

    struct alignas(128) Index
    {
        size_t index = 0;
    };

    void advance(size_t& index) noexcept
    {
        if (++index == m_capacity)
            index = 0;
    }

    template <class U> bool pushImpl(U&& element)
    {
        Node& node = m_nodes[m_write.index];
        uint8_t state = node.state.load(std::memory_order_acquire);
        if (state == Full)
        {
            uint8_t expected = Full;
            if (node.state.compare_exchange_strong(expected, FullProducerWaits, std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
            {
                for (;;)
                {
                    m_roomSignal.wait();
                    if (m_stopped.load(std::memory_order_acquire))
                        return false;
                    m_roomSignal.reset();
                    state = node.state.load(std::memory_order_acquire);
                    if (state != FullProducerWaits)
                        break;
                }
            }
            else
                state = expected;
        }
        if (state == Empty || state == EmptyConsumerWaits)
        {
            ::new (static_cast<void*>(node.storage)) T(std::forward<U>(element));
            advance(m_write.index);
            uint8_t expected = Empty;
            if (!node.state.compare_exchange_strong(expected, Full, std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
            {
                // The consumer waits for this slot.
                node.state.store(Full, std::memory_order_release);
                m_dataSignal.set();
            }
            return true;
        }
        return false;
    }

    Index m_read;  // consumer side
    Index m_write; // producer side
    alignas(128) const size_t m_capacity;
    std::unique_ptr<Node[]> m_nodes;
    Signal m_dataSignal;
    Signal m_roomSignal;
    std::atomic<bool> m_stopped{false};
};

} // namespace lang
