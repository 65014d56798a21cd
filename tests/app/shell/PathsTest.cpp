/*
 * Checks how folder paths follow from the environment and what replaces unusable values.
 * ScopedVariable changes one variable for the length of a scope, so later tests find the
 * environment as it was.
 */
#include "base/Paths.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
public:
    // The initialisers read the old state before the body overwrites it.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name)
        , wasSet_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // An unset variable and an empty one both read as empty, so wasSet_ decides between
        // restoring and removing.
        if (wasSet_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

}

TEST(Paths, EverythingLiesInsideTheTestHome)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(Paths::home(), home);
    EXPECT_EQ(Paths::realHome(), home);
    EXPECT_EQ(Paths::dataHome(), home + "/.local/share");
    EXPECT_EQ(Paths::stateHome(), home + "/.local/state");
    EXPECT_EQ(Paths::cacheHome(), home + "/.cache");
    EXPECT_EQ(Paths::desktop(), home + "/Desktop");
    EXPECT_EQ(Paths::documents(), home + "/Documents");
}

TEST(Paths, EmptyHomeCountsAsUnset)
{
    ScopedVariable home("HOME", "");
    EXPECT_EQ(Paths::home(), Paths::realHome());
    EXPECT_FALSE(Paths::home().isEmpty());
}

TEST(Paths, RelativeOrEmptyXdgVariablesFallBackBelowHome)
{
    const QString home = Paths::home();
    struct Case {
        const char* variable;
        QByteArray value;
        QString (*folder)();
        QString expected;
    };
    // Absolute values are used but tidied: the trailing slash goes, and /x/../y becomes /y.
    const Case cases[] = {
        { "XDG_DATA_HOME", "", &Paths::dataHome, home + "/.local/share" },
        { "XDG_DATA_HOME", "relative/data", &Paths::dataHome, home + "/.local/share" },
        { "XDG_STATE_HOME", "/tmp/state/", &Paths::stateHome, "/tmp/state" },
        { "XDG_CACHE_HOME", "", &Paths::cacheHome, home + "/.cache" },
        { "XDG_CONFIG_HOME", "/x/../y", &Paths::configHome, "/y" },
    };
    for (const Case& c : cases) {
        ScopedVariable variable(c.variable, c.value);
        EXPECT_EQ(c.folder(), c.expected) << c.variable << "=" << c.value.constData();
    }
}

TEST(Paths, RealHomeWithoutOverrideComesFromTheUserDatabase)
{
    // Empty counts as no override here, so the result must come from elsewhere; only its form is
    // checked because it depends on the user.
    ScopedVariable override("PELMORA_HOME", "");
    const QString realHome = Paths::realHome();
    EXPECT_FALSE(realHome.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(realHome));
}
