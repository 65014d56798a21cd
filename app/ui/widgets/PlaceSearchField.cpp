/*
 * Sends a search text when an edit ends and offers the places found in a menu. Each end of an edit
 * passes through endEditing(), which compares the text with sentText_ before it emits
 * searchEntered(). showResults() then rebuilds the menu, which the trailing action and the Down
 * key open through popUpResults().
 */
#include "ui/widgets/PlaceSearchField.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

PlaceSearchField::PlaceSearchField(QWidget* parent)
    : QLineEdit(parent)
    , resultsAction_(new QAction(this))
{
    setClearButtonEnabled(true);
    setPlaceholderText(tr("Search for a place"));
    resultsAction_->setObjectName(QStringLiteral("searchResultsButton"));
    resultsAction_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    resultsAction_->setText(tr("Search results"));
    resultsAction_->setToolTip(tr("Search results"));
    addAction(resultsAction_, QLineEdit::TrailingPosition);
    resultsAction_->setVisible(false);
    connect(resultsAction_, &QAction::triggered, this, &PlaceSearchField::popUpResults);
    connect(this, &QLineEdit::editingFinished, this, &PlaceSearchField::endEditing);
}

PlaceSearchField::~PlaceSearchField() = default;

void PlaceSearchField::endEditing()
{
    const QString current = text();
    // Return and then leaving the field can end the edit twice with one text; the second end stops
    // here. An empty text is sent too, if it was not the last one.
    if (sentText_ && *sentText_ == current) {
        return;
    }
    // Stored before the signal, so a slot that calls clearSearch() or forgetSentText() has the
    // last word.
    sentText_ = current;
    Q_EMIT searchEntered(current);
}

void PlaceSearchField::clearSearch()
{
    clear();
    forgetSentText();
}

void PlaceSearchField::showResults(const std::vector<LocatedPlaceRef>& places)
{
    // Deleting the menu takes its items along. The pointer must be reset, since the Down key and
    // popUpResults() test it.
    delete resultsMenu_;
    resultsMenu_ = nullptr;
    resultsAction_->setVisible(places.size() >= 2);
    if (places.size() < 2) {
        return;
    }
    resultsMenu_ = new QMenu(this);
    resultsMenu_->setObjectName(QStringLiteral("searchResultsMenu"));
    // Results of one search share their title; the address tells them apart.
    resultsMenu_->setToolTipsVisible(true);
    for (const LocatedPlaceRef& place : places) {
        QAction* item = resultsMenu_->addAction(resultTitle_ ? resultTitle_(*place) : QStringLiteral("undefined"));
        item->setToolTip(place->location()->address().value_or(item->text()));
        // The lambda keeps its own copy of the reference, as the vector need not outlive this
        // call.
        connect(item, &QAction::triggered, this, [this, place] { Q_EMIT resultChosen(place); });
    }
}

void PlaceSearchField::popUpResults()
{
    if (resultsMenu_) {
        resultsMenu_->popup(mapToGlobal(rect().bottomLeft()));
    }
}

QSize PlaceSearchField::minimumSizeHint() const
{
    // QLineEdit keeps 2 px of its own on each side of the text, inside the style's frame.
    const QMargins margins = textMargins();
    const int textWidth = fontMetrics().horizontalAdvance(placeholderText()) + margins.left() + margins.right() + 4;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize hint = QLineEdit::minimumSizeHint();
    // The style adds its frame to the text width; the base class's hint wins if it is wider.
    const int width
        = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(textWidth, hint.height()), this).width();
    return QSize(std::max(width, hint.width()), hint.height());
}

void PlaceSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && resultsMenu_) {
        popUpResults();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
