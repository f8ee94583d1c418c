#pragma once
// Readings of an adapter configuration that the ad-network adapters share.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"

#include <string>
#include <vector>

namespace hxn::ads
{

// The value under the key, or nullptr when the key is missing.
inline const std::string* configValue(const AdsSdkDictionary& config, const char* key)
{
    auto found = config.find(key);
    return found == config.end() ? nullptr : &found->second;
}

// The value under the key, empty when the key is missing.
inline std::string configText(const AdsSdkDictionary& config, const char* key)
{
    const std::string* value = configValue(config, key);
    return value ? *value : std::string();
}

// A zone list: the text split at every comma and every space, empty pieces dropped.
inline std::vector<std::string> splitZones(const std::string& text)
{
    std::vector<std::string> zones;
    std::string piece;
    for (char c : text)
    {
        if (c != ',' && c != ' ')
        {
            piece += c;
            continue;
        }
        if (!piece.empty())
            zones.push_back(piece);
        piece.clear();
    }
    if (!piece.empty())
        zones.push_back(piece);
    return zones;
}

} // namespace hxn::ads

#include <algorithm>
#include <memory>

namespace hxn::ads
{

// The adapters a network's coordinator passes notices to, held weakly: an adapter that is gone (or
// removed when the bridge detached it) receives nothing.
template <class Adapter> class AdsSdkDelegateSet
{
public:
    void add(const std::shared_ptr<Adapter>& adapter)
    {
        remove(adapter.get());
        m_adapters.push_back(adapter);
    }
    // Entries of adapters already gone go too (a destructor cannot lock its own weak reference).
    void remove(const Adapter* adapter)
    {
        m_adapters.erase(std::remove_if(m_adapters.begin(), m_adapters.end(),
                                        [adapter](const std::weak_ptr<Adapter>& weak)
                                        {
                                            const auto held = weak.lock();
                                            return !held || held.get() == adapter;
                                        }),
                         m_adapters.end());
    }
    size_t size() const
    {
        size_t n = 0;
        for (const auto& weak : m_adapters)
            n += weak.expired() ? 0 : 1;
        return n;
    }
    // The live adapters now, so that a notice reaches those registered when it arrived.
    std::vector<std::shared_ptr<Adapter>> snapshot() const
    {
        std::vector<std::shared_ptr<Adapter>> live;
        for (const auto& weak : m_adapters)
            if (auto held = weak.lock())
                live.push_back(std::move(held));
        return live;
    }
    void clear() { m_adapters.clear(); }

private:
    std::vector<std::weak_ptr<Adapter>> m_adapters;
};

} // namespace hxn::ads
