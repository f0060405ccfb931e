/*
 * Builds the navigation strip from kNavButtons, one skinned button per entry, and turns each click
 * into a call of the matching callback. The callbacks are public members the window fills in; an
 * unset one makes its button do nothing.
 */
#include "NavBar.h"

#include "SkinImages.h"
#include "SkinPage.h"

namespace orvik {
namespace {

constexpr int kButtonSize = 52;
constexpr int kGap = 4;
constexpr int kMargin = 12;

}  // namespace

CNavBar::CNavBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navBar"));
  setAccessibleName(QStringLiteral("Navigation"));
  setFixedSize(kWindowWidth, kNavBarHeight);
  focusSink_ = CreateFocusSink(this);

  // Centres the 52-pixel buttons vertically in the bar.
  const int top = (kNavBarHeight - kButtonSize) / 2;
  for (std::size_t i = 0; i < kNavButtons.size(); ++i) {
    const NavButtonSpec& spec = kNavButtons[i];
    auto* button = new CSkinButton(this);
    SetControlId(button, spec.controlId);
    button->setObjectName(QStringLiteral("nav%1").arg(spec.controlId));
    button->LoadBitmaps(spec.normal, spec.pressed, spec.focused);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setToolTip(spec.tooltip ? QString::fromLatin1(spec.tooltip) : QString::fromLatin1(kWebAddress));
    button->setAccessibleName(QString::fromLatin1(spec.accessibleName));
    button->setAccessibleDescription(button->toolTip());
    // The seven page buttons from the left; web, About and Minimize at the right end.
    const int x = i < 7 ? kMargin + static_cast<int>(i) * (kButtonSize + kGap)
                        : kWindowWidth - kMargin - static_cast<int>(10 - i) * kButtonSize -
                              static_cast<int>(9 - i) * kGap;
    // Page buttons sit 56 pixels apart starting at x 12, so the seventh is at 348. For i 7 to 9
    // the formula counts back from the right edge: Minimize (i 9) ends 12 pixels before it, and
    // the web button starts 176 before it.
    button->move(x, top);
    const int id = spec.controlId;
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
    buttons_[i] = button;
  }
}

CSkinButton* CNavBar::Button(int controlId) const {
  for (std::size_t i = 0; i < kNavButtons.size(); ++i) {
    if (kNavButtons[i].controlId == controlId) return buttons_[i];
  }
  return nullptr;
}

void CNavBar::SetPageButtonsEnabled(bool enabled) {
  for (std::size_t i = 0; i < kNavButtons.size(); ++i) {
    // Minimize (1013) is never changed here.
    if (kNavButtons[i].controlId != 1013) buttons_[i]->setEnabled(enabled);
  }
}

void CNavBar::OnClicked(int controlId) {
  // Ids 1004 to 1010 become pages 1 to 7 by subtracting 1003, matching CMainDlg::Page: 1004 is
  // kInternet, 1010 kHistory. After the web site or About, the focus goes back to the sink.
  if (controlId >= 1004 && controlId <= 1010) {
    if (showPage) showPage(controlId - 1003);
  } else if (controlId == 1011) {
    if (openWebSite) openWebSite();
    focusSink_->setFocus();
  } else if (controlId == 1012) {
    if (showAbout) showAbout();
    focusSink_->setFocus();
  } else if (controlId == 1013) {
    if (minimize) minimize();
  }
}

void CNavBar::paintEvent(QPaintEvent*) { PaintSkinBackground(this, kNavBarBackground); }

}  // namespace orvik
