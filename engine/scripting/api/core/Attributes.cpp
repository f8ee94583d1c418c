/*
 * Describes the engine's attribute classes, and one callback interface, to the script runtime
 * under their script namespaces and names. It is a single registration pass: each builder adds a
 * class to the given image, then its fields, constructors and accessors. Nothing here acts on an
 * attribute; the classes just carry data or serve as markers.
 */
#include "engine/scripting/api/core/Attributes.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
void RegisterAttributeClasses(rt::Image* image)
{
    using namespace rt;
    // Combined once for the attribute classes that may not be derived from; the two that stay open
    // use Public below.
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
    using CMA = ComponentMenuAttribute;
    // Ctor is overloaded, so a static_cast to the exact member-pointer type picks each version.
    // The same is done for the other classes with two constructors.
    ClassBuilder<CMA, Attribute>(image, "TorvoEngine", "ComponentMenuAttribute", Sealed)
        .TORVO_RT_FIELD(CMA, m_Menu, FieldAttr::Private)
        .TORVO_RT_FIELD(CMA, m_Order, FieldAttr::Private)
        .constructor<static_cast<void (CMA::*)(String*)>(&CMA::Ctor)>()
        .constructor<static_cast<void (CMA::*)(String*, int32_t)>(&CMA::Ctor)>()
        .TORVO_RT_METHOD(CMA, get_componentMenu)
        .TORVO_RT_METHOD(CMA, get_componentOrder);
    using AMA = AssetMenuAttribute;
    // One constructor and a setter for each field, so the values are filled in after construction.
    ClassBuilder<AMA, Attribute>(image, "TorvoEngine", "AssetMenuAttribute", Sealed)
        .TORVO_RT_FIELD(AMA, m_MenuName, FieldAttr::Private)
        .TORVO_RT_FIELD(AMA, m_FileName, FieldAttr::Private)
        .TORVO_RT_FIELD(AMA, m_Order, FieldAttr::Private)
        .constructor<&AMA::Ctor>()
        .TORVO_RT_METHOD(AMA, get_menuName)
        .TORVO_RT_METHOD(AMA, set_menuName)
        .TORVO_RT_METHOD(AMA, get_fileName)
        .TORVO_RT_METHOD(AMA, set_fileName)
        .TORVO_RT_METHOD(AMA, get_order)
        .TORVO_RT_METHOD(AMA, set_order);
    using MLT = MultiLineTextAttribute;
    // The line limits are registered without the Private attribute and have no accessors, unlike
    // the fields of the classes around them.
    ClassBuilder<MLT, Attribute>(image, "TorvoEngine", "MultiLineTextAttribute", Sealed)
        .TORVO_RT_FIELD(MLT, minLines)
        .TORVO_RT_FIELD(MLT, maxLines)
        .constructor<&MLT::Ctor>();
    using SMA = StartupMethodAttribute;
    // The load type can be given at construction or set later, and crosses as a plain int32_t.
    ClassBuilder<SMA, Attribute>(image, "TorvoEngine", "StartupMethodAttribute", Sealed)
        .TORVO_RT_FIELD(SMA, m_LoadType, FieldAttr::Private)
        .constructor<static_cast<void (SMA::*)()>(&SMA::Ctor)>()
        .constructor<static_cast<void (SMA::*)(int32_t)>(&SMA::Ctor)>()
        .TORVO_RT_METHOD(SMA, get_loadType)
        .TORVO_RT_METHOD(SMA, set_loadType);
    using RTA = RuleTextAttribute;
    // One constructor takes any object and the other a string. ToString is virtual so that it
    // replaces the inherited version.
    ClassBuilder<RTA, Attribute>(image, "TorvoEngine", "RuleTextAttribute", Sealed)
        .TORVO_RT_FIELD(RTA, m_Text, FieldAttr::Private)
        .constructor<static_cast<void (RTA::*)(rt::Object*)>(&RTA::Ctor)>()
        .constructor<static_cast<void (RTA::*)(String*)>(&RTA::Ctor)>()
        .TORVO_RT_METHOD(RTA, ToString, MethodAttr::Public | MethodAttr::Virtual);

    constexpr uint32_t Public = TypeAttr::Public;
    // A pure marker: it has no fields, and its presence on a member is the whole information.
    ClassBuilder<SerializeField, Attribute>(image, "TorvoEngine", "SerializeField", Sealed);
    ClassBuilder<SerializePrivateVariables, Attribute>(image, "TorvoEngine", "SerializePrivateVariables", Public);
    using FSA = FormerlySerializedAsAttribute;
    // Lives in the Serialization sub-namespace, so a lookup by name must use that namespace.
    ClassBuilder<FSA, Attribute>(image, "TorvoEngine.Serialization", "FormerlySerializedAsAttribute", Sealed)
        .TORVO_RT_FIELD(FSA, m_oldName, FieldAttr::Private)
        .constructor<&FSA::Ctor>()
        .TORVO_RT_METHOD(FSA, get_oldName);
    // An interface with no Attribute base. Both methods are abstract, so an implementing class has
    // to supply the two of them.
    ClassBuilder<ISerializationCallbackReceiver>(image, "TorvoEngine", "ISerializationCallbackReceiver",
                                                 TypeAttr::Public | TypeAttr::Interface | TypeAttr::Abstract)
        .abstractMethod<void()>("OnBeforeSerialize")
        .abstractMethod<void()>("OnAfterDeserialize");
    ClassBuilder<SharedBetweenAnimatorsAttribute, Attribute>(image, "TorvoEngine", "SharedBetweenAnimatorsAttribute",
                                                             Sealed);
    ClassBuilder<AssemblyIsEditorAssembly, Attribute>(image, "TorvoEngine", "AssemblyIsEditorAssembly", Public);
}
} // namespace TorvoEngine
