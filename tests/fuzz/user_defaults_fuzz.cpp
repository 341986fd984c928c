// A settings file as the application meets it at launch: opened, the
// preferences loaded from it, and every entry read in each form the
// application asks for; its keys are listed through the defaults too, so
// that only the program's own reader sees the bytes.
#include "platform/linux_paths.h"
#include "platform/user_defaults.h"
#include "register/prefs/preferences.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    // A fresh domain each input: Qt keeps the files it has read.
    static int64_t count = 0;
    const QString domain = QStringLiteral("com.harrowmint.fuzz%1").arg(++count);
    const QString path = linux_paths::ConfigFolder() + QLatin1Char('/') + domain + QStringLiteral(".conf");
    QDir().mkpath(linux_paths::ConfigFolder());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fuzz_support::Fail("cannot write the settings file");
        }
        file.write(fuzz_support::Bytes(data, size));
    }
    {
        KLUserDefaults defaults(domain);
        PRPreferences preferences(defaults);
        for (const QString& key : defaults.allKeys()) {
            (void)defaults.object(key);
            (void)defaults.string(key);
            (void)defaults.stringList(key);
            (void)defaults.data(key);
            (void)defaults.dictionary(key);
            (void)defaults.array(key);
            (void)defaults.boolean(key);
            (void)defaults.integer(key);
            (void)defaults.doubleValue(key);
        }
    }
    QFile::remove(path);
    return 0;
}
