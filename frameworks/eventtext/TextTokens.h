#pragma once

#include "eventtext/eventtext_export.h"

#include <QString>

#include <vector>

namespace eventtext {

// Lower case without diacritics, one character for each character of the text (so positions
// carry over); typographic apostrophes become ' and dashes become -.
VXEVENTTEXTPARSING_EXPORT QString foldText(const QString& text);

// The form names are compared in: folded, without periods, hyphens as blanks, "St." as "saint",
// "Mt." as "mount", "Ft." as "fort", blanks collapsed.
VXEVENTTEXTPARSING_EXPORT QString foldKey(const QString& text);

// Initial capitals for a name as written; words written all in capitals are lowered after the
// first letter.
VXEVENTTEXTPARSING_EXPORT QString titleCased(const QString& text);

struct VXEVENTTEXTPARSING_EXPORT Token {
    enum class Kind { Word, Number, Mark };
    Kind kind = Kind::Mark;
    QString text; // as written, without a possessive ending
    QString folded;
    int start = 0;           // position in the text
    int end = 0;             // end of `text`
    bool possessive = false; // written with 's
    bool capitalized = false;

    bool isWord() const { return kind == Kind::Word; }
    bool isMark(QChar mark) const { return kind == Kind::Mark && text.size() == 1 && text[0] == mark; }
};

VXEVENTTEXTPARSING_EXPORT std::vector<Token> tokenize(const QString& text);

// How the letters of a text are written: only in capitals, only in lower case, or mixed.
enum class Casing { Mixed, Upper, Lower };
VXEVENTTEXTPARSING_EXPORT Casing casingOf(const std::vector<Token>& tokens);

}
