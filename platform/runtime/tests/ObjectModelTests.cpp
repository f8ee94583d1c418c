// Object layout, classes and lookup, type codes, boxing, strings, arrays, checked stores,
// System.Type objects and the List`1 layout.
#include "TestClasses.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

using namespace rttest;

namespace
{
// Registers the test classes before the lookup, so a test can call this first without any other
// setup. A failed lookup is only recorded: EXPECT_NE lets the test run on, and the null goes back
// to the caller.
rt::Class* K(const char* ns, const char* name)
{
    RegisterTestClasses();
    rt::Class* k = rt::ClassFromName(ns, name);
    EXPECT_NE(k, nullptr) << ns << "." << name;
    return k;
}

// Expects a class that was already found, and like K reports a missing field without stopping the
// test. The failure text is the field's name, which tells apart several lookups in one test.
rt::Field* F(rt::Class* k, const char* name)
{
    rt::Field* f = rt::ClassGetFieldFromName(k, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

// The buffer from TypeGetName belongs to the caller and goes back through rt::Free. The text is
// copied into a std::string first, because returning n itself would hand out freed memory.
std::string Name(const rt::Type* t)
{
    char* n = rt::TypeGetName(t);
    std::string s = n;
    rt::Free(n);
    return s;
}
} // namespace

TEST(RuntimeObjectModel, FirstFieldFollowsTheSixteenByteHeader)
{
    rt::Class* base = K("Game", "Base");
    rt::Class* derived = K("Game", "Derived");
    // The int32 baseValue fills bytes 16 to 19, directly after the header. The pointer after it
    // must be aligned to 8, so name lands at 24 and not at 20.
    EXPECT_EQ(rt::FieldGetOffset(F(base, "baseValue")), 16);
    EXPECT_EQ(rt::FieldGetOffset(F(base, "name")), 24);
    Derived* d = rt::New<Derived>();
    // The expected offset is measured on a live object instead of written as a number, so new
    // fields ahead of speed don't break the test as long as registration and C++ layout agree.
    EXPECT_EQ(rt::FieldGetOffset(F(derived, "speed")),
              static_cast<int32_t>(reinterpret_cast<char*>(&d->speed) - reinterpret_cast<char*>(d)));
    EXPECT_EQ(rt::ClassGetInstanceSize(derived), static_cast<int32_t>(sizeof(Derived)));
    // Value-type field offsets count the header too, as if the value were boxed.
    EXPECT_EQ(rt::FieldGetOffset(F(K("Game", "Vec3"), "y")), 16 + 4);
    // A boxed Vec3 takes 28 bytes, the header plus three 4-byte floats. ClassGetValueSize leaves
    // the header out and gives 12 for the same class.
    EXPECT_EQ(rt::ClassGetInstanceSize(K("Game", "Vec3")), 16 + 12);

    // Written through the C++ member and read back through the field record, so both routes must
    // reach the same address.
    d->speed = 2.5f;
    float read = 0;
    rt::FieldGetValue(d, F(derived, "speed"), &read);
    EXPECT_EQ(read, 2.5f);
    EXPECT_EQ(rt::ObjectGetClass(d), derived);
}

// The value size is the room a value takes in a field or an array element. A reference class
// counts as one 8-byte pointer whatever its objects hold, so Base gives 8, while an enum takes the
// size of its underlying type: 1 for Small, 8 for Wide.
TEST(RuntimeObjectModel, ValueSizes)
{
    struct Case
    {
        const char* ns;
        const char* name;
        int32_t size;
    };
    const Case cases[] = {
        {"System", "Boolean", 1}, {"System", "Byte", 1},   {"System", "Char", 2},   {"System", "Int16", 2},
        {"System", "Int32", 4},   {"System", "Single", 4}, {"System", "Double", 8}, {"System", "Int64", 8},
        {"System", "IntPtr", 8},  {"System", "String", 8}, {"Game", "Base", 8},     {"Game", "Vec3", 12},
        {"Game", "Mode", 4},      {"Game", "Small", 1},    {"Game", "Wide", 8},     {"Game", "Holder", 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::ClassGetValueSize(K(c.ns, c.name)), c.size) << c.name;
}

// The codes are compared as plain numbers, so a renumbering would show here. Code 17 covers both
// the struct Vec3 and the enum Mode, so code that must tell them apart also needs ClassIsEnum.
TEST(RuntimeObjectModel, FieldTypeCodes)
{
    rt::Class* derived = K("Game", "Derived");
    struct Case
    {
        const char* field;
        int code;
        const char* typeName;
    };
    const Case cases[] = {
        {"baseValue", 8, "System.Int32"},  {"name", 14, "System.String"},
        {"speed", 12, "System.Single"},    {"flag", 2, "System.Boolean"},
        {"pos", 17, "Game.Vec3"},          {"other", 18, "Game.Base"},
        {"numbers", 29, "System.Int32[]"}, {"names", 21, "System.Collections.Generic.List`1<System.String>"},
        {"mode", 17, "Game.Mode"},         {"big", 10, "System.Int64"},
        {"letter", 3, "System.Char"},      {"native", 24, "System.IntPtr"},
    };
    for (const Case& c : cases)
    {
        const rt::Type* t = rt::FieldGetType(F(derived, c.field));
        EXPECT_EQ(rt::TypeGetKind(t), c.code) << c.field;
        EXPECT_EQ(Name(t), c.typeName) << c.field;
    }
    // System.Object has a code of its own. Other reference classes, such as Game.Base in the table
    // above, give 18, so a check for 18 alone misses fields declared as Object.
    EXPECT_EQ(rt::TypeGetKind(rt::ClassGetType(K("System", "Object"))), 28);
    EXPECT_EQ(Name(rt::ClassGetByRefType(K("Game", "Vec3"))), "Game.Vec3&");
}

// Static fields and constants appear in the same list as instance fields, in the order of
// registration. The rest of the test picks fields by index and depends on that order.
TEST(RuntimeObjectModel, FieldsInDeclarationOrderWithFlagsAndAttributes)
{
    rt::Class* base = K("Game", "Base");
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(base, fields);
    // This has to be an ASSERT: the loop indexes names by the number of fields, and the later
    // lines read up to fields[4].
    ASSERT_EQ(fields.size(), 5u);
    const char* names[] = {"baseValue", "name", "s_counter", "s_root", "kLimit"};
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(rt::FieldGetName(fields[i]), names[i]);
    EXPECT_TRUE(rt::FieldIsPublic(fields[0]));
    EXPECT_FALSE(rt::FieldIsPublic(fields[1]));
    EXPECT_TRUE(rt::FieldHasAttribute(fields[1], K("Game", "SerializeField")));
    EXPECT_FALSE(rt::FieldHasAttribute(fields[0], K("Game", "SerializeField")));
    EXPECT_TRUE(rt::FieldGetFlags(fields[2]) & rt::FieldAttr::Static);
    EXPECT_EQ(rt::FieldGetParent(fields[0]), base);
    EXPECT_TRUE(rt::FieldGetFlags(rt::ClassGetFieldFromName(K("Game", "Derived"), "big")) &
                rt::FieldAttr::NotSerialized);

    // Sets the C++ static and reads 17 through reflection; further down, 9 goes the other way.
    // Both work only if the field record refers to the C++ variable itself and not to a copy.
    Base::s_counter = 17;
    int32_t v = 0;
    rt::FieldGetStaticValue(fields[2], &v);
    EXPECT_EQ(v, 17);
    // A constant is read by the same call as an ordinary static. What marks it is the Literal flag
    // checked below.
    rt::FieldGetStaticValue(fields[4], &v);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(rt::FieldGetFlags(fields[4]) & rt::FieldAttr::Literal);
    int32_t nine = 9;
    rt::FieldSetStaticValue(fields[2], &nine);
    EXPECT_EQ(Base::s_counter, 9);
    rt::FieldSetStaticValue(fields[4], &nine); // constants stay as they are
    rt::FieldGetStaticValue(fields[4], &v);
    EXPECT_EQ(v, 5);
    Base* obj = rt::New<Base>();
    // The setter receives the address of the new value, as the static form above does, and copies
    // the int32 from there into the object.
    rt::FieldSetValue(obj, fields[0], &nine);
    EXPECT_EQ(obj->baseValue, 9);
    // A field of a parent is found from the derived class.
    EXPECT_EQ(rt::ClassGetFieldFromName(K("Game", "Derived"), "name"), fields[1]);
}

// Covers how images are named and found, how nested classes are addressed, and that a lookup
// within an image doesn't leave it.
TEST(RuntimeObjectModel, ClassLookupImagesAndNesting)
{
    RegisterTestClasses();
    EXPECT_STREQ(rt::ImageGetName(rt::ImageGetAt(0)), "mscorlib.dll");
    EXPECT_EQ(rt::GetCorlib(), rt::ImageGetAt(0));
    EXPECT_EQ(rt::ImageLoaded("RuntimeTests"), TestImage());
    // The directory part of the path plays no role in finding the image: the last component names
    // one that is already registered. An unknown or empty path gives null and raises nothing.
    EXPECT_EQ(rt::AssemblyOpen(rt::DomainGet(), "/data/Managed/RuntimeTests.dll"), TestImage());
    EXPECT_EQ(rt::AssemblyOpen(rt::DomainGet(), "Missing.dll"), nullptr);
    EXPECT_EQ(rt::AssemblyOpen(rt::DomainGet(), ""), nullptr);

    // A nested class is looked up with the outer class's namespace and the path Outer/Inner.
    rt::Class* inner = rt::ClassFromNameInImage(TestImage(), "Game", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(rt::ClassGetDeclaringType(inner), K("Game", "Outer"));
    // The nested class has an empty namespace of its own. Its full name takes "Game" and "Outer"
    // from the declaring class, which is why asking for "Inner" in "Game" finds nothing below.
    EXPECT_STREQ(rt::ClassGetNamespace(inner), "");
    EXPECT_STREQ(rt::ClassGetName(inner), "Inner");
    EXPECT_EQ(rt::ClassGetFullName(inner), "Game.Outer/Inner");
    EXPECT_EQ(rt::ClassFromNameInImage(TestImage(), "Game", "Inner"), nullptr);
    std::vector<rt::Class*> nested;
    rt::ClassGetNestedTypes(K("Game", "Outer"), nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], inner);

    // Game.Base exists, but in the test image, so asking the core library for it gives null. K
    // goes through ClassFromName, which takes no image.
    EXPECT_EQ(rt::ClassFromNameInImage(rt::GetCorlib(), "Game", "Base"), nullptr);
    EXPECT_EQ(rt::ClassGetImage(K("Game", "Base")), TestImage());
    EXPECT_STREQ(rt::ClassGetImageName(K("System", "String")), "mscorlib.dll");

    // A static local can be used in the lambda without a capture, and a lambda without captures
    // converts to a plain function pointer.
    static bool registered = false;
    rt::RuntimeAddStartupRegistration([] { registered = true; }); // after start: runs at once
    EXPECT_TRUE(registered);

    // ImageLoaded takes the name with the .dll ending here and without it for RuntimeTests above.
    rt::Class* torvo =
        rt::ClassFromNameInImage(rt::ImageLoaded("TorvoEngine.dll"), "TorvoEngine", "TorvoException");
    ASSERT_NE(torvo, nullptr);
    EXPECT_TRUE(rt::ClassHasParent(torvo, K("System", "Exception")));
}

// Checks flags, kinds and the relation between classes. ClassHasParent looks at the parent chain,
// ClassIsSubclassOf by default at interfaces as well, so the two can give different answers for
// the same pair.
TEST(RuntimeObjectModel, ClassFlagsKindsAndRelations)
{
    rt::Class* base = K("Game", "Base");
    rt::Class* derived = K("Game", "Derived");
    rt::Class* counter = K("Game", "Counter");
    rt::Class* ienum = K("System.Collections", "IEnumerator");
    EXPECT_TRUE(rt::ClassGetFlags(base) & rt::TypeAttr::Serializable);
    EXPECT_FALSE(rt::ClassGetFlags(K("Game", "Outer")) & rt::TypeAttr::Serializable);
    EXPECT_TRUE(rt::ClassIsInterface(ienum));
    EXPECT_TRUE(rt::ClassIsAbstract(ienum)); // interfaces carry the abstract flag too
    EXPECT_TRUE(rt::ClassIsAbstract(K("System", "ValueType")));
    EXPECT_FALSE(rt::ClassIsAbstract(base));
    EXPECT_TRUE(rt::ClassIsValueType(K("Game", "Vec3")));
    EXPECT_TRUE(rt::ClassIsValueType(K("Game", "Mode")));
    EXPECT_TRUE(rt::ClassIsEnum(K("Game", "Mode")));
    EXPECT_FALSE(rt::ClassIsEnum(K("Game", "Vec3")));
    // The element type depends on the kind of class: the underlying type of an enum, the element
    // class of an array, and null for an ordinary class such as Base.
    EXPECT_EQ(rt::ClassGetElementType(K("Game", "Small")), K("System", "Byte"));
    EXPECT_EQ(rt::ClassGetElementType(rt::ArrayClassOf(base)), base);
    EXPECT_EQ(rt::ClassGetElementType(base), nullptr);
    EXPECT_EQ(rt::ClassGetParent(derived), base);
    EXPECT_EQ(rt::ClassGetParent(K("Game", "Vec3")), K("System", "ValueType"));
    // An enum's direct parent is System.Enum. It reaches ValueType one step further up, which the
    // subclass checks below rely on.
    EXPECT_EQ(rt::ClassGetParent(K("Game", "Mode")), K("System", "Enum"));

    EXPECT_TRUE(rt::ClassIsSubclassOf(derived, base));
    // A class counts as a subclass of itself here, unlike with Type.IsSubclassOf in .NET. Callers
    // that need a true descendant must compare the two pointers as well.
    EXPECT_TRUE(rt::ClassIsSubclassOf(base, base));
    EXPECT_FALSE(rt::ClassIsSubclassOf(base, derived));
    // Ancestors at every depth, from the root down, and classes off the chain.
    EXPECT_TRUE(rt::ClassIsSubclassOf(derived, K("System", "Object")));
    EXPECT_TRUE(rt::ClassIsSubclassOf(K("Game", "Mode"), K("System", "ValueType")));
    EXPECT_TRUE(rt::ClassIsSubclassOf(K("Game", "Mode"), K("System", "Object")));
    EXPECT_FALSE(rt::ClassIsSubclassOf(K("Game", "Mode"), K("Game", "Vec3")));
    EXPECT_FALSE(rt::ClassIsSubclassOf(K("Game", "Vec3"), base));
    EXPECT_FALSE(rt::ClassIsSubclassOf(K("System", "Object"), base));
    EXPECT_FALSE(rt::ClassIsSubclassOf(base, ienum));
    // Counter implements IEnumerator, so the default form says yes. Passing false as the third
    // argument two lines down limits the search to parent classes, and the answer turns to no.
    EXPECT_TRUE(rt::ClassIsSubclassOf(counter, ienum));
    EXPECT_FALSE(rt::ClassHasParent(counter, ienum)); // interfaces are not parents
    EXPECT_FALSE(rt::ClassIsSubclassOf(counter, ienum, false));
    // Arrays of references follow their element classes, so Derived[] passes as Base[]. Int32[]
    // doesn't pass as Object[], because its elements are 4-byte values stored in place and not
    // 8-byte pointers.
    EXPECT_TRUE(rt::ClassIsSubclassOf(rt::ArrayClassOf(derived), rt::ArrayClassOf(base)));
    EXPECT_FALSE(rt::ClassIsSubclassOf(rt::ArrayClassOf(K("System", "Int32")),
                                       rt::ArrayClassOf(K("System", "Object"))));
    EXPECT_TRUE(rt::ClassHasAttribute(base, K("Game", "MenuAttribute")));
    std::vector<rt::Object*> attrs;
    // The class filter is what makes the static_casts below valid, as they check nothing
    // themselves. The ASSERT on the size guards attrs[0].
    rt::ClassGetAttributes(base, K("Game", "MenuAttribute"), attrs);
    ASSERT_EQ(attrs.size(), 1u);
    EXPECT_EQ(static_cast<MenuAttribute*>(attrs[0])->order, 3);
    EXPECT_EQ(rt::StringToUtf8(static_cast<MenuAttribute*>(attrs[0])->path), "Game/Base");
}

// The list is recognised by its definition in the core library, not by name, so another class
// called List`1 must not be read with the list's layout.
TEST(RuntimeObjectModel, GenericListIsRecognisedOnlyInTheCoreLibrary)
{
    RegisterTestClasses();
    rt::Class* listOfString = rt::ClassOf<rt::List<rt::String*>>();
    rt::Class* definition = rt::ClassFromName("System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(rt::IsGenericList(listOfString));
    EXPECT_TRUE(rt::ClassIsGenericInstance(listOfString));
    EXPECT_FALSE(rt::ClassIsGenericDefinition(listOfString));
    EXPECT_TRUE(rt::ClassIsGenericDefinition(definition));
    EXPECT_EQ(rt::ClassGetGenericDefinition(listOfString), definition);
    EXPECT_EQ(rt::ClassGetGenericArgument(listOfString, 0), K("System", "String"));
    // The name of an instance leaves out its arguments, so it can't tell List<String> from another
    // list or from the definition. Compare the class pointers or ask for the generic argument.
    EXPECT_STREQ(rt::ClassGetName(listOfString), "List`1");
    // Asking twice gives the same pointer, which is why classes can be compared by address.
    EXPECT_EQ(rt::ClassOf<rt::List<rt::String*>>(), listOfString);

    // A class of the same name in another image is not the list.
    static rt::detail::ClassSlot otherSlot;
    // The slot is static so that its address, passed to the registration here, stays valid after
    // the test returns.
    rt::Class* fake = rt::detail::RegisterGenericDefinition(TestImage(), "System.Collections.Generic",
                                                            "List`1", 1, rt::TypeAttr::Public,
                                                            &rt::detail::g_classSlot<rt::Object>, &otherSlot);
    EXPECT_FALSE(rt::IsGenericList(fake));
    // The items lookup gives null both for the lookalike and for a class that is no list at all,
    // so its result can serve as the check.
    EXPECT_EQ(rt::GetGenericListItemsField(fake), nullptr);
    EXPECT_EQ(rt::GetGenericListItemsField(K("Game", "Base")), nullptr);
}

// Reads a list as raw memory through field offsets, without its C++ members, and so pins down the
// order and size of its fields.
TEST(RuntimeObjectModel, ListLayoutReadThroughFieldOffsets)
{
    RegisterTestClasses();
    rt::List<int32_t>* list = rt::New<rt::List<int32_t>>();
    // rt::New gives zeroed memory and runs no constructor. Without this call the items field would
    // still be null and the checks on the empty array below would fail.
    rt::ObjectRunConstructor(list, nullptr);
    rt::Class* k = rt::ObjectGetClass(list);
    rt::Field* items = rt::GetGenericListItemsField(k);
    ASSERT_NE(items, nullptr);
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(k, fields);
    EXPECT_EQ(fields[1], items); // the second declared field
    EXPECT_EQ(rt::TypeGetKind(rt::FieldGetType(items)), 29);
    rt::Field* count = rt::ClassGetFieldFromName(k, "_size");
    EXPECT_EQ(rt::FieldGetOffset(count), rt::FieldGetOffset(items) + 8); // the count follows the items

    // The parameterless constructor leaves an empty item array, not null.
    auto* array =
        *reinterpret_cast<rt::ArrayBase**>(reinterpret_cast<char*>(list) + rt::FieldGetOffset(items));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(rt::ArrayGetLength(array), 0);

    for (int32_t i = 0; i < 5; ++i)
        list->Add(i * 10);
    // The array must be fetched again. Array lengths are fixed, so Add replaced the empty array by
    // larger ones, and the earlier pointer still refers to an array of length 0.
    array = *reinterpret_cast<rt::ArrayBase**>(reinterpret_cast<char*>(list) + rt::FieldGetOffset(items));
    // The count has to come from _size: the array's length is the capacity, here 8 for five items,
    // and the three slots behind them hold no items.
    const int32_t n = *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + rt::FieldGetOffset(count));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(rt::ArrayGetLength(array), 8); // capacity 4 doubled
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(rt::ArrayElementAddress(array, i, 4)), i * 10);
}

// The list goes from a, c to a, b, c by the insert, to b, c by Remove and to c by RemoveAt. Each
// check below fits the state at that point.
TEST(RuntimeObjectModel, ListOperations)
{
    RegisterTestClasses();
    rt::List<rt::String*>* list = rt::NewList<rt::String*>();
    list->Add(rt::StringNew("a"));
    list->Add(rt::StringNew("c"));
    list->Insert(1, rt::StringNew("b"));
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(rt::StringToUtf8(list->get_Item(1)), "b");
    // Each StringNew here makes a new object, so a search by address would not find "c".
    EXPECT_EQ(list->IndexOf(rt::StringNew("c")), 2); // by value, through Equals
    EXPECT_TRUE(list->Remove(rt::StringNew("a")));
    EXPECT_FALSE(list->Contains(rt::StringNew("a")));
    list->RemoveAt(0);
    EXPECT_EQ(rt::StringToUtf8(list->get_Item(0)), "c");
    // Index 1 equals the count, the first index that is out of range, so it raises even if the
    // array behind the list has more room.
    EXPECT_THROW(list->get_Item(1), rt::ManagedException);
    // ToArray gives an array cut to the count and not to the capacity.
    EXPECT_EQ(rt::ArrayGetLength(list->ToArray()), 1);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);

    // Reflection reaches the instance's methods.
    rt::Method* getCount = rt::ClassGetMethodFromName(rt::ObjectGetClass(list), "get_Count", 0);
    ASSERT_NE(getCount, nullptr);
    // An int32 result comes back boxed, so a count of 0 is an object holding 0 and not a null
    // pointer.
    rt::Object* boxed = rt::RuntimeInvoke(getCount, list, nullptr, nullptr);
    EXPECT_EQ(rt::UnboxValue<int32_t>(boxed), 0);

    rt::List<float>* floats = rt::NewList<float>();
    floats->Add(0.0f / 0.0f);
    EXPECT_EQ(floats->IndexOf(0.0f / 0.0f), 0); // NaN equals NaN, as Equals says
}

TEST(RuntimeObjectModel, BoxingAndUnboxing)
{
    RegisterTestClasses();
    bool b = true;
    rt::Object* boxedBool = rt::Box(K("System", "Boolean"), &b);
    // The size is the 16-byte header plus one byte, without rounding up to the alignment.
    EXPECT_EQ(rt::ObjectGetSize(boxedBool), 17);
    EXPECT_EQ(*static_cast<uint8_t*>(rt::Unbox(boxedBool)), 1);
    // Unbox gives an address inside the box and not a copy, so it is good only as long as the box
    // is.
    EXPECT_EQ(rt::Unbox(boxedBool), reinterpret_cast<char*>(boxedBool) + 16);

    rt::Object* boxedInt = rt::BoxValue<int32_t>(-7);
    EXPECT_EQ(rt::UnboxValue<int32_t>(boxedInt), -7);
    EXPECT_EQ(rt::ObjectGetHashCode(boxedInt), -7);
    // Unboxing converts no numbers: an Int32 box can't be read as a float. A null box raises too.
    EXPECT_THROW(rt::UnboxValue<float>(boxedInt), rt::ManagedException);
    EXPECT_THROW(rt::UnboxValue<int32_t>(nullptr), rt::ManagedException);

    // Floats hash by their bits.
    EXPECT_EQ(rt::ObjectGetHashCode(rt::BoxValue(1.0f)), 0x3F800000);
    EXPECT_TRUE(rt::ObjectEquals(rt::BoxValue(0.0f / 0.0f), rt::BoxValue(0.0f / 0.0f)));
    // The two zeros have different bits, so equality can't be a comparison of bytes; it can't be
    // plain C++ == either, since NaN equals itself above.
    EXPECT_TRUE(rt::ObjectEquals(rt::BoxValue(0.0f), rt::BoxValue(-0.0f)));
    // Both boxes hold a one, but of different classes, and that alone makes them unequal.
    EXPECT_FALSE(rt::ObjectEquals(rt::BoxValue(1), rt::BoxValue(1.0f)));

    Vec3 v{1, 2, 3};
    rt::Object* boxedVec = rt::BoxValue(v);
    EXPECT_EQ(rt::UnboxValue<Vec3>(boxedVec).z, 3.0f);
    // Two separate boxes are equal when their fields are: value types compare by content, not by
    // address.
    EXPECT_TRUE(rt::ObjectEquals(boxedVec, rt::BoxValue(v)));

    rt::Object* boxedMode = rt::BoxValue(Mode::Blink);
    EXPECT_EQ(rt::UnboxValue<Mode>(boxedMode), Mode::Blink);
    EXPECT_EQ(rt::UnboxValue<int32_t>(boxedMode), 7); // an enum unboxes as its underlying type
    // It works the other way round as well: a boxed Int32 can be read as an enum with that
    // underlying type.
    EXPECT_EQ(rt::UnboxValue<Mode>(rt::BoxValue<int32_t>(1)), Mode::On);
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(boxedMode)), "Blink");
    // No member of Mode has the value 3, so the text falls back to the number.
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(rt::BoxValue(Mode(3)))), "3");
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(rt::BoxValue(true))), "True");
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(rt::BoxValue(0.1f))), "0.1");
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(rt::New<Base>())), "Game.Base");

    // A reference class "boxes" as the reference itself.
    Base* obj = rt::New<Base>();
    // Box takes the address of the value, and the value of a reference is the pointer, hence &obj
    // and not obj.
    EXPECT_EQ(rt::Box(K("Game", "Base"), &obj), obj);
}

