/*
 * Shows the uploads gallery as tabs of day sections, with search, paging, selection, attached
 * panels and file drops. A tab change or refresh asks the file manager or the video site for
 * records. Their answers arrive as a notification or a delegate call and end in listUpdated, which
 * keeps the full list in backUp_, filters it if a search is on and passes the result through
 * showSections to the model. listUpdated also ends the loading state, so startRequest has to come
 * after it, not before.
 */
#include "gallery/GalleryWindowController.h"

#include "appcore/AppDelegate.h"
#include "gallery/FileManager.h"
#include "gallery/GalleryAlerts.h"
#include "gallery/GalleryManager.h"
#include "gallery/LocalCopies.h"
#include "gallery/actions/FileOpener.h"
#include "gallery/actions/GalleryFileActions.h"
#include "gallery/actions/GalleryPopups.h"
#include "gallery/cache/PreviewLoader.h"
#include "gallery/view/GalleryCollectionView.h"
#include "gallery/view/GalleryFilesModel.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"
#include "service/ServiceNames.h"
#include "sharing/ShareFilesWindowController.h"
#include "ui/ColorManager.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same orange is written out as rgb(232,78,19) in the style sheets below, so a change here has
// to be made there too.
const QColor kAccent(232, 78, 19);

// A null image from the font manager gives an empty QIcon instead of one wrapped around a null
// pixmap.
QIcon icon(const QString &name, const QColor &color, const QSizeF &size) {
  const QImage image = FontManager::icon(name, color, size);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QToolButton *toolButton(QWidget *parent, const QString &tip) {
  auto *b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Adds up records over the days, so sections of 3 and 2 records give 5. scrollViewDidScroll
// compares the sum with the server's total, which counts files, not days.
int recordCount(const FileSections &sections) {
  int n = 0;
  for (const FileSection &s : sections)
    n += int(s.records.size());
  return n;
}

QString tabTitle(qint64 tab) {
  switch (tab) {
  case 0:
    return QStringLiteral("Media");
  case 1:
    return QStringLiteral("Images");
  case 2:
    return QStringLiteral("Videos");
  case 5:
    return QStringLiteral("Youtube Uploads");
  default:
    return QStringLiteral("Files");
  }
}

} // namespace

// A null manager falls back to the shared instance. The model exists before buildUi, which hands
// it to the collection view, and setTheme comes last because it touches the buttons and views that
// buildUi creates.
GalleryWindowController::GalleryWindowController(QWidget *parent, FileManager *files,
                                                 YoutubeManager *videoSite)
    : QWidget(parent), files_(files ? files : FileManager::sharedInstance()),
      videoSite_(videoSite ? videoSite : YoutubeManager::sharedInstance()) {
  setObjectName(QStringLiteral("GalleryWindowController"));
  setWindowTitle(tr("Korvel Uploads"));
  // Closing only hides the widget; closeEvent then has the app delegate dismiss it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);
  resize(1000, 680);
  model_ = new GalleryFilesModel(this);
  // Previews are decoded at the size the cells draw them, in device pixels.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // With a device pixel ratio of 2 this asks for previews of 290 by 260 pixels.
  previews_ = new PreviewLoader(QSize(145, 130) * ratio, this);
  model_->setPreviewLoader(previews_);
  opener_ = new FileOpener(this);
  buildUi();
  actions_ = new GalleryFileActions(this);
  connect(opener_, &FileOpener::downloadProgress, model_, &GalleryFilesModel::setDownloadPercent);
  observe();
  setTheme();
}

// The delegate is cleared only while it is still this window, so one set later keeps receiving the
// video site's answers.
GalleryWindowController::~GalleryWindowController() {
  if (videoSite_ && videoSite_->delegate() == this)
    videoSite_->setDelegate(nullptr);
}

void GalleryWindowController::buildUi() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto *header = new QWidget(this);
  header->setObjectName(QStringLiteral("headerView"));
  header->setAttribute(Qt::WA_StyledBackground, true);
  header->setFixedHeight(56);
  auto *bar = new QHBoxLayout(header);
  bar->setContentsMargins(12, 6, 12, 6);
  bar->setSpacing(6);
  mediaButton = toolButton(header, tr("Media"));
  filesButton = toolButton(header, tr("Files"));
  youtubeButton = toolButton(header, tr("YouTube uploads"));
  for (QToolButton *b : {mediaButton, filesButton, youtubeButton}) {
    b->setCheckable(true);
    b->setFixedSize(44, 40);
    b->setIconSize(QSize(26, 26));
    bar->addWidget(b);
  }
  auto *divider = new QWidget(header);
  divider->setObjectName(QStringLiteral("viewSeperatorVertical"));
  divider->setFixedSize(1, 30);
  bar->addWidget(divider);
  headerLabel = new QLabel(tabTitle(0), header);
  headerLabel->setObjectName(QStringLiteral("headerLabel"));
  QFont hf = headerLabel->font();
  hf.setPixelSize(17);
  hf.setBold(true);
  headerLabel->setFont(hf);
  bar->addWidget(headerLabel);
  mediaTypeButton = toolButton(header, tr("Choose what to show"));
  mediaTypeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  mediaTypeButton->setText(tr("All Media"));
  // The right-to-left layout puts the icon after the text.
  mediaTypeButton->setLayoutDirection(Qt::RightToLeft);
  bar->addWidget(mediaTypeButton);
  bar->addStretch();
  modifiedButton = toolButton(header, tr("Newest or oldest first"));
  modifiedButton->setCheckable(true);
  // Checked stands for newest first; modifiedClicked derives isAscending_ from the opposite state.
  modifiedButton->setChecked(true);
  bar->addWidget(modifiedButton);
  auto *search = new QWidget(header);
  search->setObjectName(QStringLiteral("searchView"));
  search->setAttribute(Qt::WA_StyledBackground, true);
  auto *searchRow = new QHBoxLayout(search);
  searchRow->setContentsMargins(8, 0, 4, 0);
  searchRow->setSpacing(2);
  auto *searchIcon = new QLabel(search);
  searchIcon->setObjectName(QStringLiteral("imageSearch"));
  searchRow->addWidget(searchIcon);
  searchTextField = new QLineEdit(search);
  searchTextField->setFrame(false);
  searchTextField->setPlaceholderText(tr("Search name or tag"));
  searchTextField->setMinimumWidth(180);
  searchRow->addWidget(searchTextField);
  buttonCloseTextField = toolButton(search, tr("Clear the search"));
  buttonCloseTextField->hide();
  searchRow->addWidget(buttonCloseTextField);
  search->setFixedHeight(32);
  bar->addWidget(search);
  refreshButton = toolButton(header, tr("Refresh"));
  bar->addWidget(refreshButton);
  indicator = new CustomActivityIndicator(header);
  indicator->setFixedSize(24, 24);
  indicator->SetColor(kAccent);
  indicator->setIRadius(8);
  indicator->hide();
  bar->addWidget(indicator);
  root->addWidget(header);

  auto *line = new QWidget(this);
  line->setObjectName(QStringLiteral("seperatorView"));
  line->setFixedHeight(2);
  line->setStyleSheet(QStringLiteral("background: rgb(232,78,19);"));
  root->addWidget(line);

  alertView = new QWidget(this);
  alertView->setObjectName(QStringLiteral("alertView"));
  alertView->setAttribute(Qt::WA_StyledBackground, true);
  auto *alertRow = new QHBoxLayout(alertView);
  alertRow->setContentsMargins(12, 4, 12, 4);
  alertLabel = new QLabel(alertView);
  alertLabel->setAlignment(Qt::AlignCenter);
  alertRow->addWidget(alertLabel);
  alertView->hide();
  root->addWidget(alertView);

  auto *body = new QWidget(this);
  auto *stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  collection_ = new GalleryCollectionView(body);
  collection_->setFilesModel(model_);
  stack->addWidget(collection_);
  emptyLabel = new QLabel(tr("There are no uploads at the moment."), body);
  emptyLabel->setAlignment(Qt::AlignCenter);
  emptyLabel->setTextFormat(Qt::PlainText); // it may quote what was typed
  emptyLabel->setWordWrap(true);
  emptyLabel->hide();
  stack->addWidget(emptyLabel);
  vwYoutubeLogin = new QWidget(body);
  auto *login = new QVBoxLayout(vwYoutubeLogin);
  login->addStretch();
  auto *loginImage = new QLabel(vwYoutubeLogin);
  loginImage->setObjectName(QStringLiteral("youtubeLoginImage"));
  loginImage->setAlignment(Qt::AlignCenter);
  login->addWidget(loginImage);
  auto *loginText =
      new QLabel(tr("Sign in to YouTube to see the videos you uploaded."), vwYoutubeLogin);
  loginText->setAlignment(Qt::AlignCenter);
  login->addWidget(loginText);
  youtubeLoginButton = new QPushButton(tr("Login to YouTube"), vwYoutubeLogin);
  youtubeLoginButton->setFixedSize(180, 36);
  youtubeLoginButton->setStyleSheet(
      QStringLiteral("QPushButton { background: rgb(232,78,19); color: white; border: 0.5px solid "
                     "rgb(232,78,19); border-radius: 4px; font-size: 13px; }"));
  login->addWidget(youtubeLoginButton, 0, Qt::AlignHCenter);
  login->addStretch();
  vwYoutubeLogin->hide();
  stack->addWidget(vwYoutubeLogin);
  root->addWidget(body, 1);

  popOverLabel = new QLabel(this);
  popOverLabel->setObjectName(QStringLiteral("popOverLabel"));
  popOverLabel->setStyleSheet(QStringLiteral(
      "#popOverLabel { background: rgb(232,78,19); color: white; border-radius: 6px; "
      "padding: 8px 14px; }"));
  popOverLabel->hide();

  fileSelectionMenu = new QMenu(this);
  const QStringList titles{tr("All Media"), tr("Images"), tr("Videos")};
  for (int i = 0; i < titles.size(); ++i) {
    QAction *a = fileSelectionMenu->addAction(titles[i]);
    a->setCheckable(true);
    // triggered fires when the user picks an entry but not on setChecked, so selectMenuItemAtIndex
    // can move the check mark without starting another tab change.
    connect(a, &QAction::triggered, this, [this, i] {
      i == 0 ? mediaSelected() : i == 1 ? imagesSelected() : videosSelected();
    });
  }
  selectMenuItemAtIndex(0);

  menuTimer_ = new QTimer(this);
  // A single press in a list tab waits in pendingMenuRecord_ until this timer ends. A double click
  // stops the timer first, so the file opens without the menu appearing.
  menuTimer_->setSingleShot(true);
  connect(menuTimer_, &QTimer::timeout, this, [this] {
    if (pendingMenuRecord_)
      actions_->rightClickedOnHistoryFile(pendingMenuRecord_,
                                          cellFrameInWindow(pendingMenuRecord_));
  });

  connect(mediaButton, &QToolButton::clicked, this, &GalleryWindowController::mediaClicked);
  connect(filesButton, &QToolButton::clicked, this, &GalleryWindowController::filesClicked);
  connect(youtubeButton, &QToolButton::clicked, this, &GalleryWindowController::youtubeClicked);
  connect(mediaTypeButton, &QToolButton::clicked, this, [this] {
    fileSelectionMenu->popup(mediaTypeButton->mapToGlobal(QPoint(0, mediaTypeButton->height())));
  });
  connect(modifiedButton, &QToolButton::clicked, this, &GalleryWindowController::modifiedClicked);
  connect(refreshButton, &QToolButton::clicked, this, &GalleryWindowController::refreshList);
  connect(buttonCloseTextField, &QToolButton::clicked, this,
          &GalleryWindowController::closeSearchClicked);
  // textEdited reports the user's edits only, so the clear() calls in this class do not run a
  // search. Code that clears the field has to reset isSearchOn_ and the buttons itself.
  connect(searchTextField, &QLineEdit::textEdited, this, [this](const QString &text) {
    calculateSearchPosition();
    searchText(text);
  });
  connect(youtubeLoginButton, &QPushButton::clicked, this,
          &GalleryWindowController::youtubeLoginAction);
  connect(collection_, &GalleryCollectionView::scrolled, this,
          &GalleryWindowController::scrollViewDidScroll);
  connect(collection_, &GalleryCollectionView::cellPressed, this,
          [this](const QModelIndex &index, Qt::MouseButton button, int clicks) {
            // The index is turned into a record at once, so the delayed menu still refers to the
            // same file if rows move meanwhile.
            cellPressed(model_->record(index), button, clicks);
          });
  connect(collection_, &GalleryCollectionView::tagsButtonPressed, this,
          [this](const QModelIndex &index) {
            const FilesPtr r = model_->record(index);
            if (r)
              openTagViewerForFile(r, cellFrameInWindow(r));
          });
  // Lets eventFilter see presses anywhere in the grid, including those between cells.
  collection_->viewport()->installEventFilter(this);

  dragView_ = new QWidget(this);
  dragView_->setObjectName(QStringLiteral("dragView"));
  dragView_->setAttribute(Qt::WA_StyledBackground, true);
  dragView_->setStyleSheet(QStringLiteral("#dragView { background: rgba(230,230,230,178); "
                                          "border: 1px solid grey; }"));
  auto *dragLayout = new QVBoxLayout(dragView_);
  auto *dragLabel = new QLabel(tr("Drag & drop files here"), dragView_);
  dragLabel->setAlignment(Qt::AlignCenter);
  QFont df = dragLabel->font();
  df.setPixelSize(30);
  dragLabel->setFont(df);
  dragLabel->setStyleSheet(QStringLiteral("color: grey; background: transparent; border: none;"));
  dragLayout->addWidget(dragLabel);
  dragView_->hide();
}

