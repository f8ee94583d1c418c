/*
 * Stores frequent names once and shares the rest by reference count. The static buffer holds the
 * common strings, and a hash index built over it by the start-up pass finds the common copy of a
 * given text. RefCountedString::Assign asks that index first and builds a counted heap block only
 * when it finds nothing. From then on the address alone tells the two kinds apart: a pointer
 * inside the buffer is never counted or freed, and any other non-null pointer has a header
 * directly in front of it.
 */
#include "engine/core/utilities/SharedConstantStrings.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/utilities/RegisteredStatic.h"

// 99 strings at fixed offsets; the literal's own terminator is the empty
// string at offset 1042.
const char CommonStringBuffer[kCommonStringBufferSize] = "AABB\0"                       // 0
                                                         "AnimationClip\0"              // 5
                                                         "AnimationCurve\0"             // 19
                                                         "AnimationState\0"             // 34
                                                         "Array\0"                      // 49
                                                         "Base\0"                       // 55
                                                         "BitField\0"                   // 60
                                                         "bitset\0"                     // 69
                                                         "bool\0"                       // 76
                                                         "char\0"                       // 81
                                                         "ColorRGBA\0"                  // 86
                                                         "Component\0"                  // 96
                                                         "data\0"                       // 106
                                                         "deque\0"                      // 111
                                                         "double\0"                     // 117
                                                         "dynamic_array\0"              // 124
                                                         "FastPropertyName\0"           // 138
                                                         "first\0"                      // 155
                                                         "float\0"                      // 161
                                                         "Font\0"                       // 167
                                                         "GameObject\0"                 // 172
                                                         "Generic Mono\0"               // 183
                                                         "GradientNEW\0"                // 196
                                                         "GUID\0"                       // 208
                                                         "GUIStyle\0"                   // 213
                                                         "int\0"                        // 222
                                                         "list\0"                       // 226
                                                         "long long\0"                  // 231
                                                         "map\0"                        // 241
                                                         "Matrix4x4f\0"                 // 245
                                                         "MdFour\0"                     // 256
                                                         "MonoBehaviour\0"              // 263
                                                         "MonoScript\0"                 // 277
                                                         "m_ByteSize\0"                 // 288
                                                         "m_Curve\0"                    // 299
                                                         "m_EditorClassIdentifier\0"    // 307
                                                         "m_EditorHideFlags\0"          // 331
                                                         "m_Enabled\0"                  // 349
                                                         "m_ExtensionPtr\0"             // 359
                                                         "m_GameObject\0"               // 374
                                                         "m_Index\0"                    // 387
                                                         "m_IsArray\0"                  // 395
                                                         "m_IsStatic\0"                 // 405
                                                         "m_MetaFlag\0"                 // 416
                                                         "m_Name\0"                     // 427
                                                         "m_ObjectHideFlags\0"          // 434
                                                         "m_PrefabInternal\0"           // 452
                                                         "m_PrefabParentObject\0"       // 469
                                                         "m_Script\0"                   // 490
                                                         "m_StaticEditorFlags\0"        // 499
                                                         "m_Type\0"                     // 519
                                                         "m_Version\0"                  // 526
                                                         "Object\0"                     // 536
                                                         "pair\0"                       // 543
                                                         "PPtr<Component>\0"            // 548
                                                         "PPtr<GameObject>\0"           // 564
                                                         "PPtr<Material>\0"             // 581
                                                         "PPtr<MonoBehaviour>\0"        // 596
                                                         "PPtr<MonoScript>\0"           // 616
                                                         "PPtr<Object>\0"               // 633
                                                         "PPtr<Prefab>\0"               // 646
                                                         "PPtr<Sprite>\0"               // 659
                                                         "PPtr<TextAsset>\0"            // 672
                                                         "PPtr<Texture>\0"              // 688
                                                         "PPtr<Texture2D>\0"            // 702
                                                         "PPtr<Transform>\0"            // 718
                                                         "Prefab\0"                     // 734
                                                         "Quaternionf\0"                // 741
                                                         "Rectf\0"                      // 753
                                                         "RectInt\0"                    // 759
                                                         "RectOffset\0"                 // 767
                                                         "second\0"                     // 778
                                                         "set\0"                        // 785
                                                         "short\0"                      // 789
                                                         "size\0"                       // 795
                                                         "SInt16\0"                     // 800
                                                         "SInt32\0"                     // 807
                                                         "SInt64\0"                     // 814
                                                         "SInt8\0"                      // 821
                                                         "staticvector\0"               // 827
                                                         "string\0"                     // 840
                                                         "TextAsset\0"                  // 847
                                                         "TextMesh\0"                   // 857
                                                         "Texture\0"                    // 866
                                                         "Texture2D\0"                  // 874
                                                         "Transform\0"                  // 884
                                                         "TypelessData\0"               // 894
                                                         "UInt16\0"                     // 907
                                                         "UInt32\0"                     // 914
                                                         "UInt64\0"                     // 921
                                                         "UInt8\0"                      // 928
                                                         "unsigned int\0"               // 934
                                                         "unsigned long long\0"         // 947
                                                         "unsigned short\0"             // 966
                                                         "vector\0"                     // 981
                                                         "Vector2f\0"                   // 988
                                                         "Vector3f\0"                   // 997
                                                         "Vector4f\0"                   // 1006
                                                         "m_ScriptingClassIdentifier\0" // 1015
    ;

