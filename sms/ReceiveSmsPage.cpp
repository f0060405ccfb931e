/*
 * Runs the Receive SMS page, which lists one of three views chosen in a combo box: received
 * messages, sent messages, or those on the card's UIM. Refill rebuilds the table from stores_
 * whenever the view changes, the page is shown, or ListChanged names the view on screen; each row
 * keeps its raw record so the selection maps back to it. Selected rows fill the fields below. The
 * buttons, the Delete key and the menu edit the stores directly for the local views, but queue
 * card jobs for the UIM view, and cardWork_ and cardBusy_ keep card deletes off meanwhile.
 */
#include "ReceiveSmsPage.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include "ClearEdit.h"
#include "QtText.h"
#include "SkinControls.h"
#include "SkinImages.h"
#include "SmsWidgets.h"

namespace orvik {
namespace ids = receive_sms_ids;

namespace {

// Role on each row's first cell that holds the whole stored record, so a selected row still maps
// back to its record after sorting and the name lookup have changed what is shown.
constexpr int kRecordRole = Qt::UserRole + 1;
constexpr QPoint kButtonsAt{24, 340};
// 96-pixel buttons 8 pixels apart, which puts the four buttons at x = 24, 128, 232 and 336.
constexpr int kButtonStep = 104;

// Text of the view, used in the combo box and in the delete-all question.
const char* ViewName(SmsView view) {
  switch (view) {
    case SmsView::Received:
      return "Received";
    case SmsView::Sent:
      return "Sent";
    case SmsView::Uim:
      return "UIM";
  }
  return "";
}

// A message's text on one line of the list; the field below shows it whole.
QString OneLine(const std::string& text) {
  QString line = ToQString(text);
  // CRLF is replaced first so that it becomes one space, not two: "a\r\nb" gives "a b". A lone LF
  // or CR then becomes one space each.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line;
}

QStandardItem* Cell(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

// Warning text for a record file that failed to load, with the loader's own error inside the
// parentheses.
std::string FileWords(const RecordFile& file, std::string_view name) {
  return std::string(name) + " cannot be read (" + file.LoadError() +
         "): it is left as it is, and changes to this list are not saved.";
}

}  // namespace

CReceiveSmsPage::CReceiveSmsPage(SmsStores& stores, Services services, QWidget* parent)
    : CSkinPage(kReceiveSmsBackground, parent), stores_(stores), services_(services), rules_(stores, *this) {
  SetPageTitle(QStringLiteral("receiveSmsPage"), QStringLiteral("Receive SMS"));
  SetControlId(this, ids::kPage);
  picture_ = AddStatusPicture();
  clock_ = new CSmsClock(this, QRect(376, 52, 200, 24));

  view_ = new QComboBox(this);
  SetControlId(view_, ids::kView);
  view_->setAccessibleName(QStringLiteral("Messages to show"));
  // View and SetView convert between the combo position and SmsView, so the items must be added in
  // this order.
  for (SmsView view : {SmsView::Received, SmsView::Sent, SmsView::Uim}) view_->addItem(QString::fromLatin1(ViewName(view)));
  view_->setGeometry(24, 52, 140, 26);

  list_ = MakeRowList(this, ids::kList, QStringLiteral("Messages"), QRect(24, 84, 552, 150));
  model_ = new QStandardItemModel(0, 3, list_);
  model_->setHorizontalHeaderLabels({QStringLiteral("Receiver"), QStringLiteral("Date"), QStringLiteral("Message")});
  list_->setModel(model_);
  // Sets the initial sort indicator, which Refill reads back to keep the user's chosen column and
  // order.
  list_->sortByColumn(0, Qt::AscendingOrder);

  number_ = MakeClearField(this, ids::kNumber, QStringLiteral("Number"), QRect(24, 240, 180, 24));
  date_ = MakeClearField(this, ids::kDate, QStringLiteral("Date"), QRect(212, 240, 180, 24));
  notice_ = new QLabel(this);
  notice_->setObjectName(QStringLiteral("notice"));
  notice_->setWordWrap(true);
  notice_->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 8pt;"));
  notice_->setGeometry(400, 236, 176, 32);
  text_ = MakeMessageEdit(this, ids::kText, QStringLiteral("Message"), QRect(24, 270, 552, 62), true);

  deleteAll_ = MakeWordButton(this, ids::kDeleteAll, kDeleteAllImages, QStringLiteral("deleteAll"),
                              QStringLiteral("Delete all messages of this list"), kButtonsAt);
  delete_ = MakeWordButton(this, ids::kDelete, kDeleteImages, QStringLiteral("delete"),
                           QStringLiteral("Delete the selected messages"), kButtonsAt + QPoint(kButtonStep, 0));
  transfer_ = MakeWordButton(this, ids::kTransfer, kTransferImages, QStringLiteral("transfer"),
                             QStringLiteral("Forward the message (Transfer)"), kButtonsAt + QPoint(2 * kButtonStep, 0));
  reply_ = MakeWordButton(this, ids::kReply, kReplyImages, QStringLiteral("reply"),
                          QStringLiteral("Reply to the sender"), kButtonsAt + QPoint(3 * kButtonStep, 0));
  connect(deleteAll_, &QAbstractButton::clicked, this, [this] { DeleteAll(); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { DeleteSelected(); });
  connect(transfer_, &QAbstractButton::clicked, this, [this] { TransferSelected(); });
  connect(reply_, &QAbstractButton::clicked, this, [this] { ReplySelected(); });

  menu_ = new QMenu(this);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowMenu(at); });
  // The Delete key is not disabled along with the buttons, so DeleteSelected repeats the card-busy
  // check itself.
  AddDeleteKey(list_, [this] { DeleteSelected(); });

