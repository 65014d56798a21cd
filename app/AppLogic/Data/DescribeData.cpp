/*
 * Keeps a text with an optional place, date and people list, and gives out the date in medium
 * style and a description that leaves out absent pieces.
 */
#include "AppLogic/Data/DescribeData.h"

#include <QLocale>

namespace {

QString quoted(const QString& name)
{
    QString escaped = name;
    // Backslashes go first: a"b becomes a\"b, while the other order would double the newly added
    // backslash.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}

DescribeData::DescribeData(
    QString text, LocatedPlaceRef place, std::optional<QDateTime> date, std::optional<QStringList> people)
    : text_(std::move(text))
    , place_(std::move(place))
    , date_(std::move(date))
    , people_(std::move(people))
{
}

QString DescribeData::describedDateText() const
{
    if (!date_) {
        return {};
    }
    // The formatter is made on the first call that has a date and kept for later ones.
    if (!dateFormatter_) {
        dateFormatter_ = std::make_unique<StyledDateFormatter>(StyledDateFormatter::Style::mediumStyle);
    }
    return dateFormatter_->format(*date_);
}

QString DescribeData::description() const
{
    QString text = QStringLiteral("<DescribeData text: ") + text_ + QLatin1Char(' ');
    if (place_) {
        text += QStringLiteral(", place: ") + place_->description();
    }
    if (date_) {
        // Converted to UTC so that the fixed +0000 holds: 12:00 at +02:00 prints as 10:00:00.
        text += QStringLiteral(", date: ")
            + QLocale::c().toString(date_->toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    }
    // A present but empty list prints as people: [], an absent one not at all.
    if (people_) {
        QStringList names;
        for (const QString& name : *people_) {
            names << quoted(name);
        }
        text += QStringLiteral(", people: [") + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return text + QLatin1Char('>');
}
