#pragma once
// Stored script fields set from a sample's text: the value goes into the script component's managed
// instance, and the component's own stream writer (the script-field transfer) then writes it like any
// other field value.
#include <functional>
#include <string>

class Object;
class MonoBehaviour;

// The object a reference value ("@Name", "@resource:path") names, or null when nothing has that name.
typedef std::function<Object*(const std::string& reference)> SampleReferenceLookup;

// Sets the stored field `fieldName` of the component's instance from `value`. Answers the problem as
// text (empty when set): no instance, no stored field of that name, a value that does not fit the
// field's type, a reference to nothing or to an object of another class.
//
// Values: whole numbers for the integer fields (and enums), numbers for float and double fields,
// true/false for bools, a text (optionally in double quotes, with \" \\ \n \t) for strings,
// "x y", "x y z", "x y z w" and "r g b a" for vectors, quaternions and colours ("x y w h" for a rect,
// four numbers 0 to 255 for a 32-bit colour), "@Name" for a reference, and "[a, b, ...]" for an array
// or list of any of these ("[]" for an empty one). "a.b" names member b of field a of a serializable
// class or struct, "a.N.b" member b of element N of a list (or array) of them (the list grows to N + 1).
std::string SetSampleFieldValue(MonoBehaviour& component, const std::string& fieldName,
                                const std::string& value, const SampleReferenceLookup& lookup);
