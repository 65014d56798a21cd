/*
 * Parses vCard text with KContacts into the caller's vector, which is emptied first so that no
 * cards of an earlier call remain; text without contacts leaves it empty.
 */
#include "base/addressbooks/AddressBookEntryPoints.h"

#include <KContacts/Addressee>
#include <KContacts/VCardConverter>

void pelmoraCardsInVCardText(const QByteArray& vcards, std::vector<ContactCard>& cards)
{
    cards.clear();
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
}
