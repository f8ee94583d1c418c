/*
 * Backs the managed collection classes: it registers their runtime classes and implements the
 * string comparers, ArrayList, Hashtable and the enumerators of both. Hashtable keeps its entries
 * in a Dictionary of objects that is made on first need, while ArrayList manages its own growing
 * array. An enumerator copies the version number of its collection when it is made, and MoveNext
 * and Reset raise once that number differs. The interfaces have to be registered before a class
 * that implements them, so the RtInstantiate methods concerned and the CoreMethod accessors call
 * the registration themselves.
 */
#include "platform/runtime/lib/Collections.h"

#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/src/LibInternal.h"

namespace rt
{

namespace detail
{
// Gives the open generic definition for a number: 0 Dictionary`2, 1 HashSet`1, 2 Queue`1, 3
// Stack`1. The first call registers all four at once and later calls only index the table. `which`
// is not range-checked, so callers must stay within 0 to 3, and the order of the entries must not
// change without them.
Class* CollectionDefinition(int which)
{
    static Class* const s_defs[4] = {
        RegisterGenericDefinition(GetCorlib(), "System.Collections.Generic", "Dictionary`2", 2,
                                  kPublicSerializable, &g_classSlot<Object>, nullptr),
        RegisterGenericDefinition(GetCorlib(), "System.Collections.Generic", "HashSet`1", 1,
                                  kPublicSerializable, &g_classSlot<Object>, nullptr),
        RegisterGenericDefinition(GetCorlib(), "System.Collections.Generic", "Queue`1", 1,
                                  kPublicSerializable, &g_classSlot<Object>, nullptr),
        RegisterGenericDefinition(GetCorlib(), "System.Collections.Generic", "Stack`1", 1,
                                  kPublicSerializable, &g_classSlot<Object>, nullptr),
    };
    return s_defs[which];
}

Class* KeyValuePairDefinition()
{
    // KeyValuePair`2 hangs under ValueType, where the four collection definitions hang under
    // Object.
    static Class* const s_def =
        RegisterGenericDefinition(GetCorlib(), "System.Collections.Generic", "KeyValuePair`2", 2,
                                  kPublicSerializable, &g_classSlot<ValueType>, nullptr);
    return s_def;
}

Object* BoxDictionaryEntry(Object* key, Object* value)
{
    return BoxValue(DictionaryEntry{key, value});
}

// Compares character by character after upper-casing each one, so a match never spans different
// lengths: "ß" and "SS" are unequal because 1 differs from 2.
bool StringEqualsIgnoreCase(const String* a, const String* b)
{
    // The pointer test also settles the case of two nulls, which count as equal; the next test
    // then makes a single null unequal and keeps the loop from reading through it.
    if (a == b)
        return true;
    if (!a || !b || a->m_length != b->m_length)
        return false;
    for (int32_t i = 0; i < a->m_length; ++i)
        if (CharToUpperInvariant(a->Chars()[i]) != CharToUpperInvariant(b->Chars()[i]))
            return false;
    return true;
}

// Folds case with the same function as StringEqualsIgnoreCase. The two must stay in step, or
// strings that compare equal would land under different hashes and lookups would miss them.
int32_t StringHashIgnoreCase(const String* s)
{
    if (!s)
        return 0;
    // Unsigned, so that overflow wraps instead of being undefined.
    uint32_t h = 0;
    // Each step is h * 31 + c, written as a shift and a subtraction. For "ab": 'A' is 65, then 65
    // * 31 + 'B' (66) gives 2081, the same as for "AB".
    for (int32_t i = 0; i < s->m_length; ++i)
        h = (h << 5) - h + CharToUpperInvariant(s->Chars()[i]);
    return static_cast<int32_t>(h);
}

void RaiseCollectionModified()
{
    RaiseInvalidOperationException("Collection was modified; enumeration operation may not execute.");
}
void RaiseEnumerationNotStarted()
{
    RaiseInvalidOperationException("Enumeration has either not started or has already finished.");
}
void RaiseDuplicateKey(Object* key)
{
    // A null key is shown as empty text, so building the message does not itself call
    // ObjectToString on null. The local string owns the characters that c_str() hands to the
    // formatter.
    const std::string text = key ? StringToUtf8(ObjectToString(key)) : std::string();
    RaiseArgumentException(nullptr, "An item with the same key has already been added. Key: %s",
                           text.c_str());
}
void RaiseKeyNotFound(Object* key)
{
    const std::string text = key ? StringToUtf8(ObjectToString(key)) : std::string();
    RaiseKeyNotFoundException("The given key '%s' was not present in the dictionary.", text.c_str());
}
} // namespace detail

// --- StringComparer ------------------------------------------------------------------------

StringComparer* StringComparer::get_Ordinal()
{
    // Sets neither flag, so this comparer depends on both being zero in a new object. Like the
    // other getters it returns one shared instance, made on the first call.
    static StringComparer* s_ordinal = [] { return New<StringComparer>(); }();
    return s_ordinal;
}
StringComparer* StringComparer::get_OrdinalIgnoreCase()
{
    static StringComparer* s_ignoreCase = []
    {
        StringComparer* c = New<StringComparer>();
        c->m_ignoreCase = 1;
        return c;
    }();
    return s_ignoreCase;
}
StringComparer* StringComparer::get_CurrentCulture()
{
    // The culture flag alone: Compare then follows the current culture's order, while Equals and
    // GetHashCode look only at m_ignoreCase.
    static StringComparer* s_culture = []
    {
        StringComparer* c = New<StringComparer>();
        c->m_culture = 1;
        return c;
    }();
    return s_culture;
}
StringComparer* StringComparer::get_CurrentCultureIgnoreCase()
{
    static StringComparer* s_cultureIgnoreCase = []
    {
        StringComparer* c = New<StringComparer>();
        c->m_ignoreCase = 1;
        c->m_culture = 1;
        return c;
    }();
    return s_cultureIgnoreCase;
}
// Equals and GetHashCode must choose by the same flag, m_ignoreCase, so that strings equal under
// this comparer also hash alike. m_culture has no say in either.
bool StringComparer::Equals(String* a, String* b)
{
    return m_ignoreCase ? detail::StringEqualsIgnoreCase(a, b) : StringEquals(a, b);
}
int32_t StringComparer::GetHashCode(String* s)
{
    // Null is refused here although StringHashIgnoreCase would answer 0 for it; Equals, by
    // contrast, accepts null on either side.
    if (!s)
        RaiseArgumentNullException("obj");
    return m_ignoreCase ? detail::StringHashIgnoreCase(s) : StringHash(s);
}
// The one place where m_culture matters: with it set the order is linguistic, without it the order
// goes by character values. m_ignoreCase applies on both routes.
int32_t StringComparer::Compare(String* a, String* b)
{
    if (m_culture)
        return StringCompare(a, b,
                             m_ignoreCase ? StringComparison::CurrentCultureIgnoreCase
                                          : StringComparison::CurrentCulture);
    return StringCompareOrdinal(a, b, m_ignoreCase != 0);
}
Class* StringComparer::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<StringComparer>(GetCorlib(), "System", "StringComparer", detail::kPublicSerializable)
            .field("_ignoreCase", &StringComparer::m_ignoreCase, FieldAttr::Private)
            .field("_culture", &StringComparer::m_culture, FieldAttr::Private)
            .TORVO_RT_METHOD(StringComparer, get_Ordinal)
            .TORVO_RT_METHOD(StringComparer, get_OrdinalIgnoreCase)
            .TORVO_RT_METHOD(StringComparer, get_CurrentCulture)
            .TORVO_RT_METHOD(StringComparer, get_CurrentCultureIgnoreCase)
            .TORVO_RT_METHOD(StringComparer, get_InvariantCulture)
            .TORVO_RT_METHOD(StringComparer, get_InvariantCultureIgnoreCase)
            .TORVO_RT_METHOD(StringComparer, Equals)
            .TORVO_RT_METHOD(StringComparer, GetHashCode)
            .TORVO_RT_METHOD(StringComparer, Compare)
            .Commit();
    return s_class;
}

