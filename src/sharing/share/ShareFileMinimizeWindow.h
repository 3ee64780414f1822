#pragma once

#include <QWidget>

class IABarIndicator;
class QLabel;
class QPushButton;

// The small floating window that stands in for the share window while it
// is minimized: how many files are uploading and how many megabytes are
// sent, or, when the queue has run out, a button that copies every link.
class ShareFileMinimizeWindow : public QWidget {
  Q_OBJECT
public:
  explicit ShareFileMinimizeWindow(QWidget *parent = nullptr);

  // Uploading state: bar, count and size shown; copy button hidden.
  void startUpload();
  // Finished state: the inverse.
  void finishedUpload();
  void showProgress(const QString &uploads, const QString &size, float fraction);

  IABarIndicator *indicator = nullptr;
  QLabel *uploadsLabel = nullptr;
  QLabel *sizeLabel = nullptr;
  QLabel *uploadCompleteLabel = nullptr;
  QPushButton *iCopyButton = nullptr;
  QPushButton *detailButton = nullptr;

Q_SIGNALS:
  void openDetailView();
  void copyLinkToClipboard();

protected:
  void paintEvent(QPaintEvent *event) override;
  // Closing it brings the share window back instead of hiding both.
  void closeEvent(QCloseEvent *event) override;
};
