/*
 * Lays out the splash content and passes its two ways of ending, the button and a close by the
 * window system, to the view-model. It also reports once, through the startup trace and
 * `firstFrameShown`, that the first frame has been painted.
 */
#include "ui/Splash.h"

#include "view/SplashViewModel.h"
#include "view/WidgetServices.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

Splash::Splash(SplashViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , mainButton_(new QPushButton(tr("Start Tagging"), this))
{
    setObjectName(QStringLiteral("Splash"));
    // From here on the view-model is deleted together with this widget.
    viewModel_->setParent(this);
    // A plain `QWidget` subclass needs this attribute to paint the background of its style sheet.
    // The `#Splash` selector goes by the object name set above, so the two must stay the same.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#Splash { background-color: black; } QLabel { color: white; }"));

    auto* name = new QLabel(viewModel_->programName(), this);
    QFont nameFont = name->font();
    nameFont.setPointSize(48);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* purpose = new QLabel(tr("Dates, places, people and stories for your scanned prints"), this);
    QFont purposeFont = purpose->font();
    purposeFont.setPointSize(16);
    purpose->setFont(purposeFont);
    auto* version = new QLabel(tr("Version %1").arg(viewModel_->programVersion()), this);

    mainButton_->setObjectName(QStringLiteral("backMain"));
    mainButton_->setDefault(true);
    connect(mainButton_, &QPushButton::clicked, this, &Splash::backMain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    // The stretches of 2 here and 3 below the labels set the text above the middle: of 500 spare
    // pixels, 200 go above it and 300 between it and the button.
    layout->addStretch(2);
    for (QLabel* label : { name, purpose, version }) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch(3);
    layout->addWidget(mainButton_, 0, Qt::AlignCenter);
}

void Splash::backMain()
{
    viewModel_->backMain();
}

void Splash::windowClosed()
{
    viewModel_->splashClosed();
}

void Splash::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!painted_) {
        // Set before the call is queued, so later repaints do not report again.
        painted_ = true;
        // The frame reaches the window once this paint has returned; the mark follows it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                StartupTrace::mark("splash shown");
                Q_EMIT firstFrameShown();
            },
            Qt::QueuedConnection);
    }
}
