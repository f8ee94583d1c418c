/*
 * Turns numbers into text and back by the managed format rules, and adds composite formatting,
 * Math and Convert on top. For output a value becomes a Decimal, FormatDecimal reads the format,
 * rounds and passes it to an Append helper, and whatever is not a letter with up to two digits
 * goes to FormatCustom as a pattern. Hex skips the Decimal and prints the bits. For input the
 * parsers answer a ParseResult, which the Parse functions turn into exceptions and the TryParse
 * functions into false. `invariant` is passed down throughout to choose the number symbols.
 */
#include "platform/runtime/lib/Format.h"

#include "platform/runtime/lib/src/LibInternal.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/lib/Text.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rt
{

namespace
{
// A non-negative decimal number: 0.d1d2d3... x 10^point; no digits means zero.
struct Decimal
{
    // Holds no leading or trailing zeros once Trim has run: 1200 is "12" with point 4, and 0.05 is
    // "5" with point -1.
    std::string digits;
    int point = 0;
    // Stays set even when rounding has left no digits, so a sign is written only after IsZero has
    // been asked as well.
    bool negative = false;

    bool IsZero() const { return digits.empty(); }
    // Restores the digit rule after digits were set or changed. Dropping leading zeros lowers the
    // point, so "0012" with point 4 becomes "12" with point 2; dropping trailing zeros leaves the
    // value and the point alone.
    void Trim()
    {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0')
            ++lead;
        if (lead > 0)
        {
            digits.erase(0, lead);
            point -= static_cast<int>(lead);
        }
        // Zero has point 0. With a leftover point of 3, AppendFixed would write its integer part
        // as "000".
        if (digits.empty())
            point = 0;
    }
};

Decimal FromUnsigned(uint64_t v, bool negative)
{
    Decimal d;
    d.digits = std::to_string(v);
    d.point = static_cast<int>(d.digits.size());
    d.negative = negative;
    d.Trim();
    return d;
}

// The decimal expansion of |v| to 40 significant digits (beyond any digit a format shows).
Decimal FromDouble(double v)
{
    Decimal d;
    // signbit() also sees the sign of -0.0, which a comparison with 0 would miss.
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0.0)
        return d;
    char buf[80];
    // One digit before the point and 39 after it make the 40.
    std::snprintf(buf, sizeof buf, "%.39e", v);
    const char* e = std::strchr(buf, 'e');
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    // The printed form has one digit before its point and a Decimal has none, so the point is one
    // more than the exponent: 1234.5 prints as 1.2345e+03 and gets point 4.
    d.point = std::atoi(e + 1) + 1;
    d.Trim();
    return d;
}

// The decimal of a normal double rounded to `precision` (at most 15) significant digits, taken from its
// shortest round-trip digits when there are no more than `precision` of them; false otherwise. The two
// agree: neighbouring decimals of 15 or fewer digits lie further apart (at least 1e-15 of the value) than
// the span of values that read back as this double (at most 2^-52 of it, 2.2e-16), so the shortest digits
// are the one such decimal in that span, and the nearest `precision`-digit decimal, being at least as
// close, lies in the span too: they are the same decimal, and no half-way case can arise.
bool ShortestRounded(double v, int precision, Decimal* d)
{
    // The reasoning above needs the full precision of a normal double. Zero and subnormal values
    // are turned away, and the caller then takes the exact expansion.
    if (precision > 15 || !std::isnormal(v))
        return false;
    char buf[40];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const char* e = std::find(buf, r.ptr, 'e');
    if (r.ec != std::errc() || e == r.ptr)
        return false;
    d->digits.clear();
    for (const char* p = buf; p < e; ++p)
        if (*p != '.')
            d->digits.push_back(*p);
    // `d` has been changed by now, so after false its contents must not be used.
    if (static_cast<int>(d->digits.size()) > precision)
        return false;
    int exponent = 0;
    // from_chars() does not accept a plus sign, so it is stepped over; a minus is left for it to
    // read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    d->point = exponent + 1;
    d->negative = std::signbit(v);
    d->Trim();
    return true;
}

// Keeps `count` significant digits, rounding a dropped half away from zero.
void RoundSignificant(Decimal& d, int count)
{
    if (count < 0)
        count = 0;
    if (static_cast<size_t>(count) >= d.digits.size())
        return;
    // The first dropped digit settles it alone: from 5 up, the dropped part is at least half a
    // unit, whatever follows.
    const bool up = d.digits[static_cast<size_t>(count)] >= '5';
    d.digits.resize(static_cast<size_t>(count));
    if (up)
    {
        // Carries through nines. 9.96 kept to two digits turns "99" into "00" with no digit left
        // to raise, so a 1 is put in front and the point moves from 1 to 2, which gives 10.
        int i = count - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++d.digits[static_cast<size_t>(i)];
        else
        {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    d.Trim();
}
void RoundDecimals(Decimal& d, int decimals)
{
    if (d.IsZero())
        return;
    // A number with `point` digits before the decimal point and `decimals` after it has their sum
    // as significant digits: digits 12345 with point 2 and two decimals keep four, giving 12.35.
    RoundSignificant(d, d.point + decimals);
}

void AppendAscii(std::u16string& out, std::string_view s)
{
    for (char c : s)
        out.push_back(static_cast<char16_t>(c));
}

// Integer part with optional grouping, then `decimals` fraction digits (minimum `minDecimals`).
void AppendFixed(std::u16string& out, const Decimal& d, int decimals, int minDecimals, bool group,
                 const NumberFormatInfo& nfi, int minIntDigits = 1)
{
    std::string intPart;
    // Positions past the stored digits are zeros that Trim removed: "12" with point 4 writes
    // "1200". Digits beyond `decimals` are cut off, not rounded, so callers round first.
    for (int i = 0; i < d.point; ++i)
        intPart.push_back(static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0');
    while (static_cast<int>(intPart.size()) < minIntDigits)
        intPart.insert(intPart.begin(), '0');
    for (size_t i = 0; i < intPart.size(); ++i)
    {
        // A separator goes where the number of digits still to come is a multiple of three: in
        // 1234567 before the 2, with six left, and before the 5, with three left.
        if (group && i > 0 && (intPart.size() - i) % 3 == 0)
            out.push_back(nfi.groupSeparator);
        out.push_back(static_cast<char16_t>(intPart[i]));
    }
    std::string frac;
    for (int i = 0; i < decimals; ++i)
    {
        // Negative positions are the zeros between the decimal point and the first digit: 0.05 has
        // point -1, so i = 0 gives '0' and i = 1 gives '5'.
        const int idx = d.point + i;
        frac.push_back(idx >= 0 && static_cast<size_t>(idx) < d.digits.size()
                           ? d.digits[static_cast<size_t>(idx)]
                           : '0');
    }
    // "0.0#" allows two decimals but asks for one, so 1.5 drops its second zero and keeps the 5.
    // When nothing remains, the separator is left out too.
    while (static_cast<int>(frac.size()) > minDecimals && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty())
    {
        out.push_back(nfi.decimalSeparator);
        AppendAscii(out, frac);
    }
}

// `minDigits` pads but does not limit: exponent 5 with three digits gives "E+005", while 300 with
// two digits stays "300".
void AppendExponent(std::u16string& out, char e, int exponent, int minDigits, bool plusSign)
{
    out.push_back(static_cast<char16_t>(e));
    if (exponent < 0)
        out.push_back(u'-');
    else if (plusSign)
        out.push_back(u'+');
    std::string x = std::to_string(exponent < 0 ? -exponent : exponent);
    while (static_cast<int>(x.size()) < minDigits)
        x.insert(x.begin(), '0');
    AppendAscii(out, x);
}

// Scientific form d.ddd with `mantissaDecimals` digits after the point (trailing zeros kept
// when keepZeros).
void AppendScientific(std::u16string& out, Decimal d, int significant, bool keepZeros, char e, int expDigits,
                      const NumberFormatInfo& nfi)
{
    // Rounding comes before the exponent is taken because it may change it: 9.99 at two digits
    // becomes 10, so the exponent is 1 and not 0.
    RoundSignificant(d, significant);
    // Zero has point 0, which would otherwise show as exponent -1.
    const int exponent = d.IsZero() ? 0 : d.point - 1;
    out.push_back(d.IsZero() ? u'0' : static_cast<char16_t>(d.digits[0]));
    std::string frac = d.digits.size() > 1 ? d.digits.substr(1) : std::string();
    if (keepZeros)
        while (static_cast<int>(frac.size()) < significant - 1)
            frac.push_back('0');
    if (!frac.empty())
    {
        out.push_back(nfi.decimalSeparator);
        AppendAscii(out, frac);
    }
    AppendExponent(out, e, exponent, expDigits, true);
}

void AppendGeneral(std::u16string& out, Decimal d, int precision, char e, const NumberFormatInfo& nfi)
{
    RoundSignificant(d, precision);
    if (d.IsZero())
    {
        out.push_back(u'0');
        return;
    }
    const int exponent = d.point - 1;
    // Fixed notation holds for exponents from -4 up to just below the precision: 0.0001 stays as
    // it is and 0.00001 becomes "1E-05". For 1200 the decimals come out negative, which writes no
    // fraction.
    if (exponent >= -4 && exponent < precision)
        AppendFixed(out, d, static_cast<int>(d.digits.size()) - d.point, 0, false, nfi);
    else
        AppendScientific(out, d, precision, false, e, 2, nfi);
}

[[noreturn]] void BadFormat()
{
    RaiseFormatException("Format specifier was invalid.");
}

// Standard format: a letter and an optional precision of up to two digits; -1 for none.
bool ParseStandard(std::u16string_view f, char16_t* letter, int* precision)
{
    // An empty format means the same as "G". False is no error: it tells FormatDecimal to read the
    // text as a custom pattern, as for "0.00" or "F100".
    if (f.empty())
    {
        *letter = u'G';
        *precision = -1;
        return true;
    }
    const char16_t c = f[0];
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
        return false;
    // -1 keeps "no precision given" apart from an explicit 0: "F" falls back to two decimals and
    // "F0" shows none.
    int p = -1;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i] < u'0' || f[i] > u'9')
            return false;
        p = (p < 0 ? 0 : p) * 10 + (f[i] - u'0');
        if (p > 99)
            return false;
    }
    *letter = c;
    *precision = p;
    return true;
}

// Custom pattern: "0", "#", ".", ",", "%", quoted literals and other characters copied.
std::u16string FormatCustom(Decimal d, std::u16string_view pattern, const NumberFormatInfo& nfi)
{
    // Sections: positive;negative;zero.
    std::u16string_view sections[3];
    int count = 0;
    size_t start = 0;
    bool quote = false;
    char16_t quoteChar = 0;
    // Runs one step past the last character so that the end of the pattern closes the last
    // section. Semicolons inside quotes or after a backslash do not split, and text after a third
    // section is ignored.
    for (size_t i = 0; i <= pattern.size() && count < 3; ++i)
    {
        if (i < pattern.size() && quote)
        {
            if (pattern[i] == quoteChar)
                quote = false;
            continue;
        }
        if (i < pattern.size() && (pattern[i] == u'\'' || pattern[i] == u'"'))
        {
            quote = true;
            quoteChar = pattern[i];
            continue;
        }
        if (i < pattern.size() && pattern[i] == u'\\')
        {
            ++i;
            continue;
        }
        if (i == pattern.size() || pattern[i] == u';')
        {
            sections[count++] = pattern.substr(start, i - start);
            start = i + 1;
        }
    }
    std::u16string_view section = sections[0];
    bool useSign = true;
    // A negative section brings its own sign: -5 under "0;(0)" gives "(5)". When that section is
    // empty, the first one is used with a minus sign.
    if (d.negative && count >= 2 && !sections[1].empty())
    {
        section = sections[1];
        useSign = false;
    }

    // One pass over the section counts the placeholders on each side of the point and finds the
    // span from the first to the last. The number is later written as one block in place of that
    // span.
    int intZeros = 0, fracZeros = 0, fracHashes = 0, firstPlaceholder = -1, lastPlaceholder = -1;
    bool inFrac = false, group = false, percent = false, seenDigit = false;
    for (size_t i = 0; i < section.size(); ++i)
    {
        const char16_t c = section[i];
        if (c == u'\'' || c == u'"')
        {
            // Quoted characters are text, so a "0" or "." inside quotes must not count as a
            // placeholder. An unclosed quote runs to the end of the section.
            const size_t end = section.find(c, i + 1);
            i = end == std::u16string_view::npos ? section.size() : end;
            continue;
        }
        if (c == u'\\')
        {
            ++i;
            continue;
        }
        if (c == u'0' || c == u'#')
        {
            if (firstPlaceholder < 0)
                firstPlaceholder = static_cast<int>(i);
            lastPlaceholder = static_cast<int>(i);
            seenDigit = true;
            if (inFrac)
                (c == u'0' ? fracZeros : fracHashes)++;
            else if (c == u'0')
                ++intZeros;
        }
        else if (c == u'.' && !inFrac)
        {
            inFrac = true;
            if (firstPlaceholder < 0)
                firstPlaceholder = static_cast<int>(i);
            lastPlaceholder = static_cast<int>(i);
        }
        else if (c == u',' && !inFrac && seenDigit)
            group = true;
        else if (c == u'%')
            percent = true;
    }
    // The shift by two places comes before rounding, so 0.125 under "0.0%" keeps its last digit
    // and gives "12.5%".
    if (percent && !d.IsZero())
        d.point += 2;
    // Has to come before the zero test below: 0.004 under a two-decimal pattern rounds to zero and
    // so takes the third section.
    RoundDecimals(d, fracZeros + fracHashes);

    std::u16string number;
    if (firstPlaceholder >= 0)
    {
        std::u16string body;
        // The zeros before the point are the least number of integer digits: "000" shows 7 as
        // "007", while "#.##" shows 0.5 as ".5".
        AppendFixed(body, d, fracZeros + fracHashes, fracZeros, group, nfi, intZeros);
        if (intZeros == 0 && !body.empty() && body[0] == u'0' &&
            (body.size() == 1 || body[1] == nfi.decimalSeparator))
            body.erase(0, 1);
        number = body;
    }
    // The third section holds no splitting semicolon any more, so the nested call sees a single
    // section and goes no deeper. It gets a fresh zero without a sign.
    if (count >= 3 && d.IsZero() && !sections[2].empty())
        return FormatCustom(Decimal{}, sections[2], nfi);

    // Copies the text around the number: quotes are dropped and their contents kept, a backslash
    // passes the next character through, and placeholder characters are left out.
    auto literal = [&](size_t from, size_t to, std::u16string& out)
    {
        for (size_t i = from; i < to; ++i)
        {
            const char16_t c = section[i];
            if (c == u'\'' || c == u'"')
            {
                const size_t end = section.find(c, i + 1);
                const size_t stop = end == std::u16string_view::npos ? section.size() : end;
                out.append(section.substr(i + 1, stop - i - 1));
                i = stop;
            }
            else if (c == u'\\' && i + 1 < section.size())
                out.push_back(section[++i]);
            else if (c == u'%')
                out.push_back(u'%');
            else if (c != u'0' && c != u'#' && c != u'.' && c != u',')
                out.push_back(c);
        }
    };
    std::u16string out;
    if (d.negative && useSign && !d.IsZero())
        out.push_back(nfi.negativeSign);
    // A section without placeholders is text alone; the number does not appear in it.
    if (firstPlaceholder < 0)
    {
        literal(0, section.size(), out);
        return out;
    }
    literal(0, static_cast<size_t>(firstPlaceholder), out);
    out += number;
    literal(static_cast<size_t>(lastPlaceholder) + 1, section.size(), out);
    return out;
}

std::u16string FormatDecimal(Decimal d, std::u16string_view format, bool invariant, int defaultPrecision,
                             bool isInteger)
{
    const NumberFormatInfo nfi = CultureNumberFormat(invariant);
    char16_t letter;
    int precision;
    if (!ParseStandard(format, &letter, &precision))
        return FormatCustom(d, format, nfi);
    std::u16string out;
    // Looks at the rounded value, so each case rounds before calling it: -0.001 under "F2" gives
    // "0.00" and not "-0.00".
    auto sign = [&](const Decimal& v)
    {
        if (v.negative && !v.IsZero())
            out.push_back(nfi.negativeSign);
    };
    switch (letter)
    {
    case u'G':
    case u'g':
    {
        // "G0" means the same as "G". The defaults for integers are 19 and 20 digits, the most an
        // int64 and a uint64 can have, so plain "G" does not push them into scientific notation.
        const int p = precision <= 0 ? defaultPrecision : precision;
        Decimal r = d;
        RoundSignificant(r, p);
        sign(r);
        AppendGeneral(out, d, p, letter == u'G' ? 'E' : 'e', nfi);
        return out;
    }
    case u'R':
    case u'r':
        // Only integers get here with "R"; FormatDouble has dealt with it before for floating
        // values.
        return FormatDecimal(d, u"G", invariant, defaultPrecision, isInteger);
    case u'F':
    case u'f':
    case u'N':
    case u'n':
    {
        const int p = precision < 0 ? 2 : precision;
        RoundDecimals(d, p);
        sign(d);
        AppendFixed(out, d, p, p, letter == u'N' || letter == u'n', nfi);
        return out;
    }
    case u'E':
    case u'e':
    {
        const int p = precision < 0 ? 6 : precision;
        // Rounds a copy just to decide about the sign. AppendScientific rounds `d` itself to the
        // same number of digits.
        Decimal r = d;
        RoundSignificant(r, p + 1);
        sign(r);
        AppendScientific(out, d, p + 1, true, letter == u'E' ? 'E' : 'e', 3, nfi);
        return out;
    }
    case u'P':
    case u'p':
    {
        const int p = precision < 0 ? 2 : precision;
        // 0.1234 under "P1" moves to 12.34 and is then rounded, giving "12.3 %". Zero keeps point
        // 0, as its digits are empty.
        if (!d.IsZero())
            d.point += 2;
        RoundDecimals(d, p);
        sign(d);
        AppendFixed(out, d, p, p, true, nfi);
        out += u" %";
        return out;
    }
    case u'D':
    case u'd':
    {
        // The precision is here a least number of digits, not of decimals: -7 under "D3" gives
        // "-007". Floating values are refused.
        if (!isInteger)
            BadFormat();
        sign(d);
        AppendFixed(out, d, 0, 0, false, nfi, precision < 0 ? 1 : precision);
        return out;
    }
    default:
        BadFormat();
    }
}

// `precision` pads with zeros on the left: 255 under "X4" gives "00FF". With -1, for none given,
// nothing is added.
std::u16string FormatHex(uint64_t v, char16_t letter, int precision)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, letter == u'X' ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    std::u16string out;
    for (int n = static_cast<int>(std::strlen(buf)); n < precision; ++n)
        out.push_back(u'0');
    AppendAscii(out, buf);
    return out;
}

