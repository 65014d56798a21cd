#pragma once

#include "base/Contacts.h"

#include <QByteArray>

#include <vector>

// The cards of a vCard text (versions 2.1, 3.0 and 4.0, one or several cards), in text order.
std::vector<ContactCard> cardsInVCardText(const QByteArray& vcards);
