/*
 * Turns the bytes of a GEDCOM family-tree file into a list of distinct names. readGedcomFile
 * bounds the size and reads the bytes; importGedcomNames has them decoded, then walks the lines
 * and collects the NAME values of INDI records. A byte order mark, or a zero byte beside a leading
 * "0", settles the encoding before the header's declared character set is considered. Decoding is
 * all or nothing, so bytes that don't fit give an error and no names, whereas a line not in GEDCOM
 * form is merely skipped.
 */
#include "base/GedcomImport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// ANSEL (ANSI/NISO Z39.47) spacing characters beyond ASCII.
constexpr std::array<std::pair<unsigned char, char16_t>, 37> anselSpacing { {
    { 0xA1, 0x0141 },
    { 0xA2, 0x00D8 },
    { 0xA3, 0x0110 },
    { 0xA4, 0x00DE },
    { 0xA5, 0x00C6 },
    { 0xA6, 0x0152 },
    { 0xA7, 0x02B9 },
    { 0xA8, 0x00B7 },
    { 0xA9, 0x266D },
    { 0xAA, 0x00AE },
    { 0xAB, 0x00B1 },
    { 0xAC, 0x01A0 },
    { 0xAD, 0x01AF },
    { 0xAE, 0x02BC },
    { 0xB0, 0x02BB },
    { 0xB1, 0x0142 },
    { 0xB2, 0x00F8 },
    { 0xB3, 0x0111 },
    { 0xB4, 0x00FE },
    { 0xB5, 0x00E6 },
    { 0xB6, 0x0153 },
    { 0xB7, 0x02BA },
    { 0xB8, 0x0131 },
    { 0xB9, 0x00A3 },
    { 0xBA, 0x00F0 },
    { 0xBC, 0x01A1 },
    { 0xBD, 0x01B0 },
    { 0xC0, 0x00B0 },
    { 0xC1, 0x2113 },
    { 0xC2, 0x2117 },
    { 0xC3, 0x00A9 },
    { 0xC4, 0x266F },
    { 0xC5, 0x00BF },
    { 0xC6, 0x00A1 },
    { 0xC7, 0x00DF },
    { 0xC8, 0x20AC },
    { 0xCF, 0x00DF },
} };

// ANSEL combining diacritics and the Unicode combining marks they stand for.
constexpr std::array<std::pair<unsigned char, char16_t>, 30> anselCombining { {
    { 0xE0, 0x0309 },
    { 0xE1, 0x0300 },
    { 0xE2, 0x0301 },
    { 0xE3, 0x0302 },
    { 0xE4, 0x0303 },
    { 0xE5, 0x0304 },
    { 0xE6, 0x0306 },
    { 0xE7, 0x0307 },
    { 0xE8, 0x0308 },
    { 0xE9, 0x030C },
    { 0xEA, 0x030A },
    { 0xEB, 0xFE20 },
    { 0xEC, 0xFE21 },
    { 0xED, 0x0315 },
    { 0xEE, 0x030B },
    { 0xEF, 0x0310 },
    { 0xF0, 0x0327 },
    { 0xF1, 0x0328 },
    { 0xF2, 0x0323 },
    { 0xF3, 0x0324 },
    { 0xF4, 0x0325 },
    { 0xF5, 0x0333 },
    { 0xF6, 0x0332 },
    { 0xF7, 0x0326 },
    { 0xF8, 0x031C },
    { 0xF9, 0x032E },
    { 0xFA, 0xFE22 },
    { 0xFB, 0xFE23 },
    { 0xFE, 0x0313 },
    { 0xFD, 0x0338 },
} };

// A linear scan, so the tables need no sorted order; anselCombining, with 0xFE ahead of 0xFD,
// isn't sorted.
template <size_t Count>
std::optional<char16_t> lookUp(const std::array<std::pair<unsigned char, char16_t>, Count>& table, unsigned char byte)
{
    for (const auto& [code, character] : table) {
        if (code == byte) {
            return character;
        }
    }
    return std::nullopt;
}

