// The coloured label as painted: the text whole and centred, over a strip of its background colour
// 42 spaces wide in the page's font, the rest of the label in the skin's blue.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>

#include "ColorLabel.h"
#include "SkinImages.h"

namespace orvik {
namespace {

bool IsTextYellow(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 120; }

// Leftmost and rightmost column holding a yellow pixel, or {-1, -1}.
std::pair<int, int> YellowColumns(const QImage& image) {
  int left = -1, right = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (IsTextYellow(image.pixel(x, y))) {
        if (left < 0) left = x;
        right = x;
        break;
      }
    }
  }
  return {left, right};
}

class ColorLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    label_ = new CColorLabel(&page_);
    // The label's own font is ignored: the page's font decides.
    label_->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    label_->SetTextColor(kSkinYellow);
  }
  QImage Paint() { return label_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  int StripWidth() const { return QFontMetrics(page_.font()).horizontalAdvance(QString(42, QLatin1Char(' '))); }

  QWidget page_;
  CColorLabel* label_ = nullptr;
};

TEST_F(ColorLabelTest, TextLongerThanTheStripIsShownWholeAndCentred) {
  const QString text = QStringLiteral("Connected to the network since 2004/03/21 20:55:07 (1x)");
  ASSERT_GT(text.size(), 42);
  ASSERT_GT(QFontMetrics(page_.font()).horizontalAdvance(text), StripWidth());
  label_->SetText(text);
  label_->resize(label_->sizeHint());

  const QImage image = Paint();
  const auto [left, right] = YellowColumns(image);
  ASSERT_GE(left, 0) << "no text painted";
  EXPECT_GT(left, 0) << "clipped on the left";
  EXPECT_LT(right, image.width() - 1) << "clipped on the right";
  EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 2) << left << ".." << right;
  EXPECT_GT(right - left, StripWidth());
}

TEST_F(ColorLabelTest, StripIsFortyTwoSpacesOfThePagesFontAndTheRestIsSkinBlue) {
  EXPECT_EQ(label_->BackgroundColor(), kSkinBlue);
  EXPECT_EQ(label_->TextColor(), kSkinYellow);
  label_->SetBackgroundColor(Qt::red);
  label_->SetText(QStringLiteral("0 Words"));
  label_->resize(StripWidth() + 61, 40);

  const QImage image = Paint();
  const QRect strip = label_->StripRect();
  EXPECT_EQ(strip.width(), StripWidth());
  EXPECT_LE(std::abs(strip.left() - (label_->width() - 1 - strip.right())), 1);
  const int y = strip.top() + 1;  // above the text's ink
  EXPECT_EQ(QColor(image.pixel(strip.left(), y)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(strip.right(), y)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(strip.left() - 1, y)), kSkinBlue);
  EXPECT_EQ(QColor(image.pixel(strip.right() + 1, y)), kSkinBlue);
  EXPECT_EQ(QColor(image.pixel(strip.center().x(), 0)), kSkinBlue);
}

TEST_F(ColorLabelTest, ScreenReadersReadTheText) {
  label_->SetText(QStringLiteral("2004/03/21 20:55"));
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(label_);
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::StaticText);
  EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("2004/03/21 20:55"));
  label_->SetText(QStringLiteral("00:00:01"));
  EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("00:00:01"));

  // A label the page named says what it is, also while it shows nothing.
  label_->setAccessibleName(QStringLiteral("Session time"));
  EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Session time: 00:00:01"));
  label_->SetText(QString());
  EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Session time"));
}

}  // namespace
}  // namespace orvik
