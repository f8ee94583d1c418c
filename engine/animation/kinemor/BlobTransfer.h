#pragma once
// How the relocatable Kinemor records pass through every transfer kind. An offset pointer is a node
// "OffsetPtr" whose child "data" holds the target; a blob array is a "vector" of its elements; a static
// array is a "staticvector" of a fixed number of inline elements. Readers take the memory of pointer targets
// and array elements from the allocator handed to them as the transfer's user data; without one, or when it
// fails, they read what is stored and drop it, so the byte stream stays in step.
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/OffsetPtr.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/StreamedBinaryReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace kinemor
{
// The allocator that the reader carries for blob memory (null when it carries none).
template <class TransferFunction> memory::Allocator* BlobAllocator(TransferFunction& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// The bytes a reader has left, which bounds a stored reservation hint. The safe reader reads by field
// positions; what lies past the object's own start bounds it.
template <class Reader> size_t ReaderBytesLeft(Reader& reader)
{
    if constexpr (Reader::IsSafeBinaryReader())
    {
        const int64_t start = std::max<int64_t>(reader.GetCurrentFieldPosition(), 0);
        const size_t end = reader.GetCachedReader().GetMaximumPosition();
        return static_cast<size_t>(start) < end ? end - static_cast<size_t>(start) : 0;
    }
    else
        return reader.GetCachedReader().GetRemaining();
}

// The arena as a reader sees it: stored records take more room in memory than in the file, but within a
// bound of the bytes the reader has left. Data whose records would pass it (nested counts that consume no
// stored bytes multiply without limit) fails the read: the reader yields zeros from then on, so every later
// count is 0, and no more memory is given.
class ReadBudgetAllocator final : public memory::Allocator
{
public:
    static constexpr size_t kBytesPerStoredByte = 256;
    static constexpr size_t kSlack = 64 * 1024;

    ReadBudgetAllocator(memory::Allocator& arena, CachedReader& reader, size_t storedBytes)
        : m_Arena(arena), m_Reader(reader),
          m_Left(storedBytes > (SIZE_MAX - kSlack) / kBytesPerStoredByte ? SIZE_MAX
                                                                         : storedBytes * kBytesPerStoredByte + kSlack)
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        const size_t needed = size + alignment;
        if (needed < size || needed > m_Left)
        {
            if (!m_Spent)
                m_Reader.CheckPosition(m_Reader.GetMaximumPosition(), 1);
            m_Spent = true;
            return nullptr;
        }
        m_Left -= needed;
        return m_Arena.Allocate(size, alignment);
    }
    void Deallocate(void* block) override { m_Arena.Deallocate(block); }
    bool Spent() const { return m_Spent; }

private:
    memory::Allocator& m_Arena;
    CachedReader& m_Reader;
    size_t m_Left;
    bool m_Spent = false;
};

// The root record of a blob that lives in an object's own arena, through every transfer kind but the
// remap (blobs hold no references). Readers and the stream writer place a default root in the arena when
// there is none, reserving the stored blob size first. That size comes from the file, so it only hints:
// it is capped at the bytes the reader has left. The type tree is built from a default root.
template <class Root, class TransferFunction>
void TransferArenaRoot(TransferFunction& transfer, memory::ChainedAllocator& arena, Root*& root,
                       uint32_t reservation, size_t alignment, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        Root prototype;
        transfer.Transfer(prototype, name);
    }
    else
    {
        void* const previousUserData = transfer.GetUserData();
        transfer.SetUserData(static_cast<memory::Allocator*>(&arena));
        std::unique_ptr<ReadBudgetAllocator> budget;
        if constexpr (TransferFunction::IsReading())
        {
            budget = std::make_unique<ReadBudgetAllocator>(arena, transfer.GetCachedReader(), ReaderBytesLeft(transfer));
            transfer.SetUserData(static_cast<memory::Allocator*>(budget.get()));
        }
        if (root == nullptr)
        {
            size_t reserve = reservation;
            if constexpr (TransferFunction::IsReading())
                reserve = std::min(reserve, ReaderBytesLeft(transfer));
            arena.Reserve(reserve);
            if (void* memory = arena.Allocate(sizeof(Root), alignment))
                root = new (memory) Root();
        }
        if (root != nullptr)
            transfer.Transfer(*root, name);
        else if constexpr (!TransferFunction::IsSafeBinaryReader())
        {
            // Without memory for it the stored blob is still read past (and dropped); a writer writes a
            // default one.
            transfer.SetUserData(nullptr);
            Root dropped;
            transfer.Transfer(dropped, name);
        }
        transfer.SetUserData(previousUserData);
    }
}

