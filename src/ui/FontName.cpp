#include "ui/FontName.h"

#include <QHash>

QString FontName::pasteImageFromClipboard() {
  return QStringLiteral("far fa-paste");
}
QString FontName::captureRegion() {
  return QStringLiteral("far fa-expand");
}
QString FontName::captureWindow() {
  return QStringLiteral("fal fa-window-restore");
}
QString FontName::captureFullScreen() {
  return QStringLiteral("far fa-window");
}
QString FontName::captureWebcam() {
  return QStringLiteral("fal fa-webcam");
}
QString FontName::captureFixedRegion() {
  return QStringLiteral("far fa-crop-alt");
}
QString FontName::captureMovie() {
  return QStringLiteral("fas fa-desktop");
}
QString FontName::createNewImage() {
  return QStringLiteral("far fa-images");
}
QString FontName::shareFilesFolder() {
  return QStringLiteral("far fa-folder");
}
QString FontName::showHistory() {
  return QStringLiteral("far fa-history");
}
QString FontName::gotoWeb() {
  return QStringLiteral("far fa-globe-asia");
}
QString FontName::preference() {
  return QStringLiteral("far fa-cog");
}
QString FontName::exit() {
  return QStringLiteral("far fa-power-off");
}
QString FontName::delete_() {
  return QStringLiteral("far fa-trash-alt");
}
QString FontName::captureDevice() {
  return QStringLiteral("far fa-tablet-android");
}
QString FontName::imageToolbarSelected() {
  return QStringLiteral("far fa-mouse-pointer");
}
QString FontName::imageArrow() {
  return QStringLiteral("far fa-long-arrow-left");
}
QString FontName::imageLine() {
  return QStringLiteral("far fa-horizontal-rule");
}
QString FontName::imageRectangle() {
  return QStringLiteral("far fa-square-full");
}
QString FontName::imageText() {
  return QStringLiteral("far fa-text");
}
QString FontName::imageMore() {
  return QStringLiteral("far fa-bars");
}
QString FontName::imageSaveLocally() {
  return QStringLiteral("far fa-download");
}
QString FontName::imageEmail() {
  return QStringLiteral("far fa-envelope");
}
QString FontName::imageCircle() {
  return QStringLiteral("far fa-circle");
}
QString FontName::imageSaveOnline() {
  return QStringLiteral("fas fa-cloud-upload-alt");
}
QString FontName::imageMoreButton() {
  return QStringLiteral("far fa-chevron-double-down");
}
QString FontName::imageThickness() {
  return QStringLiteral("fas fa-horizontal-rule");
}
QString FontName::imageFont() {
  return QStringLiteral("far fa-font");
}
QString FontName::imageUndo() {
  return QStringLiteral("far fa-reply");
}
QString FontName::imageRedo() {
  return QStringLiteral("far fa-share");
}
QString FontName::imageCrop() {
  return QStringLiteral("fal fa-crop");
}
QString FontName::imageEraser() {
  return QStringLiteral("fal fa-eraser");
}
QString FontName::imageEraserCusrsor() {
  return QStringLiteral("fas fa-square-full");
}
QString FontName::imagePixelateCusrsor() {
  return QStringLiteral("fas fa-square-full");
}
QString FontName::imageStep() {
  return QStringLiteral("far fa-dot-circle");
}
QString FontName::imageHighLighter() {
  return QStringLiteral("fal fa-highlighter");
}
QString FontName::imageWatermark() {
  return QStringLiteral("fal fa-stamp");
}
QString FontName::imageRotate() {
  return QStringLiteral("fas fa-sync");
}
QString FontName::imagePreviewVideo() {
  return QStringLiteral("fas fa-play");
}
QString FontName::imageReportProblem() {
  return QStringLiteral("far fa-bug");
}
QString FontName::imageMedia() {
  return QStringLiteral("fal fa-images");
}
QString FontName::imageFile() {
  return QStringLiteral("fal fa-file");
}
QString FontName::imageRefresh() {
  return QStringLiteral("fal fa-sync");
}
QString FontName::imageModifiedAsc() {
  return QStringLiteral("fas fa-sort-amount-up");
}
QString FontName::imageModifiedDesc() {
  return QStringLiteral("fas fa-sort-amount-down");
}
QString FontName::imageDown() {
  return QStringLiteral("fal fa-chevron-down");
}
QString FontName::imageTick() {
  return QStringLiteral("fal fa-check");
}
QString FontName::imageClose() {
  return QStringLiteral("fas fa-times-circle");
}
QString FontName::imageSearch() {
  return QStringLiteral("fal fa-search");
}
QString FontName::imagePixelate() {
  return QStringLiteral("fal fa-border-outer");
}
QString FontName::imageAlertExclamation() {
  return QStringLiteral("fas fa-exclamation-circle");
}
QString FontName::imageShareImage() {
  return QStringLiteral("far fa-image");
}
QString FontName::imageMousePointerSolid() {
  return QStringLiteral("fas fa-mouse-pointer");
}
QString FontName::imageIncrementTime() {
  return QStringLiteral("fas fa-sort-up");
}
QString FontName::imageDecrementTime() {
  return QStringLiteral("fas fa-sort-down");
}
QString FontName::imagePause() {
  return QStringLiteral("fas fa-pause");
}
QString FontName::imageStop() {
  return QStringLiteral("fas fa-square-full");
}
QString FontName::imageTag() {
  return QStringLiteral("fas fa-tag");
}
QString FontName::imageCancel() {
  return QStringLiteral("fas fa-times-circle");
}
QString FontName::imageAdd() {
  return QStringLiteral("fas fa-plus-circle");
}
QString FontName::imageSubtract() {
  return QStringLiteral("fas fa-minus-circle");
}
QString FontName::imageThumbsup() {
  return QStringLiteral("fas fa-thumbs-up");
}
QString FontName::imageYoutubePlay() {
  return QStringLiteral("fab fa-youtube-square");
}
QString FontName::imageInfo() {
  return QStringLiteral("fas fa-info-circle");
}
QString FontName::createGif() {
  return QStringLiteral("far fa-film");
}
QString FontName::imageGifproperty() {
  return QStringLiteral("far fa-pencil");
}
QString FontName::imageTickmark() {
  return QStringLiteral("fas fa-check");
}
QString FontName::canvasSizeIcon() {
  return QStringLiteral("fas fa-sort-size-down-alt");
}
QString FontName::imagePreview() {
  return QStringLiteral("fas fa-eye");
}
QString FontName::imageDownArrow() {
  return QStringLiteral("fas fa-chevron-down");
}
QString FontName::imageDoubleDownArrow() {
  return QStringLiteral("fal fa-angle-double-down");
}
QString FontName::imageArrowCaption() {
  return QStringLiteral("far fa-long-arrow-left");
}
QString FontName::imageHandLine() {
  return QStringLiteral("far fa-wave-sine");
}
QString FontName::imageFreeHandCusrsor() {
  return QStringLiteral("fas fa-circle");
}

