/*
 * Keeps the finished tokens as a string list and paints them as chips itself; only the token still
 * being typed lives in a child line edit. Typed text arrives in typed(), and Return, Backspace and
 * focus loss in eventFilter(). A comma, Return, leaving the field or a picked completion passes
 * names to appendTokens(), which expands and stores them. A change of tokens_ must be followed by
 * relayout(), because painting uses the rectangles stored there. The size hints use the same
 * layoutFor(), so the reported height fits the painted lines.
 */
#include "ui/widgets/PeopleTokenField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionFrame>

namespace {

constexpr int margin = 4;
constexpr int chipPadding = 6;
constexpr int chipSpacing = 4;
constexpr int minimumInputWidth = 80;
const QChar tokenEnd = QLatin1Char(',');

// The text input after the chips: it takes typed keys only. Nothing pasted (by the paste keys,
// also while the completion list has the keyboard, or by the middle button) or dropped arrives.
class TokenInput : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Accepted rather than ignored, so the key does not travel on to the parent widget.
        if (event->matches(QKeySequence::Paste)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // QLineEdit inserts the X11 selection on the release of the middle button, so stopping the
        // press alone would not be enough.
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->ignore(); }
    void dropEvent(QDropEvent* event) override { event->ignore(); }
};

}

PeopleTokenField::PeopleTokenField(QWidget* parent)
    : QWidget(parent)
    , input_(new TokenInput(this))
    , completer_(new QCompleter(this))
    , completions_(new QStringListModel(this))
{
    setFocusProxy(input_);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    input_->setObjectName(QStringLiteral("peopleTokenInput"));
    input_->setFrame(false);
    input_->setContextMenuPolicy(Qt::NoContextMenu);
    input_->setAcceptDrops(false);
    // The filter sees keys and focus changes before the input does, which lets it take Return and
    // Backspace away from it.
    input_->installEventFilter(this);

    completer_->setModel(completions_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    // The completer then assumes no sort order, so the owner may return names in an order of its
    // own.
    completer_->setModelSorting(QCompleter::UnsortedModel);
    // Attached with setWidget() and not QLineEdit::setCompleter(), so the line edit does not drive
    // the completer itself: showCompletions() decides when the list opens.
    completer_->setWidget(input_);
    completer_->popup()->setObjectName(QStringLiteral("peopleCompletionPopup"));

    // textEdited comes from the user's edits only, so the setText() and clear() calls in this
    // class do not re-enter typed().
    connect(input_, &QLineEdit::textEdited, this, &PeopleTokenField::typed);
    // The completion replaces the typed part before the token ends: typing "an" and choosing
    // "Anna" hands "Anna" to endToken().
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& completion) {
        input_->setText(completion);
        endToken();
    });
    setSource(DataSource::file);
}

void PeopleTokenField::setTokens(const QStringList& tokens, std::optional<DataSource> source)
{
    // This lays out the old tokens in the new font, hence the second relayout() below once the new
    // ones are stored.
    setSource(source);
    tokens_ = tokens;
    modified_ = false;
    input_->clear();
    relayout();
}

void PeopleTokenField::setSource(std::optional<DataSource> source)
{
    // look_ keeps the invalid state even though it is painted as modified, so look() still reports
    // the refusal.
    look_ = sourceLook(source);
    // The token field has no invalid colour: a refused value shows as modified.
    const SourceLook shown = look_ == SourceLook::invalid ? SourceLook::modified : look_;
    QPalette colours = QApplication::palette(this);
    colours.setColor(QPalette::Text, sourceLookColor(shown, QApplication::palette(this)));
    input_->setPalette(colours);
    // Bold text is wider. The field's own font changes along with the input's because layoutFor()
    // measures chips with it, and the chips are then laid out anew.
    input_->setFont(sourceLookFont(look_, QApplication::font(this)));
    setFont(sourceLookFont(look_, QApplication::font(this)));
    relayout();
}

void PeopleTokenField::markModified()
{
    // The flag and the look are separate: setModified(false) leaves the look alone. Testing the
    // look first avoids restyling on each keystroke.
    modified_ = true;
    if (look_ != SourceLook::modified) {
        setSource(DataSource::user);
    }
}

void PeopleTokenField::typed(const QString& text)
{
    markModified();
    if (text.contains(tokenEnd)) {
        // "Ann, Bob, Ca" splits into "Ann", " Bob" and " Ca". The last piece is still being typed
        // and returns to the input; the others become tokens. After "Ann," the rest is empty,
        // which also hides the list.
        QStringList pieces = text.split(tokenEnd);
        const QString rest = pieces.takeLast();
        appendTokens(pieces);
        input_->setText(rest);
        showCompletions(rest);
        return;
    }
    showCompletions(text);
}

