// The Receive SMS page: the received, sent and card messages. New-message reports arrive here.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"
#include "Seams.h"

namespace orvik {

class CReceiveSmsPage : public CSkinPage, public IMessageReceiver {
 public:
  explicit CReceiveSmsPage(QWidget* parent = nullptr) : CSkinPage(kReceiveSmsBackground, parent) {
    SetPageTitle(QStringLiteral("receiveSmsPage"), QStringLiteral("Receive SMS"));
    picture_ = AddStatusPicture();
  }
  QLabel* StatusPicture() const { return picture_; }
  CardJob ReadNewMessage(std::string unitText) override {
    lastNewMessage_ = std::move(unitText);
    return FinishedJob(true);
  }
  const std::string& LastNewMessage() const { return lastNewMessage_; }

 private:
  QLabel* picture_ = nullptr;
  std::string lastNewMessage_;
};

}  // namespace orvik
