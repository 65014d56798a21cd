/*
 * Parses vCard text with KContacts and copies the name parts, nickname and organisation of each
 * contact into a ContactCard, in the parser's order; fields not named here, such as isGroup, keep
 * their defaults.
 */
#include "base/VCardCards.h"

#include <KContacts/Addressee>
#include <KContacts/VCardConverter>

std::vector<ContactCard> cardsInVCardText(const QByteArray& vcards)
{
    std::vector<ContactCard> cards;
    for (const KContacts::Addressee& contact : KContacts::VCardConverter().parseVCards(vcards)) {
        cards.push_back({
            .formattedName = contact.formattedName(),
            .prefixes = contact.prefix(),
            .givenName = contact.givenName(),
            .additionalNames = contact.additionalName(),
            .familyName = contact.familyName(),
            .suffixes = contact.suffix(),
            .nickname = contact.nickName(),
            .organisation = contact.organization(),
        });
    }
    return cards;
}
