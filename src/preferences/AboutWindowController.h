/*
 * Declares the About view and the window around it. The labels and the view are made in the
 * constructors as Qt children, so the parent deletes them and the getters hand out borrowed
 * pointers.
 */
#pragma once

#include <QWidget>

class QLabel;

// The About window: the logo, the version and the maker's line.
class AboutView : public QWidget {
  Q_OBJECT
public:
  explicit AboutView(QWidget *parent = nullptr);
  QLabel *iLogoImage() const { return logo_; }
  QLabel *iVersionNumber() const { return version_; }
  QLabel *iCompanyName() const { return company_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *logo_;
  QLabel *version_;
  QLabel *company_;
};

class AboutWindowController : public QWidget {
  Q_OBJECT
public:
  explicit AboutWindowController(QWidget *parent = nullptr);
  AboutView *view() const { return view_; }

private:
  AboutView *view_;
};
