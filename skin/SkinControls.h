// Controls the skinned pages share: the labelled skin buttons and the lists of rows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTableView>

#include "SkinButton.h"

namespace orvik {

// A labelled skin button (images: normal, pressed, focused from firstImage), 96 by 32, with its
// description as accessible name and tooltip.
CSkinButton* MakeWordButton(QWidget* parent, int id, int firstImage, const QString& name, const QString& description,
                            QPoint at);
// A list of rows: whole rows selected, several at once, grid lines, sortable by a header click,
// a right-click menu asked for with customContextMenuRequested.
QTableView* MakeRowList(QWidget* parent, int id, const QString& name, QRect where);

}  // namespace orvik
