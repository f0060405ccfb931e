/*
 * Builds the Record page: a blue panel with four voice figures, a grid of Internet usage for this
 * session, last month, this month and in total, and a twelve-month bar chart, with Refresh and
 * Clean buttons under it. Every figure comes from records_, loaded once in the constructor, with
 * running_ holding the live session while a connection stands. While connected, ShowSession adds
 * running_ on top of the stored sums. AppendConnection drops running_ before it stores the
 * finished session, so the session is never counted twice. Figure labels are found by control id,
 * and the current month comes from an exchangeable clock.
 */
#include "InfoUsedPage.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ColorLabel.h"
#include "QtText.h"
#include "SkinImages.h"

namespace orvik {
namespace ids = info_used_ids;

namespace {

// Received bytes are drawn in kSkinYellow and sent bytes in kSentColor, both in the bars and in
// the legend.
const QColor kCaptionColor{205, 228, 255};
const QColor kRuleColor{64, 152, 224};
const QColor kPanelBorder{0, 80, 150};
const QColor kSentColor{150, 210, 255};

QString Number(std::int64_t value) { return QString::number(value); }

// The blue display that holds the figures, like the Internet page's status panel.
class FiguresPanel : public QWidget {
 public:
  explicit FiguresPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPanelBorder, 1));
    painter.setBrush(kSkinBlue);
    // Moving the rectangle in by half a pixel centres the one-pixel pen on whole pixels, so the
    // rounded border is not clipped at the widget's edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

QLabel* MakeCaption(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignCenter) {
  auto* label = new QLabel(text, parent);
  // Vertical centring is added to whatever horizontal alignment the caller passes.
  label->setAlignment(align | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kCaptionColor);
  label->setPalette(palette);
  return label;
}

QFrame* MakeRule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFixedHeight(1);
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, kRuleColor);
  rule->setPalette(palette);
  return rule;
}

// Each figure gets its control id, an object name such as "figure5" for id 5, and the accessible
// name the caller builds; FindControl and FigureText later find it by that id.
CColorLabel* MakeFigure(int id, const QString& accessibleName, QWidget* parent) {
  auto* label = new CColorLabel(parent);
  SetControlId(label, id);
  label->setObjectName(QStringLiteral("figure%1").arg(id));
  label->setAccessibleName(accessibleName);
  label->SetTextColor(kSkinYellow);
  // A long text (a record file may hold anything) is clipped rather than stretching the page.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // The Ignored horizontal policy would let the layout squeeze the label to nothing; this minimum
  // keeps a short figure readable.
  label->setMinimumWidth(40);
  return label;
}

}  // namespace

// ---- the chart ----------------------------------------------------------------------------------

