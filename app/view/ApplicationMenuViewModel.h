#pragma once

#include "shell/MenuCommand.h"
#include "view/ViewContext.h"

#include <QObject>

// The commands of the application menu: each sends its intent (the splash its interface command)
// and then the menu item's usage event.
class ApplicationMenuViewModel : public QObject {
    Q_OBJECT
public:
    explicit ApplicationMenuViewModel(const ViewContext& context, QObject* parent = nullptr);

    void perform(MenuCommand command);

private:
    ViewContext context_;
};
