/*
 * Gives the register's element keys their names in two forms, as a QString and as UTF-8 bytes for
 * the encoder. Both come from one list indexed by key number, and the byte form is derived from
 * it, so the two cannot disagree. Each table is built at its first use and kept for the rest of
 * the program. A number outside the keys gets entry 0, the empty name.
 */
#include "register/file/register_keys.h"

#include <QByteArray>

#include <array>
#include <vector>

namespace {

const std::array<QString, kRegisterKeyCount + 1>& KeyNames() {
    // The position in this list is the key's number, so it must follow the enum's order: "tuppix"
    // stands at index 29, the value of kKeyTuppix. The empty first entry fills place 0. A name
    // left out would still compile: the later ones would move down a key and the last would be
    // empty.
    static const std::array<QString, kRegisterKeyCount + 1> names = {
        QString(),
        QStringLiteral("account"),
        QStringLiteral("accounts"),
        QStringLiteral("amount"),
        QStringLiteral("app_ver"),
        QStringLiteral("ascend"),
        QStringLiteral("cleared"),
        QStringLiteral("diff"),
        QStringLiteral("balance"),
        QStringLiteral("change"),
        QStringLiteral("checking"),
        QStringLiteral("check"),
        QStringLiteral("oldClear"),
        QStringLiteral("clear"),
        QStringLiteral("column"),
        QStringLiteral("colId"),
        QStringLiteral("columns"),
        QStringLiteral("date"),
        QStringLiteral("desc"),
        QStringLiteral("descriptions"),
        QStringLiteral("description"),
        QStringLiteral("dup"),
        QStringLiteral("entry"),
        QStringLiteral("frame"),
        QStringLiteral("hilite"),
        QStringLiteral("lastStmt"),
        QStringLiteral("memo"),
        QStringLiteral("memos"),
        QStringLiteral("memorandum"),
        QStringLiteral("tuppix"),
        QStringLiteral("attributes"),
        QStringLiteral("reconcile"),
        QStringLiteral("pennyroll"),
        QStringLiteral("savings"),
        QStringLiteral("selected"),
        QStringLiteral("seq"),
        QStringLiteral("changeCol"),
        QStringLiteral("entryCol"),
        QStringLiteral("sub"),
        QStringLiteral("sys_ver"),
        QStringLiteral("tax"),
        QStringLiteral("trans"),
        QStringLiteral("transactions"),
        QStringLiteral("type"),
        QStringLiteral("version"),
        QStringLiteral("void"),
        QStringLiteral("width"),
    };
    return names;
}

}  // namespace

const QString& RegisterKeyName(RegisterKey key) {
    const auto& names = KeyNames();
    // The range is tested before the cast, because a negative key would become a huge index.
    return key >= 1 && key <= kRegisterKeyCount ? names[size_t(key)] : names[0];
}

const KLXmlName& RegisterKeyXmlName(RegisterKey key) {
    // The bytes, and views of them that stay in place for the program's life.
    struct Table {
        Table() {
            for (size_t i = 0; i < bytes.size(); ++i) {
                // The bytes go into their final place before the name is made from them, since the
                // name refers to this buffer.
                bytes[i] = KeyNames()[i].toUtf8();
                names.emplace_back(bytes[i]);
            }
        }
        std::array<QByteArray, kRegisterKeyCount + 1> bytes;
        std::vector<KLXmlName> names;
    };
    // Threads that ask for a name at the same time wait here until the first has built the table.
    static const Table table;
    return table.names[key >= 1 && key <= kRegisterKeyCount ? size_t(key) : 0];
}
