#include "updates/updater_thread.h"

#include "foundation/environment/kernel.h"
#include "foundation/log_files/logger.h"
#include "shell/app/support_settings.h"
#include "tests/updates/updates_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <csignal>

#include <sys/resource.h>

namespace testing_support {
namespace {

constexpr char kFilePath[] = "/downloads/pennyroll_217.deb";

QByteArray Sha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray FileBody(int size) {
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i) {
        body[i] = char((i * 7 + i / 251) & 0xFF);
    }
    return body;
}

TestRoute Redirect(const QByteArray& location) {
    TestRoute route;
    route.status = 302;
    route.headers = {{"Location", location}};
    return route;
}

// --- Checks of the downloads page

class UpdateCheckTest : public UpdatesTest {
  protected:
    WorkerOutcome check(const QString& runningVersion = QStringLiteral("1.0.0")) {
        return RunWorker(KLAppUpdaterThread::forCheck(WebSiteAddress(), runningVersion));
    }
};

TEST_F(UpdateCheckTest, ANewerVersionGivesItsAddressAndNumbers) {
    server_->setRoute(QStringLiteral("/downloads"),
                      Page("<html><body><A HREF=\"pennyroll_217.deb\">old</A> <a href=\"other_300.deb\">x</a>"
                           "<a href=\"pennyroll_2110.zip\">new</a></body></html>"));
    const WorkerOutcome outcome = check();
    EXPECT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.downloadPath, server_->baseAddress() + QStringLiteral("/downloads/pennyroll_2110.zip"));
    EXPECT_EQ(outcome.version, (AppVersion{2, 1, 10}));
    EXPECT_EQ(server_->requests(), QStringList{QStringLiteral("/downloads")});
    // The page was read in memory: nothing stays in the temporary folder.
    EXPECT_TRUE(FilesIn(temporaryFolder()).isEmpty()) << FilesIn(temporaryFolder()).join(u' ').toStdString();
}

TEST_F(UpdateCheckTest, OnlyOlderOrEqualVersionsSucceedWithoutAnAddress) {
    server_->setRoute(QStringLiteral("/downloads"),
                      Page("<a href=\"pennyroll_100.deb\"></a><a href=\"pennyroll_099.zip\"></a>"));
    const WorkerOutcome outcome = check(QStringLiteral("1.0.0"));
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.downloadPath);
    EXPECT_EQ(outcome.version, (AppVersion{1, 0, 0}));
}

TEST_F(UpdateCheckTest, FollowsRedirectsOverHttps) {
    server_->setRoute(QStringLiteral("/downloads"), Redirect(server_->baseAddress().toLatin1() + "/files"));
    server_->setRoute(QStringLiteral("/files"), Page("<a href=\"pennyroll_300.deb\">"));
    const WorkerOutcome outcome = check();
    EXPECT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.version, (AppVersion{3, 0, 0}));
}

struct FailedCheckCase {
    const char* name;
    std::function<void(HttpsTestServer&)> serve;
    const char* runningVersion = "1.0.0";
};

void PrintTo(const FailedCheckCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedCheckTest : public UpdateCheckTest, public testing::WithParamInterface<FailedCheckCase> {};

QByteArray LogText() {
    QFile log(KLLogger::logFilePath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST_P(FailedCheckTest, FailsWithAReasonAndLeavesNothing) {
    GetParam().serve(*server_);
    const qsizetype logged = LogText().size();
    const WorkerOutcome outcome = check(QString::fromLatin1(GetParam().runningVersion));
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.downloadPath);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(FilesIn(temporaryFolder()).isEmpty());
    const QByteArray logLine = LogText().mid(logged);
    EXPECT_TRUE(logLine.contains("Download https://127.0.0.1:") ||
                logLine.contains("Download http://127.0.0.1:"))
        << logLine.constData();
    EXPECT_TRUE(logLine.contains(" failed: ")) << logLine.constData();
}

const QByteArray kGoodPage = "<a href=\"pennyroll_300.deb\">";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCheckTest,
    testing::Values(
        FailedCheckCase{"NoCandidates",
                        [](HttpsTestServer& s) {
                            s.setRoute("/downloads",
                                       Page("<a href=\"pennyroll_21.deb\"><a href=\"other_300.deb\">"));
                        }},
        FailedCheckCase{"NotUtf8",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage + "\xff\xfe")); }},
        FailedCheckCase{"CutPage",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page("<a href=\"pennyroll_30")); }},
        FailedCheckCase{"NotFound",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage, 404)); }},
        FailedCheckCase{"ServerError",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage, 500)); }},
        FailedCheckCase{"PageOverTwoMegabytes",
                        [](HttpsTestServer& s) {
                            s.setRoute("/downloads", Page(kGoodPage + QByteArray(2 * 1024 * 1024, ' ')));
                        }},
        FailedCheckCase{"RedirectToHttp",
                        [](HttpsTestServer& s) {
                            s.setRoute(
                                "/downloads",
                                Redirect("http://127.0.0.1:" + QByteArray::number(s.port()) + "/files"));
                        }},
        FailedCheckCase{"RedirectLoop",
                        [](HttpsTestServer& s) {
                            s.setRoute("/downloads", Redirect(s.baseAddress().toLatin1() + "/downloads"));
                        }},
        FailedCheckCase{"Timeout",
                        [](HttpsTestServer& s) {
                            UseShortTransferTimeouts();
                            TestRoute silent;
                            silent.silent = true;
                            s.setRoute("/downloads", silent);
                        }},
        FailedCheckCase{"ResetMidBody",
                        [](HttpsTestServer& s) {
                            TestRoute route = Page(kGoodPage + QByteArray(100000, ' '));
                            route.abortAfter = 5000;
                            s.setRoute("/downloads", route);
                        }},
        FailedCheckCase{"EmptyRunningVersion",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage)); }, ""},
        FailedCheckCase{"DevRunningVersion",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage)); }, "dev"},
        FailedCheckCase{"FourPartRunningVersion",
                        [](HttpsTestServer& s) { s.setRoute("/downloads", Page(kGoodPage)); }, "1.2.3.4"}),
    [](const testing::TestParamInfo<FailedCheckCase>& info) { return std::string(info.param.name); });

