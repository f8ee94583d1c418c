#pragma once
// An unstable in-place sort (introsort: quicksort, heapsort past a depth budget, insertion sort for short
// runs) whose scans never leave the range, even when the comparison is not a strict weak order (a key
// that is not a number, a comparison that finds a < b and b < a). Such a comparison gives some order of
// the same elements; std::sort may read and write past the range for it.
#include <cstddef>
#include <utility>

namespace bounded_sort_detail
{
constexpr ptrdiff_t kInsertionLimit = 16;

template <class T, class Less> void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        while (j > first && less(value, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

template <class T, class Less> void SiftDown(T* first, ptrdiff_t root, ptrdiff_t count, Less& less)
{
    for (;;)
    {
        ptrdiff_t child = root * 2 + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        std::swap(first[root], first[child]);
        root = child;
    }
}

template <class T, class Less> void HeapSort(T* first, T* last, Less& less)
{
    const ptrdiff_t count = last - first;
    for (ptrdiff_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

template <class T, class Less> void Loop(T* first, T* last, int budget, Less& less)
{
    while (last - first > kInsertionLimit)
    {
        if (budget-- <= 0)
        {
            HeapSort(first, last, less);
            return;
        }
        // The median of three goes to the front as the pivot; both scans test their bound.
        T* mid = first + (last - first) / 2;
        if (less(*mid, *first))
            std::swap(*mid, *first);
        if (less(*(last - 1), *mid))
            std::swap(*(last - 1), *mid);
        if (less(*mid, *first))
            std::swap(*mid, *first);
        std::swap(*first, *mid);
        T* i = first + 1;
        T* j = last - 1;
        for (;;)
        {
            while (i <= j && less(*i, *first))
                ++i;
            while (j >= i && less(*first, *j))
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        // *j is the last element not greater than the pivot (or the pivot itself).
        std::swap(*first, *j);
        if (j - first < last - (j + 1))
        {
            Loop(first, j, budget, less);
            first = j + 1;
        }
        else
        {
            Loop(j + 1, last, budget, less);
            last = j;
        }
    }
    if (last - first > 1)
        InsertionSort(first, last, less);
}
} // namespace bounded_sort_detail

template <class T, class Less> void BoundedIntroSort(T* first, T* last, Less less)
{
    if (last - first < 2)
        return;
    int budget = 0;
    for (ptrdiff_t n = last - first; n > 1; n >>= 1)
        budget += 2;
    bounded_sort_detail::Loop(first, last, budget, less);
}
