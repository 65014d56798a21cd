/*
 * Builds one checkable button for each scene and keeps the checked one equal to the view-model's
 * active button. A click goes to the view-model; its activeButtonChanged signal, and the end of
 * each click, lead to showActiveButton(), which sets all buttons from the view-model. The buttons
 * thus hold no state of their own that counts.
 */
#include "ui/panels/ToolbarPanel.h"

#include "ui/widgets/FocusFrame.h"
#include "view/ToolbarViewModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// A flat scene button that shows the keyboard focus by a frame in the highlight colour: the
// style draws none on a flat button, and the first of them has the focus when the window opens.
class SceneButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button paints first, so that the frame lies on top of it.
        QToolButton::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        drawFocusFrame(painter, rect(), palette().color(QPalette::Highlight));
    }
};

}

ToolbarPanel::ToolbarPanel(ToolbarViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    setObjectName(QStringLiteral("ToolbarPanel"));
    setAccessibleName(tr("Scenes"));
    // As a child of the panel, the view-model is deleted along with it.
    viewModel_->setParent(this);

    struct Entry {
        ToolbarButton button;
        const char* objectName;
        QString title;
        QString toolTip;
    };
    const Entry entries[] = {
        { ToolbarButton::relationships, "relationshipsButton", tr("Relationships"),
            tr("Edit the list of relationships") },
        { ToolbarButton::people, "peopleButton", tr("People"), tr("Edit the list of people") },
        { ToolbarButton::gedcom, "treeButton", tr("Family Tree"), tr("Edit the names imported from GEDCOM files") },
        { ToolbarButton::places, "placesButton", tr("Places"), tr("Edit the list of places and search for places") },
        { ToolbarButton::settings, "settingsButton", tr("Settings"), tr("Choose how and where photos are saved") },
    };

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    // The stretch takes the spare width and pushes the buttons to the right.
    layout->addStretch(1);
    for (const Entry& entry : entries) {
        auto* button = new SceneButton(this);
        button->setObjectName(QString::fromLatin1(entry.objectName));
        button->setText(entry.title);
        button->setAccessibleName(entry.title);
        button->setToolTip(entry.toolTip);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Copied for the handler, which outlives both the loop and the entries array.
        const ToolbarButton which = entry.button;
        connect(button, &QToolButton::clicked, this, [this, which] {
            viewModel_->click(which);
            // A click that changed no scene must not leave its button toggled.
            showActiveButton();
        });
        layout->addWidget(button);
        buttons_.emplace_back(which, button);
    }
    connect(viewModel_, &ToolbarViewModel::activeButtonChanged, this, &ToolbarPanel::showActiveButton);
    // The signal tells only of later changes, so the state at the start is read here.
    showActiveButton();
}

// Gives null for a value that has no entry in the constructor's table.
QToolButton* ToolbarPanel::button(ToolbarButton button) const
{
    for (const auto& [which, widget] : buttons_) {
        if (which == button) {
            return widget;
        }
    }
    return nullptr;
}

void ToolbarPanel::showActiveButton()
{
    const std::optional<ToolbarButton> active = viewModel_->activeButton();
    for (const auto& [which, widget] : buttons_) {
        // With no active button the optional is empty and equals none of the values, so all are
        // unchecked. setChecked() does not emit clicked, so this never runs back into the
        // view-model's click().
        widget->setChecked(active == which);
    }
}
