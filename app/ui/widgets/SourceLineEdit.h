#pragma once

#include "ui/widgets/SourceLook.h"

#include <QLineEdit>

#include <functional>

// A text field that shows by colour and weight where its value came from, and whose owner can
// refuse the end of an edit: a refused text stays, and so does the focus.
class SourceLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // Answers whether the text is taken.
    using EditEndHandler = std::function<bool(const QString& text)>;

    explicit SourceLineEdit(QWidget* parent = nullptr);

    void setSource(std::optional<DataSource> source);
    SourceLook look() const { return look_; }

    void setEditEndHandler(EditEndHandler handler) { editEndHandler_ = std::move(handler); }
    // Ends the edit in progress now; answers whether the text was taken.
    bool endEditing();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    SourceLook look_ = SourceLook::saved;
    EditEndHandler editEndHandler_;
};
