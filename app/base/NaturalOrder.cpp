#include "base/NaturalOrder.h"

#include <QCollator>
#include <QLocale>

namespace {

// A collator is not safe to share between threads; each thread gets its own.
const QCollator& naturalCollator()
{
    thread_local const QCollator collator = [] {
        // Qt's collator ignores numeric mode under the C locale; English sorts as ICU's root does.
        const QLocale locale
            = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setIgnorePunctuation(false);
        return made;
    }();
    return collator;
}

}

int naturalCompare(const QString& left, const QString& right)
{
    const int collated = naturalCollator().compare(left, right);
    if (collated != 0) {
        return collated < 0 ? -1 : 1;
    }
    const int exact = QString::compare(left, right, Qt::CaseSensitive);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}
