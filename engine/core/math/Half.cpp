/*
 * Fills the two tables that Convert indexes with a float's exponent byte: a base with the half's
 * exponent bits, and a shift that cuts down the 23-bit mantissa. The global converter is filled
 * during compilation with m_Initialised already 1, so Convert skips InitTables for it.
 */
#include "engine/core/math/Half.h"

namespace
{
constexpr void BuildTables(uint16_t* base, uint8_t* shift)
{
    for (int e = 0; e < 256; ++e)
    {
        const int E = e - 127;
        if (E < -24)
        {
            // Too small: signed zero.
            base[e] = 0x0000;
            shift[e] = 24;
        }
        else if (E < -14)
        {
            // Half denormals.
            base[e] = (uint16_t)(0x0400 >> (-E - 14));
            // For 2^-15, E is -15, the base 0x200 and the shift 14; 0x200 steps of 2^-24 make
            // 2^-15 again.
            shift[e] = (uint8_t)(-E - 1);
        }
        else if (E <= 15)
        {
            base[e] = (uint16_t)((E + 15) << 10);
            shift[e] = 13;
        }
        else if (E < 128)
        {
            // Overflow to infinity.
            base[e] = 0x7C00;
            // Shifting by 24 clears all 23 mantissa bits, so the result is not a NaN.
            shift[e] = 24;
        }
        else
        {
            // Infinity stays infinity; NaN keeps its top mantissa bits.
            base[e] = 0x7C00;
            shift[e] = 13;
        }
    }
}

constexpr FloatToHalfConverter MakeBuiltConverter()
{
    FloatToHalfConverter converter{};
    BuildTables(converter.m_Base, converter.m_Shift);
    converter.m_Initialised = 1;
    return converter;
}
} // namespace

constinit FloatToHalfConverter g_FloatToHalfConverter = MakeBuiltConverter();

void FloatToHalfConverter::InitTables()
{
    BuildTables(m_Base, m_Shift);
    m_Initialised = 1;
}
