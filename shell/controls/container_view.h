#pragma once

#include <QColor>
#include <QWidget>

// A plain filled view that holds others: its background colour, or the
// panel background of the appearance when it has none (or a clear one).
class KLContainerView : public QWidget {
    Q_OBJECT
  public:
    explicit KLContainerView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor backgroundColor_;
};
