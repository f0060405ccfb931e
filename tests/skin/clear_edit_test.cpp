// The see-through edit repaints while a selection is dragged, so no stale highlight stays on the
// skin behind it, and stops once the button is released.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "ClearEdit.h"

namespace orvik {
namespace {

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
  QApplication::processEvents();
}

TEST(ClearEdit, RepaintsOnEveryMoveOnlyWhileDragging) {
  CClearEdit edit;
  edit.setReadOnly(true);  // no blinking caret to repaint on its own
  edit.setPlainText(QStringLiteral("Meet at the station at seven."));
  edit.resize(300, 120);
  edit.show();
  QApplication::processEvents();
  QWidget* viewport = edit.viewport();
  PaintCounter counter;
  viewport->installEventFilter(&counter);
  const QPoint at(40, 10);

  Send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(edit.IsDragging());
  counter.paints = 0;
  for (int i = 0; i < 3; ++i) Send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  EXPECT_GE(counter.paints, 3);

  Send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(edit.IsDragging());
  counter.paints = 0;
  for (int i = 0; i < 3; ++i) Send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(counter.paints, 0);
}

}  // namespace
}  // namespace orvik
