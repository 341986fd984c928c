/*
 * Checks where the bytes saved under a name end up, and how they are sent into something that
 * can't be replaced by a new file. The first half makes an item at a name, asks DestinationOf
 * about it and compares the kind, the path that takes the bytes and the reason for a refusal. The
 * second half writes a megabyte from an unnamed memory file into a named pipe through
 * OpenToWriteThrough and WriteThrough. There a reader must have the pipe open before the writer
 * opens it, and the tests differ in what that reader then does.
 */
#include "platform/files/replacement_destination.h"

#include "tests/support/replaced_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Kind = ReplacementDestination::Kind;
using testing_support::WriteFile;

// What is made at the name (in the folder) before it is asked about.
struct DestinationCase {
    // Also becomes part of the test's name, where googletest takes only letters, digits and
    // underscores, and must differ from the other rows' names.
    const char* name;
    // Returns false when the item could not be made, which stops the test before DestinationOf is
    // asked.
    std::function<bool(const QDir& folder, const QString& path)> make;
    Kind kind;
    // Where the bytes go, in the folder; the name itself when empty.
    const char* leadsTo;
    // What the refusal says; empty for none.
    const char* refusal;
    // The name asked about, in the folder.
    const char* at = "name";
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.name;
}

// The target is stored as given and need not exist, which lets the table make relative links,
// links to nothing and loops.
bool Link(const QString& target, const QString& path) {
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

const DestinationCase kDestinations[] = {
    {"Nothing", [](const QDir&, const QString&) { return true; }, Kind::Absent, "", ""},
    {"AFile",
     [](const QDir&, const QString& path) {
         WriteFile(path, "old");
         return true;
     },
     Kind::File, "", ""},
    {"ALinkToAFile",
     [](const QDir& folder, const QString& path) {
         WriteFile(folder.filePath(QStringLiteral("target")), "old");
         return Link(folder.filePath(QStringLiteral("target")), path);
     },
     Kind::File, "target", ""},
    // Relative links are followed from their own folder, one after another.
    {"ARelativeLinkToALink",
     [](const QDir& folder, const QString& path) {
         if (!folder.mkpath(QStringLiteral("sub"))) {
             return false;
         }
         WriteFile(folder.filePath(QStringLiteral("sub/target")), "old");
         // The inner link holds just "target" and lies in "sub", so it means "sub/target". Read
         // from the outer folder it would mean a "target" that isn't there, and the kind would
         // come out as Absent.
         return Link(QStringLiteral("target"), folder.filePath(QStringLiteral("sub/second"))) &&
                Link(QStringLiteral("sub/second"), path);
     },
     Kind::File, "sub/target", ""},
    {"ALinkThatLeadsNowhere",
     [](const QDir& folder, const QString& path) {
         // Nothing is there to replace, but the path must be the one the link names, not the
         // link's own.
         return Link(folder.filePath(QStringLiteral("new")), path);
     },
     Kind::Absent, "new", ""},
    {"ALoopOfLinks",
     [](const QDir& folder, const QString& path) {
         // The first link is made before its target exists; the second then leads back to it:
         // name, other, name.
         return Link(folder.filePath(QStringLiteral("other")), path) &&
                Link(path, folder.filePath(QStringLiteral("other")));
     },
     Kind::Refused, "", "Its symbolic links lead round in a loop."},
    {"ANamedPipe",
     [](const QDir&, const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
     Kind::WrittenThrough, "", ""},
    {"ALinkToANamedPipe",
     [](const QDir& folder, const QString& path) {
         // Unlike a link to a file, the path expected here is the name asked about and not the
         // pipe's, since "leadsTo" is empty.
         const QString pipe = folder.filePath(QStringLiteral("pipe"));
         return mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && Link(pipe, path);
     },
     Kind::WrittenThrough, "", ""},
    {"TheNullDevice",
     [](const QDir&, const QString& path) { return Link(QStringLiteral("/dev/null"), path); },
     Kind::WrittenThrough, "", ""},
    {"AFolder", [](const QDir& folder, const QString& path) { return folder.mkdir(path); }, Kind::Refused, "",
     "A folder has that name."},
    {"ASocket", [](const QDir&, const QString& path) { return testing_support::MakeSocketAt(path); },
     Kind::Refused, "", "It is a socket, not a file."},
    {"AFileWhereAFolderShouldBe",
     [](const QDir& folder, const QString&) {
         // The name asked about is "plain/name", below a plain file, so nothing can be made there
         // and the path passed in is left unused.
         WriteFile(folder.filePath(QStringLiteral("plain")), "old");
         return true;
     },
     Kind::Refused, "", "Not a directory", "plain/name"},
};

class DestinationTest : public testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationTest, FollowsLinksToWhatTakesTheBytesOrSaysWhyNothingCan) {
    const DestinationCase& c = GetParam();
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const QString path = folder.filePath(QLatin1String(c.at));
    ASSERT_TRUE(c.make(folder, path));

    const ReplacementDestination destination = DestinationOf(path);

    // Compared as numbers, which googletest can print when they differ.
    EXPECT_EQ(int(destination.kind), int(c.kind));
    // An empty "leadsTo" starts with the terminating zero and selects the name itself;
    // "sub/target" selects that file in the test's folder.
    EXPECT_EQ(destination.path, *c.leadsTo ? folder.filePath(QLatin1String(c.leadsTo)) : path);
    // Compared whole, so a row without a refusal also demands that no reason was given.
    EXPECT_EQ(destination.refusal.failureReason, QLatin1String(c.refusal));
}

INSTANTIATE_TEST_SUITE_P(Names, DestinationTest, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<DestinationCase>& info) {
                             return std::string(info.param.name);
                         });

