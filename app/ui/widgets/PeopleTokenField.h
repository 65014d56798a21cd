#pragma once

#include "ui/widgets/SourceLook.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCompleter;
class QLineEdit;
class QStringListModel;

// A field of people tokens drawn as chips, with a text input after the last one. "," and Return
// end a token, which the owner's expander may turn into several (a group); completions come from
// the owner while typing; Backspace in an empty input removes the last token; pasting adds
// nothing. Leaving the field (or Return with nothing typed) ends the edit.
class PeopleTokenField : public QWidget {
    Q_OBJECT
public:
    using CompletionSource = std::function<QStringList(const QString& typed)>;
    using TokenExpander = std::function<QStringList(const QStringList& tokens)>;

    explicit PeopleTokenField(QWidget* parent = nullptr);

    // The look of the source, then the tokens.
    void setTokens(const QStringList& tokens, std::optional<DataSource> source);
    const QStringList& tokens() const { return tokens_; }
    void setSource(std::optional<DataSource> source);
    SourceLook look() const { return look_; }

    // Whether the user changed the tokens or typed since they were last set.
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    void setCompletionSource(CompletionSource source) { completionSource_ = std::move(source); }
    void setTokenExpander(TokenExpander expander) { tokenExpander_ = std::move(expander); }

    QLineEdit* input() const { return input_; }
    QCompleter* completer() const { return completer_; }
    // Ends the token being typed; the edit itself goes on.
    void endToken();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The edit ended (the field was left, or Return with nothing typed).
    void editingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        std::vector<QRect> chips;
        QRect input;
        int height = 0;
    };

    Layout layoutFor(int width) const;
    void relayout();
    void typed(const QString& text);
    void showCompletions(const QString& text);
    void appendTokens(const QStringList& typedTokens);
    void markModified();

    QStringList tokens_;
    SourceLook look_ = SourceLook::saved;
    bool modified_ = false;
    QLineEdit* input_;
    QCompleter* completer_;
    QStringListModel* completions_;
    CompletionSource completionSource_;
    TokenExpander tokenExpander_;
    std::vector<QRect> chipRects_;
};
