// The method search by binding flags, the primitive test, type lookup by name and delegate creation
// with reference-parameter variance.
#include <gtest/gtest.h>

#include "platform/runtime/Delegate.h"

namespace binding_search_tests
{
struct Animal : rt::Object
{
    void Feed(rt::Object*) {}
    void Name() {}
    static void Count() {}
};
struct Dog : Animal
{
    void Feed(Dog*) {}
    void Feed(int32_t) {}
    void Scale(double) {}
    void Secret() {}
};
struct OnDog : rt::TypedDelegate<void(Dog*)>
{
};
struct OnObject : rt::TypedDelegate<void(rt::Object*)>
{
};

rt::Image* Classes()
{
    static rt::Image* s_image = []
    {
        using namespace rt;
        Image* img = ImageGetOrCreate("BindingSearch.dll");
        ClassBuilder<Animal>(img, "Zoo", "Animal")
            .TORVO_RT_METHOD(Animal, Feed)
            .TORVO_RT_METHOD(Animal, Name)
            .TORVO_RT_METHOD(Animal, Count, MethodAttr::Public | MethodAttr::Static);
        ClassBuilder<Dog, Animal>(img, "Zoo", "Dog")
            .TORVO_RT_OVERLOAD(Dog, Feed, (void (Dog::*)(Dog*)))
            .TORVO_RT_OVERLOAD(Dog, Feed, (void (Dog::*)(int32_t)))
            .TORVO_RT_METHOD(Dog, Scale)
            .TORVO_RT_METHOD(Dog, Secret, MethodAttr::Private);
        RegisterDelegate<OnDog>(img, "Zoo", "OnDog");
        RegisterDelegate<OnObject>(img, "Zoo", "OnObject");
        ImageSetupAll(img);
        return img;
    }();
    return s_image;
}

constexpr int kInstanceAll =
    rt::BindingFlags::Instance | rt::BindingFlags::Public | rt::BindingFlags::NonPublic;

TEST(RuntimeBindingSearch, PicksTheMostDerivedFitPreferringExactMatches)
{
    Classes();
    rt::Class* dog = rt::ClassOf<Dog>();
    rt::Class* animal = rt::ClassOf<Animal>();
    rt::Class* asDog[] = {dog};
    rt::Class* asObject[] = {rt::ClassOf<rt::Object>()};
    rt::Class* asInt[] = {rt::ClassOf<int32_t>()};
    rt::Class* asShort[] = {rt::ClassOf<int16_t>()};
    rt::Class* asString[] = {rt::ClassOf<rt::String>()};

    rt::Method* m = rt::ClassGetMethodByBinding(dog, "Feed", asDog, 1, kInstanceAll);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rt::MethodGetClass(m), dog);
    EXPECT_EQ(rt::ClassFromType(rt::MethodGetParameterType(m, 0)), dog);
    m = rt::ClassGetMethodByBinding(dog, "Feed", asInt, 1, kInstanceAll);
    EXPECT_EQ(rt::ClassFromType(rt::MethodGetParameterType(m, 0)), rt::ClassOf<int32_t>());
    // An Object argument fits only the base's Feed; DeclaredOnly stops at the class itself.
    m = rt::ClassGetMethodByBinding(dog, "Feed", asObject, 1, kInstanceAll);
    EXPECT_EQ(rt::MethodGetClass(m), animal);
    EXPECT_EQ(
        rt::ClassGetMethodByBinding(dog, "Feed", asObject, 1, kInstanceAll | rt::BindingFlags::DeclaredOnly),
        nullptr);
    // A string boxes to Object; a short widens to double but not to a class.
    EXPECT_EQ(rt::MethodGetClass(rt::ClassGetMethodByBinding(dog, "Feed", asString, 1, kInstanceAll)),
              animal);
    EXPECT_NE(rt::ClassGetMethodByBinding(dog, "Scale", asShort, 1, kInstanceAll), nullptr);
    // Access and static filters.
    EXPECT_EQ(rt::ClassGetMethodByBinding(dog, "Secret", nullptr, 0,
                                          rt::BindingFlags::Instance | rt::BindingFlags::Public),
              nullptr);
    EXPECT_NE(rt::ClassGetMethodByBinding(dog, "Secret", nullptr, 0, kInstanceAll), nullptr);
    EXPECT_EQ(rt::ClassGetMethodByBinding(dog, "Count", nullptr, 0, kInstanceAll), nullptr);
    EXPECT_NE(rt::ClassGetMethodByBinding(dog, "Count", nullptr, 0,
                                          rt::BindingFlags::Static | rt::BindingFlags::Public),
              nullptr);
    EXPECT_EQ(rt::ClassGetMethodByBinding(dog, nullptr, nullptr, 0, kInstanceAll), nullptr);
}

