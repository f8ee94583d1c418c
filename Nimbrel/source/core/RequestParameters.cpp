#include "Nimbrel/source/core/RequestParameters.h"

#include "Nimbrel/source/core/Utils.h"

namespace hxn
{

void setPairValue(StringPairs& list, const std::string& name, const std::string& value)
{
    bool found = false;
    for (StringPair& pair : list)
        if (pair.first == name)
        {
            pair.second = value;
            found = true;
        }
    if (!found)
        list.emplace_back(name, value);
}

std::string encodeFormPairs(const StringPairs& list)
{
    size_t size = 0;
    for (const StringPair& pair : list)
        size += pair.first.size() + pair.second.size() + 2;
    std::string text;
    text.reserve(size + size / 2); // room for some escapes
    for (const StringPair& pair : list)
        text = Utils::appendFormPair(std::move(text), pair);
    return text;
}

} // namespace hxn