bool IsHexFormat(std::u16string_view f, int* precision)
{
    char16_t letter;
    // True implies that `f` is not empty, since an empty format parses as 'G'. Callers rely on
    // that when they read format[0] for the letter case.
    return ParseStandard(f, &letter, precision) && (letter == u'X' || letter == u'x');
}

std::u16string_view ViewOf(String* s)
{
    return StringView(s);
}
} // namespace

std::u16string FormatInt64(int64_t value, std::u16string_view format, bool invariant)
{
    int precision;
    if (IsHexFormat(format, &precision))
        return FormatHex(static_cast<uint64_t>(value), format[0], precision);
    // Negated as unsigned, because the smallest int64 has no positive counterpart: it yields
    // 9223372036854775808 without signed overflow.
    const uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FormatDecimal(FromUnsigned(mag, value < 0), format, invariant, 19, true);
}

std::u16string FormatUInt64(uint64_t value, std::u16string_view format, bool invariant)
{
    int precision;
    if (IsHexFormat(format, &precision))
        return FormatHex(value, format[0], precision);
    return FormatDecimal(FromUnsigned(value, false), format, invariant, 20, true);
}

std::u16string FormatDouble(double value, std::u16string_view format, bool invariant, bool isSingle)
{
    // NaN and the infinities have no digits, so they are answered before the format is looked at,
    // with the same text in every culture.
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value < 0 ? u"-Infinity" : u"Infinity";
    int precision;
    if (IsHexFormat(format, &precision))
        BadFormat();
    char16_t letter = 0;
    const bool standard = ParseStandard(format, &letter, &precision);
    // Floats stay out because the shortest digits would be those of the widened double: 0.1f would
    // need 0.10000000149011612.
    if (!isSingle && standard && (letter == u'G' || letter == u'g' || letter == u'R' || letter == u'r'))
    {
        // The usual general form: its digits straight from the shortest round-trip digits. "R" gives the
        // 15-digit form whenever that reads back, which it does exactly when the shortest digits number 15
        // or fewer.
        const bool general = letter == u'G' || letter == u'g';
        const int p = general && precision > 0 ? precision : 15;
        Decimal d;
        if (ShortestRounded(value, p, &d))
            return FormatDecimal(std::move(d), general ? format : u"G15", invariant, 15, false);
    }
    if (standard && (letter == u'R' || letter == u'r'))
    {
        // The 15-digit form (7 for floats) when it reads back as the same value, else 17 (9).
        const int first = isSingle ? 7 : 15, last = isSingle ? 9 : 17;
        // At most two rounds: the step takes `p` straight from the first width to the last, which
        // is accepted without a match.
        for (int p = first; p <= last; p += last - first)
        {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*g", p, value);
            // A float is read back at float precision, as its seven digits rarely name the widened
            // double exactly. For doubles, 0.30000000000000004 fails at 15 digits and is shown
            // with 17.
            const double back =
                isSingle ? static_cast<double>(std::strtof(buf, nullptr)) : std::strtod(buf, nullptr);
            if (back == value || p == last)
            {
                std::u16string g(u"G");
                AppendAscii(g, std::to_string(p));
                return FormatDecimal(FromDouble(value), g, invariant, p, false);
            }
        }
    }
    return FormatDecimal(FromDouble(value), format, invariant, isSingle ? 7 : 15, false);
}

