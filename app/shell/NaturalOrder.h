#pragma once

#include <QString>

// The order in which a file manager sorts names: case-insensitive, digit runs compared by
// value ("Pic2" before "Pic10"). Texts that collate equal are ordered by their exact text, so
// only identical texts compare as 0. Negative, zero or positive like strcmp.
int naturalCompare(const QString& left, const QString& right);
