#pragma once

#include <QWidget>

class KLToolbarView;

// A window's content: the toolbar along the top and, below it, the view that
// holds the window's own parts. The toolbar moves that container itself as
// it shows, hides or changes height; a resize puts it below the toolbar again.
class KLToolbarContentView : public QWidget {
  public:
    using QWidget::QWidget;

    void setParts(KLToolbarView* toolbar, QWidget* container);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    KLToolbarView* toolbar_ = nullptr;
    QWidget* container_ = nullptr;
};
