/*
 * Writes a register document as XML text and reads such text back, for files, recovered contents
 * and undo snapshots. Writing goes through archivePieces, which encodes in one pass or shares the
 * rows among threads; a snapshot leaves out the string tables and the window frame. Reading goes
 * through loadFromXml, which fills state_ directly and puts it back on failure. For files,
 * readRegisterFile wraps it, may read the text again in sequence or in another order of dates, and
 * then checks the balances. The string tables are written ahead of the accounts, so the strings
 * must be gathered before the head is written.
 */
#include "foundation/environment/kernel.h"
#include "foundation/files/path_strings.h"
#include "foundation/formatting/format_string.h"
#include "foundation/logging/log_entry.h"
#include "foundation/process/parallel_work.h"
#include "foundation/strings/error_text.h"
#include "platform/base/lenient_number.h"
#include "platform/base/rect_text.h"
#include "platform/files/file_stamp.h"
#include "register/alerts/register_alerts.h"
#include "register/file/register_bounds.h"
#include "register/file/register_file_dates.h"
#include "register/file/register_row_parts.h"
#include "register/file/register_save_info.h"
#include "register/file/register_xml.h"
#include "register/file/text_file_writing.h"
#include "register/file/transaction_rows.h"
#include "register/model/register_alert_text.h"
#include "register/model/register_document.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

using register_xml::AddFlag;
using register_xml::AddNumber;
using register_xml::IsClosing;
using register_xml::IsOpening;
using register_xml::LowByte;
using register_xml::Name;
using register_xml::Tag;
using register_xml::Text;

