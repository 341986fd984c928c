/*
 * Writes the rows of two accounts in parallel, with the result of a single pass. The constructor
 * cuts the rows into parts; enterStrings then counts and collects on the workers and merges the
 * tables, and encodeRows makes the text. enterStrings has to come first, because encoding uses its
 * counts and index numbers. A worker changes only its own Part, so no locks are needed, and the
 * merging is done on the calling thread between the two rounds.
 */
#include "register/file/register_row_parts.h"

#include "foundation/process/parallel_work.h"
#include "foundation/xml/xml_encoder.h"
#include "register/model/account.h"
#include "register/model/transaction.h"

namespace {

// Bytes a written row takes at most in the usual case, for an encoder's
// first allocation.
constexpr uint64_t kBytesPerRow = 340;

}  // namespace

RegisterRowParts::RegisterRowParts(const std::array<const PRAccount*, 2>& accounts, int parts,
                                   bool withTables, bool reconciling)
    : accounts_(accounts), parts_(size_t(std::max(parts, 1))), withTables_(withTables) {
    const qsizetype firstRows = accounts[0]->transactions().size();
    const qsizetype rows = firstRows + accounts[1]->transactions().size();
    const qsizetype count = qsizetype(parts_.size());
    for (qsizetype k = 0; k < count; ++k) {
        Part& part = parts_[size_t(k)];
        part.saveInfo.reconciling = reconciling;
        // Rows are numbered through both accounts. With 10 rows in 3 parts the bounds are 0, 3, 6
        // and 10. If the first account has 4 of them, the middle part gets its row 3 and the
        // second account's rows 0 and 1, as the spans {0, 3, 4} and {1, 0, 2}.
        const qsizetype begin = rows * k / count;
        const qsizetype end = rows * (k + 1) / count;
        if (begin < firstRows) {
            part.spans.push_back({0, begin, std::min(end, firstRows)});
        }
        if (end > firstRows) {
            part.spans.push_back({1, std::max(begin, firstRows) - firstRows, end - firstRows});
        }
    }
}

void RegisterRowParts::enterPartStrings(Part& part) const {
    for (const Span& span : part.spans) {
        const PRTransactionList& rows = accounts_[span.account]->transactions();
        int64_t saved = 0;
        for (qsizetype i = span.begin; i < span.end; ++i) {
            const PRTransaction& row = *rows[i];
            // Strings of a row that is not saved stay out of the tables, as no written row would
            // refer to them.
            if (!row.shouldSave()) {
                continue;
            }
            ++saved;
            if (withTables_) {
                row.enumerateStrings(part.saveInfo);
            }
        }
        // A plain assignment is enough, because a part has at most one span per account.
        part.savedRows[size_t(span.account)] = saved;
    }
}

void RegisterRowParts::enterStrings(RegisterSaveInfo& whole) {
    RunOnWorkers(int(parts_.size()), [this](int k) { enterPartStrings(parts_[size_t(k)]); });
    // Rows that carry their texts need only the counts.
    if (!withTables_) {
        return;
    }
    // Strings first seen in an earlier part come first, as in one pass.
    for (const Part& part : parts_) {
        whole.names.enterAll(part.saveInfo.names);
        whole.memos.enterAll(part.saveInfo.memos);
    }
    // Parts with the strings a, b and b, c give the whole table a, b, c; the second part's own
    // indexes 0 and 1 then answer as 1 and 2. Rows can so be encoded from the part's table and
    // still name the file's indexes.
    for (Part& part : parts_) {
        part.saveInfo.names.numberAs(whole.names);
        part.saveInfo.memos.numberAs(whole.memos);
    }
}

bool RegisterRowParts::savesRows(int account) const {
    for (const Part& part : parts_) {
        if (part.savedRows[size_t(account)] > 0) {
            return true;
        }
    }
    return false;
}

void RegisterRowParts::encodePart(Part& part, const std::array<uint64_t, 2>& levels) const {
    for (const Span& span : part.spans) {
        const size_t account = size_t(span.account);
        // The size is an estimate from the counted rows: 1,000 saved rows ask for 340,000 bytes.
        KLXmlEncoder encoder =
            KLXmlEncoder::fragment(levels[account], uint64_t(part.savedRows[account]) * kBytesPerRow);
        // The same span that was counted is written, with the part's own renumbered tables.
        accounts_[account]->saveRowsToXml(encoder, span.begin, span.end,
                                          withTables_ ? &part.saveInfo : nullptr);
        part.text[account] = encoder.takeUtf8();
    }
}

std::array<std::vector<QByteArray>, 2> RegisterRowParts::encodeRows(const std::array<uint64_t, 2>& levels) {
    RunOnWorkers(int(parts_.size()), [this, &levels](int k) { encodePart(parts_[size_t(k)], levels); });
    std::array<std::vector<QByteArray>, 2> texts;
    for (Part& part : parts_) {
        for (size_t account = 0; account < 2; ++account) {
            if (!part.text[account].isEmpty()) {
                // Going through the parts in order keeps the rows in order; the pieces are moved,
                // not copied.
                texts[account].push_back(std::move(part.text[account]));
            }
        }
    }
    return texts;
}
