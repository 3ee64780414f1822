/*
 * Runs a dialog with a name field, an editor for tag chips, a popup for the animated format and a
 * list of suggested tags. The owner fills it with setFile() or setFileName(), picks the mode with
 * setupEditorWithMode() and sets a delegate; Save then passes the name and the comma-joined tags
 * to that delegate. Modes 1 and 2 close the dialog after the call, whereas mode 0 leaves it open
 * under a busy cover until the owner calls closeThisWindow() or hideBusy().
 */
#include "gallery/tags/RenameAndTagWindowController.h"

#include "gallery/TagStore.h"
#include "gallery/tags/TagSearchResultsView.h"
#include "gallery/tags/TagView.h"
#include "output/NameTagRules.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/FixedGround.h"
#include "ui/WaitIndicatorView.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

RenameAndTagWindowController::RenameAndTagWindowController(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RenameAndTagWindowController"));
  setWindowTitle(tr("Edit Name and Tags"));
  setModal(false);
  setMinimumWidth(400);
  resize(440, 300);
  setStyleSheet(QStringLiteral("#RenameAndTagWindowController { background: white; }"
                               "QLabel { color: rgb(38,38,38); }"
                               "QLineEdit#txtFileName { background: white; color: rgb(38,38,38); "
                               "border: 1px solid rgb(233,233,233); padding: 3px; }"
                               "QPushButton { color: black; }"));
  ui::holdGround(this, Qt::white); // its fields and buttons too, in both appearances
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  auto *bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("vwTitleBar"));
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setStyleSheet(QStringLiteral("#vwTitleBar { background: rgb(233,233,233); }"));
  bar->setFixedHeight(34);
  auto *barLayout = new QHBoxLayout(bar);
  lblWindowTitle = new QLabel(tr("Edit Name and Tags"), bar);
  QFont tf = lblWindowTitle->font();
  tf.setBold(true);
  lblWindowTitle->setFont(tf);
  barLayout->addStretch();
  barLayout->addWidget(lblWindowTitle);
  barLayout->addStretch();
  layout->addWidget(bar);

  auto *body = new QGridLayout;
  body->setContentsMargins(16, 8, 16, 0);
  body->setVerticalSpacing(8);
  lblHeaderMsg = new QLabel(tr("Give your capture a name and tags before it is uploaded."), this);
  lblHeaderMsg->setWordWrap(true);
  body->addWidget(lblHeaderMsg, 0, 0, 1, 2);
  body->addWidget(new QLabel(tr("Name"), this), 1, 0);
  txtFileName = new QLineEdit(this);
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  body->addWidget(txtFileName, 1, 1);
  auto *tagsLabel = new QLabel(tr("Tags"), this);
  tagsLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body->addWidget(tagsLabel, 2, 0);
  tagsView = new TagEditorView(this);
  tagsView->setNeedDeleteButton(true);
  tagsView->setDelegate(this);
  tagsView->setMinimumHeight(90);
  body->addWidget(tagsView, 2, 1);
  // The label and the popup share one widget, so a mode can hide the whole row with one call.
  vwSaveAs = new QWidget(this);
  auto *saveAs = new QHBoxLayout(vwSaveAs);
  saveAs->setContentsMargins(0, 0, 0, 0);
  saveAs->addWidget(new QLabel(tr("Save as"), vwSaveAs));
  popupSaveAS = new QComboBox(vwSaveAs);
  popupSaveAS->addItems({QStringLiteral("MP4"), QStringLiteral("GIF")});
  saveAs->addWidget(popupSaveAS);
  saveAs->addStretch();
  body->addWidget(vwSaveAs, 3, 1);
  layout->addLayout(body);
  layout->addStretch();

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 0, 16, 0);
  buttons->addStretch();
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnSave = new QPushButton(tr("Save"), this);
  btnSave->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &RenameAndTagWindowController::closeThisWindow);
  connect(btnSave, &QPushButton::clicked, this, &RenameAndTagWindowController::saveTagsAction);

  // The suggestion list is a child of the dialog but in no layout, so it can float over the other
  // fields; tagsViewTextDidChange_text_location() places it.
  searchResultsView = new TagSearchResultsView(this);
  searchResultsView->setObjectName(QStringLiteral("searchResultsView"));
  searchResultsView->setAttribute(Qt::WA_StyledBackground, true);
  searchResultsView->setStyleSheet(
      QStringLiteral("#searchResultsView { border: 1px solid rgb(233,233,233); border-radius: 5px; "
                     "background: white; }"));
  searchResultsView->hide();
  connect(searchResultsView, &TagSearchResultsView::didSelectedTag, this,
          &RenameAndTagWindowController::didSelectedTag);

  // The busy cover is outside the layout too, so resizeEvent() and showBusy() have to fit it to
  // the dialog.
  progressHUD = new WaitIndicatorView(this);
  progressHUD->hide();
  arrayLocalTags_ = TagStore::tags();
  vwSaveAs->hide();
}