// The text of the bytes in the codec; none when a byte sequence is not text in it.
std::optional<QString> strictlyDecoded(const QByteArray& bytes, const char* codecName)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    if (codec == nullptr) {
        return std::nullopt;
    }
    // With IgnoreHeader the codec doesn't act on byte order marks; decodedGedcom has already cut
    // off a leading one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), static_cast<int>(bytes.size()), &state);
    // remainingChars counts the bytes of a sequence cut short at the end. In UTF-8 "é" is 0xC3
    // 0xA9, so text ending in 0xC3 leaves one byte over and is refused.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> asciiDecoded(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) > 0x7F) {
            return std::nullopt;
        }
    }
    // Up to 0x7F Latin-1 and ASCII agree, so this conversion is exact.
    return QString::fromLatin1(bytes);
}

// Windows-1252 leaves five bytes unassigned; a file holding one is not ANSI text.
std::optional<QString> windows1252Decoded(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        const unsigned char value = static_cast<unsigned char>(byte);
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D) {
            return std::nullopt;
        }
    }
    return strictlyDecoded(bytes, "Windows-1252");
}

enum class ByteOrderMark { none, utf8, utf16LittleEndian, utf16BigEndian };

// Also reports UTF-16 for text that has no mark, so the caller must check that there is one before
// cutting it off.
ByteOrderMark byteOrderMarkOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return ByteOrderMark::utf8;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return ByteOrderMark::utf16LittleEndian;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return ByteOrderMark::utf16BigEndian;
    }
    // UTF-16 without a mark: the record level "0" next to a zero byte.
    if (bytes.size() >= 2 && bytes[0] == '0' && bytes[1] == '\0') {
        return ByteOrderMark::utf16LittleEndian;
    }
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '0') {
        return ByteOrderMark::utf16BigEndian;
    }
    return ByteOrderMark::none;
}

// The value of the header's "1 CHAR" line, read from the ASCII bytes of the file.
std::optional<QString> declaredCharacterSet(const QByteArray& bytes)
{
    static const QRegularExpression charLine(
        QStringLiteral("^[ \\t]*1[ \\t]+CHAR[ \\t]+([A-Za-z0-9_-]+)"), QRegularExpression::MultilineOption);
    // The header opens the file, so the first 4096 bytes are searched instead of all. Latin-1
    // turns each byte into one character and can't fail, whatever the real encoding is.
    const QString ascii = QString::fromLatin1(bytes.left(4096));
    const QRegularExpressionMatch match = charLine.match(ascii);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Upper case, because decodedGedcom compares with upper-case names: "1 CHAR utf-8" gives
    // "UTF-8".
    return match.captured(1).toUpper();
}

// Holds either the text or an error message for the user, not both.
struct DecodedText {
    std::optional<QString> text;
    QString error;
};

