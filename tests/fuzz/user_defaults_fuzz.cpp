// A settings file as the application meets it at launch: opened, the
// preferences loaded from it, and every entry read in each form the
// application asks for; its keys are listed through the defaults too, so
// that only the program's own reader sees the bytes. What was read must be
// written again as it came, for the save at quit, the entries no lookup
// finds with the others.
#include "platform/base/linux_paths.h"
#include "platform/settings/ini_settings_reader.h"
#include "platform/settings/ini_settings_writer.h"
#include "platform/settings/user_defaults.h"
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
        QVariantMap values;
        for (const QString& key : defaults.allKeys()) {
            values.insert(key, defaults.object(key));
            (void)defaults.string(key);
            (void)defaults.stringList(key);
            (void)defaults.data(key);
            (void)defaults.dictionary(key);
            (void)defaults.array(key);
            (void)defaults.boolean(key);
            (void)defaults.integer(key);
            (void)defaults.doubleValue(key);
        }
        QStringList leftOut;
        const ini_settings::IniReading reading =
            ini_settings::ReadIniText(ini_settings::WriteIniText(values, &leftOut));
        if (!leftOut.isEmpty()) {
            fuzz_support::Fail("a value read cannot be written");
        }
        if (!reading.refused.isEmpty()) {
            fuzz_support::Fail("a written entry is refused");
        }
        if (reading.values.keys() != values.keys()) {
            fuzz_support::Fail("writing changed the keys");
        }
    }
    // Entries no lookup finds are kept as they are spelled: written again,
    // they read back under the same keys.
    const ini_settings::IniReading read = ini_settings::ReadIniText(fuzz_support::Bytes(data, size));
    QStringList leftOut;
    const ini_settings::IniReading again =
        ini_settings::ReadIniText(ini_settings::WriteIniText(read.values, &leftOut));
    if (!leftOut.isEmpty() || again.values.keys() != read.values.keys()) {
        fuzz_support::Fail("writing changed the keys read");
    }
    QFile::remove(path);
    return 0;
}
