/*
 * Runs the managed collections by direct C++ calls, by reflection and through the core's interface
 * methods, and compares contents, order and raised errors. Keys flattens a dictionary with a
 * range-for, while WalkThroughInterfaces drives an enumerator by runtime invocation and hands each
 * element to a formatter such as IntText. Expected failures run as lambdas inside ThrownClass,
 * whose result is compared with an exception class name. Two rules recur: dictionaries and sets
 * enumerate in insertion order, and changing a collection makes enumerators taken earlier raise on
 * their next MoveNext.
 */
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using rt::String;

// Flattens the dictionary in enumeration order to strings such as "a=10", so one vector comparison
// checks order, stored key spelling and values together.
std::vector<std::string> Keys(rt::Dictionary<String*, int32_t>* d)
{
    std::vector<std::string> out;
    for (auto kv : *d)
        out.push_back(rt::StringToUtf8(kv.Key) + "=" + std::to_string(kv.Value));
    return out;
}

TEST(Dictionary, EnumeratesInInsertionOrderAcrossRemovalsAndGrowth)
{
    auto* d = rt::NewDictionary<String*, int32_t>();
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        d->Add(S(names[i]), i);
    // Both removals hit the middle of the sequence. If a new key took over a freed position in the
    // order, "f" would show up between "a" and "e" and the comparison below would fail.
    EXPECT_TRUE(d->Remove(S("b")));
    EXPECT_TRUE(d->Remove(S("d")));
    EXPECT_FALSE(d->Remove(S("zz")));
    d->Add(S("f"), 5);
    d->set_Item(S("a"), 10); // replacing keeps the position
    d->Add(S("b"), 6);       // a removed key comes back at the end
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a=10", "c=2", "e=4", "f=5", "b=6"}));
    for (int i = 0; i < 100; ++i)
        d->Add(S(("k" + std::to_string(i)).c_str()), i);
    d->Remove(S("k0"));
    auto k = Keys(d);
    // Five earlier entries plus 100 new ones minus "k0" give 104. Indexes 0 to 4 still hold the
    // early entries, so "k1" moves up to index 5 directly after "b".
    ASSERT_EQ(k.size(), 104u);
    EXPECT_EQ(k[4], "b=6");
    EXPECT_EQ(k[5], "k1=1");
    EXPECT_EQ(k.back(), "k99=99");
    EXPECT_EQ(d->get_Count(), 104);
}

