/*
 * Describes the receiver to the script runtime, with its delegate type and singleton base, so that
 * its methods can be found by name.
 */
#include "game/services/NativeMessageReceiver.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void GameNativeMessageReceiver::RegisterClass(rt::Image* image)
{
    // Only the two event accessors take these flags: they are static, while Awake and OnMessage
    // need the instance.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<NativeMessageHandler>(image, game::kGameNamespace, "NativeMessageHandler");
    using R = GameNativeMessageReceiver;
    rt::ClassOf<Singleton<R>>();
    rt::ClassBuilder<R, Singleton<R>>(image, game::kGameNamespace, "NativeMessageReceiver",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(R, s_messageReceived, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, OnMessage)
        .TORVO_RT_METHOD(R, add_MessageReceived, S)
        .TORVO_RT_METHOD(R, remove_MessageReceived, S);
}
