#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "ui/SplitPane.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

// Makes plain panels named after their `Panel` and remembers each; the inspector gets a text
// field, so that typing into it can be checked across scene changes.
class RecordingPanels {
public:
    PanelMaker maker()
    {
        return [this](Panel panel, QWidget* parent) {
            auto* widget = new QWidget(parent);
            const std::string_view name = caseName(panel);
            widget->setObjectName(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
            if (panel == Panel::imageInspector) {
                auto* field = new QLineEdit(widget);
                field->setObjectName(QStringLiteral("inspectorField"));
                (new QVBoxLayout(widget))->addWidget(field);
            }
            made.push_back({ panel, widget });
            return widget;
        };
    }

    int count(Panel panel) const
    {
        int found = 0;
        for (const auto& entry : made) {
            found += entry.first == panel ? 1 : 0;
        }
        return found;
    }

    std::vector<std::pair<Panel, QPointer<QWidget>>> made;
};
