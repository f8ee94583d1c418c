/*
 * Raises the stored counter and tells two audiences: first the static callbacks, which get no
 * arguments, then the event listeners, which get the reason and the new value.
 */
#include "game/services/StoredCounter.h"

#include <algorithm>

#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "platform/runtime/ClassBuilder.h"

void StoredCounter::Add(int32_t amount, int32_t reason)
{
    // The amount is limited, not refused: 250 adds 200, and -5 adds 0. An addition of 0 still
    // stores the value and sends both notifications.
    const int32_t value = GameProgress::GetCounter(kCounter) + std::clamp(amount, 0, kMaxAmount);
    // Stored before anyone is told, so a callback that reads the counter gets the new value.
    GameProgress::SetCounter(kCounter, value);
    if (GameAction* handlers = s_changed)
        handlers->Invoke();
    EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{reason, value});
}

void StoredCounter::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<StoredCounter>(image, game::kGameNamespace, "StoredCounter", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(StoredCounter, s_changed, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(StoredCounter, add_Changed, S)
        .TORVO_RT_METHOD(StoredCounter, remove_Changed, S)
        .TORVO_RT_METHOD(StoredCounter, Add, S);
}
