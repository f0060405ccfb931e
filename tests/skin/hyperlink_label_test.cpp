// The link label: its colours by state, its tooltip, and what a click or key opens (through a
// recording opener, never the desktop's).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QTest>
#include <vector>

#include "HyperlinkLabel.h"

namespace orvik {
namespace {

// Each click in these tests should open this as a mailto: URL, even when a separate target is set.
const QString kAddress = QStringLiteral("service@orvik.example");
// Shown text and the tooltip's fallback when no target is set; the fixture's link starts with it.
const QString kWeb = QStringLiteral("www.orvik.example");

class HyperlinkLabelTest : public ::testing::Test {
 protected:
  // Each test starts with the shown link reading kWeb, addressed to kAddress, and with every open
  // appended to opened_ as a string.
  void SetUp() override {
    page_.resize(400, 200);
    link_ = new CHyperlinkLabel(&page_);
    link_->move(20, 20);
    link_->SetText(kWeb);
    link_->SetMailAddress(kAddress);
    link_->SetOpener([this](const QUrl& url) { opened_.push_back(url.toString()); });
    page_.show();
  }
  // Enter carries a position, set at local (2, 2) with its mapped global point, while Leave is a
  // bare event with none.
  void Hover(bool on) {
    if (on) {
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link_->mapToGlobal(QPointF(2, 2)));
      QCoreApplication::sendEvent(link_, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(link_, &leave);
    }
  }
  // Reads the link's colour from the palette's WindowText role, so the checks compare palette
  // colours, not painted pixels.
  QColor Drawn() const { return link_->palette().color(QPalette::WindowText); }

  QWidget page_;
  CHyperlinkLabel* link_ = nullptr;
  std::vector<QString> opened_;
};

// The colour checks expect link blue #0000EE and visited purple #551A8B, with hover taking
// precedence over visited.
TEST_F(HyperlinkLabelTest, ColourFollowsHoverThenVisited) {
  EXPECT_EQ(link_->LinkColor(), QColor(0x00, 0x00, 0xEE));
  EXPECT_EQ(link_->VisitedColor(), QColor(0x55, 0x1A, 0x8B));
  struct Case {
    bool hover, visited;
    QColor expected;
  };
  // The hover colour is never checked by value, only that both hovered rows get it whatever the
  // visited flag.
  const Case cases[] = {{false, false, link_->LinkColor()},
                        {false, true, link_->VisitedColor()},
                        {true, false, link_->HoverColor()},
                        {true, true, link_->HoverColor()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hover " << c.hover << " visited " << c.visited);
    link_->SetVisited(c.visited);
    Hover(c.hover);
    EXPECT_EQ(link_->IsHovering(), c.hover);
    EXPECT_EQ(Drawn(), c.expected);
    // Ends each hover so the next row starts unhovered and its visited colour is not masked.
    Hover(false);
  }
  EXPECT_TRUE(link_->font().underline());
  EXPECT_EQ(link_->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HyperlinkLabelTest, TooltipShowsTheTargetOrElseTheText) {
  EXPECT_EQ(link_->toolTip(), kWeb);
  link_->SetTarget(QStringLiteral("http://www.orvik.example/"));
  EXPECT_EQ(link_->toolTip(), QStringLiteral("http://www.orvik.example/"));
  EXPECT_EQ(link_->text(), kWeb);

  // An empty label shows its target; markup in it stays text.
  CHyperlinkLabel bare(&page_);
  // The markup must stay literal: the label shows the seven characters "<b>x</b>", not a bold x.
  bare.SetTarget(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(bare.text(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(bare.textFormat(), Qt::PlainText);
}

TEST_F(HyperlinkLabelTest, ClickOpensTheMailAddressNotTheTarget) {
  const QPoint inside = link_->rect().center();
  QTest::mouseClick(link_, Qt::LeftButton, {}, inside);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QStringLiteral("mailto:") + kAddress);
  // Opening the mail address does not mark the link visited.
  EXPECT_FALSE(link_->IsVisited());

  // Not clicks: sliding off before releasing, and the right button.
  QTest::mousePress(link_, Qt::LeftButton, {}, inside);
  // Released 5 px past the right edge, so this press and release does not count as a click.
  QTest::mouseRelease(link_, Qt::LeftButton, {}, QPoint(link_->width() + 5, inside.y()));
  QTest::mouseClick(link_, Qt::RightButton, {}, inside);
  EXPECT_EQ(opened_.size(), 1u);

  // The keyboard reaches it and follows it too.
  EXPECT_TRUE(link_->focusPolicy() & Qt::TabFocus);
  // Return and Space each open once and A does not: 1 earlier click plus 2 keys gives 3.
  QTest::keyClick(link_, Qt::Key_Return);
  QTest::keyClick(link_, Qt::Key_Space);
  QTest::keyClick(link_, Qt::Key_A);
  EXPECT_EQ(opened_.size(), 3u);

  // Without an opener or an address there is nothing to open.
  link_->SetOpener({});
  // With an empty opener the click must open nothing, and with an empty address likewise, so the
  // count stays at 3.
  QTest::mouseClick(link_, Qt::LeftButton, {}, inside);
  link_->SetOpener([this](const QUrl& url) { opened_.push_back(url.toString()); });
  link_->SetMailAddress({});
  QTest::mouseClick(link_, Qt::LeftButton, {}, inside);
  EXPECT_EQ(opened_.size(), 3u);
}

TEST_F(HyperlinkLabelTest, FitsItselfToTheTextKeepingTheAlignedEdge) {
  struct Case {
    Qt::Alignment align;
    const char* keeps;
  };
  const Case cases[] = {{Qt::AlignLeft | Qt::AlignTop, "top-left"},
                        {Qt::AlignRight | Qt::AlignTop, "right edge"},
                        {Qt::AlignHCenter | Qt::AlignTop, "horizontal centre"},
                        {Qt::AlignLeft | Qt::AlignVCenter, "vertical centre"}};
  // Starting at 100,50 and 300x60, right() is 399 and center() is (249, 79), since QRect rounds
  // down.
  const QRect before(100, 50, 300, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keeps);
    link_->setGeometry(before);
    link_->setAlignment(c.align);
    link_->SetText(QStringLiteral("www.orvik.example"));
    const QRect after = link_->geometry();
    // Setting the text resizes the link to its size hint, anchored according to the alignment.
    EXPECT_EQ(after.size(), link_->sizeHint());
    // AlignRight is tested before AlignHCenter, and AlignLeft falls through to the left-edge
    // check.
    if (c.align & Qt::AlignRight) {
      EXPECT_EQ(after.right(), before.right());
    } else if (c.align & Qt::AlignHCenter) {
      // Centre checks allow 1 px because halving an odd difference in size rounds.
      EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
    } else {
      EXPECT_EQ(after.left(), before.left());
    }
    if (c.align & Qt::AlignVCenter) {
      EXPECT_LE(std::abs(after.center().y() - before.center().y()), 1);
    } else {
      EXPECT_EQ(after.top(), before.top());
    }
  }
}

TEST_F(HyperlinkLabelTest, ScreenReadersSeeALinkTheyCanPress) {
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(link_);
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::Link);
  EXPECT_EQ(a11y->text(QAccessible::Name), kWeb);
  QAccessibleActionInterface* actions = a11y->actionInterface();
  ASSERT_NE(actions, nullptr);
  // The press action goes through the same opener as a click, so it opens exactly once.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
}  // namespace orvik