TEST(RuntimeBindingSearch, PrimitiveClasses)
{
    EXPECT_TRUE(rt::ClassIsPrimitive(rt::ClassOf<bool>()));
    EXPECT_TRUE(rt::ClassIsPrimitive(rt::ClassOf<int32_t>()));
    EXPECT_TRUE(rt::ClassIsPrimitive(rt::ClassOf<float>()));
    EXPECT_TRUE(rt::ClassIsPrimitive(rt::ClassOf<double>()));
    EXPECT_FALSE(rt::ClassIsPrimitive(rt::ClassOf<rt::String>()));
    EXPECT_FALSE(rt::ClassIsPrimitive(rt::ClassOf<rt::Object>()));
    EXPECT_FALSE(rt::ClassIsPrimitive(nullptr));
}

TEST(RuntimeBindingSearch, TypeLookupByNameNeverRaises)
{
    Classes();
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Zoo.Dog", true},
        {"Zoo.Dog, BindingSearch", true},
        {"Zoo.Dog, BindingSearch, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", true},
        {"Zoo.Dog, NoSuchAssembly", false},
        {"Zoo.Cat", false},
        {"System.String", true},
        {"Zoo.Dog, ", false},
        {"", false},
        {",", false},
        {"Zoo.Dog[]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::ClassFromTypeName(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(rt::ClassFromTypeName("Zoo.Dog"), rt::ClassOf<Dog>());
    EXPECT_EQ(rt::ClassFromTypeName(nullptr), nullptr);
}

TEST(RuntimeBindingSearch, VariantDelegatesTakeBaseParametersAndSharedOnesAnyReference)
{
    Classes();
    Dog* dog = rt::New<Dog>();
    rt::Method* feedObject = rt::ClassGetMethodFromName(rt::ClassOf<Animal>(), "Feed", 1);
    rt::Class* asDog[] = {rt::ClassOf<Dog>()};
    rt::Method* feedDog = rt::ClassGetMethodByBinding(rt::ClassOf<Dog>(), "Feed", asDog, 1, kInstanceAll);
    rt::Class* asInt[] = {rt::ClassOf<int32_t>()};
    rt::Method* feedInt = rt::ClassGetMethodByBinding(rt::ClassOf<Dog>(), "Feed", asInt, 1, kInstanceAll);

    EXPECT_NE(rt::DelegateCreateVariant(rt::ClassOf<OnDog>(), dog, feedObject, false), nullptr);
    EXPECT_THROW(rt::DelegateCreate(rt::ClassOf<OnDog>(), dog, feedObject), rt::ManagedException);
    EXPECT_THROW(rt::DelegateCreateVariant(rt::ClassOf<OnObject>(), dog, feedDog, false),
                 rt::ManagedException);
    EXPECT_NE(rt::DelegateCreateVariant(rt::ClassOf<OnObject>(), dog, feedDog, true), nullptr);
    EXPECT_THROW(rt::DelegateCreateVariant(rt::ClassOf<OnObject>(), dog, feedInt, true),
                 rt::ManagedException);
    EXPECT_THROW(rt::DelegateCreateVariant(rt::ClassOf<OnDog>(), nullptr, feedDog, false),
                 rt::ManagedException);
}
} // namespace binding_search_tests
