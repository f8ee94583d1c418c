#include "game/services/NativeMessageReceiver.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void GameNativeMessageReceiver::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<NativeMessageHandler>(image, game::kGameNamespace, "NativeMessageHandler");
    using R = GameNativeMessageReceiver;
    rt::ClassOf<Singleton<R>>();
    rt::ClassBuilder<R, Singleton<R>>(image, game::kGameNamespace, "NativeMessageReceiver",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .staticField("s_messageReceived", &R::s_messageReceived, rt::FieldAttr::Private)
        .method<&R::Awake>("Awake")
        .method<&R::OnMessage>("OnMessage")
        .method<&R::add_MessageReceived>("add_MessageReceived", S)
        .method<&R::remove_MessageReceived>("remove_MessageReceived", S);
}
