/*
 * Reads XML held as UTF-16 one step at a time. The creating functions load and decode the text and
 * accept it only when it opens with "<svg" or "<?xml"; getNextTag then skips what lies between
 * tags, reads a name with its attributes and text, and takes in the element's own closing tag when
 * that follows at once. Name, key, attributes, value, flags and level describe the current step.
 * Keys come from the decoder's own table or the class-wide one, through a name cache that notices
 * table changes. After the first error getNextTag answers false.
 */
#include "foundation/xml_decoder.h"

#include "foundation/string_helpers.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_scan.h"
#include "platform/lenient_number.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xml_scan;

namespace {

// Must be a power of two: findName wraps its probe with kNameSlots - 1 as a mask.
constexpr qsizetype kNameSlots = 256;
// Kept below kNameSlots so that 64 slots stay unused; a probe for an unknown name ends only at an
// unused slot.
constexpr int kMaxCachedNames = 192;
// The key of a step that is bare text between tags, which occurs only while coalescing.
constexpr int32_t kTextRunKey = 55555;
constexpr char16_t kByteOrderMark = 0xFEFF;

// The position counts UTF-16 units from where reading began, after a byte order mark and anything
// skipped before the first tag; 31 is shown as 0x1f.
QString NotValidXml(qsizetype position) {
    return QStringLiteral("this is not a valid XML file (offset 0x%1)").arg(uint32_t(position), 0, 16);
}

KLError NotXmlError() {
    KLError error;
    error.domain = QStringLiteral("NSOSStatusErrorDomain");
    error.code = 0;
    error.failureReason = QStringLiteral("I don't understand the file format");
    return error;
}

KLError NotUtf8Error(const QString& path) {
    KLError error;
    error.domain = QString::fromLatin1(kCocoaErrorDomain);
    error.code = 261;  // the platform's "inapplicable string encoding" reading error
    error.failureReason = QStringLiteral("The file isn't valid UTF-8 text.");
    error.description =
        QStringLiteral("The file \u201C%1\u201D couldn't be opened using text encoding Unicode (UTF-8).")
            .arg(path.section(u'/', -1));
    return error;
}

// Reads until read() answers 0, so the size from fstat is only a first guess. On failure bytes may
// hold part of the file.
bool ReadWholeFile(const QString& path, QByteArray& bytes, KLError* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) {
            *error = KLError::fromErrno(errno);
        }
        return false;
    }
    struct stat info {};
    // A size of 0 or a failed fstat starts with 4096 bytes; the capacity must not be 0, or
    // doubling it would never make room.
    qsizetype capacity = ::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) : 4096;
    bytes.resize(capacity);
    qsizetype used = 0;
    for (;;) {
        // A file of exactly 100 bytes fills the buffer at once, so it grows to 200 for the read
        // that reports the end; the truncate below brings it back to 100.
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        // A signal interrupted the read before any data came; it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Saved first because close() may change errno.
            const int saved = errno;
            ::close(fd);
            if (error) {
                *error = KLError::fromErrno(saved);
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    return true;
}

// Any malformed sequence rejects the whole input, so no replacement characters slip into the text.
std::optional<QString> DecodeUtf8(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Constant-initialised, so reading it costs no guard.
KLXmlKeyTablePtr g_classKeyTable;

// The table for every decoder that has none of its own; it may be null, and keys are then 0.
KLXmlKeyTablePtr& ClassTable() {
    return g_classKeyTable;
}

}  // namespace

// ---- Creating

KLXmlDecoder::KLXmlDecoder(QString source, qsizetype start)
    : source_(std::move(source)),
      text_(reinterpret_cast<const char16_t*>(source_.constData()) + start),
      size_(source_.size() - start),
      length_(size_ - 1) {}

// Gives null unless the first tag after white space, comments and declarations is "<svg" or
// "<?xml".
std::unique_ptr<KLXmlDecoder> KLXmlDecoder::create(const QString& text) {
    const qsizetype bom = text.startsWith(QChar(kByteOrderMark)) ? 1 : 0;
    // This first decoder only finds where the content starts.
    std::unique_ptr<KLXmlDecoder> decoder(new KLXmlDecoder(text, bom));
    if (decoder->skipBetweenTags() != Between::Tag || decoder->pos_ >= decoder->size_) {
        return nullptr;
    }
    const qsizetype first = decoder->pos_;
    const QStringView rest = decoder->xml().sliced(first);
    const bool svg = rest.startsWith(u"<svg");
    if (!svg && !rest.startsWith(u"<?xml")) {
        return nullptr;
    }
    // Built anew so that positions count from the first tag: with a byte order mark and two blanks
    // before it, bom is 1, first is 2 and reading starts at 3.
    decoder.reset(new KLXmlDecoder(text, bom + first));
    if (svg) {
        // Set before the first step, since getNextTag would otherwise look for the end of an XML
        // declaration.
        decoder->svg_ = true;
        decoder->setTagName(QStringLiteral("svg"));
    }
    return decoder;
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::createWithData(const QByteArray& utf8) {
    const std::optional<QString> text = DecodeUtf8(utf8);
    return text ? create(*text) : nullptr;
}

std::unique_ptr<KLXmlDecoder> KLXmlDecoder::createWithFile(const QString& path, KLError* error) {
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error)) {
        return nullptr;
    }
    const std::optional<QString> text = DecodeUtf8(bytes);
    if (!text) {
        if (error) {
            *error = NotUtf8Error(path);
        }
        return nullptr;
    }
    std::unique_ptr<KLXmlDecoder> decoder = create(*text);
    // An error the caller's object already holds is kept; the reading and encoding errors above
    // overwrite it.
    if (!decoder && error && error->domain.isEmpty() && error->code == 0) {
        *error = NotXmlError();
    }
    return decoder;
}

