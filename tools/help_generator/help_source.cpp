/*
 * Parses one topic file into a HelpTopic: a header line, then blocks whose text is split into
 * inline pieces. TopicReader goes line by line, collecting the raw text of the open block in
 * parts_, and closeBlock hands each part to an InlineReader, which resolves escapes and markup.
 * Joined lines keep their line breaks until then, so the inline reader can count them and name the
 * right line. Both readers stop at the first error. They hold references to the caller's strings,
 * which must outlive them.
 */
#include "tools/help_generator/help_source.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& BookmarkNamePattern() {
    // "find-text" and "2nd" match; "Find" and "-text" do not. The same pattern checks the names
    // that are set and the names that are referred to.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    return pattern;
}

const QRegularExpression& PictureNamePattern() {
    // No dots or slashes, because the name becomes part of a file path in HelpPictureSource.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
    return pattern;
}

const QRegularExpression& NumberedItemPattern() {
    // The blank after the dot is part of the match, so a line starting with "3.5 percent" stays
    // ordinary text.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\. "));
    return pattern;
}

// Reads inline markup from left to right; a failure records the first error.
class InlineReader {
  public:
    InlineReader(const QString& file, int line, QStringView text) : file_(file), line_(line), text_(text) {}

    std::optional<HelpInlines> read(HelpSourceError* error);

  private:
    bool fail(const QString& message, int line = 0);
    void flush();
    // Blanks before the bookmarks that end a paragraph would end its text.
    void trimEnd();
    void add(HelpInline piece);
    bool at(QStringView token) const { return text_.mid(at_).startsWith(token); }
    // The characters up to the closing token, escapes resolved; nullopt when it never comes.
    std::optional<QString> readUntil(QStringView closing, bool allowBreaks);
    bool readBracketed();
    bool readBraced();
    void nextLineIfBreak(QChar c) {
        if (c == QLatin1Char('\n')) {
            ++line_;
        }
    }

    const QString& file_;
    int line_;
    QStringView text_;
    qsizetype at_ = 0;
    // Plain characters not yet made into a piece. They belong to the bold_ and italic_ now in
    // force, so flush() must run before either changes.
    QString pending_;
    HelpInlines pieces_;
    bool bold_ = false;
    bool italic_ = false;
    // The line of the latest bold marker, which is the opening one whenever bold is still on at
    // the end.
    int boldLine_ = 0;
    int italicLine_ = 0;
    std::optional<HelpSourceError> error_;
};

bool InlineReader::fail(const QString& message, int line) {
    if (!error_) {
        error_ = HelpSourceError{file_, line ? line : line_, message};
    }
    return false;
}

void InlineReader::flush() {
    if (pending_.isEmpty()) {
        return;
    }
    HelpInline piece;
    piece.text = pending_;
    pending_.clear();
    add(piece);
}

void InlineReader::trimEnd() {
    // Walks back over closing bookmarks to the last text and cuts its blanks: "Totals {#totals}"
    // gives the text "Totals" and the bookmark. Any other kind of piece ends the walk, so a blank
    // before a final picture stays.
    for (qsizetype i = pieces_.size() - 1; i >= 0; --i) {
        HelpInline& piece = pieces_[i];
        if (piece.kind == HelpInline::Kind::Text) {
            while (piece.text.endsWith(QLatin1Char(' '))) {
                piece.text.chop(1);
            }
            if (piece.text.isEmpty()) {
                pieces_.removeAt(i);
            }
            return;
        }
        if (piece.kind != HelpInline::Kind::Bookmark) {
            return;
        }
    }
}

void InlineReader::add(HelpInline piece) {
    piece.bold = bold_;
    piece.italic = italic_;
    if (!piece.line) {
        piece.line = line_;
    }
    // Neighbouring texts of one style become one piece, as when "a****b" switches bold on and off
    // with nothing between and gives "ab". The joined piece keeps the line of the first.
    if (piece.kind == HelpInline::Kind::Text && !pieces_.isEmpty()) {
        HelpInline& last = pieces_.last();
        if (last.kind == HelpInline::Kind::Text && last.bold == piece.bold && last.italic == piece.italic) {
            last.text += piece.text;
            return;
        }
    }
    pieces_.append(piece);
}

