// Decoding and encoding a register-shaped XML text of 100,000 transactions,
// beside a plain read of the same bytes from a file.
#include "foundation/xml/xml_decoder.h"
#include "foundation/xml/xml_encoder.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <malloc.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTransactions = 100000;

// A name's place in this list, counted from 1, is its key. Inserting or moving a name shifts the
// keys after it, and the Key values below must then be changed to match.
const char* const kVocabulary[] = {
    "account",   "accounts",   "amount",    "app_ver",   "ascend",       "cleared",     "diff",
    "balance",   "change",     "checking",  "check",     "oldClear",     "clear",       "column",
    "colId",     "columns",    "date",      "desc",      "descriptions", "description", "dup",
    "entry",     "frame",      "hilite",    "lastStmt",  "memo",         "memos",       "memorandum",
    "tuppix",    "attributes", "reconcile", "pennyroll", "savings",      "selected",    "seq",
    "changeCol", "entryCol",   "sub",       "sys_ver",   "tax",          "trans",       "transactions",
    "type",      "version",    "void",      "width"};

// The keys the readers below tell apart, as places in kVocabulary: "account" is first and so 1,
// "amount" third and so 3, "trans" 41st. Other names still get a key but fall into the default
// cases.
enum Key : int32_t {
    kAccount = 1,
    kAmount = 3,
    kBalance = 8,
    kChange = 9,
    kCheck = 11,
    kClear = 13,
    kDate = 17,
    kDesc = 18,
    kEntry = 22,
    kLastStmt = 25,
    kMemo = 26,
    kTrans = 41,
    kType = 43,
};

// Row::type is an index into this table, for writing and for reading. Index 0, "check", is the one
// type for which EncodeRow writes a check number, so the order matters.
const QString kTypeNames[] = {u"check"_qs, u"debit"_qs, u"deposit"_qs, u"visa"_qs, u"transfer"_qs};

// One transaction. desc and memo are positions in Register::names and Register::memos, not texts.
// The zero defaults matter: check and clear are left out of the XML when they do not apply, and a
// row read back then keeps 0.
struct Row {
    QString date;
    QString entry;
    QString change;
    int64_t amount = 0;
    int type = 0;
    int64_t check = 0;
    int64_t clear = 0;
    int64_t desc = 0;
    int64_t memo = 0;
};

struct Register {
    QStringList names;
    QStringList memos;
    // Index 0 is the checking account and 1 the savings account; Encode and Decode both rely on
    // this.
    std::vector<Row> rows[2];
};

// The table is set for the decoder class, not for one decoder, so this has to run before a text is
// decoded by key. TheCorpus calls it first.
void InstallVocabulary() {
    auto table = std::make_shared<KLXmlKeyTable>();
    uint32_t key = 1;
    for (const char* name : kVocabulary) {
        table->insert(QString::fromLatin1(name), key++);
    }
    KLXmlDecoder::setClassKeyDecoder(table);
}

// Everything is computed from the running number, without randomness, so each run of the program
// works on the same register.
Register MakeRegister() {
    Register reg;
    for (int i = 0; i < 2000; ++i) {
        // Every seventh name has an ampersand to escape, an accented letter and a character that
        // takes two UTF-16 units, so the codec is not timed on plain ASCII alone. The memos add
        // angle brackets and quotes.
        reg.names.append(i % 7 == 0 ? u"Caf\u00E9 & Bar \U0001F37A #%1"_qs.arg(i)
                                    : u"Payee number %1"_qs.arg(i));
    }
    for (int i = 0; i < 500; ++i) {
        reg.memos.append(u"Memo <%1> for the \"records\""_qs.arg(i));
    }
    for (int i = 0; i < kTransactions; ++i) {
        Row row;
        // Days stop at 28, so the date exists in any month. Number 27 gives 1/28, number 28 gives
        // 2/1, and after 336 transactions the dates repeat.
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        row.date = u"%1/%2/2023"_qs.arg(month).arg(day);
        row.entry = u"%1/%2/2023 13:%3:12"_qs.arg(month).arg(day).arg(i % 60, 2, 10, QLatin1Char('0'));
        row.change = row.entry;
        // The size runs from 1 to 2,500,000 and is never zero; one in three is positive. Number
        // 1000 gives 7,919,000 % 2,500,000 + 1 = 419,001, made negative because 1000 is not a
        // multiple of 3.
        row.amount = (i % 3 == 0 ? 1 : -1) * (int64_t(i) * 7919 % 2500000 + 1);
        row.type = i % 5;
        row.check = row.type == 0 ? 1000 + i : 0;
        row.clear = i % 3;
        // The strings are shared by many transactions: number 2003 refers to name 3 and memo 3.
        row.desc = i % reg.names.size();
        row.memo = i % reg.memos.size();
        // Even numbers go to checking and odd ones to savings, 50,000 each.
        reg.rows[i % 2].push_back(row);
    }
    return reg;
}

