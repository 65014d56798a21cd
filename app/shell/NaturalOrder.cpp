#include "shell/NaturalOrder.h"

#include <QCollator>

namespace {

QCollator makeCollator()
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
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