namespace
{
// Flags for methods that fill an interface slot: callable through the interface, and closed to
// further overriding.
constexpr uint32_t kVirtual = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
// These slots stay null until RegisterCollectionInterfaces has run. Read them through the
// CoreMethod functions below, which make sure of that first.
Method* g_iListGetCount = nullptr;
Method* g_iListGetItem = nullptr;
Method* g_iDictionaryGetEnumerator = nullptr;
Method* g_iDictionaryEnumeratorGetKey = nullptr;
Method* g_iDictionaryEnumeratorGetValue = nullptr;

// The interfaces register once, before the classes that implement them.
void RegisterCollectionInterfaces()
{
    // A function-local static runs its initialiser once, even when several threads arrive
    // together, so repeated calls cost only a check. The bool exists just to carry that guarantee.
    static const bool s_done = []
    {
        constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
        ClassBuilder<IList>(GetCorlib(), "System.Collections", "IList", I)
            .abstractMethod<int32_t()>("get_Count", &g_iListGetCount)
            .abstractMethod<Object*(int32_t)>("get_Item", &g_iListGetItem)
            .Commit();
        ClassBuilder<IDictionary>(GetCorlib(), "System.Collections", "IDictionary", I)
            .abstractMethod<IEnumerator*()>("GetEnumerator", &g_iDictionaryGetEnumerator)
            .Commit();
        ClassBuilder<IDictionaryEnumerator>(GetCorlib(), "System.Collections", "IDictionaryEnumerator", I)
            .abstractMethod<Object*()>("get_Key", &g_iDictionaryEnumeratorGetKey)
            .abstractMethod<Object*()>("get_Value", &g_iDictionaryEnumeratorGetValue)
            .Commit();
        return true;
    }();
    (void)s_done;
}
} // namespace