// A server that goes quiet is named as such, not as a cancel nobody made.
struct SilentServerCase {
    const char* name;
    std::function<KLAppUpdaterThread*(HttpsTestServer&)> serve;
    const char* reason;
};

void PrintTo(const SilentServerCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentServerTest : public UpdatesTest, public testing::WithParamInterface<SilentServerCase> {};

TEST_P(SilentServerTest, TheTimeOutSaysTheServerWasSilent) {
    UseShortTransferTimeouts();
    const qsizetype logged = LogText().size();
    const WorkerOutcome outcome = RunWorker(GetParam().serve(*server_));
    EXPECT_FALSE(outcome.success);
    const QString reason = QString::fromLatin1(GetParam().reason).replace("SITE", server_->baseAddress());
    EXPECT_EQ(outcome.reason.toStdString(), reason.toStdString());
    const QByteArray logLine = LogText().mid(logged);
    EXPECT_TRUE(logLine.contains(reason.toUtf8())) << logLine.constData();
    EXPECT_FALSE(logLine.contains("canceled")) << logLine.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentServerTest,
    testing::Values(SilentServerCase{"DownloadsPage",
                                     [](HttpsTestServer& s) {
                                         TestRoute silent;
                                         silent.silent = true;
                                         s.setRoute("/downloads", silent);
                                         return KLAppUpdaterThread::forCheck(s.baseAddress(),
                                                                             QStringLiteral("1.0.0"));
                                     },
                                     "The server at SITE did not answer within 1.5 seconds."},
                    SilentServerCase{"NewsPage",
                                     [](HttpsTestServer& s) {
                                         TestRoute silent;
                                         silent.silent = true;
                                         s.setRoute("/news/index.html", silent);
                                         return new KLNewsUpdaterThread(s.baseAddress());
                                     },
                                     "The server at SITE did not answer within 1.5 seconds."},
                    SilentServerCase{"FileStalledHalfway",
                                     [](HttpsTestServer& s) {
                                         const QByteArray body = FileBody(64 * 1024);
                                         TestRoute file = Page(body);
                                         file.chunkSize = 8 * 1024;
                                         file.stallAfter = 32 * 1024;
                                         s.setRoute(kFilePath, file);
                                         s.setRoute(
                                             QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"),
                                             Page(Sha256Hex(body)));
                                         return KLAppUpdaterThread::forDownload(
                                             s.baseAddress() + QString::fromLatin1(kFilePath));
                                     },
                                     "The server stopped sending for 1.5 seconds."}),
    [](const testing::TestParamInfo<SilentServerCase>& info) { return std::string(info.param.name); });

// The site is named: the one asked may be the default that replaced a
// refused setting.
TEST_F(UpdateCheckTest, ARefusedConnectionFailsNamingTheSite) {
    const ClosedPort closed;
    const QString site = QStringLiteral("https://127.0.0.1:%1").arg(closed.number());
    const std::function<KLAppUpdaterThread*()> workers[] = {
        [&] { return KLAppUpdaterThread::forCheck(site, QStringLiteral("1.0")); },
        [&] { return new KLNewsUpdaterThread(site); }};
    for (const auto& worker : workers) {
        const WorkerOutcome outcome = RunWorker(worker());
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(
            outcome.reason.toStdString(),
            QStringLiteral("The server at %1 can't be reached: Connection refused.").arg(site).toStdString());
    }
}

// The log goes to support: a password in the site's address stays out of it.
TEST_F(UpdateCheckTest, AFailureIsLoggedWithoutThePasswordOfTheAddress) {
    const ClosedPort closed;
    const QString site = QStringLiteral("https://someone:secret@127.0.0.1:%1").arg(closed.number());
    const qsizetype logged = LogText().size();
    const WorkerOutcome outcome = RunWorker(KLAppUpdaterThread::forCheck(site, QStringLiteral("1.0")));
    EXPECT_FALSE(outcome.success);
    const QByteArray logLine = LogText().mid(logged);
    EXPECT_TRUE(logLine.contains("Download https://someone@127.0.0.1:")) << logLine.constData();
    EXPECT_FALSE(logLine.contains("secret")) << logLine.constData();
}

// Nor one in a proxy setting that can't be used, which the reason names.
TEST_F(UpdateCheckTest, AnUnusableProxySettingIsNamedWithoutItsPassword) {
    const ScopedVariable proxy("https_proxy", "http://someone:secret@127.0.0.1:99999");
    const qsizetype logged = LogText().size();
    const WorkerOutcome outcome = check();
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.reason.toStdString(),
              "The proxy setting https_proxy (\"http://someone@127.0.0.1:99999\") can't be used: it is not a "
              "valid proxy address.");
    const QByteArray logLine = LogText().mid(logged);
    EXPECT_TRUE(logLine.contains(outcome.reason.toUtf8())) << logLine.constData();
    EXPECT_FALSE(logLine.contains("secret")) << logLine.constData();
}

