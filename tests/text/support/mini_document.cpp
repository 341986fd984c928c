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
    if (!ReadLumovexDocument(doc, path, reason)) {
        return nullptr;
    }
    return DocPtr(doc);
}

DocPtr ReadMini() {
    return ReadDocument(MiniPath());
}

QString EditedMiniCopy(const QString& file, const std::function<void(QByteArray&)>& edit) {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QString copy = QDir(folders.back()->path()).filePath(QStringLiteral("Copy.HMpenna"));
    QDirIterator files(MiniPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString relative = QDir(MiniPath()).relativeFilePath(source);
        const QString target = QDir(copy).filePath(relative);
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
        if (!bytes.isNull()) {
            target.open(QIODevice::WriteOnly);
            target.write(bytes);
        }
    }
    return copy;
}

int32_t CpOf(DocRecord* doc, const QString& text) {
    const QString all = RawTextString(doc, 0, doc->totalLength).value_or(QString());
    return int32_t(all.indexOf(text));
}

}  // namespace text_testing
