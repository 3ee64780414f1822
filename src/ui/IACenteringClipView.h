#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>

// A scroll area that keeps a document smaller than the visible area centred
// in it, and otherwise keeps the same document point in the middle of the
// view while the view or the document changes size. The backdrop around
// the document is grey, or black while the editor shows a movie.
class IACenteringClipView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit IACenteringClipView(QWidget *parent = nullptr);

  // The scrolled widget; becomes a child of the viewport.
  void setDocumentView(QWidget *document);
  QWidget *documentView() const { return document_; }

  // The document point at the centre of the visible area, as fractions of
  // the document's width and height.
  QPointF lookingAt() const { return lookingAt_; }
  // The visible area's origin in document coordinates (negative while
  // centring a smaller document).
  QPointF origin() const { return origin_; }

  // Per axis: a view larger than the document gives the centring origin
  // (D - V) / 2; otherwise P clamped to 0 .. D - V. Rounded to whole
  // points; lookingAt follows (an empty axis leaves it as it was).
  QPointF constrainScrollPoint(const QPointF &proposed);
  static QPointF constrain(const QPointF &proposed, const QSizeF &document, const QSizeF &view,
                           QPointF *lookingAt);

  void centerDocument();
  void scrollToPoint(const QPointF &proposed);

  // Whether the editor shows a movie (black backdrop); registered at launch.
  static void setIsVideoProvider(std::function<bool()> provider);
  static QColor backdropColour();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QSizeF documentSize() const;
  QSizeF viewSize() const;
  void apply(const QPointF &origin);

  QPointer<QWidget> document_;
  QPointF lookingAt_{0, 0};
  QPointF origin_{0, 0};
  bool applying_ = false;
};