TEST(RuntimeObjectModel, StringsFromUtf8AndBack)
{
    struct Case
    {
        std::string utf8;
        std::u16string expected;
    };
    // The literal with \xFF is split in two because a hex escape takes in every hex digit that
    // follows, and b is one. Bad input is replaced, not refused: each of the two overlong bytes
    // gives one U+FFFD, while the cut-off pair E2 82 gives a single one. The last row needs
    // explicit lengths, since a plain literal would end at its zero byte.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, // a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                 // an invalid byte
        {"\xC0\x80", u"\uFFFD\uFFFD"}, // an overlong form
        {"x\xE2\x82", u"x\uFFFD"},     // cut in the middle of a character
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        rt::String* s = rt::StringNewWithLength(c.utf8.data(), c.utf8.size());
        // Length counts UTF-16 units, so the one emoji gives 2.
        ASSERT_EQ(rt::StringLength(s), static_cast<int32_t>(c.expected.size())) << c.utf8;
        EXPECT_EQ(std::u16string(rt::StringChars(s), rt::StringLength(s)), c.expected) << c.utf8;
        // A zero unit follows the text but isn't counted in the length, also when the text itself
        // contains zeros.
        EXPECT_EQ(rt::StringChars(s)[rt::StringLength(s)], u'\0');
    }
    EXPECT_EQ(rt::StringLength(rt::StringNew("a\0b")), 1); // up to the first zero byte
    EXPECT_EQ(rt::StringToUtf8(rt::StringNew("\xF0\x9F\x98\x80z")), "\xF0\x9F\x98\x80z");
    EXPECT_EQ(rt::StringToUtf8(nullptr), "");
    // A lone low surrogate has no UTF-8 form, so it comes out as U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(rt::StringToUtf8(rt::StringNewUtf16(u"\xDC00", 1)), "\xEF\xBF\xBD");

    EXPECT_TRUE(rt::StringEquals(rt::StringNew("same"), rt::StringNew("same")));
    EXPECT_EQ(rt::ObjectGetHashCode(rt::StringNew("same")), rt::ObjectGetHashCode(rt::StringNew("same")));
    // Interning gives one object for equal text, so these pointers can be compared directly;
    // ordinary strings need StringEquals.
    EXPECT_EQ(rt::StringIntern(rt::StringNew("lit")), rt::StringIntern(rt::StringNew("lit")));
    EXPECT_EQ(RT_STR("literal"), rt::StringInternUtf8("literal"));
    EXPECT_EQ(rt::TypeGetKind(rt::ClassGetType(rt::ObjectGetClass(rt::StringEmpty()))), 14);
}