QString FontName::forRole(const QString &role) {
  static const QHash<QString, QString (*)()> roles{
      {QStringLiteral("pasteImageFromClipboard"), &FontName::pasteImageFromClipboard},
      {QStringLiteral("captureRegion"), &FontName::captureRegion},
      {QStringLiteral("captureWindow"), &FontName::captureWindow},
      {QStringLiteral("captureFullScreen"), &FontName::captureFullScreen},
      {QStringLiteral("captureWebcam"), &FontName::captureWebcam},
      {QStringLiteral("captureFixedRegion"), &FontName::captureFixedRegion},
      {QStringLiteral("captureMovie"), &FontName::captureMovie},
      {QStringLiteral("createNewImage"), &FontName::createNewImage},
      {QStringLiteral("shareFilesFolder"), &FontName::shareFilesFolder},
      {QStringLiteral("showHistory"), &FontName::showHistory},
      {QStringLiteral("gotoWeb"), &FontName::gotoWeb},
      {QStringLiteral("preference"), &FontName::preference},
      {QStringLiteral("exit"), &FontName::exit},
      {QStringLiteral("delete_"), &FontName::delete_},
      {QStringLiteral("captureDevice"), &FontName::captureDevice},
      {QStringLiteral("imageToolbarSelected"), &FontName::imageToolbarSelected},
      {QStringLiteral("imageArrow"), &FontName::imageArrow},
      {QStringLiteral("imageLine"), &FontName::imageLine},
      {QStringLiteral("imageRectangle"), &FontName::imageRectangle},
      {QStringLiteral("imageText"), &FontName::imageText},
      {QStringLiteral("imageMore"), &FontName::imageMore},
      {QStringLiteral("imageSaveLocally"), &FontName::imageSaveLocally},
      {QStringLiteral("imageEmail"), &FontName::imageEmail},
      {QStringLiteral("imageCircle"), &FontName::imageCircle},
      {QStringLiteral("imageSaveOnline"), &FontName::imageSaveOnline},
      {QStringLiteral("imageMoreButton"), &FontName::imageMoreButton},
      {QStringLiteral("imageThickness"), &FontName::imageThickness},
      {QStringLiteral("imageFont"), &FontName::imageFont},
      {QStringLiteral("imageUndo"), &FontName::imageUndo},
      {QStringLiteral("imageRedo"), &FontName::imageRedo},
      {QStringLiteral("imageCrop"), &FontName::imageCrop},
      {QStringLiteral("imageEraser"), &FontName::imageEraser},
      {QStringLiteral("imageEraserCusrsor"), &FontName::imageEraserCusrsor},
      {QStringLiteral("imagePixelateCusrsor"), &FontName::imagePixelateCusrsor},
      {QStringLiteral("imageStep"), &FontName::imageStep},
      {QStringLiteral("imageHighLighter"), &FontName::imageHighLighter},
      {QStringLiteral("imageWatermark"), &FontName::imageWatermark},
      {QStringLiteral("imageRotate"), &FontName::imageRotate},
      {QStringLiteral("imagePreviewVideo"), &FontName::imagePreviewVideo},
      {QStringLiteral("imageReportProblem"), &FontName::imageReportProblem},
      {QStringLiteral("imageMedia"), &FontName::imageMedia},
      {QStringLiteral("imageFile"), &FontName::imageFile},
      {QStringLiteral("imageRefresh"), &FontName::imageRefresh},
      {QStringLiteral("imageModifiedAsc"), &FontName::imageModifiedAsc},
      {QStringLiteral("imageModifiedDesc"), &FontName::imageModifiedDesc},
      {QStringLiteral("imageDown"), &FontName::imageDown},
      {QStringLiteral("imageTick"), &FontName::imageTick},
      {QStringLiteral("imageClose"), &FontName::imageClose},
      {QStringLiteral("imageSearch"), &FontName::imageSearch},
      {QStringLiteral("imagePixelate"), &FontName::imagePixelate},
      {QStringLiteral("imageAlertExclamation"), &FontName::imageAlertExclamation},
      {QStringLiteral("imageShareImage"), &FontName::imageShareImage},
      {QStringLiteral("imageMousePointerSolid"), &FontName::imageMousePointerSolid},
      {QStringLiteral("imageIncrementTime"), &FontName::imageIncrementTime},
      {QStringLiteral("imageDecrementTime"), &FontName::imageDecrementTime},
      {QStringLiteral("imagePause"), &FontName::imagePause},
      {QStringLiteral("imageStop"), &FontName::imageStop},
      {QStringLiteral("imageTag"), &FontName::imageTag},
      {QStringLiteral("imageCancel"), &FontName::imageCancel},
      {QStringLiteral("imageAdd"), &FontName::imageAdd},
      {QStringLiteral("imageSubtract"), &FontName::imageSubtract},
      {QStringLiteral("imageThumbsup"), &FontName::imageThumbsup},
      {QStringLiteral("imageYoutubePlay"), &FontName::imageYoutubePlay},
      {QStringLiteral("imageInfo"), &FontName::imageInfo},
      {QStringLiteral("createGif"), &FontName::createGif},
      {QStringLiteral("imageGifproperty"), &FontName::imageGifproperty},
      {QStringLiteral("imageTickmark"), &FontName::imageTickmark},
      {QStringLiteral("canvasSizeIcon"), &FontName::canvasSizeIcon},
      {QStringLiteral("imagePreview"), &FontName::imagePreview},
      {QStringLiteral("imageDownArrow"), &FontName::imageDownArrow},
      {QStringLiteral("imageDoubleDownArrow"), &FontName::imageDoubleDownArrow},
      {QStringLiteral("imageArrowCaption"), &FontName::imageArrowCaption},
      {QStringLiteral("imageHandLine"), &FontName::imageHandLine},
      {QStringLiteral("imageFreeHandCusrsor"), &FontName::imageFreeHandCusrsor},
  };
  const auto it = roles.constFind(role);
  return it == roles.constEnd() ? QString() : it.value()();
}
