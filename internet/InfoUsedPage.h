// The "Record" page of the History sheet: the voice totals, the figures of the running connection,
// the data used this month, last month and in total, and a chart of the data used in each of the
// last twelve months. "Refresh" recomputes the figures; "Clean" empties the call history and both
// usage files once the user has agreed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "Seams.h"
#include "UsageRecords.h"
#include "UserPrompts.h"

class QPushButton;

namespace orvik {

class CColorLabel;

// The page's control identifiers.
namespace info_used_ids {
inline constexpr int kPage = 259;
inline constexpr int kLatestCall = 1165;
inline constexpr int kTotalTime = 1166;
inline constexpr int kTotalCallOut = 1167;
inline constexpr int kTotalCallIn = 1168;
inline constexpr int kSessionTime = 1169;
inline constexpr int kSessionReceived = 1170;
inline constexpr int kSessionSent = 1172;
inline constexpr int kLastMonthTime = 1179;
inline constexpr int kLastMonthReceived = 1181;
inline constexpr int kLastMonthSent = 1180;
inline constexpr int kThisMonthTime = 1176;
inline constexpr int kThisMonthReceived = 1178;
inline constexpr int kThisMonthSent = 1177;
inline constexpr int kTotalDataTime = 1171;
inline constexpr int kTotalDataReceived = 1174;
inline constexpr int kTotalDataSent = 1173;
inline constexpr int kRefresh = 1175;
inline constexpr int kClean = 1071;
}  // namespace info_used_ids

// Bars of the data used per month, the newest month at the right; received and sent stacked.
class CUsageChart : public QWidget {
  Q_OBJECT

 public:
  explicit CUsageChart(QWidget* parent = nullptr);

  void SetMonths(const TwelveMonths& months);
  const TwelveMonths& Months() const { return months_; }
  // The figures in words, oldest month first; also the chart's accessible description.
  QString Description() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TwelveMonths months_{};
};

class CInfoUsedPage : public QWidget {
  Q_OBJECT

 public:
  // Reads RasRecord.dat and UsedInfo.dat from dataDir (empty: nothing is stored) and shows them.
  CInfoUsedPage(const std::string& dataDir, IUserPrompts& prompts, QWidget* parent = nullptr);

  // Where "this month" comes from; the system clock unless set. The clock must outlive the page.
  void SetClock(const IClock& clock);

  // "Refresh": the last voice record, the sums of the connection records, and the running
  // connection if there is one (else zeros in This Session).
  void Refresh();
  // "Clean": asks first; once agreed, empties the call history (onCleanCallHistory), UsedInfo.dat
  // and RasRecord.dat and blanks every figure. True when the user agreed.
  bool Clean();

  // Each second while connected: shows This Session and recomputes This Month and Total data use
  // with the running connection included (Last Month stays as it is).
  void ShowSession(std::int64_t elapsedSeconds, std::int64_t received, std::int64_t sent);
  // At the end of a connection: appends its record (the month is this month) and saves
  // RasRecord.dat; the running connection is then over and the sums include the record.
  SaveResult AppendConnection(std::int64_t elapsedSeconds, std::int64_t received, std::int64_t sent);
  // After every call (the Phone page): appends the voice totals, saves UsedInfo.dat, shows them.
  SaveResult AppendVoiceRecord(const VoiceUsage& usage);

  // Set by the window: empties the call history and saves it.
  std::function<void()> onCleanCallHistory;

  const UsageRecords& Records() const { return records_; }
  // The text of the figure with that control identifier (empty for an unknown one).
  QString FigureText(int controlId) const;
  CUsageChart* Chart() const { return chart_; }
  QPushButton* RefreshButton() const { return refresh_; }
  QPushButton* CleanButton() const { return clean_; }

 private:
  int CurrentMonth() const;
  void SetFigure(int controlId, const QString& text);
  void ShowVoice();
  void ShowSums(bool lastMonthToo);
  void ShowSessionFigures(const ConnectionUsage& session);

  IUserPrompts& prompts_;
  const IClock* clock_;
  UsageRecords records_;
  std::optional<ConnectionUsage> running_;
  CUsageChart* chart_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* clean_ = nullptr;
};

}  // namespace orvik
