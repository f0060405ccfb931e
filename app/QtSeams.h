// The seams as the running program answers them: real message boxes, dialogs and the desktop.
#pragma once

#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "PageSeams.h"
#include "Seams.h"
#include "UserPrompts.h"

class QSoundEffect;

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

// Plays wave files with QSoundEffect, one at a time: a new sound replaces the playing one, a
// looping sound repeats until Stop(). Loading is asynchronous and nothing here waits for it. A
// file that is missing or unreadable plays nothing and is said on stderr ("sound: ..."), as is a
// file the player cannot decode once it finds out.
class QtSound : public ISound {
 public:
  QtSound();
  ~QtSound() override;
  void PlayOnce(const std::string& path) override { Play(path, false); }
  void PlayLooping(const std::string& path) override { Play(path, true); }
  void Stop() override;

  // What was last given to play and not stopped since: its path (empty: nothing) and whether it
  // loops. The player's own state may lag behind, or fail without a sound device.
  const QString& Current() const { return current_; }
  bool Looping() const { return looping_; }

 private:
  void Play(const std::string& path, bool loop);
  std::unique_ptr<QSoundEffect> effect_;
  QString current_;
  bool looping_ = false;
};

// A QFileDialog to open one existing file.
class QtFileChooser : public IFileChooser {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> ChooseFile(std::string_view title, std::string_view filter,
                                        std::string_view startDir) override;
  std::optional<std::string> ChooseSaveFile(std::string_view title, std::string_view filter,
                                            std::string_view suggested) override;

 private:
  QPointer<QWidget> parent_;
};

void OpenWithDesktop(const QUrl& url);

}  // namespace orvik
