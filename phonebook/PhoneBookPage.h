// The Phonebook page: the contacts on the computer and on the card's R-UIM.
#pragma once

#include <string>

#include <QLabel>

#include "SkinPage.h"

namespace orvik {

class CPhoneBookPage : public CSkinPage {
 public:
  explicit CPhoneBookPage(QWidget* parent = nullptr) : CSkinPage(kPhonebookBackground, parent) {
    SetPageTitle(QStringLiteral("phonebookPage"), QStringLiteral("Phonebook"));

  }

 private:

};

}  // namespace orvik
