/*
 * Checks the reading of documents from a package folder and from a single XML file. Damaged inputs
 * are made by editing one file of a fixture copy, and the reader must refuse them with the
 * expected reason and leave the files unchanged. Readable inputs are checked through the finished
 * document: lengths, knots, pictures, styles and property records. Other tests cover gaps the
 * reader fills with defaults and the single-file form with its parts out of order.
 */
#include "text/model/package_reader.h"
#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "shell/images/kl_image.h"
#include "tests/text/support/mini_document.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace text_testing;

namespace {

// Both texts come from shared constants, so the expected reasons follow a change of wording.
const QString kDamaged = QString::fromLatin1(kDamagedDocument);
const QString kLater = QString::fromLatin1(kLaterVersionDocument);

// Every file of a package with its contents' hash, to show a read wrote nothing.
QStringList Snapshot(const QString& package) {
    QStringList lines;
    // Folders are listed as well, so an added empty folder would show up too. They get an empty
    // hash.
    QDirIterator files(package, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QByteArray hash;
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        // The modification time catches a file rewritten with the same bytes, which the hash alone
        // would miss.
        lines << QDir(package).relativeFilePath(path) + u' ' + QString::fromLatin1(hash) + u' ' +
                     QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, so two snapshots can be compared only once sorted.
    lines.sort();
    return lines;
}

QByteArray Replace(QByteArray bytes, const char* from, const char* to) {
    // Only the first match is changed. A missing match fails the test, because a fixture that no
    // longer holds the text would otherwise be read undamaged.
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return bytes.replace(at, qsizetype(std::strlen(from)), to);
}

// One way to damage the fixture package. An empty edit asks for a file that can't be read at all,
// which DamagedCopy arranges with a folder.
struct DamagedCase {
    const char* name;
    const char* file;
    std::function<void(QByteArray&)> edit;
    QString reason;  // empty: any platform reason other than the damaged text
};

std::function<void(QByteArray&)> Swap(const char* from, const char* to) {
    // The lambda keeps the bare pointers, not copies of the text, so the arguments must outlive
    // it. String literals do.
    return [from, to](QByteArray& bytes) { bytes = Replace(bytes, from, to); };
}

std::function<void(QByteArray&)> Remove() {
    // Null bytes ask EditedMiniCopy for a copy without the file. DamagedCopy relies on this, as it
    // can make its folder only if no file holds the name.
    return [](QByteArray& bytes) { bytes = QByteArray(); };
}

const std::vector<DamagedCase>& DamagedCases() {
    // Built at the first call, when the reason strings above are already set up. The fixture has
    // 240 units with the final mark at 239. One appended newline therefore contradicts the stated
    // length, a run may start at 239 but not at 240, and no kink may sit on 239. The user length
    // must be exactly one less than the total, so 238 with 240 is refused.
    static const std::vector<DamagedCase> cases = {
        {"structure from a later version", "structure.xml", Swap("<ver>2</ver>", "<ver>3</ver>"), kLater},
        {"format from a later version", "format.xml", Swap("<ver>2</ver>", "<ver>3</ver>"), kLater},
        {"no structure.xml", "structure.xml", Remove(), kDamaged},
        {"no format.xml", "format.xml", Remove(), kDamaged},
        {"no document.txt", "document.txt", Remove(), kDamaged},
        {"structure without its version", "structure.xml", Swap("<ver>2</ver>", ""), kDamaged},
        {"text one unit too long", "document.txt", [](QByteArray& b) { b.append('\n'); }, kDamaged},
        {"text that is not UTF-8", "document.txt", Swap("Welcome", "W\xff\xfelcome"), kDamaged},
        {"structure cut short", "structure.xml", Swap("</structure>", ""), kDamaged},
        {"format cut short", "format.xml", [](QByteArray& b) { b.truncate(b.indexOf("<styles>")); },
         kDamaged},
        {"user length not one less", "structure.xml",
         Swap("<length>239,240</length>", "<length>238,240</length>"), kDamaged},
        {"no length", "structure.xml", Swap("<length>239,240</length>", ""), kDamaged},
        {"text without a final paragraph mark", "document.txt", [](QByteArray& b) { b[b.size() - 1] = 'x'; },
         kDamaged},
        {"first knot not a chapter at 0", "structure.xml",
         Swap("<knot cp=\"0\" type=\"chapter\" kink=\"beg\">", "<knot cp=\"0\" type=\"list\" kink=\"beg\">"),
         kDamaged},
        {"kinks out of order", "structure.xml", Swap("cp=\"38\"", "cp=\"30\""), kDamaged},
        {"kink at the final mark", "structure.xml", Swap("cp=\"214\"", "cp=\"239\""), kDamaged},
        {"kink on the wrong mark", "structure.xml", Swap("type=\"divider\"", "type=\"pic\""), kDamaged},
        {"knot never closed", "structure.xml", Swap("<knot cp=\"43\" type=\"link\" kink=\"end\"/>", ""),
         kDamaged},
        {"knots crossing", "structure.xml",
         Swap("<knot cp=\"88\" type=\"bookmark\" kink=\"end\"/>",
              "<knot cp=\"88\" type=\"link\" kink=\"end\"/>"),
         kDamaged},
        {"row outside a table", "structure.xml",
         Swap("<knot cp=\"121\" type=\"table\" kink=\"beg\">",
              "<knot cp=\"121\" type=\"list\" kink=\"beg\">"),
         kDamaged},
        {"knot without a cp", "structure.xml", Swap("<knot cp=\"96\"", "<knot"), kDamaged},
        {"runs not from 0", "format.xml", Swap("<char><run>0,0</run>", "<char><run>1,0</run>"), kDamaged},
        {"runs not ascending", "format.xml", Swap("<run>39,5</run>", "<run>99,5</run>"), kDamaged},
        {"run beyond the text", "format.xml", Swap("<run>239,1</run>", "<run>240,1</run>"), kDamaged},
        {"run pair of three numbers", "format.xml", Swap("<run>39,5</run>", "<run>39,5,1</run>"), kDamaged},
        {"Normal not a paragraph style", "format.xml",
         Swap("name=\"Normal\" type=\"para\"", "name=\"Normal\" type=\"char\""), kDamaged},
        {"styles based on each other", "format.xml",
         Swap("<prop>1</prop><char>0</char><next>0</next>",
              "<prop>1</prop><char>0</char><next>0</next><base>2</base>"),
         kDamaged},
        {"images holding something else", "structure.xml",
         Swap("<image source=\"embed\" type=\"png\">dot.png</image>", "<picture>dot.png</picture>"),
         kDamaged},
        {"structure.xml unreadable", "structure.xml", {}, QString()},
        {"document.txt unreadable", "document.txt", {}, QString()},
    };
    return cases;
}

QString DamagedCopy(const DamagedCase& damaged) {
    if (damaged.edit) {
        return EditedMiniCopy(QString::fromLatin1(damaged.file), damaged.edit);
    }
    // A folder where the file should be cannot be read as one.
    const QString copy = EditedMiniCopy(QString::fromLatin1(damaged.file), Remove());
    QDir(copy).mkdir(QString::fromLatin1(damaged.file));
    return copy;
}

}  // namespace

// One loop serves the whole table, and the trace names the case in each failure. The snapshots are
// taken around the read alone, so the edits that made the copy don't count.
TEST(PackageReader, RefusesEveryDamagedCopyWithItsReasonAndWritesNothing) {
    for (const DamagedCase& damaged : DamagedCases()) {
        SCOPED_TRACE(damaged.name);
        const QString copy = DamagedCopy(damaged);
        const QStringList before = Snapshot(copy);
        DocRecord* doc = NewLumovexDoc(kObjectDoc);
        std::optional<QString> reason;
        EXPECT_FALSE(ReadLumovexDocument(doc, copy, &reason));
        // The reader takes the pointer by reference and clears it on refusal, so the test has
        // nothing left to free.
        EXPECT_EQ(doc, nullptr);
        if (!reason) {
            ADD_FAILURE() << "no reason";
        } else if (damaged.reason.isEmpty()) {
            // The system words this reason itself, so the test asks only that there is one and
            // that an unreadable file isn't reported as a damaged document.
            EXPECT_FALSE(reason->isEmpty());
            EXPECT_NE(*reason, kDamaged);
        } else {
            EXPECT_EQ(*reason, damaged.reason);
        }
        EXPECT_EQ(Snapshot(copy), before);
    }
}

TEST(PackageReader, ReadsTheMiniPackageWhole) {
    const QStringList before = Snapshot(MiniPath());
    std::optional<QString> reason;
    // A successful read must leave the reason unset, so callers can take a reason as a sign of
    // failure.
    DocPtr doc = ReadDocument(MiniPath(), &reason);
    ASSERT_TRUE(doc) << reason.value_or(QString()).toStdString();
    EXPECT_FALSE(reason.has_value());
    EXPECT_EQ(Snapshot(MiniPath()), before);

    EXPECT_EQ(doc->totalLength, 240);
    // The user's text leaves out the final paragraph mark, hence one less than the total.
    EXPECT_EQ(doc->userLength, 239);
    EXPECT_EQ(doc->knots->count(), 46);
    EXPECT_EQ(doc->chapterCps->count(), 3);
    EXPECT_EQ(doc->tableCps->count(), 1);
    EXPECT_EQ(doc->listCps->count(), 1);
    EXPECT_EQ(doc->bookmarkCps->count(), 1);
    EXPECT_EQ(ChapterName(doc.get(), 0), QStringLiteral("Intro"));
    // The tabs before a name are part of the chapter's title and show how deep it is nested.
    EXPECT_EQ(ChapterName(doc.get(), 1), QStringLiteral("\tDetails"));
    EXPECT_EQ(ChapterName(doc.get(), 2), QStringLiteral("\t\tFine print"));
    // The index just past the last chapter gives an empty name instead of failing.
    EXPECT_EQ(ChapterName(doc.get(), 3), QString());
    EXPECT_TRUE(doc->docProps.ignoreMargins);
    EXPECT_EQ(doc->docProps.defaultTab, 457200);
    // Only variables of type 0 (bookref) are present.
    EXPECT_EQ(doc->variableTypesPresent, 1u);
    // These are indexes into the document's property records, as the later calls of PropsAtIndex
    // show.
    EXPECT_EQ(doc->normalChapterProps, 2u);
    EXPECT_EQ(doc->normalTableProps, 3u);
    EXPECT_EQ(doc->normalListProps, 4u);
    EXPECT_EQ(doc->styles->count(), 3);
}

TEST(PackageReader, ReadsKnotValuesPicturesAndPropertyWords) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    DocRecord* d = doc.get();

