/*
 * Builds the Phonebook page's widgets and its two dialogs, then sends each action either to the
 * computer's PhoneBookStore or, for the card, to a UIM card job. Refill rebuilds the table model
 * from RowsFor and tags each row's first cell with that row's index in rows_. SelectedRows follows
 * the tag back after the view has sorted the model. Card actions go through RunCardWork, whose
 * in-flight count in cardWork_ disables the editing buttons; the card list comes back through
 * ListChanged. Computer changes apply at once, then Refill runs and TellChange reports a rejected
 * check or a failed save.
 */
#include "PhoneBookPage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "QtText.h"
#include "SkinControls.h"
#include "SkinImages.h"
#include "VCard.h"

namespace orvik {
namespace ids = phonebook_ids;

namespace {

// Each row's first item holds its index into rows_ under this role. The view sorts the model, so a
// row's place on screen differs from that index.
constexpr int kPositionRole = Qt::UserRole + 1;
// Buttons sit at a row origin plus a multiple of kButtonStep. For example, Delete All is at
// kFirstRow + 3 * 104 = (336, 296), and Export at kSecondRow + 4 * 104 = (440, 338). The second
// row leaves slot 2 empty.
constexpr QPoint kFirstRow{24, 296};
constexpr QPoint kSecondRow{24, 338};
constexpr int kButtonStep = 104;
// A Qt file-dialog filter: two entries separated by ";;".
constexpr const char* kVCardFilter = "vCard files (*.vcf *.vcard);;All Files (*)";
// A vCard file larger than this is not an address book a person exported.
constexpr std::uintmax_t kMaxImportBytes = 16 * 1024 * 1024;

// Headers in column order; Refill appends each row's columns in this same order.
const char* const kColumnTitles[kColumnCount] = {"Name", "Mobile", "Home", "Office", "Address", "Remark"};

// The accessible name is the button's own text, so OK and Cancel can be found by name.
QPushButton* MakeDialogButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  return button;
}

// Returns the whole file, or empty text with `error` set; callers test `error`, because an empty
// file gives empty text with no error.
std::string ReadFileText(const std::string& path, std::string& error) {
  std::error_code code;
  const std::uintmax_t size = std::filesystem::file_size(path, code);
  if (code) {
    error = code.message();
    return {};
  }
  // A file of exactly 16 * 1024 * 1024 = 16777216 bytes passes; one byte more is refused before
  // anything is read.
  if (size > kMaxImportBytes) {
    error = "it is larger than 16 MB";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "it cannot be opened";
    return {};
  }
  // The extra parentheses keep this a variable definition instead of a function declaration; it
  // reads to end of file.
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // On a read failure the partial text is still returned, but `error` is set, so the caller
  // discards it.
  if (in.bad()) error = "it cannot be read";
  return text;
}

}  // namespace

// --- New Record ---------------------------------------------------------------------------------

