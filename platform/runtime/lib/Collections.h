// The collections of the class library: Dictionary`2, HashSet`1, Queue`1, Stack`1 (generic,
// instantiated on first use like List`1), and the non-generic Hashtable and ArrayList. Every
// collection keeps its state in managed arrays. Dictionary and HashSet enumerate in insertion
// order, also after removals. String keys may use StringComparer.OrdinalIgnoreCase.
#pragma once

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/List.h"

#include <bit>
#include <cstring>

namespace rt
{

// System.StringComparer: the ordinal and the culture comparers (with and without case). The
// culture ones order by the culture rule of StringCompare (Text.h) and are equal, and hash, as
// the ordinal ones of the same case mode.
struct StringComparer : Object
{
    // Read as a flag by KeyHash and KeyEquals: nonzero selects the pair StringHashIgnoreCase and
    // StringEqualsIgnoreCase. Both must follow the same flag, or equal keys could land in
    // different buckets.
    int32_t m_ignoreCase; // "_ignoreCase"
    // Not looked at by KeyHash or KeyEquals, so a dictionary or set keyed through a culture
    // comparer behaves as one with the ordinal comparer of the same case mode.
    int32_t m_culture;    // "_culture"

    static StringComparer* get_Ordinal();
    static StringComparer* get_OrdinalIgnoreCase();
    static StringComparer* get_CurrentCulture();
    static StringComparer* get_CurrentCultureIgnoreCase();
    // The invariant names forward to the current-culture getters, so a caller gets whatever
    // comparer those return and no separate invariant ordering exists.
    static StringComparer* get_InvariantCulture() { return get_CurrentCulture(); }
    static StringComparer* get_InvariantCultureIgnoreCase() { return get_CurrentCultureIgnoreCase(); }
    bool Equals(String* a, String* b);
    int32_t GetHashCode(String* s);
    int32_t Compare(String* a, String* b);
    static Class* RtInstantiate();
};

namespace detail
{
// The number is passed by RtInstantiate of each generic collection below, so a renumbering has to
// change those calls too.
Class* CollectionDefinition(int which); // 0 Dictionary`2, 1 HashSet`1, 2 Queue`1, 3 Stack`1
bool StringEqualsIgnoreCase(const String* a, const String* b);
int32_t StringHashIgnoreCase(const String* s);
// The raise functions are declared noreturn and their callers depend on it: after them the code
// goes on to index arrays with positions that would be out of range.
[[noreturn]] void RaiseCollectionModified();
[[noreturn]] void RaiseEnumerationNotStarted();
[[noreturn]] void RaiseDuplicateKey(Object* key);
[[noreturn]] void RaiseKeyNotFound(Object* key);

// Hash of an element by its static type, sign and full range allowed; KeyHash cuts it down for the
// table. Values that compare equal must hash alike, which is why the floating-point types have
// branches of their own.
template <class T> int32_t ElementHash(const T& v)
{
    // Reference types ask the object itself for its hash. The test is made at compile time, so the
    // other branches are not even instantiated for them.
    if constexpr (RefTraits<T>::value)
        return ObjectGetHashCode(ToObject<T>(v));
    else if constexpr (std::is_same_v<T, float>)
        return v == 0.0f ? 0 : static_cast<int32_t>(std::bit_cast<uint32_t>(v));
    else if constexpr (std::is_same_v<T, double>)
    {
        // 0.0 and -0.0 compare equal but differ in their sign bit, so both are given hash 0 before
        // the bits are used.
        if (v == 0.0)
            return 0;
        // Folds the upper half onto the lower so that both take part. For 1.0 the bits are
        // 0x3FF0000000000000 and the result is 0x3FF00000; the lower half alone would give 0 for
        // many simple numbers.
        const uint64_t b = std::bit_cast<uint64_t>(v);
        return static_cast<int32_t>(b ^ (b >> 32));
    }
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    {
        // The widening extends the sign, so small negative numbers fold to small hashes: 5 gives
        // 5, -1 gives 0 and -2 gives 1. That -1 and 0 share a hash does no harm, as KeyEquals
        // still tells them apart.
        const uint64_t b = static_cast<uint64_t>(v);
        return static_cast<int32_t>(b ^ (b >> 32));
    }
    else
    {
        // Other value types are hashed with FNV-1a over their raw bytes, padding included. Such a
        // type works as a key when equal values also have equal bytes.
        uint32_t h = 2166136261u;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i)
            h = (h ^ p[i]) * 16777619u;
        return static_cast<int32_t>(h);
    }
}

// Hash and equality of keys under an optional StringComparer (string keys only).
template <class K> int32_t KeyHash(StringComparer* comparer, const K& k)
{
    // The comparer matters for string keys only; for another key type this branch is not compiled
    // and a comparer that was set has no effect.
    if constexpr (std::is_convertible_v<K, const String*>)
        if (comparer && comparer->m_ignoreCase)
            return StringHashIgnoreCase(k) & 0x7FFFFFFF;
    // Clearing the sign bit keeps the hash at 0 or above. The table needs that twice: `h % length`
    // must not be negative, and -1 is reserved in the hash array for removed entries.
    return ElementHash<K>(k) & 0x7FFFFFFF;
}
template <class K> bool KeyEquals(StringComparer* comparer, const K& a, const K& b)
{
    // Must choose the same way as KeyHash does. An Object* key is not convertible to String*, so a
    // string held as Object* takes the reference branch and no comparer applies to it.
    if constexpr (std::is_convertible_v<K, const String*>)
    {
        if (comparer && comparer->m_ignoreCase)
            return StringEqualsIgnoreCase(a, b);
        return StringEquals(a, b);
    }
    else if constexpr (RefTraits<K>::value)
    {
        // A key is equal to itself: the stored reference itself matches without a call of Equals.
        if (ToObject<K>(a) == ToObject<K>(b))
            return true;
        // Reached with two different references, where equality is left to ElementEquals.
        return ElementEquals<K>(a, b);
    }
    else
        return ElementEquals<K>(a, b);
}
template <class K> void CheckKeyNotNull(const K& k)
{
    // Value-type keys have no null, so for them the whole check compiles to nothing.
    if constexpr (RefTraits<K>::value)
        if (!ToObject<K>(k))
            RaiseArgumentNullException("key");
}
// Turns a key into an object for the text of an exception. A struct key that is neither arithmetic
// nor an enum yields null, so the raise functions for missing and duplicate keys can be handed
// null.
template <class K> Object* BoxForMessage(const K& k)
{
    if constexpr (RefTraits<K>::value)
        return ToObject<K>(k);
    else if constexpr (std::is_arithmetic_v<K> || std::is_enum_v<K>)
        return BoxValue<K>(k);
    else
        return nullptr;
}
// Rounds up to a power of two, at least 4: 0 to 4 give 4, 5 gives 8, 10 gives 16.
inline int32_t NextCapacity(int32_t needed)
{
    int32_t c = 4;
    while (c < needed)
        c *= 2;
    return c;
}

// The hashed entry table shared by Dictionary and HashSet: entries are appended in insertion
// order; a removed entry keeps its slot (hash -1) until the table is rebuilt, so enumeration
// follows insertion order. Buckets hold entry index + 1 (0: empty).
template <class K> struct HashCore
{
    // Index of the live entry that holds `key`, or -1. It takes the arrays one by one rather than
    // the collection, so that Dictionary and HashSet, which name their arrays differently, can
    // share it.
    static int32_t Find(Array<int32_t>* buckets, Array<int32_t>* hashes, Array<int32_t>* next, Array<K>* keys,
                        StringComparer* comparer, const K& key)
    {
        // No buckets means that nothing was ever stored, or that Clear dropped the arrays; the
        // modulo below needs a length above zero.
        if (!buckets)
            return -1;
        const int32_t h = KeyHash<K>(comparer, key);
        // The minus 1 undoes the index + 1 stored in buckets, so an empty bucket (0) becomes -1
        // and ends the loop at once. `next` holds plain indexes with -1 as the end. With 4
        // buckets, hash 6 looks in bucket 2; a 3 there means entry 2. The stored hash is compared
        // first, which spares most calls of KeyEquals.
        for (int32_t i = buckets->Data()[h % buckets->Length()] - 1; i >= 0; i = next->Data()[i])
            if (hashes->Data()[i] == h && KeyEquals<K>(comparer, keys->Data()[i], key))
                return i;
        return -1;
    }
};
} // namespace detail

