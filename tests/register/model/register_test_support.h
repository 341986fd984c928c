#pragma once

#include "register/alerts/register_alerts.h"
#include "register/model/money_text.h"
#include "register/model/register_settings.h"
#include "register/model/transaction.h"
#include "shell/services/alert_controller.h"
#include "tests/support/scoped_locale.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

namespace register_testing {

// Catches the register's alerts instead of showing them, answers every
// question with a chosen button, and puts the preferences back afterwards.
// Dates and amounts are read and written as in en_US while it lives.
class AlertRecorder {
  public:
    struct Alert {
        QString message;
        QString moreInfo;
        QStringList buttons;
    };

    AlertRecorder() : settings_(registerSettings()) {
        SetRegisterAlertHandler(
            [this](const QString& message, const QString& moreInfo, const QStringList& buttons) {
                alerts.push_back({message, moreInfo, buttons});
                return answer;
            });
    }
    ~AlertRecorder() {
        SetRegisterAlertHandler({});
        registerSettings() = settings_;
    }
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    QStringList messages() const {
        QStringList list;
        for (const Alert& alert : alerts) {
            list.append(alert.message);
        }
        return list;
    }

    std::vector<Alert> alerts;
    int64_t answer = 0;

  private:
    testing_support::ScopedLocale locale_{QStringLiteral("en_US"), [] {
                                              RereadDateOrder();
                                              LoadMoneyFormat();
                                          }};
    RegisterSettings settings_;
};

// A row with the values most tests set.
inline PRTransactionRef MakeRow(Money amount, DayIndex date = 20240301, const char* name = nullptr,
                                TransactionType type = kTypeDebit) {
    auto row = std::make_shared<PRTransaction>();
    row->setAmount(amount);
    row->setDate(date);
    row->setType(type);
    if (name) {
        row->setName(QString::fromUtf8(name));
    }
    return row;
}

// Amount text written with marks for what the money format of the locale
// read last spells its own way: "{s}" its currency symbol, "{d}" its decimal
// separator, "{g}" its grouping separator, "_" a blank.
inline QString UnmarkedAmount(const char* marked) {
    return QString::fromUtf8(marked)
        .replace(QStringLiteral("{s}"), g_currencySymbol)
        .replace(QStringLiteral("{d}"), g_decimalSeparatorChar)
        .replace(QStringLiteral("{g}"), g_groupSeparatorChar)
        .replace(u'_', u' ');
}

// The texts of the modal alerts that come up while it lives (a save or a
// print that failed), each answered with Return, so that a test goes on.
class ModalAlerts {
  public:
    ModalAlerts() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* alert = QApplication::activeModalWidget();
            if (!qobject_cast<KLAlertController*>(alert) || alert->property("answered").toBool()) {
                return;
            }
            alert->setProperty("answered", true);
            QStringList texts;
            for (const QLabel* label : alert->findChildren<QLabel*>()) {
                texts.append(label->text());
            }
            shown.append(texts.join(u'\n'));
            QTest::keyClick(alert, Qt::Key_Return);
        });
        timer_.start(10);
    }

    QStringList shown;

  private:
    QTimer timer_;
};

}  // namespace register_testing