TEST_F(UpdateCheckTest, TheNewsPageIsReadIntoMemory) {
    server_->setRoute(QStringLiteral("/news/index.html"), Page("<p>news</p>"));
    const WorkerOutcome outcome = RunWorker(new KLNewsUpdaterThread(WebSiteAddress()));
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.page, QByteArray("<p>news</p>"));
    EXPECT_TRUE(FilesIn(temporaryFolder()).isEmpty());
}

// --- Downloads

class DownloadTest : public UpdatesTest {
  protected:
    void serveFile(const QByteArray& body) {
        TestRoute file = Page(body);
        file.chunkSize = 32 * 1024;
        server_->setRoute(QString::fromLatin1(kFilePath), file);
        server_->setRoute(QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"),
                          Page(Sha256Hex(body) + "  pennyroll_217.deb\n"));
    }
    WorkerOutcome download() {
        return RunWorker(
            KLAppUpdaterThread::forDownload(server_->baseAddress() + QString::fromLatin1(kFilePath)));
    }
    QString downloaded(const QString& name) const { return QDir(downloadsFolder()).filePath(name); }
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DownloadTest, AVerifiedFileIsSavedUnderItsOwnNameWithProgress) {
    const QByteArray body = FileBody(300 * 1024);
    serveFile(body);
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.downloadPath, downloaded(QStringLiteral("pennyroll_217.deb")));
    EXPECT_EQ(ReadAll(*outcome.downloadPath), body);
    EXPECT_EQ(outcome.doneLength, body.size());
    EXPECT_EQ(outcome.totalLength, body.size());
    EXPECT_GE(outcome.progressReports, 1);
    EXPECT_EQ(FilesIn(downloadsFolder()), QStringList{QStringLiteral("pennyroll_217.deb")});
}

// A large file streams to disk with its progress: the memory holds pieces, not the file.
TEST_F(DownloadTest, AHundredMegabyteFileIsSavedWithItsProgress) {
    constexpr int64_t kSize = 100 * 1024 * 1024;
    const QByteArray block = FileBody(256 * 1024);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int64_t sent = 0; sent < kSize; sent += block.size()) {
        hash.addData(block);
    }
    TestRoute file;
    file.lengthHeader = QByteArray::number(kSize);
    file.generator = [block](int64_t sent) { return sent < kSize ? block : QByteArray(); };
    server_->setRoute(QString::fromLatin1(kFilePath), file);
    server_->setRoute(QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"),
                      Page(hash.result().toHex()));
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(QFileInfo(*outcome.downloadPath).size(), kSize);
    EXPECT_EQ(outcome.doneLength, kSize);
    EXPECT_EQ(outcome.totalLength, kSize);
    EXPECT_GT(outcome.progressReports, 1);
}

TEST_F(DownloadTest, AFileWithoutLengthIsKeptWhenItsDigestMatches) {
    const QByteArray body = FileBody(100 * 1024);
    serveFile(body);
    TestRoute file = Page(body);
    file.omitLength = true;
    server_->setRoute(QString::fromLatin1(kFilePath), file);
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.totalLength, 0);
    EXPECT_EQ(ReadAll(*outcome.downloadPath), body);
}

TEST_F(DownloadTest, AnExistingFileIsNeverOverwritten) {
    QDir().mkpath(downloadsFolder());
    QFile old(downloaded(QStringLiteral("pennyroll_217.deb")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's own file");
    old.close();
    const QByteArray body = FileBody(1000);
    serveFile(body);
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.downloadPath, downloaded(QStringLiteral("pennyroll_217-1.deb")));
    EXPECT_EQ(ReadAll(downloaded(QStringLiteral("pennyroll_217.deb"))), QByteArray("the user's own file"));
    EXPECT_EQ(ReadAll(*outcome.downloadPath), body);
}

TEST_F(DownloadTest, AFileRedirectedOverHttpsIsKept) {
    const QByteArray body = FileBody(50 * 1024);
    serveFile(body);
    server_->setRoute(QStringLiteral("/mirror/pennyroll_217.deb"), Page(body));
    server_->setRoute(QString::fromLatin1(kFilePath),
                      Redirect(server_->baseAddress().toLatin1() + "/mirror/pennyroll_217.deb"));
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.downloadPath, downloaded(QStringLiteral("pennyroll_217.deb")));
    EXPECT_EQ(ReadAll(*outcome.downloadPath), body);
}