CUsageChart::CUsageChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("usageChart"));
  setAccessibleName(QStringLiteral("Data used per month"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Until SetMonths is called, each slot carries its month number 1 to 12 with no usage, so the
  // description reads "none" for every month.
  for (int i = 0; i < 12; ++i) months_[i].month = i + 1;
  setAccessibleDescription(Description());
}

void CUsageChart::SetMonths(const TwelveMonths& months) {
  months_ = months;
  setAccessibleDescription(Description());
  update();
}

// Slots are read oldest first, with index 11 the newest month. A month with 1000 bytes received
// and 500 sent reads as the FormatDataAmount texts of 1500, 1000 and 500; a month with a zero
// total reads "none".
QString CUsageChart::Description() const {
  QStringList parts;
  for (const MonthUsage& m : months_) {
    QString part = ToQString(MonthAbbreviation(m.month)) + QStringLiteral(": ");
    if (m.Total() == 0) {
      part += QStringLiteral("none");
    } else {
      part += QStringLiteral("%1 (%2 received, %3 sent)")
                  .arg(ToQString(FormatDataAmount(m.Total())), ToQString(FormatDataAmount(m.received)),
                       ToQString(FormatDataAmount(m.sent)));
    }
    parts << part;
  }
  return QStringLiteral("Data used in the last twelve months, oldest first. ") + parts.join(QStringLiteral("; ")) +
         QStringLiteral(".");
}

QSize CUsageChart::sizeHint() const { return {480, 96}; }
QSize CUsageChart::minimumSizeHint() const { return {240, 72}; }

void CUsageChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont small = font();
  // The small font is 85% of the widget's font and never below 6 points. A 9-point font gives 7.65
  // points, while 6 points would give 5.1 and is raised to 6.
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
  const QFontMetrics metrics(font());
  const QFontMetrics smallMetrics(small);

  // The title at the left, the legend at the right.
  const int titleHeight = metrics.height();
  painter.setPen(kCaptionColor);
  painter.drawText(QRect(0, 0, width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Data used per month"));
  painter.setFont(small);
  // The legend is laid out from the right edge leftwards, so "Sent" ends up rightmost and
  // "Received" sits to its left. Each item takes its text width, then 14 px for a 9 px swatch with
  // a 5 px gap, then 12 px before the next item.
  int x = width();
  const auto legend = [&](const QString& text, const QColor& color) {
    const int textWidth = smallMetrics.horizontalAdvance(text);
    x -= textWidth;
    painter.setPen(kCaptionColor);
    painter.drawText(QRect(x, 0, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    x -= 14;
    painter.fillRect(QRect(x, titleHeight / 2 - 4, 9, 9), color);
    x -= 12;
  };
  legend(QStringLiteral("Sent"), kSentColor);
  legend(QStringLiteral("Received"), kSkinYellow);

  // Twelve slots under the title: the amount over the bar, the bar, the month under it.
  const int labelHeight = smallMetrics.height();
  // top leaves room for the title and for an amount label over the tallest bar, and baseline
  // leaves room for the month names. plotHeight stays at least 1, so the scale is never zero on a
  // tiny widget.
  const int top = titleHeight + labelHeight + 6;
  const int baseline = height() - labelHeight - 3;
  const int plotHeight = std::max(1, baseline - top);
  // On a 480 px wide chart a slot is 40 px and a bar 24 px; at 1200 px a slot is 100 px, but the
  // bar stops at its 28 px cap.
  const double slot = width() / 12.0;
  const double barWidth = std::min(slot * 0.6, 28.0);

  std::int64_t highest = 0;
  // The largest monthly total sets the scale, so that month's bar fills the whole plotHeight.
  for (const MonthUsage& m : months_) highest = std::max(highest, m.Total());

  painter.setPen(QPen(kRuleColor, 1));
  painter.drawLine(QPointF(0, baseline + 0.5), QPointF(width(), baseline + 0.5));

  for (int i = 0; i < 12; ++i) {
    const MonthUsage& m = months_[i];
    const double centre = slot * (i + 0.5);
    const bool newest = i == 11;
    if (highest > 0 && m.Total() > 0) {
      const double scale = static_cast<double>(plotHeight) / static_cast<double>(highest);
      // At least a sliver for a month that used anything at all.
      const double total = std::max(2.0, static_cast<double>(m.Total()) * scale);
      // Received takes the same share of the bar as it has of the bytes, so a bar stretched to its
      // 2 px minimum keeps its split. With plotHeight 60, highest 3000 and a month of 1000
      // received plus 500 sent, the scale is 0.02: the bar is 30 px, 20 px yellow at the bottom
      // and 10 px sent above it.
      const double received = total * (static_cast<double>(m.received) / static_cast<double>(m.Total()));
      const QRectF whole(centre - barWidth / 2, baseline - total, barWidth, total);
      painter.fillRect(QRectF(whole.left(), baseline - received, barWidth, received), kSkinYellow);
      painter.fillRect(QRectF(whole.left(), whole.top(), barWidth, total - received), kSentColor);
      // Only the newest month and any month tied for the highest total get their amount printed
      // over the bar.
      if (newest || m.Total() == highest) {
        // The amount over the bar, kept inside the chart at both ends.
        const QString amount = ToQString(FormatDataAmount(m.Total()));
        const double amountWidth = smallMetrics.horizontalAdvance(amount) + 4;
        // The label's left edge is held between 0 and width minus the label's width; a label 60 px
        // wide centred at 20 would start at -10 and is moved to 0.
        const double left = std::clamp(centre - amountWidth / 2, 0.0, width() - amountWidth);
        painter.setPen(kSkinYellow);
        painter.drawText(QRectF(left, whole.top() - labelHeight - 1, amountWidth, labelHeight), Qt::AlignCenter,
                         amount);
      }
    }
    // The newest month's name is bold and yellow. The font goes back to small after each slot so
    // that the next slot's amount text is not drawn bold.
    QFont monthFont = small;
    monthFont.setBold(newest);
    painter.setFont(monthFont);
    painter.setPen(newest ? kSkinYellow : kCaptionColor);
    painter.drawText(QRectF(centre - slot / 2, baseline + 2, slot, labelHeight), Qt::AlignCenter,
                     ToQString(MonthAbbreviation(m.month)));
    painter.setFont(small);
  }
  // This shows when no month has a positive total; the bars above are then all skipped.
  if (highest == 0) {
    painter.setPen(kCaptionColor);
    painter.drawText(QRect(0, top, width(), plotHeight), Qt::AlignCenter, QStringLiteral("No data used yet"));
  }
}

// ---- the page -----------------------------------------------------------------------------------

CInfoUsedPage::CInfoUsedPage(const std::string& dataDir, IUserPrompts& prompts, QWidget* parent)
    : QWidget(parent), prompts_(prompts), records_(dataDir) {
  // A function-local static outlives the page, so the pointer stays valid. A clock passed to
  // SetClock must likewise outlive the page, since only its address is kept.
  static const SystemClock systemClock;
  clock_ = &systemClock;

  setWindowTitle(QStringLiteral("Record"));
  setObjectName(QStringLiteral("recordPage"));
  setAccessibleName(QStringLiteral("Record"));
  SetControlId(this, ids::kPage);

  auto* panel = new FiguresPanel(this);
  panel->setObjectName(QStringLiteral("figures"));

  // Voice: four captions over their figures.
  auto* voice = new QGridLayout;
  voice->setHorizontalSpacing(8);
  voice->setVerticalSpacing(0);
  struct Column {
    int id;
    const char* caption;
  };
  const Column voiceColumns[] = {{ids::kLatestCall, "Latest Call"},
                                 {ids::kTotalTime, "Total time"},
                                 {ids::kTotalCallOut, "Total call out"},
                                 {ids::kTotalCallIn, "Total call in"}};
  // The "Voice" caption spans both rows of column 0, beside the captions and their figures.
  voice->addWidget(MakeCaption(QStringLiteral("Voice"), panel, Qt::AlignLeft), 0, 0, 2, 1);
  for (int c = 0; c < 4; ++c) {
    const QString caption = QString::fromLatin1(voiceColumns[c].caption);
    voice->addWidget(MakeCaption(caption, panel), 0, c + 1);
    // Each figure's accessible name pairs its group with its caption, such as "Voice, Total time".
    voice->addWidget(MakeFigure(voiceColumns[c].id, QStringLiteral("Voice, ") + caption, panel), 1, c + 1);
    voice->setColumnStretch(c + 1, 1);
  }

  // Internet: a row each for this session, last month, this month and in total.
  auto* data = new QGridLayout;
  data->setHorizontalSpacing(8);
  data->setVerticalSpacing(1);
  const char* columnCaptions[] = {"Time", "Received", "Sent"};
  for (int c = 0; c < 3; ++c) {
    data->addWidget(MakeCaption(QString::fromLatin1(columnCaptions[c]), panel), 0, c + 1);
    data->setColumnStretch(c + 1, 1);
  }
  struct Row {
    const char* caption;
    int ids[3];
  };
  // Each row lists its three ids in the column order Time, Received, Sent, giving names such as
  // "This Month, Sent".
  const Row rows[] = {
      {"This Session", {ids::kSessionTime, ids::kSessionReceived, ids::kSessionSent}},
      {"Last Month", {ids::kLastMonthTime, ids::kLastMonthReceived, ids::kLastMonthSent}},
      {"This Month", {ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent}},
      {"Total data use", {ids::kTotalDataTime, ids::kTotalDataReceived, ids::kTotalDataSent}},
  };
  for (int r = 0; r < 4; ++r) {
    const QString caption = QString::fromLatin1(rows[r].caption);
    data->addWidget(MakeCaption(caption, panel, Qt::AlignLeft), r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      const QString name = caption + QStringLiteral(", ") + QString::fromLatin1(columnCaptions[c]);
      data->addWidget(MakeFigure(rows[r].ids[c], name, panel), r + 1, c + 1);
    }
  }
  // The captions' column as wide in both grids, so that the figures line up under each other.
  const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("Total data use")) + 8;
  voice->setColumnMinimumWidth(0, captionWidth);
  data->setColumnMinimumWidth(0, captionWidth);

  chart_ = new CUsageChart(panel);

  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(14, 8, 14, 8);
  panelLayout->setSpacing(5);
  panelLayout->addLayout(voice);
  panelLayout->addWidget(MakeRule(panel));
  panelLayout->addLayout(data);
  panelLayout->addWidget(MakeRule(panel));
  // The stretch factor 1 gives the chart all the spare height of the panel.
  panelLayout->addWidget(chart_, 1);

  refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
  SetControlId(refresh_, ids::kRefresh);
  refresh_->setAccessibleName(QStringLiteral("Refresh"));
  refresh_->setAccessibleDescription(QStringLiteral("Recount the figures from the records"));
  refresh_->setAutoDefault(false);
  clean_ = new QPushButton(QStringLiteral("Clean"), this);
  SetControlId(clean_, ids::kClean);
  clean_->setAccessibleName(QStringLiteral("Clean"));
  clean_->setAccessibleDescription(QStringLiteral("Empty the call history and the usage records"));
  clean_->setAutoDefault(false);
  for (QPushButton* button : {refresh_, clean_}) button->setMinimumWidth(96);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(refresh_);
  buttons->addWidget(clean_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 8, 8, 6);
  page->setSpacing(6);
  page->addWidget(panel, 1);
  page->addLayout(buttons);

  connect(refresh_, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(clean_, &QPushButton::clicked, this, [this] { Clean(); });

  // The records are loaded before the first Refresh so that the page opens with the stored
  // figures.
  records_.Load();
  Refresh();
}

// Refresh follows because the month decides which records count as this month or last month, and
// which twelve months the chart shows.
void CInfoUsedPage::SetClock(const IClock& clock) {
  clock_ = &clock;
  Refresh();
}

int CInfoUsedPage::CurrentMonth() const { return LocalMonth(clock_->Now()); }

// Scans every CColorLabel child for the id; an id with no label gives an empty string.
QString CInfoUsedPage::FigureText(int controlId) const {
  for (const CColorLabel* label : findChildren<CColorLabel*>()) {
    if (ControlId(label) == controlId) return label->Text();
  }
  return {};
}

// An id with no matching label leaves the page unchanged.
void CInfoUsedPage::SetFigure(int controlId, const QString& text) {
  if (auto* label = FindControl<CColorLabel>(this, controlId)) label->SetText(text);
}

void CInfoUsedPage::ShowVoice() {
  // With no stored voice record, the figures show a default VoiceUsage.
  const VoiceUsage voice = records_.LatestVoice().value_or(VoiceUsage{});
  SetFigure(ids::kTotalCallOut, ToQString(voice.totalCallOut));
  SetFigure(ids::kTotalCallIn, ToQString(voice.totalCallIn));
  SetFigure(ids::kTotalTime, ToQString(voice.totalTime));
  SetFigure(ids::kLatestCall, ToQString(voice.latestCall));
}

void CInfoUsedPage::ShowSessionFigures(const ConnectionUsage& session) {
  SetFigure(ids::kSessionTime, ToQString(FormatSessionTime(session.seconds)));
  SetFigure(ids::kSessionReceived, Number(session.received));
  SetFigure(ids::kSessionSent, Number(session.sent));
}

// The running session is added to this month and to the total, but not to last month. This is why
// ShowSession passes false and skips the last-month row, which a session cannot change.
void CInfoUsedPage::ShowSums(bool lastMonthToo) {
  const int month = CurrentMonth();
  const UsageSums sums = records_.Sums(month);
  const ConnectionUsage running = running_.value_or(ConnectionUsage{});
  const auto show = [this](const ConnectionUsage& usage, int timeId, int receivedId, int sentId) {
    SetFigure(timeId, ToQString(FormatTimeSum(usage.seconds)));
    SetFigure(receivedId, Number(usage.received));
    SetFigure(sentId, Number(usage.sent));
  };
  show(Add(sums.thisMonth, running), ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent);
  show(Add(sums.total, running), ids::kTotalDataTime, ids::kTotalDataReceived, ids::kTotalDataSent);
  if (lastMonthToo) show(sums.lastMonth, ids::kLastMonthTime, ids::kLastMonthReceived, ids::kLastMonthSent);

  TwelveMonths months = records_.ByMonth(month);
  // The session's bytes go into slot 11, the current month. SaturatingAdd is used for these sums
  // so that a huge counter cannot overflow.
  months[11].received = SaturatingAdd(months[11].received, running.received);
  months[11].sent = SaturatingAdd(months[11].sent, running.sent);
  chart_->SetMonths(months);
}

void CInfoUsedPage::Refresh() {
  ShowVoice();
  if (running_) {
    ShowSessionFigures(*running_);
  } else {
    // With no session running, these fixed texts are shown rather than formatted zeros.
    SetFigure(ids::kSessionTime, QStringLiteral("0:0:0"));
    SetFigure(ids::kSessionReceived, QStringLiteral("0 Bytes"));
    SetFigure(ids::kSessionSent, QStringLiteral("0 Bytes"));
  }
  ShowSums(true);
}

bool CInfoUsedPage::Clean() {
  const PromptAnswer answer = prompts_.Show(
      "Clean empties the call history and the voice and Internet usage records. Do you want to go on?",
      "Prompt", PromptIcon::Question, PromptButtons::OkCancel);
  // Any answer other than Ok returns false and changes nothing.
  if (answer != PromptAnswer::Ok) return false;

  // The call history is emptied first, then the records. The figures are blanked rather than
  // zeroed until the next Refresh. running_ is left as it is, so the next ShowSession fills the
  // session and sums again.
  if (onCleanCallHistory) onCleanCallHistory();
  records_.Clear();
  for (CColorLabel* label : findChildren<CColorLabel*>()) label->SetText(QString());
  TwelveMonths empty = records_.ByMonth(CurrentMonth());
  chart_->SetMonths(empty);
  return true;
}

void CInfoUsedPage::ShowSession(std::int64_t elapsedSeconds, std::int64_t received, std::int64_t sent) {
  // Negative inputs are raised to 0, so a received count of -5 shows as 0.
  running_ = ConnectionUsage{std::max<std::int64_t>(elapsedSeconds, 0), std::max<std::int64_t>(received, 0),
                             std::max<std::int64_t>(sent, 0)};
  ShowSessionFigures(*running_);
  ShowSums(false);
}

SaveResult CInfoUsedPage::AppendConnection(std::int64_t elapsedSeconds, std::int64_t received,
                                           std::int64_t sent) {
  // running_ is cleared before the session joins the records, so ShowSums does not add it a second
  // time.
  running_.reset();
  // The session is filed under the month current when it is appended, so a session that crosses a
  // month end counts in the month it ended.
  const SaveResult saved = records_.AppendConnection({elapsedSeconds, received, sent}, CurrentMonth());
  ShowSums(true);
  return saved;
}

SaveResult CInfoUsedPage::AppendVoiceRecord(const VoiceUsage& usage) {
  const SaveResult saved = records_.AppendVoice(usage);
  // Only the voice figures are redrawn; the Internet sums and the chart are left as they are.
  ShowVoice();
  return saved;
}

}  // namespace orvik