TEST(RuntimeObjectModel, ArraysHaveAFixedHeaderAndZeroedElements)
{
    RegisterTestClasses();
    rt::Class* int32 = K("System", "Int32");
    rt::ArrayBase* a = rt::ArrayNew(int32, 10);
    EXPECT_EQ(rt::ArrayGetLength(a), 10);
    // Element 3 of 4-byte elements lies 12 bytes behind the header. The element size comes from
    // the caller, so it must match the array's class.
    EXPECT_EQ(rt::ArrayElementAddress(a, 3, 4), reinterpret_cast<char*>(a) + rt::kArrayHeaderSize + 12);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(rt::ArrayElementAddress(a, i, 4)), 0);
    EXPECT_EQ(rt::ArrayGetElementClass(a), int32);
    EXPECT_EQ(rt::ArrayClassOf(int32), rt::ObjectGetClass(a));
    EXPECT_EQ(rt::ArrayClassOf(int32), rt::ArrayClassOf(int32));
    EXPECT_STREQ(rt::ClassGetName(rt::ArrayClassOf(int32)), "Int32[]");
    // Struct elements lie in the array itself without boxes or padding, 12 bytes for each Vec3.
    EXPECT_EQ(rt::ClassGetArrayElementSize(rt::ArrayClassOf(K("Game", "Vec3"))), 12);
    // A null array has length 0 here and raises nothing.
    EXPECT_EQ(rt::ArrayGetLength(nullptr), 0);
    EXPECT_THROW(rt::ArrayNew(int32, -1), rt::ManagedException);

    auto* typed = rt::NewArray<int32_t>(3);
    typed->Data()[2] = 5;
    EXPECT_EQ((*typed)[2], 5);
    // The index operator checks both ends: 3 is the length itself, -1 lies before the start.
    EXPECT_THROW((*typed)[3], rt::ManagedException);
    EXPECT_THROW((*typed)[-1], rt::ManagedException);

    rt::ArrayBase* refs = rt::ArrayNew(K("Game", "Base"), 2);
    Derived* d = rt::New<Derived>();
    rt::ArraySetPointer(refs, 1, d);
    EXPECT_EQ(rt::ArrayGetPointer(refs, 1), d);
    EXPECT_EQ(*rt::ArrayPointerElementAddress(refs, 1), d);
    // A Derived fits into an array of Base, and the String on the next line doesn't. Index 2
    // raises even with null, because a null passes the class check but not the range check.
    rt::ArraySetReferenceChecked(refs, 0, d);
    EXPECT_THROW(rt::ArraySetReferenceChecked(refs, 0, rt::StringNew("no")), rt::ManagedException);
    EXPECT_THROW(rt::ArraySetReferenceChecked(refs, 2, nullptr), rt::ManagedException);
}

