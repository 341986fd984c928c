/*
 * Tests help packages as read back from disk, and the generator that writes them. Read turns a
 * package folder into a ReadPackage: the two XML files, the text, the pictures and the shared
 * document checks all add to one problem list, which a sound package leaves empty. Some tests read
 * a package this way and then look at its chapters, knots and pictures. Others give the generator
 * a broken source, by direct call or by running the tool, and check the reason given and what is
 * left on disk.
 */
#include "tools/help_generator/help_generator.h"

#include "shell/app/text_engine_vocabulary.h"
#include "tests/help/generator/help_package_checks.h"
#include "tests/help/generator/help_test_topics.h"
#include "tools/help_generator/help_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// What the test reads back from a package's files, with the XML checked as it goes.
struct ReadPackage {
    QStringList problems;
    QString text;
    // Both lengths stay -1 until a "length" element is read. No text has that size, so a package
    // without the element fails the comparison in Read.
    int32_t userLength = -1;
    int32_t totalLength = -1;
    QList<help_test::KnotAt> knots;
    // Entry i belongs to knots[i]; ReadXml appends to both lists together, and the tests rely on
    // equal indexes.
    QList<QStringList> knotChildren;  // "word=text" per knot
    QList<help_test::RunAt> charRuns;
    QList<help_test::RunAt> paraRuns;
    // Counts "prop" elements directly under "properties". It is the upper bound for the record
    // numbers in both run lists.
    int32_t propertyCount = 0;
    QStringList images;
};

// Uses the shell's own word list, so a name in the XML that the list lacks becomes a reported
// problem.
QSet<QString> Vocabulary() {
    QSet<QString> names;
    for (const TextEngineWord& word : TextEngineVocabulary()) {
        names.insert(QString::fromLatin1(word.name));
    }
    return names;
}

// A file that cannot be opened adds its path and the reason to the problems and gives an empty
// array, so callers go on and may report more.
QByteArray ReadAll(const QString& path, QStringList& problems) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.append(path + QStringLiteral(": ") + file.errorString());
    }
    return file.readAll();
}

// Reads "12,3" as position 12 and record 3. Text without exactly two parts becomes -1,-1, which
// CheckRuns reports because of the negative record.
help_test::RunAt ParseRun(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 ? help_test::RunAt{parts[0].toInt(), parts[1].toInt()}
                             : help_test::RunAt{-1, -1};
}

// Walks one XML file: well-formed, the expected root, ver 2 first, every name in the vocabulary.
void ReadXml(const QString& path, const QString& root, ReadPackage& package) {
    static const QSet<QString> vocabulary = Vocabulary();
    QXmlStreamReader xml(ReadAll(path, package.problems));
    // Names of the elements entered but not yet left, outermost first. The last one is the parent
    // of the element being read.
    QStringList open;
    bool sawVersion = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Each end tag that reaches the loop must belong to a name pushed below. The branches
            // that call readElementText consume their own end tag, so they must not push.
            open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString name = xml.name().toString();
        if (!vocabulary.contains(name)) {
            package.problems.append(QStringLiteral("%1: <%2> is not a word of the format").arg(path, name));
        }
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (!vocabulary.contains(attribute.name().toString())) {
                package.problems.append(QStringLiteral("%1: attribute %2").arg(path, attribute.name()));
            }
        }
        if (open.isEmpty() && name != root) {
            package.problems.append(QStringLiteral("%1: the root is <%2>").arg(path, name));
        }
        const QString parent = open.isEmpty() ? QString() : open.last();
        // A single open name means this element is a child of the root. The flag limits the check
        // to the first such child, so later ones may have any vocabulary name.
        if (open.size() == 1 && !sawVersion) {
            sawVersion = true;
            if (name != QLatin1String("ver")) {
                package.problems.append(path + QStringLiteral(": ver is not the first child"));
            }
        }
        if (name == QLatin1String("knot")) {
            // There is no continue here, because the knot's children come next and need "knot" on
            // the stack as their parent. The empty child list must be added now, since they append
            // to the last one.
            const QXmlStreamAttributes attributes = xml.attributes();
            package.knots.append({attributes.value(QStringLiteral("cp")).toInt(),
                                  attributes.value(QStringLiteral("type")).toString(),
                                  attributes.value(QStringLiteral("kink")).toString()});
            package.knotChildren.append(QStringList());
        } else if (parent == QLatin1String("knot")) {
            package.knotChildren.last().append(name + QLatin1Char('=') + xml.readElementText());
            // readElementText has already passed the end tag. Pushing the name as well would leave
            // it on the stack and give all later elements a wrong parent.
            continue;
        } else if (name == QLatin1String("length")) {
            // The element holds two numbers, such as "49,50", so the run parser is reused: the
            // first lands in cp and the second in prop.
            const help_test::RunAt pair = ParseRun(xml.readElementText());
            package.userLength = pair.cp;
            package.totalLength = pair.prop;
            continue;
        } else if (name == QLatin1String("run") &&
                   (parent == QLatin1String("char") || parent == QLatin1String("para"))) {
            (parent == QLatin1String("char") ? package.charRuns : package.paraRuns)
                .append(ParseRun(xml.readElementText()));
            continue;
        } else if (name == QLatin1String("prop") && parent == QLatin1String("properties")) {
            // The element is only counted, then pushed like any container, so the names inside it
            // are still checked against the vocabulary.
            ++package.propertyCount;
        } else if (name == QLatin1String("image") && parent == QLatin1String("images")) {
            package.images.append(xml.readElementText());
            continue;
        } else if (name == QLatin1String("ver")) {
            if (xml.readElementText() != QLatin1String("2")) {
                package.problems.append(path + QStringLiteral(": ver is not 2"));
            }
            continue;
        }
        open.append(name);
    }
    // A parse error also ends the loop, because atEnd() then returns true. What was read up to
    // that point stays in the package.
    if (xml.hasError()) {
        package.problems.append(
            QStringLiteral("%1: %2 at line %3").arg(path, xml.errorString()).arg(xml.lineNumber()));
    }
}

