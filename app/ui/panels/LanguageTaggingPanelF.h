#pragma once

#include "view/TaggingViewModel.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class VXButton;
class VXTextView;

// The description tagging panel: the user describes the print in words, has the text recognised
// into a date, a place and people, may swap any of them for a recent value or clear it, and
// applies the result to the metadata being edited.
class LanguageTaggingPanelF : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model.
    explicit LanguageTaggingPanelF(TaggingViewModel* viewModel, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    using Part = TaggingViewModel::Part;

    void setupAppearance();
    void reloadDescriptionViews();
    void reloadRecentValues();
    void updateButtonsState();
    QComboBox* popup(Part part) const;

    TaggingViewModel* viewModel_;
    VXTextView* taggingTextView_ = nullptr;
    VXButton* recognizeButton_ = nullptr;
    VXButton* applyButton_ = nullptr;
    QLineEdit* dateField_ = nullptr;
    QLineEdit* locationField_ = nullptr;
    QLineEdit* peopleField_ = nullptr;
    QComboBox* popupDates_ = nullptr;
    QComboBox* popupLocations_ = nullptr;
    QComboBox* popupPeople_ = nullptr;
    QImage blueChevron_;
    QImage grayChevron_;
};
