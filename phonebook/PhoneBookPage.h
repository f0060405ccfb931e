// The Phonebook page: the contacts on the computer (PhoneBook.dat) or on the card's R-UIM, one
// storage at a time. The person adds, changes and deletes contacts in either, calls one ("Dial")
// or queues them as message receivers ("Send SMS"), and exchanges the computer list with other
// address books as vCard files. The card work runs through UimPhoneBookRules and the window's
// ICardJobs; the page only wires its widgets to the rules.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "PageSeams.h"
#include "PhoneBookRules.h"
#include "Seams.h"
#include "SkinPage.h"
#include "UimPhoneBook.h"
#include "UserPrompts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace orvik {

class CSkinButton;

namespace phonebook_ids {
inline constexpr int kPage = 256;
inline constexpr int kStorage = 1179;
inline constexpr int kList = 1042;
inline constexpr int kNew = 1039;
inline constexpr int kModify = 1041;
inline constexpr int kDelete = 1196;
inline constexpr int kDeleteAll = 1205;
inline constexpr int kDial = 1036;
inline constexpr int kSendSms = 1102;
inline constexpr int kImport = 1206;
inline constexpr int kExport = 1207;
inline constexpr int kVoiceCallCommand = 40007;
inline constexpr int kSendSmsCommand = 40008;
// The New Record dialog and its fields.
inline constexpr int kRecordDialog = 258;
inline constexpr int kName = 1055;
inline constexpr int kMobile = 1052;
inline constexpr int kHome = 1050;
inline constexpr int kOffice = 1048;
inline constexpr int kAddress = 1046;
inline constexpr int kRemark = 1047;
// The number chooser.
inline constexpr int kChooserDialog = 350;
}  // namespace phonebook_ids

// "New Record": the six fields of a contact. On the card's storage only Name and Mobile can be
// filled in. OK keeps the dialog open, with the reason, while a field cannot be kept.
class CNewRecordDlg : public QDialog {
 public:
  CNewRecordDlg(Storage storage, const PhoneBookEntry& entry, QWidget* parent = nullptr);

  PhoneBookEntry Entry() const;
  // Checks the fields; closes with OK when they can be kept, else shows why. Returns whether it
  // closed.
  bool TryAccept();

  QLineEdit* Field(int id) const;
  QLabel* Problem() const { return problem_; }

 private:
  Storage storage_;
  std::vector<QLineEdit*> fields_;  // Name, Mobile, Home, Office, Address, Remark
  QLabel* problem_ = nullptr;
};

// "Please select phone number": Mobile, Home or Office.
class CNumberChooserDlg : public QDialog {
 public:
  CNumberChooserDlg(NumberChoice choice, QWidget* parent = nullptr);
  NumberChoice Choice() const;
  void SetChoice(NumberChoice choice);

 private:
  QRadioButton* radios_[3] = {};
};

class CPhoneBookPage : public CSkinPage, private UimPhoneBookRules::View {
 public:
  struct Services {
    ICardJobs* jobs = nullptr;
    IUserPrompts* prompts = nullptr;
    IModalRunner* modal = nullptr;
    IFileChooser* fileChooser = nullptr;  // null: Import and Export say they cannot
  };

  // `store` must outlive the page.
  CPhoneBookPage(PhoneBookStore& store, Services services, QWidget* parent = nullptr);
  ~CPhoneBookPage() override;

  // The start-up's reader of the card's phonebook.
  ICardPhonebookReader& CardReader() { return uim_; }

  Storage CurrentStorage() const;
  void SetStorage(Storage storage);
  // Lists the storage's contacts again.
  void Refill();

  // The buttons' and the menu's actions, as a click runs them.
  void New();
  void Modify();
  void Delete();
  void DeleteAll();
  void Dial();
  void SendSms();
  void Import();
  void Export();

  // Selects the rows at these positions (top to bottom), as the user would.
  void SelectRows(const std::vector<int>& rows);
  // The rows as shown, columns joined by "|", top to bottom.
  std::vector<std::string> ShownRows() const;
  bool CardWorkPending() const { return cardWork_ > 0; }
  NumberChoice LastNumberChoice() const { return choice_; }

  QComboBox* StorageChoice() const { return storage_; }
  QTableView* List() const { return list_; }
  QMenu* RowMenu() const { return menu_; }
  CSkinButton* Button(int id) const;

  // Dial: the Phone page calls the number; false when it cannot now (the page then says so).
  std::function<bool(const std::string& number)> onDial;
  // Send SMS: the Send SMS page queues these numbers and comes to the front.
  std::function<void(const std::vector<std::string>& numbers)> onSendSms;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // UimPhoneBookRules::View
  void ListChanged() override;
  void Tell(const std::string& text) override;

  std::vector<ContactRow> SelectedRows() const;
  std::optional<PhoneBookEntry> AskForRecord(const PhoneBookEntry& entry);
  void RunCardWork(CardJob job);
  void UpdateButtons();
  void TellChange(const PhoneBookChange& change);
  bool CardBusy() const;

  PhoneBookStore& store_;
  Services services_;
  UimPhoneBookRules uim_;
  std::vector<ContactRow> rows_;  // the shown storage's rows, by their place in the store
  NumberChoice choice_ = NumberChoice::Mobile;
  int cardWork_ = 0;

  QComboBox* storage_ = nullptr;
  QTableView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<CSkinButton*> buttons_;
  QMenu* menu_ = nullptr;
};

}  // namespace orvik