namespace {

// A text whose main version is not 1 is refused in readDocument. The sub-version changes only how
// a detail is read: at 0 the stored window frame still includes the title bar.
constexpr int64_t kFormatVersion = 1;
constexpr int64_t kFormatSubVersion = 1;
// Files of the first release stored the whole window frame, title bar included.
constexpr double kOldTitleBarHeight = 70.0;

// Bytes a written row takes at most in the usual case, for the encoder's
// first allocation.
constexpr uint64_t kCharactersPerRow = 340;

// Below two of these a register is encoded on the caller's thread alone.
constexpr qsizetype kRowsPerWorker = 15000;

// Takes the file's name and then the reason, both filled in by loadNativeFile.
const char16_t kCannotReadFormat[] = u"I can't read the file \"%@\". %@";

QString EndsBeforeTheRegisterReason() {
    return DamagedFileReason(QString::fromUtf16(register_xml::kEndsBeforeTheRegister));
}

// The parser's own words (a sentence without its full stop, an offset into
// the text) tell a user nothing: they learn that the file is damaged.
QString ReasonForUser(const QString& why) {
    return why.endsWith(u'.') ? why : DamagedFileReason(QString());
}

// Why a file gave no text to read: the system's reason, or what is wrong with its bytes.
QString ReasonWithoutDecoder(const QString& path, const KLError& error) {
    if (error.domain == QStringLiteral("NSOSStatusErrorDomain") && error.code == 0) {
        // Read whole, and not XML.
        return QFileInfo(path).size() == 0 ? QStringLiteral("The file is empty.")
                                           : DamagedFileReason(QString());
    }
    return reason(error);
}

// Whether the text ends before its first tag after the declaration is closed.
bool EndsInItsFirstTag(const KLXmlDecoder& decoder) {
    const QByteArrayView bytes = decoder.bytes();
    const qsizetype declared = bytes.indexOf("?>");
    // The search starts two bytes past the start of the declaration's end mark, so the
    // declaration's own '<' is not taken for the first tag. A declaration followed by '<reg' has a
    // '<' with no '>' after it and counts as cut; so does one followed by nothing.
    const qsizetype first = bytes.indexOf('<', declared < 0 ? 0 : declared + 2);
    return first < 0 || bytes.indexOf('>', first) < 0;
}

bool IsVersionOne(const QString& version) {
    return version.compare(u"1e0", Qt::CaseInsensitive) == 0 || LenientInteger(version) == 1;
}

void WriteStrings(KLXmlEncoder& encoder, RegisterKey listKey, RegisterKey entryKey,
                  const QStringList& strings) {
    encoder.openTag(Tag(listKey));
    for (qsizetype i = 0; i < strings.size(); ++i) {
        // The encoder takes an attribute before the tag it belongs to. Two strings are numbered 0
        // and 1, their places in the list.
        encoder.addAttribute(Tag(kKeySeq), int64_t(i));
        encoder.addTag(Tag(entryKey), strings[i]);
    }
    encoder.closeTag(Tag(listKey));
}

void ReadStrings(KLXmlDecoder& decoder, RegisterKey listKey, RegisterKey entryKey, QStringList* strings) {
    while (register_xml::Next(decoder) && !IsClosing(decoder, listKey)) {
        if (decoder.key() == entryKey && decoder.startTag()) {
            // Each entry is appended, repeated ones too, and the written sequence number is not
            // looked at: an entry's index is the place where it was met. If the text ends before
            // the closing tag, the loop just stops and readDocument reports it.
            strings->append(register_xml::UserText(decoder));
        }
    }
}

// One reading of a register file into the document.
struct FileReading {
    // Null when the file gave no text to decode; error then holds the cause. Otherwise the reason
    // for a failed reading is the decoder's own error.
    std::unique_ptr<KLXmlDecoder> decoder;
    // Kept beyond the load because orderToReadAgain is asked afterwards, when the file's dates
    // have been seen.
    std::unique_ptr<RegisterFileDates> dates;
    KLError error;
    QString format;
    bool loaded = false;
    // The rows were to be read in parallel and could not be: the file is to
    // be read again in order.
    bool abandoned = false;
};

FileReading ReadFile(PRDocument& document, const QString& path, bool parallel,
                     std::optional<DateOrder> order) {
    FileReading reading;
    reading.dates = std::make_unique<RegisterFileDates>(order);
    reading.decoder = KLXmlDecoder::createWithFile(path, &reading.error);
    // Declared after the reading, so it is destroyed before the decoder it was built on.
    std::optional<transaction_rows::ParallelReading> rowsInParallel;
    if (reading.decoder) {
        // The rows are built in one pass: the file need not stay in memory beside them.
        reading.decoder->setReleasesReadText(true);
        if (parallel) {
            rowsInParallel.emplace(*reading.decoder);
        }
    }
    // A null decoder is passed on as well: loadFromXml then fails and fills in the message format.
    reading.loaded = document.loadFromXml(reading.decoder.get(), &reading.format, reading.dates.get());
    reading.abandoned = rowsInParallel && rowsInParallel->abandoned();
    return reading;
}

FileReading ReadFileInOrder(PRDocument& document, const QString& path, std::optional<DateOrder> order) {
    FileReading reading = ReadFile(document, path, true, order);
    if (reading.abandoned) {
        // Let go before the second reading; the assignment below would otherwise keep the first
        // decoder in memory until the new reading was complete.
        reading.decoder.reset();
        reading = ReadFile(document, path, false, order);
    }
    return reading;
}

// Read first in the locale's order; a file whose dates rule that out is read
// again in the order they all allow.
FileReading ReadFileWithItsDateOrder(PRDocument& document, const QString& path) {
    FileReading reading = ReadFileInOrder(document, path, std::nullopt);
    if (!reading.loaded) {
        return reading;
    }
    // A date that only fits another order does not fail the load. A month-first reading of a file
    // holding 25/12/2024 therefore gets here, and the whole file is read again with the day-first
    // order given outright. The order is held as a copy, since the assignment below replaces
    // reading.dates.
    if (const std::optional<DateOrder> order = reading.dates->orderToReadAgain()) {
        reading.decoder.reset();
        reading = ReadFileInOrder(document, path, order);
    }
    return reading;
}

}  // namespace

QString PRDocument::archive(bool snapshot) const {
    return QString::fromUtf8(archiveUtf8(snapshot));
}

QByteArray PRDocument::archiveUtf8(bool snapshot) const {
    return archivePieces(snapshot, saveWorkerCount()).joined();
}

int PRDocument::saveWorkerCount() const {
    const qsizetype rows = checkingAccount().transactions().size() + savingAccount().transactions().size();
    // With 15,000 rows per worker, a register of 29,999 rows is still encoded on the calling
    // thread; from 30,000 rows on, ParallelWorkerCount decides.
    return rows < 2 * kRowsPerWorker ? 1 : ParallelWorkerCount(rows, kRowsPerWorker);
}

RegisterArchive PRDocument::archivePieces(bool snapshot, int workers) const {
    // Put end to end in their order, the pieces are the whole text. The single pass gives just one
    // piece.
    return workers > 1 ? archiveInParts(snapshot, workers) : archiveInOnePass(snapshot);
}

