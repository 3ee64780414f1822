/*
 * Plugs the gallery into the rest of the program for as long as the object lives. The constructor
 * gives the window hub a factory for each of the two windows and fills the service client's hooks,
 * so that file-list answers flow into the shared file manager; a notification observer passes
 * saved tags to the tag store. The destructor undoes this, which matters because the hub and the
 * service client are shared.
 */
#include "gallery/GalleryParts.h"

#include "appcore/hub/WindowHub.h"
#include "gallery/FileManager.h"
#include "gallery/GalleryWindowController.h"
#include "gallery/LocalHistoryController.h"
#include "gallery/TagStore.h"
#include "gallery/cache/WebImageView.h"
#include "platform/NotificationCenter.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"

GalleryParts::GalleryParts() : observers_(std::make_unique<QObject>()) {
  WindowHub &hub = WindowHub::shared();
  hub.registerWindow(HubWindow::Gallery,
                     {[] { return new GalleryWindowController; },
                      [](QWidget *w, const QVariantMap &values) {
                        // The values can only switch the sign-in mode on; an absent or false entry
                        // leaves the window as it is.
                        if (auto *g = qobject_cast<GalleryWindowController *>(w))
                          if (values.value("isForYoutubeLogin").toBool())
                            g->setIsForYoutubeLogin(true);
                      }});
  hub.registerWindow(HubWindow::LocalHistory, {[] { return new LocalHistoryController; }, {}});

  ServiceHooks &hooks = KorvelServiceProvider::sharedInstance()->hooks;
  FileManager *files = FileManager::sharedInstance();
  hooks.fileManagerPageAnswered = [files](const QString &filter, qint64 page) {
    files->pageAnswered(filter, page);
  };
  hooks.fileManagerSetTotalCount = [files](qint64 n) { files->setTotalCount(n); };
  hooks.fileManagerProcessFiles = [files](const QVariantList &list) {
    files->processResponseFilesArray(list);
  };
  hooks.fileManagerRemoveAllData = [files] { files->removeAllData(); };

  // Tags enter the local store once the server has saved them.
  platform::NotificationCenter::defaultCenter().addObserver(
      ServiceNames::kFileTagsUpdated, nullptr,
      [](const platform::Notification &n) {
        TagStore::addTags(TagStore::split(n.userInfo.value("tags").toString()));
      },
      observers_.get());
}

GalleryParts::~GalleryParts() {
  WindowHub &hub = WindowHub::shared();
  hub.unregisterWindow(HubWindow::Gallery);
  hub.unregisterWindow(HubWindow::LocalHistory);
  ServiceHooks &hooks = KorvelServiceProvider::sharedInstance()->hooks;
  hooks.fileManagerPageAnswered = nullptr;
  hooks.fileManagerSetTotalCount = nullptr;
  hooks.fileManagerProcessFiles = nullptr;
  hooks.fileManagerRemoveAllData = nullptr;
  // The tags observer was registered against this object and ends with it.
  observers_.reset();
}

// An address with any other scheme leaves the label as it is.
void GalleryParts::loadImageIntoLabel(QLabel *label, const QUrl &url) {
  // The account photo is fetched over https only, as before the cache.
  if (url.scheme() == QLatin1String("https"))
    WebImageView::setImageURL(label, url);
}
