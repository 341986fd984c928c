#include "updates/curl_fetch.h"

#include "platform/base/bundle_info.h"
#include "tests/updates/connect_test_proxy.h"
#include "tests/updates/unanswered_lookups.h"
#include "tests/updates/updates_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

struct FetchResult {
    bool finished = false;
    CurlFetch::Failure failure = CurlFetch::Failure::None;
    int status = 0;
    QByteArray body;
    QString detail;
};

FetchResult Fetch(const QString& address, int64_t cap = 1024 * 1024) {
    FetchResult result;
    CurlFetch fetch;
    QObject::connect(&fetch, &CurlFetch::readyRead, [&] { result.body += fetch.takeBody(); });
    QObject::connect(&fetch, &CurlFetch::finished, [&] {
        result.finished = true;
        result.failure = fetch.failure();
        result.status = fetch.status();
        result.detail = fetch.failureDetail();
    });
    CurlFetch::Limits limits;
    limits.bodyCap = cap;
    limits.headerTimeout = std::chrono::milliseconds(15000);
    limits.idleTimeout = std::chrono::milliseconds(15000);
    limits.totalTimeout = std::chrono::milliseconds(15000);
    fetch.start(QUrl(address), limits);
    EXPECT_TRUE(WaitUntil([&] { return result.finished; }));
    return result;
}

class CurlFetchTest : public UpdatesTest {
  protected:
    FetchResult fetchRaw(const QByteArray& answer) {
        TestRoute route;
        route.rawAnswer = answer;
        server_->setRoute(QStringLiteral("/page"), route);
        return Fetch(server_->baseAddress() + QStringLiteral("/page"));
    }
};

// --- Answers read as well-kept clients read them

struct ReadingCase {
    const char* name;
    QByteArray answer;
    // The body read, when the fetch succeeds.
    QByteArray body;
    CurlFetch::Failure failure = CurlFetch::Failure::None;
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerReadingTest : public CurlFetchTest, public testing::WithParamInterface<ReadingCase> {};

TEST_P(AnswerReadingTest, ReadsTheBodyOrFails) {
    const ReadingCase& c = GetParam();
    const FetchResult result = fetchRaw(c.answer);
    EXPECT_EQ(result.failure, c.failure) << result.detail.toStdString();
    if (c.failure == CurlFetch::Failure::None) {
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body.toStdString(), c.body.toStdString());
    }
}