// `count` default elements from `allocator`, or null when the byte size overflows or the allocation fails.
template <class T> T* AllocateBlobElements(memory::Allocator* allocator, uint64_t count, size_t alignment)
{
    if (allocator == nullptr || count == 0 || count > SIZE_MAX / sizeof(T))
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    if (bytes > SIZE_MAX - (alignment - 1))
        return nullptr;
    void* memory = allocator->Allocate(bytes, alignment);
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint64_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// The array transfer of a blob container. A stream reader tests the stored count against the bytes left
// at the stored element size before anything is allocated for it, and fails the read when they cannot
// hold that many.
template <class Stored, class TransferFunction, class Container>
void TransferCheckedArray(TransferFunction& transfer, Container& container)
{
    if constexpr (TransferFunction::IsStreamedBinaryReader())
    {
        int32_t stored = 0;
        transfer.ReadValue(stored);
        if (!CheckStoredCount(transfer.GetCachedReader(), stored, sizeof(Stored)))
            stored = 0;
        transfer.ReadElements(container, stored);
    }
    else
        transfer.TransferSTLStyleArray(container);
}

// A blob array seen as a container by the array transfers of the readers and writers. Resizing allocates
// the elements and points the array at them; elements that got no memory are read into a scratch list.
template <class T> struct BlobArrayContainer
{
    typedef T value_type;

    OffsetArray<T>* array;
    memory::Allocator* allocator;
    T* elements;
    uint32_t count;
    std::unique_ptr<T[]> dropped;

    BlobArrayContainer(OffsetArray<T>& target, memory::Allocator* blobAllocator)
        : array(&target), allocator(blobAllocator), elements(target.begin()), count(target.count)
    {
    }

    size_t size() const { return count; }
    T* data() { return elements; }
    T* begin() { return elements; }
    T* end() { return elements + count; }

    void Resize(size_t n)
    {
        // Storage of the array before the read is not returned: the blob allocators do not free.
        count = static_cast<uint32_t>(n);
        elements = AllocateBlobElements<T>(allocator, n, alignof(T) < 4 ? 4 : alignof(T));
        if (elements == nullptr && n != 0)
        {
            dropped = std::make_unique<T[]>(n);
            elements = dropped.get();
            array->count = 0;
            array->data.Set(nullptr);
            return;
        }
        array->count = static_cast<uint32_t>(n);
        array->data.Set(elements);
    }

    static const char* GetTypeString() { return "vector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCheckedArray<T>(transfer, *this);
    }
};

template <class T> void ResizeSerializedContainer(BlobArrayContainer<T>& container, size_t n)
{
    container.Resize(n);
}

template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, OffsetArray<T>& array, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        BlobArrayContainer<T> container(array, BlobAllocator(transfer));
        transfer.Transfer(container, name);
    }
}

// A blob array whose elements are stored in another form than they are held (`Convert` maps each way). The
// stored elements pass through a scratch list; the held ones are allocated once their count is known.
template <class Held, class Stored, class Convert> struct ConvertedBlobArray
{
    typedef Stored value_type;

    std::vector<Stored> elements;

    size_t size() const { return elements.size(); }
    Stored* data() { return elements.data(); }
    Stored* begin() { return elements.data(); }
    Stored* end() { return elements.data() + elements.size(); }

    static const char* GetTypeString() { return "vector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCheckedArray<Stored>(transfer, *this);
    }
};

template <class Held, class Stored, class Convert>
void ResizeSerializedContainer(ConvertedBlobArray<Held, Stored, Convert>& container, size_t n)
{
    container.elements.resize(n);
}

