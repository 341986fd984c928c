/*
 * Tests how a page of download links becomes the answer whether a newer release exists. The cases
 * go from the parts to the whole: reading the running version, writing and ordering versions,
 * reading a version out of one link, and then CheckForNewVersion, which picks the highest file on
 * a page and compares it with the running version. Several pages plant links with higher numbers
 * than the right answer, so that accepting one wrongly changes the result.
 */
#include "updates/version_check.h"

#include "updates/app_version.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Links must start with this name and an underscore; the candidate cases show that letter case
// does not matter.
const QString kKey = QStringLiteral("pennyroll");

struct RunningVersionCase {
    const char* text;
    std::optional<AppVersion> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace.
void PrintTo(const RunningVersionCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class RunningVersionTest : public testing::TestWithParam<RunningVersionCase> {};

// Missing parts count as 0, so "7" is 7.0.0. Only the third part may carry letters: "3.1.2b" keeps
// the 2 and "3.1.b2" falls back to 0, while "1.x.3" is refused. So are a fourth part, a leading
// blank and 9999999999, which is beyond 32 bits.
TEST_P(RunningVersionTest, ReadsOnlyNumberedVersions) {
    EXPECT_EQ(ParseRunningVersion(QString::fromLatin1(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningVersionTest,
    testing::Values(RunningVersionCase{"1.0.0", AppVersion{1, 0, 0}},
                    RunningVersionCase{"3.1.b2", AppVersion{3, 1, 0}},
                    RunningVersionCase{"3.1.2b", AppVersion{3, 1, 2}},
                    RunningVersionCase{"01.002.0003", AppVersion{1, 2, 3}},
                    RunningVersionCase{"2.5", AppVersion{2, 5, 0}},
                    RunningVersionCase{"7", AppVersion{7, 0, 0}}, RunningVersionCase{"", std::nullopt},
                    RunningVersionCase{"dev", std::nullopt}, RunningVersionCase{"1.x.3", std::nullopt},
                    RunningVersionCase{"1.2.3.4", std::nullopt}, RunningVersionCase{" 1.2", std::nullopt},
                    RunningVersionCase{"1.9999999999", std::nullopt}));

TEST(VersionTextTest, LeavesOutAZeroPatch) {
    EXPECT_EQ(VersionText({3, 2, 0}), QStringLiteral("3.2"));
    EXPECT_EQ(VersionText({3, 2, 1}), QStringLiteral("3.2.1"));
}

// Packing a version into one number with four digits for the patch would make 2.1.10000 equal to
// 2.2.0; comparing part by part keeps them in order.
TEST(AppVersionTest, ComparesAsATupleWhateverThePatchSize) {
    EXPECT_LT((AppVersion{2, 1, 9999}), (AppVersion{2, 1, 10000}));
    EXPECT_LT((AppVersion{2, 1, 10000}), (AppVersion{2, 2, 0}));
    EXPECT_LT((AppVersion{2, 9, 9999999}), (AppVersion{3, 0, 0}));
}

struct CandidateCase {
    const char* link;
    std::optional<AppVersion> expected;
};

void PrintTo(const CandidateCase& c, std::ostream* os) {
    *os << c.link;
}

class CandidateTest : public testing::TestWithParam<CandidateCase> {};

// The first digit is the major version, the second the minor and the rest the patch, so 2110 is
// 2.1.10. Three to nine digits are accepted: 21 leaves no patch, and 1234567890 is one digit too
// long. The link must be a bare file name with a single .deb or .zip ending.
TEST_P(CandidateTest, TakesOnlyThisApplicationsNumberedFiles) {
    EXPECT_EQ(CandidateVersion(QString::fromLatin1(GetParam().link), kKey), GetParam().expected)
        << GetParam().link;
}

INSTANTIATE_TEST_SUITE_P(Cases, CandidateTest,
                         testing::Values(CandidateCase{"pennyroll_217.deb", AppVersion{2, 1, 7}},
                                         CandidateCase{"pennyroll_2110.zip", AppVersion{2, 1, 10}},
                                         CandidateCase{"Pennyroll_300.deb", AppVersion{3, 0, 0}},
                                         CandidateCase{"pennyroll_123456789.deb", AppVersion{1, 2, 3456789}},
                                         CandidateCase{"pennyroll_21.deb", std::nullopt},
                                         CandidateCase{"pennyroll_1234567890.deb", std::nullopt},
                                         CandidateCase{"pennyroll_ab3.deb", std::nullopt},
                                         CandidateCase{"pennyroll_2x7.deb", std::nullopt},
                                         CandidateCase{"pennyroll_217b.deb", std::nullopt},
                                         CandidateCase{"other_300.deb", std::nullopt},
                                         CandidateCase{"pennyroll_300.dmg", std::nullopt},
                                         CandidateCase{"pennyroll_300.deb.zip", std::nullopt},
                                         CandidateCase{"pennyroll_300.zip.deb", std::nullopt},
                                         CandidateCase{"pennyroll_300.tar", std::nullopt},
                                         CandidateCase{"/files/pennyroll_300.deb", std::nullopt},
                                         CandidateCase{"pennyroll300.deb", std::nullopt}));

// As text 217 sorts after 2110, but 2.1.7 is below 2.1.10. Both 2110 files are the same version,
// so the .zip wins by coming first in the page.
TEST(CheckForNewVersionTest, TheHighestFileWinsAndTheFirstOfEquals) {
    const QByteArray page =
        "<A HREF=\"pennyroll_217.deb\">a</a> <a href=\"pennyroll_2110.zip\">b</a>"
        "<a href=\"pennyroll_2110.deb\">c</a><a Href=\"pennyroll_ab3.deb\">evil</a>";
    const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.bestVersion, (AppVersion{2, 1, 10}));
    EXPECT_EQ(result.newerFileName, QStringLiteral("pennyroll_2110.zip"));
}

// The links read as 2.1.10000 and 2.2.0; compared as plain numbers, 2110000 would beat 220.
TEST(CheckForNewVersionTest, AHugePatchDoesNotOutrankTheNextMinorVersion) {
    const QByteArray page = "<a href=\"pennyroll_2110000.deb\"></a><a href=\"pennyroll_220.deb\"></a>";
    const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
    EXPECT_EQ(result.bestVersion, (AppVersion{2, 2, 0}));
}

// A file equal to the running version is not newer. Success without a file name is a different
// answer from a failed check.
TEST(CheckForNewVersionTest, OlderFilesSucceedWithoutANewerOne) {
    const VersionCheckResult result = CheckForNewVersion("<a href=\"pennyroll_300.deb\">", kKey, {3, 0, 0});
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.newerFileName);
}

TEST(CheckForNewVersionTest, APageWithoutCandidatesOrNotUtf8Fails) {
    // The third page holds a good link, but \xc3 opens a two-byte UTF-8 sequence that \x28 cannot
    // continue, so the whole page is refused.
    for (const QByteArray& page : {QByteArray("<a href=\"other_300.deb\">"), QByteArray("no links"),
                                   QByteArray("<a href=\"pennyroll_300.deb\">\xc3\x28"), QByteArray()}) {
        const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
        EXPECT_FALSE(result.success) << page.constData();
        EXPECT_FALSE(result.failureReason.isEmpty());
    }
}

// The cut-off link names 9.0.0 and would win if it were read. The earlier link, 2.0.0, still
// counts; without one the check fails.
TEST(CheckForNewVersionTest, ALinkWithoutClosingQuoteIsSkipped) {
    const VersionCheckResult earlier =
        CheckForNewVersion("<a href=\"pennyroll_200.deb\"> <a href=\"pennyroll_900.deb", kKey, {1, 0, 0});
    EXPECT_EQ(earlier.bestVersion, (AppVersion{2, 0, 0}));
    EXPECT_FALSE(CheckForNewVersion("<a href=\"pennyroll_900.deb", kKey, {1, 0, 0}).success);
}

// The page is read as a browser reads it: what it shows as a link is one.
TEST(CheckForNewVersionTest, OnlyWhatABrowserReadsAsALinkIsOne) {
    // The decoys 1.3.0, 1.4.0 and 1.5.0 sit in a comment, a script and a text area. "<!-->" is a
    // complete empty comment, so the link after it counts; waiting for a later "-->" would lose it
    // and leave 1.2.0.
    const QByteArray page =
        "<a href=\"pennyroll_120.deb\">1.2</a>\n"
        "<!-- withdrawn: <a href=\"pennyroll_130.deb\">1.3</a> -->\n"
        "<script>var old = '<a href=\"pennyroll_140.deb\">';</script>\n"
        "<!--><a href='pennyroll_121.deb'>ends at once</a>\n"
        "<textarea><a href=\"pennyroll_150.deb\"></textarea>";
    const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.bestVersion, (AppVersion{1, 2, 1}));
    EXPECT_EQ(result.newerFileName, QStringLiteral("pennyroll_121.deb"));
}

TEST(CheckForNewVersionTest, ALinkIsReadHoweverItsTagIsWritten) {
    // &#95; is an underscore, and of two href attributes the first one counts. In the last page
    // the blank and the control character are written as references, so they must be decoded
    // before the ends are trimmed.
    for (const char* page :
         {"<a class=\"file\" href=\"pennyroll_250.deb\">", "<a href='pennyroll_250.deb'>",
          "<a href=pennyroll_250.deb>", "<A\nHREF = \"pennyroll_250.deb\">",
          "<a href=\"pennyroll&#95;250.deb\">", "<a href=\"pennyroll_250.deb\" href=\"other.deb\">",
          // A browser's address parser drops blanks and controls at either end, and tabs and line feeds
          // inside.
          "<a href=\" pennyroll_250.deb\t\">", "<a href=\"\npennyroll_250.deb\r\n\">",
          "<a href=\"pennyroll_2\n50.deb\">", "<a href=\"&#32;pennyroll_250.deb&#1;\">"}) {
        const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
        EXPECT_EQ(result.newerFileName, QStringLiteral("pennyroll_250.deb")) << page;
    }
}

TEST(CheckForNewVersionTest, ManyLinksAndUnclosedOpeningsStayLinear) {
    // The openings at the end add 900,000 bytes. Searching on to the end of the page from each of
    // them would cost about 45 billion byte steps.
    QByteArray page;
    for (int i = 0; i < 100000; ++i) {
        page += "<a href=\"other_" + QByteArray::number(i) + ".deb\">x</a>\n";
    }
    page += "<a href=\"pennyroll_250.deb\">";
    for (int i = 0; i < 100000; ++i) {
        page += "<a href=\"";
    }
    // A quadratic scan of this page would take minutes; the whole test stays under the suite's time-out.
    const VersionCheckResult result = CheckForNewVersion(page, kKey, {1, 0, 0});
    EXPECT_EQ(result.bestVersion, (AppVersion{2, 5, 0}));
}

}  // namespace
