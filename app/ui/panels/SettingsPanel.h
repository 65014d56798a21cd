#pragma once

#include <QWidget>

class QPushButton;
class QRadioButton;
class SettingsViewModel;

// The settings scene: how saved files are named and where they go.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model over.
    explicit SettingsPanel(SettingsViewModel* viewModel, QWidget* parent = nullptr);

private:
    void showSettings();
    void saveSettings();

    SettingsViewModel* viewModel_;
    QRadioButton* keepOriginalRadioButton_;
    QRadioButton* useDateRadioButton_;
    QRadioButton* saveToDocumentsButton_;
    QRadioButton* saveToDesktopButton_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
};