// ---- Stepping

qsizetype KLXmlDecoder::find(QStringView needle, qsizetype from) const {
    // A start at or past the end counts as not found, so callers can add an offset to a position
    // without checking it first.
    return from >= size_ ? -1 : xml().indexOf(needle, from);
}

// Keeps only the first error, since later ones would just follow from it. Answers false so that a
// reading method can return the call directly.
bool KLXmlDecoder::fail(qsizetype position) {
    pos_ = position;
    if (!error_) {
        error_ = NotValidXml(position);
    }
    return false;
}

// Like fail, with its own wording; the position is that of the "<" that opens the section.
bool KLXmlDecoder::failCdata(qsizetype position) {
    pos_ = position;
    if (!error_) {
        error_ = QStringLiteral("malformed CDATA at offset 0x%1").arg(uint32_t(position), 0, 16);
    }
    return false;
}

// Moves pos_ to the next tag. The end of the text is answered as Tag too, so callers have to
// compare pos_ with size_ before they read a tag.
[[gnu::always_inline]] inline KLXmlDecoder::Between KLXmlDecoder::skipBetweenTags() {
    const Between text = coalescing_ ? Between::Text : Between::Bad;
    for (;;) {
        pos_ = SkipSpace(text_, pos_, size_);
        if (pos_ >= size_) {
            return Between::Tag;
        }
        const char16_t c = text_[pos_];
        if (c == u'<') {
            // The shortest comment, "<!---->", takes 7 characters; with fewer left the "<" is
            // handed to the tag reader.
            if (size_ - pos_ < 7 || at(pos_ + 1) != u'!') {
                return Between::Tag;
            }
            if (at(pos_ + 2) == u'-' && at(pos_ + 3) == u'-') {
                // The search starts behind the opening dashes, so these cannot also serve as the
                // closing ones.
                const qsizetype end = find(u"-->", pos_ + 4);
                if (end < 0) {
                    return Between::Bad;
                }
                pos_ = end + 3;
            } else {
                // A declaration, up to its matching ">".
                int depth = 0;
                // Counts nested brackets: in "<!DOCTYPE a [<!ENTITY b 'c'>]>" the depth goes 1, 2,
                // 1, 0 and the last ">" ends the declaration. The first pass always reads the
                // opening "<", hence the test at the end.
                do {
                    const char16_t d = text_[pos_++];
                    depth += d == u'<' ? 1 : d == u'>' ? -1 : 0;
                } while (depth > 0 && pos_ < size_);
            }
        } else if (c == u'&' && !coalescing_) {
            // A stray reference between tags is passed over; while coalescing it is text.
            const char16_t next = at(pos_ + 1);
            if (next == u'<' || IsSpace(next) || pos_ == size_ - 1) {
                return text;
            }
            // In "&nbsp;<a>" reading goes on at "<a>"; without any ";" the rest of the text is
            // passed over.
            const qsizetype semicolon = xml().indexOf(u';', pos_ + 1);
            pos_ = semicolon < 0 ? size_ : semicolon + 1;
        } else {
            return text;
        }
    }
}

