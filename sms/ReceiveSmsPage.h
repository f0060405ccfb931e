// The Receive SMS page: the received messages, the sent ones, and those on the card's R-UIM, one
// list at a time. The person reads a message in the three fields below the list, deletes messages
// (on the card too), forwards a text ("Transfer") or answers its sender ("Reply"). New-message
// reports arrive here: MessageRules fetches and stores the message, the page lists it and the
// window announces it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>

#include "Seams.h"
#include "SkinPage.h"
#include "SmsRules.h"
#include "UserPrompts.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace orvik {

class CClearEdit;
class CSkinButton;
class CSmsClock;

namespace receive_sms_ids {
inline constexpr int kPage = 251;
inline constexpr int kView = 1076;
inline constexpr int kList = 1077;
inline constexpr int kNumber = 1078;
inline constexpr int kDate = 1079;
inline constexpr int kText = 1075;
inline constexpr int kClock = 1002;
inline constexpr int kDeleteAll = 1080;
inline constexpr int kDelete = 1081;
inline constexpr int kTransfer = 1197;
inline constexpr int kReply = 1198;
inline constexpr int kReplyCommand = 40011;
inline constexpr int kTransferCommand = 40012;
inline constexpr int kDeleteCommand = 40013;
inline constexpr int kSentTransferCommand = 40014;
inline constexpr int kSentDeleteCommand = 40015;
}  // namespace receive_sms_ids

class CReceiveSmsPage : public CSkinPage,
                        public IMessageReceiver,
                        public ICardMessageReader,
                        private MessageRules::View {
 public:
  struct Services {
    ICardJobs* jobs = nullptr;
    IUserPrompts* prompts = nullptr;
    // The contact's name for a number (empty when there is none); unset: numbers only.
    std::function<std::string(const std::string& number)> lookupName;
  };

  // `stores` must outlive the page.
  CReceiveSmsPage(SmsStores& stores, Services services, QWidget* parent = nullptr);
  ~CReceiveSmsPage() override;

  QLabel* StatusPicture() const { return picture_; }

  // IMessageReceiver and ICardMessageReader: the card work of a new message and of the start-up.
  CardJob ReadNewMessage(std::string unitText) override { return rules_.ReadNewMessage(std::move(unitText)); }
  CardJob ReadCardMessages() override { return rules_.ReadCardMessages(); }

  SmsView View() const;
  void SetView(SmsView view);
  // Lists the current view's records again.
  void Refill();
  // A list changed elsewhere (the Send page stored a message): refilled when it is on show.
  void ListChangedElsewhere(SmsView view) { ListChanged(view); }

  // The buttons' and the menus' actions on the selected rows, as a click runs them.
  void DeleteSelected();
  void DeleteAll();
  void TransferSelected();
  void ReplySelected();
  // Selects the rows at these positions (top to bottom), as the user would.
  void SelectRows(const std::vector<int>& rows);
  // The rows as shown: "sender|date|text" (and "|index" in the UIM view), top to bottom; the
  // sender is the contact's name where the phonebook knows the number.
  std::vector<std::string> ShownRows() const;
  QStringList ColumnTitles() const;
  // Whether card work of this page waits or runs (its card buttons are disabled meanwhile).
  bool CardWorkPending() const { return cardWork_ > 0; }
  // Other card work that must not meet a card delete (a sending) holds the card buttons too.
  void SetCardBusy(bool busy);

  QComboBox* ViewChoice() const { return view_; }
  QTableView* List() const { return list_; }
  QLineEdit* NumberField() const { return number_; }
  QLineEdit* DateField() const { return date_; }
  CClearEdit* TextField() const { return text_; }
  CSkinButton* DeleteAllButton() const { return deleteAll_; }
  CSkinButton* DeleteButton() const { return delete_; }
  QMenu* RowMenu() const { return menu_; }
  QLabel* Notice() const { return notice_; }

  // Transfer: the Send page takes this text and comes to the front.
  std::function<void(const std::string& text)> onTransfer;
  // Reply: the Send page queues these numbers, empties its text and comes to the front.
  std::function<void(const std::vector<std::string>& numbers)> onReply;
  // A new message is stored and listed: the window plays its sound and gives the notice.
  std::function<void(const ReceivedMessage& message)> onNewMessage;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // MessageRules::View
  void ListChanged(SmsView view) override;
  void Announce(const ReceivedMessage& message) override;
  void Tell(const std::string& text) override;

  struct Row {
    std::string record;
    SmsFields fields;
  };
  std::vector<Row> SelectedRows() const;  // top to bottom
  void ShowSelection();
  void ShowMenu(const QPoint& at);
  void RunCardWork(CardJob job);
  void UpdateButtons();
  void ShowFileNotice();

  SmsStores& stores_;
  Services services_;
  MessageRules rules_;
  int cardWork_ = 0;
  bool cardBusy_ = false;

  QLabel* picture_ = nullptr;
  CSmsClock* clock_ = nullptr;
  QComboBox* view_ = nullptr;
  QTableView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* date_ = nullptr;
  CClearEdit* text_ = nullptr;
  QLabel* notice_ = nullptr;
  CSkinButton* deleteAll_ = nullptr;
  CSkinButton* delete_ = nullptr;
  CSkinButton* transfer_ = nullptr;
  CSkinButton* reply_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace orvik
