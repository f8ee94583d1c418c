#include "engine/scripting/api/core/Attributes.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
void RegisterAttributeClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t Sealed = TypeAttr::Public | TypeAttr::Sealed;
    using CMA = ComponentMenuAttribute;
    ClassBuilder<CMA, Attribute>(image, "TorvoEngine", "ComponentMenuAttribute", Sealed)
        .field("m_Menu", &CMA::m_Menu, FieldAttr::Private)
        .field("m_Order", &CMA::m_Order, FieldAttr::Private)
        .constructor<static_cast<void (CMA::*)(String*)>(&CMA::Ctor)>()
        .constructor<static_cast<void (CMA::*)(String*, int32_t)>(&CMA::Ctor)>()
        .method<&CMA::get_componentMenu>("get_componentMenu")
        .method<&CMA::get_componentOrder>("get_componentOrder");
    using AMA = AssetMenuAttribute;
    ClassBuilder<AMA, Attribute>(image, "TorvoEngine", "AssetMenuAttribute", Sealed)
        .field("m_MenuName", &AMA::m_MenuName, FieldAttr::Private)
        .field("m_FileName", &AMA::m_FileName, FieldAttr::Private)
        .field("m_Order", &AMA::m_Order, FieldAttr::Private)
        .constructor<&AMA::Ctor>()
        .method<&AMA::get_menuName>("get_menuName")
        .method<&AMA::set_menuName>("set_menuName")
        .method<&AMA::get_fileName>("get_fileName")
        .method<&AMA::set_fileName>("set_fileName")
        .method<&AMA::get_order>("get_order")
        .method<&AMA::set_order>("set_order");
    using MLT = MultiLineTextAttribute;
    ClassBuilder<MLT, Attribute>(image, "TorvoEngine", "MultiLineTextAttribute", Sealed)
        .field("minLines", &MLT::minLines)
        .field("maxLines", &MLT::maxLines)
        .constructor<&MLT::Ctor>();
    using SMA = StartupMethodAttribute;
    ClassBuilder<SMA, Attribute>(image, "TorvoEngine", "StartupMethodAttribute", Sealed)
        .field("m_LoadType", &SMA::m_LoadType, FieldAttr::Private)
        .constructor<static_cast<void (SMA::*)()>(&SMA::Ctor)>()
        .constructor<static_cast<void (SMA::*)(int32_t)>(&SMA::Ctor)>()
        .method<&SMA::get_loadType>("get_loadType")
        .method<&SMA::set_loadType>("set_loadType");
    using RTA = RuleTextAttribute;
    ClassBuilder<RTA, Attribute>(image, "TorvoEngine", "RuleTextAttribute", Sealed)
        .field("m_Text", &RTA::m_Text, FieldAttr::Private)
        .constructor<static_cast<void (RTA::*)(rt::Object*)>(&RTA::Ctor)>()
        .constructor<static_cast<void (RTA::*)(String*)>(&RTA::Ctor)>()
        .method<&RTA::ToString>("ToString", MethodAttr::Public | MethodAttr::Virtual);

    constexpr uint32_t Public = TypeAttr::Public;
    ClassBuilder<SerializeField, Attribute>(image, "TorvoEngine", "SerializeField", Sealed);
    ClassBuilder<SerializePrivateVariables, Attribute>(image, "TorvoEngine", "SerializePrivateVariables", Public);
    using FSA = FormerlySerializedAsAttribute;
    ClassBuilder<FSA, Attribute>(image, "TorvoEngine.Serialization", "FormerlySerializedAsAttribute", Sealed)
        .field("m_oldName", &FSA::m_oldName, FieldAttr::Private)
        .constructor<&FSA::Ctor>()
        .method<&FSA::get_oldName>("get_oldName");
    ClassBuilder<ISerializationCallbackReceiver>(image, "TorvoEngine", "ISerializationCallbackReceiver",
                                                 TypeAttr::Public | TypeAttr::Interface | TypeAttr::Abstract)
        .abstractMethod<void()>("OnBeforeSerialize")
        .abstractMethod<void()>("OnAfterDeserialize");
    ClassBuilder<SharedBetweenAnimatorsAttribute, Attribute>(image, "TorvoEngine", "SharedBetweenAnimatorsAttribute",
                                                             Sealed);
    ClassBuilder<AssemblyIsEditorAssembly, Attribute>(image, "TorvoEngine", "AssemblyIsEditorAssembly", Public);
}
} // namespace TorvoEngine
