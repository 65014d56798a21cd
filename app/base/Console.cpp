/*
 * Writes lines to standard output as UTF-8 and escapes text for quoting inside them. printLine
 * passes line breaks through as they are; quotedText is what keeps a value on one line.
 */
#include "base/Console.h"

#include <cstdio>

void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Standard output is buffered in blocks when it goes to a file, so without the flush a line
    // could be lost in a crash.
    std::fflush(stdout);
}

namespace {

bool isControl(char16_t unit)
{
    // The C0 controls, DEL with the C1 controls, and the Unicode line and paragraph separators.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

}

QString quotedText(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        switch (unit) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        case u'\0':
            quoted += QStringLiteral("\\0");
            break;
        default:
            if (isControl(unit)) {
                quoted += QStringLiteral("\\u{")
                    + QString::number(unit, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char('}');
            } else {
                quoted += character;
            }
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}