void PeopleTokenField::showCompletions(const QString& text)
{
    const QString typedName = text.trimmed();
    if (typedName.isEmpty() || !completionSource_) {
        completer_->popup()->hide();
        return;
    }
    const QStringList found = completionSource_(typedName);
    if (found.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    completions_->setStringList(found);
    // The completer filters the owner's names again by this prefix, ignoring case; in its default
    // filter mode a name that does not start with the typed text stays hidden.
    completer_->setCompletionPrefix(typedName);
    completer_->complete(input_->rect());
}

void PeopleTokenField::endToken()
{
    // The text leaves the input before the expander runs, so a focus loss in the meantime finds
    // nothing pending and cannot add the token twice.
    const QString pending = input_->text();
    input_->clear();
    completer_->popup()->hide();
    appendTokens({ pending });
}

void PeopleTokenField::appendTokens(const QStringList& typedTokens)
{
    QStringList names;
    for (const QString& token : typedTokens) {
        const QString name = token.trimmed();
        if (!name.isEmpty()) {
            names << name;
        }
    }
    // Blank pieces are dropped, so leaving the field with an empty input changes neither the
    // tokens nor the modified flag.
    if (names.isEmpty()) {
        return;
    }
    // The expander gets the names in one call and its answer replaces them. Duplicates are kept.
    tokens_ << (tokenExpander_ ? tokenExpander_(names) : names);
    markModified();
    relayout();
}

bool PeopleTokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != input_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // With "Ann" typed, the first Return makes a token and the second, on the now empty input,
        // ends the edit. Input of spaces alone counts as empty.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (input_->text().trimmed().isEmpty()) {
                input_->clear();
                Q_EMIT editingFinished();
            } else {
                endToken();
            }
            return true;
        }
        // The text is not trimmed here: typed spaces are deleted one by one before a token goes.
        if (key->key() == Qt::Key_Backspace && input_->text().isEmpty() && !tokens_.isEmpty()) {
            tokens_.removeLast();
            markModified();
            relayout();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // While a popup or another window has the focus, the typed text stays pending and the edit
        // goes on.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            endToken();
            Q_EMIT editingFinished();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

PeopleTokenField::Layout PeopleTokenField::layoutFor(int width) const
{
    Layout layout;
    const QFontMetrics metrics(font());
    const int lineHeight = std::max(metrics.height() + 2 * margin, input_->sizeHint().height());
    // Below a width of 88 the right edge stays at 84, so a line always offers at least 80 px.
    const int right = std::max(width - margin, margin + minimumInputWidth);
    int x = margin;
    int y = margin;
    // At width 200 the right edge is 196. A name 60 px wide makes a chip of 74: the first spans 4
    // to 78, the second 82 to 156, and a third would end at 234, so it wraps.
    for (const QString& token : tokens_) {
        // A little room beyond the advance, so that rounding at fractional scales elides nothing.
        const int chipWidth = std::min(metrics.horizontalAdvance(token) + 2 * chipPadding + 2, right - margin);
        // The first chip of a line never wraps, since a new line would offer no more room.
        if (x > margin && x + chipWidth > right) {
            x = margin;
            y += lineHeight + chipSpacing;
        }
        layout.chips.emplace_back(x, y, chipWidth, lineHeight);
        x += chipWidth + chipSpacing;
    }
    // The input needs 80 px. After the two chips above it would start at 160 and end at 240, so it
    // gets a line of its own.
    if (x > margin && x + minimumInputWidth > right) {
        x = margin;
        y += lineHeight + chipSpacing;
    }
    layout.input = QRect(x, y, right - x, lineHeight);
    layout.height = y + lineHeight + margin;
    return layout;
}

void PeopleTokenField::relayout()
{
    const Layout layout = layoutFor(width());
    chipRects_ = layout.chips;
    input_->setGeometry(layout.input);
    // Chips are painted and not widgets, so this text is what makes the tokens readable to
    // assistive technology.
    setAccessibleDescription(tokens_.join(QStringLiteral(", ")));
    // The number of lines may have changed, so the parent layout has to ask for the height again.
    updateGeometry();
    update();
}

QSize PeopleTokenField::sizeHint() const
{
    const int width = std::max(this->width(), 200);
    return { width, heightForWidth(width) };
}

QSize PeopleTokenField::minimumSizeHint() const
{
    return { margin * 2 + minimumInputWidth, heightForWidth(std::max(width(), margin * 2 + minimumInputWidth)) };
}

int PeopleTokenField::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

void PeopleTokenField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.state |= QStyle::State_Sunken;
    if (input_->hasFocus()) {
        frame.state |= QStyle::State_HasFocus;
    }
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    const QPalette colours = QApplication::palette(this);
    const SourceLook shown = look_ == SourceLook::invalid ? SourceLook::modified : look_;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // Stops at the shorter list, because chipRects_ is only as recent as the last relayout().
    for (size_t index = 0; index < chipRects_.size() && index < static_cast<size_t>(tokens_.size()); ++index) {
        // The half pixel puts the 1 px outline on pixel centres, which keeps it sharp.
        const QRectF chip = QRectF(chipRects_[index]).adjusted(0.5, 2.5, -0.5, -2.5);
        painter.setPen(
            shown == SourceLook::modified ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid));
        painter.setBrush(colours.color(QPalette::AlternateBase));
        painter.drawRoundedRect(chip, 3, 3);
        painter.setPen(sourceLookColor(shown, colours));
        // A chip is 14 px wider than its text and the padding takes 12, so only a chip cut to the
        // line width is elided.
        const QString text = metrics.elidedText(
            tokens_[static_cast<int>(index)], Qt::ElideRight, chipRects_[index].width() - 2 * chipPadding);
        painter.drawText(chip.adjusted(chipPadding, 0, -chipPadding + 2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

void PeopleTokenField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PeopleTokenField::mousePressEvent(QMouseEvent* event)
{
    input_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PeopleTokenField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ApplicationFontChange) {
        // The colours and fonts were copied by setSource(), so they are rebuilt from the source
        // that matches the look. Reacting to the plain FontChange instead would loop, as
        // setSource() sets the font.
        setSource(look_ == SourceLook::saved    ? std::optional(DataSource::file)
                : look_ == SourceLook::modified ? std::optional(DataSource::user)
                                                : std::nullopt);
    }
}
