/*
 * Turns a finished help document into a package folder of two XML files, a UTF-8 text file and a
 * folder of PNG pictures. The XML functions only build strings from the document, through small
 * helpers for its lists. WriteHelpPackage fills a staging folder next to the target and then moves
 * it into place, so a failure while the contents are written does not touch the package already
 * there. Error messages go up through the caller's string, which must not be null.
 */
#include "tools/help_generator/help_package_writer.h"

#include "foundation/xml/xml_encoder.h"
#include "tools/help_generator/help_pictures.h"
#include "tools/help_generator/help_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using namespace help_word;

void AddAttributes(KLXmlEncoder& xml, const QList<QPair<int32_t, QString>>& attributes) {
    for (const auto& [word, value] : attributes) {
        xml.addAttribute(HelpWordName(word), value);
    }
}

void AddElement(KLXmlEncoder& xml, const HelpElement& element) {
    AddAttributes(xml, element.attributes);
    xml.addTag(HelpWordName(element.word), element.text);
}

// The caller may already have added attributes for this tag, as the knots and property records do,
// so the tag must be written before any element adds its own. An empty list still writes the tag,
// so a knot without children does not vanish.
void AddElements(KLXmlEncoder& xml, int32_t word, const QList<HelpElement>& elements) {
    if (elements.isEmpty()) {
        xml.addTag(HelpWordName(word), QString());
        return;
    }
    xml.openTag(HelpWordName(word));
    for (const HelpElement& element : elements) {
        AddElement(xml, element);
    }
    xml.closeTag(HelpWordName(word));
}

// Each run becomes one tag with cp and prop joined by a comma: cp 120 with prop 3 gives "120,3".
void AddRuns(KLXmlEncoder& xml, int32_t word, const QList<HelpRun>& runs) {
    xml.openTag(HelpWordName(word));
    for (const HelpRun& run : runs) {
        xml.addTag(HelpWordName(kRun), QStringLiteral("%1,%2").arg(run.cp).arg(run.prop));
    }
    xml.closeTag(HelpWordName(word));
}

void AddStyles(KLXmlEncoder& xml, const QList<HelpStyle>& styles) {
    xml.openTag(HelpWordName(kStyles));
    for (const HelpStyle& style : styles) {
        xml.addAttribute(HelpWordName(kName), style.name);
        xml.addAttribute(HelpWordName(kType), style.kind);
        xml.addAttribute(HelpWordName(kBin), style.builtIn);
        xml.openTag(HelpWordName(kStyle));
        xml.addTag(HelpWordName(kBase), style.base);
        xml.addTag(HelpWordName(kNext), style.next);
        xml.addTag(HelpWordName(kProp), style.prop);
        // A negative charProp means the style has none and the tag is left out; 0 is a real value
        // and is written.
        if (style.charProp >= 0) {
            xml.addTag(HelpWordName(kChar), style.charProp);
        }
        xml.closeTag(HelpWordName(kStyle));
    }
    xml.closeTag(HelpWordName(kStyles));
}