void RenameAndTagWindowController::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  if (progressHUD)
    progressHUD->setGeometry(rect());
}

// Loads a record, or with null detaches the dialog from any file and shows no tags. The stored
// tags are read again, so those added since the last opening are suggested too.
void RenameAndTagWindowController::setFile(const FilesPtr &record) {
  file_ = record;
  const QString name = record ? record->m_fileName : QString();
  txtFileName->setText(NameTagRules::nameWithoutExtension(name));
  showWholeName();
  arrayExistingTags_ = record ? record->m_tags.split(',') : QStringList();
  addTags();
  arrayLocalTags_ = TagStore::tags();
}

// Shows the name just as given, without cutting an extension, and leaves the file and the tags
// alone.
void RenameAndTagWindowController::setFileName(const QString &name) {
  fileName_ = name;
  txtFileName->setText(name);
  showWholeName();
}

void RenameAndTagWindowController::showWholeName() {
  // The field is wide enough for the name it was given, from its start.
  const QFontMetrics fm(txtFileName->font());
  constexpr int kFrameAndPadding = 24; // the frame, the style's padding, the cursor
  constexpr int kWidest = 560;
  // Text 300 pixels wide gives a minimum width of 324; text 600 pixels wide is held to 560.
  txtFileName->setMinimumWidth(
      std::min(kWidest, fm.horizontalAdvance(txtFileName->text()) + kFrameAndPadding));
  txtFileName->setCursorPosition(0);
}

void RenameAndTagWindowController::setArrayAvailableTags(const QStringList &tags) {
  arrayExistingTags_ = tags;
  addTags();
}

void RenameAndTagWindowController::addTags() {
  tagsView->removeAllTags();
  // Joining with spaces and splitting at whitespace makes each word a tag of its own: "red" and
  // "big cat" become red, big and cat. Empty pieces, such as an empty list gives, are skipped
  // below.
  const QStringList pieces =
      arrayExistingTags_.join(' ').split(QRegularExpression(QStringLiteral("\\s+")));
  for (const QString &piece : pieces)
    if (!piece.isEmpty())
      tagsView->addTag(piece);
}

void RenameAndTagWindowController::setupEditorWithMode(int mode) {
  editingMode_ = mode;
  tagsView->textField()->setFocus();
  switch (mode) {
  case 0:
    lblWindowTitle->setText(tr("Edit Name and Tags"));
    lblHeaderMsg->hide();
    vwSaveAs->hide();
    break;
  case 1:
    lblWindowTitle->setText(tr("Save Online"));
    lblHeaderMsg->show();
    vwSaveAs->hide();
    break;
  case 2:
    lblWindowTitle->setText(tr("Save Online"));
    lblHeaderMsg->show();
    vwSaveAs->show();
    break;
  default:
    // An unknown mode keeps the former title and rows, but editingMode_ has already changed, so
    // Save then calls no delegate method.
    return;
  }
  setWindowTitle(lblWindowTitle->text());
}

void RenameAndTagWindowController::showBusy() {
  progressHUD->setGeometry(rect());
  progressHUD->raise();
  progressHUD->ShowIndicatorWithText(false);
  progressHUD->show();
}

void RenameAndTagWindowController::hideBusy() {
  progressHUD->HideIndicator();
  progressHUD->hide();
}

bool RenameAndTagWindowController::isBusy() const {
  // isHidden() tells the cover's own state; isVisible() would also be false whenever the dialog
  // itself is off the screen.
  return !progressHUD->isHidden();
}

