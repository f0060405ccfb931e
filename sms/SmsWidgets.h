// The pieces the message pages share: the labelled skin buttons, the see-through yellow fields,
// the lists, and the blinking clock.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableView>
#include <QTimer>

#include "ClearEdit.h"
#include "ColorLabel.h"
#include "SkinButton.h"

namespace orvik {

// A labelled skin button (images: normal, pressed, focused from firstImage), 96 by 32.
CSkinButton* MakeWordButton(QWidget* parent, int id, int firstImage, const QString& name, const QString& description,
                            QPoint at);
// A read-only one-line field over the skin: no background of its own, yellow text.
QLineEdit* MakeClearField(QWidget* parent, int id, const QString& name, QRect where);
// A message's text over the skin: yellow, framed, no background of its own.
CClearEdit* MakeMessageEdit(QWidget* parent, int id, const QString& name, QRect where, bool readOnly);
// A list of rows: whole rows selected, several at once, grid lines, sorted by the first column.
QTableView* MakeMessageList(QWidget* parent, int id, const QString& name, QRect where);

// The clock of the message pages: "2004/03/21 20:55" at first, then the local time every second
// with a blinking colon.
class CSmsClock : public CColorLabel {
 public:
  CSmsClock(QWidget* parent, QRect where);
  void Tick();

 private:
  QTimer timer_;
  bool blink_ = true;
};

}  // namespace orvik
