// The skin's images: every number the pages use yields a drawing of its natural size, and the
// table behind them has no number pointing at the wrong state.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <vector>

#include "SkinImages.h"

namespace orvik {
namespace {

// Share of pixels that are not fully transparent.
double Coverage(const QImage& image) {
  // Converting to ARGB32 makes the alpha channel readable whatever format the pixmap's image came
  // in, so a pixel counts as visible exactly when its alpha is above zero.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  long long visible = 0;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) visible += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
  }
  // The share is visible pixels over all pixels: a 600 by 380 background with every pixel drawn
  // gives exactly 1.0, which the surface check below demands.
  return static_cast<double>(visible) / (argb.width() * argb.height());
}

// One row of expectations: a name that only labels failures, the numbers that must share one
// natural size, and that size.
struct ImageGroup {
  const char* what;
  std::vector<int> ids;
  QSize size;
};

// Each number the pages draw, grouped by the size its drawing must have; a table number in no
// group is checked only by the coverage test.
const ImageGroup kGroups[] = {
    {"application icon", {103}, {256, 256}},
    {"signal", {109, 110, 111, 112, 113, 114}, {25, 14}},
    {"navigation bar", {121}, {600, 72}},
    {"navigation buttons",
     {115, 116, 117, 118, 119, 120, 154, 144, 145, 141, 142, 158, 137, 138, 139,
      147, 148, 149, 133, 134, 135, 151, 152, 153, 155, 130, 131, 418, 419, 417},
     {56, 56}},
    {"connect button", {124, 123, 122, 402, 401, 400, 399}, {128, 40}},
    {"phone keys", {600, 601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615,
                    616, 617, 618, 619, 620, 621, 622, 623, 624, 625, 626, 627, 628, 629, 630, 631,
                    632, 633, 634, 635, 636, 637, 638, 639, 640, 641, 642, 643, 644},
     {64, 40}},
    {"volume buttons", {645, 646, 647, 648, 649, 650}, {40, 32}},
    {"volume pictures", {206, 207, 208, 209, 210}, {64, 24}},
    {"page backgrounds",
     {kInternetBackground, kHistoryBackground, kPhoneBackground, kSendSmsBackground,
      kReceiveSmsBackground, kPhonebookBackground, kSettingsBackground},
     {600, 380}},
};

TEST(SkinImages, EveryImageThePagesUseHasItsNaturalSize) {
  for (const ImageGroup& group : kGroups) {
    for (int id : group.ids) {
      // The trace names the group and the number, so a failure inside the nested loop points at
      // the one image.
      SCOPED_TRACE(testing::Message() << group.what << " " << id);
      // The table entry, the rendered pixmap and the reported size must all agree, so a drawing
      // whose real size differs from what SkinImageSize claims fails one of the two size checks.
      ASSERT_TRUE(HasSkinImage(id));
      const QPixmap pixmap = SkinPixmap(id);
      ASSERT_FALSE(pixmap.isNull());
      EXPECT_EQ(pixmap.size(), group.size);
      EXPECT_EQ(SkinImageSize(id), group.size);
    }
  }
}

TEST(SkinImages, EveryTableEntryDrawsSomething) {
  // A drawing the SVG renderer cannot read renders as nothing, not as an error.
  for (int id : SkinImageIds()) {
    SCOPED_TRACE(id);
    const QPixmap pixmap = SkinPixmap(id);
    ASSERT_FALSE(pixmap.isNull());
    // More than 2% of the pixels must be visible, so an image that came out wholly or almost
    // wholly transparent is caught.
    EXPECT_GT(Coverage(pixmap.toImage()), 0.02);
  }
  // Surfaces are stretched over whole windows: no holes.
  for (int id : {kNavBarBackground, kInternetBackground, kPhoneBackground, kSettingsBackground}) {
    // Exact equality with 1.0 means every single pixel has some alpha.
    EXPECT_EQ(Coverage(SkinPixmap(id).toImage()), 1.0) << id;
  }
}

TEST(SkinImages, StatesOfOneButtonAreDistinctImages) {
  // normal, pressed, focused of every three-image button
  const int kTriples[][3] = {{115, 116, 117}, {118, 119, 120}, {154, 144, 145}, {141, 142, 158},
                             {137, 138, 139}, {147, 148, 149}, {133, 134, 135}, {151, 152, 153},
                             {155, 130, 131}, {418, 419, 417}, {124, 123, 122}, {401, 400, 399}};
  // All three pairs within a triple are compared, so two states that share one drawing fail.
  for (const auto& triple : kTriples) {
    SCOPED_TRACE(triple[0]);
    const QImage normal = SkinPixmap(triple[0]).toImage();
    const QImage pressed = SkinPixmap(triple[1]).toImage();
    const QImage focused = SkinPixmap(triple[2]).toImage();
    EXPECT_NE(normal, pressed);
    EXPECT_NE(normal, focused);
    EXPECT_NE(pressed, focused);
  }
  // Each signal level looks different from the others.
  for (int a = 109; a <= 114; ++a) {
    for (int b = a + 1; b <= 114; ++b) {
      EXPECT_NE(SkinPixmap(a).toImage(), SkinPixmap(b).toImage()) << a << " " << b;
    }
  }
}

TEST(SkinImages, UnknownNumbersAndOtherSizes) {
  // Zero, a negative and numbers the table lacks all give a null pixmap, and HasSkinImage agrees.
  for (int id : {0, -1, 105, 999, 1050}) {
    EXPECT_TRUE(SkinPixmap(id).isNull()) << id;
    EXPECT_FALSE(HasSkinImage(id)) << id;
  }
  // An explicit size overrides the natural one: the bar background renders at 800 by 60 when
  // asked.
  EXPECT_EQ(SkinPixmap(kNavBarBackground, QSize(800, 60)).size(), QSize(800, 60));
  // A size with zero width yields a null pixmap rather than an empty drawing.
  EXPECT_TRUE(SkinPixmap(115, QSize(0, 10)).isNull());

  // The icon must offer at least the smallest and the largest of the sizes checked here.
  const QList<QSize> sizes = AppIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}

// The widgets belong to page through their parents, so page's destruction frees them all.
TEST(ControlIds, FoundNearestLevelFirstAndCast) {
  QWidget page;
  auto* inner = new QWidget(&page);
  auto* deep = new QLabel(inner);
  auto* shallow = new QLabel(&page);
  SetControlId(deep, 1002);
  SetControlId(shallow, 1002);
  SetControlId(inner, 1000);

  EXPECT_EQ(ControlId(shallow), 1002);
  // A widget never given an id reports 0, which is why searching for 0 finds nothing below.
  EXPECT_EQ(ControlId(&page), 0);
  // The match nearest the starting widget wins: shallow, a direct child of page, beats deep, a
  // grandchild, though both carry 1002; starting from inner, deep is the nearest.
  EXPECT_EQ(FindControl(&page, 1002), shallow);
  EXPECT_EQ(FindControl(inner, 1002), deep);
  EXPECT_EQ(FindControl(&page, 1000), inner);
  // The typed form returns null when the widget carrying the id is not of the asked type.
  EXPECT_EQ(FindControl<QLabel>(&page, 1000), nullptr);  // not a label
  EXPECT_EQ(FindControl<QLabel>(&page, 1002), shallow);
  EXPECT_EQ(FindControl(&page, 4242), nullptr);
  EXPECT_EQ(FindControl(&page, 0), nullptr);
}

}  // namespace
}  // namespace orvik
