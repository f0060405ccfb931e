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
    setObjectName(QStringLiteral("phonePage"));
    setAccessibleName(QStringLiteral("Phone"));
    auto* title = new QLabel(QStringLiteral("Phone"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 18pt; font-weight: 600;"));
    title->setGeometry(24, 12, 300, 36);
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
