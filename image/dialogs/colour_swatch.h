#pragma once
// A small framed area filled with one colour, shown beside a colour button.
#include <QColor>
#include <QFrame>

namespace korvan {

class CColourSwatch final : public QFrame {
 public:
  explicit CColourSwatch(QWidget* parent = nullptr);

  void SetColour(const QColor& colour);
  QColor Colour() const { return colour_; }

  QSize sizeHint() const override { return {44, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace korvan
