/*
 * Lays out two pairs of radio buttons, for the file naming and the save location, with Cancel and
 * Save below. The view-model's values are copied into the buttons once, at the end of
 * construction. Changing a button affects only the panel until Save reads both pairs and hands
 * them over in a single call.
 */
#include "ui/panels/SettingsPanel.h"

#include "view/SettingsViewModel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The group box passed as parent owns the button, and the object name must be plain Latin-1 text.
QRadioButton* makeRadioButton(const char* objectName, const QString& title, QWidget* parent)
{
    auto* button = new QRadioButton(title, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

}

SettingsPanel::SettingsPanel(SettingsViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    setObjectName(QStringLiteral("settings"));
    setAccessibleName(QStringLiteral("settings"));
    // Ownership passes to the panel, which deletes the view-model along with itself.
    viewModel_->setParent(this);

    auto* title = new QLabel(tr("Settings"), this);
    QFont titleFont = title->font();
    // The title scales with the default font: 10 points become 15.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* fileNames = new QGroupBox(tr("Names of saved files"), this);
    fileNames->setObjectName(QStringLiteral("fileNamesGroup"));
    keepOriginalRadioButton_
        = makeRadioButton("keepOriginalRadioButton", tr("Keep the name of the front image"), fileNames);
    useDateRadioButton_ = makeRadioButton("useDateRadioButton", tr("Name the file after the photo's date"), fileNames);
    auto* fileNamesLayout = new QVBoxLayout(fileNames);
    fileNamesLayout->addWidget(keepOriginalRadioButton_);
    fileNamesLayout->addWidget(useDateRadioButton_);

    auto* saveLocation = new QGroupBox(tr("Save flip photos to"), this);
    saveLocation->setObjectName(QStringLiteral("saveLocationGroup"));
    saveToDocumentsButton_
        = makeRadioButton("saveToDocumentsButton", tr("The Pelmora folder in Documents"), saveLocation);
    saveToDesktopButton_ = makeRadioButton("saveToDesktopButton", tr("The Desktop"), saveLocation);
    auto* saveLocationLayout = new QVBoxLayout(saveLocation);
    saveLocationLayout->addWidget(saveToDocumentsButton_);
    saveLocationLayout->addWidget(saveToDesktopButton_);

    // Each pair is one radio group.
    auto* fileNamesGroup = new QButtonGroup(this);
    fileNamesGroup->addButton(keepOriginalRadioButton_);
    fileNamesGroup->addButton(useDateRadioButton_);
    auto* saveLocationGroup = new QButtonGroup(this);
    saveLocationGroup->addButton(saveToDocumentsButton_);
    saveLocationGroup->addButton(saveToDesktopButton_);

    cancelButton_ = new QPushButton(tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setToolTip(tr("Leaves the settings as they are and opens the support page"));
    saveButton_ = new QPushButton(tr("Save"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    // Save goes through the panel because the choices have to be read from the buttons first,
    // while Cancel needs nothing from them and goes straight to the view-model.
    connect(saveButton_, &QPushButton::clicked, this, &SettingsPanel::saveSettings);
    connect(cancelButton_, &QPushButton::clicked, viewModel_, &SettingsViewModel::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(fileNames);
    layout->addWidget(saveLocation);
    layout->addLayout(buttons);
    layout->addStretch(1);

    showSettings();
}

// Sets both buttons of each pair. Qt ignores unchecking the checked button of an exclusive group,
// so it is checking the partner that moves the choice. With the date format off, the first call
// may do nothing and the second selects keeping the name.
void SettingsPanel::showSettings()
{
    const bool useDate = viewModel_->usesDateFormat();
    useDateRadioButton_->setChecked(useDate);
    keepOriginalRadioButton_->setChecked(!useDate);
    const bool documents = viewModel_->saveLocation() == SaveLocation::documents;
    saveToDocumentsButton_->setChecked(documents);
    // Any location other than documents shows as the Desktop.
    saveToDesktopButton_->setChecked(!documents);
}

void SettingsPanel::saveSettings()
{
    // One button of each pair is enough to read, since the groups are exclusive and one button in
    // each was checked at construction.
    viewModel_->save(useDateRadioButton_->isChecked(),
        saveToDocumentsButton_->isChecked() ? SaveLocation::documents : SaveLocation::desktop);
}