String* Int32ToString(int32_t value, String* format, bool invariant)
{
    // Shortcut for the plain case, without a Decimal or intermediate strings. It has to give the
    // same text as "G" through FormatInt64.
    if (ViewOf(format).empty())
    {
        // The general form of an int is its digits after the culture's negative sign.
        char digits[12];
        const uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        const char* end = std::to_chars(digits, digits + sizeof digits, mag).ptr;
        // The largest magnitude, 2147483648, has ten digits, so with its sign it takes eleven
        // places.
        char16_t text[12];
        size_t n = 0;
        if (value < 0)
            text[n++] = CultureNumberFormat(invariant).negativeSign;
        for (const char* p = digits; p < end; ++p)
            text[n++] = static_cast<char16_t>(*p);
        return StringNewUtf16(text, static_cast<int32_t>(n));
    }
    int precision;
    // Hex is handled before the value is widened to 64 bits: -1 must give eight F digits, not
    // sixteen.
    if (IsHexFormat(ViewOf(format), &precision))
        return StringFromUtf16(FormatHex(static_cast<uint32_t>(value), ViewOf(format)[0], precision));
    return StringFromUtf16(FormatInt64(value, ViewOf(format), invariant));
}
String* Int64ToString(int64_t value, String* format, bool invariant)
{
    return StringFromUtf16(FormatInt64(value, ViewOf(format), invariant));
}
String* UInt32ToString(uint32_t value, String* format, bool invariant)
{
    return StringFromUtf16(FormatUInt64(value, ViewOf(format), invariant));
}
String* SingleToString(float value, String* format, bool invariant)
{
    // Widening a float to double is exact; the last argument keeps the float defaults of 7 and 9
    // digits.
    return StringFromUtf16(FormatDouble(value, ViewOf(format), invariant, true));
}
String* DoubleToString(double value, String* format, bool invariant)
{
    return StringFromUtf16(FormatDouble(value, ViewOf(format), invariant, false));
}
String* BooleanToString(bool value)
{
    return value ? RT_STR("True") : RT_STR("False");
}

