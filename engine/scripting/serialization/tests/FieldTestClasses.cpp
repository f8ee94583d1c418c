#include "engine/scripting/serialization/tests/FieldTestClasses.h"

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"

#include <mutex>
#include <unordered_set>

namespace ftest
{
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
    std::mutex mutex;
    std::unordered_set<const void*> values;
};

LiveNatives& Live()
{
    static LiveNatives* s_live = new LiveNatives();
    return *s_live;
}

template <class T> void* Track(T* value)
{
    LiveNatives& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.values.insert(value);
    return value;
}

template <class T> void Free(void*& slot)
{
    T* value = static_cast<T*>(slot);
    slot = nullptr;
    if (value == nullptr)
        return;
    {
        LiveNatives& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.values.erase(value);
    }
    delete value;
}
} // namespace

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
void GUIStyleW::Ctor()
{
    m_Ptr = Track(new GUIStyle());
}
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

void CallbackChild::OnBeforeSerialize()
{
    Calls().push_back("child.before");
}
void CallbackChild::OnAfterDeserialize()
{
    Calls().push_back("child.after x=" + std::to_string(x));
}
void Callbacks::OnBeforeSerialize()
{
    Calls().push_back("root.before");
    value = 5;
}
void Callbacks::OnAfterDeserialize()
{
    Calls().push_back("root.after value=" + std::to_string(value));
}

