/*
 * Builds the small popups shown over the gallery window: a framed panel that can hold any content,
 * the right-click list, and the tag view. The content fixes its own size first, and the panel then
 * wraps it and places it inside the window. The list's entries are plain texts that also serve as
 * its commands, so the text a row reports has to stay the same as the one it was built from.
 */
#include "gallery/actions/GalleryPopups.h"

#include "gallery/tags/TagView.h"
#include "gallery/tags/TagViewer.h"
#include "ui/ColorManager.h"
#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

AttachedPanel::AttachedPanel(QWidget *window, QWidget *content, const QColor &background,
                             const QColor &border)
    : QFrame(window), content_(content) {
  setObjectName(QStringLiteral("AttachedPanel"));
  // The colours are written with their alpha, which the default name() would drop: QColor(0, 0, 0,
  // 60) becomes #3c000000.
  setStyleSheet(QStringLiteral("#AttachedPanel { background: %1; border: 1px solid %2; "
                               "border-radius: 5px; }")
                    .arg(background.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  ui::holdGroundInk(this, background);
  auto *layout = new QVBoxLayout(this);
  // The one-pixel margin keeps the content off the border and is the reason for the 2 added to
  // each side in attachTo.
  layout->setContentsMargins(1, 1, 1, 1);
  // The panel becomes the content's parent, so the content is destroyed along with it.
  content->setParent(this);
  layout->addWidget(content);
  auto *shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 3);
  shadow->setColor(QColor(0, 0, 0, 90));
  setGraphicsEffect(shadow);
}

// Takes its size from the content's current size, so the content must be sized before this call.
void AttachedPanel::attachTo(const QPoint &point) {
  resize(content_->size() + QSize(2, 2));
  const QWidget *w = parentWidget();
  // In a window 800 wide, a panel 202 wide asked for at x = 700 moves to 598. The inner max keeps
  // the upper bound from going below 0, which std::clamp does not allow; a panel larger than the
  // window then starts at 0.
  const int x = std::clamp(point.x(), 0, std::max(0, w->width() - width()));
  const int y = std::clamp(point.y(), 0, std::max(0, w->height() - height()));
  move(x, y);
  raise();
  show();
}

// chooseEntry compares these texts literally, so a changed text has to be changed there as well.
QStringList rightClickEntries(const Files &r, int selectionCount) {
  // Type 5 is decided before the isVirus test, so a flagged record of this type still gets its
  // four entries.
  if (r.m_docType == 5)
    return {"Play", "Copy Link to Clipboard", "Change basic info", "Delete"};
  if (r.isVirus)
    return {"Delete"};
  QStringList out;
  // A type 4 file with two or more files selected gets all 8 entries, with one selected 7. Types
  // other than 4, 5 and 6 get no edit entry and no link or embed entry.
  if (r.m_docType == 4) {
    if (selectionCount >= 2)
      out << "Create GIF or Movie";
    out << "Edit Image";
  } else if (r.m_docType == 6) {
    out << "Edit Video";
  }
  out << "Edit Name and Tags"
      << "Open in Web"
      << "Copy Link to Clipboard";
  if (r.m_docType == 4 || r.m_docType == 6)
    out << "Get Link or Embed Code ";
  out << "Download "
      << "Delete";
  return out;
}

RightClickMenuView::RightClickMenuView(const QStringList &entries, QWidget *parent)
    : QWidget(parent) {
  setFixedSize(sizeFor(int(entries.size())));
  auto *layout = new QVBoxLayout(this);
  // The 20 above and below are the 40 in sizeFor, and the rest is exactly 28 per row. All rows
  // fit, which is why the scroll bars can be off.
  layout->setContentsMargins(0, 20, 0, 20);
  table_ = new QListWidget(this);
  table_->setFrameShape(QFrame::NoFrame);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The mode is read once, while the list is built; a list that is already open keeps its colours.
  const bool dark = NSApplication::rsIsDarkMode();
  table_->setStyleSheet(
      QStringLiteral("QListWidget { background: transparent; color: %1; outline: none; }"
                     "QListWidget::item { height: 28px; padding-left: 8px; border: none; }"
                     "QListWidget::item:hover { background: rgba(232,78,19,40); }"
                     "QListWidget::item:selected { background: transparent; color: %1; }")
          .arg(dark ? "#EBEBEB" : "#262626"));
  for (int i = 0; i < entries.size(); ++i) {
    // The row shows the trimmed text but keeps the raw one as data. A click reports the raw one,
    // so "Download " arrives with its blank and matches in chooseEntry.
    auto *item = new QListWidgetItem(entries[i].trimmed(), table_);
    item->setData(Qt::UserRole, entries[i]);
    item->setSizeHint(QSize(200, 28));
    if (entries[i] == QLatin1String("Delete"))
      item->setForeground(QColor(232, 78, 19));
  }
  layout->addWidget(table_);
  connect(table_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { emit chosen(item->data(Qt::UserRole).toString()); });
}

TagPopupView::TagPopupView(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 5);
  layout->setSpacing(5);
  auto *bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("tagViewTopbar"));
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setStyleSheet(
      QStringLiteral("#tagViewTopbar { background: rgb(233,233,233); "
                     "border-top-left-radius: 5px; border-top-right-radius: 5px; }"));
  bar->setFixedHeight(28);
  auto *barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 0, 4, 0);
  auto *title = new QLabel(tr("Tags"), bar);
  title->setStyleSheet(QStringLiteral("color: rgb(38,38,38);"));
  barLayout->addWidget(title);
  barLayout->addStretch();
  auto *close = new QToolButton(bar);
  close->setAutoRaise(true);
  close->setObjectName(QStringLiteral("btnCloseTagsWindow"));
  const QImage icon = FontManager::icon(FontName::imageCancel(), QColor(Qt::gray), QSizeF(20, 20));
  if (!icon.isNull())
    close->setIcon(QPixmap::fromImage(icon));
  barLayout->addWidget(close);
  // The popup does not close itself; it only passes the click on to its owner.
  connect(close, &QToolButton::clicked, this, &TagPopupView::closeRequested);
  layout->addWidget(bar);
  tagsView_ = new TagViewer(this);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(5, 0, 5, 0);
  row->addWidget(tagsView_);
  layout->addLayout(row);
  // A QWidget subclass paints a style sheet background only with this attribute. The type selector
  // below keeps the white off the child widgets.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("TagPopupView { background: white; }"));
  ui::holdGround(this, Qt::white);
}

