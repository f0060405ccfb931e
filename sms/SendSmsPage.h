// The Send SMS page: writing a message and sending it to the receivers of the queue.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"
#include "UiSeams.h"

namespace orvik {

class CSendSmsPage : public CSkinPage {
 public:
  explicit CSendSmsPage(QWidget* parent = nullptr) : CSkinPage(kSendSmsBackground, parent) {
    setObjectName(QStringLiteral("sendSmsPage"));
    setAccessibleName(QStringLiteral("Send SMS"));
    auto* title = new QLabel(QStringLiteral("Send SMS"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 18pt; font-weight: 600;"));
    title->setGeometry(24, 12, 300, 36);
    picture_ = AddStatusPicture();
  }
  QLabel* StatusPicture() const { return picture_; }

 private:
  QLabel* picture_ = nullptr;
};

}  // namespace orvik
