/*
 * Converts object dictionaries to arrays of key/value pairs and back, and moves a value from one
 * key to another. The methods keep no state, and a null dictionary raises before anything is
 * touched.
 */
#include "game/services/DictionaryPairs.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

ObjectPairs* DictionaryPairs::ToPairs(PairDictionary* dictionary)
{
    if (dictionary == nullptr)
        rt::RaiseNullReferenceException();
    // Sized from the count up front, so the loop must meet exactly that many entries.
    ObjectPairs* pairs = rt::NewArray<ObjectPair*>(dictionary->get_Count());
    int32_t i = 0;
    for (auto entry : *dictionary)
    {
        ObjectPair* pair = rt::NewArray<rt::Object*>(2);
        (*pair)[0] = entry.Key;
        (*pair)[1] = entry.Value;
        (*pairs)[i++] = pair;
    }
    return pairs;
}

void DictionaryPairs::FromPairs(PairDictionary* dictionary, ObjectPairs* pairs)
{
    if (dictionary == nullptr)
        rt::RaiseNullReferenceException();
    // The clearing comes before the null check on the pairs, so a null array raises and leaves the
    // dictionary empty.
    dictionary->Clear();
    if (pairs == nullptr)
        rt::RaiseNullReferenceException();
    for (ObjectPair* pair : *pairs)
    {
        // The length is tested before the elements, so a short pair is never indexed.
        if (pair == nullptr || pair->Length() != 2 || (*pair)[0] == nullptr || (*pair)[1] == nullptr)
            continue;
        // Pairs (a, 1), (a, 2), (b, 3) give a = 1 and b = 3.
        if (dictionary->ContainsKey((*pair)[0]))
            continue;
        dictionary->Add((*pair)[0], (*pair)[1]);
    }
}

bool DictionaryPairs::RenameKey(PairDictionary* dictionary, rt::Object* oldKey, rt::Object* newKey)
{
    if (dictionary == nullptr)
        rt::RaiseNullReferenceException();
    if (!dictionary->ContainsKey(oldKey))
        return false;
    // Compares references, and has to precede the next test, which would find the key itself and
    // answer false.
    if (oldKey == newKey)
        return true;
    // Checked before the removal: an add that fails on a taken key would otherwise lose the old entry.
    if (dictionary->ContainsKey(newKey))
        return false;
    // Read before the removal, after which the value could no longer be looked up.
    rt::Object* value = dictionary->get_Item(oldKey);
    dictionary->Remove(oldKey);
    dictionary->Add(newKey, value);
    return true;
}

void DictionaryPairs::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using D = DictionaryPairs;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "DictionaryPairs", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(D, ToPairs, S)
        .TORVO_RT_METHOD(D, FromPairs, S)
        .TORVO_RT_METHOD(D, RenameKey, S);
}
