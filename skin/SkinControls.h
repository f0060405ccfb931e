// Controls the skinned pages share: the labelled skin buttons and the lists of rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// The Delete key on the list runs `action`.
void AddDeleteKey(QAbstractItemView* list, std::function<void()> action);
// The rows of a list as shown, top to bottom, each row's column texts joined by "|" (hidden
// columns too, as empty texts where they hold nothing).
std::vector<std::string> RowTexts(const QTableView* list);
// Selects the rows at these positions (top to bottom), as the user would.
void SelectListRows(QTableView* list, const std::vector<int>& rows);

}  // namespace orvik
