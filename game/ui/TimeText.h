// The text of a run's time on the results screen: seconds with two decimals ("7.25"), and from a
// minute on minutes, seconds and hundredths ("1:05.40"). Negative times show as 0.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/runtime/Runtime.h"

struct TimeText
{
    static std::string FormatUtf8(float seconds)
    {
        const long hundredths = seconds > 0.0f ? std::lround(static_cast<double>(seconds) * 100.0) : 0;
        char text[32];
        if (hundredths < 6000)
            std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
        else
            std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60,
                          hundredths % 100);
        return text;
    }
    static rt::String* Format(float seconds) { return rt::StringNew(FormatUtf8(seconds).c_str()); }
};
