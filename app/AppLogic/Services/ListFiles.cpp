/*
 * Turns the user's text lists into entries and writes them back without losing the lines that a
 * parser leaves out. Loading goes from readFile, which finds the encoding, through splitLines to
 * the parser of tokens or places. Saving reads the old file again and puts the left-out lines
 * after the new text, unless releaseSkippedLines named them before. The released lines are the one
 * state an instance holds, so a release and the save it is meant for must go through the same
 * instance.
 */
#include "AppLogic/Services/ListFiles.h"

#include "base/Console.h"
#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QTextCodec>

namespace {

// The token parser and the save share this test, so a token line that the one drops is one that
// the other knows to keep.
bool isSkippedToken(const QString& line)
{
    return graphemeCount(line) < 2;
}

QString printedFileUrl(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

}

// For places this has to agree with placeFromListLine, which parsePlacesList uses: a line that
// both turn down would be lost on saving, and one that both accept could be written twice.
bool ListFiles::isSkippedLine(const QString& line, ListFormat format)
{
    return format == ListFormat::tokens ? isSkippedToken(line) : isSkippedPlaceListLine(line);
}

// Adds to what earlier calls released for the file. The save compares whole lines exactly, so they
// must be given as splitLines returns them.
void ListFiles::releaseSkippedLines(const QString& fileName, const QStringList& lines)
{
    QStringList& released = releasedLines_[fileName];
    for (const QString& line : lines) {
        if (!released.contains(line)) {
            released << line;
        }
    }
}

QString ListFiles::filePath(const QString& fileName)
{
    return QDir(Paths::settingsFolder()).filePath(fileName);
}

ListFiles::FileText ListFiles::readFile(const QString& fileName)
{
    const QString path = filePath(fileName);
    const QFileInfo info(path);
    // A symbolic link whose target is gone does not "exist", yet it counts as present: opening it
    // fails below, the file is unreadable, and a save will not replace the link.
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        return { FileText::Status::unreadable, {},
            info.isDir() ? QStringLiteral("it is a folder") : file.errorString() };
    }
    const QByteArray bytes = file.readAll();
    // A read that breaks off midway must not pass for a shorter file, or the next save would drop
    // the left-out lines in the rest of it.
    if (file.error() != QFileDevice::NoError) {
        return { FileText::Status::unreadable, {}, file.errorString() };
    }
    // Without a byte order mark this gives the null passed as the default, which leads to the
    // attempt at UTF-8.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    bool legacyEncoding = false;
    QString text;
    if (codec) {
        text = codec->toUnicode(bytes);
    } else {
        QTextCodec::ConverterState state;
        text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), static_cast<int>(bytes.size()), &state);
        // One invalid sequence is enough to decode the whole file anew. The byte E9 before a line
        // feed, an "é" in Windows-1252, is such a sequence; plain ASCII has none and stays UTF-8.
        if (state.invalidChars > 0) {
            text = QTextCodec::codecForName("windows-1252")->toUnicode(bytes);
            legacyEncoding = true;
        }
    }
    // A byte order mark left in the text would become part of the first entry.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return { FileText::Status::read, text, {}, legacyEncoding };
}

// The note goes before the suffix: "Names.txt" gives "Names (Windows-1252 original).txt". A name
// without a suffix gets no dot.
QString ListFiles::legacyOriginalPath(const QString& fileName)
{
    const QFileInfo name(fileName);
    return filePath(name.completeBaseName() + QStringLiteral(" (Windows-1252 original)")
        + (name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix()));
}

QStringList ListFiles::splitLines(const QString& text)
{
    QStringList lines;
    const QStringList pieces = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : pieces) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        // Skipping empty parts does not catch a blank line that ends in a carriage return:
        // "a\r\n\r\nb" is cut into "a\r", "\r" and "b", and the middle one is empty only now.
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

// No text returns at once and prints nothing, while an empty text still prints a total of 0.
QStringList ListFiles::parseTokenList(const std::optional<QString>& text)
{
    if (!text) {
        return {};
    }
    QStringList tokens;
    const QStringList lines = splitLines(*text);
    for (const QString& line : lines) {
        if (isSkippedToken(line)) {
            printLine(QStringLiteral("skiping token \"%1\" - not enought characters").arg(line));
        } else {
            tokens << line;
        }
    }
    printLine(QStringLiteral("Tokens total: %1").arg(tokens.size()));
    return tokens;
}

