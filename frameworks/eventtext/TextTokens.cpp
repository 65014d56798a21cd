/*
 * Splits a description into classified tokens with positions and normalises spelling for
 * comparison. tokenize keeps each token's written form beside a folded copy, so matching can
 * ignore case and accents without losing the spelling. casingOf judges such a token list as a
 * whole. Folding is delegated to VXGazetteerTable, which keeps one set of folding rules for words
 * and places.
 */
#include "eventtext/TextTokens.h"

#include "geocoder/VXGazetteerTable.h"

#include <QRegularExpression>

namespace eventtext {

QString foldText(const QString& text)
{
    return VXGazetteerTable::foldedText(text);
}

QString foldKey(const QString& text)
{
    return VXGazetteerTable::nameKey(text);
}

QString titleCased(const QString& text)
{
    QString result;
    bool wordStart = true;
    bool upperWord = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isLetter()) {
            result.append(c);
            wordStart = c.isSpace() || c == QChar('-');
            continue;
        }
        if (wordStart) {
            // Looks ahead over the whole word before writing its first letter: "NEW" becomes
            // "New", while one lower-case letter, as in "McDONALD", leaves the rest as written.
            int j = i;
            bool hasLower = false;
            while (j < text.size() && (text[j].isLetter() || text[j] == QChar('\''))) {
                hasLower = hasLower || text[j].isLower();
                ++j;
            }
            upperWord = !hasLower && j - i > 1;
            result.append(c.toUpper());
            wordStart = false;
        } else {
            result.append(upperWord ? c.toLower() : c);
        }
    }
    return result;
}

std::vector<Token> tokenize(const QString& text)
{
    static thread_local const QRegularExpression pattern(
        QStringLiteral("(?<word>\\p{L}(?:[\\p{L}\\p{M}]|['\\x{2019}\\-](?=\\p{L}))*)"
                       "|(?<number>\\d+(?:st|nd|rd|th)?)"
                       "|(?<mark>\\S)"));
    std::vector<Token> tokens;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        Token token;
        token.start = match.capturedStart();
        token.text = match.captured();
        if (match.capturedLength(u"word") > 0) {
            token.kind = Token::Kind::Word;
            const QString folded = foldText(token.text);
            // Testing the folded form also catches a typographic apostrophe. Folding keeps the
            // length, so chopping two characters fits the written text: "Nancy's" becomes "Nancy",
            // and end, computed afterwards, excludes the ending.
            if (folded.size() > 2 && folded.endsWith(QStringLiteral("'s"))) {
                token.possessive = true;
                token.text.chop(2);
            }
            token.capitalized = token.text[0].isUpper();
        } else if (match.capturedLength(u"number") > 0) {
            token.kind = Token::Kind::Number;
        }
        token.end = token.start + token.text.size();
        token.folded = foldText(token.text);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

Casing casingOf(const std::vector<Token>& tokens)
{
    bool upper = false;
    bool lower = false;
    for (const Token& token : tokens) {
        if (!token.isWord() || token.text.size() < 2) {
            continue;
        }
        for (QChar c : token.text) {
            upper = upper || c.isUpper();
            lower = lower || c.isLower();
        }
    }
    if (upper && !lower) {
        return Casing::Upper;
    }
    return upper ? Casing::Mixed : Casing::Lower;
}

}
