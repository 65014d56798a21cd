#pragma once

#include "Model/Place.h"
#include "metadata/StyledDateFormatter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A free-text description of a photo with the place, date and people found in it.
class DescribeData {
public:
    DescribeData(QString text, LocatedPlaceRef place, std::optional<QDateTime> date, std::optional<QStringList> people);

    const QString& text() const { return text_; }
    const LocatedPlaceRef& place() const { return place_; }
    const std::optional<QDateTime>& date() const { return date_; }
    const std::optional<QStringList>& people() const { return people_; }

    // The date in the user's medium style; empty without a date. The formatter is made on the
    // first call with a date and kept.
    QString describedDateText() const;
    bool hasDateFormatter() const { return dateFormatter_ != nullptr; }

    QString description() const;

private:
    mutable std::unique_ptr<StyledDateFormatter> dateFormatter_;
    QString text_;
    LocatedPlaceRef place_;
    std::optional<QDateTime> date_;
    std::optional<QStringList> people_;
};

using DescribeDataRef = std::shared_ptr<const DescribeData>;