TEST_F(DownloadTest, ADigestWithoutFileNameIsAccepted) {
    const QByteArray body = FileBody(5000);
    serveFile(body);
    server_->setRoute(QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"),
                      Page(Sha256Hex(body).toUpper()));
    EXPECT_TRUE(download().success);
}

struct HostileDownloadCase {
    const char* name;
    std::function<void(HttpsTestServer&, const QByteArray& body)> serve;
};

void PrintTo(const HostileDownloadCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileDownloadTest : public DownloadTest, public testing::WithParamInterface<HostileDownloadCase> {};

TEST_P(HostileDownloadTest, FailsAndKeepsNoFile) {
    TransferLimits limits = KLAppUpdaterThread::limits();
    limits.downloadCap = 1024 * 1024;
    KLAppUpdaterThread::setLimits(limits);
    const QByteArray body = FileBody(200 * 1024);
    serveFile(body);
    GetParam().serve(*server_, body);
    const WorkerOutcome outcome = download();
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.downloadPath);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty()) << FilesIn(downloadsFolder()).join(u' ').toStdString();
}

void ServeFileRoute(HttpsTestServer& server, TestRoute route) {
    server.setRoute(QString::fromLatin1(kFilePath), std::move(route));
}

void ServeDigest(HttpsTestServer& server, TestRoute route) {
    server.setRoute(QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"), std::move(route));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDownloadTest,
    testing::Values(
        HostileDownloadCase{"EndlessBodyWithoutLength",
                            [](HttpsTestServer& s, const QByteArray&) {
                                TestRoute route;
                                route.omitLength = true;
                                route.generator = [](int64_t) { return QByteArray(64 * 1024, 'x'); };
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"NegativeLength",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                TestRoute route = Page(body);
                                route.lengthHeader = "-5";
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"HugeLength",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                TestRoute route = Page(body);
                                route.lengthHeader = "100000000000000000000";
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"LengthOverTheCap",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                TestRoute route = Page(body);
                                route.lengthHeader = QByteArray::number(2 * 1024 * 1024);
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"BodyLongerThanDeclared",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                TestRoute route = Page(body);
                                route.lengthHeader = QByteArray::number(body.size() / 2);
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"BodyCutShort",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                TestRoute route = Page(body);
                                route.abortAfter = body.size() / 2;
                                ServeFileRoute(s, route);
                            }},
        HostileDownloadCase{"NotFound", [](HttpsTestServer& s,
                                           const QByteArray& body) { ServeFileRoute(s, Page(body, 404)); }},
        HostileDownloadCase{
            "ServerError",
            [](HttpsTestServer& s, const QByteArray& body) { ServeFileRoute(s, Page(body, 500)); }},
        HostileDownloadCase{"RedirectLoop",
                            [](HttpsTestServer& s, const QByteArray&) {
                                ServeFileRoute(s, Redirect(s.baseAddress().toLatin1() + kFilePath));
                            }},
        HostileDownloadCase{
            "RedirectToHttp",
            [](HttpsTestServer& s, const QByteArray&) {
                ServeFileRoute(s, Redirect("http://127.0.0.1:" + QByteArray::number(s.port()) + kFilePath));
            }},
        HostileDownloadCase{"MissingDigest", [](HttpsTestServer& s,
                                                const QByteArray& body) { ServeDigest(s, Page("", 404)); }},
        HostileDownloadCase{
            "WrongDigest",
            [](HttpsTestServer& s, const QByteArray& body) { ServeDigest(s, Page(Sha256Hex(body + "x"))); }},
        HostileDownloadCase{"MalformedDigest",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                ServeDigest(s, Page(Sha256Hex(body).left(60) + "zzzz"));
                            }},
        HostileDownloadCase{"DigestOfAnotherFile",
                            [](HttpsTestServer& s, const QByteArray& body) {
                                ServeDigest(s, Page(Sha256Hex(body) + "  other_217.deb"));
                            }},
        HostileDownloadCase{"DownloadsFolderUnusable",
                            [](HttpsTestServer&, const QByteArray&) {
                                QFile blocker(QDir::homePath() + QStringLiteral("/Downloads"));
                                blocker.open(QIODevice::WriteOnly);
                            }}),
    [](const testing::TestParamInfo<HostileDownloadCase>& info) { return std::string(info.param.name); });

// One failure, one wording, whatever was being fetched when it happened:
// the downloads page, the news page, the digest published beside the file,
// or the file itself.
// What a fetch meets the failure on, and how the reason names it.
struct Fetched {
    enum class Kind { DownloadsPage, NewsPage, Digest, File } kind;
    const char* name;
    const char* cap;
    const char* what;
};

struct FailureKind {
    const char* name;
    std::function<TestRoute(HttpsTestServer&)> route;
    // The reason, with SIZE for the cap and WHAT for what was fetched.
    const char* reason;
};

void PrintTo(const FailureKind& kind, std::ostream* os) {
    *os << kind.name;
}

