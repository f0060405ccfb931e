// The "Detail" page of the History sheet: the calls of one kind (in, out, missed) from the call
// history, with the contact's name for each number. "Delete" removes the selected calls, "Delete
// all" every call of the kind shown, "Refresh" lists them again. The list's menu calls a number
// back ("Voice call") or copies it into the phonebook ("Add to Phonebook").
//
// The rows are sorted by name; calls under the same name keep the history's order (oldest first).
// Deletions are saved at once, so what the user removed stays removed whatever way the program
// ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "CallHistory.h"
#include "UserPrompts.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace orvik {

class PhoneBookStore;

// The page's control identifiers.
namespace info_detail_ids {
inline constexpr int kPage = 260;
inline constexpr int kKindFilter = 1157;
inline constexpr int kShowCount = 1199;  // "30", "100", "All": hidden and disabled
inline constexpr int kList = 1158;
inline constexpr int kDelete = 1196;
inline constexpr int kDeleteAll = 1176;
inline constexpr int kPreserve = 1137;  // hidden: it has nothing to do
inline constexpr int kRefresh = 1175;
inline constexpr int kDial = 1036;      // hidden
inline constexpr int kSendSms = 1102;   // hidden
inline constexpr int kVoiceCallCommand = 40009;
inline constexpr int kAddToPhonebookCommand = 40010;
}  // namespace info_detail_ids

class CInfoDetailPage : public QWidget {
  Q_OBJECT

 public:
  using NameLookup = std::function<std::string(const std::string& number)>;

  // The page over this history (which must outlive it). phonebook may be null: "Add to Phonebook"
  // then says the phonebook cannot be reached. lookup gives the Name column (empty: no names).
  CInfoDetailPage(CallHistory& history, PhoneBookStore* phonebook, NameLookup lookup, IUserPrompts& prompts,
                  QWidget* parent = nullptr);

  // "Voice call": called with the number of the call chosen (the last of several selected).
  std::function<void(const std::string& number)> onVoiceCall;

  // Lists the calls of the kind chosen again from the history (the window calls it when the
  // History sheet is shown, the Phone page after each call).
  void Refill();

  // The kind shown, and choosing it (as the user does with the filter).
  CallKind Kind() const;
  void SetKind(CallKind kind);

  // The commands, on the rows selected in the list.
  // "Delete": removes one record for each selected row; returns how many were removed.
  std::size_t DeleteSelected();
  // "Delete all": removes every call of the kind shown; returns how many.
  std::size_t DeleteAll();
  // "Voice call" with the last selected row's number; false when nothing could be called.
  bool VoiceCall();
  // "Add to Phonebook": adds each selected row as a contact (name, and the number as Mobile),
  // saved at once, and tells the user how it went; returns how many were added.
  std::size_t AddToPhonebook();

  // The rows as shown, top to bottom.
  std::vector<CallRow> ShownRows() const;
  // Selects the rows at these positions (top to bottom), as the user would.
  void SelectRows(const std::vector<int>& rows);

  QComboBox* KindFilter() const { return kindFilter_; }
  QTreeView* List() const { return list_; }
  QStandardItemModel* Model() const { return model_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* DeleteAllButton() const { return deleteAll_; }
  QPushButton* RefreshButton() const { return refresh_; }
  // The right-click menu and its two commands.
  QMenu* RowMenu() const { return menu_; }
  QAction* VoiceCallAction() const { return voiceCall_; }
  QAction* AddToPhonebookAction() const { return addToPhonebook_; }

 private:
  std::vector<CallRow> SelectedRows() const;
  void UpdateButtons();
  void SaveAfterDelete();
  void ShowMenu(const QPoint& at);

  CallHistory& history_;
  PhoneBookStore* phonebook_;
  NameLookup lookup_;
  IUserPrompts& prompts_;
  std::vector<CallRow> rows_;  // parallel to the model's rows

  QComboBox* kindFilter_ = nullptr;
  QTreeView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* deleteAll_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* voiceCall_ = nullptr;
  QAction* addToPhonebook_ = nullptr;
};

}  // namespace orvik