constexpr char kOk[] = "HTTP/1.1 200 OK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerReadingTest,
    testing::Values(
        ReadingCase{"LengthWithLeadingZeros",
                    QByteArray(kOk) + "Content-Length: 0000000000000000002\r\n\r\nok", "ok"},
        ReadingCase{"SameLengthTwice", QByteArray(kOk) + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok",
                    "ok"},
        ReadingCase{"SameLengthListed", QByteArray(kOk) + "Content-Length: 2, 2\r\n\r\nok", "ok"},
        ReadingCase{"SpaceBeforeTheColon", QByteArray(kOk) + "X-A : b\r\nContent-Length: 2\r\n\r\nok", "ok"},
        ReadingCase{"TwoSpacesInTheStatusLine", "HTTP/1.1  200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
        ReadingCase{"ChunkSizeOfSixteenDigits",
                    QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n0000000000000002\r\nok\r\n0\r\n\r\n",
                    "ok"},
        ReadingCase{
            "ChunksWithExtensionsAndTrailers",
            QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n1;a=b\r\no\r\n1\r\nk\r\n0\r\nX-T: t\r\n\r\n",
            "ok"},
        ReadingCase{"InterimAnswerFirst",
                    "HTTP/1.1 100 Continue\r\n\r\n" + QByteArray(kOk) + "Content-Length: 2\r\n\r\nok", "ok"},
        ReadingCase{"LengthEndsTheBody", QByteArray(kOk) + "Content-Length: 2\r\n\r\nokay", "ok"},
        ReadingCase{"BodyUntilClose", QByteArray(kOk) + "\r\nuntil the end", "until the end"},
        ReadingCase{"ChunkSizeWithPrefix",
                    QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n0x2\r\nok\r\n0\r\n\r\n", "",
                    CurlFetch::Failure::NotHttp},
        ReadingCase{"ChunkSizeAfterSpace",
                    QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n 2\r\nok\r\n0\r\n\r\n", "",
                    CurlFetch::Failure::NotHttp},
        ReadingCase{"ChunkSizeAfterVerticalTab",
                    QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n\v2\r\nok\r\n0\r\n\r\n", "",
                    CurlFetch::Failure::NotHttp},
        // Chunked must be the last coding, on one line or two.
        ReadingCase{"GzipAfterChunkedOnTwoLines",
                    QByteArray(kOk) +
                        "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                    "", CurlFetch::Failure::NotHttp},
        ReadingCase{"GzipAfterChunkedOnOneLine",
                    QByteArray(kOk) + "Transfer-Encoding: chunked, gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n", "",
                    CurlFetch::Failure::NotHttp},
        ReadingCase{"NoHttpAtAll", "SSH-2.0-OpenSSH\r\n\r\n", "", CurlFetch::Failure::NotHttp},
        ReadingCase{"EmptyReply", "", "", CurlFetch::Failure::EmptyReply},
        ReadingCase{"CutInsideTheHead", QByteArray(kOk) + "Content-Le", "", CurlFetch::Failure::EndedEarly},
        ReadingCase{"CutInsideTheBody", QByteArray(kOk) + "Content-Length: 5\r\n\r\nok", "",
                    CurlFetch::Failure::EndedEarly},
        ReadingCase{"CutInsideAChunk", QByteArray(kOk) + "Transfer-Encoding: chunked\r\n\r\n5\r\nok", "",
                    CurlFetch::Failure::EndedEarly},
        ReadingCase{"LengthThatIsNoNumber", QByteArray(kOk) + "Content-Length: two\r\n\r\nok", "",
                    CurlFetch::Failure::InvalidLength}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

// A switch of protocols nobody asked for is the answer, not an interim one before it.
TEST_F(CurlFetchTest, AnUnaskedSwitchOfProtocolsIsTheAnswer) {
    const QByteArray after = QByteArray(kOk) + "Content-Length: 2\r\n\r\nok";
    const FetchResult result = fetchRaw("HTTP/1.1 101 Switching Protocols\r\n\r\n" + after);
    EXPECT_EQ(result.failure, CurlFetch::Failure::None);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.body, after);
}

// --- The request

TEST_F(CurlFetchTest, TheRequestNamesHostPortAndProgramAndAsksForTheBytesAsPublished) {
    server_->setRoute(QStringLiteral("/page"), Page("ok"));
    const FetchResult result = Fetch(server_->baseAddress() + QStringLiteral("/page?a=b"));
    ASSERT_EQ(result.failure, CurlFetch::Failure::None);
    ASSERT_EQ(server_->requestHeads().size(), 1);
    const QByteArray head = server_->requestHeads().first();
    EXPECT_TRUE(head.startsWith("GET /page?a=b HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server_->port()) + "\r\n"))
        << head.constData();
    EXPECT_TRUE(
        head.contains(QByteArray("\r\nUser-Agent: ") + bundle::kName + '/' + bundle::kVersion + "\r\n"))
        << head.constData();
    EXPECT_TRUE(head.contains("\r\nAccept-Encoding: identity\r\n")) << head.constData();
}

// A name is resolved on the way (here to a server whose certificate names only its address).
TEST_F(CurlFetchTest, ANameIsResolvedAndHeldToTheCertificate) {
    server_->setRoute(QStringLiteral("/page"), Page("ok"));
    const FetchResult result = Fetch(QStringLiteral("https://localhost:%1/page").arg(server_->port()));
    EXPECT_EQ(result.failure, CurlFetch::Failure::Untrusted);
    EXPECT_EQ(result.detail.toStdString(), "it was made out for another name than localhost.");
}

// The sentences around the system's words for a failure are English: so are those words.
TEST_F(CurlFetchTest, ARefusedConnectionIsToldInEnglishUnderAnyLocale) {
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    if (!std::setlocale(LC_MESSAGES, "de_DE.UTF-8") && !std::setlocale(LC_MESSAGES, "ja_JP.UTF-8")) {
        GTEST_SKIP() << "no locale with translated messages on this machine";
    }
    const ClosedPort closed;
    const FetchResult result = Fetch(QStringLiteral("https://127.0.0.1:%1/page").arg(closed.number()));
    std::setlocale(LC_MESSAGES, before.c_str());
    EXPECT_EQ(result.failure, CurlFetch::Failure::Unreachable);
    EXPECT_EQ(result.detail.toStdString(), "Connection refused.");
}

// A server on the address's port that speaks plain HTTP, not TLS.
TEST_F(CurlFetchTest, AServerWithoutTlsIsToldInPlainWords) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, [&plain] {
        QTcpSocket* client = plain.nextPendingConnection();
        // As a web server does: it reads the greeting, answers it as a request and closes.
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
            client->readAll();
            client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            client->disconnectFromHost();
        });
    });
    const FetchResult result = Fetch(QStringLiteral("https://127.0.0.1:%1/page").arg(plain.serverPort()));
    EXPECT_EQ(result.failure, CurlFetch::Failure::Unreachable);
    EXPECT_EQ(result.detail.toStdString(), "no secure (HTTPS) connection could be made with it.");
}