namespace detail
{
// DictionaryEntry is not derived from Object, so it has to be boxed before an enumerator can
// return it as Current.
Object* BoxDictionaryEntry(Object* key, Object* value); // a boxed System.Collections.DictionaryEntry
} // namespace detail

namespace detail
{
Class* KeyValuePairDefinition(); // System.Collections.Generic.KeyValuePair`2
}

// System.Collections.Generic.KeyValuePair`2 (a value type; fields "key" and "value").
template <class K, class V> struct KeyValuePair
{
    // Dictionary's enumerator fills the pair by position, key first and then value, so the order
    // of these two fields matters.
    K Key;
    V Value;

    K get_Key() { return Key; }
    V get_Value() { return Value; }
    static Class* RtInstantiate()
    {
        using P = KeyValuePair<K, V>;
        // The alias P is needed because a type name with a comma in it, such as KeyValuePair<K,
        // V>, would be split into two arguments by the macro below.
        ClassBuilder<P> b(GenericInstanceTag{}, detail::KeyValuePairDefinition());
        b.template genericArguments<K, V>()
            .field("key", &P::Key, FieldAttr::Private)
            .field("value", &P::Value, FieldAttr::Private)
            .template TORVO_RT_METHOD(P, get_Key)
            .template TORVO_RT_METHOD(P, get_Value);
        return b.Commit();
    }
};

