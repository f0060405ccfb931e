#include "BrushStatic.h"

#include <QPainter>
#include <QPalette>

namespace orvik {

CBrushStatic::CBrushStatic(QColor brush, QWidget* parent) : QLabel(parent), brush_(brush) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, kSkinYellow);
  setPalette(p);
}

void CBrushStatic::SetBrush(const QBrush& brush) {
  brush_ = brush;
  update();
}

void CBrushStatic::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(rect(), brush_);
  }
  // QLabel draws its text (and frame) without filling anything behind it.
  QLabel::paintEvent(event);
}

}  // namespace orvik
