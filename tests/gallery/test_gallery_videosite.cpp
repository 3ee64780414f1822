// The gallery's video-site tab against the video site's stand-in: the
// uploads in day sections, their right-click list, details and delete.
#include "sharing/VideoSiteTestSupport.h"

#include "gallery/FileManager.h"
#include "gallery/GalleryWindowController.h"
#include "gallery/actions/GalleryFileActions.h"
#include "gallery/actions/GalleryPopups.h"
#include "gallery/view/GalleryFilesModel.h"
#include "service/KorvelServiceProvider.h"
#include "support/TestResponder.h"

#include <QJsonArray>

using testing_support::waitUntil;

namespace {

class GalleryVideoSite : public VideoSiteTest {
protected:
  void SetUp() override {
    VideoSiteTest::SetUp();
    // Service errors go to an empty function, so no alert can hold up the test.
    KorvelServiceProvider::sharedInstance()->hooks.showErrorAlert = [](const QString &) {};
    // Something in the media list, so opening asks the hosted service nothing.
    FileManager::sharedInstance()->removeAllData();
  }
  void TearDown() override {
    // The window was given client.get(), a plain pointer into the fixture, so it has to be
    // destroyed before the base class tears down.
    window.reset();
    VideoSiteTest::TearDown();
  }
  std::unique_ptr<GalleryWindowController> window;
  platform::Presenters::TestResponder responder;
};

TEST_F(GalleryVideoSite, ShowsTheUploadsAndDeletesByVideoId) {
  // Noon today and noon yesterday, sent as UTC, put the two videos on neighbouring local days and
  // so in two sections.
  const QDateTime noon = QDateTime(QDate::currentDate(), QTime(12, 0));
  standin->addVideos({QJsonObject{{"id", "one"},
                                  {"title", "First"},
                                  {"publishedAt", noon.toUTC().toString(Qt::ISODate)}},
                      QJsonObject{{"id", "two"},
                                  {"title", "Second"},
                                  {"publishedAt", noon.addDays(-1).toUTC().toString(Qt::ISODate)}}},
                     true);
  ASSERT_TRUE(signIn());
  window = std::make_unique<GalleryWindowController>(nullptr, nullptr, client.get());
  window->setIsForYoutubeLogin(true); // opened for the video site
  window->resize(900, 600);
  window->show();
  EXPECT_EQ(window->selectedType(), GalleryWindowController::VideoSite);
  EXPECT_TRUE(window->vwYoutubeLogin->isHidden());
  // There is no wait here: both uploads have to be in the model by the time the calls above
  // return.
  ASSERT_EQ(window->filesModel()->recordCount(), 2);
  EXPECT_EQ(window->filesArray().size(), 2); // two days
  // Sections run from the newest day, so section 1, item 0 is yesterday's video, "two".
  const FilesPtr second = window->filesModel()->record(1, 0);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->m_youtube_video_id, "two");
  EXPECT_EQ(rightClickEntries(*second, 0).first(), "Play");

  window->fileActions()->rightClickedOnHistoryFile(second, window->cellFrameInWindow(second));
  window->fileActions()->chooseEntry("Change basic info");
  ASSERT_TRUE(window->fileActions()->detailWindow());
  EXPECT_TRUE(window->fileActions()->detailWindow()->isVisible());
  EXPECT_EQ(window->fileActions()->detailWindow()->fileObj(), second);
  window->fileActions()->detailWindow()->close();

  // The answer is queued before the entry is chosen, because the confirmation is asked while
  // Delete is being handled. 1 confirms.
  responder.answerSheet(1);
  window->fileActions()->rightClickedOnHistoryFile(second, window->cellFrameInWindow(second));
  window->fileActions()->chooseEntry("Delete");
  // With yesterday's section gone, the remaining video is found at section 0, item 0.
  ASSERT_TRUE(waitUntil([&] { return window->filesModel()->recordCount() == 1; }));
  EXPECT_EQ(window->filesModel()->record(0, 0)->m_youtube_video_id, "one");
  EXPECT_TRUE(standin->video("two").isEmpty());
  EXPECT_FALSE(standin->video("one").isEmpty());
}

} // namespace