void PrintTo(const Fetched& fetched, std::ostream* os) {
    *os << fetched.name;
}

using WordingCase = std::tuple<FailureKind, Fetched>;

class FetchMeetingTest : public DownloadTest {
  protected:
    // Serves the failure where the fetch meets it, everything before it as it should be.
    KLAppUpdaterThread* workerMeeting(const TestRoute& failure, Fetched::Kind fetched) {
        const QString file = QString::fromLatin1(kFilePath);
        switch (fetched) {
            case Fetched::Kind::DownloadsPage:
                server_->setRoute(QStringLiteral("/downloads"), failure);
                return KLAppUpdaterThread::forCheck(server_->baseAddress(), QStringLiteral("1.0.0"));
            case Fetched::Kind::NewsPage:
                server_->setRoute(QStringLiteral("/news/index.html"), failure);
                return new KLNewsUpdaterThread(server_->baseAddress());
            case Fetched::Kind::Digest:
                serveFile(FileBody(1000));
                server_->setRoute(file + QStringLiteral(".sha256"), failure);
                break;
            case Fetched::Kind::File:
                serveFile(FileBody(1000));
                server_->setRoute(file, failure);
                break;
        }
        return KLAppUpdaterThread::forDownload(server_->baseAddress() + file);
    }
    // The reason with SIZE, WHAT and SITE filled in.
    QString expected(const char* reason, const Fetched& fetched) const {
        return QString::fromLatin1(reason)
            .replace("SIZE", QString::fromLatin1(fetched.cap))
            .replace("WHAT", QString::fromLatin1(fetched.what))
            .replace("SITE", server_->baseAddress());
    }
    // Nothing of a failed fetch stays, in the Downloads folder or elsewhere.
    void expectNothingKept() const {
        EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty())
            << FilesIn(downloadsFolder()).join(u' ').toStdString();
        EXPECT_TRUE(FilesIn(temporaryFolder()).isEmpty())
            << FilesIn(temporaryFolder()).join(u' ').toStdString();
    }
};

class FailureWordingTest : public FetchMeetingTest, public testing::WithParamInterface<WordingCase> {};

TEST_P(FailureWordingTest, NamesTheFailureAlike) {
    const auto& [kind, fetched] = GetParam();
    TransferLimits limits = KLAppUpdaterThread::limits();
    limits.pageCap = 64 * 1024;
    limits.downloadCap = 256 * 1024;
    KLAppUpdaterThread::setLimits(limits);
    const WorkerOutcome outcome = RunWorker(workerMeeting(kind.route(*server_), fetched.kind));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.reason.toStdString(), expected(kind.reason, fetched).toStdString());
    expectNothingKept();
}

std::function<TestRoute(HttpsTestServer&)> Status(int status, int64_t bodySize) {
    return [=](HttpsTestServer&) { return Page(QByteArray(bodySize, 'x'), status); };
}

TestRoute CutShort(HttpsTestServer&) {
    // Declared within every cap, the digest's too.
    TestRoute route = Page(QByteArray(4000, 'x'));
    route.chunkSize = 1000;
    route.abortAfter = 2000;
    return route;
}

TestRoute ClosedInsideTheHead(HttpsTestServer&) {
    TestRoute route = Page(QByteArray(20000, 'x'));
    route.headCut = 20;
    return route;
}

TestRoute Endless(HttpsTestServer&) {
    TestRoute route;
    route.omitLength = true;
    route.generator = [](int64_t) { return QByteArray(16 * 1024, 'x'); };
    return route;
}

TestRoute RedirectToHttp(HttpsTestServer& server) {
    return Redirect("http://127.0.0.1:" + QByteArray::number(server.port()) + "/elsewhere");
}

TestRoute RedirectLoop(HttpsTestServer& server) {
    server.setRoute(QStringLiteral("/loop"), Redirect(server.baseAddress().toLatin1() + "/loop"));
    return Redirect(server.baseAddress().toLatin1() + "/loop");
}

std::function<TestRoute(HttpsTestServer&)> RedirectTo(const QByteArray& location) {
    return [=](HttpsTestServer&) { return Redirect(location); };
}

std::function<TestRoute(HttpsTestServer&)> Raw(const QByteArray& answer) {
    return [=](HttpsTestServer&) {
        TestRoute route;
        route.rawAnswer = answer;
        return route;
    };
}

std::function<TestRoute(HttpsTestServer&)> Length(const QByteArray& header) {
    return [=](HttpsTestServer&) {
        TestRoute route = Page(QByteArray(1000, 'x'));
        route.lengthHeader = header;
        return route;
    };
}

constexpr char kClosedInside[] = "The server at SITE closed the connection before all of WHAT came.";