    KnotRecord knot;
    // The offsets are the lengths of the searched texts, 9 here and 7 in the two lookups below, so
    // each position is the first one after the text, where the knot stands.
    FetchKnot(d, CpOf(d, QStringLiteral(" and box ")) + 9, &knot);
    EXPECT_EQ(knot.entry.knotType, kKnotCheckbox);
    // The checkbox state is in the low byte, so the mask ignores whatever the rest of the value
    // holds.
    EXPECT_EQ(knot.entry.value & 0xFF, 1u);
    FetchKnot(d, CpOf(d, QStringLiteral("Before\n")) + 7, &knot);
    EXPECT_EQ(knot.entry.knotType, kKnotDivider);
    EXPECT_EQ(knot.entry.value, 0u);  // "asterisk"
    FetchKnot(d, CpOf(d, QStringLiteral(", also ")) + 7, &knot);
    EXPECT_EQ(knot.entry.knotType, kKnotVariable);
    EXPECT_EQ(knot.entry.value2, 0u);

    ASSERT_EQ(d->pictures->count(), 1);
    PictureEntry picture;
    d->pictures->getEntry(&picture, 0);
    // A picture entry can exist without an image, so the pointer is checked before its size is
    // read.
    ASSERT_NE(picture.image, nullptr);
    EXPECT_EQ(picture.image->size(), QSizeF(4, 4));
    // The name is the file name without its extension, and both are kept.
    EXPECT_EQ(*picture.name, QStringLiteral("dot"));
    EXPECT_EQ(*picture.fileName, QStringLiteral("dot.png"));
    EXPECT_EQ(d->stateFlags[kStateEmbeddedPictures], 1);