// Leaves the outer element and the accounts element open for the caller to fill; writeFoot closes
// them in reverse order. Unless this is a snapshot, saveInfo must already hold the strings of both
// accounts, because the tables are written here, ahead of any row.
void PRDocument::writeHead(KLXmlEncoder& encoder, bool snapshot, const RegisterSaveInfo& saveInfo) const {
    encoder.addAttribute(Tag(kKeyVersion), kFormatVersion);
    encoder.addAttribute(Tag(kKeySub), kFormatSubVersion);
    encoder.openTag(Tag(kKeyPennyroll));
    writeAttributes(encoder, snapshot);
    if (!snapshot) {
        WriteStrings(encoder, kKeyDescriptions, kKeyDesc, saveInfo.names.strings());
        WriteStrings(encoder, kKeyMemos, kKeyMemo, saveInfo.memos.strings());
    }
    encoder.openTag(Tag(kKeyAccounts));
}

void PRDocument::writeFoot(KLXmlEncoder& encoder) {
    encoder.closeTag(Tag(kKeyAccounts));
    encoder.closeTag(Tag(kKeyPennyroll));
}

RegisterArchive PRDocument::archiveInOnePass(bool snapshot) const {
    RegisterSaveInfo saveInfo;
    saveInfo.reconciling = state_.reconciling;
    if (!snapshot) {
        checkingAccount().enumerateStrings(saveInfo);
        savingAccount().enumerateStrings(saveInfo);
    }
    // A snapshot has no string tables, so the accounts get null instead of tables to refer to.
    const RegisterSaveInfo* info = snapshot ? nullptr : &saveInfo;

    const uint64_t rows =
        uint64_t(checkingAccount().transactions().size() + savingAccount().transactions().size());
    // An estimate that spares the encoder from growing its buffer again and again: 1,000 rows ask
    // for 4,096 + 340,000 = 344,096 bytes.
    KLXmlEncoder encoder(4096 + rows * kCharactersPerRow);
    writeHead(encoder, snapshot, saveInfo);
    checkingAccount().saveToXml(encoder, Name(kKeyChecking), info);
    savingAccount().saveToXml(encoder, Name(kKeySavings), info);
    writeFoot(encoder);
    std::vector<QByteArray> pieces;
    pieces.push_back(encoder.takeUtf8());
    return RegisterArchive(std::move(pieces));
}

// The frame (everything but the rows) is written here; the rows of each
// account by the threads, each part as a fragment at the rows' level, placed
// between the frame's pieces.
RegisterArchive PRDocument::archiveInParts(bool snapshot, int workers) const {
    const std::array<const PRAccount*, 2> accounts = {&checkingAccount(), &savingAccount()};
    RegisterRowParts parts(accounts, workers, !snapshot, state_.reconciling);
    RegisterSaveInfo saveInfo;
    // Has to come before writeHead, which writes the string tables out of saveInfo.
    parts.enterStrings(saveInfo);

    KLXmlEncoder encoder(4096);
    writeHead(encoder, snapshot, saveInfo);
    std::vector<QByteArray> frame;
    std::array<uint64_t, 2> levels = {0, 0};
    for (size_t a = 0; a < accounts.size(); ++a) {
        accounts[a]->saveHeadToXml(encoder, Name(a == 0 ? kKeyChecking : kKeySavings));
        // An account without saved rows closes its empty list on the same
        // line, inside the frame.
        if (parts.savesRows(int(a))) {
            // Level and text are taken while the row list is still open. The level is the depth at
            // which the threads write this account's rows, and the text so far ends exactly where
            // those rows belong.
            levels[a] = encoder.level();
            frame.push_back(encoder.takeUtf8());
            // This encoder never sees the rows, so it is told that the list has children;
            // otherwise it would close the list as an empty one.
            encoder.noteChildrenWritten();
        }
        PRAccount::saveTailToXml(encoder);
    }
    writeFoot(encoder);
    frame.push_back(encoder.takeUtf8());

    std::array<std::vector<QByteArray>, 2> rows = parts.encodeRows(levels);
    std::vector<QByteArray> pieces;
    size_t nextFrame = 0;
    // The same savesRows test as in the loop above keeps frame pieces and rows in step. With rows
    // in both accounts the order is frame 0, checking rows, frame 1, savings rows, frame 2; with
    // rows in savings alone it is frame 0, savings rows, frame 1.
    for (size_t a = 0; a < accounts.size(); ++a) {
        if (parts.savesRows(int(a))) {
            pieces.push_back(std::move(frame[nextFrame++]));
            std::move(rows[a].begin(), rows[a].end(), std::back_inserter(pieces));
        }
    }
    // One frame piece is left over in every case: the closing tags after the last rows, or the
    // whole text when neither account has rows to save.
    pieces.push_back(std::move(frame[nextFrame]));
    return RegisterArchive(std::move(pieces));
}

