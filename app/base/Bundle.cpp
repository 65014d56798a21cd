/*
 * Builds each string once, on the first call, and hands out references to it.
 */
#include "base/Bundle.h"

const QString& Bundle::name()
{
    static const QString value = QStringLiteral("Pelmora");
    return value;
}

const QString& Bundle::shortVersion()
{
    static const QString value = QStringLiteral(PELMORA_VERSION);
    return value;
}
