/*
 * Supplies the addresses of the program's pages. The defaults are local files in the manual's
 * folder, and current() starts from them on each call, then lets one environment variable per
 * field replace the address. Nothing is cached, so a later call sees a changed environment.
 */
#include "config/WebPages.h"

#include "base/Console.h"
#include "base/ProgramData.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace {

// An unset variable leaves the page alone in silence; one that is set but empty fails the check
// below and is reported.
void replaceFromEnvironment(QUrl& page, const char* variable)
{
    if (!qEnvironmentVariableIsSet(variable)) {
        return;
    }
    const QString text = qEnvironmentVariable(variable);
    const QUrl replacement(text, QUrl::StrictMode);
    const QString scheme = replacement.scheme().toLower();
    // The host is checked separately because an address can be valid with a scheme and a path
    // alone.
    if (replacement.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !replacement.host().isEmpty()) {
        page = replacement;
        return;
    }
    printLine(QStringLiteral("Ignored %1: not an http or https address: %2").arg(QLatin1String(variable), text));
}

}

WebPages WebPages::defaults()
{
    // A section is opened through a page of its own that forwards to the section's anchor: the
    // desktop's openers refuse or drop the fragment of a local file's address.
    const QFileInfo manualFile(ProgramData::manualFile());
    const QUrl manual = QUrl::fromLocalFile(manualFile.filePath());
    const auto section = [&manualFile](const QString& name) {
        return QUrl::fromLocalFile(manualFile.dir().filePath(name + QStringLiteral(".html")));
    };
    // The values go by position and share one type, so the compiler cannot notice a swap: keep
    // them in the order of the fields in WebPages.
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
