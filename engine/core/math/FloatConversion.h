#pragma once
// Float-to-integer conversions that saturate instead of invoking undefined behaviour:
// values above the range give INT_MAX, below give INT_MIN, NaN gives 0.
#include <climits>
#include <cmath>

inline int FloatToIntSaturated(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f < -2147483648.0f)
        return INT_MIN;
    return (int)f;
}

inline int FloorfToIntSaturated(float f) { return FloatToIntSaturated(std::floor(f)); }