TestRoute ClosedAfterTheStatusLine(HttpsTestServer&) {
    TestRoute route = Page(QByteArray(20000, 'x'));
    route.headCut = 17;
    return route;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureWordingTest,
    testing::Combine(
        testing::Values(
            FailureKind{"NotFound", Status(404, 9), "The server answered with status 404."},
            FailureKind{"NotFoundEmpty", Status(404, 0), "The server answered with status 404."},
            // Status first: the body of an error page is not what was asked for.
            FailureKind{"NotFoundLarge", Status(404, 300 * 1024), "The server answered with status 404."},
            FailureKind{"ServerError", Status(500, 9), "The server answered with status 500."},
            FailureKind{"NoContent", Status(204, 0), "The server answered with status 204."},
            FailureKind{"CutShort", CutShort, kClosedInside},
            FailureKind{"ClosedInsideTheHead", ClosedInsideTheHead, kClosedInside},
            FailureKind{"ClosedAfterTheStatusLine", ClosedAfterTheStatusLine, kClosedInside},
            FailureKind{"EmptyReply", Raw(""),
                        "The server at SITE closed the connection without answering for WHAT."},
            FailureKind{"TooLarge", Endless, "The server sent more than SIZE for WHAT."},
            FailureKind{"RedirectToHttp", RedirectToHttp, "Only secure (HTTPS) addresses are used."},
            FailureKind{"RedirectLoop", RedirectLoop, "The server redirected the request more than 5 times."},
            FailureKind{"RedirectWithoutLocation", Status(302, 0), "The server answered with status 302."},
            FailureKind{"RedirectToFile", RedirectTo("file:///etc/passwd"),
                        "Only secure (HTTPS) addresses are used."},
            FailureKind{"RedirectToData", RedirectTo("data:text/plain,root"),
                        "Only secure (HTTPS) addresses are used."},
            FailureKind{"RedirectToAPortOutOfRange", RedirectTo("https://h:99999/"),
                        "The server at SITE redirected the request to an address that can't be used."},
            FailureKind{"NotHttp", Raw("NOT HTTP AT ALL\r\n\r\n"),
                        "The server at SITE sent an answer that can't be read."},
            FailureKind{"BrokenStatusLine", Raw("HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\nok"),
                        "The server at SITE sent an answer that can't be read."},
            FailureKind{"BrokenChunks",
                        Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n0\r\n\r\n"),
                        "The server at SITE sent an answer that can't be read."},
            FailureKind{"NegativeLength", Length("-5"), "The server declared an invalid length for WHAT."},
            FailureKind{"WordLength", Length("ten"), "The server declared an invalid length for WHAT."},
            FailureKind{"LengthOverTheCap", Length(QByteArray::number(600 * 1024 * 1024)),
                        "The server declared more than SIZE for WHAT."},
            FailureKind{"AbsurdLength", Length("100000000000000000000"),
                        "The server declared more than SIZE for WHAT."}),
        testing::Values(Fetched{Fetched::Kind::DownloadsPage, "DownloadsPage", "64 KB", "the downloads page"},
                        Fetched{Fetched::Kind::NewsPage, "NewsPage", "64 KB", "the news page"},
                        Fetched{Fetched::Kind::Digest, "Digest", "4 KB", "the digest of pennyroll_217.deb"},
                        Fetched{Fetched::Kind::File, "File", "256 KB", "pennyroll_217.deb"})),
    [](const testing::TestParamInfo<WordingCase>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// What each fetch is called where no cap is named.
const Fetched kDownloadsPage{Fetched::Kind::DownloadsPage, "DownloadsPage", "", "the downloads page"};
const Fetched kNewsPage{Fetched::Kind::NewsPage, "NewsPage", "", "the news page"};
const Fetched kDigest{Fetched::Kind::Digest, "Digest", "", "the digest of pennyroll_217.deb"};
const Fetched kFile{Fetched::Kind::File, "File", "", "pennyroll_217.deb"};

// --- Answers that never end: each is cut at its bound, not read on.

constexpr int64_t kHeaderBound = 64 * 1024;

struct EndlessHeadKind {
    const char* name;
    std::function<QByteArray(int64_t sent)> head;
};

void PrintTo(const EndlessHeadKind& kind, std::ostream* os) {
    *os << kind.name;
}

using HeaderBoundCase = std::tuple<EndlessHeadKind, Fetched>;

class HeaderBoundTest : public FetchMeetingTest, public testing::WithParamInterface<HeaderBoundCase> {};

TEST_P(HeaderBoundTest, FailsAtTheBoundAndKeepsNothing) {
    const auto& [kind, fetched] = GetParam();
    TestRoute route;
    route.endlessHead = kind.head;
    // Paced, so that what the server sent shows how much was read.
    route.chunkSize = 1024;
    route.chunkDelayMs = 1;
    const WorkerOutcome outcome = RunWorker(workerMeeting(route, fetched.kind));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.reason.toStdString(),
              expected("The server sent more than 64 KB of headers for WHAT.", fetched).toStdString());
    EXPECT_LT(server_->bytesSent(), 16 * kHeaderBound);
    expectNothingKept();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderBoundTest,
    testing::Combine(testing::Values(EndlessHeadKind{"EndlessHeader",
                                                     [](int64_t sent) {
                                                         QByteArray lines;
                                                         for (int line = 0; line < 16; ++line) {
                                                             lines += "X-Filler-" + QByteArray::number(sent) +
                                                                      '-' + QByteArray::number(line) + ": " +
                                                                      QByteArray(40, 'y') + "\r\n";
                                                         }
                                                         return lines;
                                                     }},
                                     EndlessHeadKind{"EndlessLine",
                                                     [](int64_t sent) {
                                                         return sent == 0 ? QByteArray("X-Long: ")
                                                                          : QByteArray(1024, 'z');
                                                     }}),
                     testing::Values(kDownloadsPage, kNewsPage, kDigest, kFile)),
    [](const testing::TestParamInfo<HeaderBoundCase>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A header just under the bound, in interim answers and chunks, is an answer like any other.
TEST_F(FetchMeetingTest, AnswersWithinTheBoundsAreRead) {
    const QByteArray filler = "X-Filler: " + QByteArray(60 * 1024, 'y') + "\r\n";
    const QByteArray body = FileBody(3000);
    server_->setRoute(QString::fromLatin1(kFilePath) + QStringLiteral(".sha256"),
                      Page(Sha256Hex(body) + "  pennyroll_217.deb\n"));
    TestRoute file;
    file.rawAnswer = "HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\nHTTP/1.1 200 OK\r\n" + filler +
                     "Transfer-Encoding: chunked\r\n\r\n" + "10; name=value\r\n" + body.left(16) + "\r\n" +
                     QByteArray::number(body.size() - 16, 16) + "\r\n" + body.mid(16) +
                     "\r\n0\r\nX-Trailer: t\r\n\r\n";
    server_->setRoute(QString::fromLatin1(kFilePath), file);
    const WorkerOutcome outcome = download();
    ASSERT_TRUE(outcome.success) << outcome.reason.toStdString();
    EXPECT_EQ(ReadAll(*outcome.downloadPath), body);
    EXPECT_EQ(outcome.doneLength, body.size());
}

// A declared length over the real cap is named as declared: nothing of it came.
TEST_F(DownloadTest, ALengthOverTheCapIsNamedAsDeclared) {
    KLAppUpdaterThread::setLimits([] {
        TransferLimits limits = KLAppUpdaterThread::limits();
        limits.downloadCap = TransferLimits().downloadCap;
        return limits;
    }());
    const QByteArray body = FileBody(1000);
    serveFile(body);
    TestRoute route = Page(body);
    route.lengthHeader = QByteArray::number(600 * 1024 * 1024);
    ServeFileRoute(*server_, route);
    const WorkerOutcome outcome = download();
    EXPECT_EQ(outcome.reason.toStdString(), "The server declared more than 512 MB for pennyroll_217.deb.");
    EXPECT_LT(server_->bytesSent(), 64 * 1024);
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty());
}

// --- Deadlines that trickling bytes do not put off

struct TrickleCase {
    const char* name;
    Fetched fetched;
    bool inHeader;
    const char* reason;
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
    *os << c.name;
}

class TrickleTest : public FetchMeetingTest, public testing::WithParamInterface<TrickleCase> {};

TEST_P(TrickleTest, EndsAtItsDeadline) {
    const TrickleCase& c = GetParam();
    TransferLimits limits = KLAppUpdaterThread::limits();
    // Long enough for the connection to be made on a busy machine, so the deadline meets the trickle.
    (c.inHeader ? limits.headerTimeout : limits.checkTimeout) = std::chrono::milliseconds(2000);
    KLAppUpdaterThread::setLimits(limits);
    TestRoute route;
    route.omitLength = true;
    route.chunkSize = 1;
    route.chunkDelayMs = 20;
    const auto oneByte = [](int64_t) { return QByteArray("x"); };
    if (c.inHeader) {
        route.endlessHead = oneByte;
    } else {
        route.generator = oneByte;
    }
    const WorkerOutcome outcome = RunWorker(workerMeeting(route, c.fetched.kind));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.reason.toStdString(), expected(c.reason, c.fetched).toStdString());
    expectNothingKept();
}

constexpr char kNoWholeHeader[] = "The server at SITE did not send a whole header for WHAT within 2 seconds.";
constexpr char kNotAllSent[] = "The server did not send all of WHAT within 2 seconds.";

// The file has no whole deadline: it shows its progress and Cancel ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrickleTest,
    testing::Values(TrickleCase{"HeaderOfDownloadsPage", kDownloadsPage, true, kNoWholeHeader},
                    TrickleCase{"HeaderOfNewsPage", kNewsPage, true, kNoWholeHeader},
                    TrickleCase{"HeaderOfDigest", kDigest, true, kNoWholeHeader},
                    TrickleCase{"HeaderOfFile", kFile, true, kNoWholeHeader},
                    TrickleCase{"DownloadsPage", kDownloadsPage, false, kNotAllSent},
                    TrickleCase{"NewsPage", kNewsPage, false, kNotAllSent},
                    TrickleCase{"Digest", kDigest, false, kNotAllSent}),
    [](const testing::TestParamInfo<TrickleCase>& info) { return std::string(info.param.name); });

