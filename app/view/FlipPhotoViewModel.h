#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "view/StateReader.h"
#include "view/ViewServices.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

struct ViewContext;

// The flip-photo pair as the flip-photo panel shows it: the front (left) and back (right) scans,
// the test a dropped or picked file must pass, and the intents of the panel's gestures.
class FlipPhotoViewModel : public QObject {
    Q_OBJECT
public:
    enum class Side { front, back };

    using ScanFileCheck = decltype(ViewServices::checkScanFile);

    // The pair being edited, the image file settings the test reads, what the disk says of a
    // file offered, the intent sink and the usage events' sink.
    FlipPhotoViewModel(StateReader<ImageEditingDataRef> pair,
        StateReader<std::shared_ptr<const ImageFileSettingsData>> imageFileSettings, ScanFileCheck checkScanFile,
        std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
        QObject* parent = nullptr);
    // The view-model over the context's data state, intent entry and usage events.
    static FlipPhotoViewModel* make(const ViewContext& context, QObject* parent = nullptr);

    const std::optional<QUrl>& photo(Side side) const;

    // Why the file can't be used here; none when it can: a local file (not a folder) whose
    // extension is enabled, with no line break or NUL in its path, that is an image of one page
    // within the settings' pixel limit (see `scanFileProblem`).
    std::optional<QString> refusalReason(const QUrl& url) const;
    bool canAcceptFile(const QUrl& url) const { return !refusalReason(url).has_value(); }

    // The open dialog's filter of the enabled extensions in any case
    // ("Images (*.[jJ][pP][gG])"); empty when no image type is enabled.
    QString openDialogFilter() const;
    bool canOpenFiles() const { return !openDialogFilter().isEmpty(); }

    // A file dropped on a half: taken when it passes the test, else refused with the reason.
    void dropFile(Side side, const QUrl& url);
    // A file picked in the open dialog of a half: the same test, and its usage event.
    void importFile(Side side, const QUrl& url);
    // Empties the half.
    void clearPhoto(Side side);

Q_SIGNALS:
    // The photo of a half changed (a gesture here or a new pair in the state).
    void photoChanged(FlipPhotoViewModel::Side side, const std::optional<QUrl>& photo);
    // A file was not taken; the text says why.
    void fileRefused(const QString& message);

private:
    bool takeFileIfAccepted(Side side, const QUrl& url);
    void setPhoto(Side side, const std::optional<QUrl>& photo);
    QStringList enabledExtensions() const;

    StateReader<ImageEditingDataRef> pair_;
    StateReader<std::shared_ptr<const ImageFileSettingsData>> imageFileSettings_;
    ScanFileCheck checkScanFile_;
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    std::optional<QUrl> front_;
    std::optional<QUrl> back_;
    DisposeBag disposeBag_;
};
