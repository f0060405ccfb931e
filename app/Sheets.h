// The two containers of the window: the Settings sheet, whose "Apply" carries out the shown
// page's pending change, and the History sheet, which the call and usage pages fill.
#pragma once

#include <functional>
#include <vector>

#include <QPushButton>
#include <QTabWidget>

#include "SkinPage.h"

namespace orvik {

class CSettingsSheet : public CSkinPage {
 public:
  explicit CSettingsSheet(QWidget* parent = nullptr);
  // Adds a page (its window title is the tab's text) and what "Apply" does while it is shown.
  void AddPage(QWidget* page, std::function<void()> apply);
  void ShowSettingsPage(QWidget* page);
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* ApplyButton() const { return apply_; }

 private:
  QTabWidget* tabs_ = nullptr;
  QPushButton* apply_ = nullptr;
  std::vector<std::function<void()>> applies_;
};

class CHistorySheet : public CSkinPage {
 public:
  explicit CHistorySheet(QWidget* parent = nullptr);
  void AddPage(QWidget* page);
  // Showing the sheet refreshes its lists.
  std::function<void()> onShown;
  QTabWidget* Tabs() const { return tabs_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTabWidget* tabs_ = nullptr;
  QWidget* empty_ = nullptr;
};

}  // namespace orvik