void PRDocument::writeAttributes(KLXmlEncoder& encoder, bool snapshot) const {
    encoder.openTag(Tag(kKeyAttributes));
    encoder.addTag(Tag(kKeyAppVer), g_appVersionString);
    encoder.addTag(Tag(kKeySysVer), g_systemVersionString);
    AddNumber(encoder, kKeyColId, state_.currentColumn);
    AddFlag(encoder, kKeyAscend, state_.sortAscending);
    AddFlag(encoder, kKeyChangeCol, state_.showChangeDate);
    AddFlag(encoder, kKeyEntryCol, state_.showEntryDate);
    if (!snapshot) {
        // The frame source, where one is set, is asked at the moment of writing; without one, the
        // frame held in state_ is written back.
        const QRectF frame = windowFrameSource_ ? windowFrameSource_() : state_.windowFrame;
        encoder.addTag(Tag(kKeyFrame), StringFromRect(frame));
    }
    if (state_.reconciling) {
        AddNumber(encoder, kKeyReconcile, 1);
        // These amounts are written only during a reconciliation. readDocument sets them to 0
        // before reading, so a text without them leaves nothing over from the state before.
        AddNumber(encoder, kKeyBalance, state_.savedStatementBalance);
        AddNumber(encoder, kKeyCleared, state_.amountCleared);
        AddNumber(encoder, kKeyDiff, state_.difference);
        encoder.addTag(Tag(kKeyDate), FormatRawDayIndex(state_.savedStatementDate));
        // The account switch is off while reconciling, so the file says which
        // account the reconciliation is for; readers that do not know the
        // element skip it.
        if (!showChecking_) {
            encoder.addTag(Tag(kKeyAccount), Name(kKeySavings));
        }
    }
    encoder.closeTag(Tag(kKeyAttributes));
}

void PRDocument::prepareSaveContents() {
    // Encodes the text ahead of the save. saveCore writes it as it stands, so changes made between
    // the two calls are not in that file.
    preparedArchive_ = archivePieces(false, saveWorkerCount());
}

bool PRDocument::saveCore(const QString& path, bool inPlace, KLError* error) {
    // The exchange uses the prepared text up, so that a later save encodes the document afresh
    // instead of writing the old text again.
    const RegisterArchive archive = preparedArchive_.isNull() ? archivePieces(false, saveWorkerCount())
                                                              : std::exchange(preparedArchive_, {});
    return WriteTextFile(path, archive.pieces(), error);
}

bool PRDocument::loadNativeFile(const QString& path) {
    // Stamped before the reading, which takes seconds for a large register:
    // another program's save meanwhile is not taken for the version read.
    const std::optional<FileStamp> stampBeforeReading = StampOfFile(path);
    QString format;
    QString why;
    if (!readRegisterFile(path, &format, &why)) {
        LogString(QStringLiteral("Refused to open %1: %2").arg(path, why));
        GiveRegisterAlert(QStringLiteral("Can't open file."),
                          FormatString(format, {lastPathComponent(path), why}));
        return false;
    }
    return adoptReadFile(path, stampBeforeReading);
}

// Reads as loadNativeFile does, but shows no alert and does not adopt the path: the caller gets
// the reason instead, and the message format is dropped.
bool PRDocument::readRecoveredContents(const QString& path, QString* reason) {
    QString format;
    if (!readRegisterFile(path, &format, reason)) {
        LogString(QStringLiteral("Refused to recover %1: %2").arg(path, *reason));
        return false;
    }
    return true;
}

