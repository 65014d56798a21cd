#include "eventtext/DescriptionParser.h"

#include "eventtext/TextTokens.h"

#include <QFile>

#include <algorithm>

namespace eventtext {

namespace {

    const QSet<QString>& notNameWords()
    {
        static const QSet<QString> words = { "the", "a", "an", "and", "or", "but", "of", "in", "at", "on", "to", "with",
            "for", "from", "by", "near", "outside", "inside", "our", "my", "his", "her", "their", "your", "its", "me",
            "i", "us", "we", "you", "he", "she", "they", "him", "them", "it", "this", "that", "these", "those", "here",
            "there", "family", "kids", "children", "boys", "girls", "baby", "babies", "everyone", "everybody",
            "friends", "unknown", "unidentified", "photo", "photograph", "picture", "snapshot", "view", "wedding",
            "portrait", "birthday", "party", "home", "house", "church", "school", "farm", "lake", "beach", "trip",
            "vacation", "holiday", "visit", "room", "route", "front", "back", "original", "copy", "print", "taken",
            "photographer", "studio", "reunion", "picnic", "dinner", "graduation", "communion", "confirmation",
            "baptism", "christening", "funeral", "anniversary", "day", "morning", "afternoon", "evening", "night",
            "age", "aged", "was", "is", "are", "were", "left", "right", "center", "centre", "top", "bottom", "row",
            "standing", "sitting", "seated", "l", "r", "mr", "mrs", "ms", "miss", "dr", "st", "saint", "mt", "ft", "no",
            "yes", "not", "all", "both", "two", "three", "first", "last", "new", "old", "little", "big", "gift",
            "scene", "street", "town", "city", "hall", "state", "fair", "county", "north", "south", "east", "west",
            "up", "down", "off", "after", "before", "during", "about", "around", "then", "when", "who", "what", "where",
            "bride", "groom", "husband", "wife", "son", "daughter", "friend", "friends", "neighbor", "neighbors",
            "teacher", "class", "team", "band", "choir", "students", "staff", "dog", "cat", "horse", "car", "truck",
            "boat", "ship", "army", "navy", "church", "mass", "christmas", "santa", "claus", "men", "women", "people",
            "folks", "gang", "crew" };
        return words;
    }

