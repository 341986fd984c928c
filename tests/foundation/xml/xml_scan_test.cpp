#include "foundation/xml/xml_scan.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace {

// Counted sixteen bytes at a time in blocks of many chunks: texts of each kind
// of character, short and across the blocks, count as their strings do.
TEST(XmlScan, CountsTheUtf16UnitsOfUtf8) {
    const QString pieces[] = {
        u"plain ascii "_qs,
        u"caf\u00E9 \u00FC"_qs,
        u"\u20AC\u4E2D"_qs,
        u"\U0001F468\u200D\U0001F469"_qs,
    };
    for (const QString& piece : pieces) {
        for (qsizetype repeats : {1, 3, 400, 1000}) {
            const QByteArray text = (piece.repeated(repeats) + u"!"_qs).toUtf8();
            const qsizetype expected = QString::fromUtf8(text).size();
            EXPECT_EQ(xml_scan::Utf16Units(text.constData(), 0, text.size()), expected)
                << piece.toStdString() << " x" << repeats;
            const QByteArray withLead = "ab" + text;
            EXPECT_EQ(xml_scan::Utf16Units(withLead.constData(), 2, withLead.size()), expected);
        }
    }
}

}  // namespace