CNewRecordDlg::CNewRecordDlg(Storage storage, const PhoneBookEntry& entry, QWidget* parent)
    : QDialog(parent), storage_(storage) {
  // The field table binds each value by reference to `entry`, which outlives the constructor.
  // Entry() later reads fields_ by index, so this order must match PhoneBookEntry's member order.
  SetControlId(this, ids::kRecordDialog);
  setObjectName(QStringLiteral("newRecordDialog"));
  setWindowTitle(QStringLiteral("New Record"));
  setAccessibleName(windowTitle());
  auto* form = new QFormLayout;
  const struct {
    int id;
    const char* label;
    const std::string& value;
  } fields[] = {{ids::kName, "Name", entry.name},       {ids::kMobile, "Mobile", entry.mobile},
                {ids::kHome, "Home", entry.home},       {ids::kOffice, "Office", entry.office},
                {ids::kAddress, "Address", entry.address}, {ids::kRemark, "Remark", entry.remark}};
  for (const auto& field : fields) {
    auto* edit = new QLineEdit(ToQString(field.value), this);
    SetControlId(edit, field.id);
    edit->setAccessibleName(QString::fromLatin1(field.label));
    auto* label = new QLabel(QString::fromLatin1(field.label), this);
    // The buddy ties the label to its edit for keyboard focus and accessibility.
    label->setBuddy(edit);
    // The card keeps a name and one number.
    const bool enabled = storage == Storage::Computer || field.id == ids::kName || field.id == ids::kMobile;
    edit->setEnabled(enabled);
    label->setEnabled(enabled);
    form->addRow(label, edit);
    fields_.push_back(edit);
  }
  // Hidden until TryAccept finds a problem; word wrap keeps a long reason inside the dialog's
  // width.
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: rgb(176, 0, 32);"));
  problem_->hide();
  auto* ok = MakeDialogButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = MakeDialogButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addLayout(buttons);
  // OK goes through TryAccept instead of accept, so a field that cannot be kept leaves the dialog
  // open.
  connect(ok, &QPushButton::clicked, this, [this] { TryAccept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(360);
}

// Looks up an edit by its control id; nullptr when no field has that id.
QLineEdit* CNewRecordDlg::Field(int id) const {
  for (QLineEdit* field : fields_) {
    if (ControlId(field) == id) return field;
  }
  return nullptr;
}

// Reads fields_ by construction index (0 is Name, 5 is Remark).
PhoneBookEntry CNewRecordDlg::Entry() const {
  const auto text = [](const QLineEdit* edit) { return edit->text().toStdString(); };
  PhoneBookEntry entry{text(fields_[0]), text(fields_[1]), text(fields_[2]),
                       text(fields_[3]), text(fields_[4]), text(fields_[5])};
  // The card's four disabled fields may still hold prefilled text, so they are cleared; a card
  // entry then carries only name and mobile.
  if (storage_ == Storage::Card) entry.home = entry.office = entry.address = entry.remark = {};
  return entry;
}

// RecordFieldProblem judges the entry as Entry() returns it, with the card's extra fields already
// emptied.
bool CNewRecordDlg::TryAccept() {
  if (const std::optional<std::string> problem = RecordFieldProblem(Entry(), storage_)) {
    problem_->setText(ToQString(*problem));
    problem_->show();
    return false;
  }
  accept();
  return true;
}

// --- The number chooser -------------------------------------------------------------------------

CNumberChooserDlg::CNumberChooserDlg(NumberChoice choice, QWidget* parent) : QDialog(parent) {
  SetControlId(this, ids::kChooserDialog);
  setObjectName(QStringLiteral("numberChooser"));
  setWindowTitle(QStringLiteral("Please select phone number"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);
  const char* const names[] = {"Mobile", "Home", "Office"};
  // Radio i stands for NumberChoice value i, the mapping that Choice and SetChoice rely on.
  // Sharing one parent makes the three radios mutually exclusive.
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
    radios_[i]->setAccessibleName(radios_[i]->text());
    layout->addWidget(radios_[i]);
  }
  auto* ok = MakeDialogButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = MakeDialogButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  SetChoice(choice);
}

// Falls back to Mobile if no radio is checked.
NumberChoice CNumberChooserDlg::Choice() const {
  for (int i = 0; i < 3; ++i) {
    if (radios_[i]->isChecked()) return static_cast<NumberChoice>(i);
  }
  return NumberChoice::Mobile;
}

// Indexes radios_ directly, so `choice` must convert to 0, 1 or 2.
void CNumberChooserDlg::SetChoice(NumberChoice choice) { radios_[static_cast<int>(choice)]->setChecked(true); }

// --- The page -----------------------------------------------------------------------------------

CPhoneBookPage::CPhoneBookPage(PhoneBookStore& store, Services services, QWidget* parent)
    : CSkinPage(kPhonebookBackground, parent), store_(store), services_(services), uim_(store, *this) {
  SetPageTitle(QStringLiteral("phonebookPage"), QStringLiteral("Phonebook"));
  SetControlId(this, ids::kPage);

  // Index 0 is Computer and 1 is UIM. CurrentStorage maps by index, and SetStorage casts Storage
  // straight to an index, so the enum values must follow this order.
  storage_ = new QComboBox(this);
  SetControlId(storage_, ids::kStorage);
  storage_->setAccessibleName(QStringLiteral("Storage"));
  storage_->addItem(QStringLiteral("Computer"));
  storage_->addItem(QStringLiteral("UIM"));
  storage_->setGeometry(24, 52, 140, 26);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("count"));
  count_->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0);"));
  count_->setGeometry(176, 52, 400, 26);

  list_ = MakeRowList(this, ids::kList, QStringLiteral("Contacts"), QRect(24, 84, 552, 204));
  model_ = new QStandardItemModel(0, static_cast<int>(kColumnCount), list_);
  QStringList titles;
  for (const char* title : kColumnTitles) titles << QString::fromLatin1(title);
  model_->setHorizontalHeaderLabels(titles);
  list_->setModel(model_);
  for (int c = 0; c < static_cast<int>(kColumnCount); ++c) list_->setColumnWidth(c, 100);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Starts sorted by Name, ascending; Refill then keeps whichever column and order the header
  // shows.
  list_->sortByColumn(0, Qt::AscendingOrder);

  const struct {
    int id;
    int images;
    const char* name;
    const char* description;
    QPoint at;
    void (CPhoneBookPage::*action)();
  } buttons[] = {
      {ids::kNew, kNewImages, "new", "New contact", kFirstRow, &CPhoneBookPage::New},
      {ids::kModify, kModifyImages, "modify", "Change the selected contacts", kFirstRow + QPoint(kButtonStep, 0),
       &CPhoneBookPage::Modify},
      {ids::kDelete, kDeleteImages, "delete", "Delete the selected contacts", kFirstRow + QPoint(2 * kButtonStep, 0),
       &CPhoneBookPage::Delete},
      {ids::kDeleteAll, kDeleteAllImages, "deleteAll", "Delete every contact of this storage",
       kFirstRow + QPoint(3 * kButtonStep, 0), &CPhoneBookPage::DeleteAll},
      {ids::kDial, kDialImages, "dial", "Call the selected contact", kSecondRow, &CPhoneBookPage::Dial},
      {ids::kSendSms, kSendSmsImages, "sendSms", "Send a message to the selected contacts",
       kSecondRow + QPoint(kButtonStep, 0), &CPhoneBookPage::SendSms},
      {ids::kImport, kImportImages, "import", "Import contacts from a vCard file", kSecondRow + QPoint(3 * kButtonStep, 0),
       &CPhoneBookPage::Import},
      {ids::kExport, kExportImages, "export", "Export the computer's contacts to a vCard file",
       kSecondRow + QPoint(4 * kButtonStep, 0), &CPhoneBookPage::Export},
  };
  // The member pointer is captured by value, so each button's click calls its own action.
  // Button(id) later finds these buttons by id, and UpdateButtons dereferences every lookup.
  for (const auto& b : buttons) {
    CSkinButton* button = MakeWordButton(this, b.id, b.images, QString::fromLatin1(b.name),
                                         QString::fromLatin1(b.description), b.at);
    const auto action = b.action;
    connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    buttons_.push_back(button);
  }

  // The actions' data holds the command ids; the menu opens only over a selection.
  menu_ = new QMenu(this);
  QAction* call = menu_->addAction(QStringLiteral("Voice call"));
  call->setData(ids::kVoiceCallCommand);
  QAction* sms = menu_->addAction(QStringLiteral("Send Sms"));
  sms->setData(ids::kSendSmsCommand);
  connect(call, &QAction::triggered, this, [this] { Dial(); });
  connect(sms, &QAction::triggered, this, [this] { SendSms(); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!SelectedRows().empty()) menu_->popup(list_->viewport()->mapToGlobal(at));
  });
  connect(list_, &QAbstractItemView::doubleClicked, this, [this] { Modify(); });
  AddDeleteKey(list_, [this] { Delete(); });

  connect(storage_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  // Must come after the buttons exist: Refill calls UpdateButtons, which dereferences Button(id).
  Refill();
}

