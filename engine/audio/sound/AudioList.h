#pragma once
// Intrusive circular lists with a head node: each element embeds its node, appending inserts before the
// head, an unlinked node has null links and unlinking it again does nothing. Walks take the next node
// before visiting the current one, so a visited element may unlink or delete itself.
#include <atomic>
#include <cstdint>

template <class T> struct AudioListNode
{
    AudioListNode* prev = nullptr;
    AudioListNode* next = nullptr;
    T* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template <class T> struct AudioList
{
    AudioListNode<T> head;
    AudioList() { head.prev = head.next = &head; }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;
    ~AudioList() { UnlinkAll(); }

    bool empty() const { return head.next == &head; }
    void push_back(AudioListNode<T>& node)
    {
        node.Unlink();
        node.prev = head.prev;
        node.next = &head;
        head.prev->next = &node;
        head.prev = &node;
    }
    T* front() const { return empty() ? nullptr : head.next->owner; }
    // Empties the list without touching the elements beyond their links.
    void UnlinkAll()
    {
        while (!empty())
            head.next->Unlink();
    }
    int size() const
    {
        int n = 0;
        for (const AudioListNode<T>* i = head.next; i != &head; i = i->next)
            ++n;
        return n;
    }
    template <class F> void ForEach(F&& visit)
    {
        for (AudioListNode<T>* i = head.next; i != &head;)
        {
            AudioListNode<T>* next = i->next;
            visit(i->owner);
            i = next;
        }
    }
};

// The shared record behind the audio handles: an atomic count (the target holds the first reference) and
// the target, which the target clears when it goes away, so every handle then reads empty.
template <class T> struct AudioWeakData
{
    std::atomic<int32_t> refCount{1};
    T* target = nullptr;

    explicit AudioWeakData(T* t) : target(t) {}
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record when the last reference goes.
    void Release()
    {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t Count() const { return refCount.load(std::memory_order_acquire); }
};

// The type-tagged user data the engine hangs on kit objects: a reader accepts it only when its tag is
// the one of the type it expects and its object is set.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* typeText = nullptr;
};
// The tags (CRC-32 of the tag texts), computed once.
uint32_t GetSoundChannelUserDataTag();
uint32_t GetSoundInstanceUserDataTag();
const char* GetSoundChannelUserDataText();
const char* GetSoundInstanceUserDataText();