// Redraws the icons from the buttons' checked state and isAscending_, so it has to run again
// whenever either changes. markTab and modifiedClicked call it for that reason, and observe ties
// it to appearance changes.
void GalleryWindowController::setTheme() {
  const QColor deselect = ColorManager::colorGalleryIconDeSelect();
  const bool dark = NSApplication::rsIsDarkMode();
  mediaButton->setIcon(
      icon(FontName::imageMedia(), mediaButton->isChecked() ? kAccent : deselect, QSizeF(25, 30)));
  filesButton->setIcon(
      icon(FontName::imageFile(), filesButton->isChecked() ? kAccent : deselect, QSizeF(30, 30)));
  youtubeButton->setIcon(icon(FontName::imageYoutubePlay(),
                              youtubeButton->isChecked() ? kAccent : deselect, QSizeF(30, 30)));
  mediaTypeButton->setIcon(icon(FontName::imageDown(), deselect, QSizeF(14, 14)));
  modifiedButton->setIcon(
      icon(isAscending_ ? FontName::imageModifiedDesc() : FontName::imageModifiedAsc(), deselect,
           QSizeF(20, 20)));
  refreshButton->setIcon(icon(FontName::imageRefresh(), deselect, QSizeF(20, 20)));
  buttonCloseTextField->setIcon(icon(FontName::imageClose(), deselect, QSizeF(16, 16)));
  // This label and the next have no member pointer and are found by the object names given in
  // buildUi, so the names must agree in both places.
  if (auto *s = findChild<QLabel *>(QStringLiteral("imageSearch")))
    s->setPixmap(icon(FontName::imageSearch(), deselect, QSizeF(16, 16)).pixmap(16, 16));
  if (auto *y = findChild<QLabel *>(QStringLiteral("youtubeLoginImage")))
    y->setPixmap(icon(FontName::imageYoutubePlay(), kAccent, QSizeF(100, 100)).pixmap(100, 100));
  const QColor table = ColorManager::colorGalleryTableBackground();
  const QString text = dark ? QStringLiteral("#EBEBEB") : QStringLiteral("#262626");
  setStyleSheet(
      QStringLiteral("#GalleryWindowController { background: %1; }"
                     "#headerView { background: %2; }"
                     "#headerLabel { color: %3; }"
                     "#searchView { background: %4; border: 1px solid %5; border-radius: 16px; }"
                     "#searchView QLineEdit { background: transparent; color: %3; }"
                     "#viewSeperatorVertical { background: %5; }"
                     "#alertView { background: %2; }"
                     "QToolButton { color: %3; }"
                     "QToolButton:checked { background: %6; border-radius: 6px; }"
                     "QLabel { color: %3; }")
          .arg(table.name(), dark ? "#2B2B2D" : "#F2F2F2", text, dark ? "#3A3A3C" : "#FFFFFF",
               ColorManager::colorSeperator().name(), dark ? "#48484A" : "#FFFFFF"));
  collection_->viewport()->update();
}

