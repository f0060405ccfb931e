#include "SkinControls.h"

#include <QAbstractButton>
#include <QHeaderView>

#include "SkinImages.h"

namespace orvik {

CSkinButton* MakeWordButton(QWidget* parent, int id, int firstImage, const QString& name, const QString& description,
                            QPoint at) {
  auto* button = new CSkinButton(parent);
  SetControlId(button, id);
  button->setObjectName(name);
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
  for (QAbstractButton* corner : list->findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("Select all rows"));
  }
  return list;
}

}  // namespace orvik
