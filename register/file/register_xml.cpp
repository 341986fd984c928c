/*
 * Supports the register's readers with a nesting check, tidied user text and the key table. A
 * NestingCheck registers itself for its thread, so that Next and UserText find it from the decoder
 * alone. Next passes it the tags read, which it matches against a stack of open names; UserText
 * reports the texts it cuts, and the check logs their number when it ends.
 */
#include "register/file/register_xml.h"

#include "foundation/logging/log_entry.h"
#include "foundation/strings/text_cleanup.h"
#include "register/model/transaction.h"

KLXmlKeyTablePtr g_pennyrollDecoder;

namespace register_xml {

void SkipTo(KLXmlDecoder& decoder, RegisterKey key) {
    // Stops at the first closing tag with this key, so an element of the same key nested inside
    // would end the skipping early. It also stops on an error, which the caller finds in the
    // decoder.
    while (Next(decoder) && !IsClosing(decoder, key)) {
    }
}

namespace {

// Per thread: the rows of one file may be read on several threads, each with its own check.
thread_local NestingCheck* g_activeCheck = nullptr;

}  // namespace

// Checks stack up on a thread: each remembers the one before and puts it back when it ends, so
// they must end in reverse order on the thread they began on.
NestingCheck::NestingCheck(KLXmlDecoder& decoder) : decoder_(decoder), previous_(g_activeCheck) {
    g_activeCheck = this;
}

NestingCheck::~NestingCheck() {
    g_activeCheck = previous_;
    if (cutTexts_ > 0) {
        LogString(
            QStringLiteral("%1 descriptions or memos longer than %2 characters were cut to that length.")
                .arg(cutTexts_)
                .arg(kMaxTextLength));
    }
}

NestingCheck* NestingCheck::active(const KLXmlDecoder& decoder) {
    // Another decoder read meanwhile gets no check, so its tags do not mix with this stack.
    return g_activeCheck && &g_activeCheck->decoder_ == &decoder ? g_activeCheck : nullptr;
}

bool NestingCheck::follow() {
    // Both set is an element closed in its own tag, and neither set opens or closes nothing; the
    // stack stays as it is.
    if (decoder_.startTag() == decoder_.endTag()) {
        return true;
    }
    // The decoder keeps one string per name, so names compare by address first.
    const QString* name = &decoder_.xmlTag();
    if (decoder_.startTag()) {
        open_.push_back(name);
        return true;
    }
    if (!open_.empty() && (open_.back() == name || *open_.back() == *name)) {
        open_.pop_back();
        return true;
    }
    noteParserError();
    // Asked first, because a name cut short, such as "</transac", would otherwise be reported as a
    // wrong closing name.
    if (endsInThisTag()) {
        decoder_.setError(QString::fromUtf16(kEndsBeforeTheRegister));
    } else if (open_.empty()) {
        decoder_.setError(QStringLiteral("The element \"%1\" is closed but was never opened.").arg(*name));
    } else {
        decoder_.setError(
            QStringLiteral("The element \"%1\" is closed as \"%2\".").arg(*open_.back(), *name));
    }
    return false;
}

// A closing tag the text ends in was cut short, whatever name is left of it.
bool NestingCheck::endsInThisTag() const {
    const QByteArrayView text = decoder_.bytes();
    if (decoder_.bytePosition() < text.size()) {
        return false;
    }
    // Trailing white space does not count: a text ending in "</trans>" and a line break has its
    // last tag complete.
    const QByteArrayView kept = text.trimmed();
    return kept.isEmpty() || kept.back() != '>';
}

QString UserText(const KLXmlDecoder& decoder) {
    QString text = cleanUp(Text(decoder)).value_or(QStringLiteral(""));
    if (text.size() <= kMaxTextLength) {
        return text;
    }
    // When the last character kept would be the first half of a surrogate pair, one less is kept,
    // so that no half is left.
    const bool splitsPair = text[kMaxTextLength - 1].isHighSurrogate();
    text.truncate(kMaxTextLength - (splitsPair ? 1 : 0));
    if (NestingCheck* check = NestingCheck::active(decoder)) {
        check->countCutText();
    }
    return text;
}

void InstallPennyrollDecoder() {
    if (!g_pennyrollDecoder) {
        g_pennyrollDecoder = std::make_shared<KLXmlKeyTable>();
        // Starts at 1, since key 0 has only the empty name.
        for (int32_t key = 1; key <= kRegisterKeyCount; ++key) {
            g_pennyrollDecoder->insert(RegisterKeyName(RegisterKey(key)), uint32_t(key));
        }
    }
    // Done at every call, even when the table exists, because another reader may have set its own
    // since.
    KLXmlDecoder::setClassKeyDecoder(g_pennyrollDecoder);
}

}  // namespace register_xml
