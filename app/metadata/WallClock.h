#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A photo's date is a day (and a time of day) on the wall where it was taken, never an instant:
// its day and time keep their fields through every reading, showing and writing.

// The local date and time with these fields. One the local clock skips (the hour it springs
// forward) keeps its fields with the offset in force just before.
QDateTime wallClockDate(const QDate& day, const QTime& time);

// The wall-clock fields of a date: a date with a fixed offset as it stands, any other in local
// time (by the same rules that made it from its fields).
QDateTime wallClockOf(const QDateTime& date);
