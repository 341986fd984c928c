/*
 * Builds fixed inputs for tests of settings storage. Some are variants, made afresh on every call,
 * which a test can serialize and compare with what comes back; the others are raw bytes of
 * settings files, to be parsed as they stand.
 */
#include "tests/platform/settings_samples.h"

#include <QByteArray>
#include <QStringList>

namespace settings_samples {

QVariantMap TabRecord() {
    // The byte array is given its length, 3, since its first byte is NUL and a length found by
    // scanning would be 0.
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
    // Starts from the innermost list and wraps it depth - 1 times, so 3 gives [[[]]]; 1 or less
    // gives one empty list.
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

const QList<QByteArray>& HandEditedTexts() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<QByteArray> texts = {
        "[s]\n\\k=2\n",
        "a/=1\n",
        "[a//b]\nc=1\n",
        "[s]\nk=1\n\\k=2\n",
        "[]\nx=8\n",
        "[/]\nx=8\n[\\]\ny=9\n",
        "/k=2\nk=3\n",
        "[General]\nx/=1\nx=2\na//b=3\n",
        "[a/]\nb=4\n[a]\nb=1\n",
        "s=1\n[s]\n=5\n",
        "[a\\\\b]\n\\c=1\n[a]\nb\\c=2\n",
        "[General]\n%2Fk=1\n[%2Fs]\nk=2\n",
        "[s]\na%2F=1\n\\x%2F=2\n[General]\ns\\b%2F=3\n",
    };
    return texts;
}

}  // namespace settings_samples