// Answers from itself when no name can start there, which callers take as "no name". Digits may
// come first only when numeric tags are allowed.
[[gnu::always_inline]] inline qsizetype KLXmlDecoder::nameEnd(qsizetype from) const {
    const uint8_t flags = FlagsOf(at(from));
    if (!(flags & kNameStart) && !(allowNumericTags_ && (flags & kDigit))) {
        return from;
    }
    const char16_t* text = text_;
    const qsizetype size = size_;
    qsizetype i = from + 1;
    while (i < size && (FlagsOf(text[i]) & kNameChar)) {
        ++i;
    }
    return i;
}

[[gnu::always_inline]] inline void KLXmlDecoder::clearValue() {
    hasValue_ = false;
    valueOwned_ = false;
    valueLength_ = 0;
    valueStore_.clear();
}

[[gnu::always_inline]] inline void KLXmlDecoder::resetStep() {
    clearValue();
    if (!attributes_.isEmpty()) {
        attributes_.clear();
    }
}

// Answers true when a step was read. False means the end of the text or an error, and error_ tells
// them apart.
bool KLXmlDecoder::getNextTag() {
    if (error_) {
        return false;
    }
    if (!started_) {
        started_ = true;
        // An SVG text that begins with its root has no declaration to jump over; any other text
        // must hold a "?>".
        if (!svg_) {
            const qsizetype declarationEnd = find(u"?>", 0);
            if (declarationEnd < 0) {
                return fail(0);
            }
            pos_ = declarationEnd + 2;
        }
    } else if (pos_ >= length_) {
        return false;
    }
    // Taken before the skipping, so the text extractTag cuts out also holds blanks and comments in
    // front of the tag.
    tagStartIndex_ = pos_;
    const Between between = skipBetweenTags();
    // Views of the previous value must not be used after this point.
    resetStep();
    if (between == Between::Bad) {
        return fail(pos_);
    }
    if (between == Between::Text) {
        // Static because tagName_ keeps a pointer to it after the call.
        static const QString kTextRunName = QStringLiteral("?");
        tagName_ = &kTextRunName;
        key_ = kTextRunKey;
        startTag_ = endTag_ = false;
        return readText(true);
    }
    return readTag();
}

// Reads the tag at pos_. The end of the text answers false without an error.
[[gnu::always_inline]] inline bool KLXmlDecoder::readTag() {
    if (pos_ >= size_) {
        return false;
    }
    const bool isEnd = at(pos_ + 1) == u'/';
    const qsizetype nameStart = pos_ + (isEnd ? 2 : 1);
    // Comes before any key is read, because keyOfSlot trusts namesTable_ and epoch_ to be current.
    refreshNames();
    // A correct guess saves both the scan for the name's end and the hash look-up.
    NameSlot* slot = predictName(nameStart);
    qsizetype end = slot ? nameStart + slot->name.size() : nameEnd(nameStart);
    if (end == nameStart) {
        return fail(nameStart);
    }
    if (!slot) {
        const QStringView name(text_ + nameStart, end - nameStart);
        const uint32_t hash = HashName(name);
        slot = findName(name, hash);
        // With the cache full, the decoder holds the name itself and the key comes straight from
        // the table.
        if (!slot) {
            setTagName(name.toString());
            key_ = keyOfName(name, hash);
        }
    }
    if (slot) {
        // Remembers what followed the previous tag, separately for start and end tags. After
        // "<a><b>", the slot of "a" proposes "b" the next time "<a>" is read.
        if (lastName_) {
            lastName_->next[lastWasEnd_] = slot;
        }
        tagName_ = &slot->name;
        key_ = keyOfSlot(*slot);
    }
    lastName_ = slot;
    lastWasEnd_ = isEnd;
    startTag_ = !isEnd;
    endTag_ = isEnd;
    // The root decides: one named "svg" turns on SVG mode even behind an XML declaration. This has
    // to happen before the attributes are read, so the root's own order is recorded as well.
    if (!haveRoot_) {
        haveRoot_ = true;
        svg_ = svg_ || xmlTag() == QLatin1String("svg");
    }
    if (svg_) {
        orderedAttributes_.emplace();
    }
    pos_ = end;
    // With at most one character left after the name, as in the "</a>" that ends a text, the step
    // is complete here.
    if (pos_ >= length_) {
        level_ -= isEnd ? 1 : 0;
        return true;
    }
    if (isEnd) {
        // The ">" must follow the name directly; a blank before it is an error.
        if (text_[pos_] != u'>') {
            return fail(pos_);
        }
        ++pos_;
        --level_;
        return true;
    }
    return readStartTag();
}

