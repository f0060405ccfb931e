// The pieces the message pages share: the see-through yellow fields and the blinking clock.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableView>
#include <QTimer>

#include "ClearEdit.h"
#include "ColorLabel.h"
#include "SkinButton.h"
#include "SkinControls.h"

namespace orvik {

// A read-only one-line field over the skin: no background of its own, yellow text.
QLineEdit* MakeClearField(QWidget* parent, int id, const QString& name, QRect where);
// A message's text over the skin: yellow, framed, no background of its own.
CClearEdit* MakeMessageEdit(QWidget* parent, int id, const QString& name, QRect where, bool readOnly);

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
