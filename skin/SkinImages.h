// The skin's images by resource number, its two colours, and the numeric control identifiers that
// pages and tests use to find their controls.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace orvik {

inline const QColor kSkinBlue{0, 116, 201};
inline const QColor kSkinYellow{255, 255, 0};

// Page and bar backgrounds (stretched over their window on every paint).
inline constexpr int kInternetBackground = 104;
inline constexpr int kPhoneBackground = 430;
inline constexpr int kSendSmsBackground = 431;
inline constexpr int kReceiveSmsBackground = 432;
inline constexpr int kPhonebookBackground = 433;
inline constexpr int kHistoryBackground = 434;
inline constexpr int kSettingsBackground = 435;
inline constexpr int kNavBarBackground = 121;
inline constexpr int kAppIcon = 103;

// Where the Internet background draws its status panel, in the background's natural 600x380
// coordinates: three text lines (status, clock, session time), the slot of the signal picture and
// the spot lit for the connect button. A page of another size scales them with the background.
inline constexpr QSize kBackgroundSize{600, 380};
inline constexpr QRect kInternetPanel{60, 36, 480, 160};
inline constexpr QRect kInternetStatusLine{84, 60, 400, 28};
inline constexpr QRect kInternetClockLine{84, 96, 400, 28};
inline constexpr QRect kInternetSessionLine{84, 132, 400, 28};
inline constexpr QRect kInternetSignalSlot{478, 44, 56, 32};  // holds the whole 50 by 28 signal picture
inline constexpr QRect kInternetButtonSlot{236, 232, 128, 40};

// The Phone page's buttons: each has three images (normal, pressed, hover) numbered from its base.
// The keypad keys in the order 1-9, "*", 0, "#" from kPhoneKeyImages, then Dial, Clear, Hang up
// (64x40 each), and the volume buttons down and up (40x32). The volume pictures are 206 to 210.
inline constexpr int kPhoneKeyImages = 600;
inline constexpr int kPhoneDialImages = 636;
inline constexpr int kPhoneClearImages = 639;
inline constexpr int kPhoneHangUpImages = 642;
inline constexpr int kVolumeDownImages = 645;
inline constexpr int kVolumeUpImages = 648;
// The labelled buttons of the message pages (normal, pressed, focused each), 96 by 32.
inline constexpr int kDeleteAllImages = 660;
inline constexpr int kDeleteImages = 663;
inline constexpr int kTransferImages = 666;
inline constexpr int kReplyImages = 669;
inline constexpr int kSendImages = 672;
inline constexpr int kGroupImages = 675;
inline constexpr int kPhonebookButtonImages = 678;
inline constexpr int kNewImages = 681;
inline constexpr int kModifyImages = 684;
inline constexpr int kDialImages = 687;
inline constexpr int kSendSmsImages = 690;
inline constexpr int kImportImages = 693;
inline constexpr int kExportImages = 696;
// Where the Phone background draws its display panel, in 600x380 coordinates.
inline constexpr QRect kPhonePanel{24, 56, 316, 150};

// The image of that resource number at its natural size; a null pixmap for an unknown number.
QPixmap SkinPixmap(int resourceId);
// Rendered afresh at that size (the images are vector drawings, so nothing is scaled up).
QPixmap SkinPixmap(int resourceId, const QSize& size);
bool HasSkinImage(int resourceId);
// The natural size, or an invalid size for an unknown number.
QSize SkinImageSize(int resourceId);
// Every known resource number, ascending.
std::vector<int> SkinImageIds();
// The application icon (image 103) at the usual icon sizes from 16 to 256.
QIcon AppIcon();

// Every control that has a numeric identifier carries it as the dynamic property "controlId".
void SetControlId(QWidget* w, int id);
int ControlId(const QWidget* w);  // 0 when none
// The first widget with that identifier: root itself, else its descendants, nearest level first.
QWidget* FindControl(QWidget* root, int id);
template <class T>
T* FindControl(QWidget* root, int id) {
  return qobject_cast<T*>(FindControl(root, id));
}

}  // namespace orvik