    PropsRecord tabs;
    FetchParaProps(d, nullptr, CpOf(d, QStringLiteral("Middle")), nullptr, &tabs);
    ASSERT_EQ(tabs.para.tabCount, 2);
    // The word "right" is code 1, "center" code 2.
    EXPECT_EQ(tabs.para.tabs[0], MakeTabStop(1828800, 1, 0));
    EXPECT_EQ(tabs.para.tabs[1], MakeTabStop(3657600, 2, 1));
    // The length comes first: 2 units, then the character 0x00BB and a space.
    EXPECT_EQ(tabs.para.prefix[0], 2);
    EXPECT_EQ(tabs.para.prefix[1], 0x00BB);
    EXPECT_EQ(tabs.para.prefix[2], u' ');

    PropsRecord list;
    ASSERT_TRUE(PropsAtIndex(d, d->normalListProps, &list));
    // Type 1 is a bullet and its character is stored as the prefix. The next level has type 3, a
    // number, in format 1 with a full stop after it.
    EXPECT_EQ(list.list.markers[0].type, 1u);
    EXPECT_EQ(list.list.markers[0].prefix, 0x2022);
    // A mark without a type leaves its level free for the next one.
    EXPECT_EQ(list.list.markers[1].type, 3u);
    EXPECT_EQ(list.list.markers[1].numberFormat, 1u);
    EXPECT_EQ(list.list.markers[1].suffix, u'.');

