/*
 * Supplies the open dialog of the platform as a function that returns at once and answers later
 * through the completion, with the chosen file or with nothing when the user cancels.
 */
#include "ui/widgets/OpenFileDialog.h"

#include <QFileDialog>

OpenFileDialog systemOpenFileDialog()
{
    return [](QWidget* parent, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> completion) {
        auto* dialog = new QFileDialog(parent, request.title, request.directory);
        dialog->setObjectName(QStringLiteral("openFileDialog"));
        // The dialog deletes itself once closed, so nobody has to keep the pointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (!request.nameFilter.isEmpty()) {
            dialog->setNameFilter(request.nameFilter);
        }
        // Shared, because the handler cannot change a plain captured copy; it keeps the completion
        // from being called twice.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answered, completion](int result) {
            if (*answered) {
                return;
            }
            *answered = true;
            const QList<QUrl> urls = dialog->selectedUrls();
            if (result != QDialog::Accepted || urls.isEmpty()) {
                completion(std::nullopt);
                return;
            }
            completion(urls.first());
        });
        // Does not wait for the user, so the handler must be connected before this and holds its
        // own copy of the completion.
        dialog->open();
    };
}
