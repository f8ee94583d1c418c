/*
 * Builds a text dump of the classes the runtime knows, image by image in index order: a line for
 * the class, then its field lines, then its method lines. The reflection calls fill vectors shared
 * by the loops, and small helpers turn types, flags and attribute objects into text. Nothing is
 * kept between calls, so the text reflects the images present while it runs.
 */
#include "platform/runtime/RegistrationList.h"

#include "platform/runtime/Runtime.h"

#include <cstdio>
#include <vector>

namespace rt
{
namespace
{
// A null type gives "-" and a type without a name gives "?", so the line keeps its columns.
std::string TypeName(const Type* type)
{
    if (type == nullptr)
        return "-";
    char* name = TypeGetName(type);
    std::string out = name != nullptr ? name : "?";
    // out already holds its own copy of the text, so the buffer can go.
    Free(name);
    return out;
}

std::string Hex(uint32_t v)
{
    // A 32-bit value needs at most eight digits and the terminator; 255 gives ff, with no prefix.
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%x", v);
    return buf;
}

std::string AttributeNames(const std::vector<Object*>& attributes)
{
    std::string out;
    for (Object* a : attributes)
        out += " [" + (a != nullptr ? ClassGetFullName(ObjectGetClass(a)) : std::string("null")) + "]";
    return out;
}
} // namespace

std::string DescribeRegisteredClasses()
{
    std::string out;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<Object*> attributes;
    for (int i = 0; i < ImageGetCount(); ++i)
    {
        Image* image = ImageGetAt(i);
        for (int c = 0; c < ImageGetClassCount(image); ++c)
        {
            Class* klass = ImageGetClassAt(image, c);
            Class* parent = ClassGetParent(klass);
            // One vector serves classes and fields alike; emptying it first keeps the previous
            // owner's attributes out of this line.
            attributes.clear();
            ClassGetAttributes(klass, nullptr, attributes);
            out += std::string("class ") + ImageGetAssemblyName(image) + " " + ClassGetFullName(klass) + " flags " +
                   Hex(ClassGetFlags(klass)) + " parent " + (parent != nullptr ? ClassGetFullName(parent) : "-") +
                   AttributeNames(attributes) + "\n";
            fields.clear();
            ClassGetFields(klass, fields);
            for (Field* f : fields)
            {
                attributes.clear();
                FieldGetAttributes(f, nullptr, attributes);
                out += std::string("  field ") + FieldGetName(f) + " flags " + Hex(FieldGetFlags(f)) + " " +
                       TypeName(FieldGetType(f)) + " @" + std::to_string(FieldGetOffset(f)) +
                       AttributeNames(attributes) + "\n";
            }
            methods.clear();
            ClassGetMethods(klass, methods);
            for (Method* m : methods)
            {
                out += std::string("  method ") + MethodGetName(m) + " flags " + Hex(MethodGetFlags(m)) + " " +
                       TypeName(MethodGetReturnType(m)) + " (";
                for (int p = 0; p < MethodGetParameterCount(m); ++p)
                {
                    const char* name = MethodGetParameterName(m, p);
                    // A parameter without a name shows its type alone.
                    out += (p > 0 ? ", " : "") + TypeName(MethodGetParameterType(m, p)) +
                           (name != nullptr ? std::string(" ") + name : std::string());
                }
                out += ")\n";
            }
        }
    }
    return out;
}
} // namespace rt
