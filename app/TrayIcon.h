// The icon in the notification area, with its menu: open the window, About, quit.
#pragma once

#include <functional>
#include <memory>

#include <QMenu>
#include <QSystemTrayIcon>

namespace orvik {

class CTrayIcon : public QObject {
 public:
  static constexpr int kIconId = 403;

  explicit CTrayIcon(QObject* parent = nullptr);
  ~CTrayIcon() override;

  std::function<void()> onOpen;
  std::function<void()> onAbout;
  std::function<void()> onExit;

  // Shows the icon (with the tip) when the desktop has a notification area.
  void Show();
  void Hide();
  bool IsShown() const;
  // Where a hidden window can come back from: a notification area exists and the icon is in it.
  bool CanHideWindow() const;

  // A desktop notification from the icon, where the desktop shows them; false where it cannot.
  bool Notify(const QString& title, const QString& text);
  // The last notification given (tests).
  QString LastNotification() const { return lastNotification_; }

  QMenu* Menu() const { return menu_.get(); }
  QSystemTrayIcon* Icon() const { return icon_; }
  // A click of the icon: a double click (or a single one, as many Linux desktops send only those)
  // opens the window.
  void Activate(QSystemTrayIcon::ActivationReason reason);

 private:
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* icon_ = nullptr;
  QString lastNotification_;
};

}  // namespace orvik
