#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTextEdit;

// The content of the what's-new window: the version, the release text and
// an orange button that closes it.
class WhatsNewViewController : public QWidget {
  Q_OBJECT
public:
  explicit WhatsNewViewController(QWidget *parent = nullptr);
  QTextEdit *textView() const { return textView_; }
  QPushButton *startCapturing() const { return startCapturing_; }
  QLabel *version() const { return version_; }

Q_SIGNALS:
  void btnContinueDidClicked();

private:
  QTextEdit *textView_;
  QPushButton *startCapturing_;
  QLabel *version_;
};

// The what's-new window, run modally at launch. Closing it in any way marks
// this version as seen.
class WhatsNewWindowController : public QDialog {
  Q_OBJECT
public:
  explicit WhatsNewWindowController(QWidget *parent = nullptr);
  WhatsNewViewController *viewController() const { return view_; }

  // Every ending (the button, the close button, Escape) marks it as seen.
  void done(int result) override;
  // Shown no larger than the free area of the screen it opens on (a small
  // screen at a large scale): the release text scrolls, the button stays.
  void setVisible(bool visible) override;

private:
  WhatsNewViewController *view_;
};

// Shows the what's-new window once per program version.
class WhatsNewManager {
public:
  // Shows the window modally when this version's has not been seen; the
  // caller waits until it is closed.
  static void displayWhatNew();
  // Whether it is due: the version is known and "WhatsNewVersion" is not
  // that same text.
  static bool isDue();
  static void saveWhatsNewVersion();

  // How the window is run (tests); empty: QDialog::exec.
  using Runner = std::function<void(WhatsNewWindowController &)>;
  static void setRunner(Runner runner);
};
