/*
 * Builds the About dialog: the application icon at 64 by 64 pixels on the left and, on the right,
 * a column with the bold name, the version taken from ORVIK_VERSION, a short description and the
 * hyperlink label, all above an OK button. The link label receives the web address as its text,
 * the service mail address and the URL opener passed in.
 */
#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "NavBar.h"
#include "SkinImages.h"

namespace orvik {

CAboutDlg::CAboutDlg(UrlOpener openUrl, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("About"));
  setWindowIcon(AppIcon());

  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(64, 64));
  icon->setAccessibleName(QStringLiteral("ORVIK CDMA2000 1x icon"));

  auto* name = new QLabel(QStringLiteral("<b>ORVIK CDMA2000 1x</b>"), this);
  name->setTextFormat(Qt::RichText);
  name->setAccessibleName(QStringLiteral("ORVIK CDMA2000 1x"));
  auto* version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(ORVIK_VERSION)), this);
  auto* what = new QLabel(QStringLiteral("Manager for the CDMA2000 1x data card:\nInternet, calls, messages and phonebook."),
                          this);

  link_ = new CHyperlinkLabel(this);
  SetControlId(link_, 1117);
  link_->setText(QString::fromLatin1(kWebAddress));
  link_->SetMailAddress(QString::fromLatin1(kServiceMailAddress));
  // The opener is moved into the link, so openUrl is empty from here on.
  link_->SetOpener(std::move(openUrl));

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addWidget(what);
  text->addWidget(link_);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(text);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // The dialog takes the size its contents ask for and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace orvik
