#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

// The application object: the hub through which windows that do not hold
// each other share state and reach each other. One instance per process,
// reached with AppDelegate::getAppDelegate(). It sits low in the layer stack
// so that every subsystem can read the shared editor state; windows of the
// upper subsystems are reached through hooks they register at start-up.
class AppDelegate : public QObject {
  Q_OBJECT
public:
  static AppDelegate *getAppDelegate();

  // Shared editor state. Every value starts as 0 / false / empty.
  bool isVideo = false;
  bool isGif = false;
  float strokeWidth = 0;
  float eraserSize = 0;
  float pixelateSize = 0;
  float magnifyRatio = 0;
  qint32 stepCounter = 0;
  double stepRadius = 0;
  bool isSendLink = false;
  QUrl iSelectedVideoUrl;
  QString iSelectedVideoFileName;
  QVariantList arraySelectedImageFiles;

  // Stores n, then below 0 becomes 0 and above 999 becomes 1.
  void setStepIncrementCounter(qint64 n);

  QImage GetSelectedImage() const { return iSelectedImage; }
  void setSelectedImage(const QImage &image) { iSelectedImage = image; }
  void clearSelectedImage() { iSelectedImage = QImage(); }

protected:
  AppDelegate();

private:
  QImage iSelectedImage;
};
