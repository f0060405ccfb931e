/*
 * Shows one kind of call from the call history as a four-column list and acts on its rows. Refill
 * is the hub: it asks the history for the rows of the kind chosen in the filter, sorts them by
 * name, keeps them in rows_ and rebuilds the model from them in the same order, so a model row's
 * position is also its index in rows_. The commands read the selection through SelectedRows,
 * change the history or the phonebook, then call Refill again. A deletion is followed by a save,
 * and a failed save is reported through the prompts. UpdateButtons ties the buttons' enabled state
 * to the selection and to whether any rows are listed.
 */
#include "InfoDetailPage.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "PhoneBookStore.h"
#include "QtText.h"
#include "SkinImages.h"

namespace orvik {
namespace ids = info_detail_ids;

namespace {

// Column positions in the model; kColumns is their count, used for the model's width and as the
// last column when a whole row is selected.
enum Column { kName = 0, kNumber, kStart, kDuration, kColumns };

// What the list's calls are, in words: "incoming calls" and the like.
QString KindWords(CallKind kind, bool plural) {
  switch (kind) {
    case CallKind::In: return plural ? QStringLiteral("incoming calls") : QStringLiteral("incoming call");
    case CallKind::Out: return plural ? QStringLiteral("outgoing calls") : QStringLiteral("outgoing call");
    case CallKind::Missed: return plural ? QStringLiteral("missed calls") : QStringLiteral("missed call");
  }
  // Reached only for a kind outside the three cases, which gives an empty phrase.
  return {};
}

// Builds the count label. For example, 0 missed calls gives "No missed calls", 1 gives "1 missed
// call" and 3 gives "3 missed calls"; only a count of exactly one takes the singular.
QString CountText(CallKind kind, std::size_t count) {
  if (count == 0) return QStringLiteral("No ") + KindWords(kind, true);
  return QStringLiteral("%1 %2").arg(count).arg(KindWords(kind, count != 1));
}

// A cell; an empty one reads as `emptyWords` to a screen reader rather than as silence.
QStandardItem* MakeCell(const std::string& text, const QString& emptyWords) {
  // The model takes ownership of the item once its row is appended. Cells are read-only because
  // the list only shows the history.
  auto* item = new QStandardItem(ToQString(text));
  item->setEditable(false);
  // Only empty cells get accessible text; a cell with text is read by that text.
  if (text.empty()) item->setData(emptyWords, Qt::AccessibleTextRole);
  return item;
}

// A name the phonebook did not know, drawn softer than the names it did.
void SoftenUnknown(QStandardItem* item, const std::string& name) {
  // Only a name equal to kUnknownName, or an empty name, turns grey and italic; every other name
  // keeps the list's default look.
  if (name != kUnknownName && !name.empty()) return;
  item->setForeground(QColor(96, 104, 112));
  QFont font = item->font();
  font.setItalic(true);
  item->setFont(font);
}

QPushButton* MakeButton(const QString& text, int id, const QString& description, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  SetControlId(button, id);
  button->setAccessibleName(text);
  button->setAccessibleDescription(description);
  // Not auto-default, so in a dialog the button does not become the one that Return presses when
  // it has the focus.
  button->setAutoDefault(false);
  button->setMinimumWidth(96);
  return button;
}

std::string SaveWords(const SaveResult& save) {
  // Falls back to a fixed phrase when the save gave no error text, so a warning never ends with an
  // empty reason.
  return save.error.empty() ? std::string("the file could not be written") : save.error;
}

}  // namespace

// Builds the widgets, lays them out, connects the commands and fills the list once. The
// connections come after the widgets because their slots reach model_, list_ and the buttons.
CInfoDetailPage::CInfoDetailPage(CallHistory& history, PhoneBookStore* phonebook, NameLookup lookup,
                                 IUserPrompts& prompts, QWidget* parent)
    : QWidget(parent), history_(history), phonebook_(phonebook), lookup_(std::move(lookup)), prompts_(prompts) {
  setWindowTitle(QStringLiteral("Detail"));
  setObjectName(QStringLiteral("detailPage"));
  setAccessibleName(QStringLiteral("Detail"));
  SetControlId(this, ids::kPage);

  // The filter by kind.
  auto* kindLabel = new QLabel(QStringLiteral("&Show:"), this);
  kindFilter_ = new QComboBox(this);
  SetControlId(kindFilter_, ids::kKindFilter);
  kindFilter_->setObjectName(QStringLiteral("kindFilter"));
  kindFilter_->addItems({QStringLiteral("Call in"), QStringLiteral("Call out"), QStringLiteral("Missed call")});
  // The index is set before any connection exists, so choosing the first kind here does not call
  // Refill while the model and list are still null.
  kindFilter_->setCurrentIndex(0);
  kindFilter_->setAccessibleName(QStringLiteral("Kind of call"));
  kindFilter_->setAccessibleDescription(QStringLiteral("Which calls the list shows"));
  kindFilter_->setMinimumWidth(140);
  kindLabel->setBuddy(kindFilter_);

  // The list's length: kept as the card's older program had it, hidden and without effect.
  auto* showCount = new QComboBox(this);
  SetControlId(showCount, ids::kShowCount);
  showCount->addItems({QStringLiteral("30"), QStringLiteral("100"), QStringLiteral("All")});
  showCount->setAccessibleName(QStringLiteral("Calls shown"));
  showCount->setEnabled(false);
  showCount->hide();

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("callCount"));
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The list.
  model_ = new QStandardItemModel(0, kColumns, this);
  model_->setHorizontalHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Phone number"), QStringLiteral("Start time"), QStringLiteral("Used time")});
  list_ = new QTreeView(this);
  SetControlId(list_, ids::kList);
  list_->setObjectName(QStringLiteral("callList"));
  list_->setAccessibleName(QStringLiteral("Calls"));
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAlternatingRowColors(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->header()->setStretchLastSection(true);
  // The headers cannot be clicked, so the user cannot re-sort the list. The order is always the
  // one Refill gives, which SelectedRows relies on to map positions into rows_.
  list_->header()->setSectionsClickable(false);
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->setColumnWidth(kName, 130);
  list_->setColumnWidth(kNumber, 120);
  list_->setColumnWidth(kStart, 160);
  // The selection stays visible when the list loses the focus (to a button, to the menu).
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  list_->setPalette(palette);
  // Rows with room to breathe; the cells' text clear of the column lines.
  list_->setStyleSheet(QStringLiteral("QTreeView::item { padding: 3px 2px; }"));

  // The buttons.
  delete_ = MakeButton(QStringLiteral("Delete"), ids::kDelete, QStringLiteral("Delete the selected calls"), this);
  deleteAll_ = MakeButton(QStringLiteral("Delete all"), ids::kDeleteAll,
                          QStringLiteral("Delete every call of the kind shown"), this);
  refresh_ = MakeButton(QStringLiteral("Refresh"), ids::kRefresh, QStringLiteral("List the calls again"), this);
  // Buttons of the older program that never did anything: present for their identifiers, never shown.
  const struct {
    const char* text;
    int id;
  } idle[] = {{"Preserve", ids::kPreserve}, {"Dial", ids::kDial}, {"Send SMS", ids::kSendSms}};
  for (const auto& b : idle) {
    QPushButton* button = MakeButton(QString::fromLatin1(b.text), b.id, QString(), this);
    button->setEnabled(false);
    button->hide();
  }

  // The right-click menu.
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("tel-add"));
  menu_->setAccessibleName(QStringLiteral("Call commands"));
  voiceCall_ = menu_->addAction(QStringLiteral("Voice call"));
  voiceCall_->setData(ids::kVoiceCallCommand);
  addToPhonebook_ = menu_->addAction(QStringLiteral("Add to Phonebook"));
  addToPhonebook_->setData(ids::kAddToPhonebookCommand);