// --- Proxies from the environment, as curl reads them

class ProxiedFetchTest : public CurlFetchTest {
  protected:
    void SetUp() override {
        CurlFetchTest::SetUp();
        proxiedServer_ = std::make_unique<HttpsTestServer>(ProxiedHostCertificate());
        proxiedServer_->setRoute(QStringLiteral("/page"), Page("through the proxy"));
        proxy_ = std::make_unique<ConnectTestProxy>(proxiedServer_->port());
    }
    // Reachable through the proxy only: nothing else resolves the name.
    QString proxiedAddress() const { return QStringLiteral("https://%1:8443/page").arg(kProxiedHost); }

    std::unique_ptr<HttpsTestServer> proxiedServer_;
    std::unique_ptr<ConnectTestProxy> proxy_;
};

class ProxyTest : public ProxiedFetchTest, public testing::WithParamInterface<const char*> {};

TEST_P(ProxyTest, TheFetchGoesThroughTheProxyWithItsUserAndPassword) {
    const ScopedVariable proxy(GetParam(), proxy_->address("someone:secret"));
    const FetchResult result = Fetch(proxiedAddress());
    ASSERT_EQ(result.failure, CurlFetch::Failure::None);
    // The server's status, not the one of the proxy's answer to the tunnel.
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, QByteArray("through the proxy"));
    ASSERT_EQ(proxy_->requests().size(), 1);
    const QByteArray connect = proxy_->requests().first();
    EXPECT_TRUE(connect.startsWith(QByteArray("CONNECT ") + kProxiedHost + ":8443 HTTP/1.1\r\n"))
        << connect.constData();
    EXPECT_TRUE(connect.contains("\r\nProxy-Authorization: Basic " + QByteArray("someone:secret").toBase64()))
        << connect.constData();
    ASSERT_EQ(proxiedServer_->requestHeads().size(), 1);
    EXPECT_TRUE(proxiedServer_->requestHeads().first().contains(QByteArray("\r\nHost: ") + kProxiedHost +
                                                                ":8443\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Variables, ProxyTest,
                         testing::Values("https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_F(ProxyTest, NoProxyNamesTheHostsReachedDirectly) {
    const ScopedVariable proxy("https_proxy", proxy_->address());
    const ScopedVariable bypass("no_proxy", "localhost,127.0.0.1");
    server_->setRoute(QStringLiteral("/page"), Page("direct"));
    const FetchResult result = Fetch(server_->baseAddress() + QStringLiteral("/page"));
    EXPECT_EQ(result.failure, CurlFetch::Failure::None);
    EXPECT_EQ(result.body, QByteArray("direct"));
    EXPECT_TRUE(proxy_->requests().isEmpty());
}

// A proxy for plain HTTP is never one for HTTPS.
TEST_F(ProxyTest, TheHttpProxyIsNotUsedForHttps) {
    const ScopedVariable proxy("http_proxy", proxy_->address());
    server_->setRoute(QStringLiteral("/page"), Page("direct"));
    const FetchResult result = Fetch(server_->baseAddress() + QStringLiteral("/page"));
    EXPECT_EQ(result.failure, CurlFetch::Failure::None);
    EXPECT_TRUE(proxy_->requests().isEmpty());
}

TEST_F(ProxyTest, AProxyThatCantBeReachedIsNamed) {
    const ClosedPort closed;
    const uint16_t port = closed.number();
    const ScopedVariable proxy("https_proxy", "http://127.0.0.1:" + QByteArray::number(port));
    const FetchResult result = Fetch(proxiedAddress());
    EXPECT_EQ(result.failure, CurlFetch::Failure::Unreachable);
    EXPECT_EQ(result.detail.toStdString(), "the connection to the proxy 127.0.0.1:" + std::to_string(port) +
                                               " failed: Connection refused.");
}

TEST_F(ProxyTest, AProxyThatRefusesTheTunnelIsNamed) {
    const struct {
        int status;
        const char* detail;
    } refusals[] = {
        {403, "the proxy answered with status 403."},
        {407, "the proxy asks for a user name and password that it accepts (status 407)."},
    };
    const ScopedVariable proxy("https_proxy", proxy_->address("someone:wrong"));
    for (const auto& refusal : refusals) {
        proxy_->refuseWith(refusal.status);
        const FetchResult result = Fetch(proxiedAddress());
        EXPECT_EQ(result.failure, CurlFetch::Failure::Unreachable) << refusal.status;
        EXPECT_EQ(result.detail.toStdString(), refusal.detail);
    }
    EXPECT_TRUE(proxiedServer_->requestHeads().isEmpty());
}

// A proxy that ends the connection before the tunnel has carried anything is
// named, as curl names it, not the server, which was never reached.
struct ProxyEndingCase {
    const char* name;
    ConnectTestProxy::Ending ending;
    const char* detail;  // PROXY: its address and port
};

void PrintTo(const ProxyEndingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyEndingTest : public ProxiedFetchTest, public testing::WithParamInterface<ProxyEndingCase> {};

TEST_P(ProxyEndingTest, NamesTheProxy) {
    const ScopedVariable proxy("https_proxy", proxy_->address());
    proxy_->endWith(GetParam().ending);
    const FetchResult result = Fetch(proxiedAddress());
    EXPECT_EQ(result.failure, CurlFetch::Failure::Unreachable);
    const QString where = QString::fromLatin1(proxy_->address()).mid(int(std::strlen("http://")));
    EXPECT_EQ(result.detail.toStdString(),
              QString::fromLatin1(GetParam().detail).replace(QStringLiteral("PROXY"), where).toStdString());
    EXPECT_TRUE(proxiedServer_->requestHeads().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyEndingTest,
    testing::Values(ProxyEndingCase{"AtOnce", ConnectTestProxy::Ending::CloseAtOnce,
                                    "the proxy PROXY closed the connection without answering."},
                    ProxyEndingCase{"AfterTheRequest", ConnectTestProxy::Ending::CloseAfterTheRequest,
                                    "the proxy PROXY closed the connection without answering."},
                    ProxyEndingCase{"AfterTheGrant", ConnectTestProxy::Ending::CloseAfterTheGrant,
                                    "no secure (HTTPS) connection could be made with it through the proxy "
                                    "PROXY."}),
    [](const testing::TestParamInfo<ProxyEndingCase>& info) { return std::string(info.param.name); });

// A proxy setting that can't be used is named with its variable, as curl
// picks it, and its value without the password.
struct ProxySettingCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    CurlFetch::Failure failure;
    const char* detail;
};

void PrintTo(const ProxySettingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxySettingTest : public CurlFetchTest, public testing::WithParamInterface<ProxySettingCase> {};

TEST_P(ProxySettingTest, NamesTheSettingWithoutItsPassword) {
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const auto& [name, value] : GetParam().variables) {
        variables.push_back(std::make_unique<ScopedVariable>(name, value));
    }
    const FetchResult result = Fetch(QStringLiteral("https://%1:8443/page").arg(kProxiedHost));
    EXPECT_EQ(result.failure, GetParam().failure);
    EXPECT_EQ(result.detail.toStdString(), GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxySettingTest,
    testing::Values(
        ProxySettingCase{"PortOutOfRange",
                         {{"https_proxy", "http://someone:secret@127.0.0.1:99999"}},
                         CurlFetch::Failure::UnusableProxy,
                         "https_proxy (\"http://someone@127.0.0.1:99999\") can't be used: it is not a valid "
                         "proxy address."},
        ProxySettingCase{"PortThatIsNoNumber",
                         {{"HTTPS_PROXY", "http://127.0.0.1:notaport"}},
                         CurlFetch::Failure::UnusableProxy,
                         "HTTPS_PROXY (\"http://127.0.0.1:notaport\") can't be used: it is not a valid proxy "
                         "address."},
        ProxySettingCase{
            "BlankInTheHost",
            {{"all_proxy", "http://someone:secret@bad host:3128"}},
            CurlFetch::Failure::UnusableProxy,
            "all_proxy (\"http://someone@bad host:3128\") can't be used: it is not a valid proxy "
            "address."},
        ProxySettingCase{"SchemeAlone",
                         {{"ALL_PROXY", "ftp://"}},
                         CurlFetch::Failure::UnusableProxy,
                         "ALL_PROXY (\"ftp://\") can't be used: it is not a valid proxy address."},
        ProxySettingCase{"KindNotSpoken",
                         {{"https_proxy", "ftp://someone:secret@127.0.0.1:21"}},
                         CurlFetch::Failure::UnusableProxy,
                         "https_proxy (\"ftp://someone@127.0.0.1:21\") can't be used: only http, https and "
                         "socks proxies are supported."},
        // An empty variable counts as unset, in curl's order of them.
        ProxySettingCase{"EmptyOnesSkipped",
                         {{"https_proxy", ""}, {"HTTPS_PROXY", ""}, {"ALL_PROXY", "http://x y"}},
                         CurlFetch::Failure::UnusableProxy,
                         "ALL_PROXY (\"http://x y\") can't be used: it is not a valid proxy address."},
        ProxySettingCase{"TheFirstInCurlsOrder",
                         {{"all_proxy", "http://127.0.0.1:1"}, {"https_proxy", "http://x y"}},
                         CurlFetch::Failure::UnusableProxy,
                         "https_proxy (\"http://x y\") can't be used: it is not a valid proxy address."},
        // kUnfoundHost, which the lookups of this program never find.
        ProxySettingCase{
            "NameNotFound",
            {{"https_proxy", "someone:secret@unfound.pennyroll.test:3128"}},
            CurlFetch::Failure::Unreachable,
            "the name of the proxy in https_proxy (\"someone@unfound.pennyroll.test:3128\") can't "
            "be found."}),
    [](const testing::TestParamInfo<ProxySettingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testing_support