bool PRDocument::readRegisterFile(const QString& path, QString* format, QString* why) {
    register_xml::InstallPennyrollDecoder();
    // Covers all the readings below. loadFromXml restores only what it found at its own start,
    // which for a second reading is already the result of the first.
    const FileState previous = state_;
    FileReading reading = ReadFileWithItsDateOrder(*this, path);
    const std::unique_ptr<KLXmlDecoder>& decoder = reading.decoder;
    const KLError& error = reading.error;
    *format = reading.format;
    bool loaded = reading.loaded;
    // Checked here, not in every reading: undo snapshots are the program's own.
    if (loaded && !(checkingAccount().balancesFit() && savingAccount().balancesFit())) {
        // A successful load implies a decoder, so there is no null check here. The error is set on
        // it because the reason for the user is taken from there below.
        decoder->setError(register_bounds::BalancesTooLargeReason());
        *format = QString::fromUtf16(kCannotReadFormat);
        loaded = false;
    }
    if (!loaded) {
        // Also after a first reading in another order of dates.
        state_ = previous;
        *why =
            decoder ? ReasonForUser(decoder->error().value_or(QString())) : ReasonWithoutDecoder(path, error);
        return false;
    }
    // Only a reconciliation settles which account is shown; for other files the present choice
    // stays.
    if (state_.reconciling) {
        showChecking_ = !fileReconcilesSavings_;
    }
    sortNames();
    return true;
}

bool PRDocument::loadFromXml(KLXmlDecoder* decoder, QString* errorFormat, RegisterFileDates* dates) {
    if (!decoder) {
        *errorFormat = QString::fromUtf16(kCannotReadFormat);
        return false;
    }
    // Copied before anything changes, because readDocument clears and fills state_ as it goes and
    // may fail halfway through.
    const FileState previous = state_;
    damagedReference_ = false;
    register_xml::NestingCheck nesting(*decoder);
    RegisterFileDates localeOrder;
    // Points at a local object when the caller gives no dates, so it must be cleared before this
    // method returns. It has to be set during the reading, since readAttributes uses it without a
    // check.
    fileDates_ = dates ? dates : &localeOrder;
    const bool read = readDocument(*decoder, errorFormat);
    fileDates_ = nullptr;
    if (!read) {
        // Only a failure of the parser itself is wrapped in the words for a damaged file; reasons
        // set by the reading code are kept as they are.
        if (nesting.parserFailed() && decoder->error()) {
            decoder->setError(DamagedFileReason(*decoder->error()));
        }
        state_ = previous;
        return false;
    }
    return true;
}

bool PRDocument::readDocument(KLXmlDecoder& decoder, QString* errorFormat) {
    if (!register_xml::Next(decoder)) {
        if (!decoder.error()) {
            decoder.setError(EndsBeforeTheRegisterReason());
        }
        *errorFormat = QString::fromUtf16(kCannotReadFormat);
        return false;
    }
    const std::optional<QString> version = decoder.stringAttributeForTag(Name(kKeyVersion));
    if ((decoder.key() != kKeyPennyroll && decoder.key() != kKeyTuppix) || !version) {
        // A text that ends in its first tag was cut, whatever that tag's name.
        decoder.setError(EndsInItsFirstTag(decoder) ? EndsBeforeTheRegisterReason()
                                                    : QStringLiteral("It is not a Pennyroll file."));
        *errorFormat = QString::fromUtf16(kCannotReadFormat);
        return false;
    }
    if (!IsVersionOne(*version)) {
        decoder.setError(QStringLiteral("It was created by a later version of Varnik Pennyroll."));
        *errorFormat = QString::fromUtf16(kCannotReadFormat);
        return false;
    }
    const int64_t subVersion = decoder.integerAttributeForTag(Name(kKeySub));
    // Reset first, because the readers below append to the lists and set only what the text holds.
    // The sort column, the window frame and the accounts are not reset here, so a part the text
    // leaves out, such as the frame in a snapshot, keeps its present value.
    state_.nameStrings.clear();
    state_.memoStrings.clear();
    state_.selectionForUndo.clear();
    state_.showEntryDate = false;
    state_.showChangeDate = false;
    state_.sortAscending = false;
    state_.reconciling = false;
    state_.amountCleared = 0;
    state_.savedStatementBalance = 0;
    state_.difference = 0;
    state_.savedStatementDate = 0;
    fileReconcilesSavings_ = false;

    while (register_xml::Next(decoder)) {
        if (!IsOpening(decoder)) {
            continue;
        }
        switch (decoder.key()) {
            case kKeyAccounts:
                readAccounts(decoder);
                break;
            case kKeyDescriptions:
                ReadStrings(decoder, kKeyDescriptions, kKeyDesc, &state_.nameStrings);
                break;
            case kKeyMemos:
                ReadStrings(decoder, kKeyMemos, kKeyMemo, &state_.memoStrings);
                break;
            case kKeyAttributes:
                readAttributes(decoder, subVersion);
                break;
            // An unknown element is passed over tag by tag rather than as a whole, so a known
            // element nested inside it is still read.
            default:
                break;
        }
    }
    // A damaged or cut-off file is refused rather than read in part.
    if (!decoder.error()) {
        // The text can run out without an error from the decoder; a level other than 0 then shows
        // that elements are still open. This is tested before the references, so a cut text is
        // reported as cut.
        if (decoder.level() != 0) {
            decoder.setError(EndsBeforeTheRegisterReason());
        } else if (damagedReference_) {
            decoder.setError(
                QStringLiteral("A transaction refers to a description or memo the file does not hold."));
        }
    }
    if (decoder.error()) {
        *errorFormat = QString::fromUtf16(kCannotReadFormat);
        return false;
    }
    return true;
}

