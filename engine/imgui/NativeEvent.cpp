/*
 * Gives input events their copy semantics and decides which event type a GUI control gets to see.
 * Each event owns its own heap copy of the command name, so copies can be changed and destroyed
 * independently. The two filter methods leave the event untouched and answer either its type or
 * Ignore.
 */
#include "engine/interfaces/NativeEvent.h"

#include <cstring>
#include <utility>

namespace
{
char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    // The extra byte carries the terminating zero along.
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

NativeEvent::NativeEvent(int32_t display)
    : type(kNativeEventIgnore)
    , mousePosition{0, 0}
    , mouseDelta{0, 0}
    , button(0)
    , modifiers(0)
    , pressure(0)
    , clickCount(0)
    , character(0)
    , keyCode(0)
    , displayIndex(display)
    , commandName(nullptr)
{
}

NativeEvent::NativeEvent(const NativeEvent& source)
    : type(source.type)
    , mousePosition{source.mousePosition[0], source.mousePosition[1]}
    , mouseDelta{source.mouseDelta[0], source.mouseDelta[1]}
    , button(source.button)
    , modifiers(source.modifiers)
    , pressure(source.pressure)
    , clickCount(source.clickCount)
    , character(source.character)
    , keyCode(source.keyCode)
    , displayIndex(source.displayIndex)
    , commandName(CopyCommandName(source.commandName))
{
}

NativeEvent& NativeEvent::operator=(const NativeEvent& source)
{
    // Copy first, then release: assigning an event to itself keeps its command name.
    NativeEvent copy(source);
    // After the swap the temporary holds the old name and frees it when it goes out of scope.
    std::swap(commandName, copy.commandName);
    type = copy.type;
    mousePosition[0] = copy.mousePosition[0];
    mousePosition[1] = copy.mousePosition[1];
    mouseDelta[0] = copy.mouseDelta[0];
    mouseDelta[1] = copy.mouseDelta[1];
    button = copy.button;
    modifiers = copy.modifiers;
    pressure = copy.pressure;
    clickCount = copy.clickCount;
    character = copy.character;
    keyCode = copy.keyCode;
    displayIndex = copy.displayIndex;
    return *this;
}

NativeEvent::~NativeEvent()
{
    delete[] commandName;
}

void NativeEvent::SetCommandName(const char* name)
{
    // Copied before the old name is freed, so passing the event's own name works.
    char* copy = CopyCommandName(name);
    delete[] commandName;
    commandName = copy;
}

int64_t NativeEvent::GetFilteredType(bool inside) const
{
    // The range test keeps the shift within the mask's bits; types outside 0 to 16 pass
    // unfiltered.
    if (!inside && type >= 0 && type <= 16 && ((kNativeEventPressLikeMask >> type) & 1u) != 0)
        return kNativeEventIgnore;
    return type;
}

int64_t NativeEvent::GetTypeForControl(int32_t controlID, const NativeEventFilterState& state) const
{
    if (state.hotControl == 0)
        return GetFilteredType(state.inside);
    if (type >= kNativeEventKeyDown && type <= kNativeEventScrollWheel)
    {
        // With hot control 7, keyboard control 9 and the pointer outside, control 9 still gets
        // KeyDown, but a MouseUp reaches only control 7.
        const bool reaches =
            state.inside || controlID == state.hotControl || controlID == state.keyboardControl;
        return reaches ? type : int64_t(kNativeEventIgnore);
    }
    if (type > kNativeEventScrollWheel)
        return type;
    const bool reaches = state.inside || controlID == state.hotControl;
    return reaches ? type : int64_t(kNativeEventIgnore);
}
