#pragma once

#include <QString>
#include <QStringList>

struct DataAction;
struct InterfaceAction;
struct UserAction;

// Action events for the analytics client. Each event is built from the case names of the action
// only, never from the values it carries, so no name, address, description or path goes into one.
class Event {
public:
    Event() = delete;

    // The text split at "(", each piece reduced to what follows its last "." with every ")"
    // removed; empty pieces and pieces of dots alone give nothing. Prints the list.
    static QStringList actionComponents(const QString& text);

    // Category, action and label from the components; value 0.
    static void trackAction(const UserAction& action);
    // Category "<Data>", then action and label from the components; value 0.
    static void trackAction(const DataAction& action);
    // Category "<Interface>", then action and label from the components; the value is the third
    // component read as a number, or 0.
    static void trackAction(const InterfaceAction& action);

    // The component read as a C-locale float when the whole text is one, else 0. White space and
    // characters outside ASCII make it no number.
    static double numericValue(const QString& component);
};
