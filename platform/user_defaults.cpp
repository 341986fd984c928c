/*
 * Stores settings in one INI file per domain, through QSettings. Two instances, for the
 * application's own domain and the shared one, are created on first use and live as long as the
 * process. The typed getters fetch a variant with object() and convert it, and the VariantTo
 * functions do so for booleans and numbers, handing text to the lenient parsers. Changes go to
 * QSettings, and sync() writes them out and reports success.
 */
#include "platform/user_defaults.h"

#include "platform/bundle_info.h"
#include "platform/ini_settings_format.h"
#include "platform/lenient_number.h"
#include "platform/linux_paths.h"

#include <QSettings>

#include <cmath>
#include <limits>

namespace {

// A stored number beyond the 64-bit range reads as the nearest end; not a
// number reads as 0.
int64_t DoubleToInteger(double number) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // NaN compares false with everything, so it would slip past both range checks to the cast.
    if (std::isnan(number)) {
        return 0;
    }
    // The largest int64_t, 2^63 - 1, has no exact double and would round up to 2^63, so the test
    // is against 2^63 itself and includes it. Casting such a number would be undefined.
    if (number >= kTwoTo63) {
        return std::numeric_limits<int64_t>::max();
    }
    // Strictly less, since -2^63 itself fits.
    if (number < -kTwoTo63) {
        return std::numeric_limits<int64_t>::min();
    }
    // The cast drops the fraction: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int64_t>(number);
}

QString DomainPath(const QString& domain) {
    return linux_paths::ConfigFolder() + QLatin1Char('/') + domain + QStringLiteral(".conf");
}

}  // namespace

KLUserDefaults& KLUserDefaults::standard() {
    // Nothing deletes the object, so the QSettings destructor, which would flush pending writes,
    // does not run at exit. Changes made late need a sync().
    static KLUserDefaults* defaults = new KLUserDefaults(QString::fromLatin1(bundle::kIdentifier));
    return *defaults;
}

KLUserDefaults& KLUserDefaults::shared() {
    static KLUserDefaults* defaults = new KLUserDefaults(QString::fromLatin1(bundle::kSharedDomain));
    return *defaults;
}

KLUserDefaults::KLUserDefaults(const QString& domain)
    : domain_(domain),
      settings_(std::make_unique<QSettings>(DomainPath(domain), ini_settings::IniSettingsFormat())) {}

KLUserDefaults::~KLUserDefaults() = default;

QString KLUserDefaults::filePath() const {
    return settings_->fileName();
}

QStringList KLUserDefaults::allKeys() const {
    return settings_->allKeys();
}

bool KLUserDefaults::contains(const QString& key) const {
    return settings_->contains(key);
}

QVariant KLUserDefaults::object(const QString& key) const {
    return settings_->value(key);
}

QString KLUserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QStringList KLUserDefaults::stringList(const QString& key) const {
    const QVariant value = object(key);
    // A missing key gives an empty list, whereas a stored empty string gives a list of one empty
    // string.
    if (!value.isValid()) {
        return {};
    }
    // An INI list of one element reads back as a plain string.
    if (value.typeId() == QMetaType::QString) {
        return {value.toString()};
    }
    return value.toStringList();
}

QByteArray KLUserDefaults::data(const QString& key) const {
    return object(key).toByteArray();
}

QVariantMap KLUserDefaults::dictionary(const QString& key) const {
    return object(key).toMap();
}

QVariantList KLUserDefaults::array(const QString& key) const {
    const QVariant value = object(key);
    if (!value.isValid()) {
        return {};
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        return value.toList();
    }
    // A single value becomes a list of one: a stored 5 reads as [5].
    return {value};
}

bool KLUserDefaults::boolean(const QString& key) const {
    return VariantToBool(object(key));
}

bool KLUserDefaults::defaultYesBool(const QString& key) const {
    // Only an absent key gives true; a stored value is converted by boolean() and may be false.
    return contains(key) ? boolean(key) : true;
}

int64_t KLUserDefaults::integer(const QString& key) const {
    return VariantToInteger(object(key));
}

double KLUserDefaults::doubleValue(const QString& key) const {
    return VariantToDouble(object(key));
}

void KLUserDefaults::setValue(const QString& key, const QVariant& value) {
    // An invalid variant means removal, so contains() is false afterwards and defaultYesBool()
    // returns true again.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    settings_->setValue(key, value);
}

void KLUserDefaults::remove(const QString& key) {
    // QSettings removes the keys below this one too: removing "a" also removes "a/b".
    settings_->remove(key);
}

bool KLUserDefaults::sync() {
    settings_->sync();
    // The status is read after the sync, so that a failed write shows in the result.
    return settings_->status() == QSettings::NoError;
}

bool VariantToBool(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return false;
        case QMetaType::Bool:
            return value.toBool();
        // Numbers and flags can come back from an INI file as text, whatever type was stored.
        case QMetaType::QString:
            return LenientBool(value.toString());
        case QMetaType::QByteArray:
            return LenientBool(QString::fromUtf8(value.toByteArray()));
        default:
            // Compared as a double, so that 0.5 counts as true instead of being cut to 0.
            return value.toDouble() != 0.0;
    }
}

int64_t VariantToInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return 0;
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::QString:
            return LenientInteger(value.toString());
        case QMetaType::QByteArray:
            return LenientInteger(QString::fromUtf8(value.toByteArray()));
        case QMetaType::Double:
        case QMetaType::Float:
            // Goes through the clamp, so 1e300 gives the largest int64_t.
            return DoubleToInteger(value.toDouble());
        default:
            return value.toLongLong();
    }
}

double VariantToDouble(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return 0.0;
        case QMetaType::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QMetaType::QString:
            return LenientDouble(value.toString());
        case QMetaType::QByteArray:
            return LenientDouble(QString::fromUtf8(value.toByteArray()));
        default:
            return value.toDouble();
    }
}