std::optional<QString> InlineReader::readUntil(QStringView closing, bool allowBreaks) {
    QString result;
    while (at_ < text_.size()) {
        if (at(closing)) {
            at_ += closing.size();
            return result;
        }
        QChar c = text_[at_++];
        // An escaped character is taken together with its backslash, so it cannot start the
        // closing token: the link text in "[a\]b]" reads as "a]b".
        if (c == QLatin1Char('\\') && at_ < text_.size()) {
            c = text_[at_++];
        } else if (c == QLatin1Char('\n')) {
            if (!allowBreaks) {
                return std::nullopt;
            }
            // A break inside a link's text turns into a blank, but line_ must still advance to
            // keep later errors on the right line.
            ++line_;
            c = QLatin1Char(' ');
        }
        result += c;
    }
    return std::nullopt;
}

// "[[name]]" or "[text](https://address)".
bool InlineReader::readBracketed() {
    // Kept because line_ moves on when a link's text spans lines; errors and the piece name the
    // line of the opening bracket.
    const int line = line_;
    // Two brackets are tested first, since "[[" also begins with a single one and would be read as
    // a link.
    if (at(u"[[")) {
        at_ += 2;
        const std::optional<QString> name = readUntil(u"]]", false);
        if (!name) {
            return fail(QStringLiteral("\"[[\" is not closed by \"]]\" on the same line"), line);
        }
        if (!BookmarkNamePattern().match(*name).hasMatch()) {
            return fail(QStringLiteral("\"%1\" is not a bookmark name (lower-case letters, digits and \"-\")")
                            .arg(*name),
                        line);
        }
        // Text gathered before the markup has to become a piece first, or it would land behind
        // this one.
        flush();
        HelpInline piece;
        piece.kind = HelpInline::Kind::CrossReference;
        piece.name = *name;
        piece.line = line;
        add(piece);
        return true;
    }
    ++at_;
    const std::optional<QString> shown = readUntil(u"]", true);
    if (!shown || shown->trimmed().isEmpty()) {
        return fail(QStringLiteral("a link needs its text in \"[...]\""), line);
    }
    if (!at(u"(")) {
        return fail(QStringLiteral("\"[%1]\" must be followed by \"(https://...)\"").arg(*shown), line);
    }
    ++at_;
    const std::optional<QString> target = readUntil(u")", false);
    if (!target) {
        return fail(QStringLiteral("the link's address is not closed by \")\""), line);
    }
    if (!target->startsWith(QLatin1String("https://")) || target->contains(QLatin1Char(' ')) ||
        target->size() <= 8) {
        return fail(QStringLiteral("a link's address must be one https:// address, not \"%1\"").arg(*target),
                    line);
    }
    flush();
    HelpInline piece;
    piece.kind = HelpInline::Kind::Link;
    piece.text = shown->simplified();
    piece.target = *target;
    piece.line = line;
    add(piece);
    return true;
}

// "{#name}", "{#name label}" or "{picture Name}".
bool InlineReader::readBraced() {
    const int line = line_;
    ++at_;
    const std::optional<QString> inside = readUntil(u"}", false);
    if (!inside) {
        return fail(QStringLiteral("\"{\" is not closed by \"}\" on the same line"), line);
    }
    const QString content = inside->trimmed();
    // "{#sum The sum}" splits at the first blank into the word "#sum" and the rest "The sum",
    // which becomes the label.
    const qsizetype space = content.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? content : content.left(space);
    const QString rest = space < 0 ? QString() : content.mid(space + 1).trimmed();
    HelpInline piece;
    piece.line = line;
    if (word.startsWith(QLatin1Char('#'))) {
        piece.kind = HelpInline::Kind::Bookmark;
        piece.name = word.mid(1);
        piece.label = rest;
        if (!BookmarkNamePattern().match(piece.name).hasMatch()) {
            return fail(QStringLiteral("\"%1\" is not a bookmark name (lower-case letters, digits and \"-\")")
                            .arg(word),
                        line);
        }
    } else if (word == QLatin1String("picture")) {
        piece.kind = HelpInline::Kind::Picture;
        piece.name = rest;
        if (!PictureNamePattern().match(rest).hasMatch()) {
            return fail(
                QStringLiteral("\"{picture %1}\" needs a picture name (letters, digits, \"_\", \"-\")")
                    .arg(rest),
                line);
        }
    } else {
        return fail(QStringLiteral("unknown markup \"{%1}\"").arg(content), line);
    }
    flush();
    add(piece);
    return true;
}

