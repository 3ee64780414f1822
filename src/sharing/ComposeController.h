#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class ComposeView;

// The compose-to-feed window. Closing asks first, since it drops the
// unshared text and attachments. Nothing in the program opens it yet; the
// application object's opener (ShowComposeWindow_ForID) can.
class ComposeController : public QWidget {
  Q_OBJECT
public:
  explicit ComposeController(QWidget *parent = nullptr);

  // What the opener hands over: the editor's capture, the post type, the team.
  void configure(const QImage &image, int composeType, const QString &teamId);
  // Run after "Close" was chosen (the opener releases the window).
  void setDismissHandler(std::function<void()> handler) { dismiss_ = std::move(handler); }

  ComposeView *view() const { return view_; }

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void ChangeFrame();

  ComposeView *view_ = nullptr;
  QTimer relayout_;
  std::function<void()> dismiss_;
  bool asking_ = false;
  bool closeConfirmed_ = false;
};
