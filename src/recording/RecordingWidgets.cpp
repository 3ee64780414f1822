/*
 * Builds the recorder's control bar, its level meter and the window base that can refuse to close.
 * RecordingBar creates its controls once and then switches between the idle and the recording set
 * by visibility; the meter belongs to both sets and is moved instead. The buttons do nothing by
 * themselves: the owner connects to the public pointers and sets mayClose. Positions are given
 * from the bottom left and converted with the bar's height, so the size has to be fixed before the
 * first control is placed.
 */
#include "recording/RecordingWidgets.h"

#include "recording/RecordingColors.h"
#include "recording/RecordingGeometry.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace recording {

LevelMeter::LevelMeter(QWidget *parent) : QWidget(parent) {
  setObjectName("audioLevelMeter");
}

// Clamping keeps the painted fill inside the outline, so 25 is stored as 20. The comparison comes
// after the clamp, so a level that stays above the top asks for no repaint.
void LevelMeter::setValue(float v) {
  v = std::clamp(v, 0.f, kMaximum);
  if (v == value_)
    return;
  value_ = v;
  update();
}

void LevelMeter::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side puts the one-pixel outline on pixel centres, so it is drawn sharp
  // and not cut off at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QColor(150, 150, 150));
  p.setBrush(QColor(240, 240, 240));
  p.drawRoundedRect(r, 3, 3);
  const double fraction = value_ / kMaximum;
  if (fraction <= 0)
    return;
  // The gradient spans the whole meter, not just the filled part, so a colour stands for a fixed
  // level: yellow is reached at 14 of 20, red only at the top.
  QLinearGradient grad(r.topLeft(), r.topRight());
  grad.setColorAt(0, QColor(60, 190, 70));
  grad.setColorAt(0.7, QColor(230, 200, 40));
  grad.setColorAt(1, QColor(220, 50, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(grad);
  // The fill stays one pixel inside the outline: a meter 200 wide at value 10 gets (199 - 2) * 0.5
  // = 98.5 pixels.
  p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 1, (r.width() - 2) * fraction, r.height() - 2),
                    2, 2);
}

AskingWindow::AskingWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}

// Without a handler the window closes as usual. Ignoring the event keeps it open, so a handler
// that answers false may start its own way of closing.
void AskingWindow::closeEvent(QCloseEvent *event) {
  if (mayClose && !mayClose()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

RecordingBar::RecordingBar() : AskingWindow(Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("ScreenRecordingWindowController");
  setWindowTitle(tr("Recording"));
  setFixedSize(int(geometry::kBarWidth), int(geometry::kBarHeight));

  recordingStatusImage = new QLabel(this);
  recordingStatusImage->setObjectName("recordingStatusImage");
  // Measured from the bottom: in the 60 high bar, y 17 and height 20 give a top edge at 60 - 17 -
  // 20 = 23.
  placeAt(recordingStatusImage, 10, 17, 20, 20);

  startRecording = new QPushButton(tr("Start Recording"), this);
  startRecording->setObjectName("startRecording");
  startRecording->setStyleSheet(
      QString("QPushButton { background: %1; color: white; border: 0.5px solid %1;"
              " border-radius: 4px; font-weight: bold; }"
              " QPushButton:pressed { background: %2; }")
          .arg(colors::orange().name(), colors::orange().darker(120).name()));
  placeAt(startRecording, 36, 15, 120, 30);

  const QColor iconColor = ColorManager::colorScreenRecordingButton();
  const auto iconButton = [&](const char *name, const QString &glyph) {
    auto *b = new QPushButton(this);
    b->setObjectName(name);
    b->setIcon(QIcon(QPixmap::fromImage(FontManager::icon(glyph, iconColor, QSizeF(15, 15)))));
    b->setIconSize(QSize(15, 15));
    return b;
  };
  pauseButton = iconButton("pauseButton", FontName::imagePause());
  pauseButton->setText(tr("Pause"));
  // Same left edge and height as the start button, which it replaces; showRecordingControls()
  // keeps the two from showing together.
  placeAt(pauseButton, 36, 15, 80, 30);
  audioLevelMeter = new LevelMeter(this);

  recordTimeLabel = new QLabel(QStringLiteral("00:00"), this);
  recordTimeLabel->setObjectName("recordTimeLabel");
  recordTimeLabel->setAlignment(Qt::AlignCenter);
  QFont clockFont = recordTimeLabel->font();
  clockFont.setPointSize(13);
  clockFont.setBold(true);
  recordTimeLabel->setFont(clockFont);
  placeAt(recordTimeLabel, 246, 20, 64, 20);

  stopButton = iconButton("stopButton", FontName::imageStop());
  stopButton->setText(tr("Stop"));
  placeAt(stopButton, 318, 15, 80, 30);

  audioCheckButton = new QToolButton(this);
  audioCheckButton->setObjectName("audioCheckButton");
  audioCheckButton->setCheckable(true);
  // The icon shows the state (a microphone, struck through when off); the
  // text is what assistive tools read.
  audioCheckButton->setText(tr("Microphone"));
  audioCheckButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  QIcon microphone;
  microphone.addPixmap(
      QPixmap::fromImage(FontManager::icon(FontName::imageMicrophone(), iconColor, QSizeF(15, 15))),
      QIcon::Normal, QIcon::On);
  microphone.addPixmap(QPixmap::fromImage(FontManager::icon(FontName::imageMicrophoneOff(),
                                                            iconColor, QSizeF(15, 15))),
                       QIcon::Normal, QIcon::Off);
  audioCheckButton->setIcon(microphone);
  audioCheckButton->setIconSize(QSize(15, 15));
  placeAt(audioCheckButton, 36 + 120 + 20, 20, 24, 22);

  audioSelectButton = new QComboBox(this);
  audioSelectButton->setObjectName("audioSelectButton");
  placeAt(audioSelectButton, 36 + 120 + 20 + 24 + 5, 17, 200, 28);
  // Before recording the meter sits under the microphone chooser.
  placeAt(audioLevelMeter, 36 + 120 + 20 + 24 + 5, 5, 200, 8);

  showRecordingControls(false);
}

void RecordingBar::placeAt(QWidget *w, int x, int y, int width, int height) {
  w->setGeometry(geometry::flip(QRectF(x, y, width, height), this->height()).toRect());
}

void RecordingBar::showRecordingControls(bool recording) {
  startRecording->setVisible(!recording);
  pauseButton->setVisible(recording);
  stopButton->setVisible(recording);
  recordTimeLabel->setVisible(recording);
  recordingStatusImage->setVisible(recording);
  audioSelectButton->setVisible(!recording);
  audioCheckButton->setVisible(!recording);
  audioLevelMeter->setVisible(true);
  // QRect::right() is the last pixel inside, hence the + 1: the pause button covers 36 to 115, so
  // the meter starts at 136 and ends 10 pixels before the clock at 246.
  if (recording)
    placeAt(audioLevelMeter, pauseButton->geometry().right() + 1 + 20, 20, 100, 20);
  else
    placeAt(audioLevelMeter, audioSelectButton->geometry().x(), 5, 200, 8);
}

} // namespace recording
