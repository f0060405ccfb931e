/*
 * Renders the skin's vector images by resource number and keeps the numeric control identifiers of
 * widgets. A fixed table maps each number to an SVG file under :/orvik/ and its natural size, and
 * every lookup searches it. SkinPixmap renders the file at the requested size once and keeps the
 * result in QPixmapCache under a key made of the number and the size. Control identifiers live as
 * a dynamic property on each widget, and FindControl walks a widget tree breadth first to find
 * one.
 */
#include "SkinImages.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QVariant>
#include <algorithm>
#include <deque>
#include <iterator>

// The images are compiled into this static library; nothing references them by symbol, so the
// linker would drop them without this explicit registration.
static void InitSkinResources() {
  // A function-local static is initialised exactly once, even with threads, so the resource is
  // registered on the first call only. Q_INIT_RESOURCE must be used outside any namespace, which
  // is why this function stands before namespace orvik.
  static const bool done = [] {
    Q_INIT_RESOURCE(skin);
    return true;
  }();
  (void)done;
}

namespace orvik {
namespace {

// Name of the dynamic property that carries a widget's control identifier; SetControlId and
// ControlId both use it.
constexpr char kControlIdProperty[] = "controlId";

// One row of the image table: a resource number, its SVG path relative to :/orvik/, and the
// natural size in pixels used when no size is given.
struct SkinImage {
  int id;
  const char* file;  // under :/orvik/
  int width;
  int height;
};

// Resource number -> drawing. Navigation buttons come as normal, pressed, focused (hover).
constexpr SkinImage kImages[] = {
    {103, "orvik-manager.svg", 256, 256},
    {104, "skin/bg-internet.svg", 600, 380},
    {109, "skin/signal-0.svg", 25, 14},
    {110, "skin/signal-1.svg", 25, 14},
    {111, "skin/signal-2.svg", 25, 14},
    {112, "skin/signal-3.svg", 25, 14},
    {113, "skin/signal-4.svg", 25, 14},
    {114, "skin/signal-5.svg", 25, 14},
    {115, "skin/nav-internet-normal.svg", 56, 56},
    {116, "skin/nav-internet-pressed.svg", 56, 56},
    {117, "skin/nav-internet-hover.svg", 56, 56},
    {118, "skin/nav-phone-normal.svg", 56, 56},
    {119, "skin/nav-phone-pressed.svg", 56, 56},
    {120, "skin/nav-phone-hover.svg", 56, 56},
    {121, "skin/navbar.svg", 600, 72},
    {122, "skin/connect-hover.svg", 128, 40},
    {123, "skin/connect-pressed.svg", 128, 40},
    {124, "skin/connect-normal.svg", 128, 40},
    {130, "skin/nav-about-pressed.svg", 56, 56},
    {131, "skin/nav-about-hover.svg", 56, 56},
    {133, "skin/nav-history-normal.svg", 56, 56},
    {134, "skin/nav-history-pressed.svg", 56, 56},
    {135, "skin/nav-history-hover.svg", 56, 56},
    {137, "skin/nav-phonebook-normal.svg", 56, 56},
    {138, "skin/nav-phonebook-pressed.svg", 56, 56},
    {139, "skin/nav-phonebook-hover.svg", 56, 56},
    {141, "skin/nav-sms-receive-normal.svg", 56, 56},
    {142, "skin/nav-sms-receive-pressed.svg", 56, 56},
    {144, "skin/nav-sms-send-pressed.svg", 56, 56},
    {145, "skin/nav-sms-send-hover.svg", 56, 56},
    {147, "skin/nav-settings-normal.svg", 56, 56},
    {148, "skin/nav-settings-pressed.svg", 56, 56},
    {149, "skin/nav-settings-hover.svg", 56, 56},
    {151, "skin/nav-web-normal.svg", 56, 56},
    {152, "skin/nav-web-pressed.svg", 56, 56},
    {153, "skin/nav-web-hover.svg", 56, 56},
    {154, "skin/nav-sms-send-normal.svg", 56, 56},
    {155, "skin/nav-about-normal.svg", 56, 56},
    {158, "skin/nav-sms-receive-hover.svg", 56, 56},
    {206, "skin/volume-4.svg", 64, 24},
    {207, "skin/volume-1.svg", 64, 24},
    {208, "skin/volume-2.svg", 64, 24},
    {209, "skin/volume-3.svg", 64, 24},
    {210, "skin/volume-0.svg", 64, 24},
    {399, "skin/disconnect-hover.svg", 128, 40},
    {400, "skin/disconnect-pressed.svg", 128, 40},
    {401, "skin/disconnect-normal.svg", 128, 40},
    {402, "skin/dialing.svg", 128, 40},
    {417, "skin/nav-minimize-hover.svg", 56, 56},
    {418, "skin/nav-minimize-normal.svg", 56, 56},
    {419, "skin/nav-minimize-pressed.svg", 56, 56},
    {600, "skin/key-1-normal.svg", 64, 40},
    {601, "skin/key-1-pressed.svg", 64, 40},
    {602, "skin/key-1-hover.svg", 64, 40},
    {603, "skin/key-2-normal.svg", 64, 40},
    {604, "skin/key-2-pressed.svg", 64, 40},
    {605, "skin/key-2-hover.svg", 64, 40},
    {606, "skin/key-3-normal.svg", 64, 40},
    {607, "skin/key-3-pressed.svg", 64, 40},
    {608, "skin/key-3-hover.svg", 64, 40},
    {609, "skin/key-4-normal.svg", 64, 40},
    {610, "skin/key-4-pressed.svg", 64, 40},
    {611, "skin/key-4-hover.svg", 64, 40},
    {612, "skin/key-5-normal.svg", 64, 40},
    {613, "skin/key-5-pressed.svg", 64, 40},
    {614, "skin/key-5-hover.svg", 64, 40},
    {615, "skin/key-6-normal.svg", 64, 40},
    {616, "skin/key-6-pressed.svg", 64, 40},
    {617, "skin/key-6-hover.svg", 64, 40},
    {618, "skin/key-7-normal.svg", 64, 40},
    {619, "skin/key-7-pressed.svg", 64, 40},
    {620, "skin/key-7-hover.svg", 64, 40},
    {621, "skin/key-8-normal.svg", 64, 40},
    {622, "skin/key-8-pressed.svg", 64, 40},
    {623, "skin/key-8-hover.svg", 64, 40},
    {624, "skin/key-9-normal.svg", 64, 40},
    {625, "skin/key-9-pressed.svg", 64, 40},
    {626, "skin/key-9-hover.svg", 64, 40},
    {627, "skin/key-star-normal.svg", 64, 40},
    {628, "skin/key-star-pressed.svg", 64, 40},
    {629, "skin/key-star-hover.svg", 64, 40},
    {630, "skin/key-0-normal.svg", 64, 40},
    {631, "skin/key-0-pressed.svg", 64, 40},
    {632, "skin/key-0-hover.svg", 64, 40},
    {633, "skin/key-hash-normal.svg", 64, 40},
    {634, "skin/key-hash-pressed.svg", 64, 40},
    {635, "skin/key-hash-hover.svg", 64, 40},
    {636, "skin/key-dial-normal.svg", 64, 40},
    {637, "skin/key-dial-pressed.svg", 64, 40},
    {638, "skin/key-dial-hover.svg", 64, 40},
    {639, "skin/key-clear-normal.svg", 64, 40},
    {640, "skin/key-clear-pressed.svg", 64, 40},
    {641, "skin/key-clear-hover.svg", 64, 40},
    {642, "skin/key-hangup-normal.svg", 64, 40},
    {643, "skin/key-hangup-pressed.svg", 64, 40},
    {644, "skin/key-hangup-hover.svg", 64, 40},
    {645, "skin/volume-down-normal.svg", 40, 32},
    {646, "skin/volume-down-pressed.svg", 40, 32},
    {647, "skin/volume-down-hover.svg", 40, 32},
    {648, "skin/volume-up-normal.svg", 40, 32},
    {649, "skin/volume-up-pressed.svg", 40, 32},
    {650, "skin/volume-up-hover.svg", 40, 32},
    {660, "skin/word-delete-all-normal.svg", 96, 32},
    {661, "skin/word-delete-all-pressed.svg", 96, 32},
    {662, "skin/word-delete-all-hover.svg", 96, 32},
    {663, "skin/word-delete-normal.svg", 96, 32},
    {664, "skin/word-delete-pressed.svg", 96, 32},
    {665, "skin/word-delete-hover.svg", 96, 32},
    {666, "skin/word-transfer-normal.svg", 96, 32},
    {667, "skin/word-transfer-pressed.svg", 96, 32},
    {668, "skin/word-transfer-hover.svg", 96, 32},
    {669, "skin/word-reply-normal.svg", 96, 32},
    {670, "skin/word-reply-pressed.svg", 96, 32},
    {671, "skin/word-reply-hover.svg", 96, 32},
    {672, "skin/word-send-normal.svg", 96, 32},
    {673, "skin/word-send-pressed.svg", 96, 32},
    {674, "skin/word-send-hover.svg", 96, 32},
    {675, "skin/word-group-normal.svg", 96, 32},
    {676, "skin/word-group-pressed.svg", 96, 32},
    {677, "skin/word-group-hover.svg", 96, 32},
    {678, "skin/word-phonebook-normal.svg", 96, 32},
    {679, "skin/word-phonebook-pressed.svg", 96, 32},
    {680, "skin/word-phonebook-hover.svg", 96, 32},
    {681, "skin/word-new-normal.svg", 96, 32},
    {682, "skin/word-new-pressed.svg", 96, 32},
    {683, "skin/word-new-hover.svg", 96, 32},
    {684, "skin/word-modify-normal.svg", 96, 32},
    {685, "skin/word-modify-pressed.svg", 96, 32},
    {686, "skin/word-modify-hover.svg", 96, 32},
    {687, "skin/word-dial-normal.svg", 96, 32},
    {688, "skin/word-dial-pressed.svg", 96, 32},
    {689, "skin/word-dial-hover.svg", 96, 32},
    {690, "skin/word-send-sms-normal.svg", 96, 32},
    {691, "skin/word-send-sms-pressed.svg", 96, 32},
    {692, "skin/word-send-sms-hover.svg", 96, 32},
    {693, "skin/word-import-normal.svg", 96, 32},
    {694, "skin/word-import-pressed.svg", 96, 32},
    {695, "skin/word-import-hover.svg", 96, 32},
    {696, "skin/word-export-normal.svg", 96, 32},
    {697, "skin/word-export-pressed.svg", 96, 32},
    {698, "skin/word-export-hover.svg", 96, 32},
    {kPhoneBackground, "skin/bg-phone.svg", 600, 380},
    {kSendSmsBackground, "skin/bg-send-sms.svg", 600, 380},
    {kReceiveSmsBackground, "skin/bg-receive-sms.svg", 600, 380},
    {kPhonebookBackground, "skin/bg-phonebook.svg", 600, 380},
    {kHistoryBackground, "skin/bg-history.svg", 600, 380},
    {kSettingsBackground, "skin/bg-settings.svg", 600, 380},
};

// Linear search, because kImages is not ordered by number (the page backgrounds 430 to 435 come
// last). The first entry with that number wins, and an unknown number gives nullptr.
const SkinImage* Find(int id) {
  const auto it = std::find_if(std::begin(kImages), std::end(kImages),
                               [id](const SkinImage& image) { return image.id == id; });
  return it == std::end(kImages) ? nullptr : it;
}

}  // namespace

// Takes the natural size from the table, so 672 renders at 96x32; the two-argument overload does
// the rendering and the caching.
QPixmap SkinPixmap(int resourceId) {
  const SkinImage* image = Find(resourceId);
  if (image == nullptr) return {};
  return SkinPixmap(resourceId, QSize(image->width, image->height));
}

QPixmap SkinPixmap(int resourceId, const QSize& size) {
  const SkinImage* image = Find(resourceId);
  // An empty size (zero or negative width or height) gives a null pixmap, as does an unknown
  // number.
  if (image == nullptr || size.isEmpty()) return {};
  // One cache entry per number and size, such as "orvik-skin/672/96x32". The same image at another
  // size, such as a background on a page of another size, is rendered and cached separately.
  const QString key = QStringLiteral("orvik-skin/%1/%2x%3")
                          .arg(resourceId)
                          .arg(size.width())
                          .arg(size.height());
  QPixmap pixmap;
  // QPixmapCache may drop entries when it reaches its limit; a miss simply renders the image
  // again.
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  // Resources are registered only on the first cache miss, just before the first file is opened.
  InitSkinResources();
  QSvgRenderer renderer(QStringLiteral(":/orvik/") + QLatin1String(image->file));
  // A file that fails to load gives a null pixmap and nothing is cached, so every later call tries
  // again.
  if (!renderer.isValid()) return {};
  pixmap = QPixmap(size);
  // Filled transparent first, so the parts the drawing does not cover stay see-through.
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the pixmap
    // is cached and returned.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to the whole size: backgrounds fill their window whatever its shape.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

// True for any number in the table, even one whose file would fail to render.
bool HasSkinImage(int resourceId) { return Find(resourceId) != nullptr; }

QSize SkinImageSize(int resourceId) {
  const SkinImage* image = Find(resourceId);
  return image == nullptr ? QSize() : QSize(image->width, image->height);
}

std::vector<int> SkinImageIds() {
  std::vector<int> ids;
  for (const SkinImage& image : kImages) ids.push_back(image.id);
  // Sorted because the table is not in numeric order; 435, for one, comes after 698 there.
  std::sort(ids.begin(), ids.end());
  return ids;
}

QIcon AppIcon() {
  QIcon icon;
  // Each side is a separate render of the vector drawing, so the small icons are drawn at their
  // own size rather than shrunk from the 256 one.
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(SkinPixmap(kAppIcon, QSize(side, side)));
  }
  return icon;
}

// Stored as an int dynamic property; setting it again replaces the old identifier.
void SetControlId(QWidget* w, int id) { w->setProperty(kControlIdProperty, id); }

int ControlId(const QWidget* w) {
  // A widget without the property yields an invalid QVariant, whose toInt is 0, so 0 means no
  // identifier.
  return w == nullptr ? 0 : w->property(kControlIdProperty).toInt();
}

QWidget* FindControl(QWidget* root, int id) {
  // Id 0 is refused because every widget without an identifier would match it.
  if (root == nullptr || id == 0) return nullptr;
  // Breadth first, so that a page's own control wins over one of the same number on a page
  // nested inside it.
  std::deque<QWidget*> queue{root};
  // Root's own identifier is checked first, then its direct children, then the grandchildren. A
  // control with the same number at depth 1 is therefore returned before one at depth 3.
  while (!queue.empty()) {
    QWidget* w = queue.front();
    queue.pop_front();
    if (ControlId(w) == id) return w;
    // children() also holds objects that are not widgets; only widgets are queued, which is what
    // makes the static_cast sound.
    for (QObject* child : w->children()) {
      if (child->isWidgetType()) queue.push_back(static_cast<QWidget*>(child));
    }
  }
  return nullptr;
}

}  // namespace orvik