void GalleryWindowController::observe() {
  auto &center = platform::NotificationCenter::defaultCenter();
  using namespace ServiceNames;
  center.addObserver(
      kFileListUpdated, nullptr, [this](const platform::Notification &) { listUpdated(); }, this);
  // Reloading from page 1 brings the new file into the list; a failed upload leaves the list
  // alone.
  center.addObserver(
      kUploadDone, nullptr,
      [this](const platform::Notification &n) {
        if (n.userInfo.value("success").toBool())
          refreshList();
      },
      this);
  center.addObserver(
      kZCLoginResponse, nullptr,
      [this](const platform::Notification &n) {
        auto *provider = KorvelServiceProvider::sharedInstance();
        if (n.userInfo.value("success").toBool()) {
          refreshList();
          return;
        }
        // A failed login with isImplicitLogin set logs the user out and shows the server's
        // message; other failures show nothing here. The flag is cleared afterwards so that the
        // next failure is not taken for an implicit one.
        if (provider->isImplicitLogin) {
          AppDelegate::getAppDelegate()->logoutUser();
          AppDelegate::getAppDelegate()->ShowAlertWindowController(
              n.userInfo.value("message").toString());
        }
        provider->isImplicitLogin = false;
      },
      this);
  center.addObserver(
      NSNotification::appAppearanceChanged(), nullptr,
      [this](const platform::Notification &) { setTheme(); }, this);
}

