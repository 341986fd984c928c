/*
 * Writes small os-release files and compares the description read back from them. The text comes
 * from the parameter rows and goes into a temporary folder, so the host's own file has no
 * influence. A separate test covers a path with no file.
 */
#include "platform/base/os_release.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct OsReleaseCase {
    const char* name;
    const char* content;
    const char* description;
};

// Names the case in test listings.
void PrintTo(const OsReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class OsReleaseTest : public testing::TestWithParam<OsReleaseCase> {};

TEST_P(OsReleaseTest, DescribesTheSystem) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("os-release"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
    // Closing flushes QFile's buffer; without it the reader could find the file still empty.
    file.close();
    EXPECT_EQ(OsReleaseDescription(path), QString::fromUtf8(GetParam().description));
}

// PRETTY_NAME wins if it has text; otherwise NAME and VERSION_ID are joined by a space, or the one
// present stands alone. An empty PRETTY_NAME beside Alpine and 3.19 thus gives "Alpine 3.19".
// Quotes are stripped, and a line without a key before its equals sign adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, OsReleaseTest,
    testing::Values(
        OsReleaseCase{"PrettyName",
                      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                      "VERSION_ID=\"12\"\n",
                      "Debian GNU/Linux 12 (bookworm)"},
        OsReleaseCase{"NameAndVersion", "# comment\n\nNAME=Fedora\nVERSION_ID=39\n", "Fedora 39"},
        OsReleaseCase{"SingleQuotedName", "NAME='Arch Linux'\n", "Arch Linux"},
        OsReleaseCase{"VersionOnly", "VERSION_ID=22.04\n", "22.04"},
        OsReleaseCase{"Escapes", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ OS\"\n", "Say \"hi\" \\ OS"},
        OsReleaseCase{"EmptyPrettyName", "PRETTY_NAME=\"\"\nNAME=Alpine\nVERSION_ID=3.19\n", "Alpine 3.19"},
        OsReleaseCase{"NoAssignments", "garbage without assignments\n=value\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// QString treats null and empty as equal, so either result passes.
TEST(OsRelease, MissingFileDescribesNothing) {
    EXPECT_EQ(OsReleaseDescription(QDir::homePath() + QStringLiteral("/no-such-os-release")), QString());
}

}  // namespace
