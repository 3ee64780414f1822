// Every window of the preferences part on the test X server, in the light
// and the dark appearance: each tab, the report form, What's New and About.
// The grabs are written to <build>/screens/preferences for a person to look
// at; the test checks that they were drawn and that no text is cut short.
#include "PreferencesTestSupport.h"

#include "appcore/hotkeys/ShortcutRecorder.h"

#include "platform/Appearance.h"
#include "preferences/AboutWindowController.h"
#include "preferences/ApplicationLogsReporterWindow.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/UpdateCheck.h"
#include "preferences/WhatsNew.h"
#include "service/KorvelServiceProvider.h"
#include "service/UserManger.h"
#include "ui/FontManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

namespace {

using testing_support::darkPalette;

// Prepares a fixed account, fixed storage figures and a fixed widget style, so that grabs from
// different runs can be compared. The tests choose an appearance with setDark(), show a window and
// hand it to shoot(), which saves the picture and measures the texts.
class PreferencesScreens : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    // On other Qt platforms the test is skipped and its body does not run.
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs the test X server";
    FontManager::loadFonts();
    folder = QStringLiteral(KORVEL_SCREENS_DIR);
    QDir().mkpath(folder);
    QCoreApplication::setApplicationVersion("1.0.0");
    KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
    // Error alerts are swallowed, since one opening during a grab would get in the way.
    p->hooks.showErrorAlert = [](const QString &) {};
    p->SetServerURL(QStringLiteral("acme.korvel.app"));
    p->SetUserID(QStringLiteral("ann.lee@acme.com"));
    p->SetUserName(QStringLiteral("Ann Lee"));
    p->SetPrefrenceSettings(
        QVariantMap{{"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}});
    SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
    // 1.25 of 2 GB fills the bar to 62.5 percent, so both its filled and its empty part can be
    // seen.
    u->comsumedUnit = "1.25 GB";
    u->allowedStorage = "2 GB";
    // Taken before a test can change the palette, because TearDown() has to put this one back for
    // the whole application.
    savedPalette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  }
  void TearDown() override {
    QApplication::setPalette(savedPalette);
    // An empty override returns the choice of appearance to its normal source.
    platform::Appearance::instance().setOverride(std::nullopt);
    PreferencesTest::TearDown();
  }
  // Both have to change together: the palette colours the standard widgets, and the override is
  // what code asking Appearance is told. Setting just one could mix light and dark in a single
  // window.
  void setDark(bool dark) {
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    platform::Appearance::instance().setOverride(dark);
  }
  // Grabs the window and checks its texts fit.
  void shoot(QWidget *w, const QString &name) {
    // Pending layout and paint work is given time to finish, since the widths below are only
    // meaningful once the layout has settled.
    QApplication::processEvents();
    QTest::qWait(50);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    ASSERT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
    // Something is drawn besides the background.
    QSet<QRgb> colours;
    // Samples a grid of every seventh pixel, which is enough to tell a drawn window from a blank
    // one: a plain background would give a single colour, and more than eight are required.
    for (int y = 0; y < image.height(); y += 7)
      for (int x = 0; x < image.width(); x += 7)
        colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << name.toStdString();
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
      if (b->isVisible() && !b->text().isEmpty()) {
        // A button narrower than its size hint would cut its text. One pixel is allowed for
        // rounding, so a hint of 120 passes at 119.
        EXPECT_GE(b->width(), b->sizeHint().width() - 1)
            << name.toStdString() << ": " << b->text().toStdString();
      }
    }
    for (QLabel *l : w->findChildren<QLabel *>()) {
      // Labels that wrap are left out, because they may rightly be narrower than their hint.
      if (l->isVisible() && !l->wordWrap() && !l->text().isEmpty()) {
        EXPECT_GE(l->width(), l->sizeHint().width() - 1)
            << name.toStdString() << ": " << l->text().toStdString();
      }
    }
    // Hotkey fields show their combination and their prompt whole.
    for (ShortcutRecorder *r : w->findChildren<ShortcutRecorder *>()) {
      // The search also finds fields on tabs that are not showing, whose sizes may not be laid out
      // yet.
      if (!r->isVisible())
        continue;
      for (const QString &text : {r->label(), QStringLiteral("Press the key on your keyboard")}) {
        // Measured with the font the field picks for this text, which can be smaller than its
        // normal one. The last check limits that shrinking to 60 percent, so 10 points may go down
        // to 6.
        const QFontMetricsF metrics(r->fontForText(text));
        EXPECT_LE(metrics.horizontalAdvance(text), r->textArea().width())
            << name.toStdString() << ": " << text.toStdString();
        EXPECT_LE(metrics.height(), r->textArea().height()) << name.toStdString();
        EXPECT_GE(r->fontForText(text).pointSizeF(), r->font().pointSizeF() * 0.6)
            << "still readable";
      }
    }
  }

  QString folder;
  QPalette savedPalette;
};

TEST_F(PreferencesScreens, EveryTabInBothAppearances) {
  for (const bool dark : {false, true}) {
    // Set before the window is built, so that it is created in the appearance under test.
    setDark(dark);
    const QString suffix = dark ? "-dark" : "-light";
    PreferenceWindowController w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    PreferenceView *v = w.view();
    // File names by tab index, so the order must follow the tabs. A tab beyond the list would get
    // an empty name instead of stopping the test.
    const QStringList names{"account", "general", "hotkeys", "updates"};
    for (int i = 0; i < v->tabs()->count(); ++i) {
      v->tabs()->setCurrentIndex(i);
      shoot(&w, "preferences-" + names.value(i) + suffix);
    }
    // The update area while it downloads, and after a failure.
    v->tabs()->setCurrentIndex(3);
    // The handlers are called directly, so no server or download is needed. The failure follows
    // the 42 percent at once, and the grab shows the state after both.
    v->updateCheck()->downloadCompletion(42);
    v->updateCheck()->downloadFailed("The server answered with status 404.");
    shoot(&w, "preferences-update-failed" + suffix);
    v->showPopOver();
    shoot(&w, "preferences-update-popover" + suffix);
    w.close();
  }
}

TEST_F(PreferencesScreens, ReportWhatsNewAndAbout) {
  for (const bool dark : {false, true}) {
    setDark(dark);
    const QString suffix = dark ? "-dark" : "-light";
    {
      // Each window lives in its own block and is destroyed before the next one is shown.
      ApplicationLogsReporterWindow report;
      report.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
      shoot(&report, "report-problem" + suffix);
    }
    {
      WhatsNewWindowController whatsNew;
      whatsNew.show();
      // The grab waits until the window system has really shown the window.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&whatsNew));
      shoot(&whatsNew, "whats-new" + suffix);
    }
    {
      AboutWindowController about;
      about.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
      shoot(&about, "about" + suffix);
    }
  }
}

} // namespace
