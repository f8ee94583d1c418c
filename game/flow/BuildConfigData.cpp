/*
 * Builds the build-options record from JSON text by reflection. FromJson decodes the text to a
 * table and creates an empty record; FillRecordFromJson then walks the record's registered fields,
 * looks up each one's member and stores the value once its type has been checked. The fields drive
 * the loop, so table members that match no field are ignored. One misfit value makes the whole
 * read fail, and FromJson then gives null instead of a half-filled record.
 */
#include "game/flow/BuildConfigData.h"

#include <cstring>
#include <vector>

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
// Element-type codes of the field types the reader fills.
constexpr int kBoolean = 0x02, kInt32 = 0x08, kSingle = 0x0C, kDouble = 0x0D, kString = 0x0E;
} // namespace

namespace game
{
// Stops at the first value that does not fit. Fields set before that point keep their new values,
// so a caller that gets false should drop the record, as FromJson does.
bool FillRecordFromJson(rt::Object* record, rt::Hashtable* table)
{
    if (record == nullptr || table == nullptr)
        return false;
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(rt::ObjectGetClass(record), fields);
    for (rt::Field* field : fields)
    {
        if (rt::FieldIsStatic(field))
            continue;
        const char* name = rt::FieldGetName(field);
        // The member for m_adsEnabled is therefore "adsEnabled"; a field without the prefix is
        // looked up under its full name.
        if (std::strncmp(name, "m_", 2) == 0)
            name += 2;
        rt::String* key = rt::StringNew(name);
        if (!table->ContainsKey(key))
            continue;
        rt::Object* value = table->get_Item(key);
        const int kind = rt::TypeGetKind(rt::FieldGetType(field));
        // A JSON null has no class, so klass stays null and fails the boolean and number tests
        // below, ending in the final return false.
        rt::Class* klass = value ? rt::ObjectGetClass(value) : nullptr;
        if (kind == kString)
        {
            if (value != nullptr && klass != rt::ClassOf<rt::String>())
                return false;
            // A string field holds a reference, so the setter gets the address of the pointer; the
            // other kinds pass the address of the unboxed value.
            rt::FieldSetValue(record, field, &value);
        }
        else if (kind == kBoolean && klass == rt::ClassOf<bool>())
        {
            const bool v = rt::UnboxValue<bool>(value);
            rt::FieldSetValue(record, field, &v);
        }
        else if ((kind == kInt32 || kind == kSingle || kind == kDouble) && klass == rt::ClassOf<double>())
        {
            const double d = rt::UnboxValue<double>(value);
            if (kind == kInt32)
            {
                // Numbers arrive as doubles, and an int field takes only whole ones in range: 3.0
                // is stored, 3.5 fails because it differs from 3.0, and 2147483648 fails the range
                // test. That test must come first, since casting an out-of-range double to int32_t
                // is undefined; written with the negation, it also rejects NaN.
                if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != static_cast<double>(static_cast<int32_t>(d)))
                    return false;
                const int32_t v = static_cast<int32_t>(d);
                rt::FieldSetValue(record, field, &v);
            }
            else if (kind == kSingle)
            {
                const float v = static_cast<float>(d);
                rt::FieldSetValue(record, field, &v);
            }
            else
                rt::FieldSetValue(record, field, &d);
        }
        else
            return false;
    }
    return true;
}
} // namespace game

BuildConfigData* BuildConfigData::FromJson(rt::String* text)
{
    rt::Hashtable* table = JsonParser::DecodeTable(text);
    if (table == nullptr)
        return nullptr;
    auto* data = rt::NewObject<BuildConfigData>();
    return game::FillRecordFromJson(data, table) ? data : nullptr;
}

void BuildConfigData::RegisterClass(rt::Image* image)
{
    using B = BuildConfigData;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The reader finds its fields through this registration, so a new option needs an entry here
    // as well as a member in the struct; without one its JSON member is ignored.
    rt::ClassBuilder<B>(image, game::kGameNamespace, "BuildConfigData",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_adsEnabled, P)
        .TORVO_RT_FIELD(B, m_analyticsEnabled, P)
        .TORVO_RT_FIELD(B, m_option04, P)
        .TORVO_RT_FIELD(B, m_option05, P)
        .TORVO_RT_FIELD(B, m_option06, P)
        .TORVO_RT_FIELD(B, m_option07, P)
        .TORVO_RT_FIELD(B, m_text1, P)
        .TORVO_RT_FIELD(B, m_servicesProfile, P)
        .TORVO_RT_FIELD(B, m_text2, P)
        .TORVO_RT_FIELD(B, m_buildLabel, P)
        .TORVO_RT_FIELD(B, m_appVersion, P)
        .TORVO_RT_FIELD(B, m_text3, P)
        .TORVO_RT_FIELD(B, m_option08, P)
        .TORVO_RT_FIELD(B, m_option09, P)
        .TORVO_RT_FIELD(B, m_option10, P)
        .TORVO_RT_FIELD(B, m_option11, P)
        .TORVO_RT_FIELD(B, m_option12, P)
        .TORVO_RT_FIELD(B, m_option13, P)
        .TORVO_RT_FIELD(B, m_option02, P)
        .TORVO_RT_METHOD(B, get_AdsEnabled)
        .TORVO_RT_METHOD(B, get_IsAnalyticsEnabled)
        .TORVO_RT_METHOD(B, get_BuildLabel)
        .TORVO_RT_METHOD(B, get_AppVersion);
}