// Goes on after every failure. Even a folder that does not exist gives a ReadPackage, with the
// reasons in its problems.
ReadPackage Read(const QString& folder) {
    ReadPackage package;
    ReadXml(folder + QStringLiteral("/structure.xml"), QStringLiteral("structure"), package);
    ReadXml(folder + QStringLiteral("/format.xml"), QStringLiteral("format"), package);
    QStringDecoder decoder(QStringDecoder::Utf8);
    package.text = decoder(ReadAll(folder + QStringLiteral("/document.txt"), package.problems));
    // The decoder knows about bad bytes only once the conversion has run, so this must follow the
    // assignment to package.text.
    if (decoder.hasError()) {
        package.problems.append(QStringLiteral("document.txt is not UTF-8"));
    }
    // The user length leaves out the final character. A text of 50 UTF-16 units needs "49,50"; the
    // size in bytes plays no part.
    if (package.totalLength != package.text.size() || package.userLength != package.totalLength - 1) {
        package.problems.append(QStringLiteral("the length %1,%2 does not match the text's %3")
                                    .arg(package.userLength)
                                    .arg(package.totalLength)
                                    .arg(package.text.size()));
    }
    package.problems += help_test::DocumentProblems(package.text, package.knots, package.charRuns,
                                                    package.paraRuns, package.propertyCount);
    for (const QString& image : std::as_const(package.images)) {
        // The picture is loaded, not just looked up, so a listed file that Qt cannot read as an
        // image is reported too.
        if (QImage(folder + QStringLiteral("/Images/") + image).isNull()) {
            package.problems.append(QStringLiteral("Images/%1 is not a picture").arg(image));
        }
    }
    return package;
}

// Chapter names in order: the text between each chapter's begin kink and the next kink.
QStringList ChapterNames(const ReadPackage& package) {
    QStringList names;
    // The loop stops one short of the last knot, because each name ends at the knot after it,
    // whatever that knot's type.
    for (qsizetype i = 0; i + 1 < package.knots.size(); ++i) {
        if (package.knots[i].type == QLatin1String("chapter") &&
            package.knots[i].kink == QLatin1String("beg")) {
            // Steps over the mark itself. A chapter at 0 followed by a knot at 8 gives the seven
            // characters from 1 to 7, leading tabs included.
            const int32_t begin = package.knots[i].cp + 1;
            names.append(package.text.mid(begin, package.knots[i + 1].cp - begin));
        }
    }
    return names;
}