String* FormatObject(Object* value, std::u16string_view format, bool invariant)
{
    // A null argument formats as nothing, so "{0}" with null leaves just the padding, if a width
    // was given.
    if (!value)
        return StringEmpty();
    Class* k = ObjectGetClass(value);
    void* p = Unbox(value);
    // Chosen by the exact class of the boxed value, and the cast of `p` in each branch has to
    // match the class tested, as the bytes are read as that type.
    if (k == ClassOf<int32_t>())
    {
        int precision;
        if (IsHexFormat(format, &precision))
            return StringFromUtf16(FormatHex(*static_cast<uint32_t*>(p), format[0], precision));
        return StringFromUtf16(FormatInt64(*static_cast<int32_t*>(p), format, invariant));
    }
    if (k == ClassOf<int64_t>())
        return StringFromUtf16(FormatInt64(*static_cast<int64_t*>(p), format, invariant));
    if (k == ClassOf<uint32_t>())
        return StringFromUtf16(FormatUInt64(*static_cast<uint32_t*>(p), format, invariant));
    if (k == ClassOf<uint64_t>())
        return StringFromUtf16(FormatUInt64(*static_cast<uint64_t*>(p), format, invariant));
    if (k == ClassOf<int16_t>())
        return StringFromUtf16(FormatInt64(*static_cast<int16_t*>(p), format, invariant));
    if (k == ClassOf<uint16_t>())
        return StringFromUtf16(FormatUInt64(*static_cast<uint16_t*>(p), format, invariant));
    if (k == ClassOf<uint8_t>())
        return StringFromUtf16(FormatUInt64(*static_cast<uint8_t*>(p), format, invariant));
    if (k == ClassOf<int8_t>())
        return StringFromUtf16(FormatInt64(*static_cast<int8_t*>(p), format, invariant));
    if (k == ClassOf<float>())
        return StringFromUtf16(FormatDouble(*static_cast<float*>(p), format, invariant, true));
    if (k == ClassOf<double>())
        return StringFromUtf16(FormatDouble(*static_cast<double*>(p), format, invariant, false));
    if (k == ClassOf<bool>())
        return BooleanToString(*static_cast<bool*>(p));
    // Other types are shown by their own string form and `format` is not used, as for booleans. A
    // null result becomes the empty string.
    String* s = ObjectToString(value);
    return s ? s : StringEmpty();
}

