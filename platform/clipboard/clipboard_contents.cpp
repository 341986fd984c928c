/*
 * Tells what the clipboard holds and reads it, from Qt's clipboard or through an XSelectionReader.
 * One shared ClipboardWatch chooses between them for each offer and read: without a connected
 * reader, or while the program itself owns the contents, Qt's clipboard answers. Otherwise a
 * change of the clipboard starts a request for the owner's targets, and the kept reply lets later
 * calls answer at once or skip forms the owner lacks. The free functions at the end pass calls on
 * to the watch and add the limit, and for text the mode, from which failure() words its message.
 */
#include "platform/clipboard/clipboard_contents.h"

#include "platform/clipboard/x_selection_reader.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QStringList>

#include <memory>
#include <optional>

namespace {

constexpr char kClipboardSelection[] = "CLIPBOARD";
constexpr char kPrimarySelection[] = "PRIMARY";

// The targets text is asked in, best first; an owner that offers text only
// as "text/plain", without a charset, gets it read as UTF-8, as Qt reads it.
struct TextTarget {
    const char* name;
    // False means the bytes are read as Latin-1, the encoding of STRING.
    bool utf8;
};
constexpr TextTarget kTextTargets[] = {
    {"UTF8_STRING", true}, {"text/plain;charset=utf-8", true}, {"STRING", false}, {"text/plain", true}};

// Owners name text in several ways; offers() takes each of these names for text/plain.
bool IsTextTarget(const QString& target) {
    static const QStringList names{"UTF8_STRING",   "STRING",     "TEXT",
                                   "COMPOUND_TEXT", "text/plain", "text/plain;charset=utf-8"};
    return names.contains(target);
}

bool Holds(const QMimeData* data, const QString& format) {
    return data && (format == QLatin1String(clipboard_contents::kTextFormat) ? data->hasText()
                                                                             : data->hasFormat(format));
}

// The last three answers come to NotHeld, for which failure() has no message, so the caller sees
// them as a clipboard without that form.
ClipboardOutcome OutcomeOf(SelectionAnswer answer) {
    switch (answer) {
        case SelectionAnswer::Delivered:
            return ClipboardOutcome::Read;
        case SelectionAnswer::NoAnswer:
            return ClipboardOutcome::NoAnswer;
        case SelectionAnswer::TooSlow:
            return ClipboardOutcome::TooSlow;
        case SelectionAnswer::Stopped:
            return ClipboardOutcome::Stopped;
        case SelectionAnswer::TooLarge:
            return ClipboardOutcome::TooLarge;
        case SelectionAnswer::Refused:
        case SelectionAnswer::NoOwner:
        case SelectionAnswer::Unavailable:
            break;
    }
    return ClipboardOutcome::NotHeld;
}

// "16 MB", "1.5 kB": in units of 1024, whole where the size is.
QString SizeText(qsizetype bytes) {
    qsizetype unit = 1;
    // Finds the largest unit that fits: 1536 stops at 1024 with 512 left over, so it gets one
    // decimal, while 16777216 stops at 1048576 with nothing left over and gets none.
    while (bytes / unit >= 1024 && unit < (qsizetype(1) << 40)) {
        unit <<= 10;
    }
    const int decimals = bytes % unit == 0 ? 0 : 1;
    return QLocale().formattedDataSize(bytes, decimals, QLocale::DataSizeTraditionalFormat);
}

ClipboardReading Reading(ClipboardOutcome outcome) {
    ClipboardReading reading;
    reading.outcome = outcome;
    return reading;
}

// What the clipboard holds, kept from the program's own copies (Qt's
// clipboard has them at hand) and from the owner's answer after each change.
class ClipboardWatch : public QObject {
  public:
    // The watch is made on first use and never deleted. Its constructor asks QGuiApplication for
    // the platform and the clipboard, so the application object must exist before the first call.
    static ClipboardWatch& shared() {
        static ClipboardWatch* watch = new ClipboardWatch;
        return *watch;
    }