TEST(RuntimeObjectModel, CheckedReferenceStoresRefuseTheWrongClass)
{
    rt::Class* derived = K("Game", "Derived");
    rt::Field* other = F(derived, "other"); // declared as Base
    Derived* target = rt::New<Derived>();
    Sealed* sub = rt::New<Sealed>();
    // The second argument says that target is an object with a header. False is for bare value
    // data, as with Holder below.
    EXPECT_TRUE(rt::FieldSetObjectChecked(target, true, other, sub));
    EXPECT_EQ(target->other, sub);
    // A refused store doesn't leave the old value: the field held sub and is null afterwards, and
    // the caller learns of it from the false result.
    EXPECT_FALSE(rt::FieldSetObjectChecked(target, true, other, rt::StringNew("not a Base")));
    EXPECT_EQ(target->other, nullptr);
    target->other = sub;
    EXPECT_TRUE(rt::FieldSetObjectChecked(target, true, other, nullptr));
    EXPECT_EQ(target->other, nullptr);

    // Unboxed value data: the field offset less the header.
    Holder h{};
    // The offset counts the header, but h has none, so 16 must come off to reach the field.
    // Passing true for such data would address memory 16 bytes too far on.
    rt::Field* node = F(K("Game", "Holder"), "node");
    EXPECT_FALSE(rt::FieldSetObjectChecked(&h, false, node, rt::New<Base>()));
    EXPECT_EQ(h.node, nullptr);
    Node* n = rt::New<Node>();
    EXPECT_TRUE(rt::FieldSetObjectChecked(&h, false, node, n));
    EXPECT_EQ(h.node, n);
    // A non-reference field is never stored into.
    EXPECT_FALSE(rt::FieldSetObjectChecked(target, true, F(derived, "speed"), n));
}

