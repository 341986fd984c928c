/*
 * Makes the help package from a folder of topic texts. The files are read and parsed into topics,
 * the topics checked against the available pictures, and only then built into a document and
 * written. The first error stops the work and is handed back as text.
 */
#include "tools/help_generator/help_generator.h"

#include "tools/help_generator/help_document_builder.h"
#include "tools/help_generator/help_package_writer.h"
#include "tools/help_generator/help_pictures.h"
#include "tools/help_generator/help_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

std::optional<QString> ReadUtf8(const QString& path, HelpSourceError* error) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = HelpSourceError{name, 0, file.errorString()};
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // A leading byte order mark is dropped, so that it can't become part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // Stateless makes a character cut off at the end of the file an error instead of input
    // awaiting more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when its result is assigned to the QString, so hasError can be asked
    // only after this.
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        *error = HelpSourceError{name, 0, QStringLiteral("the file is not UTF-8 text")};
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<QList<HelpTopic>> ReadHelpSourceFolder(const QString& folder, HelpSourceError* error) {
    const QDir dir(folder);
    if (!dir.exists()) {
        *error = HelpSourceError{folder, 0, QStringLiteral("the folder does not exist")};
        return std::nullopt;
    }
    QList<HelpTopic> topics;
    // The order of the file names is the order of the chapters.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const std::optional<QString> text = ReadUtf8(dir.filePath(file), error);
        if (!text) {
            return std::nullopt;
        }
        std::optional<HelpTopic> topic = ParseHelpTopic(file, *text, error);
        if (!topic) {
            return std::nullopt;
        }
        topics.append(*topic);
    }
    return topics;
}

bool GenerateHelpPackage(const QString& sourceFolder, const QString& applicationImagesFolder,
                         const QString& packagePath, QString* error) {
    HelpSourceError sourceError;
    const std::optional<QList<HelpTopic>> topics = ReadHelpSourceFolder(sourceFolder, &sourceError);
    if (!topics) {
        *error = sourceError.text();
        return false;
    }
    const HelpPictureSource pictures(sourceFolder + QStringLiteral("/images"), applicationImagesFolder);
    // The check has to come before the build, which relies on its rules.
    if (const std::optional<HelpSourceError> broken = CheckHelpTopics(
            *topics, sourceFolder, [&pictures](const QString& name) { return pictures.exists(name); })) {
        *error = broken->text();
        return false;
    }
    // Holds pictures by reference, which outlives the build that calls it.
    const HelpPictureWidth pictureWidth = [&pictures](const QString& name) { return pictures.width(name); };
    return WriteHelpPackage(BuildHelpDocument(*topics, pictureWidth), pictures, packagePath, error);
}
