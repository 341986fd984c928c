// The files the desktop reads when the program is installed: the MIME type
// of registers and the icon in its sizes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace {

QString DesktopFile(const QString& name) {
    return QStringLiteral(PR_RESOURCES_DIR "/desktop/") + name;
}

// The database tool reports a rejected type only in its messages.
TEST(DesktopIntegration, TheMimeTypeIsAcceptedByTheDesktopDatabase) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    ASSERT_FALSE(tool.isEmpty()) << "update-mime-database is among the packages ./dev installs";
    QTemporaryDir mime;
    ASSERT_TRUE(mime.isValid());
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
    EXPECT_TRUE(namespaces.readAll().contains(" pennyroll application/x-hmpennyroll"));
}

TEST(DesktopIntegration, EveryIconSizeShowsTheScalableIcon) {
    QSvgRenderer scalable(DesktopFile(QStringLiteral("com.harrowmint.pennyroll.svg")));
    ASSERT_TRUE(scalable.isValid());
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(DesktopFile(QStringLiteral("icons/%1x%1/com.harrowmint.pennyroll.png").arg(size)));
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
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
        EXPECT_LT(difference / (size * size * 4), 4) << size << ": a size drawn from an older icon";
    }
}

}  // namespace
