/*
 * Turns a dotted version text into three numbers and back, refusing the whole text as soon as one
 * part can't be read.
 */
#include "updates/app_version.h"

#include "updates/decimal_text.h"

#include <QStringList>

namespace {

// Enough for every version part; longer digit runs are not a version.
constexpr qsizetype kMaxPartDigits = 9;

std::optional<int32_t> WholeNumber(QStringView part) {
    const std::optional<int64_t> value = DecimalValue(part, kMaxPartDigits);
    // Nine digits reach at most 999,999,999, below the int32_t limit of 2,147,483,647, so the cast
    // loses nothing.
    return value ? std::optional<int32_t>(int32_t(*value)) : std::nullopt;
}

// The digits the part starts with; 0 when it starts with anything else.
std::optional<int32_t> LeadingNumber(QStringView part) {
    qsizetype digits = 0;
    while (digits < part.size() && part[digits] >= u'0' && part[digits] <= u'9') {
        ++digits;
    }
    // "2b1" gives 2 and "b2" gives 0, while a run of digits that is too long still refuses the
    // version.
    return digits == 0 ? std::optional<int32_t>(0) : WholeNumber(part.first(digits));
}

}  // namespace

std::optional<AppVersion> ParseRunningVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 3) {
        return std::nullopt;
    }
    // Splitting an empty text gives one empty part, so parts[0] exists even then.
    const std::optional<int32_t> major = WholeNumber(parts[0]);
    const std::optional<int32_t> minor = parts.size() > 1 ? WholeNumber(parts[1]) : std::optional<int32_t>(0);
    const std::optional<int32_t> patch =
        parts.size() > 2 ? LeadingNumber(parts[2]) : std::optional<int32_t>(0);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return AppVersion{*major, *minor, *patch};
}

QString VersionText(const AppVersion& version) {
    // A patch of 0 is dropped, so 3.2.0 becomes "3.2", which reads back as the same version.
    if (version.patch != 0) {
        return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    }
    return QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
}
