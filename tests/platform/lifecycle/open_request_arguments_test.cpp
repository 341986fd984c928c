/*
 * Checks how the command line is split between the toolkit and the program. One group of tests
 * reads the arguments into a request, the files to open and a refused option; another removes the
 * toolkit's own options and looks up the value of one; the last finds the "--" separator. In both
 * of the first two groups, what follows the separator is taken as it stands, never as an option.
 */
#include "platform/lifecycle/open_request_arguments.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace open_request_arguments {
namespace {

// When toolkitOptionsTaken is true, the toolkit's options are already gone, so an unknown dashed
// argument is refused. When it is false, such an argument may still be the toolkit's and is passed
// over.
struct ArgumentCase {
    const char* name;
    QStringList arguments;
    bool toolkitOptionsTaken;
    Request request;
    QStringList files;
    QString refused;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

const QString kDashed = QStringLiteral("-dashed.HMpennyroll");

// A request for help wins over an unknown option before it, and a refusal returns no files, even
// for "a" in front of "--bogus". Passing over "-style" leaves its value behind, so "fusion" counts
// as a file until the toolkit has taken its options.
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

// What the toolkit takes before the program sees the command line, and the
// values of its options that tell which display to open.
TEST(ToolkitOptionsTest, AreTakenWithTheirValuesBeforeTheSeparatorOnly) {
    // An option that needs a value takes the next argument whatever it looks like: in "-style
    // -reverse a" the flag is the style's value and only "a" is left. A "-platform" at the very
    // end is removed too, and its value is empty.
    const struct {
        const char* name;
        QStringList arguments;
        QStringList left;
        QString platform;
    } cases[] = {
        {"options with values and flags",
         {"-style", "fusion", "a", "-reverse", "--platform", "offscreen", "b"},
         {"a", "b"},
         "offscreen"},
        {"a value after =", {"-platform=minimal", "-stylesheet=x.qss", "a"}, {"a"}, "minimal"},
        {"the last of two wins", {"-platform", "xcb", "-platform", "offscreen"}, {}, "offscreen"},
        {"an option the toolkit does not know stays", {"--bogus", "-x", "a"}, {"--bogus", "-x", "a"}, ""},
        {"a flag given a value is not the toolkit's", {"-reverse=1"}, {"-reverse=1"}, ""},
        {"after the separator nothing is the toolkit's",
         {"a", "--", "-platform", "offscreen"},
         {"a", "--", "-platform", "offscreen"},
         ""},
        {"an option's value at the end is missing", {"-platform"}, {}, ""},
        {"a toolkit option as the value of another", {"-style", "-reverse", "a"}, {"a"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutToolkitOptions(c.arguments), c.left);
        EXPECT_EQ(toolkitOptionValue(c.arguments, QStringLiteral("platform")), c.platform);
    }
}

TEST(ArgumentSeparatorTest, IsFoundWhereItFirstStands) {
    const char* const withSeparator[] = {"pennyroll", "-style", "--", "--", "x"};
    const char* const without[] = {"pennyroll", "a", "b"};
    // The first "--" counts even where it could be the value of "-style". Without one the result
    // is the argument count, here 3 and then 1, so it can serve as the end of the options in
    // either case.
    EXPECT_EQ(separatorIndex(5, withSeparator), 2);
    EXPECT_EQ(separatorIndex(3, without), 3);
    EXPECT_EQ(separatorIndex(1, without), 1);
}

}  // namespace
}  // namespace open_request_arguments