// This and the four accessors after it register first and read the slot second; the other way
// round, the first caller would get null.
Method* CoreMethodIListGetCount()
{
    RegisterCollectionInterfaces();
    return g_iListGetCount;
}
Method* CoreMethodIListGetItem()
{
    RegisterCollectionInterfaces();
    return g_iListGetItem;
}
Method* CoreMethodIDictionaryGetEnumerator()
{
    RegisterCollectionInterfaces();
    return g_iDictionaryGetEnumerator;
}
Method* CoreMethodIDictionaryEnumeratorGetKey()
{
    RegisterCollectionInterfaces();
    return g_iDictionaryEnumeratorGetKey;
}
Method* CoreMethodIDictionaryEnumeratorGetValue()
{
    RegisterCollectionInterfaces();
    return g_iDictionaryEnumeratorGetValue;
}

Class* DictionaryEntry::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<DictionaryEntry>(GetCorlib(), "System.Collections", "DictionaryEntry",
                                      detail::kPublicSerializable)
            .field("_key", &DictionaryEntry::m_key, FieldAttr::Private)
            .field("_value", &DictionaryEntry::m_value, FieldAttr::Private)
            .Commit();
    return s_class;
}

// --- ArrayList -----------------------------------------------------------------------------

static void CheckIndex(int32_t index, int32_t size)
{
    // The unsigned comparison covers both ends in one test: -1 becomes 4294967295, which is at
    // least as large as any size. An index equal to the size is refused too.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(size))
        RaiseArgumentOutOfRangeException("index",
                                         "Index was out of range. Must be non-negative and less than "
                                         "the size of the collection.");
}