// Finishes a start tag after its name. The level rises only if the element is still open
// afterwards: "<a/>" and "<a>x</a>" are single steps with both flags set and leave it alone, while
// "<a><b>" raises it by one for "a".
[[gnu::always_inline]] inline bool KLXmlDecoder::readStartTag() {
    while (pos_ < length_ && IsSpace(text_[pos_])) {
        ++pos_;
    }
    if (pos_ >= length_) {
        return fail(pos_);
    }
    const char16_t c = text_[pos_];
    bool hasText = false;
    if (c == u'/') {
        if (at(pos_ + 1) != u'>') {
            return fail(pos_);
        }
        pos_ += 2;
    } else if (c == u'>') {
        ++pos_;
        hasText = true;
    } else if (FlagsOf(c) & kLetter) {
        if (!readAttributes()) {
            return false;
        }
        // readTag cleared endTag_, so it is set here only if the attributes ended with "/>".
        hasText = !endTag_;
    } else {
        return fail(pos_);
    }
    if (!hasText) {
        endTag_ = true;
        return true;
    }
    if (!readText(false)) {
        return false;
    }
    level_ += endTag_ ? 0 : 1;
    return true;
}

// Reads name and value pairs, then the end of the tag; sets endTag_ for "/>".
bool KLXmlDecoder::readAttributes() {
    for (;;) {
        while (pos_ < size_ && IsSpace(text_[pos_])) {
            ++pos_;
        }
        if (pos_ >= size_) {
            return fail(pos_);
        }
        const qsizetype nameStart = pos_;
        // In this mode a name runs up to "/", "=" or ">", blanks included; otherwise it holds only
        // kAttrChar characters.
        if (allowSpaceInAttr_) {
            while (pos_ < size_ && text_[pos_] != u'/' && text_[pos_] != u'=' && text_[pos_] != u'>') {
                ++pos_;
            }
        } else {
            while (pos_ < size_ && (FlagsOf(text_[pos_]) & kAttrChar)) {
                ++pos_;
            }
        }
        // No name here means the attributes are over, and the checks below the loop expect ">" or
        // "/>".
        if (pos_ == nameStart) {
            break;
        }
        const qsizetype equals = pos_;
        const char16_t quote = at(equals + 1);
        // The "=" must touch both the name and the opening quote; blanks around it are an error.
        if (at(equals) != u'=' || length_ - equals <= 4 || (quote != u'"' && quote != u'\'')) {
            return fail(equals);
        }
        const qsizetype valueStart = equals + 2;
        // Only the same kind of quote closes the value, so the other kind and ">" may occur inside
        // it.
        const qsizetype valueEnd = xml().indexOf(QChar(quote), valueStart);
        if (valueEnd < 0) {
            return fail(size_);
        }
        const QString name(reinterpret_cast<const QChar*>(text_ + nameStart), equals - nameStart);
        const QStringView raw(text_ + valueStart, valueEnd - valueStart);
        const QString value = raw.isEmpty() ? QStringLiteral("") : DecodeXmlReferences(raw);
        // For a repeated name the hash keeps the last value, while the ordered list keeps every
        // pair, as name, value, name, value.
        attributes_.insert(name, value);
        if (orderedAttributes_) {
            orderedAttributes_->append(name);
            orderedAttributes_->append(value);
        }
        pos_ = valueEnd + 1;
    }
    if (at(pos_) == u'/' && at(pos_ + 1) == u'>') {
        pos_ += 2;
        endTag_ = true;
        return true;
    }
    if (at(pos_) == u'>') {
        ++pos_;
        return true;
    }
    return fail(pos_);
}

