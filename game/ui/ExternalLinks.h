// The game's external links by number: each number names one fixed address of the game (never one
// that comes from outside); opening it hands the address to the platform. A number without a link
// logs one line and opens nothing.
#pragma once

#include "platform/runtime/Runtime.h"

struct ExternalLinks
{
    // The address a number opens, or null for a number without a link.
    static const char* AddressOf(int32_t number);
    static void Open(int32_t number);
    // The last address opened (null before the first), for whoever shows or checks it.
    static inline rt::String* s_lastOpened = nullptr;
};