namespace
{
// Null before CreateCommonStringIndex and after DestroyCommonStringIndex. Both functions test it,
// which makes repeated calls harmless.
CommonStringIndex* s_CommonStringIndex = nullptr;

// Exists for its initialiser, which adds the two functions to the process-wide list during static
// initialisation. The lambdas adapt them to the callback signature and ignore the user data, hence
// the null pointer.
const int s_CommonStringIndexRegistered = GetStaticCallbackList().Register(
    0, [](void*) { CreateCommonStringIndex(); }, [](void*) { DestroyCommonStringIndex(); }, 0, nullptr);

// Heap text: count, label, then the text and its NUL.
struct HeapTextHeader
{
    // Number of RefCountedString objects that point at the text; the block is freed when it drops
    // from 1 to 0.
    std::atomic<int32_t> count;
    // The label the block was allocated with, kept here because the string that frees it last may
    // not be the one that allocated it.
    int32_t label;
};
// Assign allocates length + 9 bytes, which counts on exactly 8 for the header and 1 for the NUL. A
// header of another size would make that sum wrong.
static_assert(sizeof(HeapTextHeader) == 8, "heap text header");

// Valid only for a heap text made by Assign. For a common string the bytes in front belong to the
// neighbouring name, so callers rule out null and common texts first.
HeapTextHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<HeapTextHeader*>(const_cast<char*>(text) - sizeof(HeapTextHeader));
}
} // namespace

bool IsCommonString(const char* text)
{
    // Compared as integers because ordering pointers into unrelated objects has no specified
    // result in C++. Null falls outside the range and gives false.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(CommonStringBuffer);
    return p >= begin && p < begin + kCommonStringBufferSize;
}

const char* GetCommonEmptyString()
{
    // Offset 1042, just after the last name: that one starts at 1015 and takes 26 characters and a
    // NUL.
    return CommonStringBuffer + kCommonStringBufferSize - 1;
}

// Each byte shifts the hash left by four bits and is added. For "int" the steps are 0x69, 0x6FE
// and 0x7054, that is 28756, which falls in bucket 28756 % 19 = 9. The text must not be null.
uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    // Read as unsigned char so that bytes above 127 add a positive amount whatever the signedness
    // of char.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        h = (h << 4) + *p;
        const uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift loses
        // nothing and the result stays below 2^28.
        h = (h ^ (g >> 24)) & ~g;
    }
    return h;
}

CommonStringIndex::CommonStringIndex() : m_Buckets(), m_BucketSizes()
{
    // Two passes so that every bucket has its exact size.
    for (const char* p = CommonStringBuffer; p < GetCommonEmptyString() + 1; p += std::strlen(p) + 1)
        m_BucketSizes[CommonStringHash(p) % kBucketCount]++;
    // The next free slot of each bucket during the second pass; it ends equal to m_BucketSizes.
    uint32_t filled[kBucketCount] = {};
    for (uint32_t b = 0; b < kBucketCount; ++b)
    {
        // A bucket without strings keeps the null pointer from the initialiser list, which the
        // destructor tests for.
        if (m_BucketSizes[b] != 0)
            m_Buckets[b] = static_cast<Entry*>(LabeledAllocate(
                sizeof(Entry) * m_BucketSizes[b], 16, kMemStaticString, kAllocateOptionNone, "", __LINE__));
    }
    // Must visit the same strings as the counting pass, or a bucket would be overrun. The bound
    // takes in the empty string: from 1015 the step is 27 to offset 1042, which is below 1043 and
    // is indexed, and the next step of 1 ends the loop.
    for (const char* p = CommonStringBuffer; p < GetCommonEmptyString() + 1; p += std::strlen(p) + 1)
    {
        const uint32_t hash = CommonStringHash(p);
        const uint32_t b = hash % kBucketCount;
        // The entry keeps a pointer into the static buffer rather than a copy, so an address
        // returned by Lookup stays valid after the index is destroyed.
        m_Buckets[b][filled[b]++] = Entry{hash, p};
    }
}

// Frees only the bucket arrays. Entries need no destructor calls, and their texts belong to the
// static buffer.
CommonStringIndex::~CommonStringIndex()
{
    for (uint32_t b = 0; b < kBucketCount; ++b)
        if (m_Buckets[b] != nullptr)
            LabeledFree(m_Buckets[b], kMemStaticString);
}