void EncodeRow(KLXmlEncoder& encoder, const Row& row) {
    encoder.openTag(u"trans"_qs);
    encoder.addTag(u"date"_qs, row.date);
    encoder.addTag(u"entry"_qs, row.entry);
    encoder.addTag(u"change"_qs, row.change);
    encoder.addTagWithLongNumber(u"amount"_qs, row.amount);
    encoder.addTag(u"type"_qs, kTypeNames[row.type]);
    // The two conditional tags are left out rather than written as zero. Reading leaves the row's
    // default there, so a decoded row encodes to the same tags again.
    if (row.type == 0) {
        encoder.addTagWithLongNumber(u"check"_qs, row.check);
    }
    if (row.clear != 0) {
        encoder.addTagWithLongNumber(u"clear"_qs, row.clear);
    }
    encoder.addTagWithLongNumber(u"desc"_qs, row.desc);
    encoder.addTagWithLongNumber(u"memo"_qs, row.memo);
    encoder.closeTag(u"trans"_qs);
}

void EncodeTable(KLXmlEncoder& encoder, const QString& table, const QString& entry,
                 const QStringList& strings) {
    encoder.openTag(table);
    for (qsizetype i = 0; i < strings.size(); ++i) {
        // An attribute is added before the tag it belongs to: the encoder holds it for the next
        // tag opened. Added after addTag it would land on the following entry.
        encoder.addAttribute(u"seq"_qs, int64_t(i));
        encoder.addTag(entry, strings[i]);
    }
    encoder.closeTag(table);
}

// Apart from the names, memos and rows, all content is constant. That is why Decode can pass over
// the balance, the frame and the rest, and its result still encodes to a text of the same length.
// A capacity of 0 gives no size hint.
QString Encode(const Register& reg, uint64_t capacity) {
    KLXmlEncoder encoder(capacity);
    encoder.addAttribute(u"version"_qs, int64_t(1));
    encoder.addAttribute(u"sub"_qs, int64_t(1));
    encoder.openTag(u"pennyroll"_qs);
    encoder.openTag(u"attributes"_qs);
    encoder.addTag(u"app_ver"_qs, u"1.0.0"_qs);
    encoder.addTag(u"colId"_qs, int64_t(2));
    encoder.addTag(u"frame"_qs, u"{{100, 200}, {900, 600}}"_qs);
    encoder.closeTag(u"attributes"_qs);
    EncodeTable(encoder, u"descriptions"_qs, u"desc"_qs, reg.names);
    EncodeTable(encoder, u"memos"_qs, u"memo"_qs, reg.memos);
    encoder.openTag(u"accounts"_qs);
    for (int a = 0; a < 2; ++a) {
        encoder.addAttribute(u"type"_qs, a == 0 ? u"checking"_qs : u"savings"_qs);
        encoder.openTag(u"account"_qs);
        encoder.addTag(u"date"_qs, u"0"_qs);
        encoder.addTagWithLongNumber(u"balance"_qs, 123456789);
        encoder.addTagWithLongNumber(u"lastStmt"_qs, 0);
        encoder.openTag(u"transactions"_qs);
        for (const Row& row : reg.rows[a]) {
            EncodeRow(encoder, row);
        }
        encoder.closeTag(u"transactions"_qs);
        encoder.closeTag(u"account"_qs);
    }
    encoder.closeTag(u"accounts"_qs);
    encoder.closeTag(u"pennyroll"_qs);
    return encoder.xml();
}

