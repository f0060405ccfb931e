/*
 * Puts the program's icon and its Open, About and Exit menu in the notification area. Each menu
 * entry calls the matching optional callback only if it is set. The menu is held by unique_ptr
 * because it has no widget parent, while the icon is a QObject child of this.
 */
#include "TrayIcon.h"

#include "SkinImages.h"

namespace orvik {

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
  menu_->setObjectName(QStringLiteral("trayMenu"));
  menu_->setAccessibleName(QStringLiteral("ORVIK CDMA2000 1x"));
  QAction* open = menu_->addAction(QStringLiteral("Buka(&O)"), [this] {
    if (onOpen) onOpen();
  });
  menu_->addAction(QStringLiteral("Tentang Kami(&A)"), [this] {
    if (onAbout) onAbout();
  });
  menu_->addSeparator();
  menu_->addAction(QStringLiteral("Keluar(&E)"), [this] {
    if (onExit) onExit();
  });
  // Open is the menu's default action.
  menu_->setDefaultAction(open);

  icon_ = new QSystemTrayIcon(AppIcon(), this);
  icon_->setToolTip(QStringLiteral("ORVIK CDMA2000 1x"));
  icon_->setContextMenu(menu_.get());
  QObject::connect(icon_, &QSystemTrayIcon::activated, this,
                   [this](QSystemTrayIcon::ActivationReason reason) { Activate(reason); });
}

// Hides the icon so it leaves the notification area before the object is destroyed.
CTrayIcon::~CTrayIcon() { icon_->hide(); }

void CTrayIcon::Show() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) icon_->show();
}

void CTrayIcon::Hide() { icon_->hide(); }

bool CTrayIcon::IsShown() const { return icon_->isVisible(); }

bool CTrayIcon::CanHideWindow() const { return QSystemTrayIcon::isSystemTrayAvailable() && icon_->isVisible(); }

void CTrayIcon::Activate(QSystemTrayIcon::ActivationReason reason) {
  // A single click (Trigger) opens the window as a double click does.
  if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
    if (onOpen) onOpen();
  }
}

bool CTrayIcon::Notify(const QString& title, const QString& text) {
  // Recorded before the checks, so LastNotification holds the text even when nothing is shown.
  lastNotification_ = title + QStringLiteral(": ") + text;
  if (!IsShown() || !QSystemTrayIcon::supportsMessages()) return false;
  // Shown for 8000 ms.
  icon_->showMessage(title, text, QSystemTrayIcon::Information, 8000);
  return true;
}

}  // namespace orvik