// --- parsing -------------------------------------------------------------------------------

namespace
{
// Keeps malformed text (Format) apart from well-formed text out of range (Overflow). The parsers
// report instead of raising, so the Parse and TryParse functions can share them.
enum class ParseResult
{
    Ok,
    Format,
    Overflow,
};

size_t SkipWhite(std::u16string_view s, size_t i)
{
    while (i < s.size() && CharIsWhiteSpace(s[i]))
        ++i;
    return i;
}

// Yields sign and magnitude separately, with a limit for each sign, because two's complement
// reaches one further below zero than above. `magnitude` is set only when the result is Ok.
ParseResult ParseInteger(std::u16string_view s, bool allowNegative, uint64_t limitPositive,
                         uint64_t limitNegative, bool* negative, uint64_t* magnitude,
                         const NumberFormatInfo& nfi)
{
    size_t i = SkipWhite(s, 0);
    *negative = false;
    if (i < s.size() && (s[i] == nfi.negativeSign || s[i] == u'+'))
    {
        *negative = s[i] == nfi.negativeSign;
        ++i;
    }
    const size_t digitsStart = i;
    uint64_t v = 0;
    bool overflow = false;
    // Goes on through the digits after an overflow, so that a long number followed by a letter is
    // still reported as malformed and not as too large.
    for (; i < s.size() && CharIsDigit(s[i]); ++i)
    {
        const uint64_t d = static_cast<uint64_t>(s[i] - u'0');
        // Tests before multiplying, since unsigned arithmetic would wrap without notice: v * 10 +
        // d fits exactly when v is at most (UINT64_MAX - d) / 10.
        if (v > (UINT64_MAX - d) / 10)
            overflow = true;
        else
            v = v * 10 + d;
    }
    if (i == digitsStart)
        return ParseResult::Format;
    i = SkipWhite(s, i);
    // Trailing zero characters are allowed, as in the managed parser.
    while (i < s.size() && s[i] == 0)
        ++i;
    if (i != s.size())
        return ParseResult::Format;
    // For unsigned targets "-0" passes as 0, while "-5" is well formed and counts as out of range.
    if (*negative && !allowNegative && v != 0)
        return ParseResult::Overflow;
    if (overflow || v > (*negative ? limitNegative : limitPositive))
        return ParseResult::Overflow;
    *magnitude = v;
    return ParseResult::Ok;
}

// Callers rule out Ok first, because anything other than Overflow ends in the format exception.
[[noreturn]] void RaiseParse(ParseResult r, bool single = false)
{
    if (r == ParseResult::Overflow)
        RaiseOverflowException(single ? "Value was either too large or too small for a Single."
                                      : "Value was either too large or too small for an Int32.");
    RaiseFormatException("Input string was not in a correct format.");
}

template <class T> ParseResult ParseSigned(String* s, bool invariant, T* out)
{
    bool neg;
    uint64_t mag;
    // For int32 the limits are 2147483647 above zero and 2147483648 below it.
    const uint64_t maxPos = static_cast<uint64_t>(std::numeric_limits<T>::max());
    const ParseResult r =
        ParseInteger(StringView(s), true, maxPos, maxPos + 1, &neg, &mag, CultureNumberFormat(invariant));
    // The negation is done unsigned and then narrowed, so the magnitude 2147483648 becomes the
    // smallest int32. On failure `out` is left alone, and the TryParse callers keep the 0 they
    // stored before.
    if (r == ParseResult::Ok)
        *out = neg ? static_cast<T>(0 - mag) : static_cast<T>(mag);
    return r;
}

// Float text: [ws][sign](digits[group digits]...)[.digits][(e|E)[sign]digits][ws], or the
// symbols "NaN", "Infinity", "-Infinity".
ParseResult ParseFloating(std::u16string_view s, const NumberFormatInfo& nfi, double* out)
{
    size_t i = SkipWhite(s, 0);
    size_t end = s.size();
    while (end > i && (CharIsWhiteSpace(s[end - 1]) || s[end - 1] == 0))
        --end;
    std::u16string_view t = s.substr(i, end - i);
    // The symbols are compared after trimming, in exactly this spelling and without regard to the
    // culture.
    if (t == u"NaN")
    {
        *out = NAN;
        return ParseResult::Ok;
    }
    if (t == u"Infinity" || t == u"+Infinity" || t == u"\u221E")
    {
        *out = INFINITY;
        return ParseResult::Ok;
    }
    if (t == u"-Infinity" || t == u"-\u221E")
    {
        *out = -INFINITY;
        return ParseResult::Ok;
    }
    // A plain ASCII copy for strtod(): group separators are dropped and the culture's decimal
    // separator becomes '.', so "1,234.5" is handed over as "1234.5".
    std::string text;
    size_t j = 0;
    if (j < t.size() && (t[j] == nfi.negativeSign || t[j] == u'+'))
    {
        if (t[j] == nfi.negativeSign)
            text.push_back('-');
        ++j;
    }
    // Counts digits on both sides of the decimal separator, so ".5" and "5." are accepted and a
    // lone "." is not.
    int digits = 0;
    bool seenDigit = false;
    for (; j < t.size(); ++j)
    {
        if (CharIsDigit(t[j]))
        {
            text.push_back(static_cast<char>(t[j]));
            ++digits;
            seenDigit = true;
        }
        else if (t[j] == nfi.groupSeparator && seenDigit && nfi.groupSeparator != nfi.decimalSeparator)
            continue;
        else
            break;
    }
    if (j < t.size() && t[j] == nfi.decimalSeparator)
    {
        text.push_back('.');
        for (++j; j < t.size() && CharIsDigit(t[j]); ++j)
        {
            text.push_back(static_cast<char>(t[j]));
            ++digits;
        }
    }
    if (digits == 0)
        return ParseResult::Format;
    if (j < t.size() && (t[j] == u'e' || t[j] == u'E'))
    {
        text.push_back('e');
        ++j;
        if (j < t.size() && (t[j] == u'-' || t[j] == u'+'))
            text.push_back(static_cast<char>(t[j++]));
        const size_t expStart = j;
        for (; j < t.size() && CharIsDigit(t[j]); ++j)
            text.push_back(static_cast<char>(t[j]));
        // An exponent mark needs at least one digit: "1e" and "1e+" are malformed.
        if (j == expStart)
            return ParseResult::Format;
    }
    if (j != t.size())
        return ParseResult::Format;
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr); // the process locale stays "C"
    // strtod() answers infinity for a number too large, such as "1e999". The spelled-out
    // infinities returned earlier, so this one can only mean overflow.
    if (std::isinf(v))
        return ParseResult::Overflow;
    *out = v;
    return ParseResult::Ok;
}

