#pragma once

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

// The one order in which names are sorted: case-insensitive, numbers by value ("IMG_2" before
// "IMG_10"), under the user's locale. Texts that the collation finds alike are ordered by their
// exact text, so the result is 0 only for identical texts. Negative, 0 or positive. Callable from
// any thread.
int naturalCompare(const QString& left, const QString& right);

// The positions of the texts in natural order: ascending by naturalCompare, identical texts in the
// order of their positions (as a stable sort would leave them). Each text's collation key is made
// once, which is much quicker for many texts than sorting with naturalCompare.
std::vector<std::size_t> naturalOrderOf(const std::vector<QString>& texts);

// Sorts the elements by the natural order of their texts (textOf(element)), stably.
template <class Element, class TextOf>
void naturalSort(std::vector<Element>& elements, TextOf textOf)
{
    std::vector<QString> texts;
    texts.reserve(elements.size());
    for (const Element& element : elements) {
        texts.push_back(textOf(element));
    }
    const std::vector<std::size_t> order = naturalOrderOf(texts);
    std::vector<Element> sorted;
    sorted.reserve(elements.size());
    for (const std::size_t position : order) {
        sorted.push_back(std::move(elements[position]));
    }
    elements = std::move(sorted);
}
