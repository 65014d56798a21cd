#pragma once

#include "eventtext/eventtext_export.h"

// How much of a date a text gave. A partial date is stored as its first day at noon local
// time (a year as 1 January, a month as its 1st, a decade as 1 January of its first year);
// the granularity tells it from a full date.
enum class VXDateGranularity { Decade, Year, Month, Day };

VXEVENTTEXTPARSING_EXPORT const char* printedGranularity(VXDateGranularity granularity);
