/*
 * Holds the front and back photo of the pair being edited and decides which offered files may fill
 * them. Drops and dialog picks both go through takeFileIfAccepted(), which asks refusalReason()
 * and then either emits the reason or shows the photo and sends the matching action. The
 * subscription to the edited pair writes the same two fields, so a gesture and a state change end
 * in setPhoto(), which signals real changes only.
 */
#include "view/FlipPhotoViewModel.h"

#include "base/Console.h"
#include "view/ViewContext.h"

namespace {

bool hasControlBreak(const QString& path)
{
    return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.contains(QChar(0));
}

// Why a file that names an image can't be used as a scan.
QString problemReason(const ScanFileProblem& problem, const QString& path)
{
    // Converted to double before multiplying, so that huge dimensions cannot overflow an integer:
    // 60000 by 50000 pixels gives "3000".
    const QString megapixels = QString::number(double(problem.width) * double(problem.height) / 1e6, 'f', 0);
    switch (problem.kind) {
    case ScanFileProblem::Kind::unreadable:
        return FlipPhotoViewModel::tr("The file cannot be read: %1").arg(path);
    case ScanFileProblem::Kind::notAnImage:
        return FlipPhotoViewModel::tr("The file is not an image, whatever its name says: %1").arg(path);
    case ScanFileProblem::Kind::severalPages:
        // The path goes in last here and below: arg() replaces the lowest marker anywhere in the
        // text, so a "%1" within a file name inserted earlier would be taken for a marker.
        return FlipPhotoViewModel::tr(
            "The file holds %1 pages, but a front or back is one scan. A file saved here holds both sides; "
            "use the scans themselves: %2")
            .arg(problem.pages)
            .arg(path);
    case ScanFileProblem::Kind::tooManyPixels:
        return FlipPhotoViewModel::tr(
            "The image is too large to be used: %1 × %2 pixels (%3 megapixels) is more than the settings "
            "allow: %4")
            .arg(problem.width)
            .arg(problem.height)
            .arg(megapixels, path);
    case ScanFileProblem::Kind::sizeBeyondFile:
        return FlipPhotoViewModel::tr(
            "The image is damaged: it says it is %1 × %2 pixels, more than its file can hold: %3")
            .arg(problem.width)
            .arg(problem.height)
            .arg(path);
    }
    // A kind without a case above still gets a reason instead of an empty text.
    return FlipPhotoViewModel::tr("The file cannot be read: %1").arg(path);
}

}

FlipPhotoViewModel::FlipPhotoViewModel(StateReader<ImageEditingDataRef> pair,
    StateReader<std::shared_ptr<const ImageFileSettingsData>> imageFileSettings, ScanFileCheck checkScanFile,
    std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
    QObject* parent)
    : QObject(parent)
    , pair_(std::move(pair))
    , imageFileSettings_(std::move(imageFileSettings))
    , checkScanFile_(std::move(checkScanFile))
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
    // The state has the last word over what a gesture showed: without a pair both halves become
    // empty. Nothing is sent back from here, so a state change cannot set off another action.
    disposeBag_.insert(pair_.subscribe([this](const ImageEditingDataRef& edited) {
        setPhoto(Side::front, edited ? edited->primaryPhoto() : std::nullopt);
        setPhoto(Side::back, edited ? edited->secondaryPhoto() : std::nullopt);
    }));
}

// The new object belongs to `parent`; with a null parent the caller has to delete it. The two
// selectors narrow the data state to the pair being edited and the image file settings.
FlipPhotoViewModel* FlipPhotoViewModel::make(const ViewContext& context, QObject* parent)
{
    return new FlipPhotoViewModel(
        context.data.select([](const DataState& state) { return state.active()->imageEditing(); }),
        context.data.select([](const DataState& state) { return state.settings()->imageFile(); }),
        context.services.checkScanFile, context.perform, context.reportUsage, parent);
}

const std::optional<QUrl>& FlipPhotoViewModel::photo(Side side) const
{
    return side == Side::front ? front_ : back_;
}

QStringList FlipPhotoViewModel::enabledExtensions() const
{
    return imageFileSettings_.value()->availableExtensions();
}

