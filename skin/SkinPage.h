// A page of the skinned window: its background image stretched over the whole page, the focus
// sink that skinned buttons hand the focus back to, and the page's signal picture where it has one.
#pragma once

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "SkinImages.h"
#include "SkinButton.h"

namespace orvik {

inline constexpr int kWindowWidth = 600;
inline constexpr int kNavBarHeight = 72;
inline constexpr int kPageHeight = 380;
inline constexpr int kStatusPictureId = 1020;
inline constexpr QSize kSignalPictureSize{50, 28};  // the 25 by 14 images, drawn at twice their size

// Fills the widget with the skin image `backgroundId`, stretched; plain blue if there is none.
inline void PaintSkinBackground(QWidget* widget, int backgroundId) {
  QPainter painter(widget);
  const QPixmap background = SkinPixmap(backgroundId, widget->size());
  if (background.isNull()) {
    painter.fillRect(widget->rect(), kSkinBlue);
  } else {
    painter.drawPixmap(widget->rect(), background);
  }
}

class CSkinPage : public QWidget {
 public:
  CSkinPage(int backgroundId, QWidget* parent) : QWidget(parent), backgroundId_(backgroundId) {
    setFixedSize(kWindowWidth, kPageHeight);
    CreateFocusSink(this);
  }

  // Names the page (object name, accessible name) and shows its title at the top left.
  void SetPageTitle(const QString& objectName, const QString& title) {
    setObjectName(objectName);
    setAccessibleName(title);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("pageTitle"));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 18pt; font-weight: 600;"));
    label->setGeometry(24, 12, 300, 36);
  }

  // The signal picture (control 1020), at the page's top right corner unless placed elsewhere.
  QLabel* AddStatusPicture(QRect where = {}) {
    auto* picture = new QLabel(this);
    SetControlId(picture, kStatusPictureId);
    picture->setObjectName(QStringLiteral("statusPicture"));
    picture->setAccessibleName(QStringLiteral("Signal strength"));
    picture->setAlignment(Qt::AlignCenter);
    if (where.isNull()) {
      where = QRect(kWindowWidth - kSignalPictureSize.width() - 16, 12, kSignalPictureSize.width(),
                    kSignalPictureSize.height());
    }
    picture->setGeometry(where);
    picture->setScaledContents(false);
    picture->setPixmap(SkinPixmap(112, kSignalPictureSize));
    return picture;
  }

 protected:
  void paintEvent(QPaintEvent*) override { PaintSkinBackground(this, backgroundId_); }

 private:
  int backgroundId_;
};

}  // namespace orvik
