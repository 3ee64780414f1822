#pragma once

#include <QString>

// The icon class strings the program draws with FontManager, one per icon
// role, so that callers never spell a class string themselves.
// ("delete" is a C++ keyword: its role is delete_.)
class FontName {
public:
  static QString pasteImageFromClipboard();
  static QString captureRegion();
  static QString captureWindow();
  static QString captureFullScreen();
  static QString captureWebcam();
  static QString captureFixedRegion();
  static QString captureMovie();
  static QString createNewImage();
  static QString shareFilesFolder();
  static QString showHistory();
  static QString gotoWeb();
  static QString preference();
  static QString exit();
  static QString delete_();
  static QString captureDevice();
  static QString imageToolbarSelected();
  static QString imageArrow();
  static QString imageLine();
  static QString imageRectangle();
  static QString imageText();
  static QString imageMore();
  static QString imageSaveLocally();
  static QString imageEmail();
  static QString imageCircle();
  static QString imageSaveOnline();
  static QString imageMoreButton();
  static QString imageThickness();
  static QString imageFont();
  static QString imageUndo();
  static QString imageRedo();
  static QString imageCrop();
  static QString imageEraser();
  static QString imageEraserCusrsor();
  static QString imagePixelateCusrsor();
  static QString imageStep();
  static QString imageHighLighter();
  static QString imageWatermark();
  static QString imageRotate();
  static QString imagePreviewVideo();
  static QString imageReportProblem();
  static QString imageMedia();
  static QString imageFile();
  static QString imageRefresh();
  static QString imageModifiedAsc();
  static QString imageModifiedDesc();
  static QString imageDown();
  static QString imageTick();
  static QString imageClose();
  static QString imageSearch();
  static QString imagePixelate();
  static QString imageAlertExclamation();
  static QString imageShareImage();
  static QString imageMousePointerSolid();
  static QString imageIncrementTime();
  static QString imageDecrementTime();
  static QString imagePause();
  static QString imageStop();
  static QString imageTag();
  static QString imageCancel();
  static QString imageAdd();
  static QString imageSubtract();
  static QString imageThumbsup();
  static QString imageYoutubePlay();
  static QString imageInfo();
  static QString createGif();
  static QString imageGifproperty();
  static QString imageTickmark();
  static QString canvasSizeIcon();
  static QString imagePreview();
  static QString imageDownArrow();
  static QString imageDoubleDownArrow();
  static QString imageArrowCaption();
  static QString imageHandLine();
  static QString imageFreeHandCusrsor();
  static QString imageMicrophone();
  static QString imageMicrophoneOff();
  static QString imageRotateHandle();

  // The class string of a role named as above ("captureRegion", "delete_"),
  // for models that name their icons by role (the tray menu); empty for a
  // name that is no role.
  static QString forRole(const QString &role);
};