void PRDocument::readAccounts(KLXmlDecoder& decoder) {
    while (register_xml::Next(decoder) && !IsClosing(decoder, kKeyAccounts)) {
        if (decoder.key() != kKeyAccount || !IsOpening(decoder)) {
            continue;
        }
        // Another type, or none at all, counts as savings. A later element of the same type
        // replaces the account read before it.
        const bool checking = decoder.stringAttributeForTag(Name(kKeyType)) == Name(kKeyChecking);
        std::shared_ptr<PRAccount> account = PRAccount::initWithXml(decoder, this);
        (checking ? state_.checking : state_.saving) = std::move(account);
    }
}

void PRDocument::readAttributes(KLXmlDecoder& decoder, int64_t subVersion) {
    while (register_xml::Next(decoder) && !IsClosing(decoder, kKeyAttributes)) {
        switch (decoder.key()) {
            case kKeyAscend:
                state_.sortAscending = LowByte(decoder);
                break;
            case kKeyReconcile:
                state_.reconciling = LowByte(decoder);
                break;
            case kKeyChangeCol:
                state_.showChangeDate = LowByte(decoder);
                break;
            case kKeyEntryCol:
                state_.showEntryDate = LowByte(decoder);
                break;
            case kKeyCleared:
                state_.amountCleared = register_bounds::ReadMoney(decoder);
                break;
            case kKeyDiff:
                state_.difference = register_bounds::ReadMoney(decoder);
                break;
            case kKeyBalance:
                state_.savedStatementBalance = register_bounds::ReadMoney(decoder);
                break;
            case kKeyColId:
                // Clamped so that the cast gives an existing column: -3 becomes 0, and a number
                // past the last column becomes the last one.
                state_.currentColumn =
                    RegisterColumn(std::clamp<int64_t>(decoder.integerValue(), 0, kColumnCount - 1));
                break;
            case kKeyAccount:
                // The writer adds this element only when savings is being reconciled, so without
                // it the reconciliation is taken to be for checking.
                fileReconcilesSavings_ = Text(decoder) == Name(kKeySavings);
                break;
            case kKeyDate:
                // Read through fileDates_ so that the statement date, too, counts in settling the
                // file's order of day and month.
                state_.savedStatementDate = fileDates_->readDay(decoder);
                break;
            case kKeyFrame: {
                QRectF frame = RectFromString(Text(decoder));
                // The top edge stays and only the height shrinks: a stored height of 670 becomes
                // 600.
                if (subVersion == 0) {
                    frame.setHeight(frame.height() - kOldTitleBarHeight);
                }
                state_.windowFrame = frame;
                break;
            }
            case kKeyColumns:
                if (IsOpening(decoder)) {
                    // Skipped as a whole, so that an element inside it bearing one of the keys
                    // above is not taken for an attribute of the document.
                    register_xml::SkipTo(decoder, kKeyColumns);
                }
                break;
            default:
                break;
        }
    }
}

void PRDocument::loadFromArchive(const QString& xml) {
    register_xml::InstallPennyrollDecoder();
    std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::create(xml);
    // The description list is the completion list of the whole session: a
    // snapshot holds no table, so the list stays as it is.
    const QStringList names = state_.nameStrings;
    QString format;
    // No dates are passed, so this text is read in the locale's order and never a second time. A
    // failed load has already restored state_, names included, so the list is put back only after
    // a successful one.
    if (loadFromXml(decoder.get(), &format)) {
        state_.nameStrings = names;
    }
}
