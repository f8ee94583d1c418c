#include "engine/scripting/serialization/tests/FieldTestClasses.h"

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"

#include <mutex>
#include <unordered_set>

namespace ftest
{
// Hands out one log by reference, created on the first call, so callbacks and tests work on the
// same vector. Entries pile up until a caller clears them, so a test that compares the whole log
// has to start from an empty one.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

namespace
{
// The native values of the wrappers are freed by the wrappers' finalizers. Until then they are listed
// here: the collected heap is not scanned by a leak checker, so a value that only a live wrapper points
// to would otherwise be reported as lost. The list itself is never destroyed, so that a finalizer that
// runs late in the process still finds it.
struct LiveNatives
{
    // Held around each insert and erase, so a constructor and a finalizer on different threads
    // can't change the set at the same time.
    std::mutex mutex;
    // Holds bare addresses, which lets the four native types share one set. An entry has no part
    // in deleting its value; Free does that through the typed pointer.
    std::unordered_set<const void*> values;
};

LiveNatives& Live()
{
    // Only the pointer is static, and a pointer has no destructor to run at exit. The language
    // initializes it once, even if two threads make the first call together.
    static LiveNatives* s_live = new LiveNatives();
    return *s_live;
}

// Lists a freshly allocated value and returns it as the untyped pointer that m_Ptr stores. The
// type is lost at this point, so the wrapper's Finalize has to name the same T again.
template <class T> void* Track(T* value)
{
    LiveNatives& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.values.insert(value);
    return value;
}

// Reverses Track: empties the wrapper's field, takes the address off the list and deletes the
// value. T must be the type the value was allocated as, since the cast from void* checks nothing.
template <class T> void Free(void*& slot)
{
    T* value = static_cast<T*>(slot);
    // The slot is the wrapper's own m_Ptr, passed by reference. Emptying it makes a second call
    // find null and return, so a value is deleted once.
    slot = nullptr;
    if (value == nullptr)
        return;
    {
        // The inner block releases the lock before the delete, so the native destructor runs
        // without the mutex held. The address has to leave the set first: after the delete the
        // allocator may give it to another thread's new value, and a late erase would drop that
        // value's entry.
        LiveNatives& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.values.erase(value);
    }
    delete value;
}
} // namespace

// Bound as the script constructor, so a wrapper built through it starts with a default native
// curve instead of a null pointer. It must run once per wrapper: another run would overwrite the
// only pointer through which the first value can be freed.
void AnimationCurveW::Ctor()
{
    m_Ptr = Track(new AnimationCurve());
}
void GradientW::Ctor()
{
    m_Ptr = Track(new Gradient());
}
void RectOffsetW::Ctor()
{
    m_Ptr = Track(new RectOffset());
}
// Allocates the native style only; afterCalls is left as the new object holds it.
void GUIStyleW::Ctor()
{
    m_Ptr = Track(new GUIStyle());
}
// Bound as the finalizer. The type argument has to match the one allocated in Ctor, as m_Ptr no
// longer carries it.
void AnimationCurveW::Finalize()
{
    Free<AnimationCurve>(m_Ptr);
}
void GradientW::Finalize()
{
    Free<Gradient>(m_Ptr);
}
void RectOffsetW::Finalize()
{
    Free<RectOffset>(m_Ptr);
}
void GUIStyleW::Finalize()
{
    Free<GUIStyle>(m_Ptr);
}

// Changes no field, so its place in the log is the only trace of the call.
void CallbackChild::OnBeforeSerialize()
{
    Calls().push_back("child.before");
}
// Puts x into the entry, which shows whether the field had been read when the callback ran: if 7
// was stored before the call, the entry is "child.after x=7".
void CallbackChild::OnAfterDeserialize()
{
    Calls().push_back("child.after x=" + std::to_string(x));
}
void Callbacks::OnBeforeSerialize()
{
    Calls().push_back("root.before");
    // Changes a field inside the callback, so the written data shows when the call came. If it
    // comes before the fields are taken, the stream holds 5 whatever the test had set, and reading
    // that stream back before the after-callback logs "root.after value=5".
    value = 5;
}
// Logs the value as it stands at the time of the call, so a callback that ran ahead of the field
// read would show the old number.
void Callbacks::OnAfterDeserialize()
{
    Calls().push_back("root.after value=" + std::to_string(value));
}

namespace
{
// Null until RegisterFieldTestClasses runs. FieldTestImage returns it, and the isScriptImage test
// compares against it.
rt::Image* g_image = nullptr;
rt::Method* g_onBefore = nullptr;
rt::Method* g_onAfter = nullptr;

// Adds each base ahead of the classes derived from it: EngObject first, then MonoBehaviour,
// ScriptableObject, Texture and Font.
void RegisterEngineStandIns(rt::Image* img)
{
    using namespace rt;
    // Passed for the wrappers and for the value types other than LayerMask. The EngObject family
    // and the two attributes go without it and get the builder's default flags.
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    const char* ns = "FieldTestEngine";
    ClassBuilder<EngObject>(img, ns, "Object")
        .TORVO_RT_FIELD(EngObject, m_CachedPtr, FieldAttr::Private);
    ClassBuilder<MonoBehaviour, EngObject>(img, ns, "MonoBehaviour");
    ClassBuilder<ScriptableObject, EngObject>(img, ns, "ScriptableObject");
    ClassBuilder<Texture, EngObject>(img, ns, "Texture");
    ClassBuilder<Font, EngObject>(img, ns, "Font");

    ClassBuilder<Vector3>(img, ns, "Vector3", PS)
        .TORVO_RT_FIELD(Vector3, x)
        .TORVO_RT_FIELD(Vector3, y)
        .TORVO_RT_FIELD(Vector3, z);
    ClassBuilder<Vector2>(img, ns, "Vector2", PS).TORVO_RT_FIELD(Vector2, x).TORVO_RT_FIELD(Vector2, y);
    ClassBuilder<Vector4>(img, ns, "Vector4", PS)
        .TORVO_RT_FIELD(Vector4, x)
        .TORVO_RT_FIELD(Vector4, y)
        .TORVO_RT_FIELD(Vector4, z)
        .TORVO_RT_FIELD(Vector4, w);
    // The script-side names differ from the C++ members here, so each field is given as a name and
    // a member pointer: Rect::x is known to scripts as "m_XMin".
    ClassBuilder<Rect>(img, ns, "Rect", PS)
        .field("m_XMin", &Rect::x)
        .field("m_YMin", &Rect::y)
        .field("m_Width", &Rect::width)
        .field("m_Height", &Rect::height);
    ClassBuilder<Quaternion>(img, ns, "Quaternion", PS)
        .TORVO_RT_FIELD(Quaternion, x)
        .TORVO_RT_FIELD(Quaternion, y)
        .TORVO_RT_FIELD(Quaternion, z)
        .TORVO_RT_FIELD(Quaternion, w);
    // Fields follow the memory order of the struct, column by column. By the index rule r + 4c,
    // m10 is second at 1 + 4*0 = 1 and m01 is fifth at 0 + 4*1 = 4.
    ClassBuilder<Matrix4x4>(img, ns, "Matrix4x4", PS)
        .TORVO_RT_FIELD(Matrix4x4, m00)
        .TORVO_RT_FIELD(Matrix4x4, m10)
        .TORVO_RT_FIELD(Matrix4x4, m20)
        .TORVO_RT_FIELD(Matrix4x4, m30)
        .TORVO_RT_FIELD(Matrix4x4, m01)
        .TORVO_RT_FIELD(Matrix4x4, m11)
        .TORVO_RT_FIELD(Matrix4x4, m21)
        .TORVO_RT_FIELD(Matrix4x4, m31)
        .TORVO_RT_FIELD(Matrix4x4, m02)
        .TORVO_RT_FIELD(Matrix4x4, m12)
        .TORVO_RT_FIELD(Matrix4x4, m22)
        .TORVO_RT_FIELD(Matrix4x4, m32)
        .TORVO_RT_FIELD(Matrix4x4, m03)
        .TORVO_RT_FIELD(Matrix4x4, m13)
        .TORVO_RT_FIELD(Matrix4x4, m23)
        .TORVO_RT_FIELD(Matrix4x4, m33);
    ClassBuilder<Bounds>(img, ns, "Bounds", PS)
        .field("m_Center", &Bounds::center)
        .field("m_Extents", &Bounds::extents);
    ClassBuilder<Color>(img, ns, "Color", PS)
        .TORVO_RT_FIELD(Color, r)
        .TORVO_RT_FIELD(Color, g)
        .TORVO_RT_FIELD(Color, b)
        .TORVO_RT_FIELD(Color, a);
    ClassBuilder<Color32>(img, ns, "Color32", PS)
        .TORVO_RT_FIELD(Color32, r)
        .TORVO_RT_FIELD(Color32, g)
        .TORVO_RT_FIELD(Color32, b)
        .TORVO_RT_FIELD(Color32, a);
    // Registered without the Serializable flag, unlike the value types around it. Code that looks
    // only at the flag would pass this type over; the table from MakeFieldTestClasses names it
    // explicitly.
    ClassBuilder<LayerMask>(img, ns, "LayerMask").TORVO_RT_FIELD(LayerMask, m_Mask);
    // The script class drops the W of the C++ name. The pointer is a private field, and the
    // constructor and finalizer are bound at compile time as template arguments.
    ClassBuilder<AnimationCurveW>(img, ns, "AnimationCurve", PS)
        .TORVO_RT_FIELD(AnimationCurveW, m_Ptr, FieldAttr::Private)
        .constructor<&AnimationCurveW::Ctor>()
        .finalizer<&AnimationCurveW::Finalize>();
    ClassBuilder<GradientW>(img, ns, "Gradient", PS)
        .TORVO_RT_FIELD(GradientW, m_Ptr, FieldAttr::Private)
        .constructor<&GradientW::Ctor>()
        .finalizer<&GradientW::Finalize>();
    ClassBuilder<RectOffsetW>(img, ns, "RectOffset", PS)
        .TORVO_RT_FIELD(RectOffsetW, m_Ptr, FieldAttr::Private)
        .constructor<&RectOffsetW::Ctor>()
        .finalizer<&RectOffsetW::Finalize>();
    // Adds two things to the pattern of the other wrappers: a counter field and a private method.
    // Registering the method makes it reachable through the runtime's metadata, and each call of
    // it raises afterCalls by one.
    ClassBuilder<GUIStyleW>(img, ns, "GUIStyle", PS)
        .TORVO_RT_FIELD(GUIStyleW, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(GUIStyleW, afterCalls)
        .constructor<&GUIStyleW::Ctor>()
        .finalizer<&GUIStyleW::Finalize>()
        .TORVO_RT_METHOD(GUIStyleW, InternalOnAfterDeserialize, MethodAttr::Private);
    // The interface has no bodies. CallbackChild and Callbacks supply them by registering virtual
    // methods under the same two names.
    ClassBuilder<ISerializationCallbackReceiver>(img, ns, "ISerializationCallbackReceiver",
                                                 TypeAttr::Public | TypeAttr::Interface | TypeAttr::Abstract)
        .abstractMethod<void()>("OnBeforeSerialize", &g_onBefore)
        .abstractMethod<void()>("OnAfterDeserialize", &g_onAfter);
    // Neither attribute has fields, so its presence on a field or a class is all the information
    // it carries.
    ClassBuilder<SerializeField, Attribute>(img, ns, "SerializeField");
    ClassBuilder<SerializePrivateVariables, Attribute>(img, ns, "SerializePrivateVariables");
}

// Declares each class with its fields in the order of the C++ struct. Keep the two in step when
// adding a field: a member that isn't listed here is unknown to the runtime.
void RegisterGameClasses(rt::Image* img)
{
    using namespace rt;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    const char* ns = "Game";
    RegisterDelegate<Notify>(img, ns, "Notify");
    // Three enums with underlying types of 4, 1 and 8 bytes, so that code which assumes one enum
    // size fails on at least one of them.
    ClassBuilder<EnumI4>(img, ns, "EnumI4").value("A", EnumI4::A).value("B", EnumI4::B).value("C", EnumI4::C);
    ClassBuilder<EnumU1>(img, ns, "EnumU1").value("A", EnumU1::A).value("B", EnumU1::B);
    ClassBuilder<EnumI8>(img, ns, "EnumI8").value("A", EnumI8::A);
    ClassBuilder<Nested>(img, ns, "Nested", PS)
        .TORVO_RT_FIELD(Nested, a)
        .TORVO_RT_FIELD(Nested, s)
        .constructor<&Nested::Ctor>();
    ClassBuilder<NestedStruct>(img, ns, "NestedStruct", PS)
        .TORVO_RT_FIELD(NestedStruct, x)
        .TORVO_RT_FIELD(NestedStruct, y);
    ClassBuilder<RefHolder>(img, ns, "RefHolder", PS).TORVO_RT_FIELD(RefHolder, t).TORVO_RT_FIELD(RefHolder, n);

    // Covers each field kind in a single class: primitives, string, enums, value types, wrappers,
    // an engine reference, nested data, then arrays and lists of these.
    ClassBuilder<AllKinds, MonoBehaviour>(img, ns, "AllKinds", PS)
        .TORVO_RT_FIELD(AllKinds, b)
        .TORVO_RT_FIELD(AllKinds, c)
        .TORVO_RT_FIELD(AllKinds, i8)
        .TORVO_RT_FIELD(AllKinds, u8)
        .TORVO_RT_FIELD(AllKinds, i16)
        .TORVO_RT_FIELD(AllKinds, u16)
        .TORVO_RT_FIELD(AllKinds, i32)
        .TORVO_RT_FIELD(AllKinds, u32)
        .TORVO_RT_FIELD(AllKinds, i64)
        .TORVO_RT_FIELD(AllKinds, u64)
        .TORVO_RT_FIELD(AllKinds, f)
        .TORVO_RT_FIELD(AllKinds, d)
        .TORVO_RT_FIELD(AllKinds, s)
        .TORVO_RT_FIELD(AllKinds, e4)
        .TORVO_RT_FIELD(AllKinds, e1)
        .TORVO_RT_FIELD(AllKinds, v3)
        .TORVO_RT_FIELD(AllKinds, v2)
        .TORVO_RT_FIELD(AllKinds, v4)
        .TORVO_RT_FIELD(AllKinds, rc)
        .TORVO_RT_FIELD(AllKinds, q)
        .TORVO_RT_FIELD(AllKinds, m)
        .TORVO_RT_FIELD(AllKinds, bo)
        .TORVO_RT_FIELD(AllKinds, col)
        .TORVO_RT_FIELD(AllKinds, c32)
        .TORVO_RT_FIELD(AllKinds, lm)
        .TORVO_RT_FIELD(AllKinds, curve)
        .TORVO_RT_FIELD(AllKinds, grad)
        .TORVO_RT_FIELD(AllKinds, ro)
        .TORVO_RT_FIELD(AllKinds, tex)
        .TORVO_RT_FIELD(AllKinds, nested)
        .TORVO_RT_FIELD(AllKinds, ns)
        .TORVO_RT_FIELD(AllKinds, ai)
        .TORVO_RT_FIELD(AllKinds, ab)
        .TORVO_RT_FIELD(AllKinds, abool)
        .TORVO_RT_FIELD(AllKinds, as16)
        .TORVO_RT_FIELD(AllKinds, astr)
        .TORVO_RT_FIELD(AllKinds, av3)
        .TORVO_RT_FIELD(AllKinds, am)
        .TORVO_RT_FIELD(AllKinds, atex)
        .TORVO_RT_FIELD(AllKinds, aro)
        .TORVO_RT_FIELD(AllKinds, acurve)
        .TORVO_RT_FIELD(AllKinds, agrad)
        .TORVO_RT_FIELD(AllKinds, anested)
        .TORVO_RT_FIELD(AllKinds, ans)
        .TORVO_RT_FIELD(AllKinds, ae1)
        .TORVO_RT_FIELD(AllKinds, li)
        .TORVO_RT_FIELD(AllKinds, lstr)
        .TORVO_RT_FIELD(AllKinds, lnested);

    // Sets fields side by side that differ in one property. privSerialized differs from priv only
    // by its SerializeField attribute, while readOnly and nonSerialized each add one flag to a
    // public field, so whether a plan takes a field points to the rule it applied.
    ClassBuilder<Eligibility, MonoBehaviour>(img, ns, "Eligibility", PS)
        .TORVO_RT_FIELD(Eligibility, pub)
        .TORVO_RT_FIELD(Eligibility, priv, FieldAttr::Private)
        .TORVO_RT_FIELD(Eligibility, privSerialized, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_FIELD(Eligibility, readOnly, FieldAttr::Public | FieldAttr::InitOnly)
        .TORVO_RT_FIELD(Eligibility, nonSerialized, FieldAttr::Public | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Eligibility, self)
        .TORVO_RT_FIELD(Eligibility, nested)
        .TORVO_RT_FIELD(Eligibility, callback)
        .field("a.b", &Eligibility::dotted)
        .TORVO_RT_FIELD(Eligibility, wide)
        .TORVO_RT_FIELD(Eligibility, anything)
        .TORVO_RT_FIELD(Eligibility, pointer)
        .TORVO_RT_FIELD(Eligibility, jagged)
        .TORVO_RT_STATIC_FIELD(Eligibility, s_static)
        .constant("kConst", int32_t(3));
    // The attribute sits on the class, and neither private field has one of its own. Field b is
    // also InitOnly, which separates the effect of the class attribute from that of the read-only
    // flag.
    ClassBuilder<PrivateAll, MonoBehaviour>(img, ns, "PrivateAll", PS)
        .TORVO_RT_FIELD(PrivateAll, a, FieldAttr::Private)
        .TORVO_RT_FIELD(PrivateAll, b, FieldAttr::Private | FieldAttr::InitOnly)
        .attribute(Attr<SerializePrivateVariables>());
    ClassBuilder<ScriptBase, MonoBehaviour>(img, ns, "ScriptBase", PS)
        .TORVO_RT_FIELD(ScriptBase, baseValue);
    // Lists only its own field. baseValue belongs to ScriptBase, so code that wants both has to
    // walk up to the parent class.
    ClassBuilder<ScriptDerived, ScriptBase>(img, ns, "ScriptDerived", PS)
        .TORVO_RT_FIELD(ScriptDerived, derivedValue);

    // Names CycleB before it is registered, and CycleB points back, so no order of the two lines
    // avoids a forward reference. Both are in place by the time ImageSetupAll runs.
    ClassBuilder<CycleA>(img, ns, "CycleA", PS).TORVO_RT_FIELD(CycleA, n).TORVO_RT_FIELD(CycleA, b);
    ClassBuilder<CycleB>(img, ns, "CycleB", PS).TORVO_RT_FIELD(CycleB, m).TORVO_RT_FIELD(CycleB, a);
    ClassBuilder<CycleRoot, MonoBehaviour>(img, ns, "CycleRoot", PS).TORVO_RT_FIELD(CycleRoot, a);

    // The C++ struct derives from rt::Object and not from the interface struct, so implements()
    // together with the virtual methods below is the only link to the interface.
    ClassBuilder<CallbackChild>(img, ns, "CallbackChild", PS)
        .implements<ISerializationCallbackReceiver>()
        .TORVO_RT_FIELD(CallbackChild, x)
        .TORVO_RT_METHOD(CallbackChild, OnBeforeSerialize,
                                                   MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(CallbackChild, OnAfterDeserialize,
                                                    MethodAttr::Public | MethodAttr::Virtual);
    ClassBuilder<Callbacks, MonoBehaviour>(img, ns, "Callbacks", PS)
        .implements<ISerializationCallbackReceiver>()
        .TORVO_RT_FIELD(Callbacks, value)
        .TORVO_RT_FIELD(Callbacks, child)
        .TORVO_RT_METHOD(Callbacks, OnBeforeSerialize, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(Callbacks, OnAfterDeserialize,
                                                MethodAttr::Public | MethodAttr::Virtual);

    ClassBuilder<LayoutV1, MonoBehaviour>(img, ns, "LayoutV1", PS)
        .TORVO_RT_FIELD(LayoutV1, count)
        .TORVO_RT_FIELD(LayoutV1, ratio)
        .TORVO_RT_FIELD(LayoutV1, gone)
        .TORVO_RT_FIELD(LayoutV1, label)
        .TORVO_RT_FIELD(LayoutV1, oldName)
        .TORVO_RT_FIELD(LayoutV1, single)
        .TORVO_RT_FIELD(LayoutV1, values)
        .TORVO_RT_FIELD(LayoutV1, pos)
        .TORVO_RT_FIELD(LayoutV1, flag)
        .TORVO_RT_FIELD(LayoutV1, small)
        .TORVO_RT_FIELD(LayoutV1, floats)
        .TORVO_RT_FIELD(LayoutV1, items)
        .TORVO_RT_FIELD(LayoutV1, typed);
    // The only one of the two layouts with a constructor, so a new object starts with added at 77.
    // A read that finds no such field in the data can be checked by that number.
    ClassBuilder<LayoutV2, MonoBehaviour>(img, ns, "LayoutV2", PS)
        .TORVO_RT_FIELD(LayoutV2, count)
        .TORVO_RT_FIELD(LayoutV2, ratio)
        .TORVO_RT_FIELD(LayoutV2, label)
        .TORVO_RT_FIELD(LayoutV2, newName)
        .TORVO_RT_FIELD(LayoutV2, single)
        .TORVO_RT_FIELD(LayoutV2, values)
        .TORVO_RT_FIELD(LayoutV2, added)
        .TORVO_RT_FIELD(LayoutV2, pos)
        .TORVO_RT_FIELD(LayoutV2, flag)
        .TORVO_RT_FIELD(LayoutV2, small)
        .TORVO_RT_FIELD(LayoutV2, floats)
        .TORVO_RT_FIELD(LayoutV2, items)
        .TORVO_RT_FIELD(LayoutV2, typed)
        .TORVO_RT_FIELD(LayoutV2, absentList)
        .TORVO_RT_FIELD(LayoutV2, absentArray)
        .TORVO_RT_FIELD(LayoutV2, absentNested)
        .constructor<&LayoutV2::Ctor>();

    // Holds texture references at several depths: directly, in an array, in a list, and inside
    // RefHolder objects, both single and in an array.
    ClassBuilder<Refs, MonoBehaviour>(img, ns, "Refs", PS)
        .TORVO_RT_FIELD(Refs, tex)
        .TORVO_RT_FIELD(Refs, texs)
        .TORVO_RT_FIELD(Refs, texList)
        .TORVO_RT_FIELD(Refs, holder)
        .TORVO_RT_FIELD(Refs, holders)
        .TORVO_RT_FIELD(Refs, plain)
        .TORVO_RT_FIELD(Refs, nullArray);

    ClassBuilder<Styled, MonoBehaviour>(img, ns, "Styled", PS)
        .TORVO_RT_FIELD(Styled, style)
        .TORVO_RT_FIELD(Styled, styles)
        .TORVO_RT_FIELD(Styled, tail);

    ClassBuilder<Twenty, MonoBehaviour>(img, ns, "Twenty", PS)
        .TORVO_RT_FIELD(Twenty, i0)
        .TORVO_RT_FIELD(Twenty, i1)
        .TORVO_RT_FIELD(Twenty, i2)
        .TORVO_RT_FIELD(Twenty, i3)
        .TORVO_RT_FIELD(Twenty, i4)
        .TORVO_RT_FIELD(Twenty, i5)
        .TORVO_RT_FIELD(Twenty, i6)
        .TORVO_RT_FIELD(Twenty, i7)
        .TORVO_RT_FIELD(Twenty, f0)
        .TORVO_RT_FIELD(Twenty, f1)
        .TORVO_RT_FIELD(Twenty, f2)
        .TORVO_RT_FIELD(Twenty, f3)
        .TORVO_RT_FIELD(Twenty, f4)
        .TORVO_RT_FIELD(Twenty, f5)
        .TORVO_RT_FIELD(Twenty, p0)
        .TORVO_RT_FIELD(Twenty, p1)
        .TORVO_RT_FIELD(Twenty, b0)
        .TORVO_RT_FIELD(Twenty, b1)
        .TORVO_RT_FIELD(Twenty, l0)
        .TORVO_RT_FIELD(Twenty, d0);
}
} // namespace

// Fills one image with all test classes. Start-up calls it after RuntimeInit and before anything
// asks for the classes.
void RegisterFieldTestClasses()
{
    rt::Image* img = rt::ImageGetOrCreate("FieldTests.dll");
    g_image = img;
    RegisterEngineStandIns(img);
    RegisterGameClasses(img);
    // Has to stay last: the classes refer to one another, and the cycle pair can only be resolved
    // once both halves are declared.
    rt::ImageSetupAll(img);
}

// Gives null before registration has run.
rt::Image* FieldTestImage()
{
    return g_image;
}

::FieldSerializationClasses MakeFieldTestClasses()
{
    using scripting_detail::C;
    ::FieldSerializationClasses classes;
    classes.vector3 = C(rt::ClassOf<Vector3>());
    classes.vector2 = C(rt::ClassOf<Vector2>());
    classes.vector4 = C(rt::ClassOf<Vector4>());
    classes.rect = C(rt::ClassOf<Rect>());
    classes.quaternion = C(rt::ClassOf<Quaternion>());
    classes.matrix4x4 = C(rt::ClassOf<Matrix4x4>());
    classes.bounds = C(rt::ClassOf<Bounds>());
    classes.color = C(rt::ClassOf<Color>());
    classes.color32 = C(rt::ClassOf<Color32>());
    classes.layerMask = C(rt::ClassOf<LayerMask>());
    // These four slots take the script wrapper classes, the types ending in W, and not the native
    // values they own.
    classes.animationCurve = C(rt::ClassOf<AnimationCurveW>());
    classes.gradient = C(rt::ClassOf<GradientW>());
    classes.rectOffset = C(rt::ClassOf<RectOffsetW>());
    classes.guiStyle = C(rt::ClassOf<GUIStyleW>());
    classes.engineObject = C(rt::ClassOf<EngObject>());
    classes.monoBehaviour = C(rt::ClassOf<MonoBehaviour>());
    classes.scriptableObject = C(rt::ClassOf<ScriptableObject>());
    classes.serializationCallbackReceiver = C(rt::ClassOf<ISerializationCallbackReceiver>());
    classes.serializeField = C(rt::ClassOf<SerializeField>());
    classes.serializePrivateVariables = C(rt::ClassOf<SerializePrivateVariables>());
    classes.isScriptImage = [](ScriptingImagePtr image) { return scripting_detail::I(image) == g_image; };
    return classes;
}
} // namespace ftest
