/*
 * Builds the window's two tabbed sheets on skin pages. The Settings sheet keeps one apply callback
 * per tab, pushed in the same order as AddPage adds tabs, so tab index N maps to callback N, and
 * Apply runs the callback of the current tab. The History sheet shows a centred notice until its
 * first page arrives, then swaps in the tabs. Showing the History sheet calls onShown after the
 * base page's own show handling.
 */
#include "Sheets.h"

#include <QLabel>

namespace orvik {
namespace {

// Plain Qt pages on the skin: a light panel framed by the blue.
const QString kSheetStyle = QStringLiteral(
    "QTabWidget::pane { background: palette(window); border: 1px solid rgb(0, 80, 150);"
    " border-radius: 6px; top: -1px; }"
    "QTabBar::tab { background: rgb(0, 96, 170); color: rgb(255, 255, 0); padding: 6px 14px;"
    " border-top-left-radius: 6px; border-top-right-radius: 6px; margin-right: 2px; }"
    "QTabBar::tab:selected { background: palette(window); color: palette(window-text); }");

// The tabs are a child of `parent`, so Qt deletes them with the sheet.
QTabWidget* MakeTabs(QWidget* parent, const QRect& where) {
  auto* tabs = new QTabWidget(parent);
  tabs->setStyleSheet(kSheetStyle);
  tabs->setDocumentMode(false);
  tabs->setGeometry(where);
  return tabs;
}

}  // namespace

CSettingsSheet::CSettingsSheet(QWidget* parent) : CSkinPage(kSettingsBackground, parent) {
  setObjectName(QStringLiteral("settingsSheet"));
  setAccessibleName(QStringLiteral("Settings"));
  SetControlId(this, 376);
  // The tabs stop 60 pixels above the page bottom, which leaves room for Apply at kPageHeight -
  // 44.
  tabs_ = MakeTabs(this, QRect(12, 8, kWindowWidth - 24, kPageHeight - 60));
  tabs_->setAccessibleName(QStringLiteral("Settings pages"));

  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  SetControlId(apply_, 4);
  apply_->setObjectName(QStringLiteral("apply"));
  apply_->setAccessibleName(QStringLiteral("Apply"));
  apply_->setFixedWidth(110);
  // Right-aligned with the same 12-pixel margin as the tabs.
  apply_->move(kWindowWidth - 12 - apply_->width(), kPageHeight - 44);
  QObject::connect(apply_, &QPushButton::clicked, this, [this] {
    const int index = tabs_->currentIndex();
    // currentIndex is -1 with no tabs. A tab added through Tabs() rather than AddPage has no
    // callback slot, and an empty callback is skipped.
    if (index >= 0 && static_cast<std::size_t>(index) < applies_.size() && applies_[index]) applies_[index]();
  });
}

void CSettingsSheet::AddPage(QWidget* page, std::function<void()> apply) {
  tabs_->addTab(page, page->windowTitle());
  applies_.push_back(std::move(apply));
}

void CSettingsSheet::ShowSettingsPage(QWidget* page) { tabs_->setCurrentWidget(page); }

CHistorySheet::CHistorySheet(QWidget* parent) : CSkinPage(kHistoryBackground, parent) {
  setObjectName(QStringLiteral("historySheet"));
  setAccessibleName(QStringLiteral("History"));
  SetControlId(this, 377);
  // No Apply button here, so the tabs run 20 pixels short of the page bottom.
  tabs_ = MakeTabs(this, QRect(12, 8, kWindowWidth - 24, kPageHeight - 20));
  tabs_->setAccessibleName(QStringLiteral("History pages"));
  tabs_->hide();
  auto* empty = new QLabel(QStringLiteral("No calls or connections recorded yet."), this);
  empty->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 13pt;"));
  empty->setAlignment(Qt::AlignCenter);
  // The notice takes the page's size at construction.
  empty->setGeometry(rect());
  empty_ = empty;
}

void CHistorySheet::AddPage(QWidget* page) {
  tabs_->addTab(page, page->windowTitle());
  // The first page replaces the notice with the tabs.
  tabs_->show();
  empty_->hide();
}

void CHistorySheet::showEvent(QShowEvent* event) {
  CSkinPage::showEvent(event);
  if (onShown) onShown();
}

}  // namespace orvik