    PropsRecord link;
    FetchCharProps(d, CpOf(d, QStringLiteral("Help")), nullptr, &link);
    EXPECT_EQ(link.character.underline, 1);
    EXPECT_EQ(link.character.color, 0x64D92B27u);
    ASSERT_TRUE(g_fontNames);
    // The record holds an index into the font table shared by the program, not the number written
    // in the file. The name is compared because the index depends on which fonts are already in
    // the table.
    EXPECT_EQ(g_fontNames->at(link.character.font), QStringLiteral("DejaVu Serif"));
    PropsRecord table;
    ASSERT_TRUE(PropsAtIndex(d, d->normalTableProps, &table));
    EXPECT_EQ(table.table.border.kind, 7);  // "Box"
    EXPECT_EQ(table.table.columnWidths[1], 1828800);
}

TEST(PackageReader, AFontNumberBeyondTheFileFontsGetsTheFirstFont) {
    const QString copy = EditedMiniCopy(
        QStringLiteral("format.xml"),
        Swap("<prop type=\"char\"><bold>1</bold>", "<prop type=\"char\"><font>7</font><bold>1</bold>"));
    DocPtr doc = ReadDocument(copy);
    ASSERT_TRUE(doc);
    PropsRecord bold;
    FetchCharProps(doc.get(), CpOf(doc.get(), QStringLiteral("Target")), nullptr, &bold);
    EXPECT_EQ(bold.character.bold, 1);
    EXPECT_EQ(g_fontNames->at(bold.character.font), QStringLiteral("DejaVu Sans"));
}

TEST(PackageReader, AnEmbeddedImageNamedOutsideImagesIsNotLoaded) {
    // A readable image beside the package's Images folder: joined unchecked,
    // "../dot.png" would load it.
    const QString copy = EditedMiniCopy(QStringLiteral("structure.xml"), Swap(">dot.png<", ">../dot.png<"));
    // The copy at the package root is what "../dot.png" means when seen from the Images folder.
    // Without it the load would fail simply because no such file exists, and the test would prove
    // nothing.
    QFile::copy(QDir(copy).filePath(QStringLiteral("Images/dot.png")),
                QDir(copy).filePath(QStringLiteral("dot.png")));
    DocPtr doc = ReadDocument(copy);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pictures->count(), 1);
    PictureEntry picture;
    doc->pictures->getEntry(&picture, 0);
    // The picture keeps its entry and its file name as written, only without an image, and the
    // document still opens.
    EXPECT_EQ(picture.image, nullptr);
    EXPECT_EQ(*picture.fileName, QStringLiteral("../dot.png"));
}

TEST(PackageReader, AMissingNormalTableGetsTheDefaultRecord) {
    const QString copy =
        EditedMiniCopy(QStringLiteral("format.xml"), Swap("<normal_table>3</normal_table>", ""));
    DocPtr doc = ReadDocument(copy);
    ASSERT_TRUE(doc);
    PropsRecord table;
    // The index must lead to a real record even though the file names none. Kind and table fields
    // are compared separately, so bytes beyond the table part don't matter.
    ASSERT_TRUE(PropsAtIndex(doc.get(), doc->normalTableProps, &table));
    PropsRecord expected = DefaultTableProps();
    EXPECT_EQ(table.kind, kTableKind);
    EXPECT_EQ(std::memcmp(table.bytes, expected.bytes, sizeof(TableProps)), 0);
}