DecodedText decodedGedcom(const QByteArray& bytes)
{
    const auto failed = [](const QString& characterSet) {
        return DecodedText { std::nullopt,
            QObject::tr("The file says it is %1 text, but it holds bytes that are not; nothing was imported.")
                .arg(characterSet) };
    };
    switch (byteOrderMarkOf(bytes)) {
    case ByteOrderMark::utf8: {
        const std::optional<QString> text = strictlyDecoded(bytes.mid(3), "UTF-8");
        return text ? DecodedText { text, {} } : failed(QStringLiteral("UTF-8"));
    }
    case ByteOrderMark::utf16LittleEndian: {
        // Unmarked text keeps its first two bytes, since they are the "0" of its first line.
        const QByteArray body = bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes;
        const std::optional<QString> text = strictlyDecoded(body, "UTF-16LE");
        return text ? DecodedText { text, {} } : failed(QStringLiteral("UNICODE (UTF-16)"));
    }
    case ByteOrderMark::utf16BigEndian: {
        const QByteArray body = bytes.startsWith("\xFE\xFF") ? bytes.mid(2) : bytes;
        const std::optional<QString> text = strictlyDecoded(body, "UTF-16BE");
        return text ? DecodedText { text, {} } : failed(QStringLiteral("UNICODE (UTF-16)"));
    }
    case ByteOrderMark::none:
        break;
    }
    const std::optional<QString> declared = declaredCharacterSet(bytes);
    // Without a CHAR line UTF-8 is assumed, and the failure message below then says that the file
    // names no character set.
    const QString characterSet = declared.value_or(QStringLiteral("UTF-8"));
    std::optional<QString> text;
    if (characterSet == QLatin1String("UTF-8") || characterSet == QLatin1String("UTF8")) {
        text = strictlyDecoded(bytes, "UTF-8");
    } else if (characterSet == QLatin1String("ANSI")) {
        text = windows1252Decoded(bytes);
    } else if (characterSet == QLatin1String("ASCII")) {
        text = asciiDecoded(bytes);
    } else if (characterSet == QLatin1String("ANSEL")) {
        text = decodeAnsel(bytes);
    } else if (characterSet == QLatin1String("UNICODE")) {
        // UTF-16 was recognised above by its mark or its zero byte. Bytes that get here show
        // neither, and their CHAR line was readable byte by byte, so the declaration can't be
        // right.
        return failed(QStringLiteral("UNICODE (UTF-16)"));
    } else {
        return { std::nullopt,
            QObject::tr("The file's character set \"%1\" is not one this program reads; nothing was imported.")
                .arg(characterSet) };
    }
    if (!text) {
        return failed(declared ? characterSet : QObject::tr("UTF-8 (it names no character set)"));
    }
    return { text, {} };
}

// A GEDCOM line: its level, its cross-reference, its tag and its value, the single space that
// ends the tag not included. White space before the level is allowed.
struct GedcomLine {
    int level = -1;
    QString reference;
    QString tag;
    QString value;
};

// "0 @I1@ INDI" gives level 0, reference "@I1@" and tag "INDI"; "1 NAME Anna /Berg/" gives level
// 1, tag "NAME" and value "Anna /Berg/". Parts that are absent come out as empty strings. Just one
// space is taken after the tag, so further spaces stay in the value, where a CONC line may need
// them.
std::optional<GedcomLine> parsedLine(const QString& line)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})[ \\t]+(?:(@[^@]+@)[ \\t]+)?([A-Za-z0-9_]+)(?: (.*))?$"));
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return GedcomLine { match.captured(1).toInt(), match.captured(2), match.captured(3), match.captured(4) };
}

}

// ANSEL puts a combining mark before its letter and Unicode puts it after, so marks wait in
// pendingMarks until the next character has been added. The bytes 0xE2 and "e" become "e" plus
// U+0301, which form C then composes to "é". A byte above 0x7F found in neither table makes the
// whole text fail.
std::optional<QString> decodeAnsel(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    QString pendingMarks;
    for (const char byte : bytes) {
        const unsigned char value = static_cast<unsigned char>(byte);
        if (const std::optional<char16_t> mark = lookUp(anselCombining, value)) {
            pendingMarks.append(QChar(*mark));
            continue;
        }
        if (value < 0x80) {
            text.append(QChar(value));
        } else if (const std::optional<char16_t> character = lookUp(anselSpacing, value)) {
            text.append(QChar(*character));
        } else {
            return std::nullopt;
        }
        text.append(pendingMarks);
        pendingMarks.clear();
    }
    // Marks at the very end have no letter to follow; they are kept as they are.
    text.append(pendingMarks);
    return text.normalized(QString::NormalizationForm_C);
}