    QSet<QString> wordsOf(const QString& resource)
    {
        QSet<QString> loaded;
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty() && !line.startsWith('#')) {
                    loaded.insert(QString::fromUtf8(line));
                }
            }
        }
        return loaded;
    }

    // Words an English dictionary writes only with a capital: given names, surnames, places, brands.
    // In a text without capitals they tell a name from an ordinary word.
    const QSet<QString>& properNames()
    {
        static const QSet<QString> words = wordsOf(QStringLiteral(":/eventtext/propernames.txt"));
        return words;
    }

    // First names ("tony", "bobby", "peggy"), some of them ordinary words too ("bill").
    const QSet<QString>& givenNames()
    {
        static const QSet<QString> words = wordsOf(QStringLiteral(":/eventtext/givennames.txt"));
        return words;
    }

    // The words the dictionary writes in lower case ("sun", "mass", "godparents"): a capital alone
    // does not make one of them a name.
    const QSet<QString>& ordinaryWords()
    {
        static const QSet<QString> words = wordsOf(QStringLiteral(":/eventtext/ordinarywords.txt"));
        return words;
    }

    // An ordinary word, also one joined of ordinary words ("great-grandkids").
    bool ordinaryWord(const QString& folded)
    {
        if (ordinaryWords().contains(folded)) {
            return true;
        }
        if (!folded.contains(u'-')) {
            return false;
        }
        const QStringList parts = folded.split(u'-', Qt::SkipEmptyParts);
        return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
            return ordinaryWords().contains(part);
        });
    }

    // An ordinary word misspelt by one letter left out, added, changed or two swapped ("evryone",
    // "aniversary"); words shorter than six letters are too near too many others to tell.
    bool misspeltOrdinaryWord(const QString& folded)
    {
        if (folded.size() < 6) {
            return false;
        }
        const auto known = [](const QString& candidate) { return ordinaryWords().contains(candidate); };
        QString candidate;
        for (int i = 0; i < folded.size(); ++i) {
            if (known(QString(folded).remove(i, 1))) {
                return true;
            }
            if (i + 1 < folded.size()) {
                candidate = folded;
                candidate[i] = folded[i + 1];
                candidate[i + 1] = folded[i];
                if (known(candidate)) {
                    return true;
                }
            }
            for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
                candidate = folded;
                candidate[i] = QChar(letter);
                if (known(candidate) || known(QString(folded).insert(i, QChar(letter)))) {
                    return true;
                }
            }
        }
        return false;
    }

    // A word that is a name by itself: a given name, a word the dictionary writes only with a
    // capital, or one it does not know.
    bool nameWord(const QString& folded)
    {
        return givenNames().contains(folded) || properNames().contains(folded) || !ordinaryWord(folded);
    }

    // Words for a person that a name follows ("his buddy Stan", "her friend Marisol", "Godparents
    // Chelo and Beto"); the name is the person. "best man" and "maid/matron of honor" end in "man"
    // and "honor".
    const QSet<QString>& companionNouns()
    {
        static const QSet<QString> words = { "friend", "buddy", "pal", "chum", "crony", "sidekick", "mate", "beau",
            "gal", "girl", "boy", "fella", "fellow", "steady", "suitor", "admirer", "escort", "valentine", "girlfriend",
            "boyfriend", "sweetheart", "fiance", "fiancee", "bride", "groom", "husband", "hubby", "wife", "widow",
            "widower", "neighbor", "neighbour", "roommate", "classmate", "schoolmate", "playmate", "shipmate",
            "bunkmate", "teammate", "partner", "colleague", "coworker", "date", "compadre", "comadre", "padrino",
            "madrina", "sponsor", "godchild", "godson", "goddaughter", "twin", "triplet", "nephew", "niece", "son",
            "daughter", "grandson", "granddaughter", "grandchild", "grandkid", "stepson", "stepdaughter", "cousin",
            "brother", "sister", "baby", "bridesmaid", "groomsman", "groomsmen", "usher", "bearer", "chaperone",
            "chaperon", "nanny", "nursemaid", "housekeeper", "maid", "cook", "chauffeur", "boarder", "tenant",
            "landlady", "landlord", "host", "hostess", "guest", "teacher", "tutor", "professor", "principal", "coach",
            "student", "pupil", "apprentice", "boss", "foreman", "sergeant", "sarge", "corporal", "lieutenant",
            "captain", "skipper", "pilot", "pastor", "priest", "minister", "rabbi", "deacon", "nun", "doctor", "nurse",
            "midwife" };
        return words;
    }

    // A word for a person, also in the plural ("pals", "bridesmaids") or as a compound of one
    // ("crewmate", "godparents", "grandmother").
    bool companionNoun(const QString& word)
    {
        const QString singular = word.endsWith(u's') ? word.chopped(1) : word;
        if (companionNouns().contains(word) || companionNouns().contains(singular)) {
            return true;
        }
        static const QStringList endings = { "mate", "maid", "parent", "father", "mother" };
        for (const QString& ending : endings) {
            if (singular.size() > ending.size() + 2 && singular.endsWith(ending)) {
                return true;
            }
        }
        return false;
    }

    // Words before a ship's name: "the SS America", "USS Missouri".
    const QSet<QString>& vesselPrefixes()
    {
        static const QSet<QString> words = { "ss", "uss", "hms", "rms", "hmcs", "usns", "mv", "sms" };
        return words;
    }

    // Pets and farm animals, also in the plural: "Rex and Lady, our collies", "Duke the dog".
    bool animalNoun(const QString& word)
    {
        static const QSet<QString> animals = { "dog", "cat", "horse", "pony", "puppy", "puppie", "pup", "kitten",
            "kitty", "cow", "calf", "mule", "donkey", "goat", "lamb", "pig", "mare", "colt", "filly", "stallion",
            "parrot", "parakeet", "canary", "bird", "rabbit", "bunny", "hamster", "turtle", "goldfish", "duck", "goose",
            "hen", "rooster", "pet", "mutt", "pooch", "hound", "terrier", "collie", "poodle", "spaniel", "beagle",
            "retriever", "setter", "dachshund", "shepherd", "boxer", "pointer", "tomcat" };
        return animals.contains(word) || (word.endsWith(u's') && animals.contains(word.chopped(1)));
    }

    // Words that make a name after "named" or "called" no person's: "a dog named Rex".
    bool namedThing(const QString& word)
    {
        static const QSet<QString> words
            = { "ship", "boat", "liner", "yacht", "steamer", "ferry", "tug", "schooner", "car", "truck", "town",
                  "village", "city", "street", "place", "hotel", "farm", "ranch", "camp", "store", "shop" };
        return words.contains(word) || animalNoun(word);
    }

    // Adjectives that may stand before a name in a list: "and little Pawel".
    const QSet<QString>& nameAdjectives()
    {
        static const QSet<QString> words = { "little", "baby", "young", "big", "old", "cousin" };
        return words;
    }

    // Life events a possessive name is the person of wherever it stands: "at Rosita's confirmation".
    const QSet<QString>& lifeEvents()
    {
        static const QSet<QString> words = { "birthday", "christening", "baptism", "communion", "confirmation",
            "wedding", "graduation", "shower", "quinceanera", "retirement", "funeral", "wake", "engagement",
            "anniversary", "homecoming", "recital", "prom", "farewell" };
        return words;
    }

    // Nouns of a family's own after a surname that is also a city's name: "the Lincoln house",
    // "the Jackson wedding" are no places.
    const QSet<QString>& familyNouns()
    {
        static const QSet<QString> words = { "house", "home", "homestead", "place", "farm", "ranch", "cabin", "cottage",
            "apartment", "flat", "yard", "backyard", "porch", "kitchen", "family", "families", "kids", "children",
            "boys", "girls", "brothers", "sisters", "twins", "gang", "clan", "folks", "relatives", "cousins", "wedding",
            "reunion", "anniversary", "funeral", "christening", "baptism", "birthday", "party", "shower", "wake",
            "graduation", "store", "shop" };
        return words;
    }

    // Events of a person's life and what is a person's own: "Betty's sweet sixteen", "Maggie's
    // christening", "Helen's kitchen".
    const QSet<QString>& personalThings()
    {
        static const QSet<QString> words
            = { "birthday", "christening", "baptism", "communion", "confirmation", "wedding", "graduation", "shower",
                  "sweet", "quinceanera", "bar", "bat", "retirement", "funeral", "wake", "engagement", "anniversary",
                  "homecoming", "recital", "prom", "first", "new", "last", "send", "farewell", "welcome", "surprise",
                  // a person's own, as a shop's name is not ("Macy's parade")
                  "house", "home", "car", "truck", "kitchen", "garden", "yard", "backyard", "porch", "room", "bedroom",
                  "cabin", "cottage", "apartment", "dog", "cat", "baby", "kids", "children", "family", "old" };
        return words;
    }

    // What may follow a name: the words that start what the person does or where.
    const QSet<QString>& afterNameWords()
    {
        static const QSet<QString> words = { "at", "in", "on", "with", "near", "by", "from", "outside", "inside",
            "during", "before", "after", "holding", "beside", "behind", "under", "up", "out", "off", "to", "for",
            "visiting", "playing", "and", "&" };
        return words;
    }

    // Words after a name that make it part of a place, building, street or event.
    const QSet<QString>& placeNouns()
    {
        static const QSet<QString> words = { "street", "st", "avenue", "ave", "road", "rd", "boulevard", "blvd", "lane",
            "ln", "drive", "park", "parade", "hospital", "hosptal", "church", "cathedral", "chapel", "school",
            "college", "university", "academy", "hall", "hotel", "inn", "motel", "bridge", "river", "lake", "county",
            "memorial", "stadium", "field", "center", "centre", "square", "plaza", "store", "shop", "company", "co",
            "inc", "mine", "mill", "factory", "plant", "theater", "theatre", "museum", "library", "station", "airport",
            "harbor", "harbour", "beach", "island", "falls", "valley", "heights", "bay", "club", "restaurant", "cafe",
            "tavern", "farm", "ranch", "cemetery", "building", "tower", "garden", "gardens", "zoo", "market", "fair",
            "festival", "parish", "high", "institute", "point", "creek", "mountain", "hill", "hills", "springs", "city",
            "town", "village", "township", "ward", "day", "bowl", "cup", "common", "green", "bar", "diner", "pier",
            "fort", "base", "camp" };
        return words;
    }

    // Words before a name that make it part of a place: St. Joseph's, Lake Louise, Fort Worth.
    const QSet<QString>& placePrefixes()
    {
        static const QSet<QString> words = { "st", "saint", "san", "santa", "sao", "mount", "mt", "lake", "fort", "ft",
            "port", "cape", "glen", "isle", "camp", "via", "rue" };
        return words;
    }

    // Words that never start the name of a place.
    const QSet<QString>& notPlaceStarts()
    {
        static const QSet<QString> words
            = { "the", "a", "an", "and", "or", "our", "my", "his", "her", "their", "your", "its", "this", "that",
                  "these", "those", "i", "we", "me", "us", "you", "he", "she", "they", "home", "here", "there" };
        return words;
    }

    // Common nouns of public places that a city's name is put before: "the Tampa airport", "the
    // Chicago lakefront" are in Tampa and Chicago.
    const QSet<QString>& cityModifiedNouns()
    {
        static const QSet<QString> words = { "airport", "airfield", "pier", "piers", "zoo", "lakefront", "waterfront",
            "riverfront", "seafront", "seawall", "boardwalk", "fair", "fairgrounds", "station", "depot", "terminal",
            "harbour", "harbor", "port", "docks", "dock", "marina", "beach", "beaches", "shore", "skyline", "aquarium",
            "stockyards", "ballpark", "promenade", "esplanade", "wharf", "quay", "quayside", "embankment", "riverside",
            "lakeshore", "bay", "bridge", "ferry", "train", "bus", "railroad", "railway", "union", "ship", "navy",
            "army", "air", "garden", "gardens", "stadium", "arena", "coliseum", "auditorium", "fairground", "ballfield",
            "racetrack", "speedway" };
        return words;
    }

    // Ordinary words that are part of many places' names ("Atlantic City", "Salt Lake City"): in a
    // text without capitals they do not end a place's name.
    const QSet<QString>& placeNameWords()
    {
        static const QSet<QString> words = { "city", "lake", "falls", "beach", "park", "springs", "island", "bay",
            "county", "heights", "hills", "harbor", "harbour", "valley", "rapids", "grove" };
        return words;
    }

    const QSet<QString>& streetWords()
    {
        static const QSet<QString> words = { "street", "st", "avenue", "ave", "road", "rd", "boulevard", "blvd", "lane",
            "ln", "drive", "terrace", "court", "ct", "way" };
        return words;
    }

    const QSet<QString>& titles()
    {
        static const QSet<QString> words
            = { "mr", "mrs", "ms", "miss", "dr", "rev", "fr", "sr", "msgr", "prof", "sgt", "capt", "lt", "col", "gen",
                  "cpl", "pvt", "judge", "father", "sister", "brother", "captain", "sergeant", "lieutenant", "colonel",
                  "corporal", "admiral", "professor", "doctor", "pastor", "reverend", "deacon", "monsignor" };
        return words;
    }

    // Words before "in" that name a place of someone's life rather than of the photo.
    const QSet<QString>& elsewhere()
    {
        static const QSet<QString> words
            = { "born", "raised", "died", "buried", "emigrated", "immigrated", "moved", "lived", "grew" };
        return words;
    }

    const QSet<QString>& placePrepositions()
    {
        static const QSet<QString> words = { "in", "at", "near", "outside" };
        return words;
    }

    const QSet<QString>& nameConnectors()
    {
        static const QSet<QString> words = { "of", "de", "la", "del", "du", "di", "da", "do", "dos", "das", "upon",
            "on", "sur", "am", "an", "der", "den", "le", "les", "el", "y" };
        return words;
    }

}