// System.Collections.Generic.Dictionary`2
template <class K, class V> struct Dictionary : Object
{
    // The five arrays are allocated, replaced and dropped together; null here stands for "no
    // storage yet". The bucket count equals the entry capacity.
    Array<int32_t>* m_buckets;  // "_buckets"
    // For a live entry this is the masked hash of KeyHash, never negative. Enumeration, searches
    // by value and Rebuild all tell live from removed by its sign.
    Array<int32_t>* m_hashes;   // "_hashes": -1 for a removed entry
    Array<int32_t>* m_next;     // "_next"
    Array<K>* m_keys;           // "_keys"
    Array<V>* m_values;         // "_values"
    // Also the index of the next free slot. Entries are appended here and gaps are not refilled,
    // which is what keeps insertion order.
    int32_t m_used;             // "_used": entry slots in use, removed ones included
    int32_t m_removed;          // "_removed"
    // Goes up with each change that an enumeration must not miss. Enumerators keep a copy and
    // compare.
    int32_t m_version;          // "_version"
    // Has to be set before the first key goes in: the stored hashes were made under it, and
    // changing it later would leave entries in buckets where lookups no longer search.
    StringComparer* m_comparer; // "_comparer"

    using Core = detail::HashCore<K>;

    // Nothing to do, given zeroed object memory: null arrays and zero counters are a valid empty
    // table, and the first Insert allocates.
    void Ctor() {}
    void CtorCapacity(int32_t capacity)
    {
        if (capacity < 0)
            RaiseArgumentOutOfRangeException("capacity", "Non-negative number required.");
        // Capacity 0 allocates nothing. Rebuild is usable on a table without arrays because m_used
        // is 0 and its copy loop never touches them.
        if (capacity > 0)
            Rebuild(detail::NextCapacity(capacity));
    }
    void CtorComparer(StringComparer* comparer) { m_comparer = comparer; }
    // NewObject<Dictionary<K, V>>(capacity) / (comparer)
    void Ctor(int32_t capacity) { CtorCapacity(capacity); }
    void Ctor(StringComparer* comparer) { CtorComparer(comparer); }

    // Removed entries still occupy slots, so the live count is the difference: 5 slots used with 2
    // removed give 3.
    int32_t get_Count() { return m_used - m_removed; }
    StringComparer* get_Comparer() { return m_comparer; }

    // Raises for a missing key instead of returning a default; TryGetValue and FindValue are the
    // ways to ask without an exception.
    V get_Item(K key)
    {
        detail::CheckKeyNotNull(key);
        const int32_t i = Core::Find(m_buckets, m_hashes, m_next, m_keys, m_comparer, key);
        if (i < 0)
            detail::RaiseKeyNotFound(detail::BoxForMessage(key));
        return m_values->Data()[i];
    }
    void set_Item(K key, V value) { Insert(key, value, false); }
    void Add(K key, V value) { Insert(key, value, true); }
    bool TryGetValue(K key, V* value)
    {
        detail::CheckKeyNotNull(key);
        const int32_t i = Core::Find(m_buckets, m_hashes, m_next, m_keys, m_comparer, key);
        if (i < 0)
        {
            // A miss still writes the output, as zero or null, so the caller never reads an old
            // value. A null key raises before that and leaves the output as it was.
            std::memset(static_cast<void*>(value), 0, sizeof(V));
            return false;
        }
        *value = m_values->Data()[i];
        return true;
    }
    bool ContainsKey(K key)
    {
        detail::CheckKeyNotNull(key);
        return Core::Find(m_buckets, m_hashes, m_next, m_keys, m_comparer, key) >= 0;
    }
    // The stored value of `key` in place, or null when absent: one lookup serves a read and a
    // write. The pointer is good until the dictionary changes; after writing through it, call
    // NoteValueChanged, as set_Item would count the change (enumerations in progress then raise).
    V* FindValue(K key)
    {
        detail::CheckKeyNotNull(key);
        const int32_t i = Core::Find(m_buckets, m_hashes, m_next, m_keys, m_comparer, key);
        // Points into m_values itself, so an Insert that rebuilds leaves it aimed at the old
        // array, and a Remove of the key zeroes what it points to.
        return i >= 0 ? &m_values->Data()[i] : nullptr;
    }
    void NoteValueChanged() { ++m_version; }
    bool ContainsValue(V value)
    {
        // A linear walk over the slots. The hash test comes first because removed slots hold
        // zeroed values, which would otherwise match a search for 0 or null.
        for (int32_t i = 0; i < m_used; ++i)
            if (m_hashes->Data()[i] >= 0 && detail::ElementEquals<V>(m_values->Data()[i], value))
                return true;
        return false;
    }
    // Unlinks the entry from its bucket chain and marks the slot, moving no other entry, so the
    // order of the rest stays. Returns false when the key is absent, and then the version does not
    // change.
    bool Remove(K key)
    {
        detail::CheckKeyNotNull(key);
        if (!m_buckets)
            return false;
        const int32_t h = detail::KeyHash<K>(m_comparer, key);
        int32_t* bucket = &m_buckets->Data()[h % m_buckets->Length()];
        int32_t prev = -1;
        // `prev` trails one step behind, also on `continue`, since the step part of the loop still
        // runs. With 4 buckets, hashes 1 and 5 are entries 0 and 1 of bucket 1: the bucket holds
        // 2, next[1] is 0, next[0] is -1. Removing entry 1 sets the bucket to 1; removing entry 0
        // sets next[1] to -1.
        for (int32_t i = *bucket - 1; i >= 0; prev = i, i = m_next->Data()[i])
        {
            if (m_hashes->Data()[i] != h || !detail::KeyEquals<K>(m_comparer, m_keys->Data()[i], key))
                continue;
            if (prev < 0)
                *bucket = m_next->Data()[i] + 1;
            else
                m_next->Data()[prev] = m_next->Data()[i];
            // From here on enumeration, ContainsValue and Rebuild pass over the slot.
            m_hashes->Data()[i] = -1;
            m_next->Data()[i] = -1;
            // Key and value are zeroed so that the dead slot holds no reference to objects the
            // dictionary no longer contains.
            std::memset(static_cast<void*>(&m_keys->Data()[i]), 0, sizeof(K));
            std::memset(static_cast<void*>(&m_values->Data()[i]), 0, sizeof(V));
            ++m_removed;
            ++m_version;
            // Once all entries are gone, appending can start at slot 0 again without a rebuild:
            // each removal unlinked its entry, so all the buckets are already empty.
            if (m_removed == m_used)
                m_used = m_removed = 0;
            return true;
        }
        return false;
    }
    void Clear()
    {
        // Drops the arrays instead of wiping them, so the capacity is lost and the next Insert
        // starts small. A table with no used slots keeps its arrays, for instance those allocated
        // by CtorCapacity.
        if (m_used > 0)
        {
            m_buckets = nullptr;
            m_hashes = nullptr;
            m_next = nullptr;
            m_keys = nullptr;
            m_values = nullptr;
            m_used = m_removed = 0;
        }
        // Counted even when the dictionary was empty, so an enumeration in progress raises after
        // any Clear.
        ++m_version;
    }

    // Enumeration in insertion order; a change to the dictionary while enumerating raises
    // InvalidOperationException on the next MoveNext.
    struct Enumerator
    {
        // A plain C++ value holding a pointer to the dictionary, the current slot (-1 before the
        // first MoveNext) and the version seen at the start.
        Dictionary* m_dict;
        int32_t m_index;
        int32_t m_version;
        bool MoveNext()
        {
            if (m_version != m_dict->m_version)
                detail::RaiseCollectionModified();
            // Steps before it looks, hence the start at -1, and skips removed slots.
            while (++m_index < m_dict->m_used)
                if (m_dict->m_hashes->Data()[m_index] >= 0)
                    return true;
            // Parks the position just past the last slot, so that repeated calls keep returning
            // false and get_Current raises.
            m_index = m_dict->m_used;
            return false;
        }
        KeyValuePair<K, V> get_Current()
        {
            // Catches both ends: the position -1 before the first MoveNext, and m_used after the
            // last one or after Dispose. The version is compared in MoveNext, not here.
            if (m_index < 0 || m_index >= m_dict->m_used)
                detail::RaiseEnumerationNotStarted();
            return {m_dict->m_keys->Data()[m_index], m_dict->m_values->Data()[m_index]};
        }
        void Dispose() { m_index = m_dict->m_used; }
    };
    Enumerator GetEnumerator() { return Enumerator{this, -1, m_version}; }

    // C++ range iteration over (key, value) pairs, with the same modification check.
    struct Iterator
    {
        // Adapts Enumerator to range-for. `more` keeps the result of the last MoveNext, as the
        // loop asks for the end test separately from the step.
        Enumerator e;
        bool more;
        KeyValuePair<K, V> operator*() { return e.get_Current(); }
        Iterator& operator++()
        {
            more = e.MoveNext();
            return *this;
        }
        // Ignores its argument: the loop ends when MoveNext has returned false. Comparing two
        // iterators for position is therefore not possible with it.
        bool operator!=(const Iterator&) const { return more; }
    };
    Iterator begin()
    {
        Iterator it{GetEnumerator(), false};
        // Range-for tests and reads before it steps, so begin has to move onto the first live
        // entry itself. For an empty dictionary `more` is false at once.
        it.more = it.e.MoveNext();
        return it;
    }
    Iterator end() { return Iterator{GetEnumerator(), false}; }

    // A separate list of the live keys in insertion order. Looping over it instead of the
    // dictionary allows the dictionary to be changed inside the loop.
    List<K>* KeysToList()
    {
        List<K>* l = NewList<K>();
        for (int32_t i = 0; i < m_used; ++i)
            if (m_hashes->Data()[i] >= 0)
                l->Add(m_keys->Data()[i]);
        return l;
    }
    // Walks the slots as KeysToList does, so while the dictionary is unchanged, position n in one
    // list belongs to position n in the other.
    List<V>* ValuesToList()
    {
        List<V>* l = NewList<V>();
        for (int32_t i = 0; i < m_used; ++i)
            if (m_hashes->Data()[i] >= 0)
                l->Add(m_values->Data()[i]);
        return l;
    }

    // The managed enumerator (IEnumerator, IDisposable) in insertion order; Current is a boxed
    // DictionaryEntry of the boxed key and value. C++ code uses GetEnumerator or range-for.
    IEnumerator* GetManagedEnumerator()
    {
        // One table per instantiation: the first function reports the version, the second
        // advances. The position is incremented before use, so it has to start at -1, and it ends
        // at m_used as in Enumerator. The functions get a plain Object* and cast it back to this
        // dictionary type.
        static const CollectionEnumeratorOps s_ops{
            [](Object* c) { return static_cast<Dictionary*>(c)->m_version; },
            [](Object* c, int32_t* position, Object** current)
            {
                auto* d = static_cast<Dictionary*>(c);
                while (++*position < d->m_used)
                    if (d->m_hashes->Data()[*position] >= 0)
                    {
                        *current =
                            detail::BoxDictionaryEntry(detail::BoxElement(d->m_keys->Data()[*position]),
                                                       detail::BoxElement(d->m_values->Data()[*position]));
                        return true;
                    }
                *position = d->m_used;
                return false;
            }};
        return NewCollectionEnumerator(this, &s_ops);
    }

    static Class* RtInstantiate()
    {
        using D = Dictionary<K, V>;
        // Describes the type to the runtime under the field names given here. Only what is listed
        // is registered: FindValue, NoteValueChanged, get_Comparer and the list helpers remain C++
        // only. The cast on Ctor picks the overload without parameters.
        ClassBuilder<D> b(GenericInstanceTag{}, detail::CollectionDefinition(0));
        b.template genericArguments<K, V>()
            .field("_buckets", &D::m_buckets, FieldAttr::Private)
            .field("_hashes", &D::m_hashes, FieldAttr::Private)
            .field("_next", &D::m_next, FieldAttr::Private)
            .field("_keys", &D::m_keys, FieldAttr::Private)
            .field("_values", &D::m_values, FieldAttr::Private)
            .field("_used", &D::m_used, FieldAttr::Private)
            .field("_removed", &D::m_removed, FieldAttr::Private)
            .field("_version", &D::m_version, FieldAttr::Private)
            .field("_comparer", &D::m_comparer, FieldAttr::Private)
            .template constructor<static_cast<void (D::*)()>(&D::Ctor)>()
            .template constructor<&D::CtorCapacity>()
            .template constructor<&D::CtorComparer>()
            .template TORVO_RT_METHOD(D, get_Count)
            .template TORVO_RT_METHOD(D, get_Item)
            .template TORVO_RT_METHOD(D, set_Item)
            .template TORVO_RT_METHOD(D, Add)
            .template TORVO_RT_METHOD(D, TryGetValue)
            .template TORVO_RT_METHOD(D, ContainsKey)
            .template TORVO_RT_METHOD(D, ContainsValue)
            .template TORVO_RT_METHOD(D, Remove)
            .template TORVO_RT_METHOD(D, Clear);
        // Registered apart because the C++ name differs from the managed one: GetEnumerator in C++
        // returns the Enumerator struct, while the managed method of that name must return an
        // IEnumerator.
        b.template method<&D::GetManagedEnumerator>(
             "GetEnumerator", MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .template implements<IEnumerable>();
        return b.Commit();
    }

private:
    // Common path of Add and set_Item, which differ only when the key exists. The references refer
    // to the callers' own parameters, not to table slots, so they outlive the Rebuild below.
    void Insert(const K& key, const V& value, bool add)
    {
        detail::CheckKeyNotNull(key);
        const int32_t found = Core::Find(m_buckets, m_hashes, m_next, m_keys, m_comparer, key);
        if (found >= 0)
        {
            // Raised before anything is changed, so a refused Add leaves the table and running
            // enumerations as they were.
            if (add)
                detail::RaiseDuplicateKey(detail::BoxForMessage(key));
            // Only the value is replaced. The key stored first stays: under an ignore-case
            // comparer, setting "KEY" over "Key" keeps "Key" and its place in the order.
            m_values->Data()[found] = value;
            ++m_version;
            return;
        }
        // Removed slots count as full here, so the new size depends on how many entries are live.
        // 4 slots all live: 5 > 2, 10 is asked for and 16 allocated. 16 slots with 3 live: 4 > 8
        // fails, 16 is asked for again and the rebuild just squeezes out the removed entries.
        if (!m_buckets || m_used == m_keys->Length())
            Rebuild(detail::NextCapacity(get_Count() + 1 > m_used / 2 ? 2 * (get_Count() + 1) : m_used));
        const int32_t h = detail::KeyHash<K>(m_comparer, key);
        const int32_t i = m_used++;
        // Taken after the possible Rebuild, since that replaces the bucket array and changes its
        // length.
        int32_t* bucket = &m_buckets->Data()[h % m_buckets->Length()];
        m_hashes->Data()[i] = h;
        // The new entry goes to the front of its chain: it points to the old head, and the bucket
        // then points to it. Chain order is thus newest first, while slot order stays insertion
        // order.
        m_next->Data()[i] = *bucket - 1;
        m_keys->Data()[i] = key;
        m_values->Data()[i] = value;
        *bucket = i + 1;
        ++m_version;
    }
    // New arrays of `capacity` entries holding the live entries in their order.
    void Rebuild(int32_t capacity)
    {
        // The code writes only buckets that get an entry, so it counts on NewArray returning
        // zeroed elements, 0 being the mark of an empty bucket.
        Array<int32_t>* buckets = NewArray<int32_t>(capacity);
        Array<int32_t>* hashes = NewArray<int32_t>(capacity);
        Array<int32_t>* next = NewArray<int32_t>(capacity);
        Array<K>* keys = NewArray<K>(capacity);
        Array<V>* values = NewArray<V>(capacity);
        int32_t n = 0;
        for (int32_t i = 0; i < m_used; ++i)
        {
            // The stored hash is used again, so a rebuild calls neither the hash nor the equality
            // code of the keys.
            const int32_t h = m_hashes->Data()[i];
            if (h < 0)
                continue;
            hashes->Data()[n] = h;
            keys->Data()[n] = m_keys->Data()[i];
            values->Data()[n] = m_values->Data()[i];
            // Chains are built anew because the bucket depends on the capacity: hash 5 is in
            // bucket 1 of 4 but in bucket 5 of 8.
            int32_t* bucket = &buckets->Data()[h % capacity];
            next->Data()[n] = *bucket - 1;
            *bucket = n + 1;
            ++n;
        }
        // The fields change over only after all the copying, which still reads the old arrays. The
        // version is left alone; Insert counts the change itself.
        m_buckets = buckets;
        m_hashes = hashes;
        m_next = next;
        m_keys = keys;
        m_values = values;
        m_used = n;
        m_removed = 0;
    }
};

// Sets the comparer straight after creation, while the table is still empty. Null means ordinal
// comparison for string keys.
template <class K, class V> Dictionary<K, V>* NewDictionary(StringComparer* comparer = nullptr)
{
    auto* d = New<Dictionary<K, V>>();
    d->m_comparer = comparer;
    return d;
}

// The instances that script code names most are compiled once, in the class library
// (src/Collections.cpp), not in every translation unit that uses them.
extern template struct Dictionary<String*, String*>;
// Each instance named here needs its explicit instantiation in the class library; without it, uses
// that are not inlined fail at link time.
extern template struct Dictionary<String*, Object*>;
extern template struct Dictionary<String*, int32_t>;
extern template struct Dictionary<int32_t, int32_t>;
extern template struct Dictionary<int32_t, String*>;
extern template struct Dictionary<Object*, Object*>;

// System.Collections.Generic.HashSet`1 (insertion-order enumeration like Dictionary).
template <class T> struct HashSet : Object
{
    // The same layout and rules as in Dictionary, with the items in the place of the keys and no
    // values array.
    Array<int32_t>* m_buckets;  // "_buckets"
    Array<int32_t>* m_hashes;   // "_hashes"
    Array<int32_t>* m_next;     // "_next"
    Array<T>* m_slots;          // "_slots"
    int32_t m_used;             // "_used"
    // Removed slots that still lie below m_used; Rebuild brings it back to 0.
    int32_t m_removed;          // "_removed"
    int32_t m_version;          // "_version"
    StringComparer* m_comparer; // "_comparer"

    using Core = detail::HashCore<T>;

    void Ctor() {}
    void CtorComparer(StringComparer* comparer) { m_comparer = comparer; }
    void Ctor(StringComparer* comparer) { CtorComparer(comparer); }
    int32_t get_Count() { return m_used - m_removed; }
    bool Contains(T item) { return Core::Find(m_buckets, m_hashes, m_next, m_slots, m_comparer, item) >= 0; }
    // Returns false for an item already present, keeping the stored one and leaving the version
    // unchanged, so adding a duplicate does not disturb an enumeration.
    bool Add(T item)
    {
        if (Contains(item))
            return false;
        // Sized from the live items alone, so a set with many removed slots can shrink here: 16
        // slots with 3 live ask for 8, while 4 slots all live ask for 10 and get 16.
        if (!m_buckets || m_used == m_slots->Length())
            Rebuild(detail::NextCapacity(2 * (get_Count() + 1)));
        const int32_t h = detail::KeyHash<T>(m_comparer, item);
        const int32_t i = m_used++;
        int32_t* bucket = &m_buckets->Data()[h % m_buckets->Length()];
        m_hashes->Data()[i] = h;
        // Linked in at the front of the chain, as in Dictionary: old head into `next`, then the
        // index + 1 into the bucket.
        m_next->Data()[i] = *bucket - 1;
        m_slots->Data()[i] = item;
        *bucket = i + 1;
        ++m_version;
        return true;
    }
    bool Remove(T item)
    {
        if (!m_buckets)
            return false;
        const int32_t h = detail::KeyHash<T>(m_comparer, item);
        int32_t* bucket = &m_buckets->Data()[h % m_buckets->Length()];
        int32_t prev = -1;
        // Walks the chain with `prev` one step behind, so that the match can be unlinked from
        // either the bucket or the entry before it.
        for (int32_t i = *bucket - 1; i >= 0; prev = i, i = m_next->Data()[i])
        {
            if (m_hashes->Data()[i] != h || !detail::KeyEquals<T>(m_comparer, m_slots->Data()[i], item))
                continue;
            if (prev < 0)
                *bucket = m_next->Data()[i] + 1;
            else
                m_next->Data()[prev] = m_next->Data()[i];
            // The unlinked slot is on no chain any more, so its `next` is not followed again; the
            // -1 hash is what hides it from enumeration.
            m_hashes->Data()[i] = -1;
            std::memset(static_cast<void*>(&m_slots->Data()[i]), 0, sizeof(T));
            ++m_removed;
            ++m_version;
            // With every item removed all chains are empty, and the slots can be filled again from
            // 0 in the same arrays.
            if (m_removed == m_used)
                m_used = m_removed = 0;
            return true;
        }
        return false;
    }
    void Clear()
    {
        // Releases the arrays and so the capacity, whether or not the set held anything.
        m_buckets = nullptr;
        m_hashes = nullptr;
        m_next = nullptr;
        m_slots = nullptr;
        m_used = m_removed = 0;
        ++m_version;
    }

    struct Enumerator
    {
        // Works as the enumerator of Dictionary does: starts at -1, skips removed slots, and
        // raises in MoveNext if the set was changed.
        HashSet* m_set;
        int32_t m_index;
        int32_t m_version;
        bool MoveNext()
        {
            if (m_version != m_set->m_version)
                detail::RaiseCollectionModified();
            while (++m_index < m_set->m_used)
                if (m_set->m_hashes->Data()[m_index] >= 0)
                    return true;
            m_index = m_set->m_used;
            return false;
        }
        T get_Current()
        {
            if (m_index < 0 || m_index >= m_set->m_used)
                detail::RaiseEnumerationNotStarted();
            return m_set->m_slots->Data()[m_index];
        }
        void Dispose() { m_index = m_set->m_used; }
    };
    Enumerator GetEnumerator() { return Enumerator{this, -1, m_version}; }
    struct Iterator
    {
        Enumerator e;
        bool more;
        T operator*() { return e.get_Current(); }
        Iterator& operator++()
        {
            more = e.MoveNext();
            return *this;
        }
        // Looks only at its own `more`; the end iterator is a placeholder that range-for requires.
        bool operator!=(const Iterator&) const { return more; }
    };
    Iterator begin()
    {
        Iterator it{GetEnumerator(), false};
        it.more = it.e.MoveNext();
        return it;
    }
    Iterator end() { return Iterator{GetEnumerator(), false}; }

    // The managed enumerator (IEnumerator, IDisposable) in insertion order, values boxed.
    IEnumerator* GetManagedEnumerator()
    {
        // Version and step functions for the managed enumerator, as in Dictionary, but Current is
        // the boxed item itself and not an entry pair.
        static const CollectionEnumeratorOps s_ops{
            [](Object* c) { return static_cast<HashSet*>(c)->m_version; },
            [](Object* c, int32_t* position, Object** current)
            {
                auto* h = static_cast<HashSet*>(c);
                while (++*position < h->m_used)
                    if (h->m_hashes->Data()[*position] >= 0)
                    {
                        *current = detail::BoxElement(h->m_slots->Data()[*position]);
                        return true;
                    }
                *position = h->m_used;
                return false;
            }};
        return NewCollectionEnumerator(this, &s_ops);
    }

    static Class* RtInstantiate()
    {
        using H = HashSet<T>;
        ClassBuilder<H> b(GenericInstanceTag{}, detail::CollectionDefinition(1));
        b.template genericArguments<T>()
            .field("_buckets", &H::m_buckets, FieldAttr::Private)
            .field("_hashes", &H::m_hashes, FieldAttr::Private)
            .field("_next", &H::m_next, FieldAttr::Private)
            .field("_slots", &H::m_slots, FieldAttr::Private)
            .field("_used", &H::m_used, FieldAttr::Private)
            .field("_removed", &H::m_removed, FieldAttr::Private)
            .field("_version", &H::m_version, FieldAttr::Private)
            .field("_comparer", &H::m_comparer, FieldAttr::Private)
            .template constructor<static_cast<void (H::*)()>(&H::Ctor)>()
            .template constructor<&H::CtorComparer>()
            .template TORVO_RT_METHOD(H, get_Count)
            .template TORVO_RT_METHOD(H, Contains)
            .template TORVO_RT_METHOD(H, Add)
            .template TORVO_RT_METHOD(H, Remove)
            .template TORVO_RT_METHOD(H, Clear);
        b.template method<&H::GetManagedEnumerator>(
             "GetEnumerator", MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .template implements<IEnumerable>();
        return b.Commit();
    }

private:
    // Copies the live items, in order, into fresh arrays and chains them again by their stored
    // hashes. Add calls it before it takes a slot, and counts the version afterwards.
    void Rebuild(int32_t capacity)
    {
        Array<int32_t>* buckets = NewArray<int32_t>(capacity);
        Array<int32_t>* hashes = NewArray<int32_t>(capacity);
        Array<int32_t>* next = NewArray<int32_t>(capacity);
        Array<T>* slots = NewArray<T>(capacity);
        int32_t n = 0;
        for (int32_t i = 0; i < m_used; ++i)
        {
            const int32_t h = m_hashes->Data()[i];
            if (h < 0)
                continue;
            hashes->Data()[n] = h;
            slots->Data()[n] = m_slots->Data()[i];
            int32_t* bucket = &buckets->Data()[h % capacity];
            next->Data()[n] = *bucket - 1;
            *bucket = n + 1;
            ++n;
        }
        m_buckets = buckets;
        m_hashes = hashes;
        m_next = next;
        m_slots = slots;
        m_used = n;
        m_removed = 0;
    }
};

// The comparer is put in place before any item is added, as the stored hashes depend on it.
template <class T> HashSet<T>* NewHashSet(StringComparer* comparer = nullptr)
{
    auto* s = New<HashSet<T>>();
    s->m_comparer = comparer;
    return s;
}

extern template struct HashSet<int32_t>;
extern template struct HashSet<String*>;

// System.Collections.Generic.Queue`1: a ring buffer.
template <class T> struct Queue : Object
{
    // Null until the first Enqueue and after Clear. The items need not start at index 0 and may
    // wrap past the end.
    Array<T>* m_array; // "_array"
    int32_t m_head;    // "_head"
    // Kept as a count rather than a tail index, so that a full ring and an empty one, both with
    // the tail at the head, can be told apart.
    int32_t m_size;    // "_size"
    int32_t m_version; // "_version"

    void Ctor() {}
    int32_t get_Count() { return m_size; }
    void Enqueue(T item)
    {
        if (!m_array || m_size == m_array->Length())
            Grow();
        // The slot after the last item, wrapping round: with length 4, head 3 and 2 items (in
        // slots 3 and 0), the new one goes to (3 + 2) % 4 = 1.
        m_array->Data()[(m_head + m_size) % m_array->Length()] = item;
        ++m_size;
        ++m_version;
    }
    T Dequeue()
    {
        if (m_size == 0)
            RaiseInvalidOperationException("Queue empty.");
        // The item is copied out before its slot is zeroed; the zeroing keeps the array from
        // holding on to an object that has left the queue.
        T* slot = &m_array->Data()[m_head];
        T item = *slot;
        std::memset(static_cast<void*>(slot), 0, sizeof(T));
        m_head = (m_head + 1) % m_array->Length();
        --m_size;
        ++m_version;
        return item;
    }
    T Peek()
    {
        if (m_size == 0)
            RaiseInvalidOperationException("Queue empty.");
        // A size above 0 implies that the array exists and that the head slot is filled, so the
        // check above is enough.
        return m_array->Data()[m_head];
    }
    bool Contains(T item)
    {
        for (int32_t i = 0; i < m_size; ++i)
            if (detail::ElementEquals<T>(At(i), item))
                return true;
        return false;
    }
    void Clear()
    {
        m_array = nullptr;
        m_head = m_size = 0;
        ++m_version;
    }
    // Position counted from the head, valid from 0 to m_size - 1. Nothing is checked here, and an
    // empty queue may have no array at all.
    T& At(int32_t i) { return m_array->Data()[(m_head + i) % m_array->Length()]; }
    Array<T>* ToArray()
    {
        // A copy from the head on, with the wrap undone; an empty queue gives an array of length
        // 0.
        Array<T>* a = NewArray<T>(m_size);
        for (int32_t i = 0; i < m_size; ++i)
            a->Data()[i] = At(i);
        return a;
    }

    // The managed enumerator (IEnumerator, IDisposable) from the head, values boxed.
    IEnumerator* GetManagedEnumerator() { return IndexedEnumeration<Queue, &EnumeratedElement>::New(this); }
    // Position 0 is the head, so enumeration runs in the order in which Dequeue would return the
    // items.
    static T& EnumeratedElement(Queue* q, int32_t position) { return q->At(position); }

    static Class* RtInstantiate()
    {
        using Q = Queue<T>;
        ClassBuilder<Q> b(GenericInstanceTag{}, detail::CollectionDefinition(2));
        b.template genericArguments<T>()
            .field("_array", &Q::m_array, FieldAttr::Private)
            .field("_head", &Q::m_head, FieldAttr::Private)
            .field("_size", &Q::m_size, FieldAttr::Private)
            .field("_version", &Q::m_version, FieldAttr::Private)
            .template constructor<&Q::Ctor>()
            .template TORVO_RT_METHOD(Q, get_Count)
            .template TORVO_RT_METHOD(Q, Enqueue)
            .template TORVO_RT_METHOD(Q, Dequeue)
            .template TORVO_RT_METHOD(Q, Peek)
            .template TORVO_RT_METHOD(Q, Contains)
            .template TORVO_RT_METHOD(Q, Clear)
            .template TORVO_RT_METHOD(Q, ToArray);
        b.template method<&Q::GetManagedEnumerator>(
             "GetEnumerator", MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .template implements<IEnumerable>();
        return b.Commit();
    }

private:
    void Grow()
    {
        // Sizes go 4, 8, 16 and so on. Called only when there is no array or no free slot.
        const int32_t capacity = m_array ? 2 * m_array->Length() : 4;
        Array<T>* a = NewArray<T>(capacity);
        // Copies through At, which still reads the old array and head, so a wrapped ring comes out
        // straight: the oldest item lands in slot 0. Array and head may therefore be replaced only
        // after the loop, and both together.
        for (int32_t i = 0; i < m_size; ++i)
            a->Data()[i] = At(i);
        m_array = a;
        m_head = 0;
    }
};

// System.Collections.Generic.Stack`1
template <class T> struct Stack : Object
{
    // Items lie bottom to top in slots 0 to m_size - 1; null until the first Push and after Clear.
    Array<T>* m_array; // "_array"
    int32_t m_size;    // "_size"
    int32_t m_version; // "_version"

    void Ctor() {}
    int32_t get_Count() { return m_size; }
    void Push(T item)
    {
        if (!m_array || m_size == m_array->Length())
        {
            Array<T>* a = NewArray<T>(m_array ? 2 * m_array->Length() : 4);
            // Skips the copy when there is nothing to move, as on the first Push, where there is
            // no old array to read from. The items always start at slot 0, so one block copy does
            // it, unlike in Queue.
            if (m_size > 0)
                std::memcpy(static_cast<void*>(a->Data()), m_array->Data(),
                            sizeof(T) * static_cast<size_t>(m_size));
            m_array = a;
        }
        m_array->Data()[m_size++] = item;
        ++m_version;
    }
    T Pop()
    {
        if (m_size == 0)
            RaiseInvalidOperationException("Stack empty.");
        // The size drops first, which makes it the index of the top item: with 3 items, slot 2 is
        // read, then zeroed so that it keeps no reference.
        T* slot = &m_array->Data()[--m_size];
        T item = *slot;
        std::memset(static_cast<void*>(slot), 0, sizeof(T));
        ++m_version;
        return item;
    }
    T Peek()
    {
        if (m_size == 0)
            RaiseInvalidOperationException("Stack empty.");
        return m_array->Data()[m_size - 1];
    }
    bool Contains(T item)
    {
        // Searches from the bottom up, which makes no difference to the yes or no answer.
        for (int32_t i = 0; i < m_size; ++i)
            if (detail::ElementEquals<T>(m_array->Data()[i], item))
                return true;
        return false;
    }
    void Clear()
    {
        m_array = nullptr;
        m_size = 0;
        ++m_version;
    }
    // Top first, like the enumeration order of a stack.
    Array<T>* ToArray()
    {
        Array<T>* a = NewArray<T>(m_size);
        // With 3 items, slots 2, 1, 0 go to positions 0, 1, 2.
        for (int32_t i = 0; i < m_size; ++i)
            a->Data()[i] = m_array->Data()[m_size - 1 - i];
        return a;
    }

    // The managed enumerator (IEnumerator, IDisposable) from the top, values boxed.
    IEnumerator* GetManagedEnumerator() { return IndexedEnumeration<Stack, &EnumeratedElement>::New(this); }
    static T& EnumeratedElement(Stack* st, int32_t position)
    {
        // Position 0 is the top, matching ToArray and the order of Pop. The position is not
        // checked here.
        return st->m_array->Data()[st->m_size - 1 - position];
    }

    static Class* RtInstantiate()
    {
        using S = Stack<T>;
        ClassBuilder<S> b(GenericInstanceTag{}, detail::CollectionDefinition(3));
        b.template genericArguments<T>()
            .field("_array", &S::m_array, FieldAttr::Private)
            .field("_size", &S::m_size, FieldAttr::Private)
            .field("_version", &S::m_version, FieldAttr::Private)
            .template constructor<&S::Ctor>()
            .template TORVO_RT_METHOD(S, get_Count)
            .template TORVO_RT_METHOD(S, Push)
            .template TORVO_RT_METHOD(S, Pop)
            .template TORVO_RT_METHOD(S, Peek)
            .template TORVO_RT_METHOD(S, Contains)
            .template TORVO_RT_METHOD(S, Clear)
            .template TORVO_RT_METHOD(S, ToArray);
        b.template method<&S::GetManagedEnumerator>(
             "GetEnumerator", MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .template implements<IEnumerable>();
        return b.Commit();
    }
};

// System.Collections.IList, IDictionary, IDictionaryEnumerator (interfaces; C++ callers use the
// classes directly, reflection and the engine dispatch through these records).
struct IList : Object
{
};
// These interface records have no fields of their own; they give the interfaces a C++ type to be
// named by, as in implements<IEnumerable>() above.
struct IDictionary : Object
{
};
struct IDictionaryEnumerator : Object
{
};
Method* CoreMethodIListGetCount();
Method* CoreMethodIListGetItem();
Method* CoreMethodIDictionaryGetEnumerator();
Method* CoreMethodIDictionaryEnumeratorGetKey();
Method* CoreMethodIDictionaryEnumeratorGetValue();

// System.Collections.DictionaryEntry
struct DictionaryEntry
{
    // A plain struct, not derived from Object, so it travels as an Object* only in boxed form, see
    // BoxDictionaryEntry.
    Object* m_key;   // "_key"
    Object* m_value; // "_value"
    static Class* RtInstantiate();
};

// System.Collections.ArrayList: a list of objects.
struct ArrayList : Object
{
    Array<Object*>* m_items; // "_items"
    // The number of items in use, which is what get_Count reports; it is separate from the length
    // of m_items.
    int32_t m_size;          // "_size"
    int32_t m_version;       // "_version"

    void Ctor() {}
    int32_t get_Count() { return m_size; }
    Object* get_Item(int32_t index);
    void set_Item(int32_t index, Object* value);
    int32_t Add(Object* value);
    void Insert(int32_t index, Object* value);
    void RemoveAt(int32_t index);
    void Remove(Object* value);
    int32_t IndexOf(Object* value);
    // Relies on IndexOf returning a negative number when the value is not in the list.
    bool Contains(Object* value) { return IndexOf(value) >= 0; }
    void Clear();
    IEnumerator* GetEnumerator();
    static Class* RtInstantiate();
};

// System.Collections.Hashtable: object keys and values, insertion-order enumeration.
struct Hashtable : Object
{
    // The key type is Object*, so keys are matched by reference first and then by ElementEquals. A
    // StringComparer would have no effect in this table, even for keys that are strings.
    Dictionary<Object*, Object*>* m_table; // "_table"

    void Ctor();
    int32_t get_Count();
    Object* get_Item(Object* key); // null when absent
    void set_Item(Object* key, Object* value);
    void Add(Object* key, Object* value);
    bool ContainsKey(Object* key);
    // A second name for ContainsKey: it looks for keys, not values.
    bool Contains(Object* key) { return ContainsKey(key); }
    void Remove(Object* key);
    void Clear();
    ArrayList* get_Keys();
    ArrayList* get_Values();
    IEnumerator* GetEnumerator(); // an IDictionaryEnumerator in insertion order
    static Class* RtInstantiate();
};

// The enumerator of Hashtable (IDictionaryEnumerator, IEnumerator, IDisposable); Current is a
// boxed DictionaryEntry.
struct HashtableEnumerator : Object
{
    // Refers to the inner dictionary and not to the Hashtable, whose own fields hold no version or
    // slot index.
    Dictionary<Object*, Object*>* m_table; // "_table"
    int32_t m_index;                       // "_index"
    int32_t m_version;                     // "_version"

    bool MoveNext();
    Object* get_Current();
    Object* get_Key();
    Object* get_Value();
    void Reset();
    // Empty, since the enumerator owns nothing beyond a reference and two numbers. Unlike Dispose
    // of the C++ enumerators, it does not move the position to the end.
    void Dispose() {}
    static Class* RtInstantiate();

private:
    void CheckCurrent();
};

// The managed enumerator of ArrayList (IEnumerator, IDisposable).
struct ArrayListEnumerator : Object
{
    ArrayList* m_list; // "_list"
    int32_t m_index;   // "_index"
    int32_t m_version; // "_version"
    // The current item is kept in a field of its own, next to the position; HashtableEnumerator
    // has no such field.
    Object* m_current; // "_current"

    bool MoveNext();
    Object* get_Current();
    void Reset();
    void Dispose();
    static Class* RtInstantiate();
};

} // namespace rt
