// A one-line text on the skin's blue, for clocks and counters: the text centred over a strip of
// background colour the width of 42 spaces, everything around it erased to the skin's blue.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvik {

class CColorLabel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStripSpaces = 42;

  explicit CColorLabel(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const { return text_; }
  void SetTextColor(const QColor& color);
  QColor TextColor() const { return textColor_; }
  void SetBackgroundColor(const QColor& color);
  QColor BackgroundColor() const { return backgroundColor_; }

  // The font the label draws with: its parent's (the page's), else its own.
  QFont TextFont() const;
  // The background strip for the current size: 42 spaces wide, one line high, centred.
  QRect StripRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  QColor textColor_{0, 0, 0};
  QColor backgroundColor_;
};

}  // namespace orvik
