#include "core/stable_rows.h"

namespace stable_rows {

std::vector<bool> longestIncreasing(const std::vector<int>& values)
{
    // Patience sorting: tails[k] is the position of the smallest value that
    // ends an increasing run of length k + 1; links lead back along the run.
    std::vector<int> tails;
    std::vector<int> link(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        // Mostly increasing values (a few rows moved) extend the longest run:
        // no search for them.
        const bool extends = !tails.empty() && values[std::size_t(tails.back())] < values[std::size_t(i)];
        const auto it = extends ? tails.end()
                                : std::lower_bound(tails.begin(), tails.end(), values[std::size_t(i)],
                                                   [&](int pos, int v) { return values[std::size_t(pos)] < v; });
        if (it != tails.begin())
            link[std::size_t(i)] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> on(values.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = link[std::size_t(i)])
        on[std::size_t(i)] = true;
    return on;
}

}  // namespace stable_rows