namespace {

// A single-file document whose parts come in an awkward order: the text
// before the structure, the length after the knots, the fonts after the
// properties.
const char kSingleFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumovex>
<text><k0/><run>Top</run><k1/><run>&#10;</run><k1/><run>Hi </run><k0/><run>b</run><k0/><run>mark</run><k0/><run>&#10;</run><run></run><run>&#10;</run></text>
<ver>1</ver>
<format>
<properties><prop type="char"><font>1</font></prop><prop type="para"/></properties>
<fonts><font>DejaVu Sans</font><font>DejaVu Sans Mono</font></fonts>
<char><run>0,0</run></char><para><run>0,1</run></para>
<styles><style name="Normal" type="para"><prop>1</prop><char>0</char></style></styles>
</format>
<structure>
<knots>
<knot cp="0" type="chapter" kink="beg"/><knot cp="4" type="chapter" kink="mid"/><knot cp="6" type="chapter" kink="end"/>
<knot cp="10" type="bookmark" kink="beg"/><knot cp="12" type="bookmark" kink="mid"/><knot cp="17" type="bookmark" kink="end"/>
</knots>
<length>19,20</length>
</structure>
</lumovex>
)";

QString WriteFile(const QString& name, const QByteArray& bytes) {
    // The folder is static so that the returned paths stay valid after the call. It's removed with
    // its files when the program ends.
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The file object closes on return, so the bytes are on disk before the caller opens the path.
    return path;
}

}  // namespace

TEST(PackageReader, ReadsTheSingleFileFormInAnyOrder) {
    std::optional<QString> reason;
    DocPtr doc = ReadDocument(WriteFile(QStringLiteral("single.xml"), kSingleFile), &reason);
    ASSERT_TRUE(doc) << reason.value_or(QString()).toStdString();
    // The marks take one position each. The opening mark is at 0, "Top" at 1 to 3, and the next
    // marks at 4 and 6 with a newline between them. "Hi " fills 7 to 9, the bookmark's marks are
    // at 10, 12 and 17 around "b" and "mark", and two newlines end the text at 18 and 19. That
    // gives 20 units, and the knots name the same positions.
    EXPECT_EQ(doc->totalLength, 20);
    EXPECT_EQ(ChapterName(doc.get(), 0), QStringLiteral("Top"));
    PropsRecord props;
    // Position 8 is the "i" of "Hi ". Its run points to record 0 with font 1, and fonts count from
    // 0, so the second name is expected. The names come after that record in the file, so the
    // number can be resolved only once they are known.
    FetchCharProps(doc.get(), 8, nullptr, &props);
    EXPECT_EQ(g_fontNames->at(props.character.font), QStringLiteral("DejaVu Sans Mono"));
    // The bookmarks are identified after the read.
    ASSERT_EQ(doc->bookmarkGuids->count(), 1);
    // The bookmark is known by the text between its first two marks, the single "b" at position
    // 11.
    EXPECT_EQ(doc->bookmarkGuids->stringAtIndex(0), QStringLiteral("b"));
}

TEST(PackageReader, RefusesASingleFileCutShortOrWithAnotherRoot) {
    QByteArray cut(kSingleFile);
    // Only the closing root tag and what follows are lost, so the content itself is complete and
    // the refusal rests on the missing end.
    cut.truncate(cut.indexOf("</lumovex>"));
    QByteArray root(kSingleFile);
    // The pattern matches the opening and the closing tag, so the XML stays well formed and only
    // the root's name is wrong.
    root.replace("lumovex>", "document>");
    QByteArray later(kSingleFile);
    // Version 1 is read in the test above, while 3 must give the later-version reason and not the
    // one for damage.
    later.replace("<ver>1</ver>", "<ver>3</ver>");
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {{"cut.xml", cut, kDamaged}, {"root.xml", root, kDamaged}, {"later.xml", later, kLater}};
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        std::optional<QString> reason;
        // Each case has a file name of its own in the shared folder, so none overwrites another.
        EXPECT_FALSE(ReadDocument(WriteFile(QString::fromLatin1(damaged.name), damaged.bytes), &reason));
        EXPECT_EQ(reason, damaged.reason);
    }
}

TEST(PackageReader, ReadsTheGeneratedHelpPackage) {
    std::optional<QString> reason;
    // The path is a macro set by the build, as the package is generated and not kept with the
    // fixtures.
    DocPtr doc = ReadDocument(QStringLiteral(PR_HELP_PACKAGE), &reason);
    ASSERT_TRUE(doc) << reason.value_or(QString()).toStdString();
    // The dialogs' help buttons open topics 14 to 18; every topic has a title.
    ASSERT_GE(doc->chapterCps->count(), 19);
    for (uint32_t chapter = 0; chapter < uint32_t(doc->chapterCps->count()); ++chapter) {
        // Trimming matters because nested chapters start with tabs. A title of tabs alone would
        // otherwise pass as a name.
        EXPECT_FALSE(ChapterName(doc.get(), chapter).trimmed().isEmpty()) << chapter;
    }
}
