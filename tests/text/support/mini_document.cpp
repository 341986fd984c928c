/*
 * Builds the documents that tests read: it copies the fixture package or writes a new one into a
 * temporary folder, then reads a package into a bare record or into a document object. The two
 * writers return paths, which a test hands to a reader, and a failed read comes back as null. Each
 * writer keeps its folders in a static list, so a path stays usable after the call.
 */
#include "tests/text/support/mini_document.h"

#include "tests/support/test_environment.h"
#include "text/model/package_reader.h"
#include "text/model/text_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace text_testing {

QString MiniPath() {
    return testing_support::FixturePath(QStringLiteral("Mini.HMpenna"));
}

DocPtr ReadDocument(const QString& path, std::optional<QString>* reason) {
    DocRecord* doc = NewLumovexDoc(kObjectDoc);
    // A failed read has already destroyed the record, so doc is wrapped in a DocPtr after success;
    // wrapping it earlier would destroy it twice.
    if (!ReadLumovexDocument(doc, path, reason)) {
        return nullptr;
    }
    return DocPtr(doc);
}

DocPtr ReadMini() {
    return ReadDocument(MiniPath());
}

std::unique_ptr<LXDocument> ReadObject(const QString& path) {
    std::unique_ptr<LXDocument> object = LXDocument::create();
    DocRecord* record = object->lumovexDoc();
    std::optional<QString> reason;
    if (!ReadLumovexDocument(record, path, &reason)) {
        qWarning("document not read: %s", qPrintable(reason.value_or(QStringLiteral("?"))));
        // The read destroyed the record the object owns.
        object.release();
        return nullptr;
    }
    return object;
}

QString EditedMiniCopy(const QString& file, const std::function<void(QByteArray&)>& edit) {
    // QTemporaryDir deletes its folder when destroyed, so the static list is what keeps the
    // returned path usable.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QString copy = QDir(folders.back()->path()).filePath(QStringLiteral("Copy.HMpenna"));
    QDirIterator files(MiniPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString relative = QDir(MiniPath()).relativeFilePath(source);
        const QString target = QDir(copy).filePath(relative);
        // QFile::copy does not create missing folders.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
    if (!file.isEmpty()) {
        QFile target(QDir(copy).filePath(file));
        target.open(QIODevice::ReadOnly);
        QByteArray bytes = target.readAll();
        target.close();
        edit(bytes);
        target.remove();
        // An edit that sets bytes to a null QByteArray deletes the file from the copy; an empty
        // but non-null one writes an empty file.
        if (!bytes.isNull()) {
            target.open(QIODevice::WriteOnly);
            target.write(bytes);
        }
    }
    return copy;
}

int32_t CpOf(DocRecord* doc, const QString& text) {
    // Reading starts at 0, so an index in the string serves as the cp; a text that is not found
    // gives -1.
    const QString all = RawTextString(doc, 0, doc->totalLength).value_or(QString());
    return int32_t(all.indexOf(text));
}

}  // namespace text_testing

namespace text_testing {

QString WritePackage(const QString& text, const QString& knots, const QString& format) {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QString package = QDir(folders.back()->path()).filePath(QStringLiteral("Made.HMpenna"));
    QDir().mkpath(package);
    const auto write = [&package](const char* name, const QByteArray& bytes) {
        QFile file(QDir(package).filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    // The length pair is the size without and with the last character: a text of four characters
    // gives 3,4. knots is filled in last, so a %1 inside it stays as it is.
    write("structure.xml",
          QStringLiteral("<?xml version=\"1.0\"?>\n<structure><ver>2</ver><length>%1,%2</length>"
                         "<knots>%3</knots></structure>\n")
              .arg(text.size() - 1)
              .arg(text.size())
              .arg(knots)
              .toUtf8());
    write("format.xml",
          QStringLiteral("<?xml version=\"1.0\"?>\n<format><ver>2</ver>%1</format>\n").arg(format).toUtf8());
    write("document.txt", text.toUtf8());
    return package;
}

}  // namespace text_testing
