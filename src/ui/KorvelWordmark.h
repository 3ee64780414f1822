#pragma once

#include <QLabel>

// The Korvel logo (the mark and the name) for the account windows. The
// name is drawn in the window's text colour, and drawn again when the
// palette changes, so it reads in the light and the dark appearance alike.
class KorvelWordmark : public QLabel {
  Q_OBJECT
public:
  explicit KorvelWordmark(QWidget *parent = nullptr);

  // The logo at its own size (160 x 48 points) with the name in `text`.
  static QPixmap render(const QColor &text, qreal devicePixelRatio);

protected:
  void changeEvent(QEvent *event) override;

private:
  void redraw();
};