ParseResult ParseSingle(String* s, bool invariant, float* out)
{
    double d;
    const ParseResult r = ParseFloating(StringView(s), CultureNumberFormat(invariant), &d);
    if (r != ParseResult::Ok)
        return r;
    // The infinity and NaN symbols pass through, while a finite number beyond the float range,
    // such as 1e39, is an overflow.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return ParseResult::Overflow;
    *out = static_cast<float>(d);
    return ParseResult::Ok;
}

void CheckNull(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
}
} // namespace

int32_t Int32Parse(String* s, bool invariant)
{
    CheckNull(s);
    int32_t v = 0;
    const ParseResult r = ParseSigned<int32_t>(s, invariant, &v);
    if (r != ParseResult::Ok)
        RaiseParse(r);
    return v;
}
int64_t Int64Parse(String* s, bool invariant)
{
    CheckNull(s);
    int64_t v = 0;
    const ParseResult r = ParseSigned<int64_t>(s, invariant, &v);
    if (r != ParseResult::Ok)
        RaiseParse(r);
    return v;
}
uint32_t UInt32Parse(String* s, bool invariant)
{
    CheckNull(s);
    bool neg;
    uint64_t mag;
    const ParseResult r =
        ParseInteger(StringView(s), false, UINT32_MAX, 0, &neg, &mag, CultureNumberFormat(invariant));
    if (r != ParseResult::Ok)
        RaiseParse(r);
    return static_cast<uint32_t>(mag);
}
float SingleParse(String* s, bool invariant)
{
    CheckNull(s);
    float v = 0;
    const ParseResult r = ParseSingle(s, invariant, &v);
    if (r != ParseResult::Ok)
        RaiseParse(r, true);
    return v;
}
double DoubleParse(String* s, bool invariant)
{
    CheckNull(s);
    double v = 0;
    const ParseResult r = ParseFloating(StringView(s), CultureNumberFormat(invariant), &v);
    if (r != ParseResult::Ok)
        RaiseParse(r);
    return v;
}
// The return value tells whether the text was recognised and `*result` tells which value it was:
// "False" returns true and leaves `*result` false. Case is ignored, and white space and NUL
// characters are trimmed at both ends.
bool BooleanTryParse(String* s, bool* result)
{
    *result = false;
    if (!s)
        return false;
    auto v = StringView(s);
    size_t b = 0, e = v.size();
    while (b < e && (CharIsWhiteSpace(v[b]) || v[b] == 0))
        ++b;
    while (e > b && (CharIsWhiteSpace(v[e - 1]) || v[e - 1] == 0))
        --e;
    String* t = StringFromUtf16(v.substr(b, e - b));
    if (StringEqualsComparison(t, RT_STR("True"), StringComparison::OrdinalIgnoreCase))
    {
        *result = true;
        return true;
    }
    return StringEqualsComparison(t, RT_STR("False"), StringComparison::OrdinalIgnoreCase);
}
bool BooleanParse(String* s)
{
    if (!s)
        RaiseArgumentNullException("value");
    bool v;
    if (!BooleanTryParse(s, &v))
        RaiseFormatException("String was not recognized as a valid Boolean.");
    return v;
}
// Reads up to 32 bits without sign or prefix: "FFFFFFFF" gives -1, and "0x1F" stops at the x and
// is malformed. White space around the digits is allowed.
int32_t Int32ParseHex(String* s)
{
    CheckNull(s);
    auto v = StringView(s);
    size_t i = SkipWhite(v, 0);
    uint64_t acc = 0;
    const size_t start = i;
    for (; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        acc = acc * 16 + static_cast<uint64_t>(d);
        // Tested after each digit, so `acc` is below 2^32 before the next multiplication and
        // cannot wrap in 64 bits. Leading zeros do no harm.
        if (acc > UINT32_MAX)
            RaiseParse(ParseResult::Overflow);
    }
    if (i == start || SkipWhite(v, i) != v.size())
        RaiseParse(ParseResult::Format);
    return static_cast<int32_t>(static_cast<uint32_t>(acc));
}
bool Int32TryParse(String* s, int32_t* result, bool invariant)
{
    *result = 0;
    // A null string answers false here, where Int32Parse raises.
    return s && ParseSigned<int32_t>(s, invariant, result) == ParseResult::Ok;
}
bool Int64TryParse(String* s, int64_t* result, bool invariant)
{
    *result = 0;
    return s && ParseSigned<int64_t>(s, invariant, result) == ParseResult::Ok;
}
bool SingleTryParse(String* s, float* result, bool invariant)
{
    *result = 0;
    if (s && ParseSingle(s, invariant, result) == ParseResult::Ok)
        return true;
    *result = 0;
    return false;
}
bool DoubleTryParse(String* s, double* result, bool invariant)
{
    *result = 0;
    if (s && ParseFloating(StringView(s), CultureNumberFormat(invariant), result) == ParseResult::Ok)
        return true;
    *result = 0;
    return false;
}

