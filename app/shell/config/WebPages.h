#pragma once

#include <QUrl>

// The program's web pages. Each address can be replaced through an environment variable holding
// an absolute http or https address; any other value is ignored, with a printed line.
struct WebPages {
    QUrl userManual; // PELMORA_USER_MANUAL_URL
    QUrl tutorials; // PELMORA_TUTORIALS_URL
    QUrl feedback; // PELMORA_FEEDBACK_URL
    QUrl whatsNew; // PELMORA_WHATS_NEW_URL
    QUrl productSupport; // PELMORA_PRODUCT_SUPPORT_URL
    QUrl releases; // PELMORA_RELEASES_URL

    // The program's own pages.
    static WebPages defaults();
    // The defaults with the replacements the environment holds now.
    static WebPages current();
};
