// The Send SMS page: the message, its byte counter, the receiver queue and the Send button. The
// sending itself is SendRules' card work, run through the window's ICardJobs; the page shows the
// queue, each receiver's status report and whether a sending is under way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>

#include "PageSeams.h"
#include "Seams.h"
#include "SkinPage.h"
#include "SmsRules.h"
#include "UserPrompts.h"

class QMenu;
class QStandardItemModel;
class QTableView;

namespace orvik {

class CClearEdit;
class CSkinButton;
class CSmsClock;

namespace send_sms_ids {
inline constexpr int kPage = 254;
inline constexpr int kText = 1066;
inline constexpr int kCounter = 1192;
inline constexpr int kClock = 1002;
inline constexpr int kReceivers = 1090;
inline constexpr int kSend = 1072;
inline constexpr int kGroup = 1071;
inline constexpr int kPhonebook = 1073;
inline constexpr int kDeleteCommand = 40017;
inline constexpr int kDeleteAllCommand = 40018;
inline constexpr int kStatusReport = 333;
inline constexpr int kStatusText = 1040;
}  // namespace send_sms_ids

class CSendSmsPage : public CSkinPage, private SendRules::View {
 public:
  using NameLookup = std::function<std::string(const std::string& number)>;

  struct Services {
    ICardJobs* jobs = nullptr;
    IUserPrompts* prompts = nullptr;
    IModalRunner* modal = nullptr;
    const IClock* clock = nullptr;  // null: the system clock
    NameLookup lookupName;          // the Name column; empty: "Unknown name"
  };

  // `stores` holds the sent list, which must outlive the page.
  CSendSmsPage(SmsStores& stores, Services services, QWidget* parent = nullptr);
  ~CSendSmsPage() override;

  QLabel* StatusPicture() const { return picture_; }

  // The message text; setting it (Transfer) updates the counter.
  std::string MessageText() const;
  void SetMessageText(const std::string& text);
  // Appends receivers to the queue (Reply, the phonebook); each that is not a receiver number is
  // told and left out. Returns how many were added.
  int AddReceivers(const std::vector<std::string>& numbers);
  const std::vector<std::string>& Queue() const { return rules_.Queue(); }
  bool Sending() const { return rules_.Sending(); }

  // The buttons' and the menu's actions, as a click runs them.
  void PressSend();
  void PressGroup();
  void DeleteSelectedReceivers();
  void DeleteAllReceivers();
  // Selects the receiver rows at these positions (top to bottom), as the user would.
  void SelectReceiverRows(const std::vector<int>& rows);
  std::vector<std::string> ShownReceivers() const;  // "name|number" top to bottom

  QString CounterText() const { return counter_->text(); }
  QString PartsText() const { return parts_->text(); }
  CClearEdit* TextEdit() const { return text_; }
  CSkinButton* SendButton() const { return send_; }
  QTableView* ReceiverList() const { return list_; }
  QMenu* ReceiverMenu() const { return menu_; }

  // The Phonebook button.
  std::function<void()> showPhonebook;
  // A sending started or ended (the window keeps other card work away meanwhile).
  std::function<void(bool sending)> onSendingChanged;
  // A message was stored in the sent list.
  std::function<void()> onMessageStored;

 private:
  // SendRules::View
  void QueueChanged() override { RefillReceivers(); }
  void ShowStatusReport(const std::string& text) override;
  void MessageStored() override;
  void SendingChanged(bool sending) override;
  void SendingDone(const std::string& text) override;

  void RefillReceivers();
  void TextChanged();
  void ShowReceiverMenu(const QPoint& at);

  Services services_;
  SystemClock systemClock_;
  SendRules rules_;
  bool trimming_ = false;

  QLabel* picture_ = nullptr;
  CClearEdit* text_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* parts_ = nullptr;
  QLabel* sendingNote_ = nullptr;
  CSmsClock* clock_ = nullptr;
  QTableView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  CSkinButton* send_ = nullptr;
  CSkinButton* group_ = nullptr;
  CSkinButton* phonebook_ = nullptr;
  QMenu* menu_ = nullptr;
};

// The "Status report" box: the result of one receiver and an OK button.
class CStatusReportDlg : public QDialog {
 public:
  CStatusReportDlg(const QString& text, QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLabel* text_ = nullptr;
};

}  // namespace orvik