std::optional<HelpInlines> InlineReader::read(HelpSourceError* error) {
    while (at_ < text_.size() && !error_) {
        const QChar c = text_[at_];
        // A backslash turns the next character, unless it is a line break, into plain text: "\*"
        // shows a star and starts no italics.
        if (c == QLatin1Char('\\')) {
            if (at_ + 1 >= text_.size() || text_[at_ + 1] == QLatin1Char('\n')) {
                fail(QStringLiteral("\"\\\" at the end of a line escapes nothing"));
                break;
            }
            pending_ += text_[at_ + 1];
            at_ += 2;
        } else if (at(u"**")) {
            // The text so far still has the old style, so it is flushed before the switch. Two
            // stars are tested before one, so "***" switches bold first and italic second.
            flush();
            bold_ = !bold_;
            boldLine_ = line_;
            at_ += 2;
        } else if (c == QLatin1Char('*')) {
            flush();
            italic_ = !italic_;
            italicLine_ = line_;
            ++at_;
        } else if (c == QLatin1Char('[')) {
            readBracketed();
        } else if (c == QLatin1Char('{')) {
            readBraced();
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            fail(QStringLiteral("\"%1\" stands alone; write \"\\%1\" for the character").arg(c));
        } else if (c == QLatin1Char('\n')) {
            pending_ += QLatin1Char(' ');
            ++line_;
            ++at_;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 ||
                   c.unicode() == 0x2029) {
            // The number is padded to four digits, so a tab shows as U+0009.
            fail(QStringLiteral("control character U+%1 in the text")
                     .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        } else {
            pending_ += c;
            ++at_;
        }
    }
    if (!error_ && bold_) {
        fail(QStringLiteral("\"**\" is not closed"), boldLine_);
    }
    if (!error_ && italic_) {
        fail(QStringLiteral("\"*\" is not closed"), italicLine_);
    }
    if (error_) {
        if (error) {
            *error = *error_;
        }
        return std::nullopt;
    }
    // The order matters: trimEnd() sees only finished pieces, not pending_.
    flush();
    trimEnd();
    return pieces_;
}

// The lines of one block as the inline reader takes them.
struct PendingPart {
    QString text;
    int line = 0;
};

class TopicReader {
  public:
    TopicReader(const QString& file, const QString& text) : file_(file), text_(text) {}
    std::optional<HelpTopic> read(HelpSourceError* error);

  private:
    bool fail(int line, const QString& message);
    bool readHeader(const QString& line, int number);
    bool readLine(const QString& line, int number);
    bool readTableRow(const QString& line, int number);
    void startBlock(HelpBlock::Kind kind, int number);
    bool closeBlock();
    void addPart(const QString& text, int number) { parts_.append({text, number}); }

    const QString& file_;
    const QString& text_;
    HelpTopic topic_;
    std::optional<HelpBlock> block_;
    // Raw texts of the open block: one for a heading, paragraph or tip, one per list item, one per
    // table cell, row after row.
    QList<PendingPart> parts_;
    std::optional<HelpSourceError> error_;
};

bool TopicReader::fail(int line, const QString& message) {
    if (!error_) {
        error_ = HelpSourceError{file_, line, message};
    }
    return false;
}

bool TopicReader::readHeader(const QString& line, int number) {
    static const QRegularExpression header(QStringLiteral("^@(topic|subtopic|subsubtopic) +(\\S.*)$"));
    const QRegularExpressionMatch match = header.match(line);
    if (!match.hasMatch()) {
        return fail(number,
                    QStringLiteral("a topic starts with \"@topic Title\" (or @subtopic, @subsubtopic)"));
    }
    const QString kind = match.captured(1);
    topic_.level = kind == QLatin1String("topic") ? 0 : kind == QLatin1String("subtopic") ? 1 : 2;
    topic_.title = match.captured(2).trimmed();
    topic_.line = number;
    if (topic_.title.contains(QLatin1Char('\t'))) {
        return fail(number, QStringLiteral("a topic title holds no tabs; the level comes from @subtopic"));
    }
    return true;
}

void TopicReader::startBlock(HelpBlock::Kind kind, int number) {
    block_ = HelpBlock{kind, {}, 0, number};
}

bool TopicReader::closeBlock() {
    // With no block open there is nothing to do, so callers may close without asking first.
    if (!block_) {
        return true;
    }
    HelpBlock block = *block_;
    block_.reset();
    for (const PendingPart& part : std::as_const(parts_)) {
        HelpSourceError error;
        const std::optional<HelpInlines> pieces = ParseHelpInlines(file_, part.line, part.text, &error);
        if (!pieces) {
            error_ = error;
            return false;
        }
        block.parts.append(*pieces);
    }
    parts_.clear();
    // All rows have block.columns cells, so the quotient is the number of rows: 6 cells in 3
    // columns are 2 rows, the least allowed. columns is at least 1, since even "||" yields one
    // empty cell.
    if (block.kind == HelpBlock::Kind::Table && block.parts.size() / block.columns < 2) {
        return fail(block.line, QStringLiteral("a table needs its title row and at least one more row"));
    }
    topic_.blocks.append(block);
    return true;
}

bool TopicReader::readTableRow(const QString& line, int number) {
    // A bar right after a backslash counts as a character of the last cell, not as the end of the
    // row.
    if (line.size() < 2 || !line.endsWith(QLatin1Char('|')) || line.endsWith(QLatin1String("\\|"))) {
        return fail(number, QStringLiteral("a table row starts and ends with \"|\""));
    }
    QStringList cells;
    QString cell;
    for (qsizetype i = 1; i < line.size() - 1; ++i) {
        const QChar c = line[i];
        // Escapes matter here only for the splitting; the backslash stays in the cell for the
        // inline reader to resolve. "| a\|b | c |" gives the cells "a\|b" and "c".
        if (c == QLatin1Char('\\') && i + 1 < line.size() - 1) {
            cell += c;
            cell += line[++i];
        } else if (c == QLatin1Char('|')) {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell.trimmed());
    static const QRegularExpression rule(QStringLiteral("^:?-+:?$"));
    // Checked before the column count, so a ruler with another number of cells is passed over too.
    // It neither opens a table nor adds a row.
    if (std::all_of(cells.begin(), cells.end(), [](const QString& c) { return rule.match(c).hasMatch(); })) {
        return true;  // a ruler under the title row, as in other markups: nothing to show
    }
    if (!block_ || block_->kind != HelpBlock::Kind::Table) {
        if (!closeBlock()) {
            return false;
        }
        startBlock(HelpBlock::Kind::Table, number);
        block_->columns = int(cells.size());
    } else if (cells.size() != block_->columns) {
        return fail(number, QStringLiteral("this row has %1 cells, the table's first row %2")
                                .arg(cells.size())
                                .arg(block_->columns));
    }
    for (const QString& text : std::as_const(cells)) {
        addPart(text, number);
    }
    return true;
}

// Decides by how the line begins, and the order of the tests is part of the syntax. A line that
// starts another kind of block closes the open one by itself, with no blank line needed between
// them.
bool TopicReader::readLine(const QString& line, int number) {
    using Kind = HelpBlock::Kind;
    const bool inList = block_ && (block_->kind == Kind::BulletList || block_->kind == Kind::NumberedList);
    if (line.trimmed().isEmpty()) {
        return closeBlock();
    }
    if (line.startsWith(QLatin1Char('\t'))) {
        return fail(number, QStringLiteral("indent with spaces, not tabs"));
    }
    if (line.startsWith(QLatin1Char('@'))) {
        return fail(number, QStringLiteral("unknown markup \"%1\": only the first line names the topic")
                                .arg(line.section(QLatin1Char(' '), 0, 0)));
    }
    if (line.startsWith(QLatin1Char('#'))) {
        const bool second = line.startsWith(QLatin1String("## "));
        if (!second && !line.startsWith(QLatin1String("# "))) {
            return fail(number, QStringLiteral("a heading is \"# Title\" or \"## Title\""));
        }
        if (!closeBlock()) {
            return false;
        }
        startBlock(second ? Kind::Heading2 : Kind::Heading1, number);
        addPart(line.mid(second ? 3 : 2).trimmed(), number);
        // Closed at once, so the next line never joins a heading.
        return closeBlock();
    }
    // Tested before the list continuation, so an indented "---" ends a list instead of joining its
    // last item.
    if (line.trimmed() == QLatin1String("---")) {
        if (!closeBlock()) {
            return false;
        }
        topic_.blocks.append(HelpBlock{Kind::Divider, {}, 0, number});
        return true;
    }
    if (line.startsWith(QLatin1Char('|'))) {
        return readTableRow(line.trimmed(), number);
    }
    const bool bullet = line.startsWith(QLatin1String("- "));
    const QRegularExpressionMatch numbered = NumberedItemPattern().match(line);
    if (bullet || numbered.hasMatch()) {
        const Kind kind = bullet ? Kind::BulletList : Kind::NumberedList;
        if (!block_ || block_->kind != kind) {
            if (!closeBlock()) {
                return false;
            }
            startBlock(kind, number);
        }
        // The typed number is dropped: "7. Open" keeps only "Open".
        addPart(line.mid(bullet ? 2 : numbered.capturedLength()).trimmed(), number);
        return true;
    }
    if (line.startsWith(QLatin1String("  ")) && inList) {
        // The break is kept in the text, one per source line, so the inline reader's line count
        // stays right.
        parts_.last().text += QLatin1Char('\n') + line.trimmed();
        return true;
    }
    if (line.startsWith(QLatin1Char('>'))) {
        if (line.size() > 1 && line[1] != QLatin1Char(' ')) {
            return fail(number, QStringLiteral("a tip line starts with \"> \""));
        }
        if (!block_ || block_->kind != Kind::Tip) {
            if (!closeBlock()) {
                return false;
            }
            startBlock(Kind::Tip, number);
            addPart(line.mid(1).trimmed(), number);
        } else {
            // A bare ">" adds an empty line, which reads as a blank and not as a new paragraph.
            parts_.last().text += QLatin1Char('\n') + line.mid(1).trimmed();
        }
        return true;
    }
    if (line.startsWith(QLatin1Char(' '))) {
        return fail(number, QStringLiteral("an indented line continues only a list item"));
    }
    // Also reached for unindented text right after a list, table or tip: it closes that block and
    // begins a paragraph.
    if (!block_ || block_->kind != Kind::Paragraph) {
        if (!closeBlock()) {
            return false;
        }
        startBlock(Kind::Paragraph, number);
        addPart(line.trimmed(), number);
    } else {
        parts_.last().text += QLatin1Char('\n') + line.trimmed();
    }
    return true;
}

std::optional<HelpTopic> TopicReader::read(HelpSourceError* error) {
    topic_.file = file_;
    const QStringList lines = text_.split(QLatin1Char('\n'));
    bool haveHeader = false;
    for (qsizetype i = 0; i < lines.size() && !error_; ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) {
            // Lets files with Windows line ends through; a bare ">" followed by the carriage
            // return would otherwise be refused.
            line.chop(1);
        }
        const int number = int(i + 1);
        if (!haveHeader) {
            // Blank lines before the header are skipped, and a bad header sets error_, which ends
            // the loop.
            if (!line.trimmed().isEmpty()) {
                haveHeader = readHeader(line, number);
            }
            continue;
        }
        readLine(line, number);
    }
    if (!error_ && !haveHeader) {
        fail(0, QStringLiteral("the file holds no topic"));
    }
    if (!error_) {
        // When the file ends without a blank line, its last block is still open here.
        closeBlock();
    }
    if (!error_ && (topic_.blocks.isEmpty() || topic_.blocks.first().kind != HelpBlock::Kind::Heading1)) {
        fail(topic_.blocks.isEmpty() ? topic_.line : topic_.blocks.first().line,
             QStringLiteral("a topic starts with its own heading \"# ...\""));
    }
    if (error_) {
        if (error) {
            *error = *error_;
        }
        return std::nullopt;
    }
    return topic_;
}

}  // namespace

QString HelpSourceError::text() const {
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                    : QStringLiteral("%1: %2").arg(file, message);
}

// Bookmarks, pictures and cross-references add nothing. simplified() also trims, so pieces of
// blanks alone give an empty result, which CheckHelpTopics relies on when a bookmark has no label.
QString PlainText(const HelpInlines& pieces) {
    QString text;
    for (const HelpInline& piece : pieces) {
        if (piece.kind == HelpInline::Kind::Text || piece.kind == HelpInline::Kind::Link) {
            text += piece.text;
        }
    }
    return text.simplified();
}

std::optional<HelpInlines> ParseHelpInlines(const QString& file, int line, QStringView text,
                                            HelpSourceError* error) {
    // The reader lives only for this expression, so its references to file and text stay valid.
    return InlineReader(file, line, text).read(error);
}

std::optional<HelpTopic> ParseHelpTopic(const QString& file, const QString& text, HelpSourceError* error) {
    return TopicReader(file, text).read(error);
}
