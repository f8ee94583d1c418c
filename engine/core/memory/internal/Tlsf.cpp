/*
 * Carves blocks out of one caller-supplied pool: free blocks sit in doubly linked lists by size
 * class, and two levels of bitmaps find a list whose blocks are surely large enough. Malloc and
 * Memalign take a block off its list, split off what they don't need and mark the rest used; Free
 * merges a block with its free neighbours before listing it, so two free blocks never lie side by
 * side. All state lives in the pool itself, a Control at its start and the blocks behind it.
 * Nothing here takes a lock, so callers sharing a pool must serialise these calls.
 */
#include "engine/core/memory/internal/Tlsf.h"

#include <cstring>

#include "engine/core/memory/internal/MemoryInternal.h"

namespace tlsf
{
// The block layout is named (not file-local) because the pool's control record, which the header
// declares, holds blocks.
namespace detail
{
constexpr int kAlignLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignLog2;
constexpr int kSlLog2 = 5;
constexpr int kSlCount = 1 << kSlLog2;
constexpr int kFlMax = 32;
constexpr int kFlShift = kSlLog2 + kAlignLog2;
constexpr int kFlCount = kFlMax - kFlShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlShift;

// A block header. prevPhys is only valid while the previous block is free (it lies in that
// block's last word); size carries two flag bits.
struct Block
{
    Block* prevPhys;
    size_t size;
    // The list links lie in the first bytes of the payload, so they mean something only while the
    // block is free; a used block's data overwrites them.
    Block* nextFree;
    Block* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kHeaderOverhead = sizeof(size_t);
constexpr size_t kStartOffset = offsetof(Block, size) + sizeof(size_t);
// Payload a block needs once it is free: two list links and the next block's prevPhys, 32 - 8 = 24
// bytes. In anything smaller they would overlap.
constexpr size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
constexpr size_t kBlockSizeMax = size_t(1) << kFlMax;
static_assert(kStartOffset == offsetof(Block, size) + sizeof(size_t) && (kFreeBit | kPrevFreeBit) == 3,
              "BlockSize in the header reads the size word before the block and masks two flag bits");
} // namespace detail
using namespace detail;

struct Control
{
    // Ends every free list in place of a null pointer. Unlinking can then write to both neighbours
    // without a test, which is why this block's own links carry no meaning.
    Block nullBlock;
    // Bit i is set exactly when slBitmap[i] is non-zero, and bit j of slBitmap[i] exactly when
    // blocks[i][j] is not the null block. The search goes by the bits alone, so list and bits must
    // change together.
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* blocks[kFlCount][kSlCount];
};

// Control takes 6536 bytes on a 64-bit build; two size words (first block and sentinel) and a
// 24-byte payload bring it to 6576.
static_assert(sizeof(Control) + 2 * kHeaderOverhead + kBlockSizeMin == kMinimumPoolBytes,
              "pool size minimum follows from the control layout");

namespace
{
inline int Fls(size_t x)
{
    return x ? 63 - __builtin_clzll(x) : -1;
}
inline int Ffs(uint32_t x)
{
    return x ? __builtin_ctz(x) : -1;
}

// The size word is read without the lock by the pool heap's thread caches (the size of a block
// they keep, which only the block's own release changes) while a neighbour's release or split
// under the lock changes its flag bits: every access is a relaxed atomic one, plain moves on the
// machine.
inline size_t SizeWord(const Block* b)
{
    return __atomic_load_n(&b->size, __ATOMIC_RELAXED);
}
inline void SetSizeWord(Block* b, size_t word)
{
    __atomic_store_n(&b->size, word, __ATOMIC_RELAXED);
}
inline size_t SizeOf(const Block* b)
{
    return SizeWord(b) & ~(kFreeBit | kPrevFreeBit);
}
inline void SetSize(Block* b, size_t size)
{
    SetSizeWord(b, size | (SizeWord(b) & (kFreeBit | kPrevFreeBit)));
}
inline bool IsLast(const Block* b)
{
    return SizeOf(b) == 0;
}
inline bool IsFree(const Block* b)
{
    return (SizeWord(b) & kFreeBit) != 0;
}
inline void SetFree(Block* b)
{
    SetSizeWord(b, SizeWord(b) | kFreeBit);
}
inline void SetUsed(Block* b)
{
    SetSizeWord(b, SizeWord(b) & ~kFreeBit);
}
inline bool IsPrevFree(const Block* b)
{
    return (SizeWord(b) & kPrevFreeBit) != 0;
}
inline void SetPrevFree(Block* b)
{
    SetSizeWord(b, SizeWord(b) | kPrevFreeBit);
}
inline void SetPrevUsed(Block* b)
{
    SetSizeWord(b, SizeWord(b) & ~kPrevFreeBit);
}

inline Block* FromPtr(const void* ptr)
{
    return (Block*)((char*)ptr - kStartOffset);
}
inline void* ToPtr(const Block* b)
{
    return (char*)b + kStartOffset;
}
inline Block* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return (Block*)((char*)ptr + offset);
}
inline Block* Prev(const Block* b)
{
    return b->prevPhys;
}
inline Block* Next(const Block* b)
{
    return OffsetToBlock(ToPtr(b), (ptrdiff_t)(SizeOf(b) - kHeaderOverhead));
}

inline Block* LinkNext(Block* b)
{
    Block* next = Next(b);
    next->prevPhys = b;
    return next;
}

inline void MarkAsFree(Block* b)
{
    Block* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}

inline void MarkAsUsed(Block* b)
{
    Block* next = Next(b);
    SetPrevUsed(next);
    SetUsed(b);
}

inline uintptr_t AlignPtr(uintptr_t p, size_t align)
{
    return (p + (align - 1)) & ~(uintptr_t)(align - 1);
}

// Rounds up to align, then raises to the 24-byte minimum: with align 8, 100 becomes 104 and 5
// becomes 24. Zero stands for a request that can't be served, empty or 4 GiB and more, and callers
// treat it as failure.
inline size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = (size + (align - 1)) & ~(align - 1);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = (int)(size / (kSmallBlockSize / kSlCount));
    }
    else
    {
        // For 1000 the top bit is 9, so 1000 >> 4 = 62, and dropping the leading bit gives sl 30,
        // with fl = 9 - 7 = 2: the class of 992 to 1007 bytes.
        int f = Fls(size);
        *sl = (int)(size >> (f - kSlLog2)) ^ (1 << kSlLog2);
        *fl = f - (kFlShift - 1);
    }
}

