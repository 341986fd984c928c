// Reading the help document for display, and refusing damaged ones.
#include "help/help_document_loading.h"

#include "foundation/collections/kl_array_cp.h"
#include "tests/foundation/log_files/log_test_support.h"
#include "tests/support/test_environment.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/package_reader.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Reads help packages into new documents and checks both outcomes. A good package gives a locked
// document set up for the help window; a refused one gives false, a reason that is also logged,
// and a document left as it was. Altered packages come from EditedCopy, which passes each file of
// the fixture through a callback and writes the result to a temporary folder, so the fixture
// itself stays unchanged.
QString MiniPath() {
    return testing_support::FixturePath(QStringLiteral("Mini.HMpenna"));
}

// A copy of the fixture package with its files edited by name (a null
// result removes the file).
class EditedCopy {
  public:
    // The callback gets each file's path relative to the package, such as "structure.xml", and may
    // change the bytes in place before they are written.
    explicit EditedCopy(const std::function<void(const QString&, QByteArray&)>& edit) {
        path_ = QDir(folder_.path()).filePath(QStringLiteral("Copy.HMpenna"));
        QDirIterator files(MiniPath(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString relative = QDir(MiniPath()).relativeFilePath(source);
            QFile in(source);
            in.open(QIODevice::ReadOnly);
            QByteArray bytes = in.readAll();
            edit(relative, bytes);
            // Null and empty differ here: QByteArray() drops the file, while QByteArray("") would
            // still write an empty one.
            if (bytes.isNull()) {
                continue;
            }
            const QString target = QDir(path_).filePath(relative);
            // Opening a file for writing doesn't create its folders, so the package folder and its
            // subfolders are made as they are needed.
            QDir().mkpath(QFileInfo(target).path());
            QFile out(target);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
    }
    const QString& path() const { return path_; }

  private:
    // Deletes the folder when the object goes, so an EditedCopy has to live until the package has
    // been read.
    QTemporaryDir folder_;
    QString path_;
};

bool Logged(const QString& message) {
    return log_test::LoggedMessages().contains(message.toUtf8());
}

TEST(HelpDocumentLoading, SetsADocumentUpForTheHelpWindow) {
    // Runs on the help package named by the build as well as on the small fixture, so both must
    // satisfy the same conditions.
    for (const QString& path : {QStringLiteral(PR_HELP_PACKAGE), MiniPath()}) {
        SCOPED_TRACE(path.toStdString());
        std::unique_ptr<LXDocument> document = LXDocument::create();
        // Only the address matters: the test checks that the pointer is handed on to viewService,
        // and an int is enough for that.
        int window = 0;
        // Starts with a value so that the check for no reason proves a successful read clears it.
        std::optional<QString> reason = QStringLiteral("unset");
        ASSERT_TRUE(ReadHelpDocument(*document, path, &window, &reason));
        EXPECT_FALSE(reason);
        DocRecord* doc = document->lumovexDoc();
        EXPECT_GT(doc->totalLength, 100);
        EXPECT_EQ(doc->owner, reinterpret_cast<uint64_t>(document.get()));
        EXPECT_EQ(doc->kind, kHelpDoc);
        EXPECT_TRUE(document->isLocked());
        EXPECT_TRUE(document->blockChanges());
        EXPECT_TRUE(doc->docProps.ignoreMargins);
        // With margins of 0 on both sides, the whole 864 is left for the text, the same number as
        // the draft width checked at the end.
        EXPECT_EQ(doc->paperWidth, 864u);
        EXPECT_EQ(doc->paperHeight, 864u);
        EXPECT_EQ(doc->docProps.leftMargin, 0);
        EXPECT_EQ(doc->docProps.rightMargin, 0);
        EXPECT_EQ(doc->docProps.topMargin, 0);
        EXPECT_EQ(doc->docProps.bottomMargin, 0);
        EXPECT_EQ(doc->viewService, &window);
        EXPECT_TRUE(doc->stateFlags[kStateHelpLoaded]);
        EXPECT_GT(doc->chapterCps->count(), 1);
        // The help window breaks its lines at the window's width.
        EXPECT_EQ(document->maxDraftWidth(), 864.0f);
    }
}

// Each row spoils one file and leaves the others intact. Chopping 20 bytes off document.txt, for
// instance, leaves the structure and format describing a longer text, and that disagreement alone
// has to be enough for a refusal.
TEST(HelpDocumentLoading, ADamagedPackageIsLoggedAndLeavesTheDocumentEmpty) {
    const struct {
        const char* name;
        const char* file;
        std::function<void(QByteArray&)> edit;
        QString reason;  // empty: any reason
    } cases[] = {
        {"no text", "document.txt", [](QByteArray& b) { b = QByteArray(); },
         QString::fromLatin1(kDamagedDocument)},
        {"no format", "format.xml", [](QByteArray& b) { b = QByteArray(); },
         QString::fromLatin1(kDamagedDocument)},
        {"a later version", "structure.xml", [](QByteArray& b) { b.replace("<ver>2</ver>", "<ver>3</ver>"); },
         QString::fromLatin1(kLaterVersionDocument)},
        {"not XML", "structure.xml", [](QByteArray& b) { b = "<structure><ver>2</ver><knots"; }, QString()},
        {"text of the wrong length", "document.txt", [](QByteArray& b) { b.chop(20); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the row by reference, which is fine because the callback runs only while the
        // copy is being constructed.
        EditedCopy copy([&](const QString& file, QByteArray& bytes) {
            if (file == QLatin1String(c.file)) {
                c.edit(bytes);
            }
        });
        std::unique_ptr<LXDocument> document = LXDocument::create();
        // Taken before the read, so that the checks below can tell a record that was replaced from
        // one that was filled in place.
        DocRecord* before = document->lumovexDoc();
        const int32_t length = before->totalLength;
        int window = 0;
        std::optional<QString> reason;
        EXPECT_FALSE(ReadHelpDocument(*document, copy.path(), &window, &reason));
        ASSERT_TRUE(reason);
        EXPECT_FALSE(reason->isEmpty());
        // Rows without an expected reason still have to give one that isn't empty, as checked just
        // above.
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(*reason, c.reason);
        }
        EXPECT_TRUE(Logged(QStringLiteral("Can't read help file: ") + *reason));
        EXPECT_EQ(document->lumovexDoc(), before);
        EXPECT_EQ(before->totalLength, length);
        EXPECT_NE(before->kind, kHelpDoc);
        EXPECT_FALSE(document->isLocked());
    }
}

TEST(HelpDocumentLoading, AMissingFileIsLogged) {
    std::unique_ptr<LXDocument> document = LXDocument::create();
    // Nothing here creates this file, so the refusal comes from the path and not from damaged
    // contents.
    const QString path = QDir(testing_support::TestHome()).filePath(QStringLiteral("none.xml"));
    std::optional<QString> reason;
    EXPECT_FALSE(ReadHelpDocument(*document, path, nullptr, &reason));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(Logged(QStringLiteral("Can't read help file: ") + *reason));
}

TEST(HelpDocumentLoading, AKnotOfKindZeroLeavesABlank) {
    constexpr int32_t kBlankCp = 19;  // the W of "Welcome"
    EditedCopy copy([](const QString& file, QByteArray& bytes) {
        if (file == QLatin1String("document.txt")) {
            // The offset counts bytes and is used as a character position too. The assertion stops
            // the edit if the fixture's text changes and the W is no longer there.
            ASSERT_EQ(bytes.at(kBlankCp), 'W');
            // One byte replaces another, so the text keeps its length and all later positions
            // still hold.
            bytes[kBlankCp] = '\0';
        } else if (file == QLatin1String("structure.xml")) {
            // Put in front of the knot at 30 so that the positions stay in ascending order, 19
            // before 30.
            bytes.replace("<knot cp=\"30\"",
                          "<knot cp=\"19\" type=\"nothing\" kink=\"-\"/>\n<knot cp=\"30\"");
        }
    });
    std::unique_ptr<LXDocument> document = LXDocument::create();
    std::optional<QString> reason;
    ASSERT_TRUE(ReadHelpDocument(*document, copy.path(), nullptr, &reason))
        << reason.value_or(QString()).toStdString();
    DocRecord* doc = document->lumovexDoc();
    EXPECT_EQ(CharacterAt(doc, kBlankCp), u' ');
    // Goes through the whole list, since the knot must be gone altogether: neither an entry of
    // that kind nor any entry at position 19 may remain.
    for (int64_t i = 0; i < doc->knots->count(); ++i) {
        KnotEntry entry;
        doc->knots->getEntry(&entry, i);
        EXPECT_NE(entry.knotType, uint32_t(kKnotNone)) << i;
        EXPECT_NE(doc->knots->cpAtIndex(i), kBlankCp);
    }
    // Nothing moved: the link after it is where it was.
    KnotRecord link;
    // Had the character been removed instead of blanked, the link would now start at 29.
    FetchKnot(doc, 30, &link);
    EXPECT_EQ(link.entry.knotType, uint32_t(kKnotLink));
    EXPECT_EQ(link.range.start, 30);
}

}  // namespace
