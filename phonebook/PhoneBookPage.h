// The Phonebook page: the contacts on the computer and on the card's R-UIM.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"
#include "UiSeams.h"

namespace orvik {

class CPhoneBookPage : public CSkinPage {
 public:
  explicit CPhoneBookPage(QWidget* parent = nullptr) : CSkinPage(kPhonebookBackground, parent) {
    setObjectName(QStringLiteral("phonebookPage"));
    setAccessibleName(QStringLiteral("Phonebook"));
    auto* title = new QLabel(QStringLiteral("Phonebook"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 18pt; font-weight: 600;"));
    title->setGeometry(24, 12, 300, 36);

  }

 private:

};

}  // namespace orvik
