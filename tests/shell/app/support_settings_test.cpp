#include "shell/app/support_settings.h"

#include "foundation/log_files/logger.h"
#include "platform/settings/user_defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace {

QByteArray LogText() {
    QFile log(KLLogger::logFilePath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void SetWebSite(const char* value) {
    if (value) {
        KLUserDefaults::standard().setValue(QString::fromLatin1(kWebSiteKey), QString::fromUtf8(value));
    } else {
        KLUserDefaults::standard().remove(QString::fromLatin1(kWebSiteKey));
    }
}

// A refused web-site setting falls back to the built-in site and says so
// once in the log, naming the setting and why; the user would otherwise
// meet a host they never set.
struct RefusedSiteCase {
    const char* name;
    const char* setting;
    const char* why;  // null: nothing is logged
    // The setting as the log names it, when not as it stands: the log goes to support, a password never.
    const char* logged = nullptr;
};

void PrintTo(const RefusedSiteCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedWebSiteTest : public testing::TestWithParam<RefusedSiteCase> {
  protected:
    void SetUp() override {
        // Other tests remove the log file; the next message opens it anew.
        KLLogger::sharedInstance().shutDown();
        // A setting that is used forgets the last refusal.
        SetWebSite("https://example.org");
        WebSiteAddress();
    }
    void TearDown() override { SetWebSite(nullptr); }
};

TEST_P(RefusedWebSiteTest, IsLoggedOnceWithTheReason) {
    SetWebSite(GetParam().setting);
    const qsizetype logged = LogText().size();
    const QString fallback = ApplicationSetting(kWebSiteKey);
    for (int use = 0; use < 3; ++use) {
        EXPECT_EQ(WebSiteAddress(), fallback);
    }
    const QString added = QString::fromUtf8(LogText().mid(logged));
    if (!GetParam().why) {
        EXPECT_TRUE(added.isEmpty()) << added.toStdString();
        return;
    }
    EXPECT_EQ(added.count(QLatin1Char('\n')), 1) << added.toStdString();
    const char* shown = GetParam().logged ? GetParam().logged : GetParam().setting;
    EXPECT_TRUE(added.contains(QStringLiteral("Ignoring the web site setting \"kl.webSite\" (\"%1\"): %2.")
                                   .arg(QString::fromUtf8(shown), QString::fromUtf8(GetParam().why))))
        << added.toStdString();
    EXPECT_FALSE(added.contains(QStringLiteral("secret"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("Using \"%1\" instead.").arg(fallback))) << added.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedWebSiteTest,
    testing::Values(RefusedSiteCase{"Http", "http://example.org", "only https addresses are used"},
                    RefusedSiteCase{"Script", " javascript:alert(1) ", "only https addresses are used"},
                    RefusedSiteCase{"NoHost", "https://", "it names no host"},
                    RefusedSiteCase{"Invalid", "https://exa mple.org", "it is not a valid address"},
                    RefusedSiteCase{"PortOutOfRangeWithPassword",
                                    "https://someone:secret@127.0.0.1:99999/downloads",
                                    "it is not a valid address", "https://someone@127.0.0.1:99999/downloads"},
                    RefusedSiteCase{"HttpWithPassword", "http://someone:secret@example.org",
                                    "only https addresses are used", "http://someone@example.org"},
                    RefusedSiteCase{"Absent", nullptr, nullptr}, RefusedSiteCase{"Empty", "", nullptr},
                    RefusedSiteCase{"Blank", "   ", nullptr}),
    [](const testing::TestParamInfo<RefusedSiteCase>& info) { return std::string(info.param.name); });

TEST(WebSiteSettingTest, ARefusalIsLoggedAgainAfterTheSettingChanged) {
    KLLogger::sharedInstance().shutDown();
    SetWebSite("https://example.org");
    EXPECT_EQ(WebSiteAddress(), QStringLiteral("https://example.org"));
    const qsizetype logged = LogText().size();
    for (const char* setting : {"http://one.example", "http://one.example", "http://two.example",
                                "https://example.org", "http://two.example"}) {
        SetWebSite(setting);
        WebSiteAddress();
    }
    SetWebSite(nullptr);
    const QString added = QString::fromUtf8(LogText().mid(logged));
    EXPECT_EQ(added.count(QStringLiteral("one.example")), 1) << added.toStdString();
    EXPECT_EQ(added.count(QStringLiteral("two.example")), 2) << added.toStdString();
}

// An administrator's address stands below the user's setting and above the
// maker's: it is what a user without a usable setting of their own gets.
struct LayeredSettingCase {
    const char* name;
    const char* own;     // null: the user holds none
    const char* system;  // null: the administrator holds none
    const char* site;    // the web site used; null: the maker's
    const char* email;   // the support address used; null: the maker's
};

void PrintTo(const LayeredSettingCase& c, std::ostream* os) {
    *os << c.name;
}

class LayeredSupportSettingsTest : public testing::TestWithParam<LayeredSettingCase> {
  protected:
    static constexpr const char* kDomain = "test.layeredSupport";

    void SetUp() override {
        // The test main points $XDG_CONFIG_DIRS here.
        system_ = QDir::homePath() + QStringLiteral("/.system-config/Harrowmint");
        QDir().mkpath(system_);
        Write(system_, GetParam().system);
        const QString ownFolder = QDir::homePath() + QStringLiteral("/.config/Harrowmint");
        QDir().mkpath(ownFolder);
        Write(ownFolder, GetParam().own);
        ownFile_ = ownFolder + u'/' + QLatin1String(kDomain) + QStringLiteral(".conf");
    }
    void TearDown() override {
        QFile::remove(system_ + u'/' + QLatin1String(kDomain) + QStringLiteral(".conf"));
        QFile::remove(ownFile_);
    }

  private:
    static void Write(const QString& folder, const char* value) {
        QFile file(folder + u'/' + QLatin1String(kDomain) + QStringLiteral(".conf"));
        if (!value) {
            file.remove();
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArrayLiteral("[General]\nkl.webSite=\"") + value +
                   QByteArrayLiteral("\"\nkl.supportEmail=\"") + value + QByteArrayLiteral("\"\n"));
    }

    QString system_;
    QString ownFile_;
};

TEST_P(LayeredSupportSettingsTest, TheFirstUsableSettingWins) {
    const KLUserDefaults defaults{QString::fromLatin1(kDomain)};
    const QString site =
        GetParam().site ? QString::fromUtf8(GetParam().site) : ApplicationSetting(kWebSiteKey);
    EXPECT_EQ(WebSiteAddressIn(defaults), site);
    const QString email =
        GetParam().email ? QString::fromUtf8(GetParam().email) : ApplicationSetting(kSupportEmailKey);
    EXPECT_EQ(SupportEmailAddressIn(defaults), email);
}

// A value used as both: a web page whose user part makes it an address too.
INSTANTIATE_TEST_SUITE_P(
    Settings, LayeredSupportSettingsTest,
    testing::Values(LayeredSettingCase{"NoneSet", nullptr, nullptr, nullptr, nullptr},
                    LayeredSettingCase{"AdministratorsOnly", nullptr, "https://help@intranet.example",
                                       "https://help@intranet.example", "https://help@intranet.example"},
                    LayeredSettingCase{"UsersOverAdministrators", "https://me@own.example",
                                       "https://help@intranet.example", "https://me@own.example",
                                       "https://me@own.example"},
                    LayeredSettingCase{"UnusableOwnGivesWayToAdministrators", "http://own.example",
                                       "https://help@intranet.example", "https://help@intranet.example",
                                       "https://help@intranet.example"},
                    LayeredSettingCase{"UnusableOwnAndAdministratorsGiveWayToTheMakers", "http://own.example",
                                       "http://intranet.example", nullptr, nullptr},
                    LayeredSettingCase{"UnusableAdministratorsGivesWayToTheMakers", nullptr,
                                       "http://intranet.example", nullptr, nullptr}),
    [](const testing::TestParamInfo<LayeredSettingCase>& info) { return std::string(info.param.name); });

}  // namespace