namespace
{
rt::Image* g_image = nullptr;
rt::Method* g_onBefore = nullptr;
rt::Method* g_onAfter = nullptr;

void RegisterEngineStandIns(rt::Image* img)
{
    using namespace rt;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    const char* ns = "FieldTestEngine";
    ClassBuilder<EngObject>(img, ns, "Object")
        .field("m_CachedPtr", &EngObject::m_CachedPtr, FieldAttr::Private);
    ClassBuilder<MonoBehaviour, EngObject>(img, ns, "MonoBehaviour");
    ClassBuilder<ScriptableObject, EngObject>(img, ns, "ScriptableObject");
    ClassBuilder<Texture, EngObject>(img, ns, "Texture");
    ClassBuilder<Font, EngObject>(img, ns, "Font");

    ClassBuilder<Vector3>(img, ns, "Vector3", PS)
        .field("x", &Vector3::x)
        .field("y", &Vector3::y)
        .field("z", &Vector3::z);
    ClassBuilder<Vector2>(img, ns, "Vector2", PS).field("x", &Vector2::x).field("y", &Vector2::y);
    ClassBuilder<Vector4>(img, ns, "Vector4", PS)
        .field("x", &Vector4::x)
        .field("y", &Vector4::y)
        .field("z", &Vector4::z)
        .field("w", &Vector4::w);
    ClassBuilder<Rect>(img, ns, "Rect", PS)
        .field("m_XMin", &Rect::x)
        .field("m_YMin", &Rect::y)
        .field("m_Width", &Rect::width)
        .field("m_Height", &Rect::height);
    ClassBuilder<Quaternion>(img, ns, "Quaternion", PS)
        .field("x", &Quaternion::x)
        .field("y", &Quaternion::y)
        .field("z", &Quaternion::z)
        .field("w", &Quaternion::w);
    ClassBuilder<Matrix4x4>(img, ns, "Matrix4x4", PS)
        .field("m00", &Matrix4x4::m00)
        .field("m10", &Matrix4x4::m10)
        .field("m20", &Matrix4x4::m20)
        .field("m30", &Matrix4x4::m30)
        .field("m01", &Matrix4x4::m01)
        .field("m11", &Matrix4x4::m11)
        .field("m21", &Matrix4x4::m21)
        .field("m31", &Matrix4x4::m31)
        .field("m02", &Matrix4x4::m02)
        .field("m12", &Matrix4x4::m12)
        .field("m22", &Matrix4x4::m22)
        .field("m32", &Matrix4x4::m32)
        .field("m03", &Matrix4x4::m03)
        .field("m13", &Matrix4x4::m13)
        .field("m23", &Matrix4x4::m23)
        .field("m33", &Matrix4x4::m33);
    ClassBuilder<Bounds>(img, ns, "Bounds", PS)
        .field("m_Center", &Bounds::center)
        .field("m_Extents", &Bounds::extents);
    ClassBuilder<Color>(img, ns, "Color", PS)
        .field("r", &Color::r)
        .field("g", &Color::g)
        .field("b", &Color::b)
        .field("a", &Color::a);
    ClassBuilder<Color32>(img, ns, "Color32", PS)
        .field("r", &Color32::r)
        .field("g", &Color32::g)
        .field("b", &Color32::b)
        .field("a", &Color32::a);
    ClassBuilder<LayerMask>(img, ns, "LayerMask").field("m_Mask", &LayerMask::m_Mask);
    ClassBuilder<AnimationCurveW>(img, ns, "AnimationCurve", PS)
        .field("m_Ptr", &AnimationCurveW::m_Ptr, FieldAttr::Private)
        .constructor<&AnimationCurveW::Ctor>()
        .finalizer<&AnimationCurveW::Finalize>();
    ClassBuilder<GradientW>(img, ns, "Gradient", PS)
        .field("m_Ptr", &GradientW::m_Ptr, FieldAttr::Private)
        .constructor<&GradientW::Ctor>()
        .finalizer<&GradientW::Finalize>();
    ClassBuilder<RectOffsetW>(img, ns, "RectOffset", PS)
        .field("m_Ptr", &RectOffsetW::m_Ptr, FieldAttr::Private)
        .constructor<&RectOffsetW::Ctor>()
        .finalizer<&RectOffsetW::Finalize>();
    ClassBuilder<GUIStyleW>(img, ns, "GUIStyle", PS)
        .field("m_Ptr", &GUIStyleW::m_Ptr, FieldAttr::Private)
        .field("afterCalls", &GUIStyleW::afterCalls)
        .constructor<&GUIStyleW::Ctor>()
        .finalizer<&GUIStyleW::Finalize>()
        .method<&GUIStyleW::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", MethodAttr::Private);
    ClassBuilder<ISerializationCallbackReceiver>(img, ns, "ISerializationCallbackReceiver",
                                                 TypeAttr::Public | TypeAttr::Interface | TypeAttr::Abstract)
        .abstractMethod<void()>("OnBeforeSerialize", &g_onBefore)
        .abstractMethod<void()>("OnAfterDeserialize", &g_onAfter);
    ClassBuilder<SerializeField, Attribute>(img, ns, "SerializeField");
    ClassBuilder<SerializePrivateVariables, Attribute>(img, ns, "SerializePrivateVariables");
}

void RegisterGameClasses(rt::Image* img)
{
    using namespace rt;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    const char* ns = "Game";
    RegisterDelegate<Notify>(img, ns, "Notify");
    ClassBuilder<EnumI4>(img, ns, "EnumI4").value("A", EnumI4::A).value("B", EnumI4::B).value("C", EnumI4::C);
    ClassBuilder<EnumU1>(img, ns, "EnumU1").value("A", EnumU1::A).value("B", EnumU1::B);
    ClassBuilder<EnumI8>(img, ns, "EnumI8").value("A", EnumI8::A);
    ClassBuilder<Nested>(img, ns, "Nested", PS)
        .field("a", &Nested::a)
        .field("s", &Nested::s)
        .constructor<&Nested::Ctor>();
    ClassBuilder<NestedStruct>(img, ns, "NestedStruct", PS)
        .field("x", &NestedStruct::x)
        .field("y", &NestedStruct::y);
    ClassBuilder<RefHolder>(img, ns, "RefHolder", PS).field("t", &RefHolder::t).field("n", &RefHolder::n);

    ClassBuilder<AllKinds, MonoBehaviour>(img, ns, "AllKinds", PS)
        .field("b", &AllKinds::b)
        .field("c", &AllKinds::c)
        .field("i8", &AllKinds::i8)
        .field("u8", &AllKinds::u8)
        .field("i16", &AllKinds::i16)
        .field("u16", &AllKinds::u16)
        .field("i32", &AllKinds::i32)
        .field("u32", &AllKinds::u32)
        .field("i64", &AllKinds::i64)
        .field("u64", &AllKinds::u64)
        .field("f", &AllKinds::f)
        .field("d", &AllKinds::d)
        .field("s", &AllKinds::s)
        .field("e4", &AllKinds::e4)
        .field("e1", &AllKinds::e1)
        .field("v3", &AllKinds::v3)
        .field("v2", &AllKinds::v2)
        .field("v4", &AllKinds::v4)
        .field("rc", &AllKinds::rc)
        .field("q", &AllKinds::q)
        .field("m", &AllKinds::m)
        .field("bo", &AllKinds::bo)
        .field("col", &AllKinds::col)
        .field("c32", &AllKinds::c32)
        .field("lm", &AllKinds::lm)
        .field("curve", &AllKinds::curve)
        .field("grad", &AllKinds::grad)
        .field("ro", &AllKinds::ro)
        .field("tex", &AllKinds::tex)
        .field("nested", &AllKinds::nested)
        .field("ns", &AllKinds::ns)
        .field("ai", &AllKinds::ai)
        .field("ab", &AllKinds::ab)
        .field("abool", &AllKinds::abool)
        .field("as16", &AllKinds::as16)
        .field("astr", &AllKinds::astr)
        .field("av3", &AllKinds::av3)
        .field("am", &AllKinds::am)
        .field("atex", &AllKinds::atex)
        .field("aro", &AllKinds::aro)
        .field("acurve", &AllKinds::acurve)
        .field("agrad", &AllKinds::agrad)
        .field("anested", &AllKinds::anested)
        .field("ans", &AllKinds::ans)
        .field("ae1", &AllKinds::ae1)
        .field("li", &AllKinds::li)
        .field("lstr", &AllKinds::lstr)
        .field("lnested", &AllKinds::lnested);

    ClassBuilder<Eligibility, MonoBehaviour>(img, ns, "Eligibility", PS)
        .field("pub", &Eligibility::pub)
        .field("priv", &Eligibility::priv, FieldAttr::Private)
        .field("privSerialized", &Eligibility::privSerialized, FieldAttr::Private, {Attr<SerializeField>()})
        .field("readOnly", &Eligibility::readOnly, FieldAttr::Public | FieldAttr::InitOnly)
        .field("nonSerialized", &Eligibility::nonSerialized, FieldAttr::Public | FieldAttr::NotSerialized)
        .field("self", &Eligibility::self)
        .field("nested", &Eligibility::nested)
        .field("callback", &Eligibility::callback)
        .field("a.b", &Eligibility::dotted)
        .field("wide", &Eligibility::wide)
        .field("anything", &Eligibility::anything)
        .field("pointer", &Eligibility::pointer)
        .field("jagged", &Eligibility::jagged)
        .staticField("s_static", &Eligibility::s_static)
        .constant("kConst", int32_t(3));
    ClassBuilder<PrivateAll, MonoBehaviour>(img, ns, "PrivateAll", PS)
        .field("a", &PrivateAll::a, FieldAttr::Private)
        .field("b", &PrivateAll::b, FieldAttr::Private | FieldAttr::InitOnly)
        .attribute(Attr<SerializePrivateVariables>());
    ClassBuilder<ScriptBase, MonoBehaviour>(img, ns, "ScriptBase", PS)
        .field("baseValue", &ScriptBase::baseValue);
    ClassBuilder<ScriptDerived, ScriptBase>(img, ns, "ScriptDerived", PS)
        .field("derivedValue", &ScriptDerived::derivedValue);

    ClassBuilder<CycleA>(img, ns, "CycleA", PS).field("n", &CycleA::n).field("b", &CycleA::b);
    ClassBuilder<CycleB>(img, ns, "CycleB", PS).field("m", &CycleB::m).field("a", &CycleB::a);
    ClassBuilder<CycleRoot, MonoBehaviour>(img, ns, "CycleRoot", PS).field("a", &CycleRoot::a);

    ClassBuilder<CallbackChild>(img, ns, "CallbackChild", PS)
        .implements<ISerializationCallbackReceiver>()
        .field("x", &CallbackChild::x)
        .method<&CallbackChild::OnBeforeSerialize>("OnBeforeSerialize",
                                                   MethodAttr::Public | MethodAttr::Virtual)
        .method<&CallbackChild::OnAfterDeserialize>("OnAfterDeserialize",
                                                    MethodAttr::Public | MethodAttr::Virtual);
    ClassBuilder<Callbacks, MonoBehaviour>(img, ns, "Callbacks", PS)
        .implements<ISerializationCallbackReceiver>()
        .field("value", &Callbacks::value)
        .field("child", &Callbacks::child)
        .method<&Callbacks::OnBeforeSerialize>("OnBeforeSerialize", MethodAttr::Public | MethodAttr::Virtual)
        .method<&Callbacks::OnAfterDeserialize>("OnAfterDeserialize",
                                                MethodAttr::Public | MethodAttr::Virtual);

    ClassBuilder<LayoutV1, MonoBehaviour>(img, ns, "LayoutV1", PS)
        .field("count", &LayoutV1::count)
        .field("ratio", &LayoutV1::ratio)
        .field("gone", &LayoutV1::gone)
        .field("label", &LayoutV1::label)
        .field("oldName", &LayoutV1::oldName)
        .field("single", &LayoutV1::single)
        .field("values", &LayoutV1::values)
        .field("pos", &LayoutV1::pos)
        .field("flag", &LayoutV1::flag)
        .field("small", &LayoutV1::small)
        .field("floats", &LayoutV1::floats)
        .field("items", &LayoutV1::items)
        .field("typed", &LayoutV1::typed);
    ClassBuilder<LayoutV2, MonoBehaviour>(img, ns, "LayoutV2", PS)
        .field("count", &LayoutV2::count)
        .field("ratio", &LayoutV2::ratio)
        .field("label", &LayoutV2::label)
        .field("newName", &LayoutV2::newName)
        .field("single", &LayoutV2::single)
        .field("values", &LayoutV2::values)
        .field("added", &LayoutV2::added)
        .field("pos", &LayoutV2::pos)
        .field("flag", &LayoutV2::flag)
        .field("small", &LayoutV2::small)
        .field("floats", &LayoutV2::floats)
        .field("items", &LayoutV2::items)
        .field("typed", &LayoutV2::typed)
        .field("absentList", &LayoutV2::absentList)
        .field("absentArray", &LayoutV2::absentArray)
        .field("absentNested", &LayoutV2::absentNested)
        .constructor<&LayoutV2::Ctor>();

    ClassBuilder<Refs, MonoBehaviour>(img, ns, "Refs", PS)
        .field("tex", &Refs::tex)
        .field("texs", &Refs::texs)
        .field("texList", &Refs::texList)
        .field("holder", &Refs::holder)
        .field("holders", &Refs::holders)
        .field("plain", &Refs::plain)
        .field("nullArray", &Refs::nullArray);

    ClassBuilder<Styled, MonoBehaviour>(img, ns, "Styled", PS)
        .field("style", &Styled::style)
        .field("styles", &Styled::styles)
        .field("tail", &Styled::tail);

    ClassBuilder<Twenty, MonoBehaviour>(img, ns, "Twenty", PS)
        .field("i0", &Twenty::i0)
        .field("i1", &Twenty::i1)
        .field("i2", &Twenty::i2)
        .field("i3", &Twenty::i3)
        .field("i4", &Twenty::i4)
        .field("i5", &Twenty::i5)
        .field("i6", &Twenty::i6)
        .field("i7", &Twenty::i7)
        .field("f0", &Twenty::f0)
        .field("f1", &Twenty::f1)
        .field("f2", &Twenty::f2)
        .field("f3", &Twenty::f3)
        .field("f4", &Twenty::f4)
        .field("f5", &Twenty::f5)
        .field("p0", &Twenty::p0)
        .field("p1", &Twenty::p1)
        .field("b0", &Twenty::b0)
        .field("b1", &Twenty::b1)
        .field("l0", &Twenty::l0)
        .field("d0", &Twenty::d0);
}
} // namespace

void RegisterFieldTestClasses()
{
    rt::Image* img = rt::ImageGetOrCreate("FieldTests.dll");
    g_image = img;
    RegisterEngineStandIns(img);
    RegisterGameClasses(img);
    rt::ImageSetupAll(img);
}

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