inline void MappingSearch(size_t size, int* fl, int* sl)
{
    // Rounds up to a class start so that the first block of the list found is big enough without
    // walking it. 1000 becomes 1015 and maps to sl 31, whose blocks begin at 1008; sl 30 could
    // yield one of 992.
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (Fls(size) - kSlLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* SearchSuitableBlock(Control* c, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        // This first level has nothing large enough, so take the lowest higher level that has a
        // block, whatever its second-level class. fl and sl are written back because the caller
        // unlinks by them.
        uint32_t flMap = fl + 1 < 32 ? (c->flBitmap & (~0u << (fl + 1))) : 0;
        if (!flMap)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = c->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return c->blocks[fl][sl];
}

void RemoveFreeBlock(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->nullBlock)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* c, Block* b, int fl, int sl)
{
    Block* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->nullBlock;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= (1u << fl);
    c->slBitmap[fl] |= (1u << sl);
}

// The list is worked out from the current size, so a block must leave its list before its size
// changes.
void BlockRemove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    RemoveFreeBlock(c, b, fl, sl);
}

void BlockInsert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    InsertFreeBlock(c, b, fl, sl);
}

inline bool CanSplit(const Block* b, size_t size)
{
    return SizeOf(b) >= sizeof(Block) + size;
}

Block* Split(Block* b, size_t size)
{
    Block* remaining = OffsetToBlock(ToPtr(b), (ptrdiff_t)(size - kHeaderOverhead));
    size_t remainSize = SizeOf(b) - (size + kHeaderOverhead);
    // This word was payload until now. SetSize would keep its low bits as flags, so it is cleared
    // first. Splitting 256 at 96 leaves 256 - 96 - 8 = 152 bytes here.
    SetSizeWord(remaining, 0);
    SetSize(remaining, remainSize);
    SetSize(b, size);
    MarkAsFree(remaining);
    return remaining;
}