TEST(RuntimeObjectModel, TypeObjects)
{
    rt::Class* base = K("Game", "Base");
    rt::Object* t = rt::ClassGetTypeObject(base);
    ASSERT_NE(t, nullptr);
    // There is one type object for a class, so type objects compare by address, and the GetType
    // call below must give this same one.
    EXPECT_EQ(rt::ClassGetTypeObject(base), t);
    EXPECT_EQ(rt::ClassFromTypeObject(t), base);
    EXPECT_EQ(rt::ClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(rt::ClassGetTypeObject(nullptr), nullptr);
    EXPECT_TRUE(rt::ObjectIsInstance(t, K("System", "Type")));
    rt::Method* fullName = rt::ClassGetMethodFromName(rt::ObjectGetClass(t), "get_FullName", 0);
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(rt::RuntimeInvoke(fullName, t, nullptr, nullptr))),
              "Game.Base");
    // Base doesn't declare GetType, so the lookup finds it in a parent.
    rt::Method* getType = rt::ClassGetMethodFromName(base, "GetType", 0);
    EXPECT_EQ(rt::RuntimeInvoke(getType, rt::New<Base>(), nullptr, nullptr), t);
    rt::Method* assignable = rt::ClassGetMethodFromName(rt::ObjectGetClass(t), "IsAssignableFrom", 1);
    // A reference argument goes into the array as the object pointer itself. The call asks whether
    // a Base variable can hold a Derived.
    void* args[] = {rt::ClassGetTypeObject(K("Game", "Derived"))};
    EXPECT_TRUE(rt::UnboxValue<bool>(rt::RuntimeInvoke(assignable, t, args, nullptr)));
}

