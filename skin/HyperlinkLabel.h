// A text label that looks and behaves like a link: underlined, coloured by state, a hand cursor, a
// tooltip with its target, and a click (or Enter/Space when focused) that opens a "mailto:" URL of
// the service address through the opener the program provides. The label's own target is shown,
// not opened.
#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>
#include <functional>

namespace orvik {

class CHyperlinkLabel : public QLabel {
  Q_OBJECT

 public:
  // How a URL is opened: the program passes QDesktopServices::openUrl, tests a recorder. Without
  // one a click does nothing.
  using Opener = std::function<void(const QUrl&)>;

  explicit CHyperlinkLabel(QWidget* parent = nullptr);

  // The label's text; when it is empty the target is shown instead. Use this rather than setText
  // so that the label is refitted to the new text.
  void SetText(const QString& text);
  // The link's target, shown as the tooltip; empty means "the text".
  void SetTarget(const QString& target);
  QString Target() const;
  void SetMailAddress(const QString& address) { mailAddress_ = address; }
  QString MailAddress() const { return mailAddress_; }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  void SetVisited(bool visited);
  bool IsVisited() const { return visited_; }
  bool IsHovering() const { return hovering_; }

  QColor LinkColor() const { return linkColor_; }
  QColor VisitedColor() const { return visitedColor_; }
  QColor HoverColor() const { return hoverColor_; }
  // The colour the text is drawn in now.
  QColor CurrentColor() const;

  // Opens "mailto:" + the mail address (nothing when no address or opener is set). Does not mark
  // the link visited.
  void Activate();

  // Resizes the label to its text, keeping its top-left corner; a horizontally centred label keeps
  // its centre, a right-aligned one its right edge, a vertically centred one its vertical centre.
  void AdjustToFit();

 protected:
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetHovering(bool hovering);
  void Refresh();  // tooltip, colour and size after the text or target changed
  void ApplyColor();

  QString target_;
  QString mailAddress_;
  Opener opener_;
  QColor linkColor_{0x00, 0x00, 0xEE};
  QColor visitedColor_{0x55, 0x1A, 0x8B};
  QColor hoverColor_;
  bool visited_ = false;
  bool hovering_ = false;
  bool pressed_ = false;
};

}  // namespace orvik
