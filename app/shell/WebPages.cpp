/*
 * Builds the page addresses in two steps: defaults, mostly sections of the local manual, then one
 * environment variable per field. Nothing is kept between calls, so each one reads the environment
 * again.
 */
#include "shell/WebPages.h"

#include "shell/Console.h"
#include "shell/ProgramData.h"

#include <QString>

namespace {

void replaceFromEnvironment(QUrl& page, const char* variable)
{
    if (!qEnvironmentVariableIsSet(variable)) {
        return;
    }
    const QString text = qEnvironmentVariable(variable);
    const QUrl replacement(text, QUrl::StrictMode);
    const QString scheme = replacement.scheme().toLower();
    if (replacement.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !replacement.host().isEmpty()) {
        page = replacement;
        return;
    }
    printLine(QStringLiteral("Ignored %1: not an http or https address: %2")
                  .arg(QLatin1String(variable), text));
}

}

WebPages WebPages::defaults()
{
    const QUrl manual = QUrl::fromLocalFile(ProgramData::manualFile());
    const auto section = [&manual](const QString& name) {
        QUrl url = manual;
        // Only the fragment differs from the manual's address, so the tutorials page is the manual
        // file with #tutorials.
        url.setFragment(name);
        return url;
    };
    // Aggregate initialisation: the order must match the fields of WebPages. The last, releases,
    // stays empty unless the environment supplies it.
    return {
        manual,
        section(QStringLiteral("tutorials")),
        section(QStringLiteral("feedback")),
        section(QStringLiteral("whats-new")),
        section(QStringLiteral("support")),
        QUrl(),
    };
}

WebPages WebPages::current()
{
    WebPages pages = defaults();
    replaceFromEnvironment(pages.userManual, "PELMORA_USER_MANUAL_URL");
    replaceFromEnvironment(pages.tutorials, "PELMORA_TUTORIALS_URL");
    replaceFromEnvironment(pages.feedback, "PELMORA_FEEDBACK_URL");
    replaceFromEnvironment(pages.whatsNew, "PELMORA_WHATS_NEW_URL");
    replaceFromEnvironment(pages.productSupport, "PELMORA_PRODUCT_SUPPORT_URL");
    replaceFromEnvironment(pages.releases, "PELMORA_RELEASES_URL");
    return pages;
}
