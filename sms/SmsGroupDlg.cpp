/*
 * Builds the "SMS Group" dialog, where receiver numbers are typed one at a time and collected in a
 * list that the caller reads through Numbers() once the dialog is accepted. Add runs from the Add
 * button or from Enter in the field. It checks the trimmed text with ReceiverProblem. It either
 * appends a row or shows the reason in the problem label, which the next keystroke hides again.
 * Delete and DeleteAll act only on the list. Nothing here refuses a number that is already listed.
 */
#include "SmsGroupDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "QtText.h"
#include "SkinImages.h"
#include "SmsPacket.h"

namespace orvik {
namespace ids = sms_group_ids;

namespace {

// Turning auto-default off keeps a focused button from becoming the dialog's default, so Enter
// never lands on OK or Cancel by accident; Add is made the default separately.
QPushButton* MakeButton(const QString& text, int id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  SetControlId(button, id);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CSmsGroupDlg::CSmsGroupDlg(QWidget* parent) : QDialog(parent) {
  SetControlId(this, ids::kDialog);
  setObjectName(QStringLiteral("smsGroupDialog"));
  setWindowTitle(QStringLiteral("SMS Group"));
  setAccessibleName(QStringLiteral("SMS Group"));

  auto* receiverLabel = new QLabel(QStringLiteral("Receiver"), this);
  number_ = new QLineEdit(this);
  SetControlId(number_, ids::kNumber);
  number_->setAccessibleName(QStringLiteral("Receiver"));
  // The field takes 64 characters, more than a receiver may hold, so an over-long number reaches
  // ReceiverProblem and is refused with its reason instead of being cut silently.
  number_->setMaxLength(64);
  receiverLabel->setBuddy(number_);
  auto* add = MakeButton(QStringLiteral("Add"), ids::kAdd, this);
  add->setDefault(true);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: rgb(176, 0, 32);"));
  problem_->hide();

  list_ = new QTreeWidget(this);
  SetControlId(list_, ids::kList);
  list_->setAccessibleName(QStringLiteral("Receivers"));
  list_->setHeaderLabels({QStringLiteral("Phone number")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are kept in ascending text order, so Numbers() returns them sorted rather than in entry
  // order; for example, "+44…" comes before "0…" because '+' sorts below '0'.
  list_->setSortingEnabled(true);
  list_->sortByColumn(0, Qt::AscendingOrder);
  auto* deleteAll = MakeButton(QStringLiteral("DeleteAll"), ids::kDeleteAll, this);
  auto* remove = MakeButton(QStringLiteral("Delete"), ids::kDelete, this);
  ok_ = MakeButton(QStringLiteral("OK"), 1, this);
  auto* cancel = MakeButton(QStringLiteral("Cancel"), 2, this);

  auto* top = new QHBoxLayout;
  top->addWidget(receiverLabel);
  top->addWidget(number_, 1);
  top->addWidget(add);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(deleteAll);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(problem_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(360, 320);

  connect(add, &QPushButton::clicked, this, [this] { Add(); });
  connect(number_, &QLineEdit::returnPressed, this, [this] { Add(); });
  // textEdited fires only for the person's typing, not for the clear() calls in Add, so a shown
  // reason stays until the person starts mending the number.
  connect(number_, &QLineEdit::textEdited, this, [this] { problem_->hide(); });
  connect(deleteAll, &QPushButton::clicked, this, [this] { DeleteAll(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSmsGroupDlg::Add() {
  const std::string number = number_->text().trimmed().toStdString();
  // A field holding only spaces trims to nothing; it is emptied and no reason is shown.
  if (number.empty()) {
    number_->clear();
    return;
  }
  // On refusal the text stays and is selected, so the next keystroke replaces the whole rejected
  // number.
  if (const std::optional<std::string> problem = ReceiverProblem(number)) {
    problem_->setText(ToQString(*problem));
    problem_->show();
    number_->setFocus();
    number_->selectAll();
    return;
  }
  problem_->hide();
  auto* row = new QTreeWidgetItem(list_, {ToQString(number)});
  row->setData(0, Qt::AccessibleTextRole, ToQString(number));
  number_->clear();
  number_->setFocus();
}

// selectedItems() returns its own list, so deleting each item, which also takes it out of the
// tree, does not disturb the loop.
void CSmsGroupDlg::DeleteSelected() {
  for (QTreeWidgetItem* item : list_->selectedItems()) delete item;
}

void CSmsGroupDlg::DeleteAll() { list_->clear(); }

std::vector<std::string> CSmsGroupDlg::Numbers() const {
  std::vector<std::string> numbers;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const std::string number = list_->topLevelItem(i)->text(0).toStdString();
    if (!number.empty()) numbers.push_back(number);
  }
  return numbers;
}

}  // namespace orvik