const char* CommonStringIndex::Lookup(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // Any address inside the buffer is accepted, even in the middle of a name: offset 14 reads as
    // "Clip", the tail of the string at 5, and comes back as it is although the index has no such
    // entry.
    if (IsCommonString(text))
        return text;
    const uint32_t hash = CommonStringHash(text);
    const uint32_t b = hash % kBucketCount;
    for (uint32_t i = 0; i < m_BucketSizes[b]; ++i)
    {
        const Entry& entry = m_Buckets[b][i];
        // Comparing the full hash first spares most strcmp calls on other strings of the bucket;
        // strcmp then settles equal hashes.
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

const CommonStringIndex* GetCommonStringIndex()
{
    (void)s_CommonStringIndexRegistered;
    return s_CommonStringIndex;
}

void CreateCommonStringIndex()
{
    if (s_CommonStringIndex != nullptr)
        return;
    void* block =
        LabeledAllocate(sizeof(CommonStringIndex), 16, kMemStaticString, kAllocateOptionNone, "", __LINE__);
    // Built by placement new in labelled memory, so it has to be taken down by an explicit
    // destructor call and LabeledFree, never by delete.
    s_CommonStringIndex = new (block) CommonStringIndex();
}

void DestroyCommonStringIndex()
{
    if (s_CommonStringIndex == nullptr)
        return;
    CommonStringIndex* index = s_CommonStringIndex;
    // Cleared before the teardown, so GetCommonStringIndex answers null from here on and Assign
    // falls back to heap texts.
    s_CommonStringIndex = nullptr;
    index->~CommonStringIndex();
    LabeledFree(index, kMemStaticString);
}

// Afterwards the string is null, common or the sole owner of a new heap text. Two strings assigned
// the same uncommon text get separate blocks; only Copy shares one.
void RefCountedString::Assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
    {
        Release();
        return;
    }
    const char* common = nullptr;
    // Without the index every text is copied to the heap, even one that equals a common string or
    // points into the buffer. IsCommon therefore depends on when the text was assigned, and equal
    // texts may have different addresses.
    if (const CommonStringIndex* index = GetCommonStringIndex())
        common = index->Lookup(text);
    const char* newText = common;
    if (newText == nullptr)
    {
        // The new text is built before the old one is released: text may point
        // into it.
        const size_t length = std::strlen(text);
        // For "abc" this is 3 + 9 = 12 bytes: count at 0, label at 4, text at 8 to 10 and its NUL
        // at 11.
        char* block =
            static_cast<char*>(LabeledAllocate(length + 9, 16, label, kAllocateOptionNone, "", __LINE__));
        HeapTextHeader* header = new (block) HeapTextHeader;
        // Relaxed order is enough because no other thread can know the block yet.
        header->count.store(1, std::memory_order_relaxed);
        header->label = label;
        std::memcpy(block + sizeof(HeapTextHeader), text, length + 1);
        newText = block + sizeof(HeapTextHeader);
    }
    Release();
    m_Text = newText;
}

void RefCountedString::Copy(const RefCountedString& other)
{
    // Covers self-assignment as well as two strings that already share a text; the count stays as
    // it is.
    if (other.m_Text == m_Text)
        return;
    const char* text = other.m_Text;
    // Relaxed order is enough because other holds a reference that keeps the block alive during
    // the call. The new text is counted before the old one is given up.
    if (text != nullptr && !IsCommonString(text))
        HeaderOf(text)->count.fetch_add(1, std::memory_order_relaxed);
    // In the copy constructor m_Text is still null from its member initialiser, so this does
    // nothing there.
    Release();
    m_Text = text;
}

void RefCountedString::Release()
{
    const char* text = m_Text;
    // Cleared first, so a second Release, such as the destructor's after an explicit call, finds
    // null and returns.
    m_Text = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    HeapTextHeader* header = HeaderOf(text);
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what other threads did with the text before their own
    // release happen before the block is freed.
    if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Read before the header is destroyed, since the label lies inside the block being freed.
        const MemoryLabel label = header->label;
        header->~HeapTextHeader();
        LabeledFree(header, label);
    }
}

// Unlike after Release, IsNull is false afterwards and GetText gives a readable empty text. This
// works without the index, since the empty string is part of the static buffer.
void RefCountedString::Reset()
{
    Release();
    m_Text = GetCommonEmptyString();
}

int32_t RefCountedString::GetRefCount() const
{
    if (m_Text == nullptr || IsCommonString(m_Text))
        return 0;
    // A momentary value: other threads may change the count right after the load. One Assign
    // followed by one Copy into another string gives 2.
    return HeaderOf(m_Text)->count.load(std::memory_order_relaxed);
}