template <class Stored, class Convert, class TransferFunction, class Held>
void TransferConvertedBlobArray(TransferFunction& transfer, OffsetArray<Held>& array, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        ConvertedBlobArray<Held, Stored, Convert> container;
        if constexpr (!TransferFunction::IsReading())
            for (const Held& held : array)
                container.elements.push_back(Convert::ToStored(held));
        transfer.Transfer(container, name);
        if constexpr (TransferFunction::IsReading())
        {
            const size_t n = container.elements.size();
            Held* elements =
                AllocateBlobElements<Held>(BlobAllocator(transfer), n, alignof(Held) < 4 ? 4 : alignof(Held));
            for (size_t i = 0; elements != nullptr && i < n; ++i)
                elements[i] = Convert::ToHeld(container.elements[i]);
            array.count = elements != nullptr ? static_cast<uint32_t>(n) : 0;
            array.data.Set(elements);
        }
    }
}

// A fixed array of N elements: every reader consumes all stored elements and keeps the first N; elements
// that are not stored keep their values. Writers store N as the count.
template <class TransferFunction, class T, size_t N>
void TransferStaticArray(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        std::vector<T> scratch(elements, elements + N);
        transfer.TransferWithTypeString(scratch, name, "staticvector");
        if constexpr (TransferFunction::IsReading())
            std::copy_n(scratch.begin(), std::min(scratch.size(), N), elements);
    }
}

// The node of an offset pointer. A reader that finds the pointer null gives it a new default target first;
// a writer writes a default target for a null pointer, so a reader always finds one.
template <class T, size_t kAlignment> struct OffsetPtrNode
{
    // Null only in the prototype element that a type-tree declaration makes.
    OffsetPtr<T>* pointer = nullptr;

    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            if (pointer != nullptr && pointer->IsNull())
            {
                T* target = AllocateBlobElements<T>(BlobAllocator(transfer), 1, kAlignment);
                pointer->Set(target);
            }
        }
        if (T* target = pointer != nullptr ? pointer->Get() : nullptr)
            transfer.Transfer(*target, "data");
        else
        {
            T scratch{};
            transfer.Transfer(scratch, "data");
        }
    }
};

template <size_t kAlignment, class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        OffsetPtrNode<T, kAlignment> node{&pointer};
        transfer.Transfer(node, name);
    }
}
// An array of records: a blob array of offset pointers, each to a record of its own. Readers allocate the
// pointers null, then each record with its defaults before reading into it; writers write a default record
// for a null pointer. Records are aligned to `kAlignment`, the pointers to 8.
template <class T, size_t kAlignment> struct RecordArrayContainer
{
    typedef OffsetPtrNode<T, kAlignment> value_type;

    OffsetArray<OffsetPtr<T>>* array;
    memory::Allocator* allocator;
    std::vector<value_type> nodes;
    std::unique_ptr<OffsetPtr<T>[]> dropped;

    RecordArrayContainer(OffsetArray<OffsetPtr<T>>& target, memory::Allocator* blobAllocator)
        : array(&target), allocator(blobAllocator)
    {
        for (OffsetPtr<T>& pointer : target)
            nodes.push_back(value_type{&pointer});
    }

    size_t size() const { return nodes.size(); }
    value_type* data() { return nodes.data(); }
    value_type* begin() { return nodes.data(); }
    value_type* end() { return nodes.data() + nodes.size(); }

    void Resize(size_t n)
    {
        OffsetPtr<T>* pointers = AllocateBlobElements<OffsetPtr<T>>(allocator, n, 8);
        array->count = pointers != nullptr ? static_cast<uint32_t>(n) : 0;
        array->data.Set(pointers);
        if (pointers == nullptr && n != 0)
        {
            dropped = std::make_unique<OffsetPtr<T>[]>(n);
            pointers = dropped.get();
        }
        nodes.clear();
        for (size_t i = 0; i < n; ++i)
            nodes.push_back(value_type{pointers + i});
    }

    static const char* GetTypeString() { return "vector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCheckedArray<uint8_t>(transfer, *this);
    }
};

template <class T, size_t kAlignment>
void ResizeSerializedContainer(RecordArrayContainer<T, kAlignment>& container, size_t n)
{
    container.Resize(n);
}

template <size_t kAlignment, class TransferFunction, class T>
void TransferRecordArray(TransferFunction& transfer, OffsetArray<OffsetPtr<T>>& array, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        RecordArrayContainer<T, kAlignment> container(array, BlobAllocator(transfer));
        transfer.Transfer(container, name);
    }
}
} // namespace kinemor
