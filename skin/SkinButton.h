// The picture buttons of the skinned pages, and the focus sink each skinned page keeps for them.
//
// A CSkinButton shows its focused image while the mouse is over it. The hover look is made by
// moving the keyboard focus: the button takes the focus when the mouse moves onto it and hands it
// to the focus sink (control 1050) of its page when the mouse leaves.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace orvik {

inline constexpr int kFocusSinkId = 1050;

class CSkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CSkinButton(QWidget* parent = nullptr);

  // The three images by resource number. The first call also fixes the button's size to the normal
  // image's natural size; a later setFixedSize wins, and the images are then drawn at the button's
  // size. Loading other images later keeps the size.
  void LoadBitmaps(int normalId, int pressedId, int focusedId);
  bool IsHovered() const { return hovered_; }
  void EnableButton() { setEnabled(true); }
  void DisableButton() { setEnabled(false); }

  // The resource number that the next paint draws: pressed while held down, focused while it has
  // the focus, else normal (a disabled button draws its normal image washed out).
  int ShownImageId() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Clears the hover look and parks the focus on the page's focus sink.
  void Leave();
  QPixmap ImageAtSize(int id) const;

  int normalId_ = 0;
  int pressedId_ = 0;
  int focusedId_ = 0;
  bool hovered_ = false;
};

// The page's focus sink: see CreateFocusSink.
class CFocusSink : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CFocusSink(QWidget* page);

 protected:
  void paintEvent(QPaintEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

// Makes the page's focus sink: a button that can hold the keyboard focus yet is never seen, never
// reached with Tab, lets every click and key pass to the page, and is skipped by screen readers.
// It carries control identifier 1050. Call once per skinned page.
QAbstractButton* CreateFocusSink(QWidget* page);

}  // namespace orvik