// Set-up runs at the first show only, so a window shown again keeps its tab and list. Media
// already held by the file manager appears without a request; otherwise page 1 is fetched. A
// window opened for the video sign-in goes straight to that tab and skips the hosted service's
// list.
void GalleryWindowController::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (setUp_)
    return;
  setUp_ = true;
  KorvelServiceProvider::sharedInstance()->getUserPromotData();
  if (isForYoutubeLogin_) {
    youtubeClicked();
    return;
  }
  markTab(mediaButton);
  if (!files_->getMediaFiles().isEmpty()) {
    searchTextField->clear();
    isSearchOn_ = false;
    listUpdated();
    selectMenuItemAtIndex(int(selectedType_));
  } else {
    refreshList();
  }
}

// Before the first show this only stores the flag and showEvent acts on it; on a window already
// set up the tab changes at once. Passing false does not change the tab.
void GalleryWindowController::setIsForYoutubeLogin(bool on) {
  isForYoutubeLogin_ = on;
  if (on && setUp_)
    youtubeClicked();
}

void GalleryWindowController::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeOverlays();
  calculateSearchPosition();
}

void GalleryWindowController::placeOverlays() {
  // Leaves 10 pixels at the sides and bottom and starts below the header: a window of 1000 by 680
  // gets an overlay of 980 by 600 at (10, 70).
  dragView_->setGeometry(10, 70, width() - 20, height() - 80);
  if (popOverLabel->isVisible()) {
    popOverLabel->adjustSize();
    popOverLabel->move((width() - popOverLabel->width()) / 2,
                       height() - popOverLabel->height() - 20);
  }
}

void GalleryWindowController::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  AppDelegate *app = AppDelegate::getAppDelegate();
  // Dismissal waits for the event loop, so it does not run inside this close event. The timer's
  // context is the app delegate, so it does not depend on this window, and a window the delegate
  // does not hold is not dismissed through it.
  if (app->window(HubWindow::Gallery) == this)
    QTimer::singleShot(0, app, [app] { app->dismissGalleryWindow(); });
}

void GalleryWindowController::closeThisWindow() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  if (app->window(HubWindow::Gallery) == this)
    app->dismissGalleryWindow();
  else
    close();
}

