// The About box: the program's name and version, and the link to the maker's site whose click
// writes a mail to the service address.
#pragma once

#include <QDialog>

#include "HyperlinkLabel.h"
#include "PageSeams.h"

namespace orvik {

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(UrlOpener openUrl, QWidget* parent = nullptr);
  CHyperlinkLabel* Link() const { return link_; }

 private:
  CHyperlinkLabel* link_ = nullptr;
};

}  // namespace orvik
