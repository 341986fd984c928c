#pragma once

#include "text/model/doc_record.h"

#include "text/view/lx_document.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace text_testing {

struct DocDeleter {
    void operator()(DocRecord* doc) const { DestroyDocument(doc); }
};
using DocPtr = std::unique_ptr<DocRecord, DocDeleter>;

// The fixture package tests/fixtures/Mini.HMpenna.
QString MiniPath();

// A document read from the package at path; null (with the reason) when the
// read fails.
DocPtr ReadDocument(const QString& path, std::optional<QString>* reason = nullptr);
DocPtr ReadMini();
// The document at path read into a document object, as the help viewer
// reads its document; null when the read fails.
std::unique_ptr<LXDocument> ReadObject(const QString& path);

// A copy of the fixture in a fresh temporary folder, with one of its files
// edited; answers the copy's path. The folder lives until the process ends.
QString EditedMiniCopy(const QString& file, const std::function<void(QByteArray&)>& edit);

// The cp of the first occurrence of the text in the document.
int32_t CpOf(DocRecord* doc, const QString& text);

}  // namespace text_testing

namespace text_testing {

// A package written from scratch: the text, the knot elements of its
// structure and the children of its format (after "ver").
QString WritePackage(const QString& text, const QString& knots, const QString& format = QString());

}  // namespace text_testing