TEST_F(FetchMeetingTest, CancelEndsATricklingCheck) {
    TestRoute route;
    route.omitLength = true;
    route.chunkSize = 1;
    route.chunkDelayMs = 20;
    route.generator = [](int64_t) { return QByteArray("x"); };
    KLAppUpdaterThread* worker = workerMeeting(route, Fetched::Kind::DownloadsPage);
    int completions = 0;
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context, [&] { ++completions; });
    QString reason;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context,
                     [&] { reason = worker->failureReason(); });
    const QPointer<KLAppUpdaterThread> alive(worker);
    worker->start();
    ASSERT_TRUE(WaitUntil([&] { return server_->bytesSent() > 200; }));
    worker->cancel();
    ASSERT_TRUE(WaitUntil([&] { return !alive; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(reason.toStdString(), "Cancelled.");
}

// --- Certificates: the server was reached; what is wrong with its certificate is said.

struct CertificateCase {
    const char* name;
    const TestCertificate& (*certificate)();
    const char* fault;
};

void PrintTo(const CertificateCase& c, std::ostream* os) {
    *os << c.name;
}

class CertificateTest : public UpdatesTest, public testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateTest, SaysTheCertificateIsNotTrustedAndWhy) {
    HttpsTestServer impostor(GetParam().certificate());
    impostor.setRoute(QStringLiteral("/downloads"), Page(kGoodPage));
    impostor.setRoute(QStringLiteral("/news/index.html"), Page("<p>news</p>"));
    const std::function<KLAppUpdaterThread*()> workers[] = {
        [&] { return KLAppUpdaterThread::forCheck(impostor.baseAddress(), QStringLiteral("1.0")); },
        [&] { return new KLNewsUpdaterThread(impostor.baseAddress()); }};
    for (const auto& worker : workers) {
        const WorkerOutcome outcome = RunWorker(worker());
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.reason.toStdString(),
                  QStringLiteral("The server at %1 was reached, but its certificate is not trusted: %2")
                      .arg(impostor.baseAddress(), QString::fromLatin1(GetParam().fault))
                      .toStdString());
    }
    EXPECT_TRUE(impostor.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CertificateTest,
    testing::Values(CertificateCase{"SelfSigned", UntrustedCertificate,
                                    "it is signed only by itself, not by an authority this computer trusts."},
                    CertificateCase{"UnknownIssuer", UnknownIssuerCertificate,
                                    "it is not signed by an authority this computer trusts."},
                    CertificateCase{"Expired", ExpiredCertificate, "it has expired."},
                    CertificateCase{"WrongName", WrongNameCertificate,
                                    "it was made out for another name than 127.0.0.1."}),
    [](const testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AFullDiskKeepsNoFile) {
    const QByteArray body = FileBody(400 * 1024);
    serveFile(body);
    QDir().mkpath(downloadsFolder());
    // Writes past the limit fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const WorkerOutcome outcome = download();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty()) << FilesIn(downloadsFolder()).join(u' ').toStdString();
}

TEST_F(DownloadTest, CancelEndsOnceAndRemovesThePartialFile) {
    const QByteArray body = FileBody(400 * 1024);
    serveFile(body);
    TestRoute stalled = Page(body);
    stalled.chunkSize = 16 * 1024;
    stalled.stallAfter = 100 * 1024;
    ServeFileRoute(*server_, stalled);
    KLAppUpdaterThread* worker =
        KLAppUpdaterThread::forDownload(server_->baseAddress() + QString::fromLatin1(kFilePath));
    int completions = 0;
    bool success = true;
    QObject context;
    QObject::connect(worker, &KLAppUpdaterThread::completed, &context, [&] {
        ++completions;
        success = worker->wasSuccessful();
    });
    const QPointer<KLAppUpdaterThread> alive(worker);
    worker->start();
    ASSERT_TRUE(WaitUntil([&] { return worker->doneLength() >= 100 * 1024; }));
    worker->cancel();
    worker->cancel();
    ASSERT_TRUE(WaitUntil([&] { return !alive; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(success);
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty()) << FilesIn(downloadsFolder()).join(u' ').toStdString();
}

TEST_F(DownloadTest, CancelRacingTheEndGivesOneCompletionAndAConsistentFile) {
    const QByteArray body = FileBody(64 * 1024);
    serveFile(body);
    for (int round = 0; round < 20; ++round) {
        QDir(downloadsFolder()).removeRecursively();
        KLAppUpdaterThread* worker =
            KLAppUpdaterThread::forDownload(server_->baseAddress() + QString::fromLatin1(kFilePath));
        int completions = 0;
        bool success = false;
        QObject context;
        QObject::connect(worker, &KLAppUpdaterThread::completed, &context, [&] {
            ++completions;
            success = worker->wasSuccessful();
        });
        const QPointer<KLAppUpdaterThread> alive(worker);
        worker->start();
        WaitUntil([&] { return !alive || worker->doneLength() > 0; }, 5000);
        if (alive) {
            worker->cancel();
        }
        ASSERT_TRUE(WaitUntil([&] { return !alive; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(completions, 1);
        // Either the whole verified file or nothing.
        const QStringList files = FilesIn(downloadsFolder());
        if (success) {
            ASSERT_EQ(files, QStringList{QStringLiteral("pennyroll_217.deb")});
            EXPECT_EQ(ReadAll(downloaded(files[0])), body);
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
        }
    }
}

}  // namespace
}  // namespace testing_support