    ClipboardOffer offers(const QString& format) {
        if (answersItself(QClipboard::Clipboard)) {
            return Holds(QGuiApplication::clipboard()->mimeData(), format) ? ClipboardOffer::Yes
                                                                           : ClipboardOffer::No;
        }
        // When this is false, changed() has already stored the new owner, so askedOwner_ is 0 if
        // nobody owns the clipboard, which is a sure No. A new owner has only just been asked, so
        // its forms are Unknown.
        if (!ownerUnchanged()) {
            return askedOwner_ ? ClipboardOffer::Unknown : ClipboardOffer::No;
        }
        if (!targets_) {
            return ClipboardOffer::Unknown;
        }
        for (const QString& target : *targets_) {
            if (target == format ||
                (IsTextTarget(target) && format == QLatin1String(clipboard_contents::kTextFormat))) {
                return ClipboardOffer::Yes;
            }
        }
        return ClipboardOffer::No;
    }

    ClipboardReading read(const QString& format, qsizetype maxBytes) {
        if (answersItself(QClipboard::Clipboard)) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (!Holds(data, format)) {
                return Reading(ClipboardOutcome::NotHeld);
            }
            ClipboardReading reading = Reading(ClipboardOutcome::Read);
            reading.data = data->data(format);
            // The program's own copy is held to the caller's limit too; a larger one is dropped
            // whole, not cut.
            return reading.data.size() > maxBytes ? Reading(ClipboardOutcome::TooLarge) : reading;
        }
        // Only a sure No saves the request; Unknown goes on to ask the owner, which may still
        // refuse.
        if (offers(format) == ClipboardOffer::No) {
            return Reading(ClipboardOutcome::NotHeld);
        }
        const SelectionReply reply = reader_->readData(kClipboardSelection, format.toLatin1(), maxBytes);
        ClipboardReading reading = Reading(OutcomeOf(reply.answer));
        reading.data = reply.data;
        return reading;
    }

    // Tries the text targets in order until one is not refused. Any other answer ends the loop, a
    // timeout too, so an owner that does not answer is waited for once and not again for each
    // form.
    ClipboardReading readText(QClipboard::Mode mode, qsizetype maxBytes) {
        if (answersItself(mode)) {
            // On this path a clipboard without text comes back as Read with an empty text, not as
            // NotHeld.
            ClipboardReading reading = Reading(ClipboardOutcome::Read);
            reading.text = QGuiApplication::clipboard()->text(mode);
            return reading.text.size() > maxBytes ? Reading(ClipboardOutcome::TooLarge) : reading;
        }
        const bool clipboard = mode == QClipboard::Clipboard;
        for (const TextTarget& target : kTextTargets) {
            const QString name = QString::fromLatin1(target.name);
            // The known targets are those of the clipboard, so the primary selection is asked for
            // each form in turn. The owner is compared again on each pass, because the event loop
            // runs during a read and the owner may change meanwhile; its targets are then unknown
            // and the form is asked for.
            if (clipboard && ownerUnchanged() && targets_ && !targets_->contains(name)) {
                continue;
            }
            const SelectionReply reply =
                reader_->readData(clipboard ? kClipboardSelection : kPrimarySelection, target.name, maxBytes);
            if (reply.answer == SelectionAnswer::Refused) {
                continue;  // the next form, if the owner has it
            }
            ClipboardReading reading = Reading(OutcomeOf(reply.answer));
            reading.text = target.utf8 ? QString::fromUtf8(reply.data) : QString::fromLatin1(reply.data);
            return reading;
        }
        return Reading(ClipboardOutcome::NotHeld);
    }

    // Without a reader there is no wait of this kind to bound, so the call does nothing.
    void setAnswerBound(std::chrono::milliseconds bound) {
        if (reader_) {
            reader_->setAnswerBound(bound);
        }
    }

  private:
    // The reader must be set before changed() runs, since changed() decides by it whether there is
    // another owner to ask. The call at the end covers what was copied before the watch existed.
    ClipboardWatch() {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            reader_ = std::make_unique<XSelectionReader>();
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        connect(clipboard, &QClipboard::dataChanged, this, [this] { changed(); });
        changed();
    }

    // Qt's clipboard answers without waiting: the program's own copy, or a
    // windowing system where the toolkit itself bounds the wait.
    bool answersItself(QClipboard::Mode mode) const {
        // offers(), read(), readText() and changed() use reader_ only after this test has said no,
        // so it also keeps them from a null reader.
        if (!reader_ || !reader_->isConnected()) {
            return true;
        }
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    }

