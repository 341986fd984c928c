/*
 * Feeds command lines to read() and compares the request, the files and the refused option it
 * finds. Each row of the table is one command line; separatorIndex, which finds the "--" that ends
 * the options, is tested apart on raw argument arrays.
 */
#include "platform/open_request_arguments.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace open_request_arguments {
namespace {

struct ArgumentCase {
    const char* name;
    QStringList arguments;
    // Decides what an unknown option means. When true, it is refused; when false, it is skipped
    // and the rest is read on, so "-style fusion" leaves "fusion" as a file.
    bool toolkitOptionsTaken;
    Request request;
    // Filled only for Request::Open; a request for help or a refusal leaves it empty even when
    // files were named.
    QStringList files;
    QString refused;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

// Must stand above kCases, which copies it: objects in one source file are initialized from top to
// bottom.
const QString kDashed = QStringLiteral("-dashed.HMpennyroll");

const ArgumentCase kCases[] = {
    {"files in their order",
     {"b.HMpennyroll", "a.HMpennyroll", "c"},
     true,
     Request::Open,
     {"b.HMpennyroll", "a.HMpennyroll", "c"},
     {}},
    {"no arguments", {}, true, Request::Open, {}, {}},
    {"--help", {"--help"}, false, Request::ShowHelp, {}, {}},
    {"-h among files", {"a", "-h", "b"}, false, Request::ShowHelp, {}, {}},
    {"--version", {"--version"}, false, Request::ShowVersion, {}, {}},
    {"--help after an unknown option", {"--bogus", "--help"}, true, Request::ShowHelp, {}, {}},
    {"an unknown long option", {"a", "--bogus"}, true, Request::RefuseOption, {}, "--bogus"},
    {"an unknown short option", {"-x", "a"}, true, Request::RefuseOption, {}, "-x"},
    {"the first of two unknown options", {"-x", "--y"}, true, Request::RefuseOption, {}, "-x"},
    {"an unknown option left to the toolkit", {"-style", "fusion"}, false, Request::Open, {"fusion"}, {}},
    {"a dashed file after --",
     {"a", "--", kDashed, "--help"},
     true,
     Request::Open,
     {"a", kDashed, "--help"},
     {}},
    {"--help after -- is a file", {"--", "--help"}, false, Request::Open, {"--help"}, {}},
    {"a lone dash is a file", {"-"}, true, Request::Open, {"-"}, {}},
};

class ArgumentsTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, ReadAsTheCommandLineMeansThem) {
    const ArgumentCase& c = GetParam();
    const Reading reading = read(c.arguments, c.toolkitOptionsTaken);
    EXPECT_EQ(reading.request, c.request);
    EXPECT_EQ(reading.files, c.files);
    EXPECT_EQ(reading.refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ArgumentsTest, testing::ValuesIn(kCases));

TEST(ArgumentSeparatorTest, IsFoundWhereItFirstStands) {
    const char* const withSeparator[] = {"pennyroll", "-style", "--", "--", "x"};
    const char* const without[] = {"pennyroll", "a", "b"};
    // Of the two separators at 2 and 3 the first counts.
    EXPECT_EQ(separatorIndex(5, withSeparator), 2);
    // Without a separator the result is the number of arguments, one past the last index.
    EXPECT_EQ(separatorIndex(3, without), 3);
    EXPECT_EQ(separatorIndex(1, without), 1);
}

}  // namespace
}  // namespace open_request_arguments