// decode: the piece holds references to decode.
[[gnu::always_inline]] inline void KLXmlDecoder::appendText(qsizetype start, qsizetype length, bool decode) {
    const QStringView piece(text_ + start, length);
    const bool plain = !decode;
    // A lone piece without references is kept as a range of the source, without a copy. A second
    // piece or a reference moves the value to valueStore_: for "a<![CDATA[b]]>", "a" is first a
    // range, then copied and joined by "b".
    if (!hasValue_ && plain) {
        hasValue_ = true;
        valueStart_ = start;
        valueLength_ = length;
        return;
    }
    // Must run before valueOwned_ is set, as valueView would then read the store instead of the
    // range.
    if (hasValue_ && !valueOwned_) {
        valueStore_ = valueView().toString();
    }
    if (plain) {
        valueStore_.append(piece);
    } else {
        valueStore_.append(DecodeXmlReferences(piece));
    }
    hasValue_ = true;
    valueOwned_ = true;
}

[[gnu::always_inline]] inline bool KLXmlDecoder::readText(bool textRun) {
    static constexpr QStringView kCdataStart = u"<![CDATA[";
    bool whiteOnly = true;
    for (;;) {
        bool references = false;
        const qsizetype lt = FindTextEnd(text_, pos_, size_, references);
        // Text has to end at a "<"; reaching the end of the input first is an error.
        if (lt >= size_) {
            return fail(size_);
        }
        if (lt > pos_ && !svg_) {
            appendText(pos_, lt - pos_, references);
        } else if (lt > pos_) {
            // In SVG mode a first run of white space only is no text.
            const bool white = IsAllSpace(QStringView(text_ + pos_, lt - pos_));
            // White space after an earlier piece is kept, since it separates parts of real text.
            if (!white || hasValue_) {
                appendText(pos_, lt - pos_, references);
            }
            whiteOnly = whiteOnly && white;
        }
        pos_ = lt;
        // An empty CDATA section takes 9 + 3 = 12 characters, and at least one more has to follow
        // it.
        if (at(lt + 1) != u'!' || size_ - lt < 13 ||
            !SameText(xml().sliced(lt, kCdataStart.size()), kCdataStart)) {
            break;
        }
        const qsizetype contentStart = lt + kCdataStart.size();
        const qsizetype end = find(u"]]>", contentStart);
        if (end < 0) {
            return failCdata(lt);
        }
        // CDATA is taken literally, so "&lt;" stays as written. An empty section still makes a
        // value, an empty one, whereas "<a></a>" has none.
        appendText(contentStart, end - contentStart, false);
        whiteOnly = whiteOnly && svg_ && IsAllSpace(QStringView(text_ + contentStart, end - contentStart));
        pos_ = end + 3;
    }
    if (textRun) {
        return true;
    }
    consumeClosingTag();
    // In SVG mode, white space in front of a child element is layout and not a value.
    if (svg_ && !endTag_ && whiteOnly) {
        clearValue();
    }
    return true;
}

// The element's own closing tag right after its text ends the step with it.
[[gnu::always_inline]] inline void KLXmlDecoder::consumeClosingTag() {
    if (at(pos_ + 1) != u'/') {
        return;
    }
    const qsizetype nameStart = pos_ + 2;
    const QString& own = xmlTag();
    const qsizetype ownEnd = nameStart + own.size();
    // The character after the name is tested too, or "</ab>" would close "<a>".
    if (ownEnd <= size_ && SameText(QStringView(text_ + nameStart, own.size()), own) &&
        !(FlagsOf(at(ownEnd)) & kNameChar)) {
        pos_ = ownEnd + 1;
        endTag_ = true;
        return;
    }
    const qsizetype end = nameEnd(nameStart);
    if (end == nameStart) {
        return;
    }
    const QStringView name(text_ + nameStart, end - nameStart);
    // An end tag of another name also closes the element when the table gives both names the same
    // key.
    if (keyOfName(name, HashName(name)) == key_) {
        pos_ = end + 1;
        endTag_ = true;
    }
}

// ---- Key look-up

const KLXmlKeyTable* KLXmlDecoder::activeTable() const {
    return keyDecoder_ ? keyDecoder_.get() : ClassTable().get();
}

