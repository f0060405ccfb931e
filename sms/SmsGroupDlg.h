// The "SMS Group" dialog: the person types receiver numbers one by one; OK hands them, in the
// list's order, to the Send SMS page's queue. A number that is not a receiver number is refused
// at "Add" with the reason, and stays in the field to be mended.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orvik {

namespace sms_group_ids {
inline constexpr int kDialog = 302;
inline constexpr int kNumber = 1068;
inline constexpr int kAdd = 1087;
inline constexpr int kList = 1090;
inline constexpr int kDeleteAll = 1176;
inline constexpr int kDelete = 1196;
}  // namespace sms_group_ids

class CSmsGroupDlg : public QDialog {
 public:
  explicit CSmsGroupDlg(QWidget* parent = nullptr);

  // The rows, top to bottom.
  std::vector<std::string> Numbers() const;

  // The buttons' actions.
  void Add();
  void DeleteSelected();
  void DeleteAll();

  QLineEdit* NumberEdit() const { return number_; }
  QTreeWidget* List() const { return list_; }
  QLabel* Problem() const { return problem_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QLineEdit* number_ = nullptr;
  QLabel* problem_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace orvik
