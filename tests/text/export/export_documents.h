#pragma once

#include "tests/text/support/mini_document.h"

#include <QString>

namespace text_testing {

// A package built piece by piece: text with its knots, character and
// paragraph runs, and the format's fonts, properties and styles.
class PackageBuilder {
  public:
    // The cp the next text gets.
    int32_t cp() const { return int32_t(text_.size()); }
    PackageBuilder& text(const QString& text);
    // A kink at the current cp, with its mark (begin kinks and single kinks
    // U+0000, others U+0001 unless given).
    PackageBuilder& kink(const char* type, const char* kink, const QString& children = QString());
    PackageBuilder& kinkWithMark(const char* type, const char* kink, char16_t mark,
                                 const QString& children = QString());
    PackageBuilder& charRun(int propIndex);
    PackageBuilder& paraRun(int propIndex);
    // Format parts: font names, property elements (by index from 0) and
    // style elements.
    PackageBuilder& font(const QString& name);
    PackageBuilder& prop(const QString& element);
    PackageBuilder& style(const QString& element);
    PackageBuilder& formatExtra(const QString& xml);
    // Writes the package (a final paragraph mark is added) and reads it.
    DocPtr read();
    // Writes the package; its path.
    QString write() const;

  private:
    QString text_;
    QString knots_;
    QString charRuns_;
    QString paraRuns_;
    QString fonts_;
    QString props_;
    QString styles_;
    QString extra_;
};

// A one-chapter document with a chapter knot at 0 named "Topic", the font
// "DejaVu Sans" (index 0), its Normal style's character record (property 0,
// 12 points) and paragraph record (1), both in force from cp 0. More
// properties start at index 2.
PackageBuilder ChapterBuilder();

}  // namespace text_testing
