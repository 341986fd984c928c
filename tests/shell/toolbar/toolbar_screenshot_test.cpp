// Renders the register's toolbar in each display mode and compares it with
// reference images in tests/fixtures.
//
// To regenerate the references after an intended change of the drawing, run
//   PR_UPDATE_REFERENCE_IMAGES=1 build/tests/shell_tests --gtest_filter='ToolbarScreenshot.*'
// and look at the new tests/fixtures/toolbar_*.png before committing them.
#include "shell/look/appearance.h"
#include "shell/toolbar/toolbar_config.h"
#include "shell/toolbar/toolbar_delegate.h"
#include "shell/toolbar/toolbar_segments.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/support/test_environment.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

struct Rendering {
    QImage image;
    // Where text is drawn: labels, the account switch and the search field.
    std::vector<QRect> textAreas;
};

struct Difference {
    double outsideText = 0;  // share of clearly differing pixels outside the text areas
    double overall = 0;      // the same over the whole image
};

int Delta(QRgb p, QRgb q) {
    return std::max(
        {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// Whether the pixel at (x, y) of one image is found in the other within a
// point to either side (the same font hinted differently).
bool MatchesNearby(const QImage& image, const QImage& other, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx) {
        const int ox = x + dx;
        if (ox >= 0 && ox < other.width() && Delta(image.pixel(x, y), other.pixel(ox, y)) <= 48) {
            return true;
        }
    }
    return false;
}

// Labels drawn in another font differ in many pixels, but only inside the
// text areas; everywhere else the drawing must match.
Difference Compare(const Rendering& rendering, const QImage& reference) {
    const QImage left = rendering.image.convertToFormat(QImage::Format_ARGB32);
    const QImage right = reference.convertToFormat(QImage::Format_ARGB32);
    int64_t differing = 0;
    int64_t differingOutside = 0;
    int64_t outside = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            differing += Delta(left.pixel(x, y), right.pixel(x, y)) > 48;
            const bool inText = std::any_of(rendering.textAreas.begin(), rendering.textAreas.end(),
                                            [x, y](const QRect& r) { return r.contains(x, y); });
            if (!inText) {
                ++outside;
                differingOutside += !MatchesNearby(left, right, x, y) || !MatchesNearby(right, left, x, y);
            }
        }
    }
    const double total = static_cast<double>(left.width()) * left.height();
    return {outside ? static_cast<double>(differingOutside) / static_cast<double>(outside) : 0.0,
            static_cast<double>(differing) / total};
}

std::vector<QRect> TextAreas(const KLToolbarView& toolbar) {
    std::vector<QRect> areas;
    const double labelHeight = KLToolbarView::toolbarLabelHeight();
    double textX = 16;
    for (const ToolbarToolRecord& tool : toolbar.tools()) {
        double labelWidth = 0;
        const QString label = toolbar.labelforTool(tool, false, &labelWidth);
        if (toolbar.displayMode() == kToolbarTextOnly) {
            areas.push_back(QRectF(textX - 2, 1, labelWidth + 4, labelHeight + 4).toAlignedRect());
            textX += labelWidth + 16;
            continue;
        }
        if (tool.view()) {
            areas.push_back(tool.rect.adjusted(-1, -1, 1, 1).toAlignedRect());
        }
        if (toolbar.displayMode() == kToolbarIconAndText && !label.isNull()) {
            const double x = tool.rect.x() + (tool.rect.width() - labelWidth) / 2;
            areas.push_back(QRectF(x - 2, 36, labelWidth + 4, labelHeight + 3).toAlignedRect());
        }
    }
    return areas;
}

