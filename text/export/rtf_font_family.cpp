#include "text/export/rtf_writer.h"

#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QRawFont>
#include <QtEndian>

namespace {

// The IBM family class (high byte of sFamilyClass in the OS/2 table).
QString WordForFamilyClass(int familyClass) {
    switch (familyClass) {
        case 1:  // old-style serifs
        case 2:  // transitional serifs
        case 4:  // Clarendon serifs
        case 5:  // slab serifs
        case 7:  // free-form serifs
            return QStringLiteral("froman");
        case 3:
            return QStringLiteral("fmodern");
        case 8:
            return QStringLiteral("fswiss");
        case 9:
            return QStringLiteral("fdecor");
        case 10:
            return QStringLiteral("fscript");
        case 12:
            return QStringLiteral("ftech");
        default:
            return QStringLiteral("fnil");
    }
}

// Fonts that leave their family class unset (0) often still describe
// themselves by PANOSE: family kind, serif style and proportion.
QString WordForPanose(const QByteArray& os2) {
    const auto familyKind = uint8_t(os2[32]);
    const auto serifStyle = uint8_t(os2[33]);
    const auto proportion = uint8_t(os2[35]);
    switch (familyKind) {
        case 2:  // Latin text
            if (proportion == 9) {
                return QStringLiteral("fmodern");
            }
            if (serifStyle >= 11 && serifStyle <= 13) {
                return QStringLiteral("fswiss");
            }
            return serifStyle >= 2 ? QStringLiteral("froman") : QStringLiteral("fnil");
        case 3:
            return QStringLiteral("fscript");
        case 4:
            return QStringLiteral("fdecor");
        case 5:
            return QStringLiteral("ftech");
        default:
            return QStringLiteral("fnil");
    }
}

QString LookUpFamilyWord(const QString& fontName) {
    QFont font(fontName);
    font.setPointSizeF(12);
    if (QFontInfo(font).family().compare(fontName, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("fnil");
    }
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    if (os2.size() < 42) {
        return QStringLiteral("fnil");
    }
    const int familyClass = uint8_t(os2[30]);
    return familyClass != 0 ? WordForFamilyClass(familyClass) : WordForPanose(os2);
}

}  // namespace

QString RtfFontFamilyWord(const QString& fontName) {
    // Fonts do not change while the program runs, and the look-up opens the
    // font file: keep every answer.
    static QHash<QString, QString> words;
    auto found = words.constFind(fontName);
    if (found != words.constEnd()) {
        return *found;
    }
    const QString word = LookUpFamilyWord(fontName);
    words.insert(fontName, word);
    return word;
}
