#include "Steps.h"

namespace orvik {

CardJob FinishedJob(bool result) { co_return result; }

}  // namespace orvik
