#include "tests/platform/settings_samples.h"

#include <QByteArray>
#include <QStringList>

namespace settings_samples {

QVariantMap TabRecord() {
    return {{QStringLiteral("active"), QStringLiteral("/home/me/Household.HMpennyroll")},
            {QStringLiteral("frame"), QStringLiteral("{{120, 80}, {1100, 700}}")},
            {QStringLiteral("group"), qlonglong(93824992236928)},
            {QStringLiteral("paths"), QStringList{QStringLiteral("/home/me/a, b; c.HMpennyroll"),
                                                  QStringLiteral("/home/me/Grüße.HMpennyroll")}},
            {QStringLiteral("tab"), QStringLiteral("QMainWindow")},
            {QStringLiteral("shown"), true},
            {QStringLiteral("mode"), 2},
            {QStringLiteral("size"), 12.5},
            {QStringLiteral("font"), QByteArray("\0\x01\xff", 3)},
            {QStringLiteral("none"), QVariant()}};
}

QVariant NestedList(int depth) {
    QVariant value = QVariantList{};
    for (int i = 1; i < depth; ++i) {
        value = QVariantList{value};
    }
    return value;
}

QByteArray FoundUnderGenBracket() {
    return QByteArray::fromBase64(
        "W0dlblsKeD1AVmFyaWFudChcMFwwXDBcdENhbCkKb21lL21lL0hvdXNlaG9sZC5ITXBlbm55cm9sbCwgL3RtcC94"
        "LkhNcGUAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAFsKeD1AVmFyaWEAbm55cm50b2woXA==");
}

}  // namespace settings_samples