// ------------------------------------------------------------------ tabs

void GalleryWindowController::markTab(QToolButton *tab) {
  // A checkable button flips itself when clicked, so all three are set again here; otherwise a
  // click on the current tab would leave no tab marked.
  for (QToolButton *b : {mediaButton, filesButton, youtubeButton})
    b->setChecked(b == tab);
  setTheme();
}

// Coming back to this tab goes to all media, even if images or videos were shown before.
void GalleryWindowController::mediaClicked() {
  vwYoutubeLogin->hide();
  markTab(mediaButton);
  mediaTypeButton->show();
  modifiedButton->show();
  mediaSelected();
}

void GalleryWindowController::filesClicked() {
  markTab(filesButton);
  mediaTypeButton->hide();
  modifiedButton->show();
  vwYoutubeLogin->hide();
  selectTab(OtherFiles);
}

// The type menu and the order button act on the hosted service's lists, so both are hidden here.
// mediaClicked shows both again, filesClicked only the order button.
void GalleryWindowController::youtubeClicked() {
  selectedType_ = VideoSite;
  markTab(youtubeButton);
  mediaTypeButton->hide();
  modifiedButton->hide();
  youtubeSelected();
}

void GalleryWindowController::mediaSelected() {
  selectTab(Media);
}
void GalleryWindowController::imagesSelected() {
  selectTab(Images);
}
void GalleryWindowController::videosSelected() {
  selectTab(Videos);
}

void GalleryWindowController::selectTab(qint64 tab) {
  hideTagsViewer();
  if (tab == VideoSite)
    return youtubeSelected();
  selectedType_ = tab;
  setupUIForCurrentMode();
  // Only a tab with an empty list is fetched; one with loaded records is shown without a request.
  if (files_->listForType(tab).isEmpty()) {
    refreshList();
    return;
  }
  // The search is dropped before listUpdated, which would otherwise filter the new tab by the old
  // text.
  searchTextField->clear();
  isSearchOn_ = false;
  listUpdated();
  selectMenuItemAtIndex(int(tab));
  collection_->scrollToTop();
}

void GalleryWindowController::youtubeSelected() {
  selectedType_ = VideoSite;
  listUpdated();
  if (videoSite_->isYoutubeSignedIn()) {
    vwYoutubeLogin->hide();
    // The delegate is set before the fetch, so that the answer reaches
    // fetchedYoutubeUploadedVideos of this window. Videos already held are not fetched again.
    videoSite_->setDelegate(this);
    if (!videoSite_->getYoutubeUploadVideos().isEmpty())
      collection_->scrollToTop();
    else
      videoSite_->getYouTubeFiles();
  } else {
    collection_->hide();
    emptyLabel->hide();
    vwYoutubeLogin->show();
  }
  searchTextField->clear();
  isSearchOn_ = false;
  calculateSearchPosition();
}

// The menu entries stand in the order of the tab codes 0, 1 and 2, so a code can be passed as the
// index. An index outside the menu, such as 4, clears the check marks and leaves the button's text
// as it was.
void GalleryWindowController::selectMenuItemAtIndex(int index) {
  const QList<QAction *> items = fileSelectionMenu->actions();
  for (int i = 0; i < items.size(); ++i)
    items[i]->setChecked(i == index);
  if (index >= 0 && index < items.size())
    mediaTypeButton->setText(items[index]->text());
}

// Reads filesArray_, so showSections stores the new sections before calling it. While the sign-in
// panel is up it returns early and leaves hiding the empty label to showSections.
void GalleryWindowController::setupUIForCurrentMode() {
  emptyLabel->setText(isSearchOn_
                          ? tr("Nothing matches \u201c%1\u201d.").arg(searchTextField->text())
                          : tr("There are no uploads at the moment."));
  if (selectedType_ == VideoSite && !videoSite_->isYoutubeSignedIn()) {
    vwYoutubeLogin->show();
    return;
  }
  vwYoutubeLogin->hide();
  emptyLabel->setVisible(filesArray_.isEmpty());
}

// ------------------------------------------------------------------ reading

void GalleryWindowController::listUpdated() {
  stopRequest();
  calculateSearchPosition();
  headerLabel->setText(tabTitle(selectedType_));
  // backUp_ holds the whole list and filesArray_ what is shown, so a search can narrow the view
  // without losing records.
  backUp_ = selectedType_ == VideoSite ? videoSite_->getYoutubeUploadVideos()
                                       : files_->listForType(selectedType_);
  // A new list while a search is shown: the search applies to it too.
  showSections(isSearchOn_ ? GalleryManager::getFilterArrayWithFilesArray_searchText(
                                 backUp_, searchTextField->text())
                           : backUp_);
}

void GalleryWindowController::showSections(const FileSections &sections) {
  filesArray_ = sections;
  setupUIForCurrentMode();
  const bool signInShown = selectedType_ == VideoSite && !videoSite_->isYoutubeSignedIn();
  // With records the grid is shown, without them the empty label; when the video tab lacks a
  // sign-in, both give way to the sign-in panel.
  collection_->setVisible(!filesArray_.isEmpty() && !signInShown);
  emptyLabel->setVisible(filesArray_.isEmpty() && !signInShown);
  model_->setSections(filesArray_, selectedType_);
  // selection_ belongs to this window and outlives a change of sections, so the model is given it
  // again.
  applySelectionToModel();
}

