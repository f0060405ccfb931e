// The seams as the running program answers them: real message boxes, dialogs and the desktop.
#pragma once

#include <QPointer>
#include <QWidget>

#include "PageSeams.h"
#include "Seams.h"
#include "UserPrompts.h"

namespace orvik {

class QtPrompts : public IUserPrompts {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                    PromptButtons buttons) override;

 private:
  QPointer<QWidget> parent_;
};

class QtModalRunner : public IModalRunner {
 public:
  int Run(QDialog& dialog) override { return dialog.exec(); }
};

void OpenWithDesktop(const QUrl& url);

}  // namespace orvik
