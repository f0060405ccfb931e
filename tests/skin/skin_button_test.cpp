// Picture buttons on an offscreen page. The offscreen platform has no pointer, so the tests send
// the enter, move and leave events a real pointer would cause straight to the button.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <set>

#include "SkinButton.h"
#include "SkinImages.h"

namespace orvik {
namespace {

void SendEnter(QWidget* w, QPoint pos) {
  QEnterEvent enter(pos, pos, w->mapToGlobal(pos));
  QCoreApplication::sendEvent(w, &enter);
}

void SendMove(QWidget* w, QPoint pos, Qt::MouseButtons held = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

void SendLeave(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
}

// The pointer arriving over a button as it would: enter, then the move that carried it there.
void PointAt(CSkinButton* b, Qt::MouseButtons held = Qt::NoButton) {
  SendEnter(b, QPoint(5, 5));
  SendMove(b, QPoint(20, 20), held);
}

class SkinButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.resize(320, 120);
    sink_ = CreateFocusSink(&page_);
    first_ = MakeButton(&page_, 10, 115, 116, 117);
    second_ = MakeButton(&page_, 80, 118, 119, 120);
    page_.show();
    page_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page_));
    sink_->setFocus();
  }

  static CSkinButton* MakeButton(QWidget* parent, int x, int normal, int pressed, int focused) {
    auto* b = new CSkinButton(parent);
    b->LoadBitmaps(normal, pressed, focused);
    b->move(x, 10);
    return b;
  }

  QWidget page_;
  QAbstractButton* sink_ = nullptr;
  CSkinButton* first_ = nullptr;
  CSkinButton* second_ = nullptr;
};

TEST_F(SkinButtonTest, HoverTakesTheFocusAndLeavingParksItOnTheSink) {
  EXPECT_EQ(first_->size(), QSize(56, 56));  // the normal image's natural size
  // A size the page chose survives swapping the images.
  second_->setFixedSize(64, 64);
  second_->LoadBitmaps(401, 400, 399);
  EXPECT_EQ(second_->size(), QSize(64, 64));
  second_->LoadBitmaps(118, 119, 120);
  EXPECT_FALSE(first_->IsHovered());
  EXPECT_EQ(first_->ShownImageId(), 115);

  PointAt(first_);
  EXPECT_TRUE(first_->IsHovered());
  EXPECT_TRUE(first_->hasFocus());
  EXPECT_EQ(first_->ShownImageId(), 117);

  // Straight onto the neighbour: the first lets go, the second lights up.
  SendLeave(first_);
  EXPECT_FALSE(first_->IsHovered());
  EXPECT_TRUE(sink_->hasFocus());
  EXPECT_EQ(first_->ShownImageId(), 115);
  PointAt(second_);
  EXPECT_TRUE(second_->hasFocus());
  EXPECT_EQ(second_->ShownImageId(), 120);

  // Held down and dragged off: the grabbed button still sees the moves, now outside itself.
  second_->setDown(true);
  EXPECT_EQ(second_->ShownImageId(), 119);
  SendMove(second_, QPoint(-30, 20), Qt::LeftButton);
  EXPECT_FALSE(second_->IsHovered());
  EXPECT_TRUE(sink_->hasFocus());
}

TEST_F(SkinButtonTest, DraggingInWithTheLeftButtonHeldDoesNotHover) {
  PointAt(first_, Qt::LeftButton);
  EXPECT_FALSE(first_->IsHovered());
  EXPECT_FALSE(first_->hasFocus());
  EXPECT_EQ(first_->ShownImageId(), 115);
  // Once the button is released, the next move over it does.
  SendMove(first_, QPoint(21, 21));
  EXPECT_TRUE(first_->IsHovered());
}

TEST_F(SkinButtonTest, TabbingAwayEndsTheHoverAndKeepsWhereTabWent) {
  PointAt(first_);
  ASSERT_TRUE(first_->hasFocus());
  QTest::keyClick(first_, Qt::Key_Tab);
  EXPECT_FALSE(first_->IsHovered());
  EXPECT_TRUE(second_->hasFocus());
  // The pointer leaving afterwards does not pull the focus back to the sink.
  SendLeave(first_);
  EXPECT_TRUE(second_->hasFocus());
}

TEST_F(SkinButtonTest, ButtonsInsideAContainerUseThePagesSink) {
  auto* keypad = new QWidget(&page_);
  keypad->setGeometry(150, 0, 160, 100);
  CSkinButton* key = MakeButton(keypad, 10, 137, 138, 139);
  keypad->show();
  PointAt(key);
  ASSERT_TRUE(key->hasFocus());
  SendLeave(key);
  EXPECT_TRUE(sink_->hasFocus());
}

TEST_F(SkinButtonTest, FocusSinkHoldsTheFocusButIsNeverSeenOrTabbedTo) {
  EXPECT_EQ(ControlId(sink_), kFocusSinkId);
  EXPECT_EQ(FindControl(&page_, 1050), sink_);
  EXPECT_TRUE(sink_->isVisible());  // a hidden widget could not hold the focus
  EXPECT_TRUE(sink_->size().isEmpty());
  EXPECT_TRUE(sink_->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(sink_->hasFocus());

  auto* edit = new QLineEdit(&page_);
  edit->show();
  edit->setFocus();
  std::set<QWidget*> reached;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.insert(QApplication::focusWidget());
  }
  EXPECT_EQ(reached.count(sink_), 0u);
  EXPECT_EQ(reached.count(first_), 1u);

  // Keys pressed while it parks the focus go on to the page instead of clicking it.
  sink_->setFocus();
  int clicks = 0;
  QObject::connect(sink_, &QAbstractButton::clicked, [&clicks] { ++clicks; });
  QTest::keyClick(sink_, Qt::Key_Space);
  EXPECT_EQ(clicks, 0);

  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(sink_);
  ASSERT_NE(a11y, nullptr);
  EXPECT_TRUE(a11y->state().invisible);
  EXPECT_TRUE(a11y->text(QAccessible::Name).isEmpty());
}

TEST_F(SkinButtonTest, TooltipNamesTheButtonForScreenReaders) {
  first_->setToolTip(QStringLiteral("Internet"));
  EXPECT_EQ(first_->accessibleName(), QStringLiteral("Internet"));
  first_->setToolTip(QStringLiteral("Phone"));
  EXPECT_EQ(first_->accessibleName(), QStringLiteral("Phone"));
  first_->setAccessibleName(QStringLiteral("Go online"));
  first_->setToolTip(QStringLiteral("Internet"));
  EXPECT_EQ(first_->accessibleName(), QStringLiteral("Go online"));
}

}  // namespace
}  // namespace orvik
