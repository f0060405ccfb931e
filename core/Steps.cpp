/*
 * RunWithNotice keeps the EndNotice in its own frame, so onEnd runs when the returned job is
 * destroyed, whether it ended or not.
 */
#include "Steps.h"

namespace orvik {

CardJob FinishedJob(bool result) { co_return result; }

namespace {

CardJob RunWithNotice(CardJob job, EndNotice notice) {
  const bool result = co_await std::move(job);
  (void)notice;
  co_return result;
}

}  // namespace

CardJob WithEndNotice(CardJob job, std::function<void()> onEnd) {
  return RunWithNotice(std::move(job), EndNotice(std::move(onEnd)));
}

}  // namespace orvik