Block* Absorb(Block* prev, Block* b)
{
    SetSizeWord(prev, SizeWord(prev) + SizeOf(b) + kHeaderOverhead);
    LinkNext(prev);
    return prev;
}

Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = Prev(b);
        BlockRemove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeNext(Control* c, Block* b)
{
    Block* next = Next(b);
    if (IsFree(next))
    {
        BlockRemove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* remaining = Split(b, size);
        LinkNext(b);
        SetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

void TrimUsed(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* remaining = Split(b, size);
        SetPrevUsed(remaining);
        // Unlike in TrimFree, the block behind may be free, since b was in use; left apart, two
        // free blocks would touch.
        remaining = MergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

Block* TrimFreeLeading(Control* c, Block* b, size_t size)
{
    Block* remaining = b;
    if (CanSplit(b, size))
    {
        // One header less, so that the second part's payload starts exactly size bytes on: a gap
        // of 48 becomes a free block of 40 bytes and 8 bytes of header.
        remaining = Split(b, size - kHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(b);
        BlockInsert(c, b);
    }
    return remaining;
}

Block* LocateFree(Control* c, size_t size)
{
    if (!size)
        return nullptr;
    int fl, sl;
    MappingSearch(size, &fl, &sl);
    // Rounding up a size just under 4 GiB reaches level 25, past the last row of the table.
    if (fl >= kFlCount)
        return nullptr;
    Block* b = SearchSuitableBlock(c, &fl, &sl);
    if (b == nullptr || b == &c->nullBlock)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

void* PrepareUsed(Control* c, Block* b, size_t size)
{
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return ToPtr(b);
}

void PrintBlock(void* ptr, size_t size, int used, void*)
{
    MemoryConsolePrintf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", (unsigned int)size,
                        (void*)FromPtr(ptr));
}

inline Block* FirstBlock(Control* c)
{
    return OffsetToBlock((char*)c + sizeof(Control), -(ptrdiff_t)kHeaderOverhead);
}
} // namespace

Control* Create(void* memory, size_t bytes)
{
    if (bytes < kMinimumPoolBytes || ((uintptr_t)memory & (kAlignSize - 1)) != 0)
    {
        MemoryConsolePrintf("tlsf_create: Pool size must be at least %d bytes.\n", (int)kMinimumPoolBytes);
        return nullptr;
    }
    Control* c = (Control*)memory;
    c->nullBlock.prevPhys = nullptr;
    c->nullBlock.size = 0;
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->flBitmap = 0;
    for (int i = 0; i < kFlCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSlCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    }

    char* pool = (char*)memory + sizeof(Control);
    size_t poolBytes = ((bytes - sizeof(Control)) - 2 * kHeaderOverhead) & ~(kAlignSize - 1);
    if (poolBytes > kBlockSizeMax - kAlignSize)
        poolBytes = kBlockSizeMax - kAlignSize;
    // The first block's prevPhys lies before the pool; it is never read because the block is
    // marked as having a used predecessor.
    Block* b = OffsetToBlock(pool, -(ptrdiff_t)kHeaderOverhead);
    SetSizeWord(b, poolBytes);
    SetFree(b);
    SetPrevUsed(b);
    BlockInsert(c, b);
    // Zero-sized sentinel closing the pool.
    Block* next = LinkNext(b);
    SetSizeWord(next, 0);
    SetUsed(next);
    SetPrevFree(next);
    return c;
}

void* Malloc(Control* c, size_t size)
{
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* Memalign(Control* c, size_t align, size_t size)
{
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    if (align <= kAlignSize)
        return PrepareUsed(c, LocateFree(c, adjust), adjust);

    // Room for a leading free block when the first aligned address is too close to the start.
    const size_t gapMinimum = sizeof(Block);
    size_t sizeWithGap = AdjustRequestSize(adjust + align + gapMinimum, align);
    if (!sizeWithGap)
        return nullptr;
    Block* b = LocateFree(c, sizeWithGap);
    if (b)
    {
        uintptr_t ptr = (uintptr_t)ToPtr(b);
        uintptr_t aligned = AlignPtr(ptr, align);
        size_t gap = aligned - ptr;
        // A gap under 32 bytes can't stand as a free block, so move on to a later aligned address.
        // With align 16 and a gap of 8, offset is 24 and the new gap is 8 + 32 = 40.
        if (gap && gap < gapMinimum)
        {
            size_t gapRemain = gapMinimum - gap;
            size_t offset = gapRemain > align ? gapRemain : align;
            aligned = AlignPtr(aligned + offset, align);
            gap = aligned - ptr;
        }
        if (gap)
            b = TrimFreeLeading(c, b, gap);
    }
    return PrepareUsed(c, b, adjust);
}

void Free(Control* c, void* ptr)
{
    if (!ptr)
        return;
    Block* b = FromPtr(ptr);
    // Also tells the following block that its predecessor is free and where it starts, which that
    // block's own release needs to merge backwards.
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
}

void* Realloc(Control* c, void* ptr, size_t align, size_t size)
{
    if (!ptr)
        return Memalign(c, align, size);
    if (size == 0)
    {
        Free(c, ptr);
        return nullptr;
    }
    Block* b = FromPtr(ptr);
    Block* next = Next(b);
    size_t current = SizeOf(b);
    size_t combined = current + SizeOf(next) + kHeaderOverhead;
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    bool aligned = ((uintptr_t)ptr & (align - 1)) == 0;
    // Growing in place needs a free successor and enough room in both: 104 bytes with a free 200
    // behind give 104 + 200 + 8 = 312, enough for a request of 300, adjusted to 304. Otherwise the
    // data moves, and the old block is released only after the copy.
    if (!aligned || (adjust > current && (!IsFree(next) || adjust > combined)))
    {
        void* p = Memalign(c, align, size);
        if (p)
        {
            std::memcpy(p, ptr, current < size ? current : size);
            Free(c, ptr);
        }
        return p;
    }
    if (adjust > current)
    {
        MergeNext(c, b);
        // Clears the prev-free flag in the block behind the absorbed one, which still takes the
        // space before it for free.
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    return ptr;
}

int Check(Control* c)
{
    int status = 0;
    for (int i = 0; i < kFlCount; ++i)
    {
        for (int j = 0; j < kSlCount; ++j)
        {
            bool flBit = (c->flBitmap & (1u << i)) != 0;
            bool slBits = c->slBitmap[i] != 0;
            bool slBit = (c->slBitmap[i] & (1u << j)) != 0;
            Block* b = c->blocks[i][j];
            // Tested for each second-level slot, so one wrong first-level bit adds 32 to the
            // result.
            if (flBit != slBits)
                --status;
            if (!slBit)
            {
                if (b != &c->nullBlock)
                    --status;
                continue;
            }
            if (b == &c->nullBlock)
                --status;
            for (; b != &c->nullBlock; b = b->nextFree)
            {
                if (!IsFree(b) || IsPrevFree(b) || IsFree(Next(b)) || !IsPrevFree(Next(b)) ||
                    SizeOf(b) < kBlockSizeMin)
                    --status;
                int fl, sl;
                MappingInsert(SizeOf(b), &fl, &sl);
                if (fl != i || sl != j)
                    --status;
            }
        }
    }
    return -status;
}

void WalkPool(Control* c, Walker walker, void* user)
{
    if (!walker)
        walker = PrintBlock;
    Block* b = FirstBlock(c);
    while (b && !IsLast(b))
    {
        walker(ToPtr(b), SizeOf(b), !IsFree(b), user);
        // Reads the header after the call, so the walker must not release or resize the block it
        // is given.
        b = Next(b);
    }
}
} // namespace tlsf
