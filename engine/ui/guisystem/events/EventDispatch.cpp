#include "engine/ui/guisystem/events/EventDispatch.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
rt::Class* s_functorDefinition = nullptr;
rt::List<TE::Transform*>* s_chain = nullptr;

#define TORVO_EVENT_KIND(Kind, Record) EventFunctor<I##Kind##Receiver>* s_##Kind##Functor = nullptr;
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

std::string ClassNameOf(rt::Object* obj)
{
    return obj == nullptr ? std::string("null") : rt::ClassGetFullName(rt::ObjectGetClass(obj));
}
} // namespace

rt::Class* EventFunctorDefinition()
{
    return s_functorDefinition;
}

void EventDispatch::RaiseWrongRecord(UIEventRecord* record, rt::Class* expected)
{
    rt::RaiseArgumentException("data", "Invalid type: %s passed to event expecting %s",
                               ClassNameOf(record).c_str(), rt::ClassGetFullName(expected).c_str());
}

void EventDispatch::RaiseMissingResults()
{
    rt::RaiseArgumentException("results", "The list of receivers to fill is null.");
}

void EventDispatch::LogCastFailure(IEventReceiver* entry, rt::Class* expected)
{
    const std::string message =
        "Type " + rt::ClassGetFullName(expected) + " expected " + ClassNameOf(entry) + " received.";
    rt::Object* cast = rt::ExceptionFromNameMsg(nullptr, "System", "InvalidCastException", message.c_str());
    rt::Object* wrapped = rt::ExceptionNew(rt::ObjectGetClass(cast), rt::StringNew(message.c_str()), cast);
    TE::Debug::LogException(static_cast<rt::Exception*>(wrapped), rt::As<TE::Object>(entry));
}

void EventDispatch::LogReceiverError(const rt::ManagedException& e, IEventReceiver* entry)
{
    TE::Debug::LogException(static_cast<rt::Exception*>(e.Get()), rt::As<TE::Object>(entry));
}

rt::List<TE::Component*>* EventDispatch::TakeComponentList()
{
    return PooledLists<TE::Component*>::Take();
}

void EventDispatch::RecycleComponentList(rt::List<TE::Component*>* list)
{
    PooledLists<TE::Component*>::Recycle(list);
}

rt::List<TE::Transform*>* EventDispatch::SharedChain()
{
    if (s_chain == nullptr)
        s_chain = rt::NewObject<rt::List<TE::Transform*>>(30);
    return s_chain;
}

void EventDispatch::CollectChain(TE::GameObject* root, rt::List<TE::Transform*>* chain)
{
    chain->Clear();
    if (TE::Object::op_Equality(root, nullptr))
        return;
    for (TE::Transform* t = root->get_transform(); !TE::Object::op_Equality(t, nullptr); t = t->get_parent())
        chain->Add(t);
}

#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    EventFunctor<I##Kind##Receiver>* EventDispatch::get_##Kind##Functor()                                    \
    {                                                                                                        \
        if (s_##Kind##Functor == nullptr)                                                                    \
            s_##Kind##Functor = rt::NewDelegate<EventFunctor<I##Kind##Receiver>,                             \
                                                &EventDispatch::Execute<I##Kind##Receiver>>();               \
        return s_##Kind##Functor;                                                                            \
    }
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

void RegisterEventDispatchClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    ClassBuilder<IEventReceiver>(image, kNamespace, "IEventReceiver", I);
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    ClassBuilder<I##Kind##Receiver>(image, kNamespace, "I" #Kind "Receiver", I)                              \
        .implements<IEventReceiver>()                                                                        \
        .abstractMethod<void(Record*)>("Handle" #Kind, &I##Kind##Receiver::s_Handle);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    s_functorDefinition = detail::RegisterGenericDefinition(image, kNamespace, "EventFunctor`1", 1,
                                                            TypeAttr::Public | TypeAttr::Sealed,
                                                            &detail::g_classSlot<MulticastDelegate>, nullptr);
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<EventDispatch> b(image, kNamespace, "EventDispatch",
                                  TypeAttr::Public | TypeAttr::Abstract | TypeAttr::Sealed);
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    b.method<&EventDispatch::Execute<I##Kind##Receiver>>("Execute",                                          \
                                                         MethodAttr::Private | MethodAttr::Static)           \
        .method<&EventDispatch::get_##Kind##Functor>("get_" #Kind "Functor", S);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    b.method<&EventDispatch::CollectChain>("CollectChain", S)
        .genericMethodDefinition("ShouldReceive", 1, S)
        .genericMethodDefinition("CollectReceivers", 2, S)
        .genericMethodDefinition("CastRecord", 1, S)
        .genericMethodDefinition("Send", 3, S)
        .genericMethodDefinition("SendUpHierarchy", 3, S)
        .genericMethodDefinition("HasReceiver", 1, S)
        .genericMethodDefinition("FindReceiver", 1, S);
}
} // namespace guisystem