  connect(view_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  // Connected after setModel, because setting a model gives the view a new selection model.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ShowSelection(); });
  Refill();
}

CReceiveSmsPage::~CReceiveSmsPage() = default;

void CReceiveSmsPage::showEvent(QShowEvent* event) {
  CSkinPage::showEvent(event);
  // The phonebook may know a sender by now.
  Refill();
}

// The index is clamped into 0..2, so -1 (no current item) reads as the first combo entry.
SmsView CReceiveSmsPage::View() const { return static_cast<SmsView>(std::clamp(view_->currentIndex(), 0, 2)); }

void CReceiveSmsPage::SetView(SmsView view) { view_->setCurrentIndex(static_cast<int>(view)); }

void CReceiveSmsPage::Refill() {
  const SmsView view = View();
  model_->removeRows(0, model_->rowCount());
  // The UIM view has a fourth column, the message's index on the card.
  model_->setColumnCount(view == SmsView::Uim ? 4 : 3);
  QStringList titles{view == SmsView::Sent ? QStringLiteral("Receiver") : QStringLiteral("Sender"),
                     QStringLiteral("Date"), QStringLiteral("Message")};
  if (view == SmsView::Uim) titles << QStringLiteral("Index");
  model_->setHorizontalHeaderLabels(titles);
  for (const std::string& record : stores_.Records(view)) {
    const SmsFields fields = SplitRecord(view, record);
    // The contact's name where the phonebook knows the number; the field below shows the number.
    std::string who = services_.lookupName ? services_.lookupName(fields.number) : std::string();
    // Without a lookup service, or when the lookup returns nothing, the number itself is shown.
    if (who.empty()) who = fields.number;
    QList<QStandardItem*> row{Cell(ToQString(who)), Cell(ToQString(fields.date)), Cell(OneLine(fields.text))};
    row[0]->setToolTip(ToQString(fields.number));
    if (view == SmsView::Uim) row << Cell(ToQString(fields.index));
    row[0]->setData(ToQString(record), kRecordRole);
    model_->appendRow(row);
  }
  // Fixed widths for the first columns; the last column stretches over whatever remains of the
  // 552-pixel list.
  list_->setColumnWidth(0, 100);
  list_->setColumnWidth(1, 150);
  if (view == SmsView::Uim) list_->setColumnWidth(2, 196);
  // Re-sorts by the header's current indicator, so a column the user clicked stays sorted after
  // the rows are rebuilt.
  list_->sortByColumn(list_->horizontalHeader()->sortIndicatorSection(), list_->horizontalHeader()->sortIndicatorOrder());
  // The rows were just removed, so the selection is empty and this clears the fields below.
  ShowSelection();
  ShowFileNotice();
  UpdateButtons();
}

QStringList CReceiveSmsPage::ColumnTitles() const {
  QStringList titles;
  for (int c = 0; c < model_->columnCount(); ++c) titles << model_->headerData(c, Qt::Horizontal).toString();
  return titles;
}

std::vector<std::string> CReceiveSmsPage::ShownRows() const { return RowTexts(list_); }

void CReceiveSmsPage::SelectRows(const std::vector<int>& rows) { SelectListRows(list_, rows); }

std::vector<CReceiveSmsPage::Row> CReceiveSmsPage::SelectedRows() const {
  QModelIndexList selected = list_->selectionModel()->selectedRows();
  // selectedRows() returns rows in selection order. Sorting them by row gives the top-to-bottom
  // order on screen, which ShowSelection and TransferSelected rely on.
  std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<Row> rows;
  for (const QModelIndex& index : selected) {
    const std::string record = model_->item(index.row(), 0)->data(kRecordRole).toString().toStdString();
    // Split again with the current view's layout, so the result matches what Refill showed.
    rows.push_back({record, SplitRecord(View(), record)});
  }
  return rows;
}

void CReceiveSmsPage::ShowSelection() {
  const std::vector<Row> rows = SelectedRows();
  if (rows.empty()) {
    number_->clear();
    date_->clear();
    text_->clear();
  } else {
    // With several rows selected, the lowest one on screen is shown: rows 2 and 5 selected show
    // row 5.
    const SmsFields& last = rows.back().fields;
    number_->setText(ToQString(last.number));
    date_->setText(ToQString(last.date));
    text_->setPlainText(ToQString(last.text));
  }
  UpdateButtons();
}

void CReceiveSmsPage::UpdateButtons() {
  const bool card = View() == SmsView::Uim;
  // Card deletes wait for two things: the page's own queued jobs and the busy flag set through
  // SetCardBusy.
  const bool cardFree = cardWork_ == 0 && !cardBusy_;
  deleteAll_->setEnabled(!card || cardFree);
  delete_->setEnabled(!card || cardFree);
  // Reply stays off in the Sent view, where ReplySelected also refuses. Transfer is never disabled
  // here.
  reply_->setEnabled(View() != SmsView::Sent);
}

void CReceiveSmsPage::SetCardBusy(bool busy) {
  cardBusy_ = busy;
  UpdateButtons();
}

void CReceiveSmsPage::ShowFileNotice() {
  const SmsView view = View();
  QString words;
  // Only the Received and Sent views check a file; the UIM view always clears the notice.
  if (view == SmsView::Received && stores_.Received().LoadStatus() == RecordLoad::Status::Unreadable) {
    words = ToQString(FileWords(stores_.Received(), kReceivedFileName));
  } else if (view == SmsView::Sent && stores_.Sent().LoadStatus() == RecordLoad::Status::Unreadable) {
    words = ToQString(FileWords(stores_.Sent(), kSentFileName));
  }
  // The label shows a short line, while the full explanation goes to the tooltip and the
  // accessible name.
  notice_->setText(words.isEmpty() ? QString() : QStringLiteral("Not saved: see the tooltip"));
  notice_->setToolTip(words);
  notice_->setAccessibleName(words.isEmpty() ? QStringLiteral("Notice") : words);
}

void CReceiveSmsPage::RunCardWork(CardJob job) {
  // Without a job service the job is dropped and the counter is left untouched.
  if (!services_.jobs) return;
  // Counted before queuing, so the delete buttons are off while the job waits and runs. The
  // callback given to WithEndNotice lowers the count again.
  ++cardWork_;
  UpdateButtons();
  services_.jobs->RunCardJob(WithEndNotice(std::move(job), [this] {
    --cardWork_;
    UpdateButtons();
  }));
}

void CReceiveSmsPage::DeleteSelected() {
  const std::vector<Row> rows = SelectedRows();
  if (rows.empty()) return;
  const SmsView view = View();
  std::vector<std::string> records;
  for (const Row& row : rows) records.push_back(row.record);
  if (view == SmsView::Uim) {
    // The Delete key reaches this point even while the Delete button is disabled, so the busy
    // check is repeated here.
    if (cardWork_ > 0 || cardBusy_) return;
    RunCardWork(rules_.DeleteOnCard(std::move(records)));
    return;
  }
  // For a local view the records are removed from the store and the list is rebuilt. A failed save
  // leaves its error in LastSaveError, and the user is warned.
  stores_.Remove(view, records);
  Refill();
  if (!stores_.LastSaveError().empty()) Tell("The change could not be saved: " + stores_.LastSaveError());
}

void CReceiveSmsPage::DeleteAll() {
  const SmsView view = View();
  if (view == SmsView::Uim && (cardWork_ > 0 || cardBusy_)) return;
  const std::string question = view == SmsView::Uim ? std::string("Delete every message on the card's UIM?")
                                                    : "Delete every message of \"" + std::string(ViewName(view)) + "\"?";
  // Without a prompt service the deletion goes ahead without asking; any answer other than OK
  // cancels it.
  if (services_.prompts &&
      services_.prompts->Show(question, kPromptCaption, PromptIcon::Question, PromptButtons::OkCancel) !=
          PromptAnswer::Ok) {
    return;
  }
  if (view == SmsView::Uim) {
    RunCardWork(rules_.DeleteAllOnCard());
    return;
  }
  stores_.RemoveAll(view);
  Refill();
  if (!stores_.LastSaveError().empty()) Tell("The change could not be saved: " + stores_.LastSaveError());
}

void CReceiveSmsPage::TransferSelected() {
  const std::vector<Row> rows = SelectedRows();
  if (rows.empty() || !onTransfer) return;
  // Only the text of the topmost selected message is forwarded.
  onTransfer(rows.front().fields.text);
}

void CReceiveSmsPage::ReplySelected() {
  const std::vector<Row> rows = SelectedRows();
  if (rows.empty() || !onReply || View() == SmsView::Sent) return;
  std::vector<std::string> numbers;
  // One number per selected row, top to bottom, so a sender selected twice is passed twice.
  for (const Row& row : rows) numbers.push_back(row.fields.number);
  onReply(numbers);
}

void CReceiveSmsPage::ShowMenu(const QPoint& at) {
  if (SelectedRows().empty()) return;
  // Rebuilt on each request: clear() deletes the old actions the menu owns, and their connections
  // go with them.
  menu_->clear();
  const auto add = [this](const QString& text, int id, auto action) {
    QAction* item = menu_->addAction(text);
    item->setData(id);
    connect(item, &QAction::triggered, this, action);
    return item;
  };
  if (View() == SmsView::Sent) {
    add(QStringLiteral("Transfer"), ids::kSentTransferCommand, [this] { TransferSelected(); });
    add(QStringLiteral("Delete"), ids::kSentDeleteCommand, [this] { DeleteSelected(); });
  } else {
    add(QStringLiteral("Reply"), ids::kReplyCommand, [this] { ReplySelected(); });
    add(QStringLiteral("Transfer"), ids::kTransferCommand, [this] { TransferSelected(); });
    QAction* remove = add(QStringLiteral("Delete"), ids::kDeleteCommand, [this] { DeleteSelected(); });
    // Follows the Delete button, so card deletes stay off while card work is pending.
    remove->setEnabled(delete_->isEnabled());
  }
  // The position arrives in viewport coordinates, as for any scroll area, so it is mapped from the
  // viewport.
  menu_->popup(list_->viewport()->mapToGlobal(at));
}

void CReceiveSmsPage::ListChanged(SmsView view) {
  // A change to a view that is not on screen is ignored until that view is chosen.
  if (view == View()) Refill();
}

void CReceiveSmsPage::Announce(const ReceivedMessage& message) {
  if (onNewMessage) onNewMessage(message);
}

void CReceiveSmsPage::Tell(const std::string& text) {
  if (services_.prompts) services_.prompts->Show(text, kPromptCaption, PromptIcon::Warning);
}

}  // namespace orvik