FilesPtr GalleryWindowController::recordAt(int section, int item) const {
  return model_->record(section, item);
}

void GalleryWindowController::refreshList() {
  KorvelServiceProvider::sharedInstance()->getUserPromotData();
  searchTextField->clear();
  isSearchOn_ = false;
  // Has to come before startRequest, because it calls stopRequest and would take the banner and
  // the indicator down again.
  listUpdated();
  selectMenuItemAtIndex(int(selectedType_));
  popOverLabel->clear();
  alertLabel->setText(tr("Loading..."));
  if (selectedType_ == VideoSite) {
    refreshYoutubeVideosList();
    return;
  }
  startRequest(tr("Loading..."));
  // The busy state is already up at this point, so even an answer that came at once could clear it
  // through listUpdated.
  files_->refreshPageForType_isAscending(selectedType_, isAscending_);
}

void GalleryWindowController::refreshYoutubeVideosList() {
  // The list is empty only until the answer arrives, so the empty label stays hidden. The site's
  // own list is emptied along with the copies here, or the next listUpdated would bring the old
  // videos back.
  emptyLabel->hide();
  videoSite_->setYoutubeUploadVideos({});
  filesArray_.clear();
  backUp_.clear();
  collection_->hide();
  model_->setSections({}, VideoSite);
  if (videoSite_->isYoutubeSignedIn()) {
    vwYoutubeLogin->hide();
    videoSite_->setDelegate(this);
    videoSite_->getYouTubeFiles();
  } else {
    vwYoutubeLogin->show();
  }
}

void GalleryWindowController::modifiedClicked() {
  // The order is part of each page request, so pages fetched in one order cannot be continued in
  // the other; the change therefore reloads from page 1.
  isAscending_ = !modifiedButton->isChecked();
  setTheme();
  refreshList();
}

void GalleryWindowController::scrollViewDidScroll() {
  hideTagsViewer();
  if (isSearchOn_ || selectedType_ == VideoSite)
    return; // the video site's list does not page through the hosted service
  // Counts what is shown, which equals what is loaded only because a running search has already
  // returned above.
  const qint32 loaded = recordCount(filesArray_);
  const qint32 total = files_->totalCount;
  // With 45 files on the server and 30 loaded another page is wanted; at 45 nothing is left. A
  // total of 0 beside loaded records ends paging too.
  if (total == loaded || (loaded != 0 && total == 0))
    return;
  // Scrolling reports many positions near the end; isRequestOn_ lets only the first of them ask
  // for a page until the list is updated.
  if (!collection_->isScrolledToBottom() || isRequestOn_)
    return;
  popOverLabel->setText(tr("Fetching previous uploads..."));
  ServiceLog::write(0, QStringLiteral("***===>>Fetching previous uploads.."));
  startRequest(tr("Fetching previous uploads..."));
  files_->getNextPageForType_isAscending(selectedType_, isAscending_);
}

// An empty banner keeps the text already in the label. The empty label is blanked so that it does
// not speak of missing uploads during loading; setupUIForCurrentMode writes its text again when
// the answer comes.
void GalleryWindowController::startRequest(const QString &banner) {
  isRequestOn_ = true;
  if (!banner.isEmpty())
    alertLabel->setText(banner);
  emptyLabel->setText(QString());
  alertView->setVisible(!alertLabel->text().isEmpty());
  indicator->show();
  indicator->StartAnimating();
  refreshButton->hide();
}

void GalleryWindowController::stopRequest() {
  isRequestOn_ = false;
  alertLabel->clear();
  alertView->hide();
  indicator->StopAnimating();
  indicator->hide();
  // With text in the search field the button stays hidden, the same rule as in
  // calculateSearchPosition.
  refreshButton->setVisible(searchTextField->text().isEmpty());
}

// ------------------------------------------------------------------ search

void GalleryWindowController::calculateSearchPosition() {
  const bool empty = searchTextField->text().isEmpty();
  refreshButton->setVisible(empty && !isRequestOn_);
  buttonCloseTextField->setVisible(!empty);
}

void GalleryWindowController::searchText(const QString &text) {
  isSearchOn_ = !text.isEmpty();
  // Filters backUp_, not the list on screen: shortening "cats" to "cat" can bring back records the
  // longer text had dropped. Empty text gives the whole list.
  showSections(GalleryManager::getFilterArrayWithFilesArray_searchText(backUp_, text));
}

// clear() does not emit textEdited, so the buttons and the list are put back by hand.
void GalleryWindowController::closeSearchClicked() {
  searchTextField->clear();
  refreshButton->setVisible(!isRequestOn_);
  buttonCloseTextField->hide();
  searchText(QString());
}

// ------------------------------------------------------------------ cells

