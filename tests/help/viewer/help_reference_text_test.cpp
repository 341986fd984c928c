// What the help window's Copy and speech take from the shipped help
// document: the clipboard's flavours, and cross-references read as the
// window shows them.

#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "register/dialogs/register_dialog.h"
#include "tests/help/viewer/help_window_closing.h"
#include "text/export/clipboard_document.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include "foundation/collections/kl_array_cp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QTest>

#include <vector>

namespace {

// One cross-reference of the document, noted before anything is copied or spoken so that the
// result can be compared with what the layout draws.
struct Reference {
    int32_t cp;
    QString shown;  // what the line layout draws for it
    bool inTable;
};

// The cross-references in [start, end) with the text the layout draws.
std::vector<Reference> ReferencesIn(DocRecord* doc, int32_t start, int32_t end) {
    // Walks the knots in cp order, so the first one at or past the end finishes the search. A
    // negative index to begin with skips the loop and gives an empty list.
    std::vector<Reference> references;
    for (int64_t i = doc->knots->indexOfCpAfter(start); i >= 0 && i < doc->knots->count(); ++i) {
        const int32_t cp = doc->knots->cpAtIndex(i);
        if (cp >= end) {
            break;
        }
        KnotRecord knot;
        FetchKnot(doc, cp, &knot, kKnotVariable);
        // A negative entry index means no variable was fetched at this cp, so it is tested before
        // the entry's value is read. Variables other than the two kinds of reference are passed
        // over.
        if (knot.entryIndex < 0 ||
            (knot.entry.value != kBookRefVariable && knot.entry.value != kLinkVariable)) {
            continue;
        }
        // The text comes back with its length in the first unit and its characters after it:
        // "Rent" is 4, R, e, n, t. The array has room for the length and 256 units.
        char16_t buffer[257];
        GetVariableUstring(&knot, CurrentPane(doc), buffer);
        references.push_back(
            {cp, QString::fromUtf16(buffer + 1, buffer[0]), CpIsWithinKnot(doc, cp, kKnotTable, nullptr)});
    }
    return references;
}

// Decides both what is selected (a stretch around the first reference, or the whole topic) and
// where the text is read from (the clipboard, or the text handed to speech).
enum class Take { CopySelection, CopyTopic, SpeakSelection, SpeakTopic };

// One topic taken in one way. The table cell flag is compared for equality, so false demands that
// none of the references checked lies in a table.
struct Case {
    const char* name;
    int64_t topic;
    Take take;
    bool tableCells;  // the topic's references include some in table cells
};

// Topics are given by their index in the shipped help. Reordering its topics, or moving references
// into or out of tables, means changing these rows too.
const Case kCases[] = {
    {"a selection copied in the first topic", 0, Take::CopySelection, false},
    {"a selection spoken in the first topic", 0, Take::SpeakSelection, false},
    {"the first topic copied whole", 0, Take::CopyTopic, false},
    {"the first topic spoken whole", 0, Take::SpeakTopic, false},
    {"table cells of the columns topic copied", 3, Take::CopyTopic, true},
    {"table cells of the columns topic spoken", 3, Take::SpeakTopic, true},
    {"table cells of the types topic copied", 6, Take::CopyTopic, true},
    {"table cells of the types topic spoken", 6, Take::SpeakTopic, true},
    {"table cells of the preferences topic copied", 19, Take::CopyTopic, true},
    {"table cells of the preferences topic spoken", 19, Take::SpeakTopic, true},
};

class HelpCopyAndSpeech : public ::testing::Test {
  protected:
    void SetUp() override { InstallHelpViewer(SetRegisterHelpHandler); }
    void TearDown() override { CloseHelp(); }
};

}  // namespace