Object* ArrayList::get_Item(int32_t index)
{
    CheckIndex(index, m_size);
    return m_items->Data()[index];
}
void ArrayList::set_Item(int32_t index, Object* value)
{
    CheckIndex(index, m_size);
    m_items->Data()[index] = value;
    // Replacing an element counts as a change, so an enumerator made earlier raises on its next
    // MoveNext, although the size is the same.
    ++m_version;
}
// Appends through Insert, so growth and the version step happen in one place. The result is the
// index of the new element: the first Add returns 0.
int32_t ArrayList::Add(Object* value)
{
    Insert(m_size, value);
    return m_size - 1;
}
void ArrayList::Insert(int32_t index, Object* value)
{
    // Unlike CheckIndex this lets index equal m_size, which is how Add appends.
    if (static_cast<uint32_t>(index) > static_cast<uint32_t>(m_size))
        RaiseArgumentOutOfRangeException("index", "Insertion index was out of range.");
    // Full or not yet allocated: capacity goes 4, 8, 16 and so on. The elements are copied before
    // m_items is switched to the new array.
    if (!m_items || m_size == m_items->Length())
    {
        auto* a = NewArray<Object*>(m_items ? 2 * m_items->Length() : 4);
        for (int32_t i = 0; i < m_size; ++i)
            a->Data()[i] = m_items->Data()[i];
        m_items = a;
    }
    // Runs from the end downwards so that no element is overwritten before it has moved. Inserting
    // x at 1 into [a, b, c] moves c to slot 3, then b to slot 2, and x goes into slot 1.
    for (int32_t i = m_size; i > index; --i)
        m_items->Data()[i] = m_items->Data()[i - 1];
    m_items->Data()[index] = value;
    ++m_size;
    ++m_version;
}
void ArrayList::RemoveAt(int32_t index)
{
    CheckIndex(index, m_size);
    // Closes the gap from the left; removing index 1 of [a, b, c] copies c over b.
    for (int32_t i = index; i + 1 < m_size; ++i)
        m_items->Data()[i] = m_items->Data()[i + 1];
    // Shrinks the size first and clears the slot that fell free, so the array does not keep a
    // stale reference to the former last element.
    m_items->Data()[--m_size] = nullptr;
    ++m_version;
}
// Takes out the first match only; a value that is absent changes nothing, not even the version.
void ArrayList::Remove(Object* value)
{
    const int32_t i = IndexOf(value);
    if (i >= 0)
        RemoveAt(i);
}
int32_t ArrayList::IndexOf(Object* value)
{
    for (int32_t i = 0; i < m_size; ++i)
    {
        Object* o = m_items->Data()[i];
        // Identity comes first, which also finds a stored null when null is sought. ObjectEquals
        // is reached only with two non-null objects.
        if (o == value || (o && value && ObjectEquals(o, value)))
            return i;
    }
    return -1;
}
// Drops the array instead of emptying it, so the next Insert starts again at capacity 4.
void ArrayList::Clear()
{
    m_items = nullptr;
    m_size = 0;
    ++m_version;
}
// The enumerator starts before the first element, so MoveNext has to be called before get_Current.
// The cast keeps the address as it is; the enumerator's role as IEnumerator comes from the
// implements entry in its RtInstantiate.
IEnumerator* ArrayList::GetEnumerator()
{
    auto* e = New<ArrayListEnumerator>();
    e->m_list = this;
    e->m_index = -1;
    e->m_version = m_version;
    return reinterpret_cast<IEnumerator*>(e);
}
Class* ArrayList::RtInstantiate()
{
    RegisterCollectionInterfaces();
    static Class* const s_class =
        ClassBuilder<ArrayList>(GetCorlib(), "System.Collections", "ArrayList", detail::kPublicSerializable)
            .field("_items", &ArrayList::m_items, FieldAttr::Private)
            .field("_size", &ArrayList::m_size, FieldAttr::Private)
            .field("_version", &ArrayList::m_version, FieldAttr::Private)
            .constructor<&ArrayList::Ctor>()
            .TORVO_RT_METHOD(ArrayList, get_Count, kVirtual)
            .TORVO_RT_METHOD(ArrayList, get_Item, kVirtual)
            .TORVO_RT_METHOD(ArrayList, set_Item)
            .TORVO_RT_METHOD(ArrayList, Add)
            .TORVO_RT_METHOD(ArrayList, Insert)
            .TORVO_RT_METHOD(ArrayList, RemoveAt)
            .TORVO_RT_METHOD(ArrayList, Remove)
            .TORVO_RT_METHOD(ArrayList, IndexOf)
            .TORVO_RT_METHOD(ArrayList, Contains)
            .TORVO_RT_METHOD(ArrayList, Clear)
            .TORVO_RT_METHOD(ArrayList, GetEnumerator, MethodAttr::Public | MethodAttr::Virtual)
            .implements<IEnumerable>()
            .implements<IList>()
            .Commit();
    return s_class;
}

