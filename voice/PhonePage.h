// The Phone page: the keypad and the calls. Call reports of the card arrive here.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"
#include "Seams.h"

namespace orvik {

class CPhonePage : public CSkinPage, public ICallReceiver {
 public:
  explicit CPhonePage(QWidget* parent = nullptr) : CSkinPage(kPhoneBackground, parent) {
    SetPageTitle(QStringLiteral("phonePage"), QStringLiteral("Phone"));
    picture_ = AddStatusPicture();
  }
  QLabel* StatusPicture() const { return picture_; }
  CardJob OnCallReport(std::string unitText) override {
    lastCallReport_ = std::move(unitText);
    return FinishedJob(true);
  }
  const std::string& LastCallReport() const { return lastCallReport_; }

 private:
  QLabel* picture_ = nullptr;
  std::string lastCallReport_;
};

}  // namespace orvik
