// A help package as the text engine reads it: the input holds the package's
// structure.xml, format.xml and document.txt one after another, a line
// "--part--" between two parts; a missing part is a missing file.
#include "tests/fuzz/fuzz_support.h"
#include "text/model/doc_record.h"
#include "text/model/package_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    static QTemporaryDir folder;
    const QString package = QDir(folder.path()).filePath(QStringLiteral("Input.HMpenna"));
    QDir(package).removeRecursively();
    QDir().mkpath(package + QStringLiteral("/Images"));
    const QByteArray input = fuzz_support::Bytes(data, size);
    const QByteArray separator = "\n--part--\n";
    const char* const names[] = {"structure.xml", "format.xml", "document.txt"};
    qsizetype from = 0;
    for (const char* name : names) {
        const qsizetype end = input.indexOf(separator, from);
        QFile file(QDir(package).filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(input.mid(from, end < 0 ? -1 : end - from));
        }
        if (end < 0) {
            break;
        }
        from = end + separator.size();
    }
    DocRecord* doc = NewLumovexDoc(kObjectDoc);
    std::optional<QString> reason;
    if (ReadLumovexDocument(doc, package, &reason)) {
        DestroyDocument(doc);
    }
    return 0;
}
