// A multi-line edit that shows its yellow text straight over the skin: no frame, no background of
// its own. While text is selected by dragging it repaints on every move, so the selection never
// leaves traces on the see-through background. Works read-only as well.
#pragma once

#include <QTextEdit>

namespace orvik {

class CClearEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit CClearEdit(QWidget* parent = nullptr);

  bool IsDragging() const { return dragging_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool dragging_ = false;
};

}  // namespace orvik