TEST(RuntimeObjectModel, ClassLayoutCheckCatchesFieldsOutOfOrder)
{
    // In memory a lies at 16 and b at 24. Registering b first makes the check expect the pointer
    // at 16, which gives the numbers in the message.
    struct Swapped : rt::Object
    {
        int32_t a;
        rt::String* b;
    };
    RegisterTestClasses();
    // In this style the test program is started anew for the death test instead of going on from a
    // fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the broken class never enters the tables of the
    // process that runs the other tests.
    EXPECT_DEATH(
        {
            rt::ClassBuilder<Swapped>(TestImage(), "Game", "Swapped")
                .TORVO_RT_FIELD(Swapped, b)
                .TORVO_RT_FIELD(Swapped, a);
            rt::ObjectNew(rt::ClassFromName("Game", "Swapped"));
        },
        "field 'b' is at offset 24 where 16 was expected");
}

TEST(RuntimeObjectModel, ClassLayoutCheckCatchesAnUnregisteredField)
{
    // Offsets alone can't reveal the missing field: a ends at 20 and b is aligned up to 24 whether
    // or not another int32 lies between them. Hence the separate count of fields, 2 registered
    // against 3 declared.
    struct Broken : rt::Object
    {
        int32_t a;
        int32_t missing;
        rt::String* b;
    };
    RegisterTestClasses();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            rt::ClassBuilder<Broken>(TestImage(), "Game", "Broken")
                .TORVO_RT_FIELD(Broken, a)
                .TORVO_RT_FIELD(Broken, b);
            rt::ObjectNew(rt::ClassFromName("Game", "Broken"));
        },
        "registers 2 instance fields but the C\\+\\+ class declares 3");
}

