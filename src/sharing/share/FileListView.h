#pragma once

#include "sharing/share/ShareUploadQueue.h"

#include <QWidget>

class IABarIndicator;
class QLabel;
class QPushButton;

// One row of the share window: the file's picture, name and size, its
// progress bar, and one button that removes a waiting row, copies the link
// of an uploaded one or retries a failed one. The reason of a failure is
// written under the name.
class FileListView : public QWidget {
  Q_OBJECT
public:
  enum class ButtonRole { Remove, CopyLink, Retry, Hidden };

  static constexpr int kRowHeight = 45;

  explicit FileListView(QWidget *parent = nullptr);

  // Shows a row of the queue (again after every change).
  void SetData(const ShareUploadQueue::Row &row);

  quint64 rowId() const { return rowId_; }
  ButtonRole buttonRole() const { return role_; }
  QString publicUrl() const { return publicUrl_; }

  // "4MB" for 3.5 MB, "1KB" for 200 bytes: whole units, rounded up; MB
  // from just above 1024 KB.
  static QString sizeText(double bytes);

  QLabel *fileImage = nullptr;
  QLabel *fileName = nullptr;
  QLabel *fileSize = nullptr;
  IABarIndicator *indicator = nullptr;
  QPushButton *closeButton = nullptr;

Q_SIGNALS:
  void removeRequested(quint64 rowId);
  void retryRequested(quint64 rowId);
  // The row's link was put on the clipboard.
  void linkCopied();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void cancelButtonClicked();
  void setRole(ButtonRole role);

  quint64 rowId_ = 0;
  quint64 imageOf_ = 0;
  ButtonRole role_ = ButtonRole::Hidden;
  QString publicUrl_;
};