// Copies the name before pointing at it, for names that have no slot or must outlive the step they
// came from.
void KLXmlDecoder::setTagName(const QString& name) {
    ownTagName_ = name;
    tagName_ = &ownTagName_;
}

// A new table, or a change to it, makes every cached key stale.
[[gnu::always_inline]] inline void KLXmlDecoder::refreshNames() {
    const KLXmlKeyTable* table = activeTable();
    // Generations of real tables start at 1, so 0 stands for no table.
    const uint64_t generation = table ? table->generation() : 0;
    // The address alone is not enough: a table changed in place keeps its address, and a new one
    // may take that of a freed one. Generations are not reused.
    if (table != namesTable_ || generation != namesGeneration_) {
        namesTable_ = table;
        namesGeneration_ = generation;
        // One increment outdates every slot; each looks its key up again when next used.
        ++epoch_;
    }
}

[[gnu::always_inline]] inline int32_t KLXmlDecoder::keyOfSlot(NameSlot& slot) const {
    if (slot.epoch != epoch_) {
        slot.key = namesTable_ ? int32_t(namesTable_->key(slot.name)) : 0;
        slot.epoch = epoch_;
    }
    return slot.key;
}

// The name that followed the previous one last time, when the text at
// nameStart holds exactly it.
[[gnu::always_inline]] inline KLXmlDecoder::NameSlot* KLXmlDecoder::predictName(qsizetype nameStart) const {
    NameSlot* guess = lastName_ ? lastName_->next[lastWasEnd_] : nullptr;
    if (!guess) {
        return nullptr;
    }
    const qsizetype end = nameStart + guess->name.size();
    // The guess is checked against the text, including the character behind it: a remembered "key"
    // must not match "keys".
    if (end > size_ || !SameText(QStringView(text_ + nameStart, guess->name.size()), guess->name) ||
        (FlagsOf(at(end)) & kNameChar)) {
        return nullptr;
    }
    // A name learnt while numeric tags were allowed must not get past nameEnd's rule once they are
    // not.
    if (guess->numeric && !allowNumericTags_) {
        return nullptr;
    }
    return guess;
}

// The slot of a name, made at its first use; null when the cache is full.
[[gnu::always_inline]] inline KLXmlDecoder::NameSlot* KLXmlDecoder::findName(QStringView name,
                                                                             uint32_t hash) {
    // Repeated here because skipToTag and consumeClosingTag get to this point without readTag's
    // refresh just before. The name must not be empty, since its first character is read below.
    refreshNames();
    if (!names_) {
        names_.reset(new NameSlot[kNameSlots]);
    }
    // Linear probing; it ends because unused slots always remain.
    for (qsizetype i = hash & (kNameSlots - 1);; i = (i + 1) & (kNameSlots - 1)) {
        NameSlot& slot = names_[i];
        if (!slot.used) {
            if (nameCount_ >= kMaxCachedNames) {
                return nullptr;
            }
            slot.name = name.toString();
            slot.numeric = FlagsOf(name[0].unicode()) & kDigit;
            slot.hash = hash;
            slot.used = true;
            ++nameCount_;
        } else if (slot.hash != hash || !SameText(slot.name, name)) {
            continue;
        }
        // keyOfName reads slot->key directly, so the key must be current on return.
        keyOfSlot(slot);
        return &slot;
    }
}

int32_t KLXmlDecoder::keyOfName(QStringView name, uint32_t hash) {
    if (const NameSlot* slot = findName(name, hash)) {
        return slot->key;
    }
    return namesTable_ ? int32_t(namesTable_->key(name.toString())) : 0;
}

// ---- Reading the current step

std::optional<QString> KLXmlDecoder::value() const {
    // No value and an empty value are different answers.
    if (!hasValue_) {
        return std::nullopt;
    }
    return valueOwned_ ? valueStore_ : valueView().toString();
}

// The view points into the source or into valueStore_, so it holds only until the next step or
// another change of the value.
QStringView KLXmlDecoder::valueView() const {
    if (!hasValue_) {
        return {};
    }
    return valueOwned_ ? QStringView(valueStore_) : QStringView(text_ + valueStart_, valueLength_);
}

