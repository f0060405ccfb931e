// A static text that paints its own background with its own brush (the skin's blue unless told
// otherwise) and draws its text over it without a text background. The text is the skin's yellow.
#pragma once

#include <QBrush>
#include <QLabel>

#include "SkinImages.h"

namespace orvik {

class CBrushStatic : public QLabel {
  Q_OBJECT

 public:
  explicit CBrushStatic(QColor brush = kSkinBlue, QWidget* parent = nullptr);

  void SetBrush(const QBrush& brush);
  QBrush Brush() const { return brush_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QBrush brush_;
};

}  // namespace orvik