bool WriteFile(const QString& path, const QByteArray& data, QString* error) {
    QFile file(path);
    // QFile buffers its writes, so a full disk may show only at the flush; without it the function
    // could report success for a file that is cut short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool WriteContents(const HelpDocument& document, const HelpPictureSource& pictures, const QString& folder,
                   QString* error) {
    if (!WriteFile(folder + QStringLiteral("/structure.xml"), HelpStructureXml(document).toUtf8(), error) ||
        !WriteFile(folder + QStringLiteral("/format.xml"), HelpFormatXml(document).toUtf8(), error) ||
        !WriteFile(folder + QStringLiteral("/document.txt"), HelpDocumentText(document), error)) {
        return false;
    }
    const QString images = folder + QStringLiteral("/Images");
    if (!QDir().mkpath(images)) {
        *error = QStringLiteral("%1: the folder cannot be made").arg(images);
        return false;
    }
    // png() sets the error itself when it returns nullopt. The file name must match the one
    // HelpStructureXml lists: the picture "logo" is written as Images/logo.png and listed as
    // logo.png.
    for (const QString& name : document.pictures) {
        const std::optional<QByteArray> png = pictures.png(name, error);
        if (!png || !WriteFile(images + QLatin1Char('/') + name + QStringLiteral(".png"), *png, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString HelpStructureXml(const HelpDocument& document) {
    KLXmlEncoder xml(64 * document.knots.size());
    xml.openTag(HelpWordName(kStructure));
    xml.addTag(HelpWordName(kVer), kHelpPackageVersion);
    xml.addTag(HelpWordName(kLength),
               QStringLiteral("%1,%2").arg(document.userLength()).arg(document.totalLength()));
    xml.openTag(HelpWordName(kKnots));
    for (const HelpKnotMark& knot : document.knots) {
        xml.addAttribute(HelpWordName(kCp), knot.cp);
        xml.addAttribute(HelpWordName(kType), knot.type);
        xml.addAttribute(HelpWordName(kKink), knot.kink);
        // The document is const, so the property number is put in front of a copy of the children.
        // A negative number means none; 0 is valid and is written.
        QList<HelpElement> children = knot.children;
        if (knot.prop >= 0) {
            children.prepend({kProp, QString::number(knot.prop), {}});
        }
        AddElements(xml, kKnot, children);
    }
    xml.closeTag(HelpWordName(kKnots));
    if (!document.pictures.isEmpty()) {
        xml.openTag(HelpWordName(kImages));
        for (const QString& name : document.pictures) {
            xml.addAttribute(HelpWordName(kSource), QStringLiteral("embed"));
            xml.addAttribute(HelpWordName(kType), QStringLiteral("png"));
            xml.addTag(HelpWordName(kImage), name + QStringLiteral(".png"));
        }
        xml.closeTag(HelpWordName(kImages));
    }
    xml.closeTag(HelpWordName(kStructure));
    return xml.xml();
}

QString HelpFormatXml(const HelpDocument& document) {
    KLXmlEncoder xml(128 * document.properties.size());
    xml.openTag(HelpWordName(kFormat));
    xml.addTag(HelpWordName(kVer), kHelpPackageVersion);
    xml.openTag(HelpWordName(kFonts));
    // Fonts and property records go out in list order with no number beside them, so a reader that
    // counts them depends on this order.
    for (const QString& font : document.fonts) {
        xml.addTag(HelpWordName(kFont), font);
    }
    xml.closeTag(HelpWordName(kFonts));
    xml.openTag(HelpWordName(kProperties));
    for (const HelpPropRecord& record : document.properties) {
        xml.addAttribute(HelpWordName(kType), record.kind);
        AddElements(xml, kProp, record.fields);
    }
    xml.closeTag(HelpWordName(kProperties));
    AddRuns(xml, kChar, document.charRuns);
    AddRuns(xml, kPara, document.paraRuns);
    AddStyles(xml, document.styles);
    xml.addTag(HelpWordName(kNormalChapter), document.normalChapter);
    xml.addTag(HelpWordName(kNormalTable), document.normalTable);
    xml.closeTag(HelpWordName(kFormat));
    return xml.xml();
}

QByteArray HelpDocumentText(const HelpDocument& document) {
    return document.text.toUtf8();
}

bool WriteHelpPackage(const HelpDocument& document, const HelpPictureSource& pictures,
                      const QString& packagePath, QString* error) {
    const QFileInfo target(packagePath);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("%1: the folder cannot be made").arg(target.absolutePath());
        return false;
    }
    // The staging folder lies beside the target so that the final rename stays on one file system.
    // For a package named "help" it is called "help.new-" plus six characters that QTemporaryDir
    // picks. Its destructor removes the folder on every early return below.
    QTemporaryDir staging(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                          QStringLiteral(".new-XXXXXX"));
    if (!staging.isValid()) {
        *error = QStringLiteral("%1: %2").arg(target.absolutePath(), staging.errorString());
        return false;
    }
    // Temporary folders are private; the package is read by every user of an installation.
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther);
    if (!WriteContents(document, pictures, staging.path(), error)) {
        return false;
    }
    // The old package goes only now, when the new one is complete, and it has to go first because
    // a rename does not replace a folder that holds files.
    if (target.exists() && !QDir(target.absoluteFilePath()).removeRecursively()) {
        *error = QStringLiteral("%1: the old package cannot be removed").arg(target.absoluteFilePath());
        return false;
    }
    if (!QDir().rename(staging.path(), target.absoluteFilePath())) {
        *error =
            QStringLiteral("%1: the new package cannot be moved into place").arg(target.absoluteFilePath());
        return false;
    }
    // After the rename the staging path names nothing any more, so the destructor has nothing to
    // remove.
    staging.setAutoRemove(false);
    return true;
}
