#include "ClearEdit.h"

#include <QMouseEvent>
#include <QPalette>

#include "SkinImages.h"

namespace orvik {

CClearEdit::CClearEdit(QWidget* parent) : QTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(false);
  // See-through: the page's skin shows behind the text.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  QPalette p = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, Qt::transparent);
    p.setColor(group, QPalette::Window, Qt::transparent);
    p.setColor(group, QPalette::Text, kSkinYellow);
    // The usual highlight is a blue that vanishes on the skin; invert the skin's colours instead.
    p.setColor(group, QPalette::Highlight, kSkinYellow);
    p.setColor(group, QPalette::HighlightedText, kSkinBlue);
  }
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 160, 150));
  setPalette(p);
}

void CClearEdit::mousePressEvent(QMouseEvent* event) {
  // Qt keeps the mouse grabbed for the widget pressed on until release; no explicit grab needed.
  if (event->button() == Qt::LeftButton) dragging_ = true;
  QTextEdit::mousePressEvent(event);
}

void CClearEdit::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) viewport()->update();
  QTextEdit::mouseMoveEvent(event);
}

void CClearEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QTextEdit::mouseReleaseEvent(event);
}

void CClearEdit::keyPressEvent(QKeyEvent* event) {
  // Keyboard selection changes the highlight too; repaint the see-through area with it.
  viewport()->update();
  QTextEdit::keyPressEvent(event);
}

}  // namespace orvik
