#include "HyperlinkLabel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "SkinAccessible.h"

namespace orvik {

CHyperlinkLabel::CHyperlinkLabel(QWidget* parent)
    : QLabel(parent), hoverColor_(QGuiApplication::palette().color(QPalette::Highlight)) {
  InstallSkinAccessibility();
  // The text is shown as it is; a target such as "<b>" must not turn into markup.
  setTextFormat(Qt::PlainText);
  // A plain static starts at its top-left; the alignment only decides what refitting keeps.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  // Sized to the text, so that only the text itself is the link, in a layout too.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  ApplyColor();
}

void CHyperlinkLabel::SetText(const QString& text) {
  setText(text.isEmpty() ? target_ : text);
  Refresh();
}

void CHyperlinkLabel::SetTarget(const QString& target) {
  target_ = target;
  if (text().isEmpty()) setText(target_);
  Refresh();
}

QString CHyperlinkLabel::Target() const { return target_.isEmpty() ? text() : target_; }

void CHyperlinkLabel::SetVisited(bool visited) {
  visited_ = visited;
  ApplyColor();
}

QColor CHyperlinkLabel::CurrentColor() const {
  if (hovering_) return hoverColor_;
  return visited_ ? visitedColor_ : linkColor_;
}

void CHyperlinkLabel::Activate() {
  if (mailAddress_.isEmpty() || !opener_) return;
  opener_(QUrl(QStringLiteral("mailto:") + mailAddress_));
}

void CHyperlinkLabel::AdjustToFit() {
  const QRect old = geometry();
  QRect fitted(old.topLeft(), sizeHint());
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignRight) {
    fitted.moveRight(old.right());
  } else if (align & Qt::AlignHCenter) {
    fitted.moveLeft(old.left() + (old.width() - fitted.width()) / 2);
  }
  if (align & Qt::AlignVCenter) fitted.moveTop(old.top() + (old.height() - fitted.height()) / 2);
  setGeometry(fitted);
}

void CHyperlinkLabel::Refresh() {
  setToolTip(Target());
  updateGeometry();
  AdjustToFit();
}

void CHyperlinkLabel::ApplyColor() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, CurrentColor());
  setPalette(p);
}

void CHyperlinkLabel::SetHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  ApplyColor();
}

bool CHyperlinkLabel::event(QEvent* event) {
  // The text may also have been changed with QLabel::setText; the tooltip follows it anyway.
  if (event->type() == QEvent::ToolTip) setToolTip(Target());
  return QLabel::event(event);
}

void CHyperlinkLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  SetHovering(true);
}

void CHyperlinkLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetHovering(false);
}

void CHyperlinkLabel::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  SetHovering(rect().contains(event->position().toPoint()));
}

void CHyperlinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  event->accept();
}

void CHyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  // A click is a press and a release both on the label; sliding off before releasing cancels.
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) Activate();
}

void CHyperlinkLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      event->accept();
      Activate();
      return;
    default:
      break;
  }
  QLabel::keyPressEvent(event);
}

void CHyperlinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.backgroundColor = palette().color(QPalette::Window);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace orvik