class DescriptionRun {
public:
    DescriptionRun(const DescriptionParser& parser, const QString& text)
        : parser_(parser)
        , text_(text)
        , tokens_(tokenize(text))
        , casing_(casingOf(tokens_))
        , used_(tokens_.size(), false)
        , part_(tokens_.size(), 0)
        , sentence_(tokens_.size(), 0)
        , lowerCaseNames_(tokens_.size(), Unknown)
    {
    }

    ParsedDescription run()
    {
        ParsedDescription result;
        result.date = parser_.dates_.find(text_);
        if (result.date) {
            const FoundDate& date = *result.date;
            for (std::size_t i = 0; i < tokens_.size(); ++i) {
                const bool inDate = tokens_[i].start < date.end && tokens_[i].end > date.start;
                const bool inBetween = tokens_[i].start < date.betweenEnd && tokens_[i].end > date.betweenStart;
                if (inDate && !inBetween) {
                    used_[i] = true;
                }
            }
        }
        segment();
        listedPeople();
        unlistedPeople();
        coordinatedPeople();
        result.place = place();
        std::sort(mentions_.begin(), mentions_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QSet<QString> seen;
        for (const auto& mention : mentions_) {
            const QString key = foldKey(mention.second);
            if (!seen.contains(key)) {
                seen.insert(key);
                result.persons.append(mention.second);
            }
        }
        return result;
    }

private:
    using Span = std::pair<std::size_t, std::size_t>; // first token, one past the last

    bool isWordAt(std::size_t i) const { return i < tokens_.size() && tokens_[i].isWord(); }
    bool freeWordAt(std::size_t i) const { return isWordAt(i) && !used_[i]; }
    QString foldedAt(std::size_t i) const { return i < tokens_.size() ? tokens_[i].folded : QString(); }

    // Capitalised as a name is, where the text's casing can tell.
    bool nameCased(std::size_t i) const { return casing_ != Casing::Mixed || tokens_[i].capitalized; }

    QString textOf(std::size_t first, std::size_t last) const
    {
        return text_.mid(tokens_[first].start, tokens_[last - 1].end - tokens_[first].start);
    }

    // The word before i, stepping over one period ("St. Joseph").
    QString wordBefore(std::size_t i) const
    {
        if (i == 0) {
            return {};
        }
        std::size_t j = i - 1;
        if (tokens_[j].isMark(QChar('.')) && j > 0) {
            --j;
        }
        return tokens_[j].isWord() ? tokens_[j].folded : QString();
    }

    void segment()
    {
        int part = 0;
        int sentence = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            part_[i] = part;
            sentence_[i] = sentence;
            if (token.kind != Token::Kind::Mark) {
                continue;
            }
            const QChar mark = token.text[0];
            if (mark == QChar('.') || mark == QChar('!') || mark == QChar('?')) {
                if (mark != QChar('.') || endsSentence(i)) {
                    ++sentence;
                    ++part;
                }
            } else if (QStringLiteral(",;:()[]\"|").contains(mark) || mark == QChar(0x2013) || mark == QChar(0x2014)
                || (mark == QChar('-') && (i == 0 || tokens_[i - 1].end < token.start))) {
                ++part;
            }
        }
        lowerCaseSentence_.assign(std::size_t(sentence) + 1, false);
        std::vector<bool> opened(std::size_t(sentence) + 1, false);
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const auto at = std::size_t(sentence_[i]);
            if (tokens_[i].isWord() && !opened[at]) {
                opened[at] = true;
                lowerCaseSentence_[at] = !tokens_[i].capitalized;
            }
        }
    }

    bool endsSentence(std::size_t period) const
    {
        if (period == 0 || period + 1 >= tokens_.size()) {
            return true;
        }
        const Token& before = tokens_[period - 1];
        const Token& after = tokens_[period + 1];
        if (!before.isWord()) {
            return true;
        }
        if (before.text.size() == 1 || titles().contains(before.folded) || placePrefixes().contains(before.folded)) {
            return false;
        }
        return before.text.size() > 5 || (after.isWord() && after.capitalized);
    }

    void addMention(std::size_t first, std::size_t last, const QString& name)
    {
        for (std::size_t i = first; i < last; ++i) {
            used_[i] = true;
        }
        personToken_.insert(first);
        personToken_.insert(last - 1);
        mentions_.emplace_back(tokens_[first].start, name);
    }

    // After a word that starts the name of a place or a ship: "St. Joseph's", "SS America".
    bool startsPlaceName(std::size_t i) const
    {
        const QString before = wordBefore(i);
        return placePrefixes().contains(before) || vesselPrefixes().contains(before);
    }

    bool followedByPlaceNoun(std::size_t next) const
    {
        return isWordAt(next) && !tokens_[next - 1].possessive && placeNouns().contains(tokens_[next].folded);
    }

    // Consecutive words from i, none used, the last the only one allowed a possessive.
    std::size_t wordRunEnd(std::size_t i, std::size_t most) const
    {
        std::size_t end = i;
        while (end < tokens_.size() && end - i < most && freeWordAt(end)) {
            ++end;
            if (tokens_[end - 1].possessive) {
                break;
            }
        }
        return end;
    }

    QString joinedFolded(std::size_t first, std::size_t last) const
    {
        QStringList words;
        for (std::size_t i = first; i < last; ++i) {
            words.append(tokens_[i].folded);
        }
        return foldKey(words.join(QChar(' ')));
    }

    // A listed full name at i: its length in words, or 0.
    std::size_t fullNameAt(std::size_t i, QString* listed) const
    {
        const std::size_t end = wordRunEnd(i, std::size_t(parser_.longestName_));
        for (std::size_t last = end; last >= i + 2; --last) {
            const auto found = parser_.fullNames_.constFind(joinedFolded(i, last));
            if (found != parser_.fullNames_.constEnd()) {
                *listed = *found;
                return last - i;
            }
        }
        return 0;
    }

    bool plainNameWord(std::size_t i) const
    {
        return freeWordAt(i) && !notNameWords().contains(tokens_[i].folded) && !isDateWord(tokens_[i].folded)
            && !parser_.relationships_.contains(tokens_[i].folded) && !placeNouns().contains(tokens_[i].folded)
            && !vesselPrefixes().contains(tokens_[i].folded);
    }

    // The name after a relationship word or a title: a listed name, a word of one, or a word
    // written as a name; with a following surname. After a word written in lower case ("cousin
    // bobby"), a name may be too.
    std::size_t nameAfter(std::size_t i) const
    {
        QString listed;
        if (const std::size_t length = fullNameAt(i, &listed)) {
            return followedByPlaceNoun(i + length) ? 0 : length;
        }
        const bool lowerCaseBefore = i > 0 && isWordAt(i - 1) && !tokens_[i - 1].capitalized;
        if (!plainNameWord(i)
            || !(parser_.nameWords_.contains(tokens_[i].folded) || (casing_ == Casing::Mixed && tokens_[i].capitalized)
                || (lowerCaseBefore && !tokens_[i].capitalized && lowerCaseName(i)))) {
            return 0;
        }
        std::size_t length = 1;
        if (!tokens_[i].possessive && plainNameWord(i + 1)
            && (parser_.nameWords_.contains(tokens_[i + 1].folded)
                || (casing_ == Casing::Mixed && tokens_[i + 1].capitalized))) {
            length = 2;
        }
        return followedByPlaceNoun(i + length) ? 0 : length;
    }

    void listedPeople()
    {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!freeWordAt(i)) {
                continue;
            }
            if (const std::size_t length = titledNameAt(i)) {
                i += length - 1;
            } else if (const std::size_t length = relationshipAt(i)) {
                i += length - 1;
            } else if (const std::size_t length = listedNameAt(i)) {
                i += length - 1;
            }
        }
    }

    std::size_t titledNameAt(std::size_t i)
    {
        if (casing_ != Casing::Mixed || !tokens_[i].capitalized || !titles().contains(tokens_[i].folded)
            || parser_.relationships_.contains(tokens_[i].folded)) {
            return 0;
        }
        std::size_t next = i + 1;
        if (next < tokens_.size() && tokens_[next].isMark(QChar('.'))) {
            ++next;
        }
        if (!isWordAt(next) || !tokens_[next].capitalized) {
            return 0;
        }
        const std::size_t length = nameAfter(next);
        if (length == 0) {
            return 0;
        }
        addMention(i, next + length, titleCased(textOf(i, next + length)));
        return next + length - i;
    }

    std::size_t relationshipAt(std::size_t i)
    {
        if (startsPlaceName(i)) {
            return 0;
        }
        const std::size_t end = wordRunEnd(i, std::size_t(parser_.longestRelationship_));
        for (std::size_t last = end; last > i; --last) {
            const auto found = parser_.relationships_.constFind(joinedFolded(i, last));
            if (found == parser_.relationships_.constEnd()) {
                continue;
            }
            const VXRelationshipList& relationships = *found;
            const QString word = relationships.front()->word();
            std::size_t nameLength = 0;
            if (!tokens_[last - 1].possessive) {
                nameLength = nameAfter(last);
            }
            if (nameLength > 0) {
                const QString name = titleCased(textOf(last, last + nameLength));
                addMention(i, last + nameLength, word + QChar(' ') + name);
                return last + nameLength - i;
            }
            const bool onePerson = relationships.size() == 1 && !relationships.front()->person().isEmpty();
            addMention(i, last, onePerson ? relationships.front()->person() : word);
            return last - i;
        }
        return 0;
    }

    std::size_t listedNameAt(std::size_t i)
    {
        if (startsPlaceName(i)) {
            return 0;
        }
        QString listed;
        if (const std::size_t length = fullNameAt(i, &listed)) {
            if (followedByPlaceNoun(i + length)) {
                return 0;
            }
            addMention(i, i + length, listed);
            return length;
        }
        const QString first = tokens_[i].folded;
        const bool single = parser_.singleNames_.contains(first);
        const auto withFirst = parser_.byFirstName_.value(first);
        // A text that opens in lower case writes its names so too ("sonny's first communion").
        const bool openingLowerCase = firstTokenOfSentence(i) == i && !tokens_[i].capitalized;
        if ((!single && withFirst.isEmpty()) || !(nameCased(i) || openingLowerCase) || followedByPlaceNoun(i + 1)) {
            return 0;
        }
        if (placePrepositions().contains(wordBefore(i)) && namesPlace(i, i + 1)) {
            return 0;
        }
        if (casing_ == Casing::Mixed && isWordAt(i + 1) && tokens_[i + 1].capitalized && !tokens_[i].possessive
            && (followedByPlaceNoun(i + 2) || namesPlace(i, i + 2))) {
            return 0;
        }
        if (!tokens_[i].possessive && casing_ == Casing::Mixed && plainNameWord(i + 1) && tokens_[i + 1].capitalized
            && !parser_.byFirstName_.contains(tokens_[i + 1].folded)
            && !parser_.singleNames_.contains(tokens_[i + 1].folded) && !followedByPlaceNoun(i + 2)
            && !namesPlace(i + 1, i + 2)) {
            addMention(i, i + 2, titleCased(textOf(i, i + 2)));
            return 2;
        }
        if (single) {
            addMention(i, i + 1, parser_.singleNames_.value(first));
        } else if (withFirst.size() == 1) {
            addMention(i, i + 1, withFirst.front());
        } else {
            addMention(i, i + 1, titleCased(tokens_[i].text));
        }
        return 1;
    }

    // A name in lower case: a given name, a word the dictionary writes only with a capital, or
    // one it does not know where a name ends ("uncle dom on their anniversary").
    bool lowerCaseName(std::size_t i) const
    {
        if (lowerCaseNames_[i] == Unknown) {
            const QString& word = tokens_[i].folded;
            const bool name = givenNames().contains(word) || properNames().contains(word)
                || (word.size() > 1 && !ordinaryWord(word) && !companionNoun(word.section(u'-', -1)) && endsName(i + 1)
                    && !misspeltOrdinaryWord(word));
            lowerCaseNames_[i] = name ? Yes : No;
        }
        return lowerCaseNames_[i] == Yes;
    }

    // An ordinary word that is no name ("Godparents", "Sun"); a capital at a sentence's start does
    // not make it one.
    bool ordinaryOnly(std::size_t i) const { return isWordAt(i) && !nameWord(tokens_[i].folded); }

    // Written as a name: capitalised where the text has both cases; in lower case, where the
    // sentence or the whole text is written so, a name as lowerCaseName() tells; in capitals, a
    // given name or a word the dictionary writes only with a capital.
    bool writtenAsName(std::size_t i) const
    {
        if (!plainNameWord(i)) {
            return false;
        }
        const QString& word = tokens_[i].folded;
        switch (casing_) {
        case Casing::Upper:
            return properNames().contains(word) || givenNames().contains(word);
        case Casing::Lower:
            return lowerCaseName(i);
        case Casing::Mixed:
            break;
        }
        return tokens_[i].capitalized || (lowerCaseSentence_[std::size_t(sentence_[i])] && lowerCaseName(i));
    }

    // A name written as a name from token i: one word, or two when the second is written as one
    // too; 0 when there is none or it is part of a place's or building's name. An ordinary word
    // opening a sentence before a name is not part of it ("Godparents Chelo").
    std::size_t unlistedNameAt(std::size_t i) const
    {
        if (!writtenAsName(i) || startsPlaceName(i)) {
            return 0;
        }
        std::size_t length = 1;
        if (!tokens_[i].possessive && writtenAsName(i + 1) && !parser_.relationships_.contains(tokens_[i + 1].folded)) {
            if (firstTokenOfSentence(i) == i && ordinaryOnly(i)) {
                return 0;
            }
            length = 2;
        }
        return followedByPlaceNoun(i + length) ? 0 : length;
    }

    // What may follow a name: a mark, a word that starts where or with whom, or what the person
    // does ("Joe DiMaggio signing autographs").
    bool endsName(std::size_t next) const
    {
        if (next >= tokens_.size() || tokens_[next].kind == Token::Kind::Mark
            || afterNameWords().contains(tokens_[next].folded)) {
            return true;
        }
        const Token& word = tokens_[next];
        return word.isWord() && !word.capitalized && word.folded.size() > 4
            && word.folded.endsWith(QStringLiteral("ing")) && ordinaryWords().contains(word.folded)
            && !isDateWord(word.folded);
    }

    // People in no list, written as names where the sentence tells they are people: after a word
    // for a companion ("his buddy Stan"), a photographer ("photo by Stan Wojcik") or a sitter
    // ("portrait of Stanley Nowak"), before a possessive event ("Betty's sweet sixteen"),
    // after "with", opening a sentence as a pair ("Marge and Eddie at the fair") or alone before
    // what they do ("Eddie at the beach").
    void unlistedPeople()
    {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!isWordAt(i)) {
                continue;
            }
            if (companionWordAt(i) || tokens_[i].folded == u"with") {
                // A capitalised word for a person before an ordinary one names a group or a body:
                // "Girl Scouts", "Nurse Corps".
                const bool titleOfThing = casing_ == Casing::Mixed && tokens_[i].capitalized && ordinaryOnly(i + 1);
                if (const std::size_t length = unlistedNameAt(i + 1);
                    length > 0 && !tokens_[i].possessive && !titleOfThing) {
                    if ((tokens_[i].folded != u"with" || !namesPlace(i + 1, i + 1 + length))
                        && !animalFollows(i + 1 + length) && !namesRegion(i + 1, i + 1 + length)) {
                        addMention(i + 1, i + 1 + length, titleCased(textOf(i + 1, i + 1 + length)));
                        i += length;
                        continue;
                    }
                }
            }
            possessiveNameAt(i);
        }
        pairBeforeTheirEvent();
        namesListedTogether();
        nameBeforeItsPronoun();
        nameOpeningSentence();
    }

    bool companionWordAt(std::size_t i) const
    {
        const QString& word = tokens_[i].folded;
        if (companionNoun(word) && !parser_.relationships_.contains(word)) {
            return true;
        }
        if (word == u"named" || word == u"called") {
            for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
                if (namedThing(foldedAt(i - back)) || placeNouns().contains(foldedAt(i - back))) {
                    return false;
                }
            }
            return true;
        }
        if (word == u"man") {
            return wordBefore(i) == u"best";
        }
        if (word == u"by") {
            static const QSet<QString> made
                = { "photo", "photograph", "photographed", "picture", "snapshot", "taken", "snapped", "shot" };
            return made.contains(wordBefore(i));
        }
        if (word == u"of") {
            static const QSet<QString> of = { "portrait", "photo", "photograph", "picture", "snapshot", "tintype",
                "wedding", "funeral", "grave", "christening", "baptism", "birthday" };
            return of.contains(wordBefore(i));
        }
        if (word == u"honor" || word == u"honour") {
            return i >= 2 && foldedAt(i - 1) == u"of" && (foldedAt(i - 2) == u"maid" || foldedAt(i - 2) == u"matron");
        }
        return false;
    }

    // "Betty's sweet sixteen", "... and Maggie's christening": a possessive name opening a
    // sentence or joined to others. Opening a sentence (where a shop's name would stand too) it
    // must come before a life event or what is a person's own.
    void possessiveNameAt(std::size_t i)
    {
        if (!tokens_[i].possessive || !writtenAsName(i) || startsPlaceName(i)) {
            return;
        }
        const bool opening = firstTokenOfSentence(i) == i;
        const bool lifeEventFollows = isWordAt(i + 1) && lifeEvents().contains(tokens_[i + 1].folded);
        bool commasAlone = false;
        if (!opening && !lifeEventFollows
            && !(foldedAt(i - 1) == u"with" || coordinatedWithPerson(i, i + 1, &commasAlone))) {
            return;
        }
        if (isWordAt(i + 1) && placeNouns().contains(tokens_[i + 1].folded)) {
            return;
        }
        const bool eventFollows = i + 1 < tokens_.size()
            && (tokens_[i + 1].kind == Token::Kind::Number
                || (isWordAt(i + 1) && personalThings().contains(tokens_[i + 1].folded)));
        if (opening && !eventFollows) {
            return;
        }
        if (namesPlaceAlone(i, i + 1)) {
            return;
        }
        addMention(i, i + 1, titleCased(tokens_[i].text));
    }

    // "mike and sue's wedding": opening a sentence before a life event, any two words that may be
    // names are.
    void pairBeforeTheirEvent()
    {
        for (std::size_t i = 0; i + 2 < tokens_.size(); ++i) {
            if (firstTokenOfSentence(i) != i || startsPlaceName(i)) {
                continue;
            }
            if (!tokens_[i].possessive && isConjunction(i + 1) && tokens_[i + 2].possessive && isWordAt(i + 3)
                && personalThings().contains(tokens_[i + 3].folded) && plainNameWord(i) && plainNameWord(i + 2)) {
                addMention(i, i + 1, titleCased(tokens_[i].text));
                addMention(i + 2, i + 3, titleCased(tokens_[i + 2].text));
            }
        }
    }

    bool isConjunction(std::size_t i) const
    {
        return i < tokens_.size() && (tokens_[i].isMark(QChar('&')) || tokens_[i].folded == u"and");
    }

    // "Eddie at the beach": a proper name of the dictionary opening a sentence, before a mark or
    // what the person does.
    void nameOpeningSentence()
    {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (firstTokenOfSentence(i) != i || !properNames().contains(tokens_[i].folded)) {
                continue;
            }
            const std::size_t length = unlistedNameAt(i);
            if (length == 0 || listedWithPlaces_.contains(i) || tokens_[i + length - 1].possessive
                || !endsName(i + length) || (i + length < tokens_.size() && tokens_[i + length].isMark(QChar('.')))
                || placeRatherThanName(i, i + length) || placeRatherThanName(i, i + 1) || petsInPart(i)) {
                continue;
            }
            addMention(i, i + length, titleCased(textOf(i, i + length)));
        }
    }

    bool firstOfPart(std::size_t i) const { return i == 0 || part_[i - 1] != part_[i]; }

    // "Zbigniew, Halina and Jurek, Gdansk", "Hector, Yoli, Memo and the baby": names listed
    // together opening a sentence or a part, the last joined by "and" or "&", before a mark or
    // what they do. Items that are people already or a group ("the baby") may be among them. A
    // list of ordinary words ("Snow, Ice and Wind") or with a place of note ("Venice, Rome and
    // Florence") gives nobody.
    void namesListedTogether()
    {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!firstOfPart(i) || !isWordAt(i)) {
                continue;
            }
            std::vector<Span> names;
            bool personListed = false;
            bool plainName = false;
            bool joined = false;
            std::size_t j = i;
            while (true) {
                if (j < tokens_.size() && personToken_.contains(j)) {
                    while (j < tokens_.size() && used_[j] && tokens_[j].isWord()) {
                        ++j;
                    }
                    personListed = true;
                } else if (isWordAt(j) && (tokens_[j].folded == u"the" || tokens_[j].folded == u"our")) {
                    for (int words = 0; words < 3 && isWordAt(j) && !isConjunction(j); ++words) {
                        ++j;
                    }
                } else {
                    if (isWordAt(j) && nameAdjectives().contains(tokens_[j].folded) && writtenAsName(j + 1)) {
                        ++j;
                    }
                    const std::size_t length = unlistedNameAt(j);
                    if (length == 0 || (length == 2 && tokens_[j].possessive)) {
                        names.clear();
                        break;
                    }
                    names.push_back({ j, j + length });
                    plainName = plainName || !ordinaryOnly(j);
                    j += length;
                    if (tokens_[j - 1].possessive) {
                        names.clear();
                        break;
                    }
                }
                if (joined) {
                    break;
                }
                if (j < tokens_.size() && tokens_[j].isMark(QChar(','))) {
                    ++j;
                }
                if (isConjunction(j)) {
                    joined = true;
                    ++j;
                } else if (j == 0 || !tokens_[j - 1].isMark(QChar(','))) {
                    names.clear();
                    break;
                }
            }
            if (!joined || names.empty() || names.size() + (personListed ? 1 : 0) < 2 || !endsName(j)
                || animalFollows(j) || !(plainName || personListed)) {
                continue;
            }
            const bool ofNote = std::any_of(names.begin(), names.end(), [this](const Span& name) {
                return placeRatherThanFirstName(name.first, name.second) || namesRegion(name.first, name.second);
            });
            if (ofNote) {
                for (const Span& name : names) {
                    listedWithPlaces_.insert(name.first);
                }
                continue;
            }
            for (const Span& name : names) {
                addMention(name.first, name.second, titleCased(textOf(name.first, name.second)));
            }
        }
    }

    // "Stasia at her desk", "Bill with his war buddy Hank", "marta and her brother": a name
    // opening a sentence or a part before "his" or "her", which stand for it.
    void nameBeforeItsPronoun()
    {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!firstOfPart(i)) {
                continue;
            }
            const std::size_t length = unlistedNameAt(i);
            const std::size_t next = i + length;
            if (length == 0 || tokens_[next - 1].possessive || !isWordAt(next)
                || !(afterNameWords().contains(tokens_[next].folded)) || ordinaryOnly(i)
                || !(foldedAt(next + 1) == u"his" || foldedAt(next + 1) == u"her")) {
                continue;
            }
            if (placeRatherThanName(i, next) || namesRegion(i, next) || animalFollows(next)) {
                continue;
            }
            addMention(i, next, titleCased(textOf(i, next)));
        }
    }

    bool petsInPart(std::size_t i) const
    {
        for (std::size_t j = i; j < tokens_.size() && sentence_[j] == sentence_[i]; ++j) {
            if (animalFollows(j)) {
                return true;
            }
        }
        return false;
    }

    // Words coordinated with a person already found ("Joe and Ann Brennan", "Tom, Pat and
    // Linda", "Frank with Eddie and Lou") are people too, when written as names.
    void coordinatedPeople()
    {
        bool added = true;
        while (added) {
            added = false;
            for (std::size_t i = 0; i < tokens_.size(); ++i) {
                const std::size_t length = unlistedNameAt(i);
                bool commasAlone = false;
                if (length == 0 || wordBefore(i) == u"the" || listedWithPlaces_.contains(i)
                    || !coordinatedWithPerson(i, i + length, &commasAlone)) {
                    continue;
                }
                const bool firstPart = i == 0 || part_[i] == part_[firstTokenOfSentence(i)];
                if ((!firstPart && (namesPlace(i, i + length) || namesPlaceAlone(i, i + length)))
                    || (commasAlone && placeRatherThanName(i, i + length)) || namesRegion(i, i + length)
                    || animalFollows(i + length)) {
                    continue;
                }
                addMention(i, i + length, titleCased(textOf(i, i + length)));
                added = true;
            }
        }
    }

    std::size_t firstTokenOfSentence(std::size_t i) const
    {
        while (i > 0 && sentence_[i - 1] == sentence_[i]) {
            --i;
        }
        return i;
    }

    bool isCoordinator(std::size_t i) const
    {
        return i < tokens_.size()
            && (tokens_[i].isMark(QChar(',')) || tokens_[i].isMark(QChar('&')) || tokens_[i].folded == u"and"
                || tokens_[i].folded == u"with");
    }

    // Whether the words are joined to a person already found; `commasAlone` tells when only
    // commas join them ("leaving Southampton, Helen waving").
    bool coordinatedWithPerson(std::size_t first, std::size_t last, bool* commasAlone) const
    {
        std::size_t before = first;
        int steps = 0;
        bool word = false;
        while (before > 0 && isCoordinator(before - 1) && steps < 2) {
            --before;
            ++steps;
            word = word || !tokens_[before].isMark(QChar(','));
        }
        if (steps > 0 && before > 0 && personToken_.contains(before - 1)) {
            *commasAlone = !word;
            return true;
        }
        std::size_t after = last;
        steps = 0;
        word = false;
        while (isCoordinator(after) && steps < 2) {
            word = word || !tokens_[after].isMark(QChar(','));
            ++after;
            ++steps;
        }
        *commasAlone = !word;
        return steps > 0 && personToken_.contains(after);
    }

    // The comma-separated parts after the part of token i, in its sentence, as hints.
    QStringList hintsAfter(std::size_t i) const
    {
        QStringList hints;
        std::size_t j = i;
        const int sentence = sentence_[i];
        int part = part_[i];
        while (hints.size() < 2) {
            while (j < tokens_.size() && part_[j] == part) {
                ++j;
            }
            if (j >= tokens_.size() || sentence_[j] != sentence) {
                break;
            }
            part = part_[j];
            std::size_t first = tokens_.size();
            std::size_t last = 0;
            int words = 0;
            for (std::size_t k = j; k < tokens_.size() && part_[k] == part; ++k) {
                if (freeWordAt(k)) {
                    first = std::min(first, k);
                    last = k + 1;
                    ++words;
                }
            }
            if (words > 0 && words <= 3) {
                if (last < tokens_.size() && part_[last] == part && tokens_[last].isMark(QChar('.'))) {
                    ++last;
                }
                hints.append(textOf(first, last));
            }
        }
        return hints;
    }

    std::optional<VXResolvedPlace> lookUp(std::size_t first, std::size_t last) const
    {
        QString phrase = textOf(first, last);
        const QStringList hints = hintsAfter(last - 1);
        if (!hints.isEmpty()) {
            phrase += QStringLiteral(", ") + hints.join(QStringLiteral(", "));
        }
        const auto cached = lookups_.constFind(phrase);
        if (cached != lookups_.constEnd()) {
            return *cached;
        }
        auto place = parser_.places_ ? parser_.places_->resolve(phrase) : std::nullopt;
        lookups_.insert(phrase, place);
        return place;
    }

    bool namesPlace(std::size_t first, std::size_t last) const { return lookUp(first, last).has_value(); }

    bool namesPlaceAlone(std::size_t first, std::size_t last) const
    {
        return parser_.places_ && parser_.places_->resolve(textOf(first, last)).has_value();
    }

    // Whether a name that opens a sentence is rather a place: a country, a state, a landmark, a
    // city at home or a large one abroad; not a town abroad that few would name without its
    // country ("Nancy at the piano", "Teresa at the pier").
    bool placeRatherThanName(std::size_t first, std::size_t last) const
    {
        if (!parser_.places_) {
            return false;
        }
        const auto place = parser_.places_->resolve(textOf(first, last));
        if (!place) {
            return false;
        }
        constexpr quint32 knownAbroad = 200000;
        return place->city.isEmpty() || place->countryCode == parser_.homeCountry_ || place->population >= knownAbroad;
    }

    // A place rather than a name, unless it is a given name and a town of no note: "Ruby and
    // Pearl" are people.
    bool placeRatherThanFirstName(std::size_t first, std::size_t last) const
    {
        if (last == first + 1 && givenNames().contains(tokens_[first].folded) && parser_.places_) {
            constexpr quint32 known = 200000;
            const auto place = parser_.places_->resolve(textOf(first, last));
            if (place && !place->city.isEmpty() && place->population < known) {
                return false;
            }
        }
        return placeRatherThanName(first, last);
    }

    // A country or a state ("Italy", "Ohio"): never a person, in whatever part of a sentence.
    bool namesRegion(std::size_t first, std::size_t last) const
    {
        if (!parser_.places_) {
            return false;
        }
        const auto place = parser_.places_->resolve(textOf(first, last));
        if (!place || place->isLocal()) {
            return false;
        }
        // A short name of a region that is a given name too ("Vic", "Tex") needs its period.
        const bool shortName = last == first + 1 && tokens_[first].text.size() <= 4
            && foldKey(place->name) != tokens_[first].folded && givenNames().contains(tokens_[first].folded);
        return !shortName || (last < tokens_.size() && tokens_[last].isMark(QChar('.')));
    }

    // "Duke the dog", "Rex and Lady, our dogs": the names of pets.
    bool animalFollows(std::size_t next) const
    {
        static const QSet<QString> determiners = { "the", "our", "my", "his", "her", "their", "a" };
        if (next < tokens_.size() && tokens_[next].isMark(QChar(','))) {
            ++next;
        }
        // "the barn cats", "our old dogs": one word may stand between.
        return determiners.contains(foldedAt(next))
            && (animalNoun(foldedAt(next + 1)) || (isWordAt(next + 1) && animalNoun(foldedAt(next + 2))));
    }

    bool runWord(std::size_t i) const
    {
        if (!freeWordAt(i) || isDateWord(tokens_[i].folded)) {
            return false;
        }
        if (casing_ == Casing::Mixed) {
            return tokens_[i].capitalized;
        }
        const QString& word = tokens_[i].folded;
        return placeNameWords().contains(word)
            || (!notPlaceStarts().contains(word) && !placePrepositions().contains(word)
                && !nameConnectors().contains(word) && !notNameWords().contains(word));
    }

    // Whether "the" comes before token i, maybe with ordinary words between ("the old homestead").
    bool afterThe(std::size_t i) const
    {
        for (int between = 0; between <= 2 && i > 0; ++between) {
            const QString before = wordBefore(i);
            if (before == u"the") {
                return true;
            }
            if (!notNameWords().contains(before) || tokens_[i - 1].kind != Token::Kind::Word) {
                return false;
            }
            --i;
        }
        return false;
    }

    bool placeRunWord(std::size_t i) const { return runWord(i) && !notPlaceStarts().contains(tokens_[i].folded); }

    // Where a candidate place name begins: a word that may start one ("The" does not) after none
    // in the same part.
    bool startsPlaceRun(std::size_t i) const
    {
        return placeRunWord(i) && !(i > 0 && part_[i - 1] == part_[i] && placeRunWord(i - 1));
    }

    // A name of a place from token i: its words, with connectors and the period of "St."
    // inside; ends after a possessive.
    Span placeRunFrom(std::size_t i) const
    {
        std::size_t end = i;
        std::size_t last = i;
        while (end < tokens_.size() && part_[end] == part_[i]) {
            if (runWord(end)) {
                last = ++end;
                if (tokens_[end - 1].possessive || last - i >= 5) {
                    break;
                }
            } else if (end > i && tokens_[end].isMark(QChar('.'))
                && (placePrefixes().contains(tokens_[end - 1].folded) || tokens_[end - 1].text.size() == 1)) {
                ++end;
            } else if (end > i && casing_ == Casing::Mixed && isWordAt(end)
                && nameConnectors().contains(tokens_[end].folded) && runWord(end + 1)) {
                ++end;
            } else {
                break;
            }
        }
        return { i, last };
    }

    bool usablePlaceRun(const Span& span) const
    {
        if (span.second <= span.first) {
            return false;
        }
        for (std::size_t i = span.first; i < span.second; ++i) {
            if (tokens_[i].possessive) {
                return false;
            }
        }
        const QString first = tokens_[span.first].folded;
        return !streetWords().contains(tokens_[span.second - 1].folded) && !notPlaceStarts().contains(first);
    }

    // "the Tampa airport", "the Fresno raisin festival": a common noun after a city, not one of
    // a family's own ("the Lincoln house").
    bool cityBeforeCommonNoun(std::size_t next) const
    {
        // "the Seattle World's Fair": an event's name of its own between them.
        if (isWordAt(next) && tokens_[next].capitalized && tokens_[next].possessive && isWordAt(next + 1)) {
            ++next;
        }
        if (!isWordAt(next) || familyNouns().contains(tokens_[next].folded)) {
            return false;
        }
        return cityModifiedNouns().contains(tokens_[next].folded)
            || (casing_ == Casing::Mixed && !tokens_[next].capitalized
                && ordinaryWords().contains(tokens_[next].folded));
    }

    // "after midnight Mass": an ordinary word that is also a region's short name names the region
    // only with its period ("Mass.") or in capitals ("MA").
    bool ordinaryWordForRegion(const Span& span, const VXResolvedPlace& found) const
    {
        if (found.isLocal() || span.second != span.first + 1) {
            return false;
        }
        const Token& word = tokens_[span.first];
        const bool abbreviated = foldKey(found.name) != word.folded;
        const bool period = span.second < tokens_.size() && tokens_[span.second].isMark(QChar('.'));
        return abbreviated && !period && ordinaryWords().contains(word.folded) && casing_ != Casing::Upper;
    }

    std::optional<VXResolvedPlace> place() const
    {
        std::vector<Span> preferred;
        std::vector<Span> trailing;
        std::vector<Span> leading;
        std::vector<Span> stripped;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!isWordAt(i) || !placePrepositions().contains(tokens_[i].folded)) {
                continue;
            }
            std::size_t start = i + 1;
            if (tokens_[i].folded == u"outside" && foldedAt(start) == u"of") {
                ++start;
            }
            if (foldedAt(start) == u"the" && part_[start] == part_[i]) {
                ++start; // "at the Manila pier"; only landmarks and cities before such nouns count (below)
            }
            if (start < tokens_.size() && part_[start] == part_[i] && runWord(start)) {
                (elsewhere().contains(wordBefore(i)) ? stripped : preferred).push_back(placeRunFrom(start));
            }
        }
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (!startsPlaceRun(i)) {
                continue;
            }
            const Span span = placeRunFrom(i);
            const bool firstPart = part_[i] == part_[firstTokenOfSentence(i)];
            (firstPart ? leading : trailing).push_back(span);
            // A sentence's first word has its capital from its place: "Visiting Rome".
            if (firstTokenOfSentence(i) == i && span.second > span.first + 1) {
                (firstPart ? leading : trailing).push_back({ span.first + 1, span.second });
            }
            i = span.second > i ? span.second - 1 : i;
        }
        // Last: places where the photo was not taken ("born in Cork"), and names of buildings
        // and events with their nouns taken off ("Scranton High School", "St. Louis World's Fair").
        for (const auto* spans : { &preferred, &trailing, &leading }) {
            for (Span span : *spans) {
                const std::size_t whole = span.second;
                // "St. Louis World's Fair": a possessive word ends a place's name only as an event's.
                if (span.second > span.first + 1 && tokens_[span.second - 1].possessive) {
                    --span.second;
                }
                while (span.second > span.first + 1
                    && (placeNouns().contains(tokens_[span.second - 1].folded)
                        || cityModifiedNouns().contains(tokens_[span.second - 1].folded))) {
                    --span.second;
                }
                if (span.second < whole) {
                    stripped.push_back(span);
                }
            }
        }
        std::optional<VXResolvedPlace> wide;
        for (const auto* spans : { &preferred, &trailing, &leading, &stripped }) {
            for (const Span& span : *spans) {
                if (!usablePlaceRun(span)) {
                    continue;
                }
                auto found = lookUp(span.first, span.second);
                // After "the" only landmarks ("the Grand Canyon", but not "the Lincoln house"), and
                // cities named before a public place or event ("the Tampa airport", "the Dearborn
                // parade").
                if (found && afterThe(span.first) && !(found->isLocal() && found->city.isEmpty())
                    && !(!found->city.isEmpty() && cityBeforeCommonNoun(span.second))) {
                    continue;
                }
                if (found && ordinaryWordForRegion(span, *found)) {
                    continue;
                }
                if (found && found->isLocal()) {
                    return found;
                }
                if (found && !wide) {
                    wide = std::move(found);
                }
            }
        }
        return wide;
    }

    const DescriptionParser& parser_;
    const QString& text_;
    std::vector<Token> tokens_;
    Casing casing_;
    std::vector<bool> used_;
    std::vector<int> part_;
    std::vector<int> sentence_;
    std::vector<bool> lowerCaseSentence_; // by sentence: opens in lower case
    enum Known : char { Unknown, Yes, No };
    mutable std::vector<Known> lowerCaseNames_; // by token: what lowerCaseName() found
    QSet<std::size_t> personToken_;
    QSet<std::size_t> listedWithPlaces_; // first tokens of names listed together with places
    std::vector<std::pair<int, QString>> mentions_;
    mutable QHash<QString, std::optional<VXResolvedPlace>> lookups_;
};

