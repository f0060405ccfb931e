#include "SkinButton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "SkinAccessible.h"
#include "SkinImages.h"

namespace orvik {

CSkinButton::CSkinButton(QWidget* parent) : QAbstractButton(parent) {
  // Moves without a button held must reach us: they are what makes the hover look.
  setMouseTracking(true);
}

void CSkinButton::LoadBitmaps(int normalId, int pressedId, int focusedId) {
  // Only the first images size the button: a page that swaps images later (the connect button's
  // idle and connected looks) keeps whatever size it gave the button.
  const bool first = normalId_ == 0;
  normalId_ = normalId;
  pressedId_ = pressedId;
  focusedId_ = focusedId;
  const QSize natural = SkinImageSize(normalId);
  if (first && natural.isValid()) setFixedSize(natural);
  updateGeometry();
  update();
}

int CSkinButton::ShownImageId() const {
  if (isEnabled()) {
    if (isDown() && pressedId_ != 0) return pressedId_;
    if (hasFocus() && focusedId_ != 0) return focusedId_;
  }
  return normalId_;
}

QSize CSkinButton::sizeHint() const {
  const QSize natural = SkinImageSize(normalId_);
  return natural.isValid() ? natural : QSize(24, 24);
}

QPixmap CSkinButton::ImageAtSize(int id) const { return id == 0 ? QPixmap() : SkinPixmap(id, size()); }

void CSkinButton::paintEvent(QPaintEvent*) {
  const QPixmap image = ImageAtSize(ShownImageId());
  if (image.isNull()) return;
  QPainter painter(this);
  if (isEnabled()) {
    painter.drawPixmap(0, 0, image);
    return;
  }
  // Disabled: the normal image washed grey and faded, so it reads as unavailable on the blue.
  QPixmap washed(image.size());
  washed.fill(Qt::transparent);
  {
    QPainter wash(&washed);
    wash.drawPixmap(0, 0, image);
    wash.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    wash.fillRect(washed.rect(), QColor(150, 160, 172, 170));
  }
  painter.setOpacity(0.6);
  painter.drawPixmap(0, 0, washed);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  QAbstractButton::mouseMoveEvent(event);
  // A drag that started elsewhere does not light the button up.
  if ((event->buttons() & Qt::LeftButton) && !hovered_) return;
  // "Is the pointer over this button": a geometry test. Qt delivers moves only to the widget
  // under the pointer, or to the one holding the mouse grab, so the point is outside exactly when
  // the button was pressed and the pointer dragged off it. (QApplication::widgetAt would need a
  // real screen, which offscreen tests do not have.)
  if (rect().contains(event->position().toPoint())) {
    if (hovered_) return;
    hovered_ = true;
    setFocus(Qt::MouseFocusReason);
    update();
    return;
  }
  Leave();
}

void CSkinButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  // Only a hovered button asked to be told about the pointer leaving; any other leave is not ours
  // to act on, and must not pull the focus away from where the keyboard put it.
  if (hovered_) Leave();
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  if (!hovered_) return;
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
    // The window lost the focus while the pointer was on us (a dialog or menu opened): park it on
    // the sink so that the button does not come back looking hovered.
    Leave();
    return;
  }
  // Tab, a click elsewhere, a shortcut: the focus already went where it was sent; only the hover
  // look ends. (Parking it on the sink here would make every Tab from a hovered button fail.)
  hovered_ = false;
  update();
}

bool CSkinButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) {
    // A picture button has no text; its tooltip names it for screen readers too, unless the page
    // gave it a name of its own.
    static const char kTipName[] = "orvikTipName";
    if (accessibleName().isEmpty() || accessibleName() == property(kTipName).toString()) {
      setAccessibleName(toolTip());
      setProperty(kTipName, toolTip());
    }
  }
  return QAbstractButton::event(event);
}

void CSkinButton::Leave() {
  hovered_ = false;
  // The sink of the nearest enclosing page: buttons may sit in a container inside the page.
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (QWidget* sink = FindControl(w, kFocusSinkId); sink != nullptr && sink != this) {
      sink->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  update();
}

CFocusSink::CFocusSink(QWidget* page) : QAbstractButton(page) {
  InstallSkinAccessibility();
  SetControlId(this, kFocusSinkId);
  setObjectName(QStringLiteral("focusSink"));
  // Never reached by Tab or click; setFocus() still works, which is all the sink is for. A hidden
  // widget cannot hold the focus, so the sink stays shown at zero size instead.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 0, 0);
}

// Keys pressed while the sink holds the focus belong to the page (no Space "click", no arrow
// navigation between buttons).
void CFocusSink::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void CFocusSink::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

QAbstractButton* CreateFocusSink(QWidget* page) {
  auto* sink = new CFocusSink(page);
  sink->show();
  return sink;
}

}  // namespace orvik
