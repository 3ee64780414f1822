#pragma once

#include "output/maker/GifMaker.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QMovie;
class QPushButton;
class QStackedWidget;
class MoviePreviewPlayer;

// The preview panel over the canvas: the GIF (animated in place) or the
// movie (played on the media engine), with the output size, keep-aspect
// and background controls that remake it, and a close button.
class MakerPreviewPanel : public QWidget {
  Q_OBJECT
public:
  static constexpr int kControlsHeight = 60;

  explicit MakerPreviewPanel(GifMaker &maker, QWidget *parent = nullptr);
  ~MakerPreviewPanel() override;

  // Where the player sits in a panel of `panel` size for the chosen size:
  // (min(B, W), min(C, H)) centred in (B, C), C = panel height - 60.
  static QRect playerRect(QSize panel, QSize chosen);

  // Makes and shows the preview of that kind at the chosen size.
  void preview(GifMaker::Format format);
  GifMaker::Format format() const { return format_; }
  QLabel *title() const { return title_; }
  QComboBox *sizeChoice() const { return sizes_; }
  MoviePreviewPlayer *moviePlayer() const { return movie_; }
  QLabel *gifPlayer() const { return gif_; }
  void closePanel();

Q_SIGNALS:
  // The panel came up (a preview is being made or shown) or went.
  void shownChanged(bool shown);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void reloadSizes();
  void show(GifMaker::Format format, const QString &path);
  void placePlayers();

  GifMaker &maker_;
  GifMaker::Format format_ = GifMaker::Format::Gif;
  QLabel *title_;
  QWidget *stage_;
  QLabel *gif_;
  QMovie *gifMovie_ = nullptr;
  MoviePreviewPlayer *movie_;
  QComboBox *sizes_;
  QCheckBox *keepAspect_;
  QPushButton *background_;
  QPushButton *close_;
};
