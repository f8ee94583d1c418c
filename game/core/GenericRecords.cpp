/*
 * Implements two argument records for server calls, one of three texts and one of three ints, and
 * registers them and the generic stack definition with the runtime. Both records share the same
 * helpers: ArgumentRecordHash mixes the three field hashes and RecordText builds the text form.
 * Equals and GetHashCode cover the same three fields and must keep doing so, or equal records
 * could land in different hash buckets. Registration has to run before a ListStack is
 * instantiated, because that step reads the definition stored here.
 */
#include "game/core/GenericRecords.h"

#include <string>

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
namespace
{
// Null until RegisterGenericRecordClasses sets it.
rt::Class* s_listStackDefinition = nullptr;

int32_t TextHash(rt::String* text)
{
    return text == nullptr ? 0 : rt::StringHash(text);
}

// A null text and an empty one look the same in the text form.
std::string Text(rt::String* text)
{
    return text == nullptr ? std::string() : rt::StringToUtf8(text);
}

// The eight pieces: an opening, name and value three times, a closing.
rt::String* RecordText(const char* const names[3], const std::string values[3])
{
    std::string out = kArgsOpen;
    for (int i = 0; i < 3; ++i)
    {
        // The separator goes before the second and third pair, so none trails.
        if (i > 0)
            out += kArgsSeparator;
        out += names[i];
        out += kArgsEquals;
        out += values[i];
    }
    out += kArgsClose;
    return rt::StringNew(out.c_str());
}
} // namespace

rt::Class* ListStackDefinition()
{
    return s_listStackDefinition;
}

// Takes each field's hash as one 32-bit unit and reads exactly count entries. Multiplying after
// each step makes the result depend on field order, so the same values in other positions normally
// hash differently.
int32_t ArgumentRecordHash(const int32_t* fieldHashes, int count)
{
    // Unsigned, because the multiplications and additions are meant to wrap, and signed overflow
    // is undefined in C++.
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < count; ++i)
        h = (h ^ static_cast<uint32_t>(fieldHashes[i])) * 16777619u;
    // The shifts right are arithmetic on the signed value.
    auto sar = [](uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); };
    // The arithmetic shift copies the sign bit: 0x80000000 shifted by 7 gives 0xFF000000, where a
    // logical shift would give 0x01000000. Changing the shift kind changes the hashes of values
    // with the top bit set.
    h = h + (h << 13);
    h = h ^ sar(h, 7);
    h = h + (h << 3);
    h = h ^ sar(h, 17);
    h = h + (h << 5);
    return static_cast<int32_t>(h);
}

void RegisterGenericRecordClasses(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // Init-only fits the use here: Ctor sets the fields and no other method writes them, so a
    // record's hash stays stable while it serves as a key.
    constexpr uint32_t RO = rt::FieldAttr::Private | rt::FieldAttr::InitOnly;
    s_listStackDefinition =
        rt::detail::RegisterGenericDefinition(image, kGameNamespace, "ListStack`1", 1, rt::TypeAttr::Public,
                                              &rt::detail::g_classSlot<rt::Object>, nullptr);
    using TA = ServerCallTextArgs;
    rt::ClassBuilder<TA>(image, kGameNamespace, "ServerCallTextArgs",
                         rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .TORVO_RT_FIELD(TA, key, RO)
        .TORVO_RT_FIELD(TA, diff, RO)
        .TORVO_RT_FIELD(TA, kind, RO)
        .constructor<&TA::Ctor>()
        .TORVO_RT_METHOD(TA, get_key)
        .TORVO_RT_METHOD(TA, get_diff)
        .TORVO_RT_METHOD(TA, get_kind)
        .TORVO_RT_METHOD(TA, Equals, V)
        .TORVO_RT_METHOD(TA, GetHashCode, V)
        .TORVO_RT_METHOD(TA, ToString, V);
    using IA = ServerCallIntArgs;
    rt::ClassBuilder<IA>(image, kGameNamespace, "ServerCallIntArgs",
                         rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .TORVO_RT_FIELD(IA, first, RO)
        .TORVO_RT_FIELD(IA, second, RO)
        .TORVO_RT_FIELD(IA, third, RO)
        .constructor<&IA::Ctor>()
        .TORVO_RT_METHOD(IA, get_first)
        .TORVO_RT_METHOD(IA, get_second)
        .TORVO_RT_METHOD(IA, get_third)
        .TORVO_RT_METHOD(IA, Equals, V)
        .TORVO_RT_METHOD(IA, GetHashCode, V)
        .TORVO_RT_METHOD(IA, ToString, V);
}
} // namespace game

void ServerCallTextArgs::Ctor(rt::String* keyText, rt::String* diffText, rt::String* kindText)
{
    key = keyText;
    diff = diffText;
    kind = kindText;
}

bool ServerCallTextArgs::Equals(rt::Object* other)
{
    // Null or an object of another class comes back as null here and compares unequal.
    auto* o = rt::As<ServerCallTextArgs>(other);
    return o != nullptr && rt::StringEquals(key, o->key) && rt::StringEquals(diff, o->diff) &&
           rt::StringEquals(kind, o->kind);
}

int32_t ServerCallTextArgs::GetHashCode()
{
    const int32_t hashes[3] = {game::TextHash(key), game::TextHash(diff), game::TextHash(kind)};
    return game::ArgumentRecordHash(hashes, 3);
}

rt::String* ServerCallTextArgs::ToString()
{
    static const char* const names[3] = {"key", "diff", "kind"};
    // Must stay in the order of names, since RecordText pairs the two arrays by position.
    const std::string values[3] = {game::Text(key), game::Text(diff), game::Text(kind)};
    return game::RecordText(names, values);
}

void ServerCallIntArgs::Ctor(int32_t a, int32_t b, int32_t c)
{
    first = a;
    second = b;
    third = c;
}

bool ServerCallIntArgs::Equals(rt::Object* other)
{
    auto* o = rt::As<ServerCallIntArgs>(other);
    return o != nullptr && first == o->first && second == o->second && third == o->third;
}

int32_t ServerCallIntArgs::GetHashCode()
{
    // The ints serve as their own hashes.
    const int32_t hashes[3] = {first, second, third};
    return game::ArgumentRecordHash(hashes, 3);
}

rt::String* ServerCallIntArgs::ToString()
{
    static const char* const names[3] = {"first", "second", "third"};
    const std::string values[3] = {std::to_string(first), std::to_string(second), std::to_string(third)};
    return game::RecordText(names, values);
}
