/*
 * Answers the program's seams with Qt. Message boxes and file dialogs are modal and parented to
 * the widget last set, or to none. Sounds go through one QSoundEffect that is made on first use
 * and reused, and web addresses go to the desktop's handler.
 */
#include "QtSeams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSoundEffect>
#include <QUrl>

#include "Log.h"
#include "QtText.h"
#include "Settings.h"

namespace orvik {

PromptAnswer QtPrompts::Show(std::string_view text, std::string_view caption, PromptIcon icon,
                             PromptButtons buttons) {
  QMessageBox box(parent_);
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // Stop is shown with Qt's Critical icon; the other kinds map by name.
  switch (icon) {
    case PromptIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case PromptIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case PromptIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case PromptIcon::Stop:
      box.setIcon(QMessageBox::Critical);
      break;
    case PromptIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  if (buttons == PromptButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Any result other than the Ok button counts as Cancel.
  return box.exec() == QMessageBox::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

QtSound::QtSound() = default;
QtSound::~QtSound() = default;

void QtSound::Play(const std::string& path, bool loop) {
  // Stops first, so a path refused below leaves nothing playing and Current() empty.
  Stop();
  if (!IsSoundFilePath(path)) {
    LogLine("sound", "cannot play a sound file path that is empty, too long or holds control characters");
    return;
  }
  const QString file = ToQString(path);
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) {
    LogLine("sound", "cannot play \"" + path + "\": no readable file there");
    return;
  }
  // Made once and reused for every later sound. The handler logs the source whenever loading ends
  // in an error, which may come well after Play has returned.
  if (!effect_) {
    effect_ = std::make_unique<QSoundEffect>();
    QObject::connect(effect_.get(), &QSoundEffect::statusChanged, effect_.get(), [this] {
      if (effect_->status() == QSoundEffect::Error) {
        LogLine("sound", "cannot play \"" + effect_->source().toLocalFile().toStdString() +
                             "\": not a wave file the player reads, or no sound device");
      }
    });
  }
  current_ = file;
  looping_ = loop;
  // Infinite repeats until Stop; otherwise the sound plays once.
  effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
  // The file loads in the background; play() starts it once it has loaded.
  effect_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  effect_->play();
}

void QtSound::Stop() {
  // Clears the record even before any sound has made the player.
  current_.clear();
  looping_ = false;
  if (effect_) effect_->stop();
}

std::optional<std::string> QtFileChooser::ChooseFile(std::string_view title, std::string_view filter,
                                                     std::string_view startDir) {
  QFileDialog dialog(parent_, ToQString(title), ToQString(startDir));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Filters come joined by ";;": "Wave (*.wav);;All (*)" gives two entries, and empty parts, such
  // as one after a trailing ";;", are dropped.
  dialog.setNameFilters(ToQString(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
  // A cancelled dialog, or one with nothing selected, gives no path; otherwise only the first
  // selection is returned.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

std::optional<std::string> QtFileChooser::ChooseSaveFile(std::string_view title, std::string_view filter,
                                                         std::string_view suggested) {
  QFileDialog dialog(parent_, ToQString(title));
  // AnyFile accepts a name that does not exist yet. The suggested name is preselected, and no
  // start folder is given.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(ToQString(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
  dialog.selectFile(ToQString(suggested));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

void OpenWithDesktop(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace orvik