QStringList splitUnicodeLines(const QString& text)
{
    // The pair \r\n comes first in the pattern so that it counts as one break; otherwise each such
    // line end would add an empty line.
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

QString trimmedUnicode(const QString& text)
{
    int start = 0;
    int end = text.size();
    // The bounds are tested first because at() needs a valid index. Text that is all white space
    // ends with start equal to end and gives an empty string.
    while (start < end && text.at(start).isSpace()) {
        ++start;
    }
    while (end > start && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.mid(start, end - start);
}

GedcomImport importGedcomNames(const QByteArray& bytes)
{
    const DecodedText decoded = decodedGedcom(bytes);
    if (!decoded.text) {
        return { {}, decoded.error };
    }
    GedcomImport result;
    // Holds from the level 0 line of an INDI record to the next level 0 line, so NAME lines in
    // other records don't count.
    bool inIndividual = false;
    // The name being read; its CONC and CONT lines follow it directly.
    std::optional<QString> name;
    // Finishes the name being read: doubled @ signs become single, the slashes around the surname
    // go, and the name is added unless it is empty or already listed in exactly that spelling.
    // "Anna /Berg/" becomes "Anna Berg". Without a name in progress it does nothing.
    const auto takeName = [&result, &name] {
        if (!name) {
            return;
        }
        const QString taken
            = trimmedUnicode(name->replace(QStringLiteral("@@"), QStringLiteral("@")).remove(QLatin1Char('/')))
                  .simplified();
        if (!taken.isEmpty() && !result.names.contains(taken)) {
            result.names << taken;
        }
        name.reset();
    };
    for (QString line : splitUnicodeLines(*decoded.text)) {
        // The line pattern doesn't count U+FEFF as white space, so a line starting with it would
        // fail to parse.
        if (line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        const std::optional<GedcomLine> parsed = parsedLine(line);
        // Skipped before takeName is reached, so a blank line between a NAME and its CONC line
        // doesn't end the name.
        if (!parsed) {
            continue;
        }
        // CONC continues the value with nothing between: "An" and "na" give "Anna". CONT stands
        // for a new line, which becomes a space in a name.
        if (name && parsed->level == 2 && parsed->tag == QLatin1String("CONC")) {
            name->append(parsed->value);
            continue;
        }
        if (name && parsed->level == 2 && parsed->tag == QLatin1String("CONT")) {
            name->append(QLatin1Char(' ') + parsed->value);
            continue;
        }
        // Any other parsed line ends the name. This has to come before the assignment below, or a
        // second NAME line would overwrite the first before it was stored.
        takeName();
        if (parsed->level == 0) {
            inIndividual = !parsed->reference.isEmpty() && parsed->tag == QLatin1String("INDI");
        } else if (inIndividual && parsed->level == 1 && parsed->tag == QLatin1String("NAME")) {
            name = parsed->value;
        }
    }
    // The last name in the file may have no later line to finish it.
    takeName();
    return result;
}

GedcomImport readGedcomFile(const QString& path)
{
    const QFileInfo info(path);
    // Turns away an oversized file before a byte is read, while its size is known for the message.
    if (info.isFile() && info.size() > gedcomFileSizeLimit) {
        return { {},
            QObject::tr("The file %1 is %2 MB; family-tree files over %3 MB are not imported.")
                .arg(info.fileName())
                .arg(info.size() / (1000 * 1000))
                .arg(gedcomFileSizeLimit / (1000 * 1000)) };
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return { {}, QObject::tr("The GEDCOM file %1 cannot be read: %2").arg(path, file.errorString()) };
    }
    // Read no further than the limit, should the file have grown since or not know its size.
    QByteArray bytes;
    bytes.reserve(static_cast<int>(std::min(info.size(), gedcomFileSizeLimit)));
    // Runs on while the size is at most the limit, so a file that is too large ends up past it, by
    // one chunk of 1 MiB at most, and the check below can tell it from a file of exactly the
    // limit.
    while (bytes.size() <= gedcomFileSizeLimit) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty()) {
            break;
        }
        bytes.append(chunk);
    }
    // An empty chunk can mean the end of the file or a failed read; the error state tells them
    // apart, so a partly read file isn't imported.
    if (file.error() != QFileDevice::NoError) {
        return { {}, QObject::tr("The GEDCOM file %1 cannot be read: %2").arg(path, file.errorString()) };
    }
    if (bytes.size() > gedcomFileSizeLimit) {
        return { {},
            QObject::tr("The file %1 is over %2 MB; family-tree files that large are not imported.")
                .arg(info.fileName())
                .arg(gedcomFileSizeLimit / (1000 * 1000)) };
    }
    return importGedcomNames(bytes);
}
