/*
 * Checks that Finder-style marks and the permission mode survive being written to a file and read
 * back, using real files in a temporary folder. Results are confirmed partly through the reading
 * function and partly by asking the system directly, so a matching mistake in reader and writer
 * would still show. The folder's file system must accept extended attributes for the label tests
 * to pass.
 */
#include "platform/files/finder_attributes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

class FinderAttributesTest : public testing::Test {
  protected:
    QString makeFile(const QString& name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        return path;
    }

    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    // If stat fails, the zeroed struct gives 0.
    static mode_t ModeOf(const QString& path) {
        struct stat status = {};
        stat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 07777;
    }

    static bool HasAttribute(const QString& path, const char* name) {
        // A size of 0 asks only for the value's length, so an attribute with an empty value still
        // counts as present; a missing one gives -1.
        return getxattr(QFile::encodeName(path).constData(), name, nullptr, 0) >= 0;
    }

    QTemporaryDir folder_;
};

TEST_F(FinderAttributesTest, MissingOrEmptyPathGivesAZeroRecord) {
    for (const QString& path : {folder_.filePath(QStringLiteral("missing")), QString()}) {
        FinderAttributes attributes;
        // Non-zero values beforehand prove that the call clears the record rather than leaving it
        // untouched.
        attributes.labelNumber = 9;
        attributes.valid = 1;
        GetFinderAttributes(path, &attributes);
        EXPECT_EQ(attributes.valid, 0);
        EXPECT_EQ(attributes.labelNumber, 0u);
        EXPECT_EQ(attributes.mode, 0u);
        EXPECT_EQ(attributes.creationDate, 0);
    }
}

TEST_F(FinderAttributesTest, PlainFileReadsItsModeAndNoMarks) {
    const QString path = makeFile(QStringLiteral("plain.txt"));
    // Set explicitly because the mode at creation depends on the umask.
    chmod(QFile::encodeName(path).constData(), 0640);
    FinderAttributes attributes;
    GetFinderAttributes(path, &attributes);
    EXPECT_EQ(attributes.valid, 1);
    EXPECT_EQ(attributes.mode, 0640u);
    EXPECT_EQ(attributes.extensionHidden, 0);
    EXPECT_EQ(attributes.labelNumber, 0u);
    EXPECT_EQ(attributes.locked, 0);
    if (attributes.creationDate != 0) {  // file systems without a birth time give 0
        EXPECT_NEAR(attributes.creationDate, QDateTime::currentSecsSinceEpoch(), 120);
    }
}

TEST_F(FinderAttributesTest, ASafeSaveCarriesModeFlagAndLabelToTheNewFile) {
    const QString old = makeFile(QStringLiteral("old.HMpennyroll"));
    FinderAttributes marks;
    marks.mode = 0600;
    marks.extensionHidden = 1;
    marks.labelNumber = 3;
    ASSERT_TRUE(SetFinderAttributes(old, marks));

    FinderAttributes read;
    GetFinderAttributes(old, &read);
    // Created only after the old marks were read, as a new file with none of them, so what is
    // found on it later came from the record.
    const QString saved = makeFile(QStringLiteral("new.HMpennyroll"));
    ASSERT_TRUE(SetFinderAttributes(saved, read));

    FinderAttributes carried;
    GetFinderAttributes(saved, &carried);
    EXPECT_EQ(carried.mode, 0600u);
    EXPECT_EQ(ModeOf(saved), 0600u);
    EXPECT_EQ(carried.extensionHidden, 1);
    EXPECT_EQ(carried.labelNumber, 3u);
}

TEST_F(FinderAttributesTest, ZeroFlagsRemoveTheirAttributesAndAZeroModeLeavesTheMode) {
    const QString path = makeFile(QStringLiteral("file.txt"));
    chmod(QFile::encodeName(path).constData(), 0644);
    FinderAttributes marks;
    marks.extensionHidden = 1;
    marks.labelNumber = 5;
    ASSERT_TRUE(SetFinderAttributes(path, marks));
    // Without this check, the label's absence below could just mean it was never written.
    ASSERT_TRUE(HasAttribute(path, kLabelAttribute));

    // The default record's mode of 0 means "leave alone"; applied literally it would turn 0644
    // into 0000.
    ASSERT_TRUE(SetFinderAttributes(path, FinderAttributes()));
    EXPECT_FALSE(HasAttribute(path, kLabelAttribute));
    EXPECT_FALSE(HasAttribute(path, kExtensionHiddenAttribute));
    EXPECT_EQ(ModeOf(path), 0644u);
}

TEST_F(FinderAttributesTest, WritingToAMissingFileFails) {
    // Even a record with nothing to set has to report failure when there is no file.
    EXPECT_FALSE(SetFinderAttributes(folder_.filePath(QStringLiteral("gone")), FinderAttributes()));
    EXPECT_FALSE(SetFinderAttributes(QString(), FinderAttributes()));
}

}  // namespace