std::vector<PlaceRef> ListFiles::parsePlacesList(const std::optional<QString>& text)
{
    if (!text) {
        return {};
    }
    const QStringList lines = splitLines(*text);
    printLine(QStringLiteral("Start parcing places string"));
    std::vector<PlaceRef> places;
    for (const QString& line : lines) {
        // A null place marks a line that holds none; it is left out of the list and of the total.
        if (PlaceRef place = placeFromListLine(line)) {
            places.push_back(std::move(place));
        }
    }
    printLine(QStringLiteral("Places total: %1").arg(places.size()));
    printLine(QStringLiteral("End parcing places string"));
    return places;
}

namespace {

// The text of a list file; none when there is no name or no readable file (an unreadable one is
// reported, and later saves leave it alone).
std::optional<QString> readListText(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return std::nullopt;
    }
    const ListFiles::FileText file = ListFiles::readFile(fileName);
    if (file.status == ListFiles::FileText::Status::unreadable) {
        printLine(QStringLiteral("Cannot read list file %1 (%2); it is left as it is and not saved over")
                      .arg(ListFiles::filePath(fileName), file.error));
    }
    if (file.status != ListFiles::FileText::Status::read) {
        return std::nullopt;
    }
    return file.text;
}

}

QStringList ListFiles::loadTextList(const QString& fileName, const QString& startMessage, const QString& endMessage)
{
    const std::optional<QString> text = readListText(fileName);
    if (!text) {
        return {};
    }
    // The two messages frame the parser's own output, so neither is printed when there is no text
    // to parse.
    printLine(startMessage);
    QStringList list = parseTokenList(*text);
    printLine(endMessage);
    return list;
}

// A missing or unreadable file gives the same empty list as an empty file; the caller can't tell
// them apart from the result.
std::vector<PlaceRef> ListFiles::loadPlaces(const QString& fileName)
{
    const std::optional<QString> text = readListText(fileName);
    return text ? parsePlacesList(*text) : std::vector<PlaceRef> {};
}

// The steps are ordered to protect the old file: read it and merge its lines, keep the
// Windows-1252 original, and replace it last. Each failure returns before the file at the path has
// changed.
bool ListFiles::saveTextFile(const QString& text, const QString& fileName, ListFormat format)
{
    if (fileName.isEmpty()) {
        return false;
    }
    const QString path = filePath(fileName);
    const auto fail = [&](const QString& error) {
        printLine(QStringLiteral("Failed to save text to file %1 error: %2").arg(printedFileUrl(path), error));
        return false;
    };
    // Read anew and not remembered from loading, so that the lines kept are those on disk now.
    const FileText old = readFile(fileName);
    if (old.status == FileText::Status::unreadable) {
        return fail(QStringLiteral("the file exists but cannot be read (%1); it is left as it is").arg(old.error));
    }
    QString content = text;
    if (old.status == FileText::Status::read) {
        const QStringList newLines = splitLines(text);
        QStringList kept;
        const QStringList oldLines = splitLines(old.text);
        const QStringList released = releasedLines_.value(fileName);
        for (const QString& line : oldLines) {
            // With old tokens "A", "Bob" and "Carl" and the new text "Bob", the line "A" is too
            // short for the parser and is kept, while "Carl" is a valid entry that the list no
            // longer has and goes. Blank lines, lines already in the new text and released lines
            // are not kept.
            if (isSkippedLine(line, format) && !line.trimmed().isEmpty() && !newLines.contains(line)
                && !released.contains(line)) {
                kept << line;
            }
        }
        if (!kept.isEmpty()) {
            printLine(QStringLiteral("Keeping %1 lines of %2 that the list leaves out").arg(kept.size()).arg(fileName));
            // Without this line feed the first kept line would run into the last entry, "Bob" and
            // "A" becoming "BobA".
            if (!content.isEmpty() && !content.endsWith(QLatin1Char('\n'))) {
                content += QLatin1Char('\n');
            }
            content += kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    if (old.legacyEncoding) {
        const QString original = legacyOriginalPath(fileName);
        // A copy that is already there stays, so the earliest original survives if the list turns
        // up in Windows-1252 again. When no copy can be made, the save stops and does not replace
        // the old bytes.
        if (!QFileInfo::exists(original)) {
            if (!QFile::copy(path, original)) {
                return fail(QStringLiteral("the Windows-1252 original cannot be kept as %1").arg(original));
            }
            printLine(QStringLiteral("Kept the Windows-1252 original of %1 as %2; the list is saved as UTF-8")
                          .arg(fileName, original));
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return fail(QStringLiteral("the settings folder cannot be created"));
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old list whole.
    QSaveFile file(path);
    // Unbuffered, so that a short write is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail(file.errorString());
    }
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelling, which can set an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(error);
    }
    // Forgotten only once the file is written, so that a failed save can be tried again with the
    // same releases.
    releasedLines_.remove(fileName);
    return true;
}
