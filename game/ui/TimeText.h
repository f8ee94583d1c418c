// The text of a run's time on the results screen: minutes, seconds and hundredths, two digits each,
// joined by ':' ("00:07:25", "02:04:56"). Times are capped at 3599.999 s; negative and NaN times show as 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/runtime/Runtime.h"

struct TimeText
{
    static constexpr float kLongest = 3599.999f;
    static constexpr char kSeparator = ':';

    static std::string FormatUtf8(float seconds)
    {
        // std::clamp passes a NaN through, and a NaN converted to int is undefined.
        const float capped = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, kLongest);
        const int total = static_cast<int>(capped);
        // The hundredths are the fraction's thousandths divided by 10 (never rounded up to the next
        // second).
        const int hundredths = (static_cast<int>(capped * 1000.0f) - total * 1000) / 10;
        // Each part is in 0..99, so two digits each.
        std::string text;
        for (const int part : {total / 60, total % 60, hundredths})
        {
            if (!text.empty())
                text += kSeparator;
            text += static_cast<char>('0' + part / 10);
            text += static_cast<char>('0' + part % 10);
        }
        return text;
    }
    static rt::String* Format(float seconds) { return rt::StringNew(FormatUtf8(seconds).c_str()); }
};
