// The strip of ten picture buttons along the top of the window: seven switch pages, one opens the
// web site, one shows the About box, one hides the window.
#pragma once

#include <array>
#include <functional>

#include <QString>
#include <QWidget>

#include "SkinButton.h"

namespace orvik {

inline constexpr const char* kWebAddress = "https://orvik.example.com/";
inline constexpr const char* kServiceMailAddress = "service@orvik.example.com";

struct NavButtonSpec {
  int controlId;
  int normal, pressed, focused;  // images
  const char* tooltip;           // nullptr: the web address
  const char* accessibleName;
};

inline constexpr std::array<NavButtonSpec, 10> kNavButtons = {{
    {1004, 115, 116, 117, "Internet", "Internet"},
    {1005, 118, 119, 120, "Phone", "Phone"},
    {1006, 154, 144, 145, "Send SMS", "Send SMS"},
    {1007, 141, 142, 158, "Receive SMS", "Receive SMS"},
    {1008, 137, 138, 139, "Phonebook", "Phonebook"},
    {1009, 147, 148, 149, "Settings", "Settings"},
    {1010, 133, 134, 135, "History", "History"},
    {1011, 151, 152, 153, nullptr, "Web site"},
    {1012, 155, 130, 131, "About", "About"},
    {1013, 418, 419, 417, "Minimize", "Minimize"},
}};

class CNavBar : public QWidget {
 public:
  explicit CNavBar(QWidget* parent = nullptr);

  std::function<void(int page)> showPage;
  std::function<void()> openWebSite;
  std::function<void()> showAbout;
  std::function<void()> minimize;

  CSkinButton* Button(int controlId) const;
  // Where the keyboard focus rests while no button is hovered.
  QWidget* FocusSink() const { return focusSink_; }
  // The nine buttons that wait for the card: every button but Minimize.
  void SetPageButtonsEnabled(bool enabled);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void OnClicked(int controlId);
  std::array<CSkinButton*, 10> buttons_{};
  QWidget* focusSink_ = nullptr;
};

}  // namespace orvik
