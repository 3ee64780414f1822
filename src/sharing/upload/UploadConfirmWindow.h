#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The notice that a capture was uploaded: an icon, the text, an OK button
// and the link "Open your dromly capture", which opens the application
// object's current link when it is an https address.
class UploadConfirmWindow : public QWidget {
  Q_OBJECT
public:
  explicit UploadConfirmWindow(QWidget *parent = nullptr);

  void SetInfoString(const QString &text);
  QString infoString() const;

  void OKSelected();
  void OpenLink();

  QLabel *iInfoLabel = nullptr;
  QLabel *iImageView = nullptr;
  QPushButton *iOkButton = nullptr;
  QPushButton *iOpenLink = nullptr;
};