// A disk device is never written: a file put there would overwrite the disk.
TEST(ReplacementDestination, ADiskDeviceIsRefused) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("disk"));
    // Making a device node takes a privilege that ordinary users, and root in many containers,
    // lack; the test is then skipped. The node is only asked about here and never opened for
    // writing.
    if (mknod(QFile::encodeName(path).constData(), S_IFBLK | 0600, makedev(7, 0)) != 0) {
        GTEST_SKIP() << "no device can be made here: " << strerror(errno);
    }
    const ReplacementDestination destination = DestinationOf(path);
    EXPECT_EQ(int(destination.kind), int(Kind::Refused));
    EXPECT_TRUE(destination.refusal.failureReason.startsWith(u"It is a disk device"))
        << destination.refusal.failureReason.toStdString();
}

// A file without a name holding `bytes`, to write through from.
int FileHolding(const QByteArray& bytes) {
    const int descriptor = memfd_create("contents", MFD_CLOEXEC);
    if (descriptor >= 0 && write(descriptor, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The bytes of a print far beyond a pipe's room (64 KiB).
QByteArray ManyBytes() {
    // Counts upward, "0 1 2 ...", so that lost, repeated or swapped pieces change the contents.
    // The loop ends at the first size of at least 1,048,576 bytes: after 165669 it holds
    // 1,048,580, about sixteen times a pipe's room.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 1 << 20; ++i) {
        bytes += QByteArray::number(i) + ' ';
    }
    return bytes;
}

class WriteThroughTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe_).constData(), 0600), 0);
        contents_ = FileHolding(bytes_);
        ASSERT_GE(contents_, 0);
    }
    void TearDown() override {
        close(contents_);
        // A test that closes the reader itself must set it back to -1, or the same number would be
        // closed a second time here.
        if (reader_ >= 0) {
            close(reader_);
        }
    }
    // Opens the pipe's reading end, as a reader that came first.
    void openReader() {
        // Without O_NONBLOCK, opening a pipe to read waits until a writer comes, and here the
        // writer is opened later by the same thread.
        reader_ = open(QFile::encodeName(pipe_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader_, 0);
    }

    // Declared before the pipe's path, which is built from it; members are initialised in this
    // order.
    QTemporaryDir folder_;
    QString pipe_ = folder_.filePath(QStringLiteral("pipe"));
    QByteArray bytes_ = ManyBytes();
    int contents_ = -1;
    int reader_ = -1;
};

// Opening does not wait for a reader that never comes.
TEST_F(WriteThroughTest, APipeWithoutAReaderIsRefusedAtOnce) {
    KLError error;
    EXPECT_EQ(OpenToWriteThrough(pipe_, &error), -1);
    // ENXIO is what Linux reports when a pipe without a reader is opened for writing with
    // O_NONBLOCK.
    EXPECT_EQ(error.code, ENXIO);
    EXPECT_EQ(error.failureReason, QStringLiteral("Nothing reads from the named pipe."));
}

TEST_F(WriteThroughTest, TheReaderGetsEveryByte) {
    // Must have the pipe open before the writer is opened, which would otherwise be refused as in
    // the test above.
    testing_support::PipeReader reader(pipe_);
    ASSERT_TRUE(reader.isOpen());
    KLError error;
    const int to = OpenToWriteThrough(pipe_, &error);
    ASSERT_GE(to, 0) << error.failureReason.toStdString();
    const bool written = WriteThrough(contents_, to, &error);
    // Closed before the bytes are asked for, because a pipe's reader sees the end only once no
    // writing end is open.
    close(to);

    EXPECT_TRUE(written) << error.failureReason.toStdString();
    const QByteArray received = reader.received();
    EXPECT_EQ(received.size(), bytes_.size());
    // Compared as a truth value, so that a failure doesn't print a megabyte twice.
    EXPECT_TRUE(received == bytes_);
}

// A reader that goes away midway, or stops taking the bytes: the write fails
// with a reason that says so, and the process is not ended by SIGPIPE.
TEST_F(WriteThroughTest, AReaderThatGoesAwayOrStopsFailsTheWrite) {
    // The second pass uses the same contents descriptor again, so it also relies on a write
    // starting from the first byte wherever the last one stopped.
    for (const bool goesAway : {true, false}) {
        SCOPED_TRACE(goesAway ? "goes away" : "stops reading");
        openReader();
        KLError error;
        const int to = OpenToWriteThrough(pipe_, &error);
        ASSERT_GE(to, 0);
        if (goesAway) {
            // Closed only after the writer is open; done earlier, the opening itself would fail
            // with ENXIO. Writing to a pipe that has lost its last reader gives EPIPE.
            close(reader_);
            reader_ = -1;
        }
        // In the second pass the reader stays open but takes nothing, so the pipe fills long
        // before the megabyte is through, and the limit of 100 ends the wait with ETIMEDOUT.
        EXPECT_FALSE(WriteThrough(contents_, to, &error, 100));
        close(to);
        EXPECT_EQ(error.code, goesAway ? EPIPE : ETIMEDOUT);
        EXPECT_TRUE(error.failureReason.startsWith(u"What read from it "))
            << error.failureReason.toStdString();
        if (reader_ >= 0) {
            close(reader_);
            reader_ = -1;
        }
    }
    // A signal that was merely blocked during the write would still be pending now and could end
    // the process later.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the broken pipe's signal was taken";
}

}  // namespace