TEST(HelpPackageTest, TheBuiltPackageIsSound) {
    const ReadPackage package = Read(QStringLiteral(PR_HELP_PACKAGE));
    // On failure the message lists every problem on a line of its own.
    EXPECT_TRUE(package.problems.isEmpty()) << qPrintable(package.problems.join(QLatin1Char('\n')));

    const QStringList chapters = ChapterNames(package);
    // This has to stop the test, because the loop below indexes into chapters by topic number.
    ASSERT_GE(chapters.size(), kMinimumHelpTopics);
    const QList<QString> fixed = FixedHelpTopicTitles();
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        // Trimming drops the leading tabs, so the fixed titles are compared without regard to
        // their level.
        EXPECT_EQ(chapters[kFirstFixedHelpTopic + i].trimmed(), fixed[i]);
    }
    bool hasSubtopic = false;
    for (const QString& name : chapters) {
        // Counts tabs by how much shorter the name gets without them: "\t\tTopic 3" has 9
        // characters, 7 after removal, so 2. The copy is needed because remove() changes the
        // string in place.
        const qsizetype tabs = name.size() - QString(name).remove(QLatin1Char('\t')).size();
        EXPECT_LE(tabs, 2) << qPrintable(name);
        hasSubtopic = hasSubtopic || tabs > 0;
    }
    EXPECT_TRUE(hasSubtopic);

    // What the help promises to hold: tables, lists, a divider, pictures, cross-references, one web link.
    QSet<QString> types;
    int bookmarks = 0;
    for (const help_test::KnotAt& knot : package.knots) {
        types.insert(knot.type);
        // The comparison adds 1 for a begin kink and 0 otherwise, so a bookmark that also has an
        // end knot is counted once.
        bookmarks += knot.type == QLatin1String("bookmark") && knot.kink == QLatin1String("beg");
    }
    for (const char* type : {"table", "list", "divider", "pic", "var", "bookmark", "link"}) {
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    }
    // These types must not occur in the built help, even though the document checks know the marks
    // of a "note".
    for (const char* type : {"checkbox", "note", "frame"}) {
        EXPECT_FALSE(types.contains(QLatin1String(type))) << type;
    }
    for (qsizetype i = 0; i < package.knots.size(); ++i) {
        if (package.knots[i].type != QLatin1String("var")) {
            continue;
        }
        EXPECT_TRUE(package.knotChildren[i].contains(QStringLiteral("type=link")));
        for (const QString& child : package.knotChildren[i]) {
            if (child.startsWith(QLatin1String("bookmark="))) {
                // The number after "bookmark=", which is 9 characters long, must lie below the
                // bookmark count: with 5 bookmarks, 4 passes and 5 fails.
                EXPECT_LT(child.mid(9).toInt(), bookmarks);
            }
        }
    }
    // Read examines only the pictures that are listed, so an empty list would raise no problem
    // there.
    EXPECT_FALSE(package.images.isEmpty());
}