    // A change of owner that came without a notice is taken as one.
    bool ownerUnchanged() {
        if (reader_->owner(kClipboardSelection) != askedOwner_) {
            // The old targets are forgotten before false is returned, so no caller goes by the
            // list of an earlier owner.
            changed();
            return false;
        }
        return true;
    }

    void changed() {
        // The count goes up even when nobody is asked, so that a late reply to an earlier request
        // is dropped: one asked at 3 finds 4 and returns.
        ++generation_;
        targets_.reset();
        if (answersItself(QClipboard::Clipboard)) {
            return;
        }
        askedOwner_ = reader_->owner(kClipboardSelection);
        if (!askedOwner_) {
            // An empty list is a known answer, nothing offered, while no list at all means the
            // owner has not told yet.
            targets_ = QStringList();
            return;
        }
        const uint64_t asked = generation_;
        reader_->requestTargets(kClipboardSelection, [this, asked](const SelectionReply& reply) {
            if (asked != generation_) {
                return;  // another change came since
            }
            // Other answers, such as a timeout, leave targets_ unset, so offers() stays at Unknown
            // and a paste still asks the owner.
            if (reply.answer == SelectionAnswer::Delivered) {
                targets_ = reply.targets;
            } else if (reply.answer == SelectionAnswer::NoOwner) {
                targets_ = QStringList();
            }
        });
    }

    // Null unless the platform is xcb.
    std::unique_ptr<XSelectionReader> reader_;
    uint64_t generation_ = 0;
    // The owner changed() last found, 0 for none. It is not brought up to date while Qt's
    // clipboard answers.
    uint32_t askedOwner_ = 0;
    // The targets the owner offers, once it told them.
    std::optional<QStringList> targets_;
};

}  // namespace

// The wording depends on mode and limit as well as on the outcome. The free functions below fill
// those in, so a reading taken straight from the watch would be described as the clipboard's and
// without a size.
QString ClipboardReading::failure() const {
    const bool selection = mode == QClipboard::Selection;
    switch (outcome) {
        case ClipboardOutcome::NoAnswer:
            if (selection) {
                return QStringLiteral(
                    "The program that holds the selected text didn't answer in time. Select it again, "
                    "or close that program.");
            }
            return QStringLiteral(
                "The program that holds what was copied didn't answer in time. Copy it again, "
                "or close that program.");
        case ClipboardOutcome::TooSlow:
            if (selection) {
                return QStringLiteral(
                    "The program that holds the selected text was too slow to hand it over. Select less "
                    "of it, or paste again when that program is less busy.");
            }
            return QStringLiteral(
                "The program that holds what was copied was too slow to hand it over. Copy less of it, "
                "or paste again when that program is less busy.");
        case ClipboardOutcome::Stopped:
            return selection ? QStringLiteral(
                                   "The paste was stopped before the program that holds the selected text "
                                   "had handed it all over.")
                             : QStringLiteral(
                                   "The paste was stopped before the program that holds what was copied "
                                   "had handed it all over.");
        case ClipboardOutcome::TooLarge:
            if (limit > 0) {
                const QString size = SizeText(limit);
                return selection ? QStringLiteral("The selected text is more than the %1 that can be pasted.")
                                       .arg(size)
                                 : QStringLiteral("The clipboard holds more than the %1 that can be pasted.")
                                       .arg(size);
            }
            return selection ? QStringLiteral("The selected text is more than can be pasted.")
                             : QStringLiteral("The clipboard holds more than can be pasted.");
        case ClipboardOutcome::Read:
        case ClipboardOutcome::NotHeld:
            break;
    }
    return {};
}

namespace clipboard_contents {

ClipboardOffer offers(const QString& format) {
    return ClipboardWatch::shared().offers(format);
}

ClipboardReading read(const QString& format, qsizetype maxBytes) {
    ClipboardReading reading = ClipboardWatch::shared().read(format, maxBytes);
    reading.limit = maxBytes;
    return reading;
}

ClipboardReading readText(QClipboard::Mode mode, qsizetype maxBytes) {
    ClipboardReading reading = ClipboardWatch::shared().readText(mode, maxBytes);
    reading.mode = mode;
    reading.limit = maxBytes;
    return reading;
}

void setAnswerBound(std::chrono::milliseconds bound) {
    ClipboardWatch::shared().setAnswerBound(bound);
}

}  // namespace clipboard_contents
