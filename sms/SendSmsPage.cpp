/*
 * Builds the Send SMS page and connects it to SendRules, which owns the receiver queue, the
 * refusals and the sending itself. Typing trims the text to the message limit and refreshes the
 * byte and part counters. Every queue change rebuilds the receiver table from rules_.Queue(). Send
 * hands the job from SendRules to the window's ICardJobs. SendRules calls back through the View
 * overrides to show status reports, the sending state and the clearing of the sent text.
 * CStatusReportDlg is the modal box each status report appears in.
 */
#include "SendSmsPage.h"

#include <algorithm>

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ClearEdit.h"
#include "QtText.h"
#include "SkinControls.h"
#include "SkinImages.h"
#include "SmsGroupDlg.h"
#include "SmsPacket.h"
#include "SmsWidgets.h"

namespace orvik {
namespace ids = send_sms_ids;

namespace {

constexpr QPoint kSendAt{480, 226};
constexpr int kButtonStep = 42;
constexpr char kYellowText[] = "color: rgb(255, 255, 0);";

QLabel* MakeNote(QWidget* parent, const QString& name, QRect where) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAccessibleName(name);
  label->setStyleSheet(QString::fromLatin1(kYellowText));
  label->setGeometry(where);
  return label;
}

}  // namespace

CSendSmsPage::CSendSmsPage(SmsStores& stores, Services services, QWidget* parent)
    : CSkinPage(kSendSmsBackground, parent),
      services_(std::move(services)),
      rules_(stores, *this, services_.clock ? *services_.clock : systemClock_) {
  SetPageTitle(QStringLiteral("sendSmsPage"), QStringLiteral("Send SMS"));
  SetControlId(this, ids::kPage);
  picture_ = AddStatusPicture();
  clock_ = new CSmsClock(this, QRect(376, 52, 200, 24));

  text_ = MakeMessageEdit(this, ids::kText, QStringLiteral("Message text"), QRect(24, 84, 552, 108), false);
  text_->setPlaceholderText(QStringLiteral("Write the message here"));
  connect(text_, &QTextEdit::textChanged, this, [this] { TextChanged(); });

  counter_ = MakeNote(this, QStringLiteral("Byte count"), QRect(24, 196, 180, 22));
  SetControlId(counter_, ids::kCounter);
  counter_->setText(QStringLiteral("0 Words"));
  parts_ = MakeNote(this, QStringLiteral("Message count"), QRect(210, 196, 200, 22));
  sendingNote_ = MakeNote(this, QStringLiteral("Sending"), QRect(416, 196, 160, 22));
  sendingNote_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  list_ = MakeRowList(this, ids::kReceivers, QStringLiteral("Receivers"), QRect(24, 226, 440, 138));
  model_ = new QStandardItemModel(0, 2, list_);
  model_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Phone Number")});
  list_->setModel(model_);
  list_->setColumnWidth(0, 130);  // "Unknown name" whole
  list_->setColumnWidth(1, 200);
  // The list starts sorted by name. RefillReceivers keeps whatever column and order the user picks
  // later.
  list_->sortByColumn(0, Qt::AscendingOrder);

  send_ = MakeWordButton(this, ids::kSend, kSendImages, QStringLiteral("send"), QStringLiteral("Send"), kSendAt);
  group_ = MakeWordButton(this, ids::kGroup, kGroupImages, QStringLiteral("group"),
                          QStringLiteral("Add receivers (SMS Group)"), kSendAt + QPoint(0, kButtonStep));
  phonebook_ = MakeWordButton(this, ids::kPhonebook, kPhonebookButtonImages, QStringLiteral("phonebook"),
                              QStringLiteral("Choose receivers in the phonebook"), kSendAt + QPoint(0, 2 * kButtonStep));
  connect(send_, &QAbstractButton::clicked, this, [this] { PressSend(); });
  connect(group_, &QAbstractButton::clicked, this, [this] { PressGroup(); });
  connect(phonebook_, &QAbstractButton::clicked, this, [this] {
    if (showPhonebook) showPhonebook();
  });

  menu_ = new QMenu(this);
  QAction* remove = menu_->addAction(QStringLiteral("Delete"));
  remove->setData(ids::kDeleteCommand);
  QAction* removeAll = menu_->addAction(QStringLiteral("DeleteAll"));
  removeAll->setData(ids::kDeleteAllCommand);
  connect(remove, &QAction::triggered, this, [this] { DeleteSelectedReceivers(); });
  connect(removeAll, &QAction::triggered, this, [this] { DeleteAllReceivers(); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowReceiverMenu(at); });
  AddDeleteKey(list_, [this] { DeleteSelectedReceivers(); });
}

CSendSmsPage::~CSendSmsPage() = default;

std::string CSendSmsPage::MessageText() const { return text_->toPlainText().toStdString(); }

void CSendSmsPage::SetMessageText(const std::string& text) {
  text_->setPlainText(ToQString(TrimToMessageLimit(text)));
  text_->moveCursor(QTextCursor::End);
}

// Runs on every textChanged signal.
void CSendSmsPage::TextChanged() {
  // setPlainText below emits textChanged again, and this flag stops that nested call from trimming
  // and recounting a second time.
  if (trimming_) return;
  std::string text = MessageText();
  const std::string_view kept = TrimToMessageLimit(text);
  // Example: pasting a text longer than the limit leaves kept shorter than text. The edit is then
  // rewritten to kept, with the cursor at the end, and the counters describe the trimmed text.
  if (kept.size() < text.size()) {
    // Past the longest message the page sends: what was typed beyond it is not taken.
    trimming_ = true;
    text = std::string(kept);
    text_->setPlainText(ToQString(text));
    text_->moveCursor(QTextCursor::End);
    trimming_ = false;
  }
  counter_->setText(ToQString(ByteCounterText(text)));
  parts_->setText(ToQString(SegmentCountText(text)));
  // Repaints the edit's viewport after each change.
  text_->viewport()->update();
}

