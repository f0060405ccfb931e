// Not a check: renders every skin image, and the skinned controls put together as the pages use
// them, into PNG files in the build tree, for a person to look at after changing the skin.
//   skin-sheet.png    every image at its natural size, with its number
//   skin-zoom.png     the small images at four times their size
//   skin-icon.png     the application icon at desktop sizes
//   skin-widgets.png  a navigation bar and two pages built from the real controls
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "BrushStatic.h"
#include "ClearEdit.h"
#include "ColorLabel.h"
#include "HyperlinkLabel.h"
#include "SkinButton.h"
#include "SkinImages.h"

namespace orvik {
namespace {

const QString kDir = QStringLiteral(ORVIK_SKIN_SHEET_DIR);

// A window area with a stretched skin background, as the pages and the bar paint it.
class Surface : public QWidget {
 public:
  Surface(int imageId, QWidget* parent) : QWidget(parent), imageId_(imageId) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).drawPixmap(0, 0, SkinPixmap(imageId_, size()));
  }

 private:
  int imageId_;
};

// Lays out cells left to right, wrapping at the sheet's width.
QImage Sheet(const std::vector<int>& ids, int scale, int width) {
  const int gap = 12, caption = 16;
  std::vector<QRect> cells;
  int x = gap, y = gap, rowHeight = 0;
  for (int id : ids) {
    const QSize size = SkinImageSize(id) * scale;
    if (x + size.width() + gap > width && x > gap) {
      x = gap;
      y += rowHeight + caption + gap;
      rowHeight = 0;
    }
    cells.emplace_back(QPoint(x, y), size);
    x += std::max(size.width(), 40) + gap;
    rowHeight = std::max(rowHeight, size.height());
  }
  QImage sheet(width, y + rowHeight + caption + gap, QImage::Format_ARGB32);
  sheet.fill(QColor(40, 44, 52));
  QPainter painter(&sheet);
  painter.setPen(Qt::white);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const QRect& cell = cells[i];
    // Images are drawn for the skin's blue; show them on it.
    painter.fillRect(cell, kSkinBlue);
    painter.drawPixmap(cell.topLeft(), SkinPixmap(ids[i], cell.size()));
    painter.drawText(QRect(cell.left(), cell.bottom() + 1, std::max(cell.width(), 40), caption),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(ids[i]));
  }
  return sheet;
}

TEST(SkinSheet, RendersEveryImage) {
  const std::vector<int> ids = SkinImageIds();
  EXPECT_TRUE(Sheet(ids, 1, 1240).save(kDir + QStringLiteral("/skin-sheet.png")));
  std::vector<int> small;
  for (int id : ids) {
    if (SkinImageSize(id).width() <= 128) small.push_back(id);
  }
  EXPECT_TRUE(Sheet(small, 4, 1240).save(kDir + QStringLiteral("/skin-zoom.png")));

  // The application icon at the sizes a desktop shows it, on a light and a dark panel.
  QImage icons(420, 140, QImage::Format_ARGB32);
  icons.fill(QColor(236, 238, 242));
  QPainter painter(&icons);
  painter.fillRect(0, 70, 420, 70, QColor(40, 44, 52));
  int x = 8;
  for (int side : {16, 22, 24, 32, 48, 64}) {
    const QPixmap pixmap = AppIcon().pixmap(side, side);
    painter.drawPixmap(x, 35 - side / 2, pixmap);
    painter.drawPixmap(x, 105 - side / 2, pixmap);
    x += side + 16;
  }
  painter.end();
  EXPECT_TRUE(icons.save(kDir + QStringLiteral("/skin-icon.png")));
}

TEST(SkinSheet, RendersTheControlsOnThePages) {
  QWidget window;
  window.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  window.resize(1212, 452);

  // The navigation bar with its ten buttons: one hovered, one held down, one disabled.
  auto* bar = new Surface(kNavBarBackground, &window);
  bar->setGeometry(0, 0, 600, 72);
  CreateFocusSink(bar);
  const int kButtons[][3] = {{115, 116, 117}, {118, 119, 120}, {154, 144, 145}, {141, 142, 158},
                             {137, 138, 139}, {147, 148, 149}, {133, 134, 135}, {151, 152, 153},
                             {155, 130, 131}, {418, 419, 417}};
  std::vector<CSkinButton*> nav;
  for (int i = 0; i < 10; ++i) {
    auto* b = new CSkinButton(bar);
    b->LoadBitmaps(kButtons[i][0], kButtons[i][1], kButtons[i][2]);
    b->move(4 + i * 59, 8);
    nav.push_back(b);
  }

  // The Internet page.
  auto* internet = new Surface(kInternetBackground, &window);
  internet->setGeometry(0, 72, 600, 380);
  CreateFocusSink(internet);
  const auto line = [internet](const QRect& r, const QString& text) {
    auto* label = new CColorLabel(internet);
    label->setGeometry(r);
    label->SetTextColor(kSkinYellow);
    label->SetText(text);
  };
  line(kInternetStatusLine, QStringLiteral("Connected"));
  line(kInternetClockLine, QStringLiteral("2004/03/21 20:55"));
  line(kInternetSessionLine, QStringLiteral("00:12:41"));
  auto* signal = new QLabel(internet);
  signal->setPixmap(SkinPixmap(112));
  signal->setAlignment(Qt::AlignCenter);
  signal->setGeometry(kInternetSignalSlot);
  auto* connect = new CSkinButton(internet);
  connect->LoadBitmaps(401, 400, 399);
  connect->move(kInternetButtonSlot.topLeft());
  auto* link = new CHyperlinkLabel(internet);
  link->move(236, 330);
  link->SetText(QStringLiteral("www.orvik.example"));

  // The Send SMS page's message edit, counter and a brushed static.
  auto* sms = new Surface(kSendSmsBackground, &window);
  sms->setGeometry(612, 72, 600, 380);
  CreateFocusSink(sms);
  auto* edit = new CClearEdit(sms);
  edit->setGeometry(30, 30, 330, 150);
  edit->setPlainText(QStringLiteral("Meet at the station at seven.\nBring the card reader."));
  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(8);
  cursor.setPosition(22, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  auto* counter = new CColorLabel(sms);
  counter->setGeometry(30, 190, 330, 22);
  counter->SetTextColor(kSkinYellow);
  counter->SetText(QStringLiteral("53/140 Bytes"));
  auto* stat = new CBrushStatic(kSkinBlue, sms);
  stat->setText(QStringLiteral("Receivers"));
  stat->setGeometry(380, 30, 190, 22);

  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  nav[1]->setFocus();  // hovered look
  nav[3]->setDown(true);
  nav[6]->DisableButton();

  QImage shot(window.size(), QImage::Format_ARGB32);
  shot.fill(QColor(40, 44, 52));
  {
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, bar->grab());
    painter.drawPixmap(0, 72, internet->grab());
    painter.drawPixmap(612, 72, sms->grab());
    // The connect button in its three states (normal, pressed, focused), beside the bar; grabbed
    // through its page so that the page's background shows around it.
    for (int i = 0; i < 3; ++i) {
      connect->setDown(i == 1);
      if (i == 2) connect->setFocus();
      painter.drawPixmap(620 + i * 140, 16, internet->grab(connect->geometry().adjusted(-4, -4, 4, 4)));
    }
  }
  EXPECT_TRUE(shot.save(kDir + QStringLiteral("/skin-widgets.png")));
}

}  // namespace
}  // namespace orvik
