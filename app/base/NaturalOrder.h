#pragma once

#include <QString>

// The one order in which names are sorted: case-insensitive, numbers by value ("IMG_2" before
// "IMG_10"), under the user's locale. Texts that the collation finds alike are ordered by their
// exact text, so the result is 0 only for identical texts. Negative, 0 or positive. Callable from
// any thread.
int naturalCompare(const QString& left, const QString& right);
