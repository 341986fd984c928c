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
    const QString site = QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort());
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

TEST_F(UpdateCheckTest, AnUntrustedCertificateFails) {
    HttpsTestServer impostor(UntrustedCertificate());
    impostor.setRoute(QStringLiteral("/downloads"), Page(kGoodPage));
    const WorkerOutcome outcome =
        RunWorker(KLAppUpdaterThread::forCheck(impostor.baseAddress(), QStringLiteral("1.0")));
    EXPECT_FALSE(outcome.success);
    EXPECT_TRUE(impostor.requests().isEmpty());
    EXPECT_TRUE(outcome.reason.startsWith(
        QStringLiteral("The server at %1 can't be reached: ").arg(impostor.baseAddress())))
        << outcome.reason.toStdString();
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

class FailureWordingTest : public DownloadTest, public testing::WithParamInterface<WordingCase> {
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
};

TEST_P(FailureWordingTest, NamesTheFailureAlike) {
    const auto& [kind, fetched] = GetParam();
    TransferLimits limits = KLAppUpdaterThread::limits();
    limits.pageCap = 64 * 1024;
    limits.downloadCap = 256 * 1024;
    KLAppUpdaterThread::setLimits(limits);
    const WorkerOutcome outcome = RunWorker(workerMeeting(kind.route(*server_), fetched.kind));
    EXPECT_FALSE(outcome.success);
    const QString reason = QString::fromLatin1(kind.reason)
                               .replace("SIZE", QString::fromLatin1(fetched.cap))
                               .replace("WHAT", QString::fromLatin1(fetched.what));
    EXPECT_EQ(outcome.reason.toStdString(), reason.toStdString());
    EXPECT_TRUE(FilesIn(downloadsFolder()).isEmpty());
}

std::function<TestRoute(HttpsTestServer&)> Status(int status, int64_t bodySize) {
    return [=](HttpsTestServer&) { return Page(QByteArray(bodySize, 'x'), status); };
}

TestRoute CutShort(HttpsTestServer&) {
    TestRoute route = Page(QByteArray(20000, 'x'));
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
            FailureKind{"CutShort", CutShort, "The download ended early."},
            FailureKind{"ClosedInsideTheHead", ClosedInsideTheHead, "The download ended early."},
            FailureKind{"TooLarge", Endless, "The server sent more than SIZE for WHAT."},
            FailureKind{"RedirectToHttp", RedirectToHttp, "Only secure (HTTPS) addresses are used."},
            FailureKind{"RedirectLoop", RedirectLoop,
                        "The server redirected the request more than 5 times."}),
        testing::Values(Fetched{Fetched::Kind::DownloadsPage, "DownloadsPage", "64 KB", "the downloads page"},
                        Fetched{Fetched::Kind::NewsPage, "NewsPage", "64 KB", "the news page"},
                        Fetched{Fetched::Kind::Digest, "Digest", "4 KB", "the digest of pennyroll_217.deb"},
                        Fetched{Fetched::Kind::File, "File", "256 KB", "pennyroll_217.deb"})),
    [](const testing::TestParamInfo<WordingCase>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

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
