#pragma once
// User information of notifications between the platform's values and script collections: a platform
// dictionary becomes a Hashtable, an array an ArrayList, strings script strings, data an ArrayList of
// boxed bytes, a date a UTC DateTime and numbers boxed booleans, 32-bit or 64-bit integers or doubles;
// the other way a script IDictionary becomes a dictionary, a list an array (a list of bytes data), a
// DateTime a date (seconds since 2001-01-01 UTC). A value that fits no case (a date outside DateTime's
// range among them) raises TorvoException "Invalid key/value type.".
#include "platform/appkit/Value.h"

namespace rt
{
struct Object;
struct Hashtable;
} // namespace rt

// A Hashtable of the dictionary's entries (empty for None or a value that is no dictionary); entries
// whose value converts to null are skipped.
rt::Hashtable* UserInfoToScript(const ak::Value& dictionary);
// Any script value (null gives None).
rt::Object* PlatformValueToScript(const ak::Value& value);
ak::Value ScriptValueToPlatform(rt::Object* value);