// Reads one transaction's children the way the register's reader does.
void ReadRow(KLXmlDecoder& decoder, Row& row) {
    while (decoder.getNextTag() && decoder.key() != kTrans) {
        switch (decoder.key()) {
            case kDate:
                row.date = decoder.value().value_or(QString());
                break;
            case kEntry:
                row.entry = decoder.value().value_or(QString());
                break;
            case kChange:
                row.change = decoder.value().value_or(QString());
                break;
            case kAmount:
                row.amount = decoder.integerValue();
                break;
            case kType:
                // The value is looked up among the type names and the result kept as the index
                // that EncodeRow uses.
                row.type = int(decoder.decodeValueFromValues(kTypeNames));
                break;
            case kCheck:
                row.check = decoder.integerValue();
                break;
            case kClear:
                row.clear = decoder.integerValue();
                break;
            case kDesc:
                row.desc = decoder.integerValue();
                break;
            case kMemo:
                row.memo = decoder.integerValue();
                break;
            default:
                break;
        }
    }
}

// Walks every tag and reads every value, as the register's loader does, into
// a model.
Register Decode(KLXmlDecoder& decoder) {
    Register reg;
    // Until an account tag has been met there is no list to add to, and transactions are passed
    // over.
    int account = -1;
    while (decoder.getNextTag()) {
        switch (decoder.key()) {
            case kAccount:
                // Account and trans come up for their end tags too; without the test an end tag
                // would choose an account again or add an empty row.
                if (decoder.startTag()) {
                    account = decoder.stringAttributeForTag(u"type"_qs) == u"checking"_qs ? 0 : 1;
                }
                break;
            case kTrans:
                if (decoder.startTag() && account >= 0) {
                    reg.rows[account].emplace_back();
                    // The reference into the vector stays valid because ReadRow changes the row
                    // alone and adds nothing to the list.
                    ReadRow(decoder, reg.rows[account].back());
                }
                break;
            case kDesc:
                reg.names.append(decoder.value().value_or(QString()));
                break;
            case kMemo:
                reg.memos.append(decoder.value().value_or(QString()));
                break;
            default:
                break;
        }
    }
    return reg;
}

// Decides by key alone how Walk reads a tag. Type is not among them, as it holds a word; container
// tags such as trans are also read as text.
bool IsNumberKey(int32_t key) {
    switch (key) {
        case kAmount:
        case kCheck:
        case kClear:
        case kDesc:
        case kMemo:
        case kBalance:
        case kLastStmt:
            return true;
        default:
            return false;
    }
}

// Walks every tag and reads every value: numbers as integers, texts with
// readText.
template <typename ReadText>
int64_t Walk(KLXmlDecoder& decoder, ReadText readText) {
    // The sum has no meaning of its own. It makes the result depend on the values read, so the
    // reads cannot be optimised away once the caller hands it to DoNotOptimize.
    int64_t sum = 0;
    while (decoder.getNextTag()) {
        sum += IsNumberKey(decoder.key()) ? decoder.integerValue() : readText(decoder);
    }
    return sum;
}

// Texts read in place, as a loader parses dates and times.
int64_t ReadInPlace(const KLXmlDecoder& decoder) {
    int64_t sum = 0;
    for (const QChar c : decoder.valueView()) {
        sum += c.unicode();
    }
    return sum;
}

// Texts copied out as strings.
int64_t ReadCopy(const KLXmlDecoder& decoder) {
    return decoder.value().value_or(QString()).size();
}

// One register in four forms: as UTF-16 text, as UTF-8 bytes, as a file with those bytes, and as
// the model read back from the text. The benchmarks share it and change none of them.
struct Corpus {
    QString text;
    QByteArray utf8;
    QString path;
    Register model;
};

// Built on the first call, which main makes before the benchmarks start, so none of this work is
// timed.
const Corpus& TheCorpus() {
    static const Corpus corpus = [] {
        InstallVocabulary();
        Corpus c;
        c.text = Encode(MakeRegister(), 0);
        c.utf8 = c.text.toUtf8();
        // The process id in the name keeps two runs at the same time from writing to one file.
        c.path = QDir::temp().filePath(
            u"xml_codec_bench_%1.HMpennyroll"_qs.arg(QCoreApplication::applicationPid()));
        QFile file(c.path);
        // A failed open or a short write is not reported here; main finds it by comparing the
        // file's size with the bytes.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(c.utf8);
        }
        auto decoder = KLXmlDecoder::create(c.text);
        // The model comes from decoding, not straight from MakeRegister, so the length check in
        // BM_EncodeText covers the way through the decoder and back.
        c.model = Decode(*decoder);
        return c;
    }();
    return corpus;
}

// The UTF-8 size counts for all benchmarks, also for those that work on UTF-16 text, so their
// throughput can be set directly against the plain file read.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * TheCorpus().utf8.size());
}

