// Script classes used by the runtime's tests, registered into the image "RuntimeTests.dll".
#pragma once

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

#include <atomic>
#include <functional>
#include <string>

namespace rttest
{

struct Vec3
{
    float x, y, z;
    float Length2() const { return x * x + y * y + z * z; }
    void Scale(float f)
    {
        x *= f;
        y *= f;
        z *= f;
    }
};

enum class Mode : int32_t
{
    Off = 0,
    On = 1,
    Blink = 7,
};
enum class Small : uint8_t
{
    A = 0,
    B = 1,
};
enum class Wide : int64_t
{
    X = 1,
};

struct SerializeField : rt::Attribute
{
};
struct MenuAttribute : rt::Attribute
{
    rt::String* path;
    int32_t order;
};

// A class hierarchy with fields of every kind, virtual methods and overloads.
struct Base : rt::Object
{
    int32_t baseValue;
    rt::String* name;

    static inline int32_t s_counter = 0;
    static inline rt::Object* s_root = nullptr;

    void Ctor() { baseValue = 42; }
    int32_t Get() { return rt::Virtual<&Base::GetBody>(this); }
    int32_t GetBody() { return 1; }
    int32_t Only() { return 10; }
    void Run() {}
    void RunWith(int32_t) {}
    static int32_t Twice(int32_t v) { return v * 2; }
};

struct Derived : Base
{
    float speed;
    bool flag;
    Vec3 pos;
    Base* other;
    rt::Array<int32_t>* numbers;
    rt::List<rt::String*>* names;
    Mode mode;
    Small small;
    int64_t big;
    char16_t letter;
    void* native;

    int32_t GetBody() { return 2; }
    void Run() {}
    void RunWith(int32_t) {}
    static void Stat() {}
    void Mixed() {}
    static void MixedStatic(int32_t) {}
    float Add(int32_t a, float b) { return static_cast<float>(a) + b; }
    Vec3 MakeVec(float x) { return Vec3{x, x + 1, x + 2}; }
    rt::String* Describe(rt::String* prefix, Base* who);
    void Bump(int32_t* value) { *value += 1; }
    void SetMode(Mode m) { mode = m; }
    bool IsOn(bool b) { return b; }
    uint8_t Byte(uint8_t b) { return b; }
    int64_t Long(int64_t v) { return v; }
    double Dbl(double v) { return v; }
    void Throw();
};

struct Sealed : Derived
{
};

// A class implementing IEnumerator by hand (explicit interface method names).
struct Counter : rt::Object
{
    int32_t n;
    int32_t limit;
    rt::Object* current;
    bool MoveNext()
    {
        if (n >= limit)
            return false;
        current = rt::BoxValue(n++);
        return true;
    }
    rt::Object* Current() { return current; }
    void Reset() { n = 0; }
};

// Nested class.
struct Outer : rt::Object
{
};
struct Inner : rt::Object
{
    int32_t value;
};

// A class whose finalizer counts, and one whose finalizer throws.
struct Finalizable : rt::Object
{
    int32_t id;
    static inline std::atomic<int> s_finalized{0};
    void Finalize() { s_finalized.fetch_add(1); }
};
struct ThrowingFinalizable : Finalizable
{
    static inline std::atomic<int> s_derivedRan{0};
    void Finalize()
    {
        s_derivedRan.fetch_add(1);
        rt::RaiseInvalidOperationException("finalizer failure %d", id);
    }
};

// A reachability-walk node.
struct Node : rt::Object
{
    int32_t id;
    Node* next;
    rt::Array<Node*>* children;
    rt::Object* any;
    rt::Ref<Node> link;
};
struct Holder
{
    int32_t tag;
    Node* node;
};
struct NodeBox : rt::Object
{
    rt::Array<Holder>* holders;
    Holder inlineHolder;
};

// Static constructor.
struct WithStatic : rt::Object
{
    static inline int32_t s_initCount = 0;
    static inline int32_t s_value = 0;
    static void Cctor()
    {
        ++s_initCount;
        s_value = 99;
    }
};

// A class without its own constructor: the base's runs.
struct NoCtor : Base
{
    int32_t extra;
};

// Delegate types.
struct IntHandler : rt::TypedDelegate<void(int32_t)>
{
};
struct OtherHandler : rt::TypedDelegate<void(int32_t)>
{
};
struct StringFunc : rt::TypedDelegate<rt::String*(rt::String*)>
{
};

// A listener for delegate tests: appends its letter to a shared log.
struct Listener : rt::Object
{
    char16_t letter;
    static inline std::string* s_log = nullptr;
    static inline IntHandler* s_event = nullptr;
    void OnEvent(int32_t v)
    {
        if (s_log)
        {
            s_log->push_back(static_cast<char>(letter));
            s_log->append(std::to_string(v));
        }
    }
    void OnEventThrow(int32_t)
    {
        rt::RaiseInvalidOperationException("listener %c failed", static_cast<char>(letter));
    }
    static void OnStatic(int32_t v)
    {
        if (s_log)
            s_log->append("S" + std::to_string(v));
    }
    rt::String* Echo(rt::String* s) { return s; }
};

// Coroutines.
struct Spawner : rt::Object
{
    int32_t steps;
    rt::Iterator Run(int32_t count);
    rt::Iterator Fail();
};

void RegisterTestClasses();
rt::Image* TestImage();

// Runs `fn` on a new thread attached to the runtime and waits for it; its stack is gone
// afterwards, so objects it made are reachable only through what it stored.
void RunOnAttachedThread(const std::function<void()>& fn);
// Collects until `done` holds or `rounds` collections have run.
bool CollectUntil(const std::function<bool()>& done, int rounds = 20);

} // namespace rttest
