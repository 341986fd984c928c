#pragma once

#include <QMetaType>
#include <QString>

// A settings value of a kind this program does not store, as another program
// wrote it into a shared domain (a colour, a date, a font, a list holding a
// point): kept as the text it
// stands as in the file ("@Variant(...)" or "@DateTime(...)", unescaped), so
// that a save writes it back as it came. The program never decodes it.
struct ForeignSettingsValue {
    QString text;

    bool operator==(const ForeignSettingsValue&) const = default;
};

Q_DECLARE_METATYPE(ForeignSettingsValue)
