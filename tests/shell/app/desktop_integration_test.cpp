// The files the desktop reads when the program is installed: the MIME type
// of registers, the icon in its sizes, and the AppStream metainfo that
// software centres and Debian's packaging read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace {

// The macro has to expand to a string literal, because it is joined to "/desktop/" by literal
// concatenation inside QStringLiteral; a bare path would not compile.
QString DesktopFile(const QString& name) {
    return QStringLiteral(PR_RESOURCES_DIR "/desktop/") + name;
}

// The database tool reports a rejected type only in its messages.
TEST(DesktopIntegration, TheMimeTypeIsAcceptedByTheDesktopDatabase) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    ASSERT_FALSE(tool.isEmpty()) << "update-mime-database is among the packages ./dev installs";
    // The tool writes its generated files into the folder it is given, so a temporary one keeps
    // the user's own MIME database out of the test.
    QTemporaryDir mime;
    ASSERT_TRUE(mime.isValid());
    // update-mime-database reads its sources from a "packages" folder below the one named on its
    // command line.
    ASSERT_TRUE(QDir(mime.path()).mkpath(QStringLiteral("packages")));
    ASSERT_TRUE(QFile::copy(DesktopFile(QStringLiteral("com.harrowmint.pennyroll.xml")),
                            mime.filePath(QStringLiteral("packages/com.harrowmint.pennyroll.xml"))));

    QProcess update;
    update.start(tool, {mime.path()});
    ASSERT_TRUE(update.waitForFinished(30000));
    const QString messages = QString::fromUtf8(update.readAllStandardError());
    EXPECT_EQ(update.exitCode(), 0);
    EXPECT_FALSE(messages.contains(QStringLiteral("Error"))) << messages.toStdString();

    // A register without its extension is known by its root element.
    QFile namespaces(mime.filePath(QStringLiteral("XMLnamespaces")));
    ASSERT_TRUE(namespaces.open(QIODevice::ReadOnly));
    // Each line holds a namespace, a root element and a type, parted by spaces. The leading space
    // marks the end of the namespace, so this matches whichever namespace stands before it.
    EXPECT_TRUE(namespaces.readAll().contains(" pennyroll application/x-hmpennyroll"));
}

// Only a missing validator skips the check.
TEST(DesktopIntegration, TheMetainfoIsAcceptedByAppStream) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (tool.isEmpty()) {
        GTEST_SKIP() << "appstreamcli is missing (./dev installs appstream)";
    }
    QProcess validate;
    // Without the network the verdict depends on the file alone, not on whether the links in it
    // can be reached.
    validate.start(tool, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                          DesktopFile(QStringLiteral("com.harrowmint.pennyroll.metainfo.xml"))});
    ASSERT_TRUE(validate.waitForFinished(60000));
    const QString report =
        QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    EXPECT_EQ(validate.exitCode(), 0) << report.toStdString();
    // Multiline matching lets the caret match at the start of each line, so an "E: " or "W: " line
    // anywhere in the report fails the test. Warnings are therefore refused even when the exit
    // code is 0.
    EXPECT_FALSE(
        report.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
        << report.toStdString();
}

// The metainfo, the desktop entry and the MIME type name one another.
TEST(DesktopIntegration, TheMetainfoLaunchesTheDesktopEntryThatOpensItsType) {
    // A file that does not open gives an empty string, which the assertion after the three reads
    // turns into a failure.
    const auto read = [](const QString& name) {
        QFile file(DesktopFile(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString metainfo = read(QStringLiteral("com.harrowmint.pennyroll.metainfo.xml"));
    const QString entry = read(QStringLiteral("com.harrowmint.pennyroll.desktop"));
    const QString mime = read(QStringLiteral("com.harrowmint.pennyroll.xml"));
    ASSERT_FALSE(metainfo.isEmpty() || entry.isEmpty() || mime.isEmpty());
    // Gives the first group of the first match, or an empty string when the pattern does not
    // match.
    const auto captured = [](const QString& text, const char* pattern) {
        return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::MultilineOption)
            .match(text)
            .captured(1);
    };
    EXPECT_EQ(captured(metainfo, "<id>([^<]+)</id>"), QStringLiteral("com.harrowmint.pennyroll"));
    EXPECT_EQ(captured(metainfo, "<launchable type=\"desktop-id\">([^<]+)</launchable>"),
              QStringLiteral("com.harrowmint.pennyroll.desktop"));
    const QString type = captured(mime, "<mime-type type=\"([^\"]+)\"");
    // Ruled out first, because a metainfo without a media type would also give an empty string and
    // the two would compare equal.
    ASSERT_FALSE(type.isEmpty());
    EXPECT_EQ(captured(metainfo, "<mediatype>([^<]+)</mediatype>"), type);
    // Lists in a desktop entry end each value with a semicolon, so the entry must name this one
    // type and no other.
    EXPECT_EQ(captured(entry, "^MimeType=(.*)$"), type + QLatin1Char(';'));
    // The pattern stops at the first white space, so arguments after the program's name are left
    // out of the comparison.
    EXPECT_EQ(captured(metainfo, "<binary>([^<]+)</binary>"), captured(entry, "^Exec=(\\S+)"));
    EXPECT_EQ(captured(metainfo, "<summary>([^<]+)</summary>"), captured(entry, "^Comment=(.*)$"));
}

TEST(DesktopIntegration, EveryIconSizeShowsTheScalableIcon) {
    QSvgRenderer scalable(DesktopFile(QStringLiteral("com.harrowmint.pennyroll.svg")));
    ASSERT_TRUE(scalable.isValid());
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(DesktopFile(QStringLiteral("icons/%1x%1/com.harrowmint.pennyroll.png").arg(size)));
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the renderer paints only where the drawing has
        // shapes.
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        scalable.render(&painter);
        painter.end();
        const QImage actual = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int64_t difference = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        }
        // The mean difference per colour channel, cut to a whole number. At size 16 there are 16 *
        // 16 * 4 = 1024 channels, so a sum of 4095 gives 3 and passes, while 4096 gives 4 and
        // fails. That leaves room for differences in smoothing.
        EXPECT_LT(difference / (size * size * 4), 4) << size << ": a size drawn from an older icon";
    }
}

}  // namespace