void BM_ReadFile(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        QFile file(corpus.path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the corpus file");
            return;
        }
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetBytes(state);
}

void BM_Utf8ToText(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        QString text = QString::fromUtf8(corpus.utf8);
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state);
}

// Runs read over a decoder of the corpus text, or of the corpus file when
// fromFile; read answers whether the corpus was read whole.
template <typename Read>
void RunDecoding(benchmark::State& state, bool fromFile, Read read) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        // A decoder is used up by one walk, so each iteration makes a new one, and making and
        // destroying it is part of the time.
        auto decoder =
            fromFile ? KLXmlDecoder::createWithFile(corpus.path) : KLXmlDecoder::create(corpus.text);
        if (!decoder || !read(*decoder)) {
            state.SkipWithError("the corpus did not decode");
            return;
        }
    }
    SetBytes(state);
}

// The walks stop when getNextTag() answers false, which by itself does not show that the text was
// finished. No error and a nesting level of 0, with all opened tags closed, does.
bool ReadToTheEnd(const KLXmlDecoder& decoder) {
    return !decoder.error() && decoder.level() == 0;
}

// Steps through every tag without reading values: the decoder's own share.
void BM_StepText(benchmark::State& state) {
    RunDecoding(state, false, [](KLXmlDecoder& decoder) {
        int64_t steps = 0;
        while (decoder.getNextTag()) {
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
        return ReadToTheEnd(decoder);
    });
}

// Differs from BM_DecodeTextCopying only in how texts are read, so the gap between the two is the
// cost of copying them into strings.
void BM_DecodeText(benchmark::State& state) {
    RunDecoding(state, false, [](KLXmlDecoder& decoder) {
        benchmark::DoNotOptimize(Walk(decoder, ReadInPlace));
        return ReadToTheEnd(decoder);
    });
}

void BM_DecodeTextCopying(benchmark::State& state) {
    RunDecoding(state, false, [](KLXmlDecoder& decoder) {
        benchmark::DoNotOptimize(Walk(decoder, ReadCopy));
        return ReadToTheEnd(decoder);
    });
}

// Reading the file, turning it into text and walking it: what opening costs.
void BM_DecodeFile(benchmark::State& state) {
    RunDecoding(state, true, [](KLXmlDecoder& decoder) {
        benchmark::DoNotOptimize(Walk(decoder, ReadInPlace));
        return ReadToTheEnd(decoder);
    });
}

// The same, building the rows of a model as a loader does.
void BM_LoadModel(benchmark::State& state) {
    RunDecoding(state, true, [](KLXmlDecoder& decoder) {
        const Register reg = Decode(decoder);
        // The row count takes the place of ReadToTheEnd: a text that broke off early would give
        // fewer than 100,000 rows. The model is also destroyed inside the timed loop.
        return reg.rows[0].size() + reg.rows[1].size() == size_t(kTransactions);
    });
}

void BM_EncodeText(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        QString text = Encode(corpus.model, 0);
        // Compares the length, not the content. It catches a row or string lost on the way, at
        // almost no cost to the timing.
        if (text.size() != corpus.text.size()) {
            state.SkipWithError("re-encoded text differs in length");
            return;
        }
    }
    SetBytes(state);
}

// With the text's length as the capacity hint: no growing.
void BM_EncodeTextSized(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        // The hint is the length in UTF-16 units, as QString counts it, not the larger number of
        // UTF-8 bytes.
        QString text = Encode(corpus.model, uint64_t(corpus.text.size()));
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state);
}

void BM_EncodeUtf8(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        QByteArray bytes = Encode(corpus.model, 0).toUtf8();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetBytes(state);
}

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextCopying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTextSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

// --reuse_memory: large blocks come from the heap and are reused, as the
// read buffer already is, instead of fresh pages of a new mapping each time.
bool TakeReuseMemoryFlag(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reuse_memory") == 0) {
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv) {
    if (TakeReuseMemoryFlag(argc, argv)) {
        mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first use, which builds the corpus ahead of the timing. If the file does not have the
    // full size, the program ends before a benchmark could measure a partial one.
    const Corpus& corpus = TheCorpus();
    if (QFileInfo(corpus.path).size() != corpus.utf8.size()) {
        return 1;
    }
    std::printf("corpus: %lld transactions, %.1f MB of UTF-8\n", (long long)kTransactions,
                corpus.utf8.size() / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only now, since the file benchmarks open it again in each iteration.
    QFile::remove(corpus.path);
    return 0;
}