DescriptionParser::DescriptionParser(
    DateRules rules, const VXPeopleEntitled& entitled, std::shared_ptr<const VXPlaceLookup> places, QString homeCountry)
    : dates_(std::move(rules))
    , places_(std::move(places))
    , homeCountry_(std::move(homeCountry))
{
    for (const QString& name : entitled.people()) {
        const QString key = foldKey(name);
        const QStringList words = key.split(QChar(' '), Qt::SkipEmptyParts);
        for (const QString& word : words) {
            nameWords_.insert(word);
        }
        if (words.size() == 1) {
            singleNames_.insert(key, name);
            continue;
        }
        fullNames_.insert(key, name);
        longestName_ = std::max(longestName_, int(words.size()));
        QStringList& withFirst = byFirstName_[words.front()];
        if (!withFirst.contains(name)) {
            withFirst.append(name);
        }
    }
    for (const auto& [word, list] : entitled.relationships()) {
        if (list.empty()) {
            continue;
        }
        const QString key = foldKey(word);
        relationships_.insert(key, list);
        longestRelationship_ = std::max(longestRelationship_, int(key.split(QChar(' ')).size()));
        for (const auto& relationship : list) {
            for (const QString& part : foldKey(relationship->person()).split(QChar(' '), Qt::SkipEmptyParts)) {
                nameWords_.insert(part);
            }
        }
    }
}

ParsedDescription DescriptionParser::parse(const QString& text) const
{
    return DescriptionRun(*this, text).run();
}

}
