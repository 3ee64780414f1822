#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The link and embed-code window of one uploaded file: the page link, the
// direct link and the embed code, each with a copy button whose copy is
// confirmed by a short note. Filled from a link dictionary ("publicUrl",
// "STORAGE_URL", "doc_type"). Links that are not https are left out and
// said to be missing.
class GetLinkWindowController : public QWidget {
  Q_OBJECT
public:
  explicit GetLinkWindowController(QWidget *parent = nullptr);

  void fillTextViewsWithDictionary(const QVariantMap &dictionary);

  void copyPublicUrl();
  void copyDirectLink();
  void copyEmbedLink();
  void closePopover();
  void closeThisWindow();

  bool isPopoverShown() const;

  // Outlets.
  QLabel *titleLabel = nullptr;
  QPlainTextEdit *pageLinkTextView = nullptr;
  QPlainTextEdit *directLinkTextView = nullptr;
  QPlainTextEdit *embedLinkTextView = nullptr;
  QLabel *publicInfoImage = nullptr;
  QLabel *directInfoImage = nullptr;
  QLabel *embedInfoImage = nullptr;
  QLabel *noteLabel = nullptr; // why a text is empty
  QLabel *popover = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void copyText(QPlainTextEdit *view);
  void placePopover();

  QTimer *popoverTimer_ = nullptr;
  bool closing_ = false;
};