QRect GalleryWindowController::cellFrameInWindow(const FilesPtr &record) const {
  if (!record)
    return {};
  // The cell's rectangle is in viewport coordinates and is mapped to the window's. A null one is
  // passed on as null, since mapping it would yield a position that belongs to no cell.
  const QRect inViewport = collection_->cellRect(model_->indexOfId(record->m_fid));
  return inViewport.isNull()
             ? QRect()
             : QRect(collection_->viewport()->mapTo(this, inViewport.topLeft()), inViewport.size());
}

// A right press opens the file's menu at once and a double click opens the file. A single left
// press depends on the tab: from code 3 up it brings the menu after a delay, below that it changes
// the selection.
void GalleryWindowController::cellPressed(const FilesPtr &record, Qt::MouseButton button,
                                          int clickCount) {
  if (!record)
    return;
  hideTagsViewer();
  if (button == Qt::RightButton) {
    menuTimer_->stop();
    actions_->rightClickedOnHistoryFile(record, cellFrameInWindow(record));
    return;
  }
  if (button != Qt::LeftButton)
    return;
  if (clickCount == 2) {
    menuTimer_->stop(); // a double click opens, it never shows the list
    opener_->openInEditMode(record);
    return;
  }
  if (selectedType_ >= 3) {
    pendingMenuRecord_ = record;
    // A double click begins with an ordinary single press, so the menu waits for the system's
    // double-click interval to pass without a second one.
    menuTimer_->start(QApplication::styleHints()->mouseDoubleClickInterval());
    return;
  }
  // Media tabs: clicks pick files for the GIF/MP4 maker.
  const QList<qint64> selected = selectedIds();
  if (selected.contains(record->m_fid)) {
    // The last selected file cannot be clicked away: with 7 and 9 selected, a click on 9 leaves 7,
    // and a click on 7 then changes nothing.
    if (selected.size() >= 2)
      removeFileFromSelection(record->m_fid);
    return;
  }
  if (LocalCopies::isStillImage(record->m_fileName)) {
    // Still images add up to a series. openInCreateGIForMovieMode reads them from local copies, so
    // the download is asked for on selection.
    addFileToSelection(record->m_fid);
    opener_->downloadFileIfNotAvailable(record);
  } else {
    // A file that is not a still image replaces the whole selection, so the two kinds are not
    // mixed.
    resetSelectionRowsWithArray({record->m_fid});
  }
}

void GalleryWindowController::showAttachedPanel(AttachedPanel *panel, const QPoint &at) {
  // Only one panel is attached at a time; the previous one goes before the pointer is overwritten.
  hideTagsViewer();
  attachedWindow_ = panel;
  panel->attachTo(at);
}

void GalleryWindowController::hideTagsViewer() {
  if (attachedWindow_) {
    attachedWindow_->hide();
    // The call can come from closeRequested of the panel's own content, so deletion waits until
    // that signal has returned. Clearing the pointer makes a second call do nothing.
    attachedWindow_->deleteLater();
    attachedWindow_ = nullptr;
  }
}

void GalleryWindowController::openTagViewerForFile(const FilesPtr &record,
                                                   const QRect &cellInWindow) {
  auto *content = new TagPopupView;
  content->showTagsOf(*record);
  auto *panel = new AttachedPanel(this, content, Qt::white, Qt::black);
  connect(content, &TagPopupView::closeRequested, this, &GalleryWindowController::hideTagsViewer);
  // The anchor lies just inside the cell's lower right corner: a cell at (100, 100) of 145 by 130
  // has right() 244 and bottom() 229, which gives (224, 204).
  showAttachedPanel(panel, QPoint(cellInWindow.right() - 20, cellInWindow.bottom() - 25));
}

void GalleryWindowController::showPopover(const QString &text) {
  popOverLabel->setText(text);
  popOverLabel->adjustSize();
  popOverLabel->show();
  popOverLabel->raise();
  // placeOverlays skips a hidden label, so show() has to come first.
  placeOverlays();
  // The label is the timer's context, so nothing runs if it is destroyed within the second.
  QTimer::singleShot(1000, popOverLabel, [label = popOverLabel] { label->hide(); });
}

bool GalleryWindowController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == collection_->viewport() && event->type() == QEvent::MouseButtonPress)
    hideTagsViewer();
  // The press is only observed; handing it to the base class lets the grid still receive it.
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ selection

void GalleryWindowController::applySelectionToModel() {
  // selection_ is a list and keeps the order of picking; the model only needs to know which ids
  // are in it.
  model_->setSelectedIds(QSet<qint64>(selection_.begin(), selection_.end()));
}

void GalleryWindowController::addFileToSelection(qint64 id) {
  // After a file that is not a still image, the first image starts a new selection: with video 5
  // selected, adding 8 gives 8 alone, and adding 9 then gives 8 and 9.
  if (islastSelectionNotImageFile_) {
    islastSelectionNotImageFile_ = false;
    selection_ = {id};
  } else if (!selection_.contains(id)) {
    selection_.append(id);
  }
  applySelectionToModel();
}

void GalleryWindowController::removeFileFromSelection(qint64 id) {
  selection_.removeAll(id);
  applySelectionToModel();
}

