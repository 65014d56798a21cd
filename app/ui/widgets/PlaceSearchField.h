#pragma once

#include "view/WidgetValues.h"

#include <QLineEdit>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;

// A search field for places. The end of an edit (Return or leaving the field) sends the text,
// unless it equals the text sent last. Several found places become a results menu, opened from
// the field's results button or with the Down key.
class PlaceSearchField : public QLineEdit {
    Q_OBJECT
public:
    using ResultTitle = std::function<QString(const LocatedPlace& place)>;

    explicit PlaceSearchField(QWidget* parent = nullptr);
    ~PlaceSearchField() override;

    // The text last let through; none at first and after forgetSentText.
    const std::optional<QString>& sentText() const { return sentText_; }
    // The next end of an edit is sent even with the same text.
    void forgetSentText() { sentText_.reset(); }
    // Empties the field and forgets the text sent last.
    void clearSearch();

    void setResultTitle(ResultTitle title) { resultTitle_ = std::move(title); }
    // With 2 places or more, a menu of them in order; with fewer, no menu.
    void showResults(const std::vector<LocatedPlaceRef>& places);
    // The results menu; none while there are fewer than 2 results.
    QMenu* resultsMenu() const { return resultsMenu_; }
    // Opens the results menu below the field, when there is one.
    void popUpResults();

    // Wide enough for the whole hint.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void searchEntered(const QString& text);
    // A place was chosen from the results menu.
    void resultChosen(const LocatedPlaceRef& place);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void endEditing();

    std::optional<QString> sentText_;
    ResultTitle resultTitle_;
    QMenu* resultsMenu_ = nullptr;
    QAction* resultsAction_;
};
