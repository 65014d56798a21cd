#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// What an open dialog is asked for: one existing file, no folders.
struct OpenFileRequest {
    QString title;
    // Filter as the dialog takes it ("Images (*.jpg *.JPG)"); file names are matched case-sensitively.
    QString nameFilter;
    // Where the dialog starts; empty for the dialog's own choice.
    QString directory;
};

// Shows an open dialog without blocking (the dialog is window-modal at most) and answers once,
// with the chosen file or none when the user cancelled. Tests put their own in its place.
using OpenFileDialog = std::function<void(
    QWidget* parent, const OpenFileRequest& request, std::function<void(std::optional<QUrl> file)> completion)>;

// The platform's open dialog, opened with QFileDialog::open().
OpenFileDialog systemOpenFileDialog();