void GalleryWindowController::resetSelectionRowsWithArray(const QList<qint64> &ids) {
  selection_ = ids;
  // Set whatever the ids are, so the next addFileToSelection replaces this selection instead of
  // adding to it.
  islastSelectionNotImageFile_ = true;
  applySelectionToModel();
}

void GalleryWindowController::openInCreateGIForMovieMode() {
  QList<QImage> images;
  for (qint64 id : selectedIds()) {
    FilesPtr record = files_->fileWithId(id);
    // A record the file manager's lists do not hold may still be in the model, which has the
    // sections on screen.
    if (!record) {
      const QModelIndex at = model_->indexOfId(id);
      record = model_->record(at);
    }
    if (!record || !LocalCopies::isStillImage(record->m_fileName))
      continue;
    const QString path = LocalCopies::existingCopy(*record);
    // An image without a local copy is left out, as is one that cannot be read, so fewer pictures
    // than selected files may be passed on.
    if (path.isEmpty())
      continue;
    QImageReader reader(path);
    // Applies the orientation stored in the picture, so that photos are not passed on sideways.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull())
      images.append(image);
  }
  AppDelegate *app = AppDelegate::getAppDelegate();
  if (!app->captureCommands()) {
    GalleryAlerts::notAvailable(tr("The GIF and movie maker"));
    return;
  }
  app->openCanvasInCreateGIForMovie(images);
}

// ------------------------------------------------------------------ drop

void GalleryWindowController::dragEnterEvent(QDragEnterEvent *event) {
  const QMimeData *data = event->mimeData();
  // value(0) gives an empty address when there is none. If the first address looks like a web one,
  // the drag is refused even when it carries usable paths.
  const QString first = data->hasUrls() ? data->urls().value(0).toString() : QString();
  const QStringList paths = ShareFilesWindowController::acceptedDropPaths(data);
  if (first.contains(QLatin1String("http")) || first.contains(QLatin1String("www")) ||
      paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  addDragView(true);
}

void GalleryWindowController::dragLeaveEvent(QDragLeaveEvent *) {
  addDragView(false);
}

void GalleryWindowController::dropEvent(QDropEvent *event) {
  const QStringList paths = ShareFilesWindowController::acceptedDropPaths(event->mimeData());
  // Comes before the check, so the overlay goes away whether or not the drop is taken.
  addDragView(false);
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The delay lets the drop finish before another window opens. The paths are captured by value
  // because the event's data is not valid later, and the timer is dropped if this window is
  // destroyed first.
  QTimer::singleShot(300, this, [this, paths] { openShareFilesWindowControllerWithList(paths); });
}

void GalleryWindowController::addDragView(bool on) {
  isDraggedInside_ = on;
  // The grid comes back after the drag only if it has records; an empty list keeps it hidden.
  collection_->setVisible(!on && !filesArray_.isEmpty());
  dragView_->setVisible(on);
  if (on) {
    placeOverlays();
    dragView_->raise();
  }
}

void GalleryWindowController::openShareFilesWindowControllerWithList(const QStringList &paths) {
  // One share window is kept at a time. Since it does not delete itself on close, the previous one
  // is deleted here before the pointer is replaced.
  if (shareWindow_) {
    shareWindow_->close();
    shareWindow_->deleteLater();
  }
  shareWindow_ = new ShareFilesWindowController;
  shareWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
  shareWindow_->show();
  shareWindow_->raise();
  shareWindow_->activateWindow();
  shareWindow_->shareFilesWithArray_fromHistoryWindow(paths, true);
}

// ------------------------------------------------------------------ video site

void GalleryWindowController::youtubeLoginAction() {
  if (videoSite_->isYoutubeSignedIn())
    return;
  // Has to precede the call, so that the videos or a sign-in failure are reported to this window.
  videoSite_->setDelegate(this);
  videoSite_->getYouTubeFiles();
}

void GalleryWindowController::fetchedYoutubeUploadedVideos(const FileSections &) {
  // An answer that arrives after the user has left the tab changes nothing on screen;
  // youtubeSelected reads the list from the video site on the next visit. The argument is unused
  // because listUpdated reads that same list.
  if (selectedType_ != VideoSite)
    return;
  listUpdated();
  if (!filesArray_.isEmpty())
    collection_->scrollToTop();
}

void GalleryWindowController::youtubeDeleteSuccess(const QString &) {
  if (selectedType_ == VideoSite)
    listUpdated();
}

void GalleryWindowController::youtubeDeleteFailed(const QString &error) {
  FileOpener::Hooks h = opener_->hooks;
  // A failed deletion without a message still gets a general text, whereas youtubeSignInFailed
  // stays silent when its message is empty.
  if (h.showError)
    h.showError(error.isEmpty() ? tr("The video could not be deleted.") : error);
}

void GalleryWindowController::youtubeSignInFailed(const QString &error) {
  if (!error.isEmpty() && opener_->hooks.showError)
    opener_->hooks.showError(error);
}

ShareFilesWindowController *GalleryWindowController::shareWindow() const {
  return shareWindow_;
}

AttachedPanel *GalleryWindowController::attachedWindow() const {
  return attachedWindow_;
}
