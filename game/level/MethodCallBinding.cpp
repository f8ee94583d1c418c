/*
 * Turns a stored target, component type name and method name into a list of typed argument
 * entries. GetArguments resolves the class, the component and the method in that order, then pairs
 * each parameter with the stored value at its index. The GetArgument template in the header calls
 * it on every read and raises one of the two errors defined here when the index, the type or the
 * kind of value does not fit.
 */
#include "game/level/MethodCallBinding.h"

#include <string>

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
void RaiseArgumentMismatch(int32_t index, rt::String* methodName)
{
    // A null method name is printed as empty text, so reporting the error does not itself fail on
    // it.
    const std::string method = methodName == nullptr ? std::string() : rt::StringToUtf8(methodName);
    rt::RaiseArgumentException("index", "%s%d%s%s", kArgumentMismatchStart, index, kArgumentMismatchMethod,
                               method.c_str());
}

void RaiseUnsupportedArgumentType()
{
    rt::RaiseNotSupportedException("%s", kUnsupportedArgumentType);
}
} // namespace game

namespace
{
// Splits at the last dot: "A.B.Widget" gives namespace "A.B" and class "Widget", while a plain
// "Widget" is looked up in the game's namespace.
rt::Class* ComponentClass(rt::String* typeName)
{
    if (typeName == nullptr)
        return nullptr;
    const std::string name = rt::StringToUtf8(typeName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return rt::ClassFromName(game::kGameNamespace, name.c_str());
    return rt::ClassFromName(name.substr(0, dot).c_str(), name.substr(dot + 1).c_str());
}
} // namespace

rt::List<MethodArgument*>* MethodCallBinding::GetArguments()
{
    rt::Frame frame;
    auto* entries = rt::NewObject<rt::List<MethodArgument*>>();
    rt::Class* klass = ComponentClass(m_componentTypeName);
    // The order matters: the class must be known before its type object is requested, and the
    // target checked before its component is. Each failure returns the empty list, which
    // GetArgument then reports as a mismatch for index 0 and above.
    if (klass == nullptr || TorvoEngine::Object::op_Equality(m_target, nullptr) ||
        TorvoEngine::Object::op_Equality(m_target->GetComponent(rt::ClassGetTypeObject(klass)), nullptr) ||
        m_methodName == nullptr)
        return entries;
    // The lookup goes by name alone, and the parameter count is read from the method it finds.
    rt::Method* method = rt::ClassGetMethodFromName(klass, rt::StringToUtf8(m_methodName).c_str(), -1);
    if (method == nullptr)
        return entries;
    const int count = rt::MethodGetParameterCount(method);
    for (int i = 0; i < count; ++i)
    {
        MethodArgument* entry = rt::New<MethodArgument>();
        entry->m_declaredType =
            rt::ClassGetTypeObject(rt::ClassFromType(rt::MethodGetParameterType(method, i)));
        // Values are copied into new entries, so the stored ones stay unchanged. With two
        // parameters and one stored value, entry 0 receives it and entry 1 stays as constructed;
        // stored values beyond the parameter count are ignored.
        if (m_argumentValues != nullptr && i < m_argumentValues->get_Count())
        {
            if (MethodArgument* value = m_argumentValues->get_Item(i))
            {
                entry->m_objectValue = value->m_objectValue;
                entry->m_intValue = value->m_intValue;
                entry->m_boolValue = value->m_boolValue;
            }
        }
        entries->Add(entry);
    }
    return entries;
}

void MethodCallBinding::RegisterClass(rt::Image* image)
{
    using A = MethodArgument;
    using B = MethodCallBinding;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<A>(image, ns, "MethodArgument", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_declaredType", &A::m_declaredType, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("m_objectValue", &A::m_objectValue, rt::FieldAttr::Private)
        .field("m_intValue", &A::m_intValue, rt::FieldAttr::Public)
        .field("m_boolValue", &A::m_boolValue, rt::FieldAttr::Public);
    rt::ClassBuilder<B>(image, ns, "MethodCallBinding", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_target", &B::m_target, rt::FieldAttr::Public)
        .field("m_componentTypeName", &B::m_componentTypeName, rt::FieldAttr::Public)
        .field("m_methodName", &B::m_methodName, rt::FieldAttr::Public)
        .field("m_argumentValues", &B::m_argumentValues, rt::FieldAttr::Public)
        .method<&B::GetArguments>("GetArguments");
}