// Number texts depend on the C locale's decimal point; under a locale with a comma, 2.5 could come
// out as "2,5".
TEST(RuntimeObjectModel, LocaleStaysC)
{
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(rt::StringToUtf8(rt::ObjectToString(rt::BoxValue(2.5))), "2.5");
}

// List`1's managed enumerator, used only through the core interface methods as the engine does.
TEST(RuntimeObjectModel, ListManagedEnumeratorThroughInterfaces)
{
    rt::List<int32_t>* list = rt::NewList<int32_t>();
    for (int32_t i = 1; i <= 3; ++i)
        list->Add(i * 7);
    rt::Object* exc = nullptr;
    // The interface's method record is first mapped to the list's own implementation and then
    // invoked on the list, with exceptions going into exc.
    rt::Object* e = rt::RuntimeInvoke(
        rt::ObjectGetVirtualMethod(list, rt::CoreMethodIEnumerableGetEnumerator()), list, nullptr, &exc);
    ASSERT_EQ(exc, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(rt::ClassIsSubclassOf(rt::ObjectGetClass(e), rt::ClassOf<rt::IEnumerator>(), true));
    EXPECT_TRUE(rt::ClassIsSubclassOf(rt::ObjectGetClass(e), rt::ClassOf<rt::IDisposable>(), true));
    rt::Method* moveNext = rt::ObjectGetVirtualMethod(e, rt::CoreMethodIEnumeratorMoveNext());
    rt::Method* current = rt::ObjectGetVirtualMethod(e, rt::CoreMethodIEnumeratorGetCurrent());
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);

    // Current before the first MoveNext raises.
    rt::RuntimeInvoke(current, e, nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(rt::ClassGetName(rt::ObjectGetClass(exc)), "InvalidOperationException");

    std::vector<int32_t> seen;
    for (int pass = 0; pass < 2; ++pass) // the second pass after Reset
    {
        exc = nullptr;
        // MoveNext comes back as a boxed bool, and Current as a boxed int32 because the elements
        // are values.
        while (*static_cast<bool*>(rt::Unbox(rt::RuntimeInvoke(moveNext, e, nullptr, &exc))))
            seen.push_back(*static_cast<int32_t*>(rt::Unbox(rt::RuntimeInvoke(current, e, nullptr, &exc))));
        ASSERT_EQ(exc, nullptr);
        // Runs after the second pass too, so the enumerator stands before the first item again
        // when MoveNext is called below.
        rt::Dispatch<void()>(e, rt::CoreMethodIEnumeratorReset());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 14, 21, 7, 14, 21}));

    // A change to the list makes the next MoveNext raise; Dispose ends the walk.
    auto* ie = static_cast<rt::IEnumerator*>(e);
    EXPECT_TRUE(ie->MoveNext());
    list->Add(1);
    rt::RuntimeInvoke(moveNext, e, nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(rt::ClassGetName(rt::ObjectGetClass(exc)), "InvalidOperationException");
    // After Dispose, MoveNext answers false and no longer raises, although the list is still
    // changed.
    static_cast<rt::IDisposable*>(e)->Dispose();
    EXPECT_FALSE(ie->MoveNext());

    // A list of references gives its elements themselves.
    rt::List<rt::String*>* names = rt::NewList<rt::String*>();
    rt::String* a = rt::StringNew("a");
    names->Add(a);
    rt::IEnumerator* ne = names->GetEnumerator();
    ASSERT_TRUE(ne->MoveNext());
    // The very object that was added comes back; there is no box around a reference.
    EXPECT_EQ(ne->get_Current(), a);
    EXPECT_FALSE(ne->MoveNext());
}