CPhoneBookPage::~CPhoneBookPage() = default;

CSkinButton* CPhoneBookPage::Button(int id) const {
  for (CSkinButton* button : buttons_) {
    if (ControlId(button) == id) return button;
  }
  return nullptr;
}

Storage CPhoneBookPage::CurrentStorage() const {
  // Any index other than 1 counts as the computer.
  return storage_->currentIndex() == 1 ? Storage::Card : Storage::Computer;
}

void CPhoneBookPage::SetStorage(Storage storage) { storage_->setCurrentIndex(static_cast<int>(storage)); }

void CPhoneBookPage::showEvent(QShowEvent* event) {
  CSkinPage::showEvent(event);
  // The call history may have added a contact meanwhile.
  Refill();
}

// Rows arrive in store order, and the sort is applied afterwards. For example, with rows_ = [Bob,
// Ann] sorted by name, Ann shows first but her tag holds 1. removeRows also drops the old
// selection.
void CPhoneBookPage::Refill() {
  const Storage storage = CurrentStorage();
  rows_ = RowsFor(store_, storage);
  model_->removeRows(0, model_->rowCount());
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    QList<QStandardItem*> items;
    for (const std::string& column : rows_[r].columns) {
      auto* item = new QStandardItem(ToQString(column));
      item->setEditable(false);
      item->setTextAlignment(Qt::AlignCenter);
      items << item;
    }
    // Assumes each row has at least one column.
    items[0]->setData(static_cast<qulonglong>(r), kPositionRole);
    model_->appendRow(items);
  }
  // The card keeps a name and a number: its Home, Office and Address columns would stay empty.
  for (std::size_t c : {kHomeColumn, kOfficeColumn, kAddressColumn}) {
    list_->setColumnHidden(static_cast<int>(c), storage == Storage::Card);
  }
  list_->sortByColumn(list_->horizontalHeader()->sortIndicatorSection(), list_->horizontalHeader()->sortIndicatorOrder());
  const std::size_t count = rows_.size();
  // Computer text with count 1 is "1 contact on the computer"; any other count adds "s".
  QString words = storage == Storage::Card ? QStringLiteral("%1 of %2 on the card").arg(count).arg(kUimPhoneBookSize)
                                           : QStringLiteral("%1 contact%2 on the computer")
                                                 .arg(count)
                                                 .arg(count == 1 ? QString() : QStringLiteral("s"));
  if (storage == Storage::Computer && store_.LoadStatus() == RecordLoad::Status::Unreadable) {
    words += QStringLiteral(" (PhoneBook.dat cannot be read: changes are not saved)");
    count_->setToolTip(ToQString(store_.LoadError()));
  }
  count_->setText(words);
  UpdateButtons();
}