bool ArrayListEnumerator::MoveNext()
{
    if (m_version != m_list->m_version)
        detail::RaiseCollectionModified();
    if (m_index + 1 < m_list->m_size)
    {
        // The element is kept in m_current, so get_Current returns what this step saw and does not
        // read the array again.
        m_current = m_list->m_items->Data()[++m_index];
        return true;
    }
    // Parks the index at the size: get_Current then raises, and further MoveNext calls keep
    // returning false.
    m_index = m_list->m_size;
    m_current = nullptr;
    return false;
}
Object* ArrayListEnumerator::get_Current()
{
    if (m_index < 0 || m_index >= m_list->m_size)
        detail::RaiseEnumerationNotStarted();
    return m_current;
}
void ArrayListEnumerator::Reset()
{
    if (m_version != m_list->m_version)
        detail::RaiseCollectionModified();
    m_index = -1;
    m_current = nullptr;
}
void ArrayListEnumerator::Dispose()
{
    m_current = nullptr;
}
Class* ArrayListEnumerator::RtInstantiate()
{
    constexpr uint32_t V = kVirtual;
    static Class* const s_class =
        ClassBuilder<ArrayListEnumerator>(GetCorlib(), "System.Collections", "ArrayListEnumeratorSimple",
                                          TypeAttr::Sealed)
            .implements<IEnumerator>()
            .implements<IDisposable>()
            .field("_list", &ArrayListEnumerator::m_list, FieldAttr::Private)
            .field("_index", &ArrayListEnumerator::m_index, FieldAttr::Private)
            .field("_version", &ArrayListEnumerator::m_version, FieldAttr::Private)
            .field("_current", &ArrayListEnumerator::m_current, FieldAttr::Private)
            .TORVO_RT_METHOD(ArrayListEnumerator, MoveNext, V)
            .TORVO_RT_METHOD(ArrayListEnumerator, get_Current, V)
            .TORVO_RT_METHOD(ArrayListEnumerator, Reset, V)
            .TORVO_RT_METHOD(ArrayListEnumerator, Dispose, V)
            .Commit();
    return s_class;
}

// --- Hashtable -----------------------------------------------------------------------------

void Hashtable::Ctor()
{
    m_table = NewDictionary<Object*, Object*>();
}
// Makes the dictionary on demand, so a Hashtable whose Ctor has not run still works. Members that
// need the table go through here; get_Count does without and reports 0.
static Dictionary<Object*, Object*>* TableOf(Hashtable* h)
{
    if (!h->m_table)
        h->m_table = NewDictionary<Object*, Object*>();
    return h->m_table;
}
int32_t Hashtable::get_Count()
{
    return m_table ? m_table->get_Count() : 0;
}
// A missing key gives null, not an exception, so a stored null looks the same as an absent key;
// ContainsKey tells them apart.
Object* Hashtable::get_Item(Object* key)
{
    Object* v = nullptr;
    TableOf(this)->TryGetValue(key, &v);
    return v;
}
void Hashtable::set_Item(Object* key, Object* value)
{
    TableOf(this)->set_Item(key, value);
}
void Hashtable::Add(Object* key, Object* value)
{
    TableOf(this)->Add(key, value);
}
bool Hashtable::ContainsKey(Object* key)
{
    return TableOf(this)->ContainsKey(key);
}
void Hashtable::Remove(Object* key)
{
    TableOf(this)->Remove(key);
}
void Hashtable::Clear()
{
    TableOf(this)->Clear();
}
// Returns a new list, so changing it leaves the table alone and later changes to the table do not
// show in it. With no change in between, get_Values walks the same order, so equal indexes belong
// together.
ArrayList* Hashtable::get_Keys()
{
    auto* l = NewObject<ArrayList>();
    for (auto kv : *TableOf(this))
        l->Add(kv.Key);
    return l;
}
ArrayList* Hashtable::get_Values()
{
    auto* l = NewObject<ArrayList>();
    for (auto kv : *TableOf(this))
        l->Add(kv.Value);
    return l;
}
Class* Hashtable::RtInstantiate()
{
    RegisterCollectionInterfaces();
    static Class* const s_class =
        ClassBuilder<Hashtable>(GetCorlib(), "System.Collections", "Hashtable", detail::kPublicSerializable)
            .field("_table", &Hashtable::m_table, FieldAttr::Private)
            .constructor<&Hashtable::Ctor>()
            .TORVO_RT_METHOD(Hashtable, get_Count)
            .TORVO_RT_METHOD(Hashtable, get_Item)
            .TORVO_RT_METHOD(Hashtable, set_Item)
            .TORVO_RT_METHOD(Hashtable, Add)
            .TORVO_RT_METHOD(Hashtable, ContainsKey)
            .TORVO_RT_METHOD(Hashtable, Contains)
            .TORVO_RT_METHOD(Hashtable, Remove)
            .TORVO_RT_METHOD(Hashtable, Clear)
            .TORVO_RT_METHOD(Hashtable, get_Keys)
            .TORVO_RT_METHOD(Hashtable, get_Values)
            .TORVO_RT_METHOD(Hashtable, GetEnumerator, kVirtual)
            .implements<IDictionary>()
            .implements<IEnumerable>()
            .Commit();
    return s_class;
}

