#include "ColorLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "SkinAccessible.h"
#include "SkinImages.h"

namespace orvik {

CColorLabel::CColorLabel(QWidget* parent) : QWidget(parent), backgroundColor_(kSkinBlue) {
  InstallSkinAccessibility();
  // Every pixel is painted each time, so Qt need not clear underneath first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CColorLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Screen readers hear the new text (the label's name includes it).
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
  updateGeometry();  // a text longer than the strip needs more room
  update();
}

void CColorLabel::SetTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void CColorLabel::SetBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

QFont CColorLabel::TextFont() const { return parentWidget() ? parentWidget()->font() : font(); }

QRect CColorLabel::StripRect() const {
  const QFontMetrics metrics(TextFont());
  const QSize strip(metrics.horizontalAdvance(QString(kStripSpaces, QLatin1Char(' '))), metrics.height());
  return {(width() - strip.width()) / 2, (height() - strip.height()) / 2, strip.width(), strip.height()};
}

QSize CColorLabel::sizeHint() const {
  const QFontMetrics metrics(TextFont());
  const int strip = metrics.horizontalAdvance(QString(kStripSpaces, QLatin1Char(' ')));
  const int text = metrics.boundingRect(QRect(), Qt::AlignCenter, text_).width();
  return {std::max(strip, text) + 4, metrics.height() + 4};
}

QSize CColorLabel::minimumSizeHint() const {
  const QFontMetrics metrics(TextFont());
  return {metrics.boundingRect(QRect(), Qt::AlignCenter, text_).width(), metrics.height()};
}

void CColorLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Erase: the skin's blue, whatever the label's own background colour.
  painter.fillRect(rect(), kSkinBlue);
  // The line's background: a run of spaces in the background colour.
  painter.fillRect(StripRect(), backgroundColor_);
  // The text itself, centred and drawn whole even when it is wider than the strip.
  painter.setFont(TextFont());
  painter.setPen(textColor_);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

void CColorLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange) {
    updateGeometry();
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace orvik