int CSendSmsPage::AddReceivers(const std::vector<std::string>& numbers) {
  int added = 0;
  std::string refused;
  for (const std::string& number : numbers) {
    if (const std::optional<std::string> problem = rules_.AddReceiver(number)) {
      // Each refusal text goes on its own line, so several refused numbers give one prompt rather
      // than one per number.
      refused += (refused.empty() ? "" : "\n") + *problem;
    } else {
      ++added;
    }
  }
  // The table is rebuilt once after the whole batch. This happens even when every number was
  // refused.
  RefillReceivers();
  if (!refused.empty() && services_.prompts) {
    services_.prompts->Show("Not added to the receivers:\n" + refused, kPromptCaption, PromptIcon::Information);
  }
  return added;
}

void CSendSmsPage::RefillReceivers() {
  // The table is rebuilt from scratch, with one non-editable row of name and number per queued
  // number, in queue order.
  model_->removeRows(0, model_->rowCount());
  for (const std::string& number : rules_.Queue()) {
    // With no lookup set, every row reads "Unknown name". With a lookup set, its result is shown
    // as given, even when it is empty.
    const std::string name = services_.lookupName ? services_.lookupName(number) : std::string("Unknown name");
    auto* nameItem = new QStandardItem(ToQString(name));
    auto* numberItem = new QStandardItem(ToQString(number));
    nameItem->setEditable(false);
    numberItem->setEditable(false);
    model_->appendRow({nameItem, numberItem});
  }
  // Re-applies the header's current sort column and order, so appended rows take their sorted
  // places.
  list_->sortByColumn(list_->horizontalHeader()->sortIndicatorSection(), list_->horizontalHeader()->sortIndicatorOrder());
}

std::vector<std::string> CSendSmsPage::ShownReceivers() const { return RowTexts(list_); }

void CSendSmsPage::SelectReceiverRows(const std::vector<int>& rows) { SelectListRows(list_, rows); }

void CSendSmsPage::DeleteSelectedReceivers() {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  std::vector<int> gone;
  for (const QModelIndex& index : selected) gone.push_back(index.row());
  // The queue becomes the numbers of the rows left, in the list's order.
  std::vector<std::string> left;
  // Walks the rows in their displayed, sorted order. The kept numbers therefore replace the queue
  // in the order the user sees, not the order they were added.
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (std::find(gone.begin(), gone.end(), r) == gone.end()) left.push_back(model_->item(r, 1)->text().toStdString());
  }
  rules_.SetQueue(left);
  RefillReceivers();
}

void CSendSmsPage::DeleteAllReceivers() {
  rules_.ClearQueue();
  RefillReceivers();
}

void CSendSmsPage::ShowReceiverMenu(const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); }

void CSendSmsPage::PressSend() {
  // A second press while a sending runs, or with no card jobs service, does nothing.
  if (rules_.Sending() || !services_.jobs) return;
  const std::string text = MessageText();
  // A refusal from SendRules is shown as a prompt, and no card job starts.
  if (const std::optional<std::string_view> refusal = rules_.Refusal(text)) {
    if (services_.prompts) services_.prompts->Show(*refusal, kPromptCaption, PromptIcon::Information);
    return;
  }
  services_.jobs->RunCardJob(rules_.Send(text));
}

void CSendSmsPage::PressGroup() {
  CSmsGroupDlg dialog(this);
  // A modal runner, when one is given, runs the dialog in place of exec(). Only an accepted dialog
  // adds numbers.
  const int result = services_.modal ? services_.modal->Run(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return;
  // The group's numbers go straight to SendRules, with no prompt for any it refuses. The table is
  // refreshed once afterwards.
  for (const std::string& number : dialog.Numbers()) rules_.AddReceiver(number);
  RefillReceivers();
}

void CSendSmsPage::ShowStatusReport(const std::string& text) {
  CStatusReportDlg report(ToQString(text), this);
  if (services_.modal) {
    services_.modal->Run(report);
  } else {
    report.exec();
  }
}

void CSendSmsPage::MessageStored() {
  if (onMessageStored) onMessageStored();
}

void CSendSmsPage::SendingChanged(bool sending) {
  send_->setEnabled(!sending);
  sendingNote_->setText(sending ? QStringLiteral("Sending...") : QString());
  if (onSendingChanged) onSendingChanged(sending);
}

void CSendSmsPage::SendingDone(const std::string& text) {
  // What the person wrote meanwhile stays; the text that went out is cleared.
  if (MessageText() != text) return;
  // clear() emits textChanged, so TextChanged recounts first. The next two lines then set the
  // counter and parts labels to their empty-text state.
  text_->clear();
  counter_->setText(QStringLiteral("0 Bytes"));
  parts_->clear();
}

CStatusReportDlg::CStatusReportDlg(const QString& text, QWidget* parent) : QDialog(parent) {
  SetControlId(this, ids::kStatusReport);
  setObjectName(QStringLiteral("statusReport"));
  setWindowTitle(QString::fromLatin1(kStatusReportCaption.data(), static_cast<int>(kStatusReportCaption.size())));
  setAccessibleName(windowTitle());
  text_ = new QLabel(text, this);
  SetControlId(text_, ids::kStatusText);
  text_->setAccessibleName(QStringLiteral("Result"));
  // Plain text format, so a report string is shown as typed and never read as rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setMinimumWidth(240);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setAccessibleName(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString CStatusReportDlg::Text() const { return text_->text(); }

}  // namespace orvik
