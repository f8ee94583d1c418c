#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace lang
{

namespace detail
{

// Transparent ordering. Text keys compare byte-wise as unsigned bytes over their common
// length, a prefix before the longer key, whatever string-like type holds them.
struct less
{
    using is_transparent = void;

    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        if constexpr (std::is_convertible_v<const A&, std::string_view> &&
                      std::is_convertible_v<const B&, std::string_view>)
            return std::string_view(a) < std::string_view(b);
        else
            return a < b;
    }
};

} // namespace detail

// Ordered map held as one contiguous vector of (key, value) pairs in ascending key order.
// Lookups bisect; insertion and erasure move the following members.
template <class Key, class Value, class Compare = detail::less> class flat_map
{
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using container_type = std::vector<value_type>;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;
    using size_type = size_t;

    flat_map() = default;

    iterator begin() noexcept { return m_data.begin(); }
    iterator end() noexcept { return m_data.end(); }
    const_iterator begin() const noexcept { return m_data.begin(); }
    const_iterator end() const noexcept { return m_data.end(); }
    const_iterator cbegin() const noexcept { return m_data.cbegin(); }
    const_iterator cend() const noexcept { return m_data.cend(); }

    bool empty() const noexcept { return m_data.empty(); }
    size_type size() const noexcept { return m_data.size(); }
    size_type capacity() const noexcept { return m_data.capacity(); }
    void reserve(size_type n) { m_data.reserve(n); }
    void clear() noexcept { m_data.clear(); }

    // The sorted pair vector itself; whoever changes it keeps the order and the uniqueness.
    container_type& storage() noexcept { return m_data; }
    const container_type& storage() const noexcept { return m_data; }

    template <class K> iterator lower_bound(const K& key)
    {
        return std::lower_bound(m_data.begin(), m_data.end(), key,
                                [](const value_type& v, const K& k) { return Compare()(v.first, k); });
    }
    template <class K> const_iterator lower_bound(const K& key) const
    {
        return std::lower_bound(m_data.begin(), m_data.end(), key,
                                [](const value_type& v, const K& k) { return Compare()(v.first, k); });
    }

    template <class K> iterator find(const K& key)
    {
        auto it = lower_bound(key);
        return (it != m_data.end() && !Compare()(key, it->first)) ? it : m_data.end();
    }
    template <class K> const_iterator find(const K& key) const
    {
        auto it = lower_bound(key);
        return (it != m_data.end() && !Compare()(key, it->first)) ? it : m_data.end();
    }

    template <class K> bool contains(const K& key) const { return find(key) != end(); }
    template <class K> size_type count(const K& key) const { return contains(key) ? 1 : 0; }

    template <class K> Value& at(const K& key)
    {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("flat_map::at");
        return it->second;
    }
    template <class K> const Value& at(const K& key) const
    {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("flat_map::at");
        return it->second;
    }

    // Inserts (key, value built from args) at its sorted place unless the key is present.
    template <class K, class... Args> std::pair<iterator, bool> try_emplace(K&& key, Args&&... args)
    {
        auto it = lower_bound(key);
        if (it != m_data.end() && !Compare()(key, it->first))
            return {it, false};
        it = m_data.emplace(it, std::piecewise_construct, std::forward_as_tuple(Key(std::forward<K>(key))),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        return {it, true};
    }

    std::pair<iterator, bool> insert(value_type v)
    {
        auto it = lower_bound(v.first);
        if (it != m_data.end() && !Compare()(v.first, it->first))
            return {it, false};
        return {m_data.insert(it, std::move(v)), true};
    }

    template <class K, class V> std::pair<iterator, bool> insert_or_assign(K&& key, V&& value)
    {
        auto r = try_emplace(std::forward<K>(key), std::forward<V>(value));
        if (!r.second)
            r.first->second = std::forward<V>(value);
        return r;
    }

    template <class K> Value& operator[](K&& key) { return try_emplace(std::forward<K>(key)).first->second; }

    iterator erase(const_iterator pos) { return m_data.erase(pos); }
    template <class K> size_type erase(const K& key)
    {
        auto it = find(key);
        if (it == end())
            return 0;
        m_data.erase(it);
        return 1;
    }

    void swap(flat_map& other) noexcept { m_data.swap(other.m_data); }

    friend bool operator==(const flat_map& a, const flat_map& b) { return a.m_data == b.m_data; }

private:
    container_type m_data;
};

} // namespace lang