Rendering RenderToolbar(uint64_t mode, bool dark) {
    static int serial = 0;
    const QString guid = QStringLiteral("screenshot%1").arg(++serial);
    toolbar_testing::StoreConfiguration(
        guid, {{QString::fromLatin1(kToolbarDisplayModeKey), QVariant::fromValue<qulonglong>(mode)}});
    toolbar_testing::TestDelegate delegate(guid, toolbar_testing::RegisterDefaults(),
                                           toolbar_testing::RegisterItems());
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.resize(820, 200);
    auto* toolbar = new KLToolbarView(content);
    toolbar->setGeometry(0, 0, 820, 56);
    auto* container = new QWidget(content);
    container->setGeometry(0, 56, 820, 144);
    container->setFocusPolicy(Qt::StrongFocus);
    toolbar->setContainerView(container);
    toolbar->awakeFromNib(&delegate);
    if (auto* segments = qobject_cast<KLToolbarSegments*>(
            toolbar->viewForGuid(QString::fromLatin1(toolbar_testing::kAccountGuid)))) {
        segments->selectTab(0);
    }
    SetShellDarkMode(dark);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    // No blinking text cursor in the search field.
    container->setFocus();
    // The saved height is applied on a later turn of the loop.
    (void)QTest::qWaitFor([&] { return !toolbar->isHeightPending(); });
    Rendering rendering{toolbar->grab().toImage(), TextAreas(*toolbar)};
    SetShellDarkMode(false);
    return rendering;
}

void CompareWithReference(const Rendering& rendering, const QString& name) {
    const QString path = testing_support::FixturePath(name);
    if (qEnvironmentVariableIsSet("PR_UPDATE_REFERENCE_IMAGES")) {
        ASSERT_TRUE(rendering.image.save(path));
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    if (QFontInfo(QApplication::font()).family() != QLatin1String("DejaVu Sans")) {
        GTEST_SKIP() << "the reference images are drawn with DejaVu Sans, which is not installed";
    }
    const QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << "missing reference " << path.toStdString();
    ASSERT_EQ(rendering.image.size(), reference.size()) << name.toStdString();
    const Difference difference = Compare(rendering, reference);
    EXPECT_LE(difference.outsideText, 0.005) << name.toStdString();
    EXPECT_LE(difference.overall, 0.06) << name.toStdString();
}

class ToolbarScreenshot : public testing::Test {
  protected:
    // Label widths decide where tools stand, so the references need the font they were drawn with.
    static void SetUpTestSuite() { QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"))); }
};

TEST_F(ToolbarScreenshot, IconAndText) {
    const Rendering rendering = RenderToolbar(kToolbarIconAndText, false);
    EXPECT_EQ(rendering.image.height(), 56);
    CompareWithReference(rendering, QStringLiteral("toolbar_icon_and_text.png"));
}

TEST_F(ToolbarScreenshot, IconOnly) {
    const Rendering rendering = RenderToolbar(kToolbarIconOnly, false);
    EXPECT_EQ(rendering.image.height(), 41);
    CompareWithReference(rendering, QStringLiteral("toolbar_icon_only.png"));
}

TEST_F(ToolbarScreenshot, TextOnly) {
    const Rendering rendering = RenderToolbar(kToolbarTextOnly, false);
    EXPECT_EQ(rendering.image.height(), 21);
    CompareWithReference(rendering, QStringLiteral("toolbar_text_only.png"));
}

TEST_F(ToolbarScreenshot, IconAndTextDark) {
    CompareWithReference(RenderToolbar(kToolbarIconAndText, true),
                         QStringLiteral("toolbar_icon_and_text_dark.png"));
}

TEST_F(ToolbarScreenshot, ComparisonNoticesAMissingIcon) {
    const Rendering rendering = RenderToolbar(kToolbarIconAndText, false);
    Rendering altered = rendering;
    altered.image = rendering.image.copy();
    QPainter painter(&altered.image);
    // Paint over the Reconcile icon (the fourth tool), leaving its label.
    painter.fillRect(QRect(314, 4, 32, 32), rendering.image.pixelColor(300, 2));
    painter.end();
    ASSERT_NE(altered.image, rendering.image);
    EXPECT_GT(Compare(altered, rendering.image).outsideText, 0.005);
}

}  // namespace
