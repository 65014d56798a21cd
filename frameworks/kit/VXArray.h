#pragma once

#include <optional>
#include <type_traits>
#include <vector>

namespace VXArray {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// The callback's results in order, one per element; a result of none keeps its place.
template <class T, class Callback>
auto map(const std::vector<T>& elements, Callback callback)
{
    using Result = std::invoke_result_t<Callback&, const T&>;
    static_assert(isOptional<Result>, "the callback gives a std::optional");
    std::vector<Result> results;
    results.reserve(elements.size());
    for (const T& element : elements) {
        results.push_back(callback(element));
    }
    return results;
}

} // namespace VXArray
