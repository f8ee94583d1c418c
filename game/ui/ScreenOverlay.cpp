/*
 * Turns the screens' push and pop into show and hide requests on the shared background overlay,
 * and answers Has from that overlay's own request stack. It keeps no state itself.
 */
#include "game/ui/ScreenOverlay.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/screens/BackgroundOverlay.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ScreenOverlay::Push(TE::Object* owner, rt::String* sortingLayer, TE::Transform* parent, bool flag,
                         TE::Vector3 facing)
{
    if (owner != nullptr)
        BackgroundOverlay::Show(true, owner, sortingLayer, parent, flag, facing);
}

void ScreenOverlay::Pop(TE::Object* owner)
{
    // The first argument marks this as a hide; the owner identifies the request, and the rest are
    // empty fillers.
    if (owner != nullptr)
        BackgroundOverlay::Show(false, owner, nullptr, nullptr, false, TE::Vector3{});
}

bool ScreenOverlay::Has(TE::Object* owner)
{
    // The stack may still be null, which counts as no request. Owners are compared by address, so
    // only the very same object matches.
    ListStack<BackgroundData*>* requests = BackgroundOverlay::s_requests;
    for (int32_t i = 0; owner != nullptr && requests != nullptr && i < requests->Count(); ++i)
        if (requests->m_items->get_Item(i)->owner == owner)
            return true;
    return false;
}

void ScreenOverlay::RegisterClass(rt::Image* image)
{
    using S = ScreenOverlay;
    constexpr uint32_t Static = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ScreenOverlay", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(S, Push, Static)
        .TORVO_RT_METHOD(S, Pop, Static)
        .TORVO_RT_METHOD(S, Has, Static);
}