QSize TagPopupView::sizeForTags(const QString &tags, const QFont &font) {
  // Null tags give the fixed size 180 x 66. An empty text that is not null goes on and counts as
  // one tag, because split returns one empty part.
  if (tags.isNull())
    return {180, 50 + 15 * 0 + 16};
  const QStringList list = tags.split(',');
  double widest = 150;
  for (const QString &t : list)
    widest = std::max(widest, TagView::widthOfString_withFont(t, font).width());
  // A widest tag of 200.4 gives 201 + 30 = 231, while tags narrower than 150 give 180.
  const int w = int(std::ceil(widest)) + 30;
  QTextDocument doc;
  doc.setDefaultFont(font);
  // The document's default margin would otherwise be added to the measured height.
  doc.setDocumentMargin(0);
  doc.setTextWidth(w);
  doc.setPlainText(tags);
  const int textHeight = int(std::ceil(doc.size().height()));
  // Two tags whose text is 16 high give 16 + 30 + 50 = 96.
  return {w, textHeight + 15 * int(list.size()) + 50};
}

void TagPopupView::showTagsOf(const Files &record) {
  const QSize size = sizeForTags(record.m_tags, tagsView_->tagFont());
  setFixedSize(size);
  tagsView_->setNeedDeleteButton(false);
  // Splitting an empty text would yield one empty tag, so an empty list is passed instead.
  tagsView_->addTagsArray(record.m_tags.isEmpty() ? QStringList() : record.m_tags.split(','));
}
