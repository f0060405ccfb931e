// The Send SMS page: writing a message and sending it to the receivers of the queue.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"

namespace orvik {

class CSendSmsPage : public CSkinPage {
 public:
  explicit CSendSmsPage(QWidget* parent = nullptr) : CSkinPage(kSendSmsBackground, parent) {
    SetPageTitle(QStringLiteral("sendSmsPage"), QStringLiteral("Send SMS"));
    picture_ = AddStatusPicture();
  }
  QLabel* StatusPicture() const { return picture_; }

 private:
  QLabel* picture_ = nullptr;
};

}  // namespace orvik
