// The video-site authorization in the desktop keyring (a private Secret
// Service): written by the sign-in, read by a new client, removed by
// sign-out together with the listed uploads.
#include "VideoSiteTestSupport.h"

class VideoSiteKeyringTest : public VideoSiteTest {
protected:
  bool usesMemoryKeychain() const override { return false; }
};

TEST_F(VideoSiteKeyringTest, SignOutRemovesTheKeyringItemAndTheList) {
  platform::Keychain::setShared(nullptr); // the Secret Service keyring
  standin->addVideos({QJsonObject{{"title", "Kept"}}}, true);
  ASSERT_TRUE(signIn());
  ASSERT_EQ(delegate.lists.first().size(), 1);

  auto &keyring = platform::Keychain::shared();
  const auto stored = keyring.read("org.korvel.Korvel", "Korvel YouTube Auth");
  ASSERT_TRUE(stored) << keyring.lastError().toStdString();
  EXPECT_TRUE(stored->contains(testing_support::VideoSiteStandin::userEmail()));
  EXPECT_TRUE(YoutubeManager().isYoutubeSignedIn());

  client->signoutYoutube();
  EXPECT_FALSE(keyring.read("org.korvel.Korvel", "Korvel YouTube Auth"));
  EXPECT_TRUE(keyring.lastError().isEmpty()) << keyring.lastError().toStdString();
  EXPECT_TRUE(client->getYoutubeUploadVideos().isEmpty());
  EXPECT_FALSE(client->isYoutubeSignedIn());
  EXPECT_FALSE(YoutubeManager().isYoutubeSignedIn());
}