std::vector<std::string> CPhoneBookPage::ShownRows() const { return RowTexts(list_); }

void CPhoneBookPage::SelectRows(const std::vector<int>& rows) { SelectListRows(list_, rows); }

// Orders the selection by view row, top to bottom, and resolves each row through its tag. A tag
// past the end of rows_ is skipped.
std::vector<ContactRow> CPhoneBookPage::SelectedRows() const {
  QModelIndexList selected = list_->selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<ContactRow> rows;
  for (const QModelIndex& index : selected) {
    const auto at = model_->item(index.row(), 0)->data(kPositionRole).toULongLong();
    if (at < rows_.size()) rows.push_back(rows_[at]);
  }
  return rows;
}

bool CPhoneBookPage::CardBusy() const { return CurrentStorage() == Storage::Card && cardWork_ > 0; }

// On the card, editing waits until no card job is in flight; Dial and Send SMS need only a
// selection. Import and Export work on the computer list only, and Export also needs at least one
// contact.
void CPhoneBookPage::UpdateButtons() {
  const bool selected = list_->selectionModel()->hasSelection();
  const bool card = CurrentStorage() == Storage::Card;
  const bool cardFree = cardWork_ == 0;
  Button(ids::kNew)->setEnabled(!card || cardFree);
  Button(ids::kModify)->setEnabled(selected && (!card || cardFree));
  Button(ids::kDelete)->setEnabled(selected && (!card || cardFree));
  Button(ids::kDeleteAll)->setEnabled(!rows_.empty() && (!card || cardFree));
  Button(ids::kDial)->setEnabled(selected);
  Button(ids::kSendSms)->setEnabled(selected);
  Button(ids::kImport)->setEnabled(!card);
  Button(ids::kExport)->setEnabled(!card && !store_.Contacts().empty());
}

