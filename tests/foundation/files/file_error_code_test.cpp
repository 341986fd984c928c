/*
 * Runs a table of operation and errno pairs through ConvertUnixErrorCore and compares each result
 * with the expected code. One macro builds the rows, taking the test name from the same tokens as
 * the values, so a failing row can be read from its name alone.
 */
#include "foundation/files/file_error_code.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

namespace {

struct ErrorCase {
    FileOperation operation;
    int errorNumber;
    // Doubles as the test name, so it must be unique in the table and hold only letters, digits
    // and underscores.
    const char* name;
    int32_t code;
};

// Names the case in test listings.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// The # operator takes the argument's spelling before macros expand, so ERROR_CASE(kWrite, EFBIG,
// 1) is named kWrite_EFBIG while its errorNumber is the numeric value of EFBIG.
#define ERROR_CASE(operation, number, code)             \
    ErrorCase {                                         \
        operation, number, #operation "_" #number, code \
    }

class FileErrorCodeTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(FileErrorCodeTest, ConvertsThisSystemsErrorNumbers) {
    EXPECT_EQ(ConvertUnixErrorCore(GetParam().operation, GetParam().errorNumber), GetParam().code);
}

// Short aliases are needed by ERROR_CASE: spelling out FileOperation::Open there would put colons
// in the test name, which the framework does not accept.
constexpr FileOperation kOpen = FileOperation::Open;
constexpr FileOperation kRead = FileOperation::Read;
constexpr FileOperation kWrite = FileOperation::Write;
constexpr FileOperation kNone = FileOperation::None;

// The operation matters as much as the number: ENOENT gives 4 for open, 13 for read, 3 for write
// and 10 for none. Keep such rows together when changing the mapping, since a rule keyed on errno
// alone would fail them. A pair may appear only once, because a repeated row would repeat a test
// name.
INSTANTIATE_TEST_SUITE_P(Errors, FileErrorCodeTest,
                         testing::Values(ERROR_CASE(kWrite, 0, 0), ERROR_CASE(kWrite, EFBIG, 1),
                                         ERROR_CASE(kRead, EINTR, 2), ERROR_CASE(kRead, EBUSY, 2),
                                         // 11 here, 35 on the other system the codes were first made for
                                         ERROR_CASE(kRead, EAGAIN, 2), ERROR_CASE(kWrite, ENOSPC, 3),
                                         ERROR_CASE(kOpen, EEXIST, 4), ERROR_CASE(kOpen, ENOTDIR, 10),
                                         ERROR_CASE(kOpen, EISDIR, 10), ERROR_CASE(kOpen, ELOOP, 10),
                                         ERROR_CASE(kOpen, ENAMETOOLONG, 10),
                                         ERROR_CASE(kOpen, EMULTIHOP, 10), ERROR_CASE(kOpen, EPERM, 11),
                                         ERROR_CASE(kOpen, EACCES, 11), ERROR_CASE(kWrite, EROFS, 11),
                                         ERROR_CASE(kOpen, ENOLINK, 11), ERROR_CASE(kRead, ERANGE, 12),
                                         ERROR_CASE(kOpen, ENOENT, 4), ERROR_CASE(kRead, ENOENT, 13),
                                         ERROR_CASE(kWrite, ENOENT, 3), ERROR_CASE(kNone, ENOENT, 10),
                                         ERROR_CASE(kRead, EIO, 13), ERROR_CASE(kWrite, EIO, 16),
                                         ERROR_CASE(kOpen, EIO, 9), ERROR_CASE(kNone, EBADF, 9),
                                         // 35 is EDEADLK here, not EAGAIN
                                         ERROR_CASE(kRead, EDEADLK, 13)),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
