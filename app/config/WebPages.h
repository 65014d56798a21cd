#pragma once

#include <QUrl>

// The pages the program opens. The manual, its tutorials, what's new, feedback and support are
// sections of the user's manual that comes with the program (local files: index.html, and one
// page per section that forwards to the section's anchor in it); the releases page has no address
// unless one is given. Each address can be replaced through an environment variable
// holding an absolute http or https address; any other value is ignored, with a printed line.
struct WebPages {
    QUrl userManual;     // PELMORA_USER_MANUAL_URL
    QUrl tutorials;      // PELMORA_TUTORIALS_URL
    QUrl feedback;       // PELMORA_FEEDBACK_URL
    QUrl whatsNew;       // PELMORA_WHATS_NEW_URL
    QUrl productSupport; // PELMORA_PRODUCT_SUPPORT_URL
    QUrl releases;       // PELMORA_RELEASES_URL; empty by default

    // The program's own pages.
    static WebPages defaults();
    // The defaults with the replacements the environment holds now.
    static WebPages current();
};