TEST_F(HelpCopyAndSpeech, CopiedAndSpokenReferencesReadAsTheWindowShowsThem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The window stays open from one case to the next and is only moved to another topic.
        KLLumovexHelpWC::displayHelp(c.topic);
        KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
        DocRecord* doc = help->doc()->lumovexDoc();
        // A topic ends where the next one starts: topic 3 runs from entry 3 up to, but not
        // including, entry 4.
        const int32_t topicStart = doc->chapterCps->cpAtIndex(c.topic);
        const int32_t topicEnd = doc->chapterCps->cpAtIndex(c.topic + 1);
        std::vector<Reference> references = ReferencesIn(doc, topicStart, topicEnd);
        // Without a reference the loops below would compare nothing and the case would pass.
        ASSERT_FALSE(references.empty());
        const bool selection = c.take == Take::CopySelection || c.take == Take::SpeakSelection;
        if (selection) {
            // From the start of the first reference's paragraph to just
            // after the reference ("... see Transfers;").
            DocRange paragraph;
            FetchParaProps(doc, CurrentPane(doc), references.front().cp, &paragraph, nullptr);
            // The end is exclusive: for a reference at cp 40 the selection stops at 42, taking in
            // the reference and the one character after it. The later references may lie outside
            // it, so only the first is kept for the comparison.
            SelectCpsCore(doc, paragraph.start, references.front().cp + 2);
            references.resize(1);
        } else {
            help->selectAll();
        }
        bool anyInTable = false;
        for (const Reference& reference : references) {
            // Every string contains the empty one, so a reference drawn as nothing would pass the
            // search below unnoticed.
            ASSERT_FALSE(reference.shown.isEmpty());
            ASSERT_NE(reference.shown, QStringLiteral("???"));
            anyInTable |= reference.inTable;
        }
        EXPECT_EQ(anyInTable, c.tableCells);
        QString text;
        if (c.take == Take::CopySelection || c.take == Take::CopyTopic) {
            // Emptied first, so that text left by the case before cannot pass for this one's.
            QApplication::clipboard()->clear();
            help->copy();
            text = QApplication::clipboard()->text();
        } else {
            text = help->textToSpeak();
        }
        EXPECT_FALSE(text.contains(QStringLiteral("???"))) << text.toStdString();
        for (const Reference& reference : references) {
            // Only the presence of each text is checked, not its order or count: two references
            // that both read "Transfers" are satisfied by one occurrence.
            EXPECT_TRUE(text.contains(reference.shown))
                << reference.shown.toStdString() << " in " << text.toStdString();
        }
    }
}

TEST_F(HelpCopyAndSpeech, TextIsCopiedAsPlainTextAndALonePictureAsTiffAndPng) {
    KLLumovexHelpWC::displayHelp(0);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    DocRecord* doc = help->doc()->lumovexDoc();
    int32_t picture = kNoCp;
    // Stops at the first picture knot; until then the cp is set back to kNoCp on each round, which
    // keeps the loop going.
    for (int64_t i = 0; i < doc->knots->count() && picture == kNoCp; ++i) {
        KnotEntry entry{};
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        picture = entry.knotType == kKnotPicture ? cp : kNoCp;
    }
    ASSERT_NE(picture, kNoCp);
    const int64_t pictureTopic = doc->chapterCps->indexOfCp(picture);
    // The expected formats are written in sorted order, because the clipboard's are sorted before
    // the two lists are compared.
    const struct {
        const char* name;
        int64_t topic;
        bool lonePicture;
        QStringList formats;
    } cases[] = {
        {"a whole topic", 0, false, {QStringLiteral("text/plain")}},
        {"the topic holding a picture", pictureTopic, false, {QStringLiteral("text/plain")}},
        {"a lone picture",
         pictureTopic,
         true,
         {QStringLiteral("image/png"), QStringLiteral("image/tiff"),
          QString::fromLatin1(kPictureGuidClipboardType)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        help->jumpToTopic(c.topic, kNotFound, true);
        if (c.lonePicture) {
            // A picture takes up one cp, so this range holds it and no text, unlike the whole
            // topic selected in the other cases.
            SelectCpsCore(doc, picture, picture + 1);
        } else {
            help->selectAll();
        }
        QApplication::clipboard()->clear();
        help->copy();
        QStringList formats = QApplication::clipboard()->mimeData()->formats();
        formats.sort();
        EXPECT_EQ(formats, c.formats);
    }
}