TEST(Dictionary, LookupErrorsAndTryGetValue)
{
    auto* d = rt::NewDictionary<String*, int32_t>();
    d->Add(S("x"), 1);
    int32_t v = -1;
    EXPECT_TRUE(d->TryGetValue(S("x"), &v));
    EXPECT_EQ(v, 1);
    // The default comparer is case sensitive, so "X" misses. The miss also overwrites v, which
    // held 1 from the hit before, with zero; a caller can't keep a fallback value in it.
    EXPECT_FALSE(d->TryGetValue(S("X"), &v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ThrownClass([&] { d->get_Item(S("missing")); }), "KeyNotFoundException");
    EXPECT_EQ(ThrownClass([&] { d->Add(S("x"), 2); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { d->get_Item(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(ThrownClass([&] { d->Add(nullptr, 2); }), "ArgumentNullException");
}

TEST(Dictionary, CaseInsensitiveComparer)
{
    auto* d = rt::NewDictionary<String*, int32_t>(rt::StringComparer::get_OrdinalIgnoreCase());
    d->Add(S("Key"), 1);
    EXPECT_TRUE(d->ContainsKey(S("KEY")));
    EXPECT_TRUE(d->ContainsKey(S("key")));
    EXPECT_EQ(ThrownClass([&] { d->Add(S("kEY"), 2); }), "ArgumentException");
    // The lookup ignores case, so this replaces the value stored under "Key" instead of adding a
    // second entry, and the count stays at 1.
    d->set_Item(S("KEY"), 3);
    EXPECT_EQ(d->get_Count(), 1);
    EXPECT_EQ(Keys(d), std::vector<std::string>{"Key=3"}); // the first spelling is kept
    EXPECT_TRUE(d->Remove(S("kEy")));
    EXPECT_EQ(d->get_Count(), 0);

    // Control case: without a comparer argument the same two spellings are different keys.
    auto* ordinal = rt::NewDictionary<String*, int32_t>();
    ordinal->Add(S("Key"), 1);
    EXPECT_FALSE(ordinal->ContainsKey(S("KEY")));
}

TEST(Dictionary, FindValueReadsAndWritesInPlaceAndAWriteIsAChange)
{
    auto* d = rt::NewDictionary<String*, float>();
    d->Add(S("a"), 1.5f);
    d->Add(S("b"), 2.5f);
    // A miss is reported as a null pointer, where get_Item would raise. A null key is still an
    // error, as the third check shows.
    EXPECT_EQ(d->FindValue(S("missing")), nullptr);
    EXPECT_EQ((rt::NewDictionary<String*, float>()->FindValue(S("a"))), nullptr); // no table yet
    EXPECT_EQ(ThrownClass([&] { d->FindValue(nullptr); }), "ArgumentNullException");
    float* a = d->FindValue(S("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, 1.5f);

    // The enumerator is taken before the write, so that the last check can show the write
    // invalidating it.
    auto e = d->GetEnumerator();
    EXPECT_TRUE(e.MoveNext());
    *a = 4.0f;
    // The dictionary can't see a plain store through the pointer, so the writer has to report it.
    // This call is what makes the older enumerator raise, although no entry was added or removed.
    d->NoteValueChanged();
    EXPECT_EQ(d->get_Item(S("a")), 4.0f);
    EXPECT_EQ(d->get_Item(S("b")), 2.5f);
    EXPECT_EQ(d->get_Count(), 2);
    EXPECT_EQ(ThrownClass([&] { e.MoveNext(); }), "InvalidOperationException");
}

TEST(Dictionary, ObjectKeysMatchThemselvesAndWhatEqualsAccepts)
{
    auto* d = rt::NewDictionary<rt::Object*, int32_t>();
    rt::Object* boxed = rt::BoxValue<int32_t>(5);
    rt::Object* text = S("key");
    rt::Object* plain = rt::NewException<rt::Exception>("x"); // equal to itself only
    d->Add(boxed, 1);
    d->Add(text, 2);
    d->Add(plain, 3);
    // Boxes and strings match by content, so a fresh box of 5 or a second "key" finds the entry.
    // The exception matches by identity, so another one with the same message is absent.
    const struct
    {
        rt::Object* key;
        int32_t value; // -1: absent
    } lookups[] = {
        {boxed, 1},
        {rt::BoxValue<int32_t>(5), 1},
        {rt::BoxValue<int32_t>(6), -1},
        {text, 2},
        {S("key"), 2},
        {S("Key"), -1},
        {plain, 3},
        {rt::NewException<rt::Exception>("x"), -1},
    };
    for (const auto& c : lookups)
    {
        // Starts at -2, which is neither a stored value nor the zero expected on a miss, so the
        // check below proves that TryGetValue writes its output in both cases.
        int32_t v = -2;
        EXPECT_EQ(d->TryGetValue(c.key, &v), c.value >= 0) << rt::StringToUtf8(rt::ObjectToString(c.key));
        EXPECT_EQ(v, c.value >= 0 ? c.value : 0) << rt::StringToUtf8(rt::ObjectToString(c.key));
    }
    // An equal key replaces the value and keeps the first key object.
    d->set_Item(rt::BoxValue<int32_t>(5), 10);
    EXPECT_EQ(d->get_Count(), 3);
    EXPECT_EQ(d->get_Item(boxed), 10);
    // Compares pointers: the list must return the box first added, not the equal box passed to
    // set_Item.
    EXPECT_EQ(d->KeysToList()->get_Item(0), boxed);
    EXPECT_TRUE(d->Remove(plain));
    EXPECT_FALSE(d->ContainsKey(plain));
}

TEST(Dictionary, ModificationDuringEnumerationRaises)
{
    auto* d = rt::NewDictionary<int32_t, int32_t>();
    d->Add(1, 1);
    d->Add(2, 2);
    auto e = d->GetEnumerator();
    EXPECT_TRUE(e.MoveNext());
    // Key 3 is not present yet, so set_Item inserts here, and that counts as a modification just
    // as Add would.
    d->set_Item(3, 3);
    EXPECT_EQ(ThrownClass([&] { e.MoveNext(); }), "InvalidOperationException");
    auto e2 = d->GetEnumerator();
    // This enumerator was created after the change, so it is still valid. It raises only because
    // MoveNext has not yet put it on an element.
    EXPECT_EQ(ThrownClass([&] { e2.get_Current(); }), "InvalidOperationException");
    e2.Dispose();
}

TEST(Dictionary, SurvivesCollectionWithManagedKeys)
{
    auto* d = rt::NewDictionary<String*, String*>();
    for (int i = 0; i < 2000; ++i)
        d->Add(S(std::to_string(i).c_str()), S(("v" + std::to_string(i)).c_str()));
    // The loop keeps no reference of its own to the strings, so they must stay reachable through
    // the dictionary's storage. If the collector failed to trace the keys or values there, the
    // lookup below could hit freed memory.
    rt::CollectGarbage();
    EXPECT_EQ(rt::StringToUtf8(d->get_Item(S("1234"))), "v1234");
    EXPECT_TRUE(rt::ClassIsGenericInstance(rt::ObjectGetClass(d)));
    // The runtime name of a generic class carries its number of type parameters after a backtick,
    // and lookups by name must include that suffix.
    EXPECT_EQ(std::string(rt::ClassGetName(rt::ObjectGetClass(d))), "Dictionary`2");
    EXPECT_EQ(std::string(rt::ClassGetNamespace(rt::ObjectGetClass(d))), "System.Collections.Generic");
}

TEST(HashSet, AddRemoveOrderAndComparer)
{
    auto* s = rt::NewHashSet<int32_t>();
    EXPECT_TRUE(s->Add(3));
    EXPECT_TRUE(s->Add(1));
    // Adding a value already present returns false and leaves its position alone. The order goes
    // 3,1 then 3,1,2, then 3,2 after the removal, and finally 3,2,1 once 1 is added again.
    EXPECT_FALSE(s->Add(3));
    EXPECT_TRUE(s->Add(2));
    EXPECT_TRUE(s->Remove(1));
    EXPECT_TRUE(s->Add(1));
    std::vector<int32_t> order;
    for (int32_t v : *s)
        order.push_back(v);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1}));

    auto* names = rt::NewHashSet<String*>(rt::StringComparer::get_OrdinalIgnoreCase());
    EXPECT_TRUE(names->Add(S("Alpha")));
    EXPECT_FALSE(names->Add(S("ALPHA")));
    EXPECT_TRUE(names->Contains(S("alpha")));
}

TEST(QueueAndStack, OrderWrapAroundAndEmptyErrors)
{
    auto* q = rt::NewObject<rt::Queue<int32_t>>();
    for (int i = 0; i < 3; ++i)
        q->Enqueue(i);
    // Taking one element moves the head off the start, which is what lets the later additions
    // wrap. Of the ten values 0 to 9, nine remain and must come out in the order they went in.
    EXPECT_EQ(q->Dequeue(), 0);
    for (int i = 3; i < 10; ++i) // wraps around the ring, then grows
        q->Enqueue(i);
    std::vector<int32_t> got;
    while (q->get_Count() > 0)
        got.push_back(q->Dequeue());
    EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ThrownClass([&] { q->Dequeue(); }), "InvalidOperationException");

    auto* st = rt::NewObject<rt::Stack<String*>>();
    st->Push(S("a"));
    st->Push(S("b"));
    EXPECT_EQ(rt::StringToUtf8(st->Peek()), "b");
    EXPECT_TRUE(st->Contains(S("a")));
    // The array lists the stack from the top down, so the last string pushed is at index 0.
    auto* arr = st->ToArray();
    EXPECT_EQ(rt::StringToUtf8(arr->Data()[0]), "b");
    EXPECT_EQ(rt::StringToUtf8(st->Pop()), "b");
    EXPECT_EQ(rt::StringToUtf8(st->Pop()), "a");
    EXPECT_EQ(ThrownClass([&] { st->Pop(); }), "InvalidOperationException");
}

TEST(ArrayListAndHashtable, BasicsAndManagedEnumerator)
{
    auto* list = rt::NewObject<rt::ArrayList>();
    list->Add(S("x"));
    list->Add(rt::BoxValue<int32_t>(5));
    list->Add(nullptr);
    // The argument is a new box, so the match is by value and not by address. Null is an ordinary
    // element too and is found at its own index.
    EXPECT_EQ(list->IndexOf(rt::BoxValue<int32_t>(5)), 1);
    EXPECT_EQ(list->IndexOf(nullptr), 2);
    rt::IEnumerator* e = list->GetEnumerator();
    int n = 0;
    while (e->MoveNext()) // dispatches through the IEnumerator interface
        ++n;
    EXPECT_EQ(n, 3);
    // The cast keeps the address, so Dispose is called on the same enumerator object that was just
    // walked.
    reinterpret_cast<rt::IDisposable*>(e)->Dispose();
    // With three elements the valid indexes are 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(ThrownClass([&] { list->get_Item(3); }), "ArgumentOutOfRangeException");

    auto* h = rt::NewObject<rt::Hashtable>();
    h->set_Item(S("one"), rt::BoxValue<int32_t>(1));
    h->set_Item(rt::BoxValue<int32_t>(2), S("two"));
    EXPECT_EQ(rt::UnboxValue<int32_t>(h->get_Item(S("one"))), 1);
    EXPECT_EQ(rt::StringToUtf8(static_cast<String*>(h->get_Item(rt::BoxValue<int32_t>(2)))), "two");
    // An absent key gives null here, whereas the generic Dictionary raises KeyNotFoundException.
    // Null alone therefore doesn't tell an absent key from one stored with a null value.
    EXPECT_EQ(h->get_Item(S("absent")), nullptr);
    EXPECT_EQ(h->get_Keys()->get_Count(), 2);
    EXPECT_EQ(rt::ClassFromName("System.Collections", "Hashtable"), rt::ObjectGetClass(h));
}

} // namespace

namespace
{
TEST(ArrayListAndHashtable, InterfacesAndDictionaryEnumerator)
{
    using libtest_S = rt::String*;
    auto* h = rt::NewObject<rt::Hashtable>();
    h->Add(rt::StringNew("b"), rt::BoxValue<int32_t>(2));
    h->Add(rt::StringNew("a"), rt::BoxValue<int32_t>(1));
    rt::Class* hk = rt::ObjectGetClass(h);
    rt::Class* iDict = rt::ClassFromName("System.Collections", "IDictionary");
    // Stops the test here if the lookup failed, because the next check passes this class on.
    ASSERT_NE(iDict, nullptr);
    EXPECT_TRUE(rt::ClassIsSubclassOf(hk, iDict));
    EXPECT_TRUE(rt::ClassIsSubclassOf(rt::ClassOf<rt::ArrayList>(),
                                      rt::ClassFromName("System.Collections", "IList")));
    EXPECT_NE(rt::ClassFromName("System", "DateTime"), nullptr);

    // Through the interface records, as the engine reads a script dictionary.
    rt::Object* e = rt::Dispatch<rt::IEnumerator*()>(h, rt::CoreMethodIDictionaryGetEnumerator());
    std::string seen;
    while (static_cast<rt::IEnumerator*>(e)->MoveNext())
    {
        rt::Object* k = rt::Dispatch<rt::Object*()>(e, rt::CoreMethodIDictionaryEnumeratorGetKey());
        rt::Object* v = rt::Dispatch<rt::Object*()>(e, rt::CoreMethodIDictionaryEnumeratorGetValue());
        seen += rt::StringToUtf8(static_cast<libtest_S>(k)) + std::to_string(rt::UnboxValue<int32_t>(v));
        rt::Object* entry = static_cast<rt::IEnumerator*>(e)->get_Current();
        // Compares pointers: the boxed entry from get_Current must hold the very key object that
        // the key getter returned for this step.
        EXPECT_EQ(rt::UnboxValue<rt::DictionaryEntry>(entry).m_key, k);
    }
    EXPECT_EQ(seen, "b2a1"); // insertion order
    auto* list = rt::NewObject<rt::ArrayList>();
    list->Add(rt::BoxValue<uint8_t>(7));
    // The method handle names the interface slot, and Dispatch finds the implementation on the
    // list itself, so this caller needs no knowledge of ArrayList.
    EXPECT_EQ(rt::Dispatch<int32_t()>(list, rt::CoreMethodIListGetCount()), 1);
    EXPECT_EQ(
        rt::UnboxValue<uint8_t>(rt::Dispatch<rt::Object*(int32_t)>(list, rt::CoreMethodIListGetItem(), 0)),
        7);
}
} // namespace

namespace
{
TEST(Dictionary, ReflectionInvokeAndFieldLayout)
{
    auto* d = rt::NewDictionary<rt::String*, int32_t>();
    rt::Class* k = rt::ObjectGetClass(d);
    rt::Method* add = rt::ClassGetMethodFromName(k, "Add", 2);
    ASSERT_NE(add, nullptr);
    int32_t value = 9;
    // The two argument kinds are passed differently: a reference argument is the object pointer
    // itself, while a value argument is the address of its storage. The variable must therefore
    // outlive the invocation.
    void* args[] = {rt::StringNew("nine"), &value};
    rt::Object* exc = nullptr;
    rt::RuntimeInvoke(add, d, args, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(d->get_Item(rt::StringNew("nine")), 9);
    rt::RuntimeInvoke(add, d, args, &exc); // a duplicate key comes back as the exception
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(rt::ClassGetName(rt::ObjectGetClass(exc)), "ArgumentException");
    rt::Method* count = rt::ClassGetMethodFromName(k, "get_Count", 0);
    // Invocation returns an object, so the integer count arrives boxed. It is still 1, which shows
    // that the rejected duplicate left no entry behind.
    rt::Object* boxed = rt::RuntimeInvoke(count, d, nullptr, nullptr);
    EXPECT_EQ(rt::UnboxValue<int32_t>(boxed), 1);
    EXPECT_EQ(rt::ClassGetGenericArgument(k, 0), rt::ClassOf<rt::String>());
    EXPECT_EQ(rt::ClassGetGenericArgument(k, 1), rt::ClassOf<int32_t>());
    rt::ImageSetupAll(rt::GetCorlib()); // every library class passes the layout check
}
} // namespace

namespace
{
// Walks a collection through the core interface methods only (GetEnumerator, MoveNext,
// get_Current, Dispose), formatting each element with `text`.
template <class F> std::vector<std::string> WalkThroughInterfaces(rt::Object* collection, F text)
{
    rt::Object* exc = nullptr;
    // The implementation is looked up on the collection's own class, so one walk serves
    // dictionaries, sets, queues and stacks alike.
    rt::Object* e =
        rt::RuntimeInvoke(rt::ObjectGetVirtualMethod(collection, rt::CoreMethodIEnumerableGetEnumerator()),
                          collection, nullptr, &exc);
    EXPECT_EQ(exc, nullptr);
    // Both methods are resolved once from the enumerator's class and then reused for each step,
    // since the enumerator object doesn't change during the walk.
    rt::Method* moveNext = rt::ObjectGetVirtualMethod(e, rt::CoreMethodIEnumeratorMoveNext());
    rt::Method* current = rt::ObjectGetVirtualMethod(e, rt::CoreMethodIEnumeratorGetCurrent());
    std::vector<std::string> out;
    while (*static_cast<bool*>(rt::Unbox(rt::RuntimeInvoke(moveNext, e, nullptr, &exc))) && !exc)
        out.push_back(text(rt::RuntimeInvoke(current, e, nullptr, &exc)));
    EXPECT_EQ(exc, nullptr);
    rt::RuntimeInvoke(rt::ObjectGetVirtualMethod(e, rt::CoreMethodIDisposableDispose()), e, nullptr, &exc);
    EXPECT_EQ(exc, nullptr);
    return out;
}
// Reads the box's payload directly as a 32-bit integer without checking its class, so callers must
// pass only boxes of int32_t.
std::string IntText(rt::Object* boxed)
{
    return std::to_string(*static_cast<int32_t*>(rt::Unbox(boxed)));
}
} // namespace

TEST(ManagedEnumerators, GenericCollectionsThroughCoreInterfaces)
{
    auto* d = rt::NewDictionary<String*, int32_t>();
    d->Add(S("a"), 1);
    d->Add(S("b"), 2);
    d->Add(S("c"), 3);
    d->Remove(S("b"));
    auto* h = rt::NewHashSet<int32_t>();
    auto* q = rt::New<rt::Queue<int32_t>>();
    auto* st = rt::New<rt::Stack<String*>>();
    // Fills the set with 3, 6, 9, 12, 15, the queue with 1 to 5 and the stack with "1" to "3". The
    // changes after the loop drop 6 from the set and turn the queue into 2 to 6.
    for (int32_t i = 1; i <= 5; ++i)
    {
        h->Add(i * 3);
        q->Enqueue(i);
        if (i < 4)
            st->Push(S(std::to_string(i).c_str()));
    }
    q->Dequeue(); // the head moves, so the walk starts mid-array
    q->Enqueue(6);
    h->Remove(6);

    // Through the non-generic interface each dictionary element arrives as a boxed
    // DictionaryEntry. Its value field is an object as well, so the integer has to be unboxed a
    // second time by IntText.
    EXPECT_EQ(WalkThroughInterfaces(d,
                                    [](rt::Object* o)
                                    {
                                        auto* entry = static_cast<rt::DictionaryEntry*>(rt::Unbox(o));
                                        return rt::StringToUtf8(static_cast<String*>(entry->m_key)) + "=" +
                                               IntText(entry->m_value);
                                    }),
              (std::vector<std::string>{"a=1", "c=3"}));
    EXPECT_EQ(WalkThroughInterfaces(h, IntText), (std::vector<std::string>{"3", "9", "12", "15"}));
    EXPECT_EQ(WalkThroughInterfaces(q, IntText), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
    EXPECT_EQ(
        WalkThroughInterfaces(st, [](rt::Object* o) { return rt::StringToUtf8(static_cast<String*>(o)); }),
        (std::vector<std::string>{"3", "2", "1"}));
    // An empty collection still yields an enumerator: the first MoveNext returns false and the
    // walk goes straight to Dispose.
    EXPECT_EQ(WalkThroughInterfaces(rt::New<rt::Queue<int32_t>>(), IntText), std::vector<std::string>{});
}

TEST(ManagedEnumerators, ModificationRaisesAndCurrentOutsideTheWalkRaises)
{
    auto* d = rt::NewDictionary<int32_t, int32_t>();
    auto* h = rt::NewHashSet<int32_t>();
    auto* q = rt::New<rt::Queue<int32_t>>();
    auto* st = rt::New<rt::Stack<int32_t>>();
    auto* al = rt::New<rt::ArrayList>();
    auto* ht = rt::NewObject<rt::Hashtable>();
    d->Add(1, 1);
    h->Add(1);
    q->Enqueue(1);
    st->Push(1);
    al->Add(rt::BoxValue<int32_t>(1));
    ht->Add(rt::BoxValue<int32_t>(1), nullptr);
    // Pairs a collection holding one element with a change that adds a second, so a single loop
    // can put the different classes through the same sequence.
    struct Case
    {
        rt::Object* collection;
        std::function<void()> modify;
    };
    const Case cases[] = {
        {d, [&] { d->set_Item(2, 2); }}, {h, [&] { h->Add(2); }},
        {q, [&] { q->Enqueue(2); }},     {st, [&] { st->Push(2); }},
        {al, [&] { al->Add(nullptr); }}, {ht, [&] { ht->set_Item(rt::BoxValue<int32_t>(2), nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(rt::ClassGetName(rt::ObjectGetClass(c.collection)));
        auto* e = rt::Dispatch<rt::IEnumerator*()>(c.collection, rt::CoreMethodIEnumerableGetEnumerator());
        // Before the first MoveNext there is no current element, and the same error comes back
        // after the walk has run off the end.
        EXPECT_EQ(ThrownClass([&] { e->get_Current(); }), "InvalidOperationException");
        ASSERT_TRUE(e->MoveNext());
        EXPECT_NE(e->get_Current(), nullptr);
        EXPECT_FALSE(e->MoveNext());
        EXPECT_EQ(ThrownClass([&] { e->get_Current(); }), "InvalidOperationException");
        // Reset returns the enumerator to the position before the first element, so the single
        // element can be visited again and the change below happens in mid-walk.
        e->Reset();
        ASSERT_TRUE(e->MoveNext());
        c.modify();
        EXPECT_EQ(ThrownClass([&] { e->MoveNext(); }), "InvalidOperationException");
        // Reset checks for modification too, so it can't be used to revive an enumerator after a
        // change; a new one has to be taken.
        EXPECT_EQ(ThrownClass([&] { e->Reset(); }), "InvalidOperationException");
    }
}

TEST(KeyValuePairType, IsAGenericValueTypeWithItsArguments)
{
    rt::Class* k = rt::ClassOf<rt::KeyValuePair<int32_t, rt::String*>>();
    EXPECT_STREQ(rt::ClassGetName(k), "KeyValuePair`2");
    EXPECT_STREQ(rt::ClassGetNamespace(k), "System.Collections.Generic");
    EXPECT_TRUE(rt::ClassIsValueType(k));
    // Asserts the count first, because the checks that follow index into the arguments.
    ASSERT_EQ(rt::ClassGetGenericArgumentCount(k), 2);
    EXPECT_EQ(rt::ClassGetGenericArgument(k, 0), rt::ClassOf<int32_t>());
    EXPECT_EQ(rt::ClassGetGenericArgument(k, 1), rt::ClassOf<rt::String>());
    // The array holds the pairs themselves, so an element can be assigned in place and read back
    // without boxing.
    auto* pairs = rt::NewArray<rt::KeyValuePair<int32_t, int32_t>>(2);
    pairs->Data()[1] = {3, 4};
    EXPECT_EQ(pairs->Data()[1].get_Value(), 4);
    using Pair = rt::KeyValuePair<int32_t, int32_t>;
    // Boxing copies the pair into an object and unboxing copies it out again; key 3 must survive
    // both copies.
    EXPECT_EQ(rt::UnboxValue<Pair>(rt::BoxValue(pairs->Data()[1])).get_Key(), 3);
}