  auto* top = new QHBoxLayout;
  top->addWidget(kindLabel);
  top->addWidget(kindFilter_);
  top->addStretch(1);
  top->addWidget(count_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(delete_);
  buttons->addWidget(deleteAll_);
  buttons->addWidget(refresh_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 8, 8, 6);
  page->setSpacing(6);
  page->addLayout(top);
  page->addWidget(list_, 1);
  page->addLayout(buttons);

  // The Delete key in the list does what the "Delete" button does.
  auto* deleteKey = new QAction(QStringLiteral("Delete"), list_);
  deleteKey->setShortcut(QKeySequence::Delete);
  // WidgetShortcut makes the key act only while the list itself has the focus, so Delete pressed
  // on the filter or a button is not taken.
  deleteKey->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(deleteKey);
  connect(deleteKey, &QAction::triggered, this, [this] { DeleteSelected(); });

  // Changing the filter, whether by the user or through SetKind, lists the new kind at once.
  connect(kindFilter_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { Refill(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(deleteAll_, &QPushButton::clicked, this, [this] { DeleteAll(); });
  connect(voiceCall_, &QAction::triggered, this, [this] { VoiceCall(); });
  connect(addToPhonebook_, &QAction::triggered, this, [this] { AddToPhonebook(); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowMenu(at); });
  // The selection model exists only after setModel, so this connection must come after it.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });

  // Fills the list and sets the buttons' state before the page is first shown.
  Refill();
}

// Maps the filter's index back to a kind; when the mapping gives no kind, the page treats it as
// incoming calls.
CallKind CInfoDetailPage::Kind() const { return CallKindForIndex(kindFilter_->currentIndex()).value_or(CallKind::In); }

// Uses the kind's integer value as the filter's index, so the filter's items must be in the enum's
// order. Choosing the kind already shown emits no index change and so does not refill.
void CInfoDetailPage::SetKind(CallKind kind) { kindFilter_->setCurrentIndex(static_cast<int>(kind)); }

void CInfoDetailPage::Refill() {
  const CallKind kind = Kind();
  // The rows are taken anew from the history each time, with the names that lookup_ gives now.
  rows_ = history_.Rows(kind, lookup_);
  // By name; calls under one name stay in the order they were made.
  std::stable_sort(rows_.begin(), rows_.end(), [](const CallRow& a, const CallRow& b) {
    return ToQString(a.name).compare(ToQString(b.name), Qt::CaseInsensitive) < 0;
  });

  // Removing every row also clears the selection, which is why UpdateButtons runs at the end.
  model_->removeRows(0, model_->rowCount());
  for (const CallRow& row : rows_) {
    // The second argument of each cell is what a screen reader says when that field is empty.
    QList<QStandardItem*> cells{MakeCell(row.name, QStringLiteral("no name")),
                                MakeCell(row.number, QStringLiteral("number not known")),
                                MakeCell(row.start, QStringLiteral("none")),
                                MakeCell(row.duration, QStringLiteral("not connected"))};
    SoftenUnknown(cells.front(), row.name);
    model_->appendRow(cells);
  }
  // The same text serves as the visible label and as the list's accessible description.
  const QString count = CountText(kind, rows_.size());
  count_->setText(count);
  list_->setAccessibleDescription(count);
  UpdateButtons();
}

// Returns a copy of rows_, in the order shown.
std::vector<CallRow> CInfoDetailPage::ShownRows() const { return rows_; }

// Out-of-range positions are skipped, and ClearAndSelect replaces the whole selection, so an empty
// vector clears it. For example, with five rows, {0, 2, 9} selects rows 0 and 2. The current row
// stays where it was, because it moves only when the last position is valid.
void CInfoDetailPage::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int row : rows) {
    if (row < 0 || row >= model_->rowCount()) continue;
    selection.select(model_->index(row, 0), model_->index(row, kColumns - 1));
  }
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty() && rows.back() >= 0 && rows.back() < model_->rowCount()) {
    // NoUpdate moves the current row without changing the selection just made.
    list_->selectionModel()->setCurrentIndex(model_->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
  }
}

std::vector<CallRow> CInfoDetailPage::SelectedRows() const {
  std::vector<int> positions;
  // selectedRows(0) gives one index per fully selected row, in no set order; sorting makes the
  // result run top to bottom.
  for (const QModelIndex& index : list_->selectionModel()->selectedRows(0)) positions.push_back(index.row());
  std::sort(positions.begin(), positions.end());
  std::vector<CallRow> selected;
  for (int position : positions) {
    // Each position indexes rows_, which Refill keeps in model order; a position past the end of
    // rows_ is dropped.
    if (position >= 0 && static_cast<std::size_t>(position) < rows_.size()) selected.push_back(rows_[position]);
  }
  return selected;
}

void CInfoDetailPage::UpdateButtons() {
  // Delete needs a selection, while Delete all needs only that the list holds rows of the kind
  // shown.
  delete_->setEnabled(list_->selectionModel()->hasSelection());
  deleteAll_->setEnabled(!rows_.empty());
}

void CInfoDetailPage::SaveAfterDelete() {
  // Saves the whole history after a removal. On failure, the rows stay removed from memory and
  // from the list, and the user is warned.
  const SaveResult saved = history_.Save();
  if (!saved.ok()) {
    prompts_.Show("The calls were removed from the list, but the call history could not be saved: " +
                      SaveWords(saved),
                  "Detail", PromptIcon::Warning);
  }
}

std::size_t CInfoDetailPage::DeleteSelected() {
  std::vector<std::string> records;
  for (const CallRow& row : SelectedRows()) records.push_back(row.record);
  // With nothing selected, the history is untouched and there is no refill and no save; the method
  // returns 0.
  if (records.empty()) return 0;
  const std::size_t removed = history_.Delete(records);
  // Refill runs before the save, so the list already shows the removal when a save warning
  // appears. The save is skipped when the history removed nothing.
  Refill();
  if (removed > 0) SaveAfterDelete();
  return removed;
}

std::size_t CInfoDetailPage::DeleteAll() {
  // Removes by the kind in the filter, not by the rows shown; the refill and the save follow as in
  // DeleteSelected.
  const std::size_t removed = history_.DeleteAll(Kind());
  Refill();
  if (removed > 0) SaveAfterDelete();
  return removed;
}

bool CInfoDetailPage::VoiceCall() {
  const std::vector<CallRow> selected = SelectedRows();
  if (selected.empty()) return false;
  // SelectedRows runs top to bottom, so with several rows selected the bottom-most one is called,
  // whichever row was clicked last.
  const std::string& number = selected.back().number;
  if (number.empty()) {
    prompts_.Show("This call has no number to call back.", "Detail", PromptIcon::Information);
    return false;
  }
  // Without a handler the method returns false silently, unlike the empty-number case, which tells
  // the user.
  if (!onVoiceCall) return false;
  onVoiceCall(number);
  return true;
}

std::size_t CInfoDetailPage::AddToPhonebook() {
  const std::vector<CallRow> selected = SelectedRows();
  // With no selection, it returns 0 without any message.
  if (selected.empty()) return 0;
  if (phonebook_ == nullptr) {
    prompts_.Show("The phonebook cannot be reached, so nothing was added.", "Detail", PromptIcon::Warning);
    return 0;
  }
  std::size_t added = 0;
  std::vector<std::string> problems;
  // Each row ends one of three ways. A row with no number is a problem and is not counted. A row
  // refused by the phonebook's check is a problem and is not counted. Otherwise the row is added
  // and counted, even if the phonebook's save then failed, which is reported as a problem.
  for (const CallRow& row : selected) {
    if (row.number.empty()) {
      problems.push_back("A call without a number cannot be added.");
      continue;
    }
    // An empty name is stored as kUnknownName.
    const std::string name = row.name.empty() ? std::string(kUnknownName) : row.name;
    const PhoneBookChange change = phonebook_->Add(HistoryEntry(name, row.number));
    if (change.check != EntryCheck::Ok) {
      problems.push_back(row.number + " cannot be stored in the phonebook.");
      continue;
    }
    ++added;
    if (!change.save.ok()) {
      problems.push_back(row.number + " was added, but the phonebook could not be saved: " + SaveWords(change.save));
    }
  }

  std::string message;
  // One row selected and added names its number. Three selected, two added and one without a
  // number gives "2 numbers were added to the phonebook.", then the problem on a new line, under a
  // warning icon. When none were added, the message holds only the problems.
  if (added == 1 && selected.size() == 1) {
    message = selected.front().number + " was added to the phonebook.";
  } else if (added > 0) {
    message = std::to_string(added) + (added == 1 ? " number was" : " numbers were") + " added to the phonebook.";
  }
  // A newline goes only between parts, never before the first.
  for (const std::string& problem : problems) message += (message.empty() ? "" : "\n") + problem;
  prompts_.Show(message, "Detail", problems.empty() ? PromptIcon::Information : PromptIcon::Warning);
  // The names of the numbers just added.
  Refill();
  return added;
}

void CInfoDetailPage::ShowMenu(const QPoint& at) {
  const QModelIndex index = list_->indexAt(at);
  // A right click on empty space below the rows shows no menu.
  if (!index.isValid()) return;
  // A right click on a row outside the selection selects that row, as a click would.
  if (!list_->selectionModel()->isRowSelected(index.row(), QModelIndex())) SelectRows({index.row()});
  // A scroll area such as the tree view reports the position in its viewport's coordinates, so the
  // point is mapped from the viewport, not from the list.
  menu_->popup(list_->viewport()->mapToGlobal(at));
}

}  // namespace orvik
