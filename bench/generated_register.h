// A generated register as a household keeps it, shared by the benchmarks.
#pragma once

#include "foundation/dates/day_index.h"
#include "register/alerts/register_alerts.h"
#include "register/model/money_text.h"
#include "register/model/register_document.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <random>

namespace bench_support {

constexpr int kTransactionCount = 100000;

// What every register benchmark needs before it measures: the money format,
// and alerts answered without being shown.
inline void PrepareRegisterForMeasuring() {
    LoadMoneyFormat();
    SetRegisterAlertHandler([](const QString&, const QString&, const QStringList&) { return int64_t(0); });
}

// A register of ten years with a few hundred payees, as a household keeps it.
inline void FillRegister(PRDocument& document, int count = kTransactionCount) {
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
    for (int i = 0; i < count; ++i) {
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
        // Most rows are never changed after they were entered.
        row->setModificationTime(random() % 4 == 0 ? stamp + random() % 90000 : stamp);
        const int days = int(stamp / 86400);
        row->setDate(DayIndex((2014 + days / 365 % 10) * 10000 + (days / 30 % 12 + 1) * 100 + days % 28 + 1));
        row->setName(payees[int(random() % payees.size())]);
        if (random() % 4 == 0) {
            row->setMemo(memos[int(random() % memos.size())]);
        }
        row->setClearState(i < count - 300 ? kReconciled : ClearState(random() % 2));
        account.transactions().append(row);
        account.updateBalance(row->amount());
    }
}

// The folder of the generated files; it lives as long as the process.
inline QTemporaryDir& GeneratedFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The document written once as a file.
inline const QString& GeneratedRegisterFile(PRDocument& document) {
    static const QString path = [&document] {
        const QString file = GeneratedFolder().filePath(QStringLiteral("Generated.HMpennyroll"));
        KLError error;
        document.saveCore(file, false, &error);
        return file;
    }();
    return path;
}

// A register of count transactions, made and written once per count.
inline const QString& GeneratedRegisterFileOf(int count) {
    static std::map<int, QString> paths;
    QString& path = paths[count];
    if (path.isEmpty()) {
        PRDocument document;
        FillRegister(document, count);
        path = GeneratedFolder().filePath(QStringLiteral("Generated%1.HMpennyroll").arg(count));
        KLError error;
        document.saveCore(path, false, &error);
    }
    return path;
}

}  // namespace bench_support