int64_t KLXmlDecoder::integerValue() const {
    const QStringView text = valueView();
    // Plain digits with an optional minus sign, too short to overflow, are
    // read here; anything else goes to the platform's lenient reader.
    const bool negative = !text.isEmpty() && text[0] == u'-';
    // At most 18 digits stay below 10^18, well within int64_t. A lone "-" does not pass this test.
    if (text.size() > (negative ? 1 : 0) && text.size() <= 18) {
        int64_t number = 0;
        qsizetype i = negative ? 1 : 0;
        for (; i < text.size(); ++i) {
            // Unsigned on purpose: a character below "0" wraps to a huge number, so one comparison
            // rejects both sides.
            const unsigned digit = unsigned(text[i].unicode()) - u'0';
            if (digit > 9) {
                break;
            }
            number = number * 10 + digit;
        }
        // True only if every character was a digit; "-42" gives 42 and then -42, while "4.2" stops
        // at the full stop and goes to the lenient reader.
        if (i == text.size()) {
            return negative ? -number : number;
        }
    }
    return LenientInteger(text);
}

std::optional<QString> KLXmlDecoder::stringAttributeForTag(const QString& name) const {
    const auto it = attributes_.constFind(name);
    return it == attributes_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

int64_t KLXmlDecoder::integerAttributeForTag(const QString& name) const {
    const auto it = attributes_.constFind(name);
    // A missing attribute reads as 0, the same as one that holds "0".
    return it == attributes_.constEnd() ? 0 : LenientInteger(*it);
}

// Looks the value's text up as if it were a tag name, for elements whose content is a word of the
// vocabulary.
int64_t KLXmlDecoder::decodeValue() const {
    const KLXmlKeyTable* table = activeTable();
    return table && hasValue_ ? table->key(valueView().toString()) : 0;
}

// Answers the index of the first fuzzy match. Empty text and no match give 0 as well, so the first
// entry doubles as the default.
int64_t KLXmlDecoder::decodeValue(QStringView string, std::span<const QString> values) {
    if (string.isEmpty()) {
        return 0;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (isFuzzyEqualToString(QStringView(values[i]), string)) {
            return int64_t(i);
        }
    }
    return 0;
}

int64_t KLXmlDecoder::decodeValueFromValues(std::span<const QString> values) const {
    return decodeValue(valueView(), values);
}

int64_t KLXmlDecoder::decodeAttribute(const QString& name, std::span<const QString> values) const {
    return decodeValue(attributes_.value(name), values);
}

// ---- Class operations

const KLXmlKeyTablePtr& KLXmlDecoder::classKeyDecoder() {
    return ClassTable();
}

// Decoders already at work pick up the new table at their next name look-up.
void KLXmlDecoder::setClassKeyDecoder(KLXmlKeyTablePtr table) {
    ClassTable() = std::move(table);
}

void KLXmlDecoder::addDecoderKey(uint32_t key, const QString& tag) {
    // Without a class table the key is dropped; set the table first.
    if (ClassTable()) {
        ClassTable()->insert(tag, key);
    }
}

QString KLXmlDecoder::decodeEscapes(const QString& text) {
    return DecodeXmlReferences(text);
}

// ---- Operations kept for the framework

QVariantMap KLXmlDecoder::skipTag() {
    // Taken before moving, so unskipTag can come back to this place.
    const QVariantMap bookmark{{QStringLiteral("index"), qint64(pos_)},
                               {QStringLiteral("level"), qint64(level_)}};
    const QString closing = QStringLiteral("</%1>").arg(xmlTag());
    // Finds the last such closing tag of the whole text, not the nearest, so later elements of the
    // same name are passed over too.
    const qsizetype found = xml().lastIndexOf(closing);
    if (found < pos_) {
        forceDone();
    } else {
        pos_ = found;
        // Reads the closing tag as a step of its own, which lowers the level.
        getNextTag();
    }
    return bookmark;
}

// Restores only position and level; name, value and attributes stay those of the current step
// until getNextTag runs.
void KLXmlDecoder::unskipTag(const QVariantMap& bookmark) {
    pos_ = std::max<qsizetype>(0, bookmark.value(QStringLiteral("index")).toLongLong());
    level_ = bookmark.value(QStringLiteral("level")).toLongLong();
}

bool KLXmlDecoder::skipToTag(const QString& name) {
    if (pos_ >= length_) {
        return false;
    }
    // Matches only a start tag without attributes or blanks. If none lies ahead, the decoder's
    // state stays as it was.
    const QString opening = QStringLiteral("<%1>").arg(name);
    const qsizetype found = find(opening, pos_ + 1);
    if (found < 0) {
        return false;
    }
    pos_ = found + opening.size();
    // The level is set to a fixed 2, whatever the real depth. The element's text is not read: pos_
    // stands right behind its ">".
    level_ = 2;
    setTagName(name);
    key_ = keyOfName(name, HashName(name));
    clearValue();
    endTag_ = false;
    attributes_.clear();
    return true;
}

// Looks one step ahead: saves the current step, runs getNextTag and puts everything back. The two
// outputs are written only if that step succeeds.
std::optional<QString> KLXmlDecoder::followingTagWithAttributes(QHash<QString, QString>* attributes,
                                                                std::optional<QString>* value) {
    const QString name = xmlTag();
    const QHash<QString, QString> savedAttributes = attributes_;
    // A copy, because the step clears valueStore_ and moves the range.
    const std::optional<QString> savedValue = this->value();
    const int32_t savedKey = key_;
    const bool savedStart = startTag_;
    const bool savedEnd = endTag_;
    const qsizetype savedPos = pos_;
    const qsizetype savedTagStart = tagStartIndex_;
    const int64_t savedLevel = level_;

    std::optional<QString> following;
    if (getNextTag()) {
        following = xmlTag();
        if (attributes) {
            *attributes = attributes_;
        }
        if (value) {
            *value = this->value();
        }
    }
    // The name cache's lastName_ is not put back; it only feeds guesses, which predictName checks
    // against the text.
    setTagName(name);
    attributes_ = savedAttributes;
    clearValue();
    if (savedValue) {
        // The value comes back as an owned string even if it was a range of the source before.
        hasValue_ = valueOwned_ = true;
        valueStore_ = *savedValue;
    }
    key_ = savedKey;
    startTag_ = savedStart;
    endTag_ = savedEnd;
    pos_ = savedPos;
    tagStartIndex_ = savedTagStart;
    level_ = savedLevel;
    return following;
}

// Cuts out the element's source text, from the end of the previous step through its closing tag,
// and moves behind it. Needs an element that is still open; with null the position is unchanged.
std::optional<QString> KLXmlDecoder::extractTag() {
    if (endTag_) {
        return std::nullopt;
    }
    const QString closing = QStringLiteral("</%1>").arg(xmlTag());
    const qsizetype found = find(closing, pos_);
    if (found < 0) {
        return std::nullopt;
    }
    pos_ = found + closing.size();
    --level_;
    return xml().sliced(tagStartIndex_, pos_ - tagStartIndex_).toString();
}

// Joins all text inside the open element, nested elements included, into one value and leaves the
// element as if it had been read in a single step.
void KLXmlDecoder::coalesceMixedContent() {
    if (endTag_) {
        return;
    }
    const QString name = xmlTag();
    const int32_t key = key_;
    const int64_t level = level_;
    const QHash<QString, QString> attributes = attributes_;
    QString collected = value().value_or(QString());
    // Makes getNextTag answer text between tags as steps of their own instead of failing on it.
    coalescing_ = true;
    // The level counts this element as open, so only its own closing tag brings it below the saved
    // one; that tag is consumed by the loop.
    while (getNextTag() && level_ >= level) {
        const QStringView piece = valueView();
        if (piece.isEmpty()) {
            continue;
        }
        // Blanks before a text run were skipped, so one is put between pieces that have none:
        // "<p>Hello <b>big</b> world</p>" collects "Hello ", "big" and "world" and gives "Hello
        // big world".
        if (!collected.isEmpty() && !IsSpace(collected.back().unicode()) &&
            !IsSpace(piece.front().unicode())) {
            collected.append(QLatin1Char(' '));
        }
        collected.append(piece);
    }
    coalescing_ = false;
    setTagName(name);
    key_ = key;
    attributes_ = attributes;
    // Both flags tell the caller that no separate closing tag will follow.
    startTag_ = endTag_ = true;
    clearValue();
    hasValue_ = valueOwned_ = true;
    valueStore_ = collected;
}