// --- composite formatting ------------------------------------------------------------------

static String* FormatImpl(String* format, Object* const* args, int32_t count, bool invariant)
{
    // Expands items of the form {index,width:format}, with width and format optional: "{0,5:F1}"
    // with 2.25 gives "2.3" after two spaces.
    if (!format)
        RaiseArgumentNullException("format");
    auto f = StringView(format);
    std::u16string out;
    auto bad = [] { RaiseFormatException("Input string was not in a correct format."); };
    for (size_t i = 0; i < f.size(); ++i)
    {
        const char16_t c = f[i];
        if (c == u'}')
        {
            // A doubled brace stands for one. A single "}" outside an item is an error.
            if (i + 1 < f.size() && f[i + 1] == u'}')
            {
                out.push_back(u'}');
                ++i;
                continue;
            }
            bad();
        }
        if (c != u'{')
        {
            out.push_back(c);
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == u'{')
        {
            out.push_back(u'{');
            ++i;
            continue;
        }
        ++i;
        size_t j = i;
        int index = 0;
        if (j >= f.size() || !CharIsDigit(f[j]))
            bad();
        for (; j < f.size() && CharIsDigit(f[j]); ++j)
        {
            index = index * 10 + (f[j] - u'0');
            // Bounds the number while it is read, so a long run of digits cannot overflow the int.
            // The width below is limited in the same way.
            if (index > 1000000)
                bad();
        }
        while (j < f.size() && f[j] == u' ')
            ++j;
        // A least width: shorter text is padded with spaces, longer text is not cut. A minus sign
        // puts the padding on the right.
        int width = 0;
        bool left = false;
        if (j < f.size() && f[j] == u',')
        {
            ++j;
            while (j < f.size() && f[j] == u' ')
                ++j;
            if (j < f.size() && f[j] == u'-')
            {
                left = true;
                ++j;
            }
            if (j >= f.size() || !CharIsDigit(f[j]))
                bad();
            for (; j < f.size() && CharIsDigit(f[j]); ++j)
            {
                width = width * 10 + (f[j] - u'0');
                if (width > 1000000)
                    bad();
            }
            while (j < f.size() && f[j] == u' ')
                ++j;
        }
        std::u16string itemFormat;
        if (j < f.size() && f[j] == u':')
        {
            for (++j; j < f.size(); ++j)
            {
                // The item ends at the first "}" that is not followed by another. In "{0:X}}}" the
                // first two make a literal brace, so the format is "X}" and the third closes the
                // item.
                if (f[j] == u'}' && !(j + 1 < f.size() && f[j + 1] == u'}'))
                    break;
                if ((f[j] == u'{' || f[j] == u'}') && j + 1 < f.size() && f[j + 1] == f[j])
                    ++j;
                else if (f[j] == u'{')
                    bad();
                itemFormat.push_back(f[j]);
            }
        }
        if (j >= f.size() || f[j] != u'}')
            bad();
        // Tested after the item has been read in full, so a malformed item is reported as such
        // even when its index is out of range too.
        if (index >= count)
            RaiseFormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size "
                "of the argument list.");
        const std::u16string_view text = StringView(FormatObject(args[index], itemFormat, invariant));
        if (!left && static_cast<int>(text.size()) < width)
            out.append(static_cast<size_t>(width) - text.size(), u' ');
        out.append(text);
        if (left && static_cast<int>(text.size()) < width)
            out.append(static_cast<size_t>(width) - text.size(), u' ');
        // `j` stands on the closing brace; the loop's own increment then moves past it.
        i = j;
    }
    return StringFromUtf16(out);
}

String* StringFormat(String* format, Array<Object*>* args, bool invariant)
{
    if (!args)
        RaiseArgumentNullException("args");
    return FormatImpl(format, args->Data(), args->Length(), invariant);
}

String* StringFormat(String* format, std::initializer_list<Object*> args, bool invariant)
{
    return FormatImpl(format, args.begin(), static_cast<int32_t>(args.size()), invariant);
}

// --- Math ----------------------------------------------------------------------------------

