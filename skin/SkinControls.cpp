/*
 * Builders and helpers for the controls the skinned pages share. MakeWordButton and MakeRowList
 * create a widget, tag it with its control identifier and place it; AddDeleteKey binds the Delete
 * key on a list; RowTexts and SelectListRows read a list's rows and select them by position.
 */
#include "SkinControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "SkinImages.h"

namespace orvik {

CSkinButton* MakeWordButton(QWidget* parent, int id, int firstImage, const QString& name, const QString& description,
                            QPoint at) {
  auto* button = new CSkinButton(parent);
  SetControlId(button, id);
  button->setObjectName(name);
  // The three images are consecutive resource numbers: firstImage 672 gives normal 672, pressed
  // 673 and focused 674. LoadBitmaps then fixes the button at the normal image's natural size.
  button->LoadBitmaps(firstImage, firstImage + 1, firstImage + 2);
  button->setAccessibleName(description);
  button->setToolTip(description);
  button->move(at);
  return button;
}

QTableView* MakeRowList(QWidget* parent, int id, const QString& name, QRect where) {
  auto* list = new QTableView(parent);
  SetControlId(list, id);
  list->setAccessibleName(name);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->setSortingEnabled(true);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(22);
  list->horizontalHeader()->setStretchLastSection(true);
  list->horizontalHeader()->setHighlightSections(false);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setGeometry(where);
  list->setCornerButtonEnabled(false);
  // Names every QAbstractButton child the table holds at this point, so the corner button has a
  // readable accessible name.
  for (QAbstractButton* corner : list->findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("Select all rows"));
  }
  return list;
}

void AddDeleteKey(QAbstractItemView* list, std::function<void()> action) {
  auto* deleteKey = new QAction(list);
  deleteKey->setShortcut(QKeySequence::Delete);
  // WidgetShortcut: the key fires only while the list itself has the focus, not anywhere else on
  // the page.
  deleteKey->setShortcutContext(Qt::WidgetShortcut);
  list->addAction(deleteKey);
  QObject::connect(deleteKey, &QAction::triggered, list, std::move(action));
}

std::vector<std::string> RowTexts(const QTableView* list) {
  const QAbstractItemModel* model = list->model();
  std::vector<std::string> rows;
  for (int r = 0; r < model->rowCount(); ++r) {
    std::string row;
    for (int c = 0; c < model->columnCount(); ++c) {
      // A separator goes before every column but the first, so cells "a", "" and "c" give "a||c".
      row += (c ? "|" : "") + model->index(r, c).data().toString().toStdString();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void SelectListRows(QTableView* list, const std::vector<int>& rows) {
  list->clearSelection();
  for (int row : rows) {
    // Selecting column 0 with the Rows flag selects the whole row. The clearSelection above makes
    // the result exactly these rows.
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

}  // namespace orvik
