// The Phone page: the keypad and the calls. Call reports of the card arrive here.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"
#include "UiSeams.h"

namespace orvik {

class CPhonePage : public CSkinPage, public ICallReceiver {
 public:
  explicit CPhonePage(QWidget* parent = nullptr) : CSkinPage(kPhoneBackground, parent) {
    SetPageTitle(QStringLiteral("phonePage"), QStringLiteral("Phone"));
    picture_ = AddStatusPicture();
  }
  QLabel* StatusPicture() const { return picture_; }
  void OnCallReport(const std::string& unitText) override { lastCallReport_ = unitText; }
  const std::string& LastCallReport() const { return lastCallReport_; }

 private:
  QLabel* picture_ = nullptr;
  std::string lastCallReport_;
};

}  // namespace orvik
