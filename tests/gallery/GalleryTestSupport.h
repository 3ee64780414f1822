/*
 * Makes the data that gallery tests feed in and records what the gallery passes on to the editor.
 * List dictionaries and ready-made records carry their times as seconds since the epoch, so either
 * kind can be dated with the same day helper. The fake command object registers itself with the
 * application delegate for as long as it lives. A test creates it first, drives the gallery, then
 * reads the fake's public lists.
 */
#pragma once

// Helpers of the gallery tests: records and file dictionaries, and a
// capture road that records what the gallery hands the editor.
#include "appcore/AppDelegate.h"
#include "appcore/CaptureCommands.h"
#include "sharing/Files.h"

#include <QDateTime>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace gallery_test {

// Local time, on the whole hour: day(1) is yesterday at noon. The hour must be 0 to 23. Today's
// date is read at each call, so equal arguments give equal values only within one calendar day.
inline qint64 day(int daysAgo, int hour = 12) {
  return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(hour, 0)).toSecsSinceEpoch();
}

// The type is a QVariant so that a test can pass a null one, as an answer without a usable type
// would.
inline QVariantMap fileDict(qint64 id, const QString &name, QVariant docType, qint64 updatedAt,
                            const QString &tags = QString()) {
  QVariantMap d{{"id", id},
                {"filename", name},
                {"doc_type", docType},
                {"updated_at", updatedAt},
                {"size", 10},
                {"preview_url2", "https://h/p/" + QString::number(id)},
                {"storage_url", "https://h/files/" + QString::number(id) + "/download"},
                {"public_link", "https://h/s/" + QString::number(id)}};
  // A null string leaves the key out altogether, while an empty but non-null one stores an empty
  // tags entry.
  if (!tags.isNull())
    d.insert("tags", tags);
  return d;
}

inline FilesPtr record(qint64 id, const QString &name, qint64 docType = 4,
                       const QString &tags = QString(), qint64 updatedAt = day(0)) {
  auto r = std::make_shared<Files>();
  r->m_fid = id;
  r->m_fileName = name;
  r->m_docType = docType;
  r->m_tags = tags;
  r->m_updated_At = updatedAt;
  // Derived from the same seconds as m_updated_At, so the two fields of a record cannot disagree.
  r->m_date = QDateTime::fromSecsSinceEpoch(updatedAt);
  return r;
}

// What the gallery handed the editor.
class FakeCaptureCommands : public CaptureCommands {
public:
  FakeCaptureCommands() { AppDelegate::getAppDelegate()->setCaptureCommands(this); }
  ~FakeCaptureCommands() override {
    // Clears the registration only if it is still this object's, so a fake created later and
    // registered in its place stays registered.
    if (AppDelegate::getAppDelegate()->captureCommands() == this)
      AppDelegate::getAppDelegate()->setCaptureCommands(nullptr);
  }
  QList<QImage> images;        // openCanvasForImage
  QList<QVariantMap> gifs;     // openCanvasForGifFramesData
  QList<QList<QImage>> makers; // openCanvasInCreateGIForMovie
  QList<QUrl> movies;          // openRecordingCanvasWithVideoUrl
  // Shared by the four recording openers in call order, while the lists above count per kind.
  // After an image and then a movie, movies[0] belongs to records[1].
  QList<FileRecord> records;   // the file record each opener was given

  void Click() override {}
  void FullScreenCapture() override {}
  void ClickCreateGif() override {}
  void ClickFixedRegionCapture(int) override {}
  void ClickCustomizeRegion() override {}
  void startScreenRecording() override {}
  void startCamCapture(int) override {}
  void startCamRecoding(int) override {}
  void clickScreenShotWithRegion(const QRect &) override {}
  void openNextCanvas() override {}
  void openNextFullCanvas() override {}
  void openNextCreateGifCanvas() override {}
  void openFixedRegionCaptureWindow(int) override {}
  void canvasClickAlertEnded_code_context(int) override {}
  void fullCanvasClickAlertEnded_code_context(int) override {}
  void createGifClickAlertEnded_code_context(int) override {}
  void canvasCustomClickAlertEnded_code_context(int) override {}
  void openCanvasForWebcamImage(const QString &) override {}
  void openCanvasForImage(const QImage &image, FileRecord record) override {
    images.append(image);
    records.append(record);
  }
  void openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record) override {
    gifs.append(frames);
    records.append(record);
  }
  void openCanvasInCreateGIForMovie(const QList<QImage> &list) override {
    makers.append(list);
    // This opener receives no record; the null entry keeps one record entry per recorded call.
    records.append(nullptr);
  }
  void openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record) override {
    movies.append(url);
    records.append(record);
  }
  CanvasWindowController *canvasWindow() const override { return nullptr; }
  QSize trackDimensions(const QString &) const override { return {}; }
  bool canRecordScreen() const override { return true; }
  void showScreenAccessAlert() override {}
  void pasteFromClipboard() override {}
  void copyToClipboardImageAutomatically(const QImage &) override {}
  void copyToClipboardImage(const QImage &) override {}
  void checkForUpdateResponse(const std::optional<QVariantMap> &) override {}
  void alertEnded_code_context(int) override {}
  void downloadComplete() override {}
  void downloadFailed(const QString &) override {}
  bool SetUserPassword(const QString &) override { return true; }
  QString GetUserPassword() override { return {}; }
  void logoutUser() override {}
};

} // namespace gallery_test
