/*
 * Describes three skin controls to screen readers through one factory that Qt consults per object:
 * the focus sink is reported invisible and silent, the coloured label's name joins the page's name
 * with its text, and the link label exposes its text, target and a press action.
 * InstallSkinAccessibility registers that factory the first time it runs.
 */
#include "SkinAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ColorLabel.h"
#include "HyperlinkLabel.h"
#include "SkinButton.h"

namespace orvik {
namespace {

// The focus sink only parks the focus; a screen reader has nothing to say about it.
class FocusSinkAccessible : public QAccessibleWidget {
 public:
  explicit FocusSinkAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
  // Even while the sink holds the focus, readers are told it is invisible and unfocusable, so they
  // skip it.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
  QString text(QAccessible::Text) const override { return {}; }
};

class ColorLabelAccessible : public QAccessibleWidget {
 public:
  explicit ColorLabelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      // "Clock: 2004/03/21 20:55" when the page named the label; its bare text otherwise.
      const QString text = static_cast<const CColorLabel*>(widget())->Text();
      const QString name = widget()->accessibleName();
      if (name.isEmpty()) return text;
      // E.g. name "Clock" with text "20:55" gives "Clock: 20:55"; empty text gives just "Clock".
      return text.isEmpty() ? name : name + QStringLiteral(": ") + text;
    }
    return QAccessibleWidget::text(t);
  }
};

// A link: its name is its text, its description the target, and "press" follows it.
class HyperlinkAccessible : public QAccessibleWidget {
 public:
  explicit HyperlinkAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    const auto* link = static_cast<const CHyperlinkLabel*>(widget());
    if (t == QAccessible::Name) return link->text();
    if (t == QAccessible::Description) return link->Target();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << pressAction();
  }
  // Press runs the same Activate as a click; other actions fall through to the base widget.
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<CHyperlinkLabel*>(widget())->Activate();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// Returning nullptr for any other object lets Qt build its default interface.
QAccessibleInterface* SkinFactory(const QString&, QObject* object) {
  if (auto* sink = qobject_cast<CFocusSink*>(object)) return new FocusSinkAccessible(sink);
  if (auto* label = qobject_cast<CColorLabel*>(object)) return new ColorLabelAccessible(label);
  if (auto* link = qobject_cast<CHyperlinkLabel*>(object)) return new HyperlinkAccessible(link);
  return nullptr;
}

}  // namespace

void InstallSkinAccessibility() {
  // A function-local static runs its initialiser once, so the three constructors may each call
  // this without installing the factory twice.
  static const bool installed = [] {
    QAccessible::installFactory(SkinFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace orvik