TEST(HelpPackageTest, GeneratingWritesTheWholePackage) {
    QTemporaryDir temporary;
    const QString source = temporary.filePath(QStringLiteral("help"));
    help_test::WriteTopicFolder(source, help_test::ValidTopicTexts());
    // The test does not create "out" itself, so the generator has to make the missing parent
    // folder of its target.
    const QString target = temporary.filePath(QStringLiteral("out/Help.HMpenna"));
    QString error;
    ASSERT_TRUE(GenerateHelpPackage(source, QStringLiteral(PR_IMAGES_DIR), target, &error))
        << qPrintable(error);
    const ReadPackage package = Read(target);
    EXPECT_TRUE(package.problems.isEmpty()) << qPrintable(package.problems.join(QLatin1Char('\n')));
    EXPECT_EQ(package.images, QStringList{QStringLiteral("Reconcile.png")});
    // value() gives an empty string for a missing chapter, so too short a list fails the
    // comparison instead of reading out of range. One leading tab stands for a subtopic, two for a
    // level below it.
    EXPECT_EQ(ChapterNames(package).value(2), QStringLiteral("\tTopic 2"));
    EXPECT_EQ(ChapterNames(package).value(3), QStringLiteral("\t\tTopic 3"));
    // The package must be the one entry listed in the output folder, so a working folder left
    // beside it fails the test.
    EXPECT_EQ(
        QDir(temporary.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Help.HMpenna")});
}

struct BrokenSourceCase {
    const char* name;
    // The topic's number is also its file name: 4 overwrites 04.txt.
    int topic;
    const char* text;  // raw bytes of the topic's new file
    const char* message;
};

// GoogleTest finds this by the argument's type and prints the case name where it would otherwise
// dump the struct's bytes.
void PrintTo(const BrokenSourceCase& test, std::ostream* out) {
    *out << test.name;
}

class HelpGeneratorRefusalTest : public testing::TestWithParam<BrokenSourceCase> {};

// Generates a good package first and keeps its text, then breaks one topic and generates to the
// same target. The second run must fail and leave the first result in place.
TEST_P(HelpGeneratorRefusalTest, LeavesTheOldPackageAndNamesTheFault) {
    const BrokenSourceCase& test = GetParam();
    QTemporaryDir temporary;
    const QString source = temporary.filePath(QStringLiteral("help"));
    help_test::WriteTopicFolder(source, help_test::ValidTopicTexts());
    const QString target = temporary.filePath(QStringLiteral("Help.HMpenna"));
    QString error;
    ASSERT_TRUE(GenerateHelpPackage(source, QStringLiteral(PR_IMAGES_DIR), target, &error));
    QStringList problems;
    const QByteArray before = ReadAll(target + QStringLiteral("/document.txt"), problems);

    // The number is padded to two digits with a zero, so 4 becomes "04.txt" and 18 stays "18.txt".
    QFile file(QStringLiteral("%1/%2.txt").arg(source).arg(test.topic, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes the bytes up to the terminating zero without any conversion, which is how the NotUtf8
    // case gets a lone 0xFF into the file.
    file.write(test.text);
    file.close();
    EXPECT_FALSE(GenerateHelpPackage(source, QStringLiteral(PR_IMAGES_DIR), target, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(test.message))) << qPrintable(error);
    EXPECT_EQ(ReadAll(target + QStringLiteral("/document.txt"), problems), before);
    QStringList left = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Sorting makes the comparison independent of the listing order. QStringList sorts by code
    // unit by default, so the capital "H" comes before "help".
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Help.HMpenna"), QStringLiteral("help")}));
}

// The cases fail at different stages: reading the bytes, parsing one topic, and checking the
// topics together. Each message starts with the file, followed by a line number except for
// NotUtf8.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpGeneratorRefusalTest,
    testing::Values(BrokenSourceCase{"UnknownMarkup", 4, "@topic Four\n# Four\n\n{note x}\n",
                                     "04.txt:4: unknown markup"},
                    BrokenSourceCase{"NotUtf8", 4, "@topic Four\n# F\xff\n", "04.txt: the file is not UTF-8"},
                    BrokenSourceCase{"MissingBookmark", 9, "@topic Nine\n# Nine\n\n[[gone]]\n",
                                     "09.txt:4: the cross-reference"},
                    BrokenSourceCase{"MissingPicture", 1, "@topic One\n# One {picture Gone}\n",
                                     "01.txt:2: the picture \"Gone\" is missing"},
                    BrokenSourceCase{"WrongFixedTopic", 18, "@topic Transfer\n# Transfer\n",
                                     "18.txt:1: topic 18 must be \"Transfers\""}),
    [](const testing::TestParamInfo<BrokenSourceCase>& info) { return std::string(info.param.name); });

// The instantiated cases above run under the prefix "Cases/", so this plain test can use the same
// suite name.
TEST(HelpGeneratorRefusalTest, TooFewTopicsNameTheFolder) {
    QTemporaryDir temporary;
    QStringList texts = help_test::ValidTopicTexts();
    texts.removeLast();
    help_test::WriteTopicFolder(temporary.filePath(QStringLiteral("help")), texts);
    QString error;
    EXPECT_FALSE(GenerateHelpPackage(temporary.filePath(QStringLiteral("help")),
                                     QStringLiteral(PR_IMAGES_DIR),
                                     temporary.filePath(QStringLiteral("Help.HMpenna")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("at least 19 topics"))) << qPrintable(error);
    // No package existed before, so the refusal must not have created one.
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath(QStringLiteral("Help.HMpenna"))));
}

// The build runs the tool: a refusal must be a failing exit with the reason, so the build stops.
TEST(HelpGeneratorToolTest, ExitsWithTheReasonOnABrokenSource) {
    QTemporaryDir temporary;
    QStringList texts = help_test::ValidTopicTexts();
    // The bold mark opens on the file's fourth line and never closes, which gives the "03.txt:4"
    // expected below.
    texts[3] = QStringLiteral("@subsubtopic Three\n# Three\n\n**open\n");
    help_test::WriteTopicFolder(temporary.filePath(QStringLiteral("help")), texts);
    const QString target = temporary.filePath(QStringLiteral("Help.HMpenna"));
    QProcess tool;
    tool.start(QStringLiteral(PR_HELP_GENERATOR),
               {temporary.filePath(QStringLiteral("help")), QStringLiteral(PR_IMAGES_DIR), target});
    // Waits at most 30 seconds. It must stop the test on failure, since the exit code means
    // something only once the process has ended.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError())
                    .contains(QStringLiteral("03.txt:4: \"**\" is not closed")));
    EXPECT_FALSE(QFileInfo::exists(target));

    texts[3] = QStringLiteral("@subsubtopic Three\n# Three\n");
    help_test::WriteTopicFolder(temporary.filePath(QStringLiteral("help")), texts);
    // The same process object is started again, which works because the first run has ended. With
    // the topic now well-formed, the same folder and target must succeed.
    tool.start(QStringLiteral(PR_HELP_GENERATOR),
               {temporary.filePath(QStringLiteral("help")), QStringLiteral(PR_IMAGES_DIR), target});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/document.txt")));
}

}  // namespace
