#include "game/vehicle/InputListenerHub.h"

#include "engine/scripting/api/input/Input.h"
#include "game/core/GameConstants.h"

namespace
{
// Escape, Return, 'd' and the number keys '1' to '5'.
constexpr int32_t kPolledKeys[] = {27, 13, 100, 49, 50, 51, 52, 53};
} // namespace

void InputListenerHub::Push(rt::Object* listener)
{
    if (s_listeners == nullptr)
        s_listeners = rt::NewObject<rt::List<rt::Object*>>();
    s_listeners->Add(listener);
    ++s_listenerCount;
}

void InputListenerHub::Remove(rt::Object* listener)
{
    if (s_listeners != nullptr && s_listeners->Remove(listener))
        --s_listenerCount;
}

bool InputListenerHub::IsTop(rt::Object* listener)
{
    return s_listeners->get_Item(s_listeners->get_Count() - 1) == listener;
}

void InputListenerHub::Update()
{
    for (int32_t key : kPolledKeys)
        if (TorvoEngine::Input::GetKeyDown(key))
            RaiseEvent2(key);
}

void InputListenerHub::RegisterClass(rt::Image* image)
{
    using H = InputListenerHub;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<KeyCodeHandler>(image, game::kGameNamespace, "KeyCodeHandler");
    rt::ClassBuilder<H, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "InputListenerHub",
                                                    rt::TypeAttr::Public)
        .staticField("s_event1", &H::s_event1, rt::FieldAttr::Private)
        .staticField("s_event2", &H::s_event2, rt::FieldAttr::Private)
        .staticField("s_event3", &H::s_event3, rt::FieldAttr::Private)
        .staticField("s_listeners", &H::s_listeners, rt::FieldAttr::Private)
        .staticField("s_listenerCount", &H::s_listenerCount, rt::FieldAttr::Private)
        .method<&H::Push>("Push", S)
        .method<&H::Remove>("Remove", S)
        .method<&H::IsTop>("IsTop", S)
        .method<&H::add_Event1>("add_Event1", S)
        .method<&H::remove_Event1>("remove_Event1", S)
        .method<&H::add_Event2>("add_Event2", S)
        .method<&H::remove_Event2>("remove_Event2", S)
        .method<&H::add_Event3>("add_Event3", S)
        .method<&H::remove_Event3>("remove_Event3", S)
        .method<&H::RaiseEvent1>("RaiseEvent1", S)
        .method<&H::RaiseEvent2>("RaiseEvent2", S)
        .method<&H::RaiseEvent3>("RaiseEvent3", S)
        .method<&H::Update>("Update");
}
