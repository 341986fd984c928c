/*
 * Turns one picture of the document into RTF text, in a form chosen by EmitPicture. With an export
 * folder set, the picture is stored there and the text names the file; with the kRtfPictureRefs
 * flag, a path or resource picture is written as names only; in the remaining cases its encoded
 * bytes are embedded. The emitters append to the shared RtfWriterState, which also keeps the file
 * names already handed out, so a picture used twice is stored once. Whatever can fail is done
 * before the first brace is written, so a failed picture leaves no open group.
 */
#include "shell/images/image_saving.h"
#include "shell/images/kl_image.h"
#include "text/export/rtf_keywords.h"
#include "text/export/rtf_writer_state.h"
#include "text/model/doc_record.h"
#include "text/model/properties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

// Pictures inline as hexadecimal PNG or JPEG data, as references, or, in an
// RTFD folder, as files beside the text.

namespace {

constexpr uint16_t kFitZoom = 16383;
constexpr int kHexBytesPerLine = 50;
constexpr QSizeF kMissingImageSize{32, 32};

bool EntryAt(const DocRecord* doc, uint32_t index, PictureEntry* out) {
    if (index >= uint64_t(doc->pictures->count())) {
        return false;
    }
    doc->pictures->getEntry(out, index);
    return true;
}

// An entry without an image still gets a size, since the reference and folder forms can write a
// picture that has none.
QSizeF ImageSize(const PictureEntry& entry) {
    return entry.image ? entry.image->size() : kMissingImageSize;
}

// The picture's file when it is one on disk with an absolute path.
QString AbsolutePath(const PictureEntry& entry) {
    if (entry.source != kPathPicture || !entry.fileName || !QFileInfo(*entry.fileName).isAbsolute()) {
        return QString();
    }
    return *entry.fileName;
}

void EmitPictureProps(RtfWriterState& state, const PictureRef& ref, uint32_t propsIndex) {
    // A vertAlign of 4 or more counts as 0, and 3 passes through without a keyword.
    const uint32_t align = ref.vertAlign >= 4 ? 0 : ref.vertAlign;
    if (align < 3) {
        EmitControlWord(state, kRtfKeysForVertAligns[align]);
    }
    // Zoom is in thousandths and the keywords take percent, so 500 writes 50; 0 stands for full
    // size and writes 100.
    if (ref.zoom == 0) {
        EmitControlAndValue(state, RtfKey("picscalex"), 100);
        EmitControlAndValue(state, RtfKey("picscaley"), 100);
    } else if (ref.zoom == kFitZoom) {
        EmitControlWord(state, RtfKey("lmvxfitpic"));
    } else {
        EmitControlAndValue(state, RtfKey("picscalex"), ref.zoom / 10);
        EmitControlAndValue(state, RtfKey("picscaley"), ref.zoom / 10);
    }
    if (ref.opacity != 0) {
        EmitControlAndValue(state, RtfKey("lmvxbackopacity"), ref.opacity);
    }
    PropsRecord props;
    if (propsIndex != kNoIndex && PropsAtIndex(state.range.doc, propsIndex, &props) &&
        props.kind == kBorderKind) {
        EmitProps(state, props, BorderBaseline());
    }
}

void EmitSize(RtfWriterState& state, QSizeF size) {
    EmitControlAndValue(state, RtfKey("picw"), int64_t(size.width()));
    EmitControlAndValue(state, RtfKey("pich"), int64_t(size.height()));
}

// Leaves the outer pict group open for EmitPicture to close, as EmitEmbeddedPicture does too.
void EmitPictureReference(RtfWriterState& state, const PictureRef& ref, uint32_t propsIndex,
                          PictureEntry& entry) {
    AppendLiteral(state, u"\n{");
    EmitControlWord(state, RtfKey("pict"));
    EmitControlWord(state, entry.source == kPathPicture ? RtfKey("lmvxrefpic") : RtfKey("lmvxrespic"));
    EmitSize(state, ImageSize(entry));
    EmitPictureProps(state, ref, propsIndex);
    const QString name = entry.name ? *entry.name : QString();
    AppendLiteral(state, u"{\\*");
    EmitControlWord(state, RtfKey("lmvxref"));
    AppendLiteral(state, u" ");
    EmitName(state, name);
    AppendLiteral(state, u"/");
    EmitName(state, entry.fileName ? *entry.fileName : QString());
    AppendLiteral(state, u"}");
}

// The encoded picture and whether it is JPEG.
QByteArray PictureData(const PictureEntry& entry, bool* jpeg) {
    *jpeg = false;
    const QString path = AbsolutePath(entry);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A PNG or JPEG file is embedded byte for byte, judged by its suffix alone; other formats, and
    // files that cannot be opened, go through SaveImageCore and come out as PNG.
    if (!path.isEmpty() && (suffix == u"png" || suffix == u"jpeg" || suffix == u"jpg")) {
        QFile file(path);
        // The flag is set only once the file is open, because the fallback below writes PNG even
        // for a jpg path.
        if (file.open(QIODevice::ReadOnly)) {
            *jpeg = suffix != u"png";
            return file.readAll();
        }
    }
    ImageSaveRecord record;
    record.format = kImageSavePng;
    record.quality = 1.0;
    if (!SaveImageCore(entry.image, &record, QSizeF())) {
        return QByteArray();
    }
    return record.data;
}

void EmitHexData(RtfWriterState& state, const QByteArray& data) {
    static constexpr char kHex[] = "0123456789abcdef";
    QString line;
    // Fifty bytes make a line of 100 digits, so 120 bytes give lines of 50, 50 and 20 bytes; a
    // byte such as 0xA7 becomes a7.
    for (qsizetype at = 0; at < data.size(); at += kHexBytesPerLine) {
        line.clear();
        const qsizetype end = std::min<qsizetype>(at + kHexBytesPerLine, data.size());
        for (qsizetype i = at; i < end; ++i) {
            const auto byte = uint8_t(data[i]);
            line += QLatin1Char(kHex[byte >> 4]);
            line += QLatin1Char(kHex[byte & 0xF]);
        }
        line += u'\n';
        AppendLiteral(state, line);
    }
}

// False when there is nothing to write.
bool EmitEmbeddedPicture(RtfWriterState& state, const PictureRef& ref, uint32_t propsIndex,
                         const PictureEntry& entry) {
    if (!entry.image) {
        return false;
    }
    bool jpeg = false;
    const QByteArray data = PictureData(entry, &jpeg);
    if (data.isEmpty()) {
        return false;
    }
    AppendLiteral(state, u"\n{");
    EmitControlWord(state, RtfKey("pict"));
    EmitControlWord(state, jpeg ? RtfKey("jpegblip") : RtfKey("pngblip"));
    EmitSize(state, ImageSize(entry));
    EmitPictureProps(state, ref, propsIndex);
    // The line break parts the hex digits from the last control word, whose number they could
    // otherwise extend.
    AppendLiteral(state, u"\n");
    EmitHexData(state, data);
    return true;
}

// The picture's file in the RTFD folder, saved on its first use in the
// call; empty when saving failed.
std::optional<QString> ExportedFileName(RtfWriterState& state, uint32_t index, const PictureEntry& entry) {
    const auto found = state.exportedNames.constFind(index);
    if (found != state.exportedNames.constEnd()) {
        return *found;
    }
    // The counter moves on even if saving fails below, and a failure is not recorded, so a later
    // use of the same picture tries again under a new number.
    const QString name = QStringLiteral("Picture%1").arg(++state.pictureCounter);
    QString fileName = name;
    if (entry.image) {
        const QDir folder(*state.folder);
        const QString path = AbsolutePath(entry);
        const QString suffix = QFileInfo(path).suffix();
        const QString copied = suffix.isEmpty() ? name : name + u'.' + suffix;
        // QFile::copy does not overwrite, so a file already standing at the target makes the
        // picture go through SaveImageCore instead.
        if (!path.isEmpty() && QFileInfo::exists(path) && QFile::copy(path, folder.filePath(copied))) {
            fileName = copied;
        } else {
            ImageSaveRecord record;
            record.path = folder.filePath(name);
            record.format = kImageSaveAutomatic;
            record.quality = 1.0;
            if (!SaveImageCore(entry.image, &record, QSizeF()) || record.writeFailed) {
                return std::nullopt;
            }
            fileName = QFileInfo(record.path).fileName();
        }
    }
    // An entry without an image gets here with no file made, and its bare name is recorded all the
    // same.
    state.exportedNames.insert(index, fileName);
    return fileName;
}

void EmitRtfdPicture(RtfWriterState& state, const PictureRef& ref, uint32_t propsIndex,
                     const PictureEntry& entry) {
    const std::optional<QString> fileName = ExportedFileName(state, ref.picture, entry);
    if (!fileName) {
        return;
    }
    QSizeF size = ImageSize(entry);
    if (ref.zoom != 0 && ref.zoom != kFitZoom) {
        size *= ref.zoom / 1000.0;
    }
    AppendLiteral(state, u"{{\\");
    AppendLiteral(state, g_rtfKeyInfos[RtfKey("NeXTGraphic")].word);
    AppendLiteral(state, u" ");
    EmitName(state, *fileName);
    // Each side is cut to a whole number before it is multiplied by 20, so 100.7 gives 2000.
    AppendLiteral(state, QStringLiteral(" \\width%1 \\height%2 ")
                             .arg(int64_t(size.width()) * 20)
                             .arg(int64_t(size.height()) * 20));
    EmitPictureProps(state, ref, propsIndex);
    AppendLiteral(state, u"}");
    // The character stands in the outer group, after the inner one that names the file, and holds
    // the picture's place in the text.
    AppendLiteral(state, u"\u00AC");
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}

}  // namespace

void EmitPicture(RtfWriterState& state, PictureRef ref, uint32_t propsIndex) {
    PictureEntry entry;
    if (!EntryAt(state.range.doc, ref.picture, &entry)) {
        return;
    }
    // The folder takes precedence over kRtfPictureRefs, and this path closes its own groups.
    if (state.folder) {
        EmitRtfdPicture(state, ref, propsIndex, entry);
        return;
    }
    const bool byReference =
        (state.flags & kRtfPictureRefs) && (entry.source == kResourcePicture || entry.source == kPathPicture);
    if (byReference) {
        EmitPictureReference(state, ref, propsIndex, entry);
    } else if (!EmitEmbeddedPicture(state, ref, propsIndex, entry)) {
        return;
    }
    AppendLiteral(state, u"}");
    AppendLiteral(state, u"\n");
}