namespace Math
{
// The modes differ only at a half: 2.5 becomes 3 away from zero and 2 to even, and -2.5 becomes -3
// and -2.
double Round(double value, MidpointRounding mode)
{
    if (mode == MidpointRounding::AwayFromZero)
        return std::round(value);
    return std::nearbyint(value); // the default rounding mode: to nearest, ties to even
}

// Scales, rounds to a whole number and scales back: 1.25 with one digit becomes 12.5, then 13 and
// 1.3 away from zero, or 12 and 1.2 to even.
double Round(double value, int32_t digits, MidpointRounding mode)
{
    if (digits < 0 || digits > 15)
        RaiseArgumentOutOfRangeException("digits", "Rounding digits must be between 0 and 15, inclusive.");
    // From 2^53 on, about 9e15, doubles have no fraction, so nothing is left to round. Infinity
    // leaves here as well.
    if (std::fabs(value) >= 1e16)
        return value;
    const double power = std::pow(10.0, digits);
    double scaled = value * power;
    if (mode == MidpointRounding::AwayFromZero)
    {
        const double t = std::trunc(scaled);
        // trunc() cuts toward zero, so the step away from zero takes the sign of the value: -2.5
        // gives t = -2 and then -3.
        scaled = std::fabs(scaled - t) >= 0.5 ? t + (scaled < 0 ? -1.0 : 1.0) : t;
    }
    else
        scaled = std::nearbyint(scaled);
    return scaled / power;
}

double Truncate(double value)
{
    return std::trunc(value);
}
double Floor(double value)
{
    return std::floor(value);
}
double Ceiling(double value)
{
    return std::ceil(value);
}
int32_t Sign(double value)
{
    // Both comparisons below are false for NaN, which would make it look like 0.
    if (std::isnan(value))
        detail::RaiseLibException("System", "ArithmeticException",
                                  "Function does not accept floating point Not-a-Number "
                                  "values.");
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}
int32_t Abs(int32_t value)
{
    // The positive counterpart, 2147483648, does not fit an int32, and negating the value would be
    // undefined in C++.
    if (value == INT32_MIN)
        RaiseOverflowException("Negating the minimum value of a twos complement number is invalid.");
    return value < 0 ? -value : value;
}
double Clamp(double value, double min, double max)
{
    if (min > max)
        RaiseArgumentException(nullptr, "'%g' cannot be greater than %g.", min, max);
    // A NaN value fails both comparisons and is returned as it is.
    return value < min ? min : (value > max ? max : value);
}
int32_t Clamp(int32_t value, int32_t min, int32_t max)
{
    if (min > max)
        RaiseArgumentException(nullptr, "'%d' cannot be greater than %d.", min, max);
    return value < min ? min : (value > max ? max : value);
}
double Pow(double x, double y)
{
    return std::pow(x, y);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Log(double x)
{
    return std::log(x);
}
double Log(double x, double newBase)
{
    // Base 1 would divide by log(1) = 0, and a base of 0 or less has no real logarithm.
    if (newBase == 1.0 || newBase <= 0 || std::isnan(newBase) || std::isnan(x))
        return NAN;
    return std::log(x) / std::log(newBase);
}
double Log10(double x)
{
    return std::log10(x);
}
double Exp(double x)
{
    return std::exp(x);
}
// Division cuts toward zero and the remainder takes the sign of `a`: -7 and 2 give -3 and -1.
int32_t DivRem(int32_t a, int32_t b, int32_t* remainder)
{
    if (b == 0)
        detail::RaiseLibException("System", "DivideByZeroException", "Attempted to divide by zero.");
    // The quotient would be 2147483648, beyond int32. In C++ both / and % are undefined for this
    // pair, so it is caught before either.
    if (a == INT32_MIN && b == -1)
        RaiseOverflowException("Arithmetic operation resulted in an overflow.");
    *remainder = a % b;
    return a / b;
}
} // namespace Math

int32_t ConvertToInt32(double value)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the
    // range test, so 2147483647.4 is accepted and 2147483647.5 is not.
    const double r = std::nearbyint(value);
    // Written as a negated range, so NaN, for which every comparison is false, raises too.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        RaiseOverflowException("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(r);
}

int64_t ConvertToInt64(double value)
{
    const double r = std::nearbyint(value);
    // The upper bound is exclusive, unlike in the int32 version: the largest int64 has no exact
    // double, and the nearest one, 2^63, is already too large. The lower bound is exact and
    // included.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        RaiseOverflowException("Value was either too large or too small for an Int64.");
    return static_cast<int64_t>(r);
}

namespace Convert
{
int32_t ToInt32(String* value)
{
    // Null converts to 0, where Int32Parse raises. The other conversions here treat null the same
    // way, each with its own zero or false.
    return value ? Int32Parse(value) : 0;
}
int64_t ToInt64(String* value)
{
    return value ? Int64Parse(value) : 0;
}
float ToSingle(String* value)
{
    return value ? SingleParse(value) : 0.0f;
}
double ToDouble(String* value)
{
    return value ? DoubleParse(value) : 0.0;
}
bool ToBoolean(String* value)
{
    return value ? BooleanParse(value) : false;
}
int32_t ToInt32(String* value, int32_t fromBase)
{
    // Checked ahead of the null test, so a bad base raises even without a string.
    if (fromBase != 2 && fromBase != 8 && fromBase != 10 && fromBase != 16)
        RaiseArgumentException("fromBase", "Invalid Base.");
    if (!value)
        return 0;
    // Base 10 accepts what Int32Parse does, sign and surrounding spaces included. The loop for the
    // other bases accepts neither.
    if (fromBase == 10)
        return Int32Parse(value);
    auto v = StringView(value);
    size_t i = 0;
    // Only base 16 takes a prefix. "0x" alone leaves no digits and is refused by the next check,
    // like an empty string.
    if (fromBase == 16 && v.size() >= 2 && v[0] == u'0' && (v[1] == u'x' || v[1] == u'X'))
        i = 2;
    if (i == v.size())
        RaiseFormatException("Could not find any recognizable digits.");
    uint64_t acc = 0;
    for (; i < v.size(); ++i)
    {
        const char16_t c = v[i];
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        // One test for both cases: -1 for a character that is no digit at all, and a digit too
        // large for the base, such as '8' in base 8.
        if (d < 0 || d >= fromBase)
            RaiseFormatException("Additional non-parsable characters are at the end of the string.");
        acc = acc * static_cast<uint64_t>(fromBase) + static_cast<uint64_t>(d);
        // Up to 32 bits are accepted and read as two's complement, so "FFFFFFFF" in base 16 gives
        // -1. Testing at each digit keeps `acc` small enough for the next multiplication.
        if (acc > UINT32_MAX)
            RaiseOverflowException("Value was either too large or too small for an Int32.");
    }
    return static_cast<int32_t>(static_cast<uint32_t>(acc));
}
} // namespace Convert

} // namespace rt