IEnumerator* Hashtable::GetEnumerator()
{
    auto* e = New<HashtableEnumerator>();
    // Going through TableOf means the enumerator never holds a null table, even for a Hashtable
    // that was never filled.
    e->m_table = TableOf(this);
    e->m_index = -1;
    e->m_version = e->m_table->m_version;
    return reinterpret_cast<IEnumerator*>(e);
}

bool HashtableEnumerator::MoveNext()
{
    if (m_version != m_table->m_version)
        detail::RaiseCollectionModified();
    // Slots up to m_used may include ones without a live entry; a negative hash marks those and
    // they are skipped.
    while (++m_index < m_table->m_used)
        if (m_table->m_hashes->Data()[m_index] >= 0)
            return true;
    // The loop has already stepped past the end. Setting the index back keeps it from creeping
    // upwards when MoveNext is called again and again.
    m_index = m_table->m_used;
    return false;
}
void HashtableEnumerator::CheckCurrent()
{
    if (m_index < 0 || m_index >= m_table->m_used)
        detail::RaiseEnumerationNotStarted();
}
Object* HashtableEnumerator::get_Key()
{
    CheckCurrent();
    return m_table->m_keys->Data()[m_index];
}
Object* HashtableEnumerator::get_Value()
{
    CheckCurrent();
    return m_table->m_values->Data()[m_index];
}
// Boxes a fresh DictionaryEntry on every call; get_Key and get_Value read the same slot without
// that allocation.
Object* HashtableEnumerator::get_Current()
{
    CheckCurrent();
    DictionaryEntry entry{m_table->m_keys->Data()[m_index], m_table->m_values->Data()[m_index]};
    return BoxValue(entry);
}
void HashtableEnumerator::Reset()
{
    if (m_version != m_table->m_version)
        detail::RaiseCollectionModified();
    m_index = -1;
}
Class* HashtableEnumerator::RtInstantiate()
{
    RegisterCollectionInterfaces();
    using E = HashtableEnumerator;
    static Class* const s_class =
        ClassBuilder<E>(GetCorlib(), "System.Collections", "HashtableEnumerator", TypeAttr::Sealed)
            .implements<IDictionaryEnumerator>()
            .implements<IEnumerator>()
            .implements<IDisposable>()
            .field("_table", &E::m_table, FieldAttr::Private)
            .field("_index", &E::m_index, FieldAttr::Private)
            .field("_version", &E::m_version, FieldAttr::Private)
            .TORVO_RT_METHOD(E, MoveNext, kVirtual)
            .TORVO_RT_METHOD(E, get_Current, kVirtual)
            .TORVO_RT_METHOD(E, get_Key, kVirtual)
            .TORVO_RT_METHOD(E, get_Value, kVirtual)
            .TORVO_RT_METHOD(E, Reset, kVirtual)
            .TORVO_RT_METHOD(E, Dispose, kVirtual)
            .Commit();
    return s_class;
}

// Explicit instantiations: every member of the template is compiled here for these argument types,
// including members that nothing in this code calls.
template struct Dictionary<String*, String*>;
template struct Dictionary<String*, Object*>;
template struct Dictionary<String*, int32_t>;
template struct Dictionary<int32_t, int32_t>;
template struct Dictionary<int32_t, String*>;
template struct Dictionary<Object*, Object*>;
template struct HashSet<int32_t>;
template struct HashSet<String*>;

} // namespace rt
