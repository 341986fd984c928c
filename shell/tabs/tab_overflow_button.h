#pragma once

#include <QToolButton>

// The tab bar's pull-down: shows its title and a downward arrow, and opens its
// menu when pressed. Drawn here so it follows the program's dark-mode flag.
class KLTabOverflowButton : public QToolButton {
  public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 19;

    explicit KLTabOverflowButton(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
