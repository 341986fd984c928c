#pragma once

#include "tests/text/support/mini_document.h"
#include "text/layout/line_layout.h"
#include "text/layout/typesetter.h"

#include <QString>

#include <vector>

namespace layout_testing {

inline const QString kFamily = QStringLiteral("DejaVu Sans");
inline constexpr int32_t kPoint = 12700;
// Made documents start with a chapter of three cps; their text follows.
inline constexpr int32_t kBase = 3;

// Widths and heights of the pinned font at 12 points, from the typesetter.
double Advance(const QString& text, double points = 12.0);
// The height of one line of the font: ascent, descent, half a point and
// the leading, rounded up.
double LineHeight(double points = 12.0);

// A document of a one-cp chapter and then the text, in DejaVu Sans 12 pt,
// with one paragraph record per paragraph (the last one for the rest); the
// structure's further knots as given, their cps counting the chapter.
text_testing::DocPtr MakeDocument(const QString& text, const std::vector<QString>& paraProps,
                                  const QString& knots = QString(), const QString& docProps = QString());

// The fixture with its picture made 300 points tall; lineCp starts the
// picture's line.
struct TallPicture {
    TallPicture();
    text_testing::DocPtr doc;
    int32_t lineCp = 0;
};

// A context for the document's current pane, released when it goes.
class LineContext {
  public:
    explicit LineContext(DocRecord* doc, uint32_t flags = kKeepRuns);
    ~LineContext();
    FormatLineContext* operator->() { return &context_; }
    FormatLineContext& get() { return context_; }
    void format(int32_t cp, double widthPoints) { FormatLine(cp, int32_t(widthPoints * kPoint), &context_); }
    std::vector<uint32_t> kinds() const;

  private:
    FormatLineContext context_;
};

// Gives the document one pane for the view and shows it there (the
// service stands in for the view's owner), on paper 600 points wide without
// margins; answers the pane.
PaneRecord* ShowInView(DocRecord* doc, LXDraftView* view, void* service);

}  // namespace layout_testing
