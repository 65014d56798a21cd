#include "shell/NaturalOrder.h"

#include <QCollator>

namespace {

// The user's locale; English when it is the C locale, for which the collator has no numeric mode.
QCollator makeCollator()
{
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator sets itself up on its first comparison; do that here, before it is shared.
    collator.compare(QStringLiteral("1"), QStringLiteral("2"));
    return collator;
}

}

int naturalCompare(const QString& left, const QString& right)
{
    static const QCollator collator = makeCollator();
    const int order = collator.compare(left, right);
    if (order != 0) {
        return order;
    }
    return QString::compare(left, right, Qt::CaseSensitive);
}
