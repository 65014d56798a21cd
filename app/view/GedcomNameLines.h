#pragma once

#include <QString>
#include <QStringList>

// The lines of the existing text followed by the names not yet among them (compared after
// trimming); empty lines of the existing text are left out.
QString mergedNameLines(const QString& existingText, const QStringList& names);
