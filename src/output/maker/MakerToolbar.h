#pragma once

#include <QDialog>
#include <QWidget>

class GifMaker;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The custom-size window: width and height, checked before they are added.
class CustomSizeDialog : public QDialog {
  Q_OBJECT
public:
  explicit CustomSizeDialog(GifMaker &maker, QWidget *parent = nullptr);
  QLineEdit *widthField() const { return width_; }
  QLineEdit *heightField() const { return height_; }
  // OK: adds the size, or shows why not and stays open with the texts kept.
  void accept() override;

private:
  GifMaker &maker_;
  QLineEdit *width_;
  QLineEdit *height_;
};

// The maker's controls in the editor's toolbar: the output size (a menu
// of the sizes with a tick on the one in use and "Customize..."), the
// background colour, keep-aspect and "Preview As" (GIF or video). They are
// off while the maker has no frames.
class MakerToolbar : public QWidget {
  Q_OBJECT
public:
  explicit MakerToolbar(GifMaker &maker, QWidget *parent = nullptr);

  QPushButton *sizeButton() const { return size_; }
  QPushButton *backgroundButton() const { return background_; }
  QCheckBox *keepAspectBox() const { return keepAspect_; }
  QPushButton *previewButton() const { return preview_; }
  void openCustomSize();

Q_SIGNALS:
  void previewRequested(bool gif);

private:
  void refresh();

  GifMaker &maker_;
  QPushButton *size_;
  QPushButton *background_;
  QCheckBox *keepAspect_;
  QPushButton *preview_;
  CustomSizeDialog *custom_ = nullptr;
};