// The tests run from the cheapest to the one that consults the disk, and the first that fails
// gives the reason. Each call reads the settings anew, so a changed extension list or pixel limit
// counts from the next file on.
std::optional<QString> FlipPhotoViewModel::refusalReason(const QUrl& url) const
{
    // This has to come first, because toLocalFile() gives an empty path for a URL that is not a
    // local file.
    if (!url.isLocalFile()) {
        return tr("Only files on this computer can be used: %1").arg(url.toDisplayString());
    }
    const QString path = url.toLocalFile();
    if (hasControlBreak(path)) {
        // The characters are replaced by visible escapes on a copy, so the message stays on one
        // line and shows where in the name they are.
        const QString shown = QString(path)
                                  .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                  .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                  .replace(QChar(0), QStringLiteral("\\0"));
        return tr("The file's name contains a line break or a NUL character; rename it to use it: %1").arg(shown);
    }
    const QStringList enabled = enabledExtensions();
    const ScanFileStatus status = checkScanFile_(url, enabled, imageFileSettings_.value()->scanPixelLimit());
    switch (status.kind) {
    case ScanFileStatus::Kind::folder:
        return tr("A folder is not an image: %1").arg(path);
    case ScanFileStatus::Kind::missing:
        return tr("The file does not exist: %1").arg(path);
    case ScanFileStatus::Kind::notAnEnabledImage:
        // With nothing enabled, the general text below would show an empty pair of brackets as its
        // list of types.
        if (enabled.isEmpty()) {
            return tr("No image type is enabled in the settings: %1").arg(path);
        }
        return tr("Only image files of the types enabled in the settings (%1) can be used: %2")
            .arg(enabled.join(QStringLiteral(", ")), path);
    case ScanFileStatus::Kind::unusable:
        // The detail is optional in the status, so an unusable file without one gets the general
        // text.
        return status.problem ? problemReason(*status.problem, path)
                              : FlipPhotoViewModel::tr("The file cannot be read: %1").arg(path);
    case ScanFileStatus::Kind::usable:
        return std::nullopt;
    }
    return tr("The file cannot be read: %1").arg(path);
}

QString FlipPhotoViewModel::openDialogFilter() const
{
    // Each letter as a choice of both cases, so that "scan.Jpg" shows as well.
    QStringList patterns;
    // For "jp2" the loop builds "*.[jJ][pP]2": a letter becomes a bracketed pair, and other
    // characters stand as they are.
    for (const QString& extension : enabledExtensions()) {
        QString pattern = QStringLiteral("*.");
        for (const QChar letter : extension) {
            pattern += letter.isLetter() ? QLatin1Char('[') + letter.toLower() + letter.toUpper() + QLatin1Char(']')
                                         : QString(letter);
        }
        patterns << pattern;
    }
    // Extensions that differ only in case, such as "jpg" and "JPG", give the same pattern.
    patterns.removeDuplicates();
    if (patterns.isEmpty()) {
        // canOpenFiles() takes the empty text to mean that there is nothing to choose, so the
        // "Images" wrapper must not be put around an empty list.
        return {};
    }
    return tr("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void FlipPhotoViewModel::dropFile(Side side, const QUrl& url)
{
    // The encoded form writes a line break in the name as "%0A", which keeps the entry on one
    // line.
    printLine(QString::fromUtf8(url.toEncoded()));
    takeFileIfAccepted(side, url);
}

void FlipPhotoViewModel::importFile(Side side, const QUrl& url)
{
    if (takeFileIfAccepted(side, url)) {
        reportUsage_(side == Side::front ? QStringLiteral("ImportFrontImage") : QStringLiteral("ImportBackImage"));
    }
}

// Returns whether the file was taken; importFile() needs this so as to report usage for accepted
// files only. A refusal leaves the photo already in that half untouched and sends no action.
bool FlipPhotoViewModel::takeFileIfAccepted(Side side, const QUrl& url)
{
    if (const std::optional<QString> reason = refusalReason(url)) {
        printLine(QStringLiteral("Refused ") + QString::fromUtf8(url.toEncoded()) + QStringLiteral(": ") + *reason);
        Q_EMIT fileRefused(*reason);
        return false;
    }
    // Shown before the action is sent: when the state then comes back with the same URL,
    // setPhoto() finds it equal and does not signal a second time.
    setPhoto(side, url);
    if (side == Side::front) {
        perform_(UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { url } });
    } else {
        perform_(UserActions::FlipPhotos { FlipPhotosActions::SelectSecondaryPhoto { url } });
    }
    return true;
}

void FlipPhotoViewModel::clearPhoto(Side side)
{
    // On a half that is already empty this emits nothing, yet the action below is still sent.
    setPhoto(side, std::nullopt);
    if (side == Side::front) {
        perform_(UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { std::nullopt } });
    } else {
        perform_(UserActions::FlipPhotos { FlipPhotosActions::SelectSecondaryPhoto { std::nullopt } });
    }
    reportUsage_(QStringLiteral("ClearBack"));
}

void FlipPhotoViewModel::setPhoto(Side side, const std::optional<QUrl>& photo)
{
    std::optional<QUrl>& shown = side == Side::front ? front_ : back_;
    if (shown == photo) {
        return;
    }
    // Stored before the signal, so that a slot calling photo() gets the new value.
    shown = photo;
    Q_EMIT photoChanged(side, photo);
}
