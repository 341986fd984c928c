// The register model on a generated register of 100,000 transactions.
#include "register/register_document.h"
#include "register/register_settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <random>

namespace {

constexpr int kTransactionCount = 100000;

// A register of ten years with a few hundred payees, as a household keeps it.
void FillRegister(PRDocument& document) {
    std::mt19937 random(2024);
    QStringList payees;
    for (int i = 0; i < 400; ++i) {
        payees.append(QStringLiteral("Payee %1 %2").arg(QChar(u'A' + i % 26)).arg(i));
    }
    QStringList memos;
    for (int i = 0; i < 60; ++i) {
        memos.append(QStringLiteral("memo %1").arg(i));
    }
    uint64_t stamp = 410000000;
    uint64_t check = 1000;
    for (int i = 0; i < kTransactionCount; ++i) {
        PRAccount& account = i % 5 == 4 ? document.savingAccount() : document.checkingAccount();
        auto row = std::make_shared<PRTransaction>();
        const int kind = int(random() % 10);
        row->setType(kind < 3   ? kTypeCheck
                     : kind < 6 ? kTypeDebit
                     : kind < 8 ? kTypeDeposit
                                : TransactionType(random() % 7));
        if (row->type() == kTypeCheck) {
            row->setCheckNumber(check++);
        }
        const Money amount = Money(random() % 250000) + 1;
        row->setAmount(row->type() == kTypeDeposit ? amount : -amount);
        stamp += 1000 + random() % 4000;
        row->setEntryTime(stamp);
        row->setModificationTime(stamp + random() % 90000);
        const int days = int(stamp / 86400);
        row->setDate(DayIndex((2014 + days / 365 % 10) * 10000 + (days / 30 % 12 + 1) * 100 + days % 28 + 1));
        row->setName(payees[int(random() % payees.size())]);
        if (random() % 4 == 0) {
            row->setMemo(memos[int(random() % memos.size())]);
        }
        row->setClearState(i < kTransactionCount - 300 ? kReconciled : ClearState(random() % 2));
        account.transactions().append(row);
        account.updateBalance(row->amount());
    }
}

PRDocument& SharedRegister() {
    static PRDocument* document = [] {
        auto* d = new PRDocument;
        FillRegister(*d);
        d->regenerateTransactions();
        return d;
    }();
    return *document;
}

void SortBy(benchmark::State& state, RegisterColumn column) {
    PRDocument& document = SharedRegister();
    document.setCurrentColumn(column);
    for (auto _ : state) {
        state.PauseTiming();
        document.regenerateTransactions();
        document.setCurrentColumn(kColumnDate);
        document.sortTransactions();
        document.setCurrentColumn(column);
        state.ResumeTiming();
        document.sortTransactions();
    }
    document.setCurrentColumn(kColumnDate);
}

void BM_SortByDate(benchmark::State& state) {
    SortBy(state, kColumnDate);
}
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond);

void BM_SortByDescription(benchmark::State& state) {
    SortBy(state, kColumnDescription);
}
BENCHMARK(BM_SortByDescription)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
