/*
 * Provides a recorder for the editor's output commands and a fixture that opens a real editor on a
 * fixed screen. SetUp installs both as global hooks; a test then calls open(), works the canvas
 * with drag() and reads the recorded calls, errors and questions. Errors and the close question go
 * to callbacks, so neither waits for a user. TearDown dismisses the editor before it removes the
 * hooks, because they point at members of the fixture.
 */
#pragma once

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "editor/ScreenInfo.h"
#include "editor/hooks/EditorOutputHooks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

// Records each output command with the editor it was given.
class RecordingOutput : public EditorOutputHooks {
public:
  QStringList calls;
  // Kept for comparing addresses; it is not owned and not cleared when that editor is deleted.
  EditorDocumentAccess *last = nullptr;
  void note(EditorDocumentAccess &e, const QString &what) {
    last = &e;
    calls << what;
  }
  void saveLocally(EditorDocumentAccess &e) override { note(e, "saveLocally"); }
  void copyToClipboard(EditorDocumentAccess &e) override { note(e, "copyToClipboard"); }
  void print(EditorDocumentAccess &e) override { note(e, "print"); }
  void emailAttachment(EditorDocumentAccess &e) override { note(e, "emailAttachment"); }
  void sendLink(EditorDocumentAccess &e) override { note(e, "sendLink"); }
  void QuickShareWithZelcor(EditorDocumentAccess &e) override { note(e, "QuickShareWithZelcor"); }
  void ShareWithZelcor(EditorDocumentAccess &e) override { note(e, "ShareWithZelcor"); }
  void EditNameAndTags(EditorDocumentAccess &e) override { note(e, "EditNameAndTags"); }
  void btnSaveAsVideoAction(EditorDocumentAccess &e) override { note(e, "btnSaveAsVideoAction"); }
  void btnSaveAsGifAction(EditorDocumentAccess &e) override { note(e, "btnSaveAsGifAction"); }
  void clearAllAnnotations(EditorDocumentAccess &e) override { note(e, "clearAllAnnotations"); }
  void startDragOut(EditorDocumentAccess &e, QWidget *) override { note(e, "startDragOut"); }
  void serviceNotification(EditorDocumentAccess &e, const QString &name,
                           const QVariantMap &) override {
    // The name is kept so that tests can tell notifications apart; the accompanying data is
    // dropped.
    note(e, "notification:" + name);
  }
  void startUploadVideoWithUrl(EditorDocumentAccess &e, const QUrl &,
                               const OutputUploadRequest &) override {
    note(e, "startUploadVideoWithUrl");
  }
  void openSavePanelForMovie(EditorDocumentAccess &e, const QUrl &) override {
    note(e, "openSavePanelForMovie");
  }
};

inline QImage gradientImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // Red grows with x and green with y, so a shifted or flipped copy shows in its pixels. The
  // division stops short of 255: at width 800 the last column gives 799 * 255 / 800 = 254.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return image;
}

// An editor on a fixed 1440 x 900 screen whose visible area is 1440 x 875,
// opened as the capture road opens one; dismissing runs the application
// object's teardown.
class EditorFixture : public ::testing::Test {
protected:
  FixedScreenInfo screen{QSizeF(1440, 900), QRectF(0, 25, 1440, 875)};
  RecordingOutput output;
  // Turns null by itself once the editor is deleted, which TearDown checks before dismissing.
  QPointer<CanvasWindowController> editor;
  QStringList errors;
  QList<int> answers; // what the close question answers, in turn
  int asked = 0;

  void SetUp() override {
    ScreenInfo::install(&screen);
    EditorOutputHooks::install(&output);
    // The palette is shared by the whole process, so a tool picked in an earlier test could still
    // be active.
    SKTToolPaletteController::sharedToolPaletteController().SetSelectedTab(SKTToolRow::Selection);
  }
  void TearDown() override {
    if (editor)
      dismiss();
    QTest::qWait(1); // deleteLater
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EditorOutputHooks::install(nullptr);
    ScreenInfo::install(nullptr);
  }

  CanvasWindowController *open(EditorMode mode, const QImage &image = gradientImage(800, 600)) {
    AppDelegate *app = AppDelegate::getAppDelegate();
    auto *e = new CanvasWindowController;
    editor = e;
    app->setCanvas(e);
    // The application object and the editor each take their own mode flags, and the two pairs must
    // agree.
    app->isVideo = mode == EditorMode::Video;
    app->isGif = mode == EditorMode::Gif;
    e->setIsVideo(mode == EditorMode::Video);
    e->setIsGif(mode == EditorMode::Gif);
    // Set before the window is requested, so an error raised while it is being built is recorded
    // too.
    e->presentError = [this](const QString &m) { errors << m; };
    e->askSaveBeforeClosing = [this](CanvasWindowController::SaveAnswer a) {
      ++asked;
      // Answers are used up from the front; once the list is empty the reply is 0.
      a(answers.isEmpty() ? 0 : answers.takeFirst());
    };
    e->onDismissRequested = [this] { dismiss(); };
    if (mode == EditorMode::Image)
      app->setSelectedImage(image);
    e->setImage(mode == EditorMode::Image ? image : QImage());
    e->window();
    // Sized in points, not pixels: an 800 x 600 image with a device pixel ratio of 2 asks for 400
    // x 300.
    e->SetWindowSize(mode == EditorMode::Image ? image.deviceIndependentSize() : QSizeF(1280, 720));
    e->showWindow();
    QCoreApplication::processEvents();
    return e;
  }

  void dismiss() {
    AppDelegate *app = AppDelegate::getAppDelegate();
    // Skipped when the application object holds a different canvas, so that one is not torn down
    // by mistake.
    if (app->GetCanvas() == static_cast<EditorWindow *>(editor.data()))
      app->DismissCanvasWindowController();
  }

  SKTGraphicView *canvas() const { return editor->graphicView(); }

  // A left-button drag on the canvas, in canvas points.
  void drag(QPointF from, QPointF to) {
    SKTGraphicView *v = canvas();
    // Points are scaled to view coordinates: at zoom 2, (10, 20) is sent as (20, 40).
    const double z = v->zoomFactor();
    // b is the button that caused the event, held those still down afterwards. A move is caused by
    // no button, and after the release none is held.
    auto send = [v](QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held) {
      QMouseEvent e(type, p, v->mapToGlobal(p), b, held, Qt::NoModifier);
      QApplication::sendEvent(v, &e);
    };
    send(QEvent::MouseButtonPress, from * z, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + (to - from) / 2) * z, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to * z, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to * z, Qt::LeftButton, Qt::NoButton);
  }
};
