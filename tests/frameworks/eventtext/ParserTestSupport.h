#pragma once

#include "eventtext/VXEventParser.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A parser over the given lists, for US English unless told otherwise.
std::shared_ptr<VXEventParser> makeParser(const QStringList& people, const QStringList& relationshipLines,
    const QString& language = QStringLiteral("en-US"), std::shared_ptr<const VXPlaceLookup> places = nullptr);

// "Name, CC" for a city or landmark, the country's name for a country; empty without a place.
QString printedPlace(const VXParserResult& result);