// Without a jobs service nothing runs and the counter stays. The counter rises before the job is
// handed over, so the buttons are disabled from the start; the end notice lowers it again.
void CPhoneBookPage::RunCardWork(CardJob job) {
  if (!services_.jobs) return;
  ++cardWork_;
  UpdateButtons();
  services_.jobs->RunCardJob(WithEndNotice(std::move(job), [this] {
    --cardWork_;
    UpdateButtons();
  }));
}

// A failed check takes precedence, so at most one message is shown.
void CPhoneBookPage::TellChange(const PhoneBookChange& change) {
  if (change.check != EntryCheck::Ok) {
    Tell("The contact cannot be kept: a number is not a phone number, or it is too long.");
  } else if (!change.save.ok()) {
    Tell("The change is kept for now but could not be saved: " + change.save.error);
  }
}

std::optional<PhoneBookEntry> CPhoneBookPage::AskForRecord(const PhoneBookEntry& entry) {
  CNewRecordDlg dialog(CurrentStorage(), entry, this);
  // A modal runner from Services, when present, runs the dialog in place of exec().
  const int result = services_.modal ? services_.modal->Run(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return std::nullopt;
  return dialog.Entry();
}

// The storage is read before the dialog opens, and the entry is added there.
void CPhoneBookPage::New() {
  if (CardBusy()) return;
  const Storage storage = CurrentStorage();
  const std::optional<PhoneBookEntry> entry = AskForRecord({});
  if (!entry) return;
  if (storage == Storage::Card) {
    RunCardWork(uim_.Add(entry->name, entry->mobile));
    return;
  }
  const PhoneBookChange change = store_.Add(*entry);
  Refill();
  TellChange(change);
}

void CPhoneBookPage::Modify() {
  if (CardBusy()) return;
  const Storage storage = CurrentStorage();
  // Each confirmed contact is changed at once: a Cancel on a later one keeps what came before.
  for (const ContactRow& row : SelectedRows()) {
    const std::optional<PhoneBookEntry> entry = AskForRecord(EntryOf(row));
    if (!entry) break;
    if (storage == Storage::Card) {
      RunCardWork(uim_.Modify(row.columns[kRemarkColumn], entry->name, entry->mobile));
      continue;
    }
    const PhoneBookChange change = store_.Edit(row.position, *entry);
    TellChange(change);
  }
  // The computer list is refilled once after the loop; the card list comes back through
  // ListChanged.
  if (storage == Storage::Computer) Refill();
}

void CPhoneBookPage::Delete() {
  if (CardBusy()) return;
  // All selected rows are removed in one change: card indices for the card, store positions for
  // the computer.
  const std::vector<ContactRow> rows = SelectedRows();
  if (rows.empty()) return;
  if (CurrentStorage() == Storage::Card) {
    RunCardWork(uim_.Delete(CardIndicesOf(rows)));
    return;
  }
  const PhoneBookChange change = store_.RemoveSeveral(PositionsToRemove(rows));
  Refill();
  TellChange(change);
}

void CPhoneBookPage::DeleteAll() {
  if (CardBusy()) return;
  const bool card = CurrentStorage() == Storage::Card;
  const std::string question = card ? std::string("Delete every contact on the card's UIM?")
                                    : std::string("Delete every contact on the computer?");
  // Without a prompts service nothing is asked, and everything is deleted.
  if (services_.prompts &&
      services_.prompts->Show(question, "Phonebook", PromptIcon::Question, PromptButtons::OkCancel) != PromptAnswer::Ok) {
    return;
  }
  if (card) {
    RunCardWork(uim_.DeleteAll());
    return;
  }
  const PhoneBookChange change = store_.RemoveAll();
  Refill();
  TellChange(change);
}

void CPhoneBookPage::Dial() {
  const std::vector<ContactRow> rows = SelectedRows();
  if (rows.empty()) return;
  const Storage storage = CurrentStorage();
  // Opens the chooser preselected with the last choice; an accepted choice is kept for the next
  // call.
  if (AsksForNumberChoice(storage)) {
    CNumberChooserDlg chooser(choice_, this);
    const int result = services_.modal ? services_.modal->Run(chooser) : chooser.exec();
    if (result != QDialog::Accepted) return;
    choice_ = chooser.Choice();
  }
  const DialTarget target = DialTargetFor(rows, storage, choice_);
  // An empty number with an empty problem returns without a message.
  if (target.number.empty()) {
    if (!target.problem.empty()) Tell(target.problem);
    return;
  }
  // Without onDial nothing is called and nothing is said.
  if (onDial && !onDial(target.number)) Tell("The phone cannot call now: end the call that is on first.");
}

void CPhoneBookPage::SendSms() {
  // Receivers with a mobile are sent, and the rest are named afterwards; both can happen in one
  // click.
  const SmsReceivers receivers = ReceiversFor(SelectedRows());
  const std::string missing = WithoutMobileText(receivers);
  if (!receivers.numbers.empty() && onSendSms) onSendSms(receivers.numbers);
  if (!missing.empty()) Tell(missing);
}

void CPhoneBookPage::Import() {
  if (!services_.fileChooser) {
    Tell("No file chooser is at hand: contacts cannot be imported.");
    return;
  }
  const std::optional<std::string> path =
      services_.fileChooser->ChooseFile("Import contacts", kVCardFilter, {});
  if (!path) return;
  std::string error;
  const std::string text = ReadFileText(*path, error);
  // Checks `error`, not the text, so an empty file still reaches ImportVCards.
  if (!error.empty()) {
    Tell("The contacts cannot be imported from " + *path + ": " + error + ".");
    return;
  }
  // The store's current contacts are passed along with the file text.
  const VCardImport result = ImportVCards(text, store_.Contacts());
  const PhoneBookChange change = store_.AddMany(result.contacts);
  // Refilled before any message, so the list already shows what was added.
  Refill();
  if (!change.ok()) {
    TellChange(change);
    return;
  }
  Tell(ImportSummary(result));
}

void CPhoneBookPage::Export() {
  if (!services_.fileChooser) {
    Tell("No file chooser is at hand: contacts cannot be exported.");
    return;
  }
  const std::optional<std::string> path =
      services_.fileChooser->ChooseSaveFile("Export contacts", kVCardFilter, "contacts.vcf");
  if (!path) return;
  const std::string text = ExportVCards(store_.Contacts());
  // Written beside the target and put in its place only when whole.
  QSaveFile file(ToQString(*path));
  // A short write or a failed commit leaves the existing target untouched; errorString gives the
  // reason.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    Tell("The contacts cannot be written to " + *path + ": " + file.errorString().toStdString() + ".");
    return;
  }
  // The count is read from the store after the write; 1 gives "1 contact".
  const std::size_t count = store_.Contacts().size();
  Tell(std::to_string(count) + " contact" + (count == 1 ? "" : "s") + " written to " + *path + ".");
}

// Only the card's view refills; a card notice arriving while the computer is shown changes
// nothing.
void CPhoneBookPage::ListChanged() {
  if (CurrentStorage() == Storage::Card) Refill();
}

// Without a prompts service, messages are dropped.
void CPhoneBookPage::Tell(const std::string& text) {
  if (services_.prompts) services_.prompts->Show(text, "Phonebook", PromptIcon::Information);
}

}  // namespace orvik
