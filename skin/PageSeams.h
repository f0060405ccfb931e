// The seams of the pages to the desktop, besides those of the core (Seams.h, UserPrompts.h):
// modal dialogs and opening a web or mail address. Tests put their own answers behind them.
#pragma once

#include <functional>

#include <QDialog>
#include <QUrl>

namespace orvik {

class IModalRunner {
 public:
  virtual ~IModalRunner() = default;
  // Runs the dialog modally and returns its result code.
  virtual int Run(QDialog& dialog) = 0;
};

using UrlOpener = std::function<void(const QUrl&)>;

}  // namespace orvik