void RenameAndTagWindowController::saveTagsAction() {
  // Text typed but not yet a chip is a tag the user meant to add.
  tagsView->commitInput();
  tagsView->textField()->clear();
  hideSearchResultView();
  const QString name = txtFileName->text();
  // An empty name stops the save here: the dialog stays open and the delegate is not called.
  if (name.isEmpty())
    return;
  const QString tags = tagsView->tags().join(',');
  // Modes 1 and 2 ask the delegate before anything closes, and false leaves the dialog as it is.
  // Mode 0 is not asked here; EditorNameTagDialog makes its checks in
  // updateNameAndTagOnly_file_tags().
  if ((editingMode_ == 1 || editingMode_ == 2) && delegate_ &&
      !delegate_->shouldSaveNameAndTags(name, tags))
    return;
  switch (editingMode_) {
  case 2: {
    const QString ext =
        popupSaveAS->currentIndex() == 0 ? QStringLiteral("mp4") : QStringLiteral("gif");
    if (delegate_)
      delegate_->saveNameTagEditedAnimatedFileAs_extension_file_tags(name, ext, file_, tags);
    closeThisWindow();
    break;
  }
  case 1:
    if (delegate_)
      delegate_->saveNameTagEditedImageAs_file_tags(name, file_, tags);
    closeThisWindow();
    break;
  case 0:
    // The cover goes up before the call because the delegate may take it down or close the dialog
    // during the call, as EditorNameTagDialog does when nothing has changed. In the reverse order
    // the cover would be left showing.
    showBusy();
    if (delegate_)
      delegate_->updateNameAndTagOnly_file_tags(name, file_, tags);
    break;
  default:
    break;
  }
}

void RenameAndTagWindowController::closeThisWindow() {
  // The list and the cover are hidden with the window, so a dialog that is shown again opens
  // without them.
  hideSearchResultView();
  hideBusy();
  hide();
  close();
}

// Finds stored tags that contain the text anywhere, ignoring case, and leaves out those already
// shown as chips. With "at" typed, stored tags Cat, atlas and dog, and a chip atlas, the answer is
// Cat alone.
QStringList RenameAndTagWindowController::suggestionsFor(const QString &text) const {
  if (text.isEmpty())
    return {};
  const QStringList shown = tagsView->tags();
  QStringList out;
  for (const QString &t : arrayLocalTags_)
    if (!shown.contains(t) && t.contains(text, Qt::CaseInsensitive))
      out << t;
  return out;
}

void RenameAndTagWindowController::tagsViewTextDidChange_text_location(TagEditorView *,
                                                                       const QString &text,
                                                                       const QPoint &at) {
  if (!searchResultsView)
    return;
  const QStringList suggestions = suggestionsFor(text);
  if (suggestions.isEmpty()) {
    hideSearchResultView();
    return;
  }
  int widest = 80;
  const QFontMetrics fm(tagsView->font());
  for (const QString &s : suggestions)
    widest = std::max(widest, fm.horizontalAdvance(s));
  searchResultsView->setArrayTags(suggestions);
  // The point comes in the tag editor's coordinates, but the list is a child of the dialog, so it
  // is mapped before moving 28 pixels down.
  const QPoint below = tagsView->mapTo(this, at) + QPoint(0, 28);
  // The height allows for five rows at most, though the list is given all the suggestions. Three
  // of them, the widest 120 pixels, make it 160 by 84; eight make it 136 high. The width is at
  // least 120.
  const int rows = int(std::min<qsizetype>(suggestions.size(), 5));
  searchResultsView->setGeometry(below.x(), below.y(), widest + 40, rows * 26 + 6);
  searchResultsView->raise();
  searchResultsView->show();
}

void RenameAndTagWindowController::didSelectedTag(const QString &tag) {
  tagsView->addTag(tag);
  // The typed text was only a search; left in the field, it would be committed as one more tag by
  // saveTagsAction().
  tagsView->textField()->clear();
  tagsView->textField()->setFocus();
  hideSearchResultView();
}

void RenameAndTagWindowController::hideSearchResultView() {
  if (searchResultsView)
    searchResultsView->hide();
}
