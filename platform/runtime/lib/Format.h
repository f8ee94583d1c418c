// Number formatting and parsing, composite formatting (String.Format) and System.Math.
// Formats: standard "G[n]", "F[n]", "N[n]", "D[n]", "X[n]"/"x[n]", "E[n]", "P[n]", "R", and
// custom patterns of '0', '#', '.', ',' with quoted literals. `invariant` selects the invariant
// culture; otherwise the library's current culture (CultureSetCurrent) gives the separators.
// Floats format with 7 significant digits by default ("G7"), doubles with 15; midpoints round
// away from zero, as on the decimal expansion of the value. Parse errors raise FormatException,
// out-of-range values OverflowException, a null text ArgumentNullException.
#pragma once

#include "platform/runtime/Runtime.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace rt
{

std::u16string FormatInt64(int64_t value, std::u16string_view format, bool invariant = false);
std::u16string FormatUInt64(uint64_t value, std::u16string_view format, bool invariant = false);
// isSingle: the value came from a float (default precision 7 instead of 15).
std::u16string FormatDouble(double value, std::u16string_view format, bool invariant = false,
                            bool isSingle = false);

String* Int32ToString(int32_t value, String* format = nullptr, bool invariant = false);
String* Int64ToString(int64_t value, String* format = nullptr, bool invariant = false);
String* UInt32ToString(uint32_t value, String* format = nullptr, bool invariant = false);
String* SingleToString(float value, String* format = nullptr, bool invariant = false);
String* DoubleToString(double value, String* format = nullptr, bool invariant = false);
String* BooleanToString(bool value); // "True" / "False"
// A boxed number formatted with `format` (other objects: ToString; null: "").
String* FormatObject(Object* value, std::u16string_view format, bool invariant = false);

int32_t Int32Parse(String* s, bool invariant = false);
int64_t Int64Parse(String* s, bool invariant = false);
uint32_t UInt32Parse(String* s, bool invariant = false);
float SingleParse(String* s, bool invariant = false);
double DoubleParse(String* s, bool invariant = false);
bool BooleanParse(String* s); // "true"/"false" in any case, surrounding whitespace allowed
// Hexadecimal (NumberStyles.HexNumber): digits only, no sign or prefix.
int32_t Int32ParseHex(String* s);
bool Int32TryParse(String* s, int32_t* result, bool invariant = false);
bool Int64TryParse(String* s, int64_t* result, bool invariant = false);
bool SingleTryParse(String* s, float* result, bool invariant = false);
bool DoubleTryParse(String* s, double* result, bool invariant = false);
bool BooleanTryParse(String* s, bool* result);

// String.Format: "{index[,alignment][:format]}" with "{{" and "}}" for braces; a bad format
// raises FormatException, an index past the arguments FormatException as well.
String* StringFormat(String* format, Array<Object*>* args, bool invariant = false);
String* StringFormat(String* format, std::initializer_list<Object*> args, bool invariant = false);

// System.MidpointRounding
enum class MidpointRounding : int32_t
{
    ToEven = 0,
    AwayFromZero = 1,
};

// System.Math (the parts that are not plain <cmath>).
namespace Math
{
double Round(double value, MidpointRounding mode = MidpointRounding::ToEven);
double Round(double value, int32_t digits, MidpointRounding mode = MidpointRounding::ToEven);
double Truncate(double value);
double Floor(double value);
double Ceiling(double value);
int32_t Sign(double value); // NaN raises ArithmeticException
int32_t Abs(int32_t value); // int.MinValue raises OverflowException
double Clamp(double value, double min, double max);
int32_t Clamp(int32_t value, int32_t min, int32_t max);
double Pow(double x, double y);
double Sqrt(double x);
double Log(double x);
double Log(double x, double newBase);
double Log10(double x);
double Exp(double x);
int32_t DivRem(int32_t a, int32_t b, int32_t* remainder); // b == 0 raises DivideByZeroException
inline constexpr double PI = 3.14159265358979323846;
inline constexpr double E = 2.7182818284590452354;
} // namespace Math

// Conversion of a double to an integer as Convert.ToInt32 does it: banker's rounding, and
// OverflowException outside the range.
int32_t ConvertToInt32(double value);
int64_t ConvertToInt64(double value);

// System.Convert from text (current culture; null gives 0 / false as Convert does).
namespace Convert
{
inline int32_t ToInt32(double value)
{
    return ConvertToInt32(value);
}
int32_t ToInt32(String* value);
int64_t ToInt64(String* value);
float ToSingle(String* value);
double ToDouble(String* value);
bool ToBoolean(String* value);
// An integer in base 2, 8, 10 or 16 (Convert.ToInt32(text, fromBase)).
int32_t ToInt32(String* value, int32_t fromBase);
} // namespace Convert

} // namespace rt
